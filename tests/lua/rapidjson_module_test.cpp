// The "rapidjson" module.
#include "lua_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

class RapidJsonTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        Run("json = require('rapidjson')");
    }
};

TEST_F(RapidJsonTest, DecodesAndEncodesRoundTrip) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"a":1})", R"({"a":1})"},
        {R"([1,2.5,"x",true,false,null])", R"([1,2.5,"x",true,false,null])"},
        {R"({})", R"({})"},
        {R"([])", R"([])"},  // an empty array stays an array
        {R"({"list":[],"map":{}})", nullptr},
        {R"("\u00e9\n")", "\"\xc3\xa9\\n\""},
        {"9007199254740993", "9007199254740993"},  // integers keep full precision
    };
    for (const auto& c : cases) {
        std::string expected = c.out ? c.out : c.in;
        EXPECT_EQ(Eval<std::string>(std::string("return json.encode(json.decode([==[") + c.in + "]==]), {sort_keys = true})"),
                  expected)
            << c.in;
    }
}

TEST_F(RapidJsonTest, NullAndMarkers) {
    EXPECT_TRUE(Eval<bool>("return json.decode('[null]')[1] == json.null"));
    EXPECT_TRUE(Eval<bool>("return json.isarray(json.decode('[]')) and json.isobject(json.decode('{}'))"));
    EXPECT_EQ(Eval<std::string>("return json.encode({json.array(), json.object(), {}, json.null})"), "[[],{},{},null]");
    EXPECT_EQ(Eval<std::string>("return json.encode(json.array({1, 2}))"), "[1,2]");
    EXPECT_EQ(Eval<std::string>("return json.encode({[1] = 'a', [3] = 'c'}, {sort_keys = true})"), R"({"1":"a","3":"c"})");
}

TEST_F(RapidJsonTest, PrettyAndSortedOutput) {
    EXPECT_EQ(Eval<std::string>("return json.encode({b = 1, a = {2}}, {pretty = true, sort_keys = true})"),
              "{\n  \"a\": [\n    2\n  ],\n  \"b\": 1\n}");
}

TEST_F(RapidJsonTest, BadInputRaisesWithPositionAndReason) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"json.decode('{\"a\":1,}')", "rapidjson.decode: Missing a name for object member. at offset 7"},
        {"json.decode('[1 2]')", "rapidjson.decode: Missing a comma or ']' after an array element. at offset 3"},
        {"json.decode('')", "rapidjson.decode: The document is empty. at offset 0"},
        {"json.decode(5)", "bad argument #1 to rapidjson.decode (string expected, got number)"},
        {"local t = {}; t.t = t; json.encode(t)", "rapidjson.encode: nested too deep (a table that contains itself?)"},
        {"local t = {}; t[1] = t; json.encode(t)", "rapidjson.encode: nested too deep (a table that contains itself?)"},
        {"json.decode(string.rep('[', 600) .. string.rep(']', 600))", "rapidjson.decode: nested too deep"},
        {"json.encode({f = print})", "rapidjson.encode: cannot encode a function value"},
        {"json.encode(0/0)", "rapidjson.encode: cannot encode NaN or infinity"},
        {"json.load('/nonexistent/x.json')", "native exception: FileNotFoundException: Could not find file '/nonexistent/x.json'."},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.error) << c.code;
}

TEST_F(RapidJsonTest, DumpsAndLoadsFiles) {
    ferlow_test::TempDir dir;
    Env().Globals().Set("path", (dir / "data.json").string());
    Run("json.dump({name = 'x', n = {1, 2}}, path, {sort_keys = true})");
    EXPECT_EQ(ferlow_test::ReadFile(dir / "data.json"), R"({"n":[1,2],"name":"x"})");
    EXPECT_EQ(Eval<std::string>("return json.load(path).name"), "x");
    dir.Write("bad.json", "{oops");
    Env().Globals().Set("bad", (dir / "bad.json").string());
    EXPECT_NE(ErrorOf("json.load(bad)").find("at offset 1"), std::string::npos);
}

}  // namespace
