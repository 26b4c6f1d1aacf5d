// The "rapidjson" module: its documented contract, case by case.
#include "lua_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace std::string_literals;

// The json table and the outcome function are plain Lua globals, so each later chunk run by a test
// can reach them. The helper turns both results of decode, a value or nil with a message, into one
// string that a C++ table of cases can compare.
class RapidJsonTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        // Sorting the keys makes the re-encoded text independent of Lua's table order, so objects
        // with several keys compare exactly. A refusal is recognised by a nil value together with
        // a message.
        Run(R"LUA(
            json = require('rapidjson')
            -- "ok: <the value re-encoded, keys sorted>" or "error: <message>".
            function outcome(text)
                local v, err = json.decode(text)
                if v == nil and err ~= nil then return "error: " .. err end
                return "ok: " .. json.encode(v, {sort_keys = true})
            end)LUA");
    }
    // The text travels through a global instead of being pasted into Lua source. Quotes,
    // backslashes, line breaks and NUL bytes therefore reach decode unchanged, with nothing to
    // escape.
    std::string Outcome(const std::string& text) {
        Env().Globals().Set("input", text);
        return Eval<std::string>("return outcome(input)");
    }
};

// Offsets in the messages count bytes from zero. In {"a":1,} the closing brace is byte 7, where a
// name was due; in [1 2] the digit 2 is byte 3. The 1001 opening brackets fill bytes 0 to 1000, so
// the depth error falls at 1001. For the lone surrogate, offset 9 is just past the closing quote.
// The integer 9007199254740993 is 2^53 + 1, which a double could not hold, so that case fails if
// integers pass through floats.
TEST_F(RapidJsonTest, DecodeReturnsTheValueOrNilAndTheReason) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {R"({"a":1})", R"(ok: {"a":1})"},
        {R"([1,2.5,"x",true,false,null])", R"(ok: [1,2.5,"x",true,false,null])"},
        {"[]", "ok: []"},  // an empty array stays an array
        {R"({"list":[],"map":{}})", R"(ok: {"list":[],"map":{}})"},
        {R"("\u00e9\n\ud834\udd1e")", "ok: \"\xc3\xa9\\n\xf0\x9d\x84\x9e\""},
        {"9007199254740993", "ok: 9007199254740993"},  // integers keep full precision
        {"18446744073709551615", "ok: 18446744073709553000.0"},  // past the Lua integers: a float
        {"\xEF\xBB\xBF{}", "ok: {}"},                           // a whole byte-order mark is skipped
        {" \t\r\n[ 1 ] \n", "ok: [1]"},
        {R"({"a":1,}")", "error: Missing a name for object member. at offset 7"},
        {"[1 2]", "error: Missing a comma or ']' after an array element. at offset 3"},
        {"", "error: The document is empty. at offset 0"},
        {"[1]\0garbage"s, "error: A NUL byte in the text. at offset 3"},
        {"\xEF\xBB{}", "error: Invalid value. at offset 0"},  // a partial byte-order mark
        {R"(["\udc00"])", "error: A lone surrogate (\\uDC00-\\uDFFF) in a string. at offset 9"},
        {std::string(1001, '[') + std::string(1001, ']'), "error: Nested deeper than 1000 levels. at offset 1001"},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(c.in), c.out) << c.in;
    // A null must become the json.null value rather than nil, because a nil element would leave a
    // hole in the Lua array and lose its position when encoded again.
    EXPECT_TRUE(Eval<bool>("return json.decode('[null]')[1] == json.null"));
    EXPECT_EQ(Eval<int>("return json.decode(12)"), 12);  // a number is read as its text
    // Two kinds of failure are kept apart: malformed text returns nil and a message, while an
    // argument of the wrong type raises. ErrorOf therefore checks these calls, not Outcome.
    EXPECT_EQ(ErrorOf("json.decode({})"), "bad argument #1 to 'decode' (string expected, got table)");
    // A missing argument is worded "no value", unlike an explicit nil, which the dump case in
    // MisuseRaises reports as "got nil".
    EXPECT_EQ(ErrorOf("json.decode()"), "bad argument #1 to 'decode' (string expected, got no value)");
}

// Texts every JSON reader must refuse; each gives nil and a message, none raises.
TEST_F(RapidJsonTest, RejectsWhatJsonForbids) {
    const std::string inputs[] = {
        "[1,]", "{\"a\":1,}", "[,1]", "[1,,2]", "{,}", "{\"a\" 1}", "{\"a\":}", "{1:1}", "{'a':1}", "['x']",
        "[01]", "-01", "[1.]", "[.5]", "[1e]", "[1e+]", "[-]", "[+1]", "[0x10]", "[1.5e999]", "[NaN]", "[Infinity]",
        "[-Infinity]", "[\"a\x01\"]", "[\"\t\"]", "[\"\n\"]", "[\"\\x41\"]", "[\"\\u12\"]", "[\"\\uZZZZ\"]",
        "[\"\\ud800\"]", "[\"\\ud800\\u0041\"]", "[\"\\udfff\"]", "[\"abc", "[\"\\\"]", "[\"\xff\"]", "[\"\xc0\xaf\"]",
        "[\"\xed\xa0\x80\"]", "[\"\xe2\x82\"]", "[1]x", "[1][2]", "{}}", "[[]", "]", "tru", "nul", "True", "[null,]",
        "/* c */ 1", "1 // c", "\xEF\xBB\xBF", "\xEF", "[1]\0"s, "\0"s, "\"a\0b\""s, " ", "[\"a\" \"b\"]",
        "{\"a\":1 \"b\":2}", "[1;2]", "123abc", "- 1", "[\u00a01]",
    };
    for (const auto& in : inputs) {
        const std::string out = Outcome(in);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The wording after "error: " is left open here; exact messages are checked
        // in the decode test above.
        EXPECT_EQ(out.rfind("error: ", 0), 0u) << "accepted: " << in << " -> " << out;
    }
}

// Each number is encoded, decoded and compared in Lua, and the count of mismatches must be zero.
// The seed is set so that a run does not depend on an arbitrary starting state. Lua compares
// integers and floats by value, so a float that returns as an integer still passes:
// 9007199254740993.5 is stored as 9007199254740994, which encode writes without a fraction. The
// fixed list also covers the largest double, the smallest normal one and the smallest subnormal,
// 2^-1074.
TEST_F(RapidJsonTest, DoublesRoundTripExactly) {
    // Random doubles over the whole exponent range, and the awkward ones.
    EXPECT_EQ(Eval<int>(R"LUA(
        math.randomseed(7)
        local bad = 0
        local function check(x) if json.decode(json.encode(x)) ~= x then bad = bad + 1 end end
        for _ = 1, 20000 do check((math.random() - 0.5) * 10 ^ math.random(-307, 307)) end
        for _, x in ipairs({0.1, 1/3, 2^-1074, 1.7976931348623157e308, 2.2250738585072014e-308, 5e-324,
                            9007199254740993.5, 123456789.123456789}) do check(x) end
        return bad)LUA"),
              0);
}

// A float with a whole value is written as an integer when it fits 64 bits: 1990.0 gives 1990 and
// -2^63 fits exactly, but 2^63 is one too large and keeps its ".0". A table with a gap, such as
// keys 1 and 3, becomes an object with text keys. Lua turns the key 1.0 into 1, and sorting goes
// by text, so "-3" comes before "1" and "2.5".
TEST_F(RapidJsonTest, EncodeWritesTheTextOrNilAndTheReason) {
    struct Case {
        const char* value;
        const char* options;
        const char* out;  // "nil: <message>" when encode refuses
    } cases[] = {
        {"1990.0", "nil", "1990"},
        {"-1e7", "nil", "-10000000"},
        {"1e20", "nil", "100000000000000000000.0"},  // outside the 64-bit integers: keeps its fraction
        {"2^63", "nil", "9223372036854776000.0"},
        {"-2^63", "nil", "-9223372036854775808"},
        {"0.5", "nil", "0.5"},
        {"math.maxinteger", "nil", "9223372036854775807"},
        {"'a\"b\\\\c\\n\\1'", "nil", R"("a\"b\\c\n\u0001")"},
        {"{json.array(), json.object(), {}, json.null}", "nil", "[[],{},{},null]"},
        {"{}", "{empty_table_as_array = true}", "[]"},
        {"json.object()", "{empty_table_as_array = true}", "{}"},
        {"{[1] = 'a', [3] = 'c'}", "{sort_keys = true}", R"({"1":"a","3":"c"})"},
        {"{[2.5] = 1, [1.0] = 2, [-3] = 3}", "{sort_keys = true}", R"({"-3":3,"1":2,"2.5":1})"},
        {"{b = 1, a = {2}}", "{pretty = true, sort_keys = true}", "{\n    \"a\": [\n        2\n    ],\n    \"b\": 1\n}"},
        {"{{{1}}}", "{max_depth = 3}", "[[[1]]]"},
        {"{f = print}", "nil", "nil: cannot encode a function value"},
        {"0/0", "nil", "nil: cannot encode NaN or infinity"},
        {"{math.huge}", "nil", "nil: cannot encode NaN or infinity"},
        {"{[{}] = 1}", "nil", "nil: cannot use a table as an object key"},
        {"{[true] = 1}", "{sort_keys = true}", "nil: cannot use a boolean as an object key"},
        {"coroutine.create(print)", "nil", "nil: cannot encode a thread value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The case is spliced into a call, and its two results are folded into one string. A
        // refusal has to come back as nil plus a message to match; an error raised by encode would
        // not produce the expected text.
        EXPECT_EQ(Eval<std::string>(std::string("local s, e = json.encode(") + c.value + ", " + c.options +
                                    ") if s == nil then return 'nil: ' .. e end return s"),
                  c.out);
    }
}

// Wrong arguments and excessive nesting raise, in contrast to values that encode merely refuses. A
// table that contains itself is caught by the depth limit alone, which is 128 when no max_depth is
// given. The limit counts nested tables: {{{1}}} has three, so it fails with max_depth 2 here but
// passes with 3 in the encode cases. The message begins with the function that was called, encode
// or dump.
TEST_F(RapidJsonTest, MisuseRaises) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"json.encode({}, 5)", "bad argument #2 to 'encode' (table expected, got number)"},
        {"json.encode({}, {max_depth = 0})", "bad argument #2 to 'encode' (max_depth must be a positive integer)"},
        {"json.dump({}, {})", "bad argument #2 to 'dump' (string expected, got table)"},
        {"json.dump({}, nil)", "bad argument #2 to 'dump' (string expected, got nil)"},
        {"json.dump({}, 'x.json', 5)", "bad argument #3 to 'dump' (table expected, got number)"},
        {"json.load(true)", "bad argument #1 to 'load' (string expected, got boolean)"},
        {"json.object(5)", "bad argument #1 to 'object' (table expected, got number)"},
        {"local t = {}; t.t = t; json.encode(t)",
         "rapidjson.encode: nested deeper than max_depth 128 (a table that contains itself?)"},
        {"json.encode({{{1}}}, {max_depth = 2})",
         "rapidjson.encode: nested deeper than max_depth 2 (a table that contains itself?)"},
        {"local t = {}; t[1] = t; json.dump(t, 'never.json')",
         "rapidjson.dump: nested deeper than max_depth 128 (a table that contains itself?)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

// Marking a table that already has a metatable writes __jsontype into that same metatable, so
// methods such as sum keep working, but the mark is then shared by every table using Point. The
// mark lives outside the table itself, which is why it does not show up in the encoded text.
TEST_F(RapidJsonTest, MarkersKeepAnExistingMetatable) {
    // The two calls to next prove that the new metatable holds __jsontype and no other key. Tables
    // without a metatable must not share one, or marking one would affect another. The empty array
    // encodes as [], where an unmarked empty table would give {}.
    EXPECT_EQ(Eval<std::string>(R"LUA(
        local Point = {}
        Point.__index = Point
        function Point:sum() return self.x + self.y end
        local p = json.object(setmetatable({x = 1, y = 2}, Point))
        assert(getmetatable(p) == Point and p:sum() == 3 and Point.__jsontype == "object")
        local plain = json.array({})
        local mt = getmetatable(plain)
        assert(mt.__jsontype == "array" and next(mt, "__jsontype") == nil and next(mt) == "__jsontype")
        assert(getmetatable(json.array({})) ~= mt, "each table gets its own metatable")
        assert(json.isobject(p) and json.isarray(plain) and not json.isarray(p))
        return json.encode({p, plain}, {sort_keys = true}))LUA"),
              R"([{"x":1,"y":2},[]])");
}

TEST_F(RapidJsonTest, DumpsAndLoadsFiles) {
    ferlow_test::TempDir dir;
    Env().Globals().Set("path", (dir / "data.json").string());
    Env().Globals().Set("bad", dir.Write("bad.json", "{oops"));
    // The parent directory "no" is never created, so writing and reading this path both fail with
    // the same system message.
    Env().Globals().Set("missing", (dir / "no" / "such.json").string());
    EXPECT_TRUE(Eval<bool>("return json.dump({name = 'x', n = {1, 2}}, path, {sort_keys = true})"));
    EXPECT_EQ(ferlow_test::ReadFile(dir / "data.json"), R"({"n":[1,2],"name":"x"})");
    EXPECT_EQ(Eval<std::string>("return json.load(path).name"), "x");
    // On failure dump returns false and a message, while load returns nil and a message. The
    // assert inside each chunk checks the first result before the message is handed back.
    EXPECT_EQ(Eval<std::string>("local ok, e = json.dump({f = print}, path) assert(ok == false) return e"),
              "cannot encode a function value");
    // For the old content to survive, a value that cannot be encoded has to be refused before the
    // target file is truncated.
    EXPECT_EQ(ferlow_test::ReadFile(dir / "data.json"), R"({"n":[1,2],"name":"x"})");  // left alone
    EXPECT_EQ(Eval<std::string>("local ok, e = json.dump({}, missing) assert(ok == false) return e"),
              "cannot write '" + (dir / "no" / "such.json").string() + "': No such file or directory");
    // A parse error from load is prefixed with the path, so the caller can tell which file was
    // bad. Offset 1 is the "o" after the brace.
    EXPECT_EQ(Eval<std::string>("local v, e = json.load(bad) assert(v == nil) return e"),
              (dir / "bad.json").string() + ": Missing a name for object member. at offset 1");
    EXPECT_EQ(Eval<std::string>("local v, e = json.load(missing) assert(v == nil) return e"),
              "cannot read '" + (dir / "no" / "such.json").string() + "': No such file or directory");
}

TEST_F(RapidJsonTest, DocumentReadsAndChangesByPointer) {
    ferlow_test::TempDir dir;
    Env().Globals().Set("path", (dir / "doc.json").string());
    Env().Globals().Set("src", dir.Write("src.json", R"({"list":[10,20]})"));
    // Pointer indexes start at zero, unlike Lua's: /a/b/1 is the second element, 2. The empty
    // pointer means the whole document. Setting /new/path creates the missing object on the way,
    // and "-" as the last step appends to an array. Parsing text into an existing document returns
    // false and a message on failure, whereas building a document from bad text returns nil and a
    // message.
    Run(R"LUA(
        local d = json.Document('{"a":{"b":[1,2,3]},"s":"x"}')
        assert(d:get("/a/b/1") == 2 and d:get("/s") == "x" and d:get("") ~= nil)
        assert(d:get("/a/missing") == nil and d:get("/a/missing", "dflt") == "dflt")
        assert(json.isarray(d:get("/a/b")))
        d:set("/a/c", {k = true})
        d:set("/new/path", 5)
        d:set("/a/b/-", 4)
        assert(d:stringify({sort_keys = true}) == '{"a":{"b":[1,2,3,4],"c":{"k":true}},"new":{"path":5},"s":"x"}',
               d:stringify({sort_keys = true}))
        assert(d:stringify({pretty = true}):find('\n    "a": {\n        "b": [', 1, true))
        local ok, e = d:parse("{bad")
        assert(ok == false and e == "Missing a name for object member. at offset 1", e)
        assert(d:get("/s") == "x", "a failed parse leaves the document as it was")
        assert(d:parse('[1]') == true and d:get("/0") == 1)
        assert(d:save(path) == true)
        local f = json.Document()
        assert(f:parseFile(src) == true and f:get("/list/1") == 20)
        local ok2, e2 = f:parseFile(path .. ".missing")
        assert(ok2 == false and e2:find("cannot read", 1, true), e2)
        local t = json.Document({x = {1, 2}})
        assert(t:get("/x/0") == 1)
        local none, why = json.Document("[1,")
        assert(none == nil and why:find("at offset 3", 1, true), why)
        assert(json.Document(d):get("/0") == 1, "a copy of another document")
    )LUA");
    // The file holds only [1] because the successful parse just before the save replaced the whole
    // earlier document.
    EXPECT_EQ(ferlow_test::ReadFile(dir / "doc.json"), "[1]");
    // The colon call passes the document as argument 1, so the pointer is argument 2. A non-empty
    // pointer must begin with a slash, hence the error at offset 0.
    EXPECT_EQ(ErrorOf("json.Document('{}'):get('a/b')"),
              "bad argument #2 to 'get' (invalid JSON pointer 'a/b' (at offset 0))");
    // Here an unencodable value raises, although json.encode returns nil and a message for the
    // same function value.
    EXPECT_EQ(ErrorOf("json.Document('{}'):set('/a', print)"), "rapidjson.Document.set: cannot encode a function value");
    EXPECT_EQ(ErrorOf("json.Document(5)"), "bad argument #1 to 'Document' (table or string expected, got number)");
    EXPECT_EQ(ErrorOf("json.Document().get({}, '/a')"),
              "bad argument #1 to 'get' (rapidjson.Document expected, got table)");
}

TEST_F(RapidJsonTest, SchemaValidatorChecksDocuments) {
    // A failure message names two places: where the document is wrong and which part of the schema
    // refused it. An age of -1 breaks the minimum of 0, giving #/age and #/properties/age; a
    // missing name belongs to the whole object, so both are just #. The validator takes a
    // Document, a table or JSON text. Dropping the last script reference to the schema and forcing
    // a collection checks that the validator holds its own.
    Run(R"LUA(
        local schema = json.SchemaDocument({
            type = "object", required = {"name"},
            properties = {name = {type = "string"}, age = {type = "integer", minimum = 0}},
        })
        local v = json.SchemaValidator(schema)
        assert(v:validate(json.Document({name = "a", age = 3})) == true)
        local ok, e = v:validate(json.Document('{"name":"a","age":-1}'))
        assert(ok == false and e == "invalid 'minimum' in document at '#/age' (schema '#/properties/age')", e)
        ok, e = v:validate({age = 3})
        assert(ok == false and e == "invalid 'required' in document at '#' (schema '#')", e)
        assert(v:validate('{"name":"b"}') == true, "the validator is reusable after a failure")
        local fromText = json.SchemaValidator(json.SchemaDocument('{"type":"array","maxItems":1}'))
        assert(fromText:validate('[1]') == true and fromText:validate('[1,2]') == false)
        local fromDoc = json.SchemaValidator(json.SchemaDocument(json.Document('{"enum":[1,2]}')))
        assert(fromDoc:validate('2') == true and fromDoc:validate('3') == false)
        schema = nil
        collectgarbage()
        assert(v:validate({name = "c"}) == true, "the validator keeps its schema alive")
    )LUA");
    // A plain table is not turned into a schema on the way; it must first go through
    // json.SchemaDocument.
    EXPECT_EQ(ErrorOf("json.SchemaValidator({})"),
              "bad argument #1 to 'SchemaValidator' (rapidjson.SchemaDocument expected, got table)");
}

TEST_F(RapidJsonTest, ModuleNamesItself) {
    EXPECT_EQ(Eval<std::string>("return json._NAME"), "rapidjson");
    EXPECT_EQ(Eval<std::string>("return json._VERSION"), "1.1.0");
}

}  // namespace
