// Local storage for scripts: Script.Utility.SQLiteHelper, the SQLite layer it
// hands back (Storage.SqliteDataReader, plus Storage.SqliteConnection and
// Storage.SqliteCommand for statements with bound parameters), and Logger.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/composite_format.hpp"
#include "lua/class_builder.hpp"
#include "storage/logger.hpp"
#include "storage/sqlite_command.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage/sqlite_data_reader.hpp"
#include "storage/sqlite_helper.hpp"

namespace {

using Script::Logger;
using Script::Utility::SQLiteHelper;
using storage::SqliteCommand;
using storage::SqliteConnection;
using storage::SqliteDataReader;
using storage::SqliteValue;

// ---------- Lua values to native ones ----------

// Lua's own text for a value (what tostring gives, __tostring included), made
// in protected mode so a failing __tostring is a plain Lua error.
std::string LuaText(lua_State* L, const lua::LuaRef& value) {
    const int top = lua_gettop(L);
    lua_pushcfunction(L, [](lua_State* S) {
        luaL_tolstring(S, 1, nullptr);
        return 1;
    });
    value.Push(L);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        std::string message = lua::LuaEnv::ErrorText(L, -1);
        lua_settop(L, top);
        throw lua::ScriptError(message);
    }
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string text(s, n);
    lua_settop(L, top);
    return text;
}

// A placeholder argument keeps its Lua kind, so "{0:F2}" formats a number and
// a boolean reads True/False; tables, functions and objects give their text.
framework::FormatArg ToFormatArg(lua_State* L, const lua::LuaRef& value) {
    const int top = lua_gettop(L);
    value.Push(L);
    framework::FormatArg arg;
    switch (lua_type(L, -1)) {
        case LUA_TNIL: break;
        case LUA_TBOOLEAN: arg = lua_toboolean(L, -1) != 0; break;
        case LUA_TNUMBER:
            if (lua_isinteger(L, -1))
                arg = static_cast<int64_t>(lua_tointeger(L, -1));
            else
                arg = static_cast<double>(lua_tonumber(L, -1));
            break;
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            arg = std::string(s, n);
            break;
        }
        default:
            lua_settop(L, top);
            return LuaText(L, value);
    }
    lua_settop(L, top);
    return arg;
}

std::vector<framework::FormatArg> ToFormatArgs(lua_State* L, const lua::Rest& rest) {
    std::vector<framework::FormatArg> args;
    args.reserve(rest.values.size());
    for (const auto& v : rest.values) args.push_back(ToFormatArg(L, v));
    return args;
}

// A parameter value: nil is NULL, booleans 1/0, integers and numbers keep
// their kind, strings are text. Anything else has no SQLite form.
SqliteValue ToSqliteValue(lua_State* L, const lua::LuaRef& value) {
    const int top = lua_gettop(L);
    value.Push(L);
    SqliteValue out;
    const int type = lua_type(L, -1);
    switch (type) {
        case LUA_TNIL: break;
        case LUA_TBOOLEAN: out = static_cast<std::int64_t>(lua_toboolean(L, -1) ? 1 : 0); break;
        case LUA_TNUMBER:
            if (lua_isinteger(L, -1))
                out = static_cast<std::int64_t>(lua_tointeger(L, -1));
            else
                out = static_cast<double>(lua_tonumber(L, -1));
            break;
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            out = std::string(s, n);
            break;
        }
        default: {
            std::string name = lua_typename(L, type);
            lua_settop(L, top);
            throw engine::ArgumentException("a parameter value must be nil, a boolean, a number or a string, not a " +
                                            name);
        }
    }
    lua_settop(L, top);
    return out;
}

// ---------- native values to Lua ----------

// A column value as stored: nil, integer, number, string; a blob is a string
// of its bytes.
lua::Pushed PushValue(lua_State* L, const SqliteValue& value) {
    struct Pusher {
        lua_State* L;
        void operator()(std::monostate) const { lua_pushnil(L); }
        void operator()(std::int64_t v) const { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
        void operator()(double v) const { lua_pushnumber(L, static_cast<lua_Number>(v)); }
        void operator()(const std::string& v) const { lua_pushlstring(L, v.data(), v.size()); }
        void operator()(const storage::SqliteBlob& v) const {
            lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
        }
    };
    std::visit(Pusher{L}, value);
    return {1};
}

lua::Pushed GetValue(const SqliteDataReader& reader, int ordinal, lua::State s) {
    SqliteValue value = reader.GetValue(ordinal);  // may throw: nothing is pushed before it
    return PushValue(s.L, value);
}

void AddParameter(SqliteCommand& command, std::string name, lua::LuaRef value, lua::State s) {
    command.AddParameter(std::move(name), ToSqliteValue(s.L, value));
}

// ---------- Logger forms ----------

using FormatForm = void (*)(std::string_view, const std::vector<framework::FormatArg>&);
using PlainForm = void (*)(std::string_view);

// One argument of any kind: the value's text, unformatted.
template <PlainForm F>
void LogPlain(lua::State s, lua::LuaRef o) {
    if (o.Type() == LUA_TSTRING) return F(o.As<std::string>());
    F(LuaText(s.L, o));
}

// A format text (or nil) and at least one argument for its placeholders.
template <FormatForm F>
void LogFormat(lua::State s, std::optional<std::string> format, lua::Rest args) {
    F(format.value_or(std::string()), ToFormatArgs(s.L, args));
}

// ---------- the rows scripts insert ----------

// InsertValues' values as scripts pass them, row after row: read as the
// converter reads any string array (strings as they are, numbers as Lua
// writes them, anything else as empty text), except that an integer is
// written straight into the element. Lua would first make it a Lua string
// through snprintf and intern it, which costs more than the rest of the call's
// conversions together.
struct RowValues {
    std::vector<std::string> values;
};

}  // namespace

template <>
struct lua::Stack<RowValues> {
    static RowValues Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) return {Stack<std::vector<std::string>>::Get(L, idx)};
        idx = lua_absindex(L, idx);
        RowValues out;
        const lua_Unsigned n = lua_rawlen(L, idx);
        out.values.reserve(n);
        for (lua_Unsigned i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
            if (lua_isinteger(L, -1)) {
                char digits[24];
                auto r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(lua_tointeger(L, -1)));
                out.values.emplace_back(digits, r.ptr);
            } else {
                out.values.push_back(Stack<std::string>::Get(L, -1));
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return Stack<std::vector<std::string>>::Is(L, idx); }
};

namespace {
SQLiteHelper::Reader InsertRow(SQLiteHelper& helper, const std::string& tableName, const RowValues& row) {
    return helper.InsertValues(tableName, row.values);
}
}  // namespace

FERLOW_LUA_CLASS(SQLiteHelper, "Script.Utility.SQLiteHelper") {
    c.Constructor<std::string>();
    c.Method<&SQLiteHelper::ExecuteQuery>("ExecuteQuery");
    c.Method<&SQLiteHelper::CloseConnection>("CloseConnection");
    c.Method<&SQLiteHelper::ReadFullTable>("ReadFullTable");
    c.Method<&InsertRow>("InsertValues");
    c.Method<&SQLiteHelper::UpdateValues>("UpdateValues");
    c.Method<&SQLiteHelper::DeleteValuesOR>("DeleteValuesOR");
    c.Method<&SQLiteHelper::DeleteValuesAND>("DeleteValuesAND");
    c.Method<&SQLiteHelper::CreateTable>("CreateTable");
    c.Method<&SQLiteHelper::ReadTable>("ReadTable");
    c.Method<&SQLiteHelper::ReadTableLastItem>("ReadTableLastItem");
    c.Method<&SQLiteHelper::TableExist>("TableExist");
}

FERLOW_LUA_CLASS(SqliteDataReader, "Storage.SqliteDataReader") {
    // A reader's destructor only hands its statement back to its connection
    // (and closes the connection when it was the last owner), all without Lua.
    c.FreeWhenCollected();
    c.Method<&SqliteDataReader::Read>("Read");
    c.Method<&SqliteDataReader::NextResult>("NextResult");
    c.Method<&SqliteDataReader::GetName>("GetName");
    c.Method<&SqliteDataReader::GetOrdinal>("GetOrdinal");
    c.Method<&GetValue>("GetValue");
    c.Method<&SqliteDataReader::GetString>("GetString");
    c.Method<&SqliteDataReader::GetInt32>("GetInt32");
    c.Method<&SqliteDataReader::GetInt64>("GetInt64");
    c.Method<&SqliteDataReader::GetDouble>("GetDouble");
    c.Method<&SqliteDataReader::GetBoolean>("GetBoolean");
    c.Method<&SqliteDataReader::IsDBNull>("IsDBNull");
    c.Method<&SqliteDataReader::Close>("Close");
    // The reader's state reads as properties, as scripts expect of a reader.
    c.Property<&SqliteDataReader::FieldCount>("FieldCount");
    c.Property<&SqliteDataReader::HasRows>("HasRows");
    c.Property<&SqliteDataReader::RecordsAffected>("RecordsAffected");
    c.Property<&SqliteDataReader::IsClosed>("IsClosed");
}

FERLOW_LUA_CLASS(SqliteConnection, "Storage.SqliteConnection") {
    c.Factory<&SqliteConnection::Create>();
    c.Method<&SqliteConnection::Open>("Open");
    c.Method<&SqliteConnection::Close>("Close");
    c.Method<&SqliteConnection::CreateCommand>("CreateCommand");
    c.Property<&SqliteConnection::IsOpen>("IsOpen");
    c.Property<&SqliteConnection::ConnectionString>("ConnectionString");
}

FERLOW_LUA_CLASS(SqliteCommand, "Storage.SqliteCommand") {
    c.Property<&SqliteCommand::CommandText, &SqliteCommand::SetCommandText>("CommandText");
    c.Method<&AddParameter>("AddParameter");
    c.Method<&SqliteCommand::ClearParameters>("ClearParameters");
    c.Method<&SqliteCommand::ExecuteReader>("ExecuteReader");
    c.Method<&SqliteCommand::ExecuteNonQuery>("ExecuteNonQuery");
    c.Method<&SqliteCommand::Cancel>("Cancel");
}

FERLOW_LUA_CLASS(Logger, "Logger") {
    c.Constructor<>();
    // One argument of any kind takes the plain form; two or more, with a
    // string or nil first, the format form; anything else fits neither.
    c.Static<&LogPlain<&Logger::Log>>("Log").Static<&LogFormat<&Logger::Log>>("Log");
    c.Static<&LogPlain<&Logger::LogWarn>>("LogWarn").Static<&LogFormat<&Logger::LogWarn>>("LogWarn");
    c.Static<&LogPlain<&Logger::LogError>>("LogError").Static<&LogFormat<&Logger::LogError>>("LogError");
}
