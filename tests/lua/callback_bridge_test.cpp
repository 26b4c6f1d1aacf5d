// Lua functions standing for native callbacks, native functions handed to
// Lua, and Lua tables standing for native interfaces.
#include <memory>

#include "lua/class_builder.hpp"
#include "lua/interface_bridge.hpp"
#include "lua_fixture.hpp"

namespace {

// Checks what arrives when functions and objects cross between Lua and C++. A Lua function becomes
// a std::function stored in Client, a std::function becomes a Lua callable, and a Lua table
// becomes a Greeter that later goes back to Lua as itself. The registrations between the two
// anonymous namespaces tell the binding layer about both types. The tests then mix Lua text with
// direct C++ calls, so each conversion is seen from the side that receives it.
struct Client {
    std::function<void(std::shared_ptr<Client>, int, std::string)> OnConnectFunc;
};

class Greeter {
public:
    virtual ~Greeter() = default;
    virtual std::string Greet(const std::string& who) = 0;
    virtual int Count() = 0;
};

// The two overrides reach the table differently: Greet calls a Lua function stored in it, with the
// table passed as self, while Count reads a plain field. The names are table keys and Lua is
// case-sensitive, so "Greet" and "count" must match the table's spelling exactly.
class GreeterBridge : public Greeter, public lua::TableBridge {
public:
    using TableBridge::TableBridge;
    std::string Greet(const std::string& who) override { return CallMethod<std::string>("Greet", who); }
    int Count() override { return Property<int>("count"); }
};

}  // namespace

FERLOW_LUA_BRIDGE(Greeter, GreeterBridge)
FERLOW_LUA_CLASS(Client, "Test.Callback.Client") {
    c.Constructor<>();
    c.Field<&Client::OnConnectFunc>("OnConnectFunc");
}

namespace {

TEST_F(LuaTest, LuaFunctionReceivesObjectIntegerAndString) {
    auto client = std::make_shared<Client>();
    Env().Globals().Set("client", client);
    // rawequal ignores metamethods, so same is true only if the sender arrives as the very Lua
    // value held in the global client. math.type tells the integer 7 from the float 7.0, which ==
    // would not.
    Run(R"(client.OnConnectFunc = function(sender, code, msg)
             got = { same = rawequal(sender, client), code = code, msg = msg, ctype = math.type(code) }
           end)");
    ASSERT_TRUE(client->OnConnectFunc);
    client->OnConnectFunc(client, 7, "connected");
    EXPECT_TRUE(Eval<bool>("return got.same"));
    EXPECT_EQ(Eval<int>("return got.code"), 7);
    EXPECT_EQ(Eval<std::string>("return got.ctype"), "integer");
    EXPECT_EQ(Eval<std::string>("return got.msg"), "connected");
    // Assigning nil must leave an empty std::function, not a callable that fails later.
    Run("client.OnConnectFunc = nil");
    EXPECT_FALSE(client->OnConnectFunc);
}

TEST_F(LuaTest, LuaErrorInsideACallbackReachesNativeCodeAsLuaException) {
    // The leading = makes Lua use cb as the chunk name unchanged, hence the cb:1: prefix below.
    // With n = 1 the function returns 1; with n = 3 the test n > 1 holds and it raises.
    auto fail = Env().DoString("return function(n) if n > 1 then error('too many: ' .. n) end return n end", "=cb")[0]
                    .As<std::function<int(int)>>();
    EXPECT_EQ(fail(1), 1);
    const int top = lua_gettop(L());
    try {
        fail(3);
        FAIL() << "no exception";
    } catch (const engine::LuaException& e) {
        EXPECT_STREQ(e.what(), "cb:1: too many: 3");
        EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos);
    }
    EXPECT_EQ(lua_gettop(L()), top);  // the stack is restored
}

TEST_F(LuaTest, CallbackResultsAndWrongValuesConvert) {
    auto toText = Env().DoString("return function() return {} end")[0].As<std::function<std::string()>>();
    EXPECT_EQ(toText(), "");  // a table is no string: none
    // The object counts as argument #1 of a field write, so the assigned 5 is reported as #2.
    EXPECT_NE(ErrorOf("Test.Callback.Client().OnConnectFunc = 5")
                  .find("bad argument #2 to Test.Callback.Client.OnConnectFunc (function expected, got number)"),
              std::string::npos);
}

TEST_F(LuaTest, NativeFunctionsPushedToLuaAreCallable) {
    int seen = 0;
    std::function<int(int, int)> add = [&](int a, int b) {
        ++seen;
        return a + b;
    };
    Env().Globals().Set("add", add);
    EXPECT_EQ(Eval<int>("return add(2, 3)"), 5);
    std::function<void()> boom = [] { throw engine::TimeoutException("late"); };
    Env().Globals().Set("boom", boom);
    EXPECT_EQ(ErrorOf("boom()"), "[string \"test\"]:1: native exception: TimeoutException: late");
    EXPECT_EQ(seen, 1);
}

TEST_F(LuaTest, TableStandsForAnInterfaceThroughItsBridge) {
    lua::LuaTable holder = Env().DoString(R"(return { greeter = {
        count = 3,
        Greet = function(self, who) return 'hello ' .. who .. ' x' .. self.count end,
    }, empty = {} })")[0].As<lua::LuaTable>();
    // Converting a table does not check that it has the interface's functions: the empty table
    // below also gives a usable pointer, and the gap shows only when Greet is called. An absent
    // key gives a null pointer instead.
    auto greeter = holder.Get<std::shared_ptr<Greeter>>("greeter");
    ASSERT_TRUE(greeter);
    EXPECT_EQ(greeter->Greet("bob"), "hello bob x3");
    EXPECT_EQ(greeter->Count(), 3);
    Env().Globals().Set("back", greeter);
    EXPECT_TRUE(Eval<bool>("return back.count == 3"));  // pushed back as the table itself

    auto empty = holder.Get<std::shared_ptr<Greeter>>("empty");
    try {
        empty->Greet("x");
        FAIL() << "no exception";
    } catch (const engine::LuaException& e) {
        EXPECT_STREQ(e.what(), "no such function Greet");
    }
    EXPECT_FALSE(holder.Get<std::shared_ptr<Greeter>>("absent"));
}

}  // namespace
