/*
 * Keeps JSON values in native memory behind Lua userdata and checks them against JSON schemas. The
 * functions that scripts call run their bodies inside Boundary, where CheckBox fetches the object
 * they work on. BuildFrom turns a Lua argument into a Document: text passes through TextSource and
 * tables through LuaSource, both driven by Document::Populate. Values go back to Lua through
 * PushValue, or out as text through WriteText. A validator is made from a finished schema, shares
 * ownership of its data and can check one document after another.
 */
#include "lua/json_document.hpp"

#include <memory>
#include <optional>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/pointer.h>
#include <rapidjson/reader.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>

#include "lua/boundary.hpp"
#include "lua/json_decode.hpp"
#include "lua/json_encode.hpp"
#include "lua/json_io.hpp"
#include "lua/json_support.hpp"
#include "lua/stack.hpp"

namespace lua::json {

namespace {

constexpr const char* kDocumentMeta = "rapidjson.Document";
constexpr const char* kSchemaMeta = "rapidjson.SchemaDocument";
constexpr const char* kValidatorMeta = "rapidjson.SchemaValidator";

// Lives inside the userdata block itself: NewBox constructs it there and Gc destroys it, so it
// stays at one address for its whole life.
struct DocumentBox {
    rapidjson::Document doc;
};

// A schema keeps the document it was read from: the validators point into both.
struct SchemaData {
    // Members are destroyed in reverse order, so the schema goes before the document it was built
    // from. Keep the two declarations in this order.
    rapidjson::Document source;
    std::optional<rapidjson::SchemaDocument> schema;
};
// Shared ownership lets Lua collect the SchemaDocument while validators made from it still hold
// the data.
struct SchemaBox {
    std::shared_ptr<SchemaData> data;
};
struct ValidatorBox {
    std::shared_ptr<SchemaData> data;  // outlives the validator (declared first)
    std::optional<rapidjson::SchemaValidator> validator;
};

// Runs only the destructor: the block belongs to Lua, which frees it after the finalizer.
template <class T>
int Gc(lua_State* L) {
    static_cast<T*>(lua_touserdata(L, 1))->~T();
    return 0;
}

// The metatable is attached last because it carries __gc. If T's constructor throws, Lua later
// frees a plain block and runs no destructor on an object that was never built. The new userdata
// is left on top of the stack.
template <class T>
T* NewBox(lua_State* L, const char* meta) {
    void* p = lua_newuserdatauv(L, sizeof(T), 0);
    T* box = new (p) T();
    luaL_setmetatable(L, meta);
    return box;
}

// luaL_testudata gives null for a wrong type instead of raising a Lua error, so the mismatch
// leaves as a C++ exception and local destructors run on the way out.
template <class T>
T* CheckBox(lua_State* L, int idx, const char* meta) {
    void* p = luaL_testudata(L, idx, meta);
    if (!p) throw ArgError(idx, ExpectedGot(L, idx, meta));
    return static_cast<T*>(p);
}

// Feeds the Lua value at idx to a Document being populated.
struct LuaSource {
    lua_State* L;
    int idx;
    EncodeOptions options;
    template <class Handler>
    bool operator()(Handler& h) {
        LuaEncoder<Handler> encoder(L, h, options);
        // Failure arrives as a thrown EncodeError, which BuildFrom catches, so reaching the return
        // means the whole value was delivered.
        encoder.Value(idx, 0);
        return true;
    }
};

// Passes SAX events on, refusing strings with lone surrogates as decode does.
template <class Next>
struct SurrogateCheck : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SurrogateCheck<Next>> {
    Next& next;
    // Lets TextSource tell a string refused here from a syntax error, since the reader's code for
    // a stopped parse does not name the cause.
    bool lone = false;
    explicit SurrogateCheck(Next& n) : next(n) {}
    bool Null() { return next.Null(); }
    bool Bool(bool b) { return next.Bool(b); }
    bool Int(int i) { return next.Int(i); }
    bool Uint(unsigned u) { return next.Uint(u); }
    bool Int64(int64_t i) { return next.Int64(i); }
    bool Uint64(uint64_t u) { return next.Uint64(u); }
    bool Double(double d) { return next.Double(d); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) {
        return Check(s, n) && next.String(s, n, copy);
    }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return Check(s, n) && next.Key(s, n, copy); }
    bool StartObject() { return next.StartObject(); }
    bool EndObject(rapidjson::SizeType n) { return next.EndObject(n); }
    bool StartArray() { return next.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return next.EndArray(n); }
    bool Check(const char* s, rapidjson::SizeType n) {
        // Overwritten for each string and key, yet still true after a refusal, because the false
        // result stops the reader at once.
        lone = HasLoneSurrogate(s, n);
        return !lone;
    }
};

// Reads JSON text into a Document as decode reads it.
struct TextSource {
    const char* text;
    size_t size;
    std::string error;
    // Populate takes the new value only when this returns true; after false the document keeps the
    // value it had before.
    template <class Handler>
    bool operator()(Handler& h) {
        const size_t start = CheckFraming(text, size, error);
        if (start == std::string::npos) return false;
        rapidjson::Reader reader;
        // StringStream carries no length and ends at the NUL terminator, so CheckFraming has to
        // refuse a NUL inside the text first.
        rapidjson::StringStream in(text + start);
        SurrogateCheck<Handler> check(h);
        const rapidjson::ParseResult ok = reader.Parse<kParseFlags>(in, check);
        if (ok) return true;
        error = check.lone ? "A lone surrogate (\\uDC00-\\uDFFF) in a string." : rapidjson::GetParseError_En(ok.Code());
        // The reader counts from the start of its stream, so the skipped bytes are added back:
        // after a byte-order mark, reader offset 5 is reported as 8.
        error += " at offset " + std::to_string(start + reader.GetErrorOffset());
        return false;
    }
};

bool ParseInto(rapidjson::Document& doc, const char* text, size_t size, std::string& error) {
    TextSource source{text, size, {}};
    doc.Populate(source);
    // Populate returns the document rather than a success flag, so an empty error string is the
    // sign of success.
    error = source.error;
    return error.empty();
}

// A Document from the Lua value at idx: a string is parsed, a Document
// copied, anything else encoded. False with `error` when it cannot be.
bool BuildFrom(lua_State* L, int idx, rapidjson::Document& doc, std::string& error) {
    // The exact type is tested because lua_isstring also accepts numbers: the number 5 goes on to
    // the encoder and is not parsed as text.
    if (lua_type(L, idx) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return ParseInto(doc, s, n, error);
    }
    if (auto* other = static_cast<DocumentBox*>(luaL_testudata(L, idx, kDocumentMeta))) {
        // The copy is made with doc's own allocator, so later changes to either document do not
        // show in the other.
        doc.CopyFrom(other->doc, doc.GetAllocator());
        return true;
    }
    try {
        // The index is made absolute because values pushed during encoding would shift a relative
        // one. The encode options stay at their defaults.
        LuaSource source{L, lua_absindex(L, idx), {}};
        doc.Populate(source);
        return true;
    } catch (const EncodeError& e) {
        error = e.what();
        return false;
    }
}

// True, or the failure results (false, or nil for constructors, and the message).
int PushStatus(lua_State* L, bool ok, const std::string& error, bool nilOnFailure = false) {
    if (!ok) return PushFailure(L, !nilOnFailure, error);
    lua_pushboolean(L, 1);
    return 1;
}

// A malformed pointer raises an argument error instead of giving a failure result. "/a/0" names
// element 0 of member a, while "a/0" is refused at offset 0 for lacking the leading slash.
rapidjson::Pointer PointerArg(lua_State* L, int idx) {
    const std::string_view text = TextArg(L, idx);
    rapidjson::Pointer pointer(text.data(), text.size());
    if (!pointer.IsValid())
        throw ArgError(idx, "invalid JSON pointer '" + std::string(text) + "' (at offset " +
                                std::to_string(pointer.GetParseErrorOffset()) + ")");
    return pointer;
}

std::string StringArg(lua_State* L, int idx) { return std::string(TextArg(L, idx)); }

// ---------- Document ----------

const MemberInfo kDocumentInfo{"'Document'"};
const MemberInfo kParseInfo{"'parse'"};
const MemberInfo kParseFileInfo{"'parseFile'"};
const MemberInfo kGetInfo{"'get'"};
const MemberInfo kSetInfo{"'set'"};
const MemberInfo kStringifyInfo{"'stringify'"};
const MemberInfo kSaveInfo{"'save'"};

int LDocument(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        // The argument is looked at before the new box is pushed: with no
        // argument the box itself would stand at index 1 and be copied onto itself.
        const bool empty = IsNone(L, 1);
        // A number or boolean raises an argument error here, although BuildFrom could encode it.
        // Bad JSON in an accepted argument gives nil and a message instead.
        if (!empty && lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TTABLE &&
            !luaL_testudata(L, 1, kDocumentMeta))
            throw ArgError(1, ExpectedGot(L, 1, "table or string"));
        auto* box = NewBox<DocumentBox>(L, kDocumentMeta);
        // With no argument the Document holds JSON null, its default value.
        if (empty) return 1;
        std::string error;
        if (BuildFrom(L, 1, box->doc, error)) return 1;
        lua_pop(L, 1);
        return PushStatus(L, false, error, true);
    });
}

int LParse(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* box = CheckBox<DocumentBox>(L, 1, kDocumentMeta);
        // The std::string copy guarantees the terminating NUL that ParseInto relies on; a
        // string_view promises none.
        const std::string text = StringArg(L, 2);
        std::string error;
        // PushStatus takes error by reference, so it sees what ParseInto wrote whichever argument
        // is evaluated first.
        return PushStatus(L, ParseInto(box->doc, text.data(), text.size(), error), error);
    });
}

int LParseFile(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* box = CheckBox<DocumentBox>(L, 1, kDocumentMeta);
        const std::string path = StringArg(L, 2);
        std::string text, error;
        if (!ReadWholeFile(path, text, error)) return PushStatus(L, false, error);
        const bool ok = ParseInto(box->doc, text.data(), text.size(), error);
        // Only parse errors get the path put in front here; a read failure is passed on as
        // ReadWholeFile worded it. On success the joined text goes unused.
        return PushStatus(L, ok, path + ": " + error);
    });
}

int LGet(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* box = CheckBox<DocumentBox>(L, 1, kDocumentMeta);
        const rapidjson::Pointer pointer = PointerArg(L, 2);
        const rapidjson::Value* v = pointer.Get(box->doc);
        // Only a path that does not exist yields the default. A JSON null that is present comes
        // back as the null marker.
        if (!v) {
            lua_pushvalue(L, 3);  // the default, or nil
            return 1;
        }
        std::string error;
        // The value exists but nests too deep to push, so this raises an error rather than passing
        // for a missing path.
        if (!PushValue(L, *v, error)) throw ScriptError("rapidjson.Document.get: " + error);
        return 1;
    });
}

int LSet(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* box = CheckBox<DocumentBox>(L, 1, kDocumentMeta);
        const rapidjson::Pointer pointer = PointerArg(L, 2);
        // Built in the document's own allocator, so it moves in.
        rapidjson::Document value(&box->doc.GetAllocator());
        std::string error;
        // A string is read as JSON text, so "5" stores the number 5. On failure the error is
        // raised before Set runs, and the document's value is unchanged. Setting a document inside
        // itself works on a copy made here.
        if (!BuildFrom(L, 3, value, error)) throw ScriptError("rapidjson.Document.set: " + error);
        // Missing parents are created on the way: setting "/a/b" in a null document gives an
        // object a with member b. The cast picks the overload that moves a Value in.
        pointer.Set(box->doc, static_cast<rapidjson::Value&>(value));
        return 0;
    });
}

int LStringify(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* box = CheckBox<DocumentBox>(L, 1, kDocumentMeta);
        const std::string text = WriteText(box->doc, ReadOptions(L, 2));
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

int LSave(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* box = CheckBox<DocumentBox>(L, 1, kDocumentMeta);
        const std::string path = StringArg(L, 2);
        // The text is complete before the file is touched, so a bad options table raises its error
        // without changing the file.
        const std::string text = WriteText(box->doc, ReadOptions(L, 3));
        std::string error;
        return PushStatus(L, WriteWholeFile(path, text, error), error);
    });
}

// ---------- SchemaDocument, SchemaValidator ----------

const MemberInfo kSchemaInfo{"'SchemaDocument'"};
const MemberInfo kValidatorInfo{"'SchemaValidator'"};
const MemberInfo kValidateInfo{"'validate'"};

int LSchemaDocument(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TTABLE && !luaL_testudata(L, 1, kDocumentMeta))
            throw ArgError(1, ExpectedGot(L, 1, "rapidjson.Document, table or string"));
        auto data = std::make_shared<SchemaData>();
        std::string error;
        // The source is a copy even when a Document is given, so later changes to that Document do
        // not alter the schema.
        if (!BuildFrom(L, 1, data->source, error)) return PushStatus(L, false, error, true);
        // Remote $refs stay unresolved: no provider, so a schema never fetches anything.
        data->schema.emplace(data->source);
        NewBox<SchemaBox>(L, kSchemaMeta)->data = std::move(data);
        return 1;
    });
}

int LSchemaValidator(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* schema = CheckBox<SchemaBox>(L, 1, kSchemaMeta);
        auto data = schema->data;
        auto* box = NewBox<ValidatorBox>(L, kValidatorMeta);
        // The box takes its share of the data before the validator is built, as the validator
        // refers to the schema inside it.
        box->data = data;
        box->validator.emplace(*data->schema);
        return 1;
    });
}

// Gives the URI fragment form: "#" for the root, "#/a/0" for element 0 of member a.
std::string PointerText(const rapidjson::Pointer& p) {
    rapidjson::StringBuffer out;
    p.StringifyUriFragment(out);
    return std::string(out.GetString(), out.GetSize());
}

int LValidate(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* box = CheckBox<ValidatorBox>(L, 1, kValidatorMeta);
        // Stays unused when a Document is passed, which is then checked in place without a copy.
        rapidjson::Document own;
        const rapidjson::Document* doc = &own;
        if (auto* given = static_cast<DocumentBox*>(luaL_testudata(L, 2, kDocumentMeta))) {
            doc = &given->doc;
        } else {
            std::string error;
            // Input that cannot be read gives false and a message, the same shape as a failed
            // validation.
            if (!BuildFrom(L, 2, own, error)) return PushStatus(L, false, error);
        }
        rapidjson::SchemaValidator& v = *box->validator;
        // The validator keeps its state between runs, so results of an earlier document must be
        // cleared first.
        v.Reset();
        if (doc->Accept(v)) return PushStatus(L, true, {});
        // The message is copied out before the second Reset, which clears the keyword and pointers
        // it is made from. A wrong type in member a may read: invalid 'type' in document at '#/a'
        // (schema '#/properties/a').
        const std::string message = std::string("invalid '") + v.GetInvalidSchemaKeyword() + "' in document at '" +
                                    PointerText(v.GetInvalidDocumentPointer()) + "' (schema '" +
                                    PointerText(v.GetInvalidSchemaPointer()) + "')";
        v.Reset();
        return PushStatus(L, false, message);
    });
}

// A metatable whose __index holds the methods.
template <class Box>
void NewClass(lua_State* L, const char* meta, std::initializer_list<std::tuple<const char*, lua_CFunction, const MemberInfo*>> methods) {
    luaL_newmetatable(L, meta);
    lua_pushcfunction(L, &Gc<Box>);
    lua_setfield(L, -2, "__gc");
    // Methods sit in a table of their own, so indexing an object does not reach __gc in the
    // metatable.
    lua_createtable(L, 0, static_cast<int>(methods.size()));
    for (const auto& [name, fn, info] : methods) SetFunction(L, name, fn, info);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

}  // namespace

// Each NewClass call leaves the stack as it found it, so the module table is on top again when
// SetFunction adds the constructors.
void AddDocumentClasses(lua_State* L) {
    NewClass<DocumentBox>(L, kDocumentMeta,
                          {{"parse", &LParse, &kParseInfo},
                           {"parseFile", &LParseFile, &kParseFileInfo},
                           {"get", &LGet, &kGetInfo},
                           {"set", &LSet, &kSetInfo},
                           {"stringify", &LStringify, &kStringifyInfo},
                           {"save", &LSave, &kSaveInfo}});
    // A schema has no methods; scripts only hand it to SchemaValidator.
    NewClass<SchemaBox>(L, kSchemaMeta, {});
    NewClass<ValidatorBox>(L, kValidatorMeta, {{"validate", &LValidate, &kValidateInfo}});
    SetFunction(L, "Document", &LDocument, &kDocumentInfo);
    SetFunction(L, "SchemaDocument", &LSchemaDocument, &kSchemaInfo);
    SetFunction(L, "SchemaValidator", &LSchemaValidator, &kValidatorInfo);
}

}  // namespace lua::json
