// The shared environment: chunks, tables, module loaders, the tick.
#include <memory>
#include <thread>

#include "engine/clock.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "lua/class_builder.hpp"
#include "lua_fixture.hpp"

namespace {

// Follows the shared Lua environment through its life: creation and reset, running chunks, reading
// tables, finding modules, and releasing objects and references. Tracked and Disposable differ in
// when a collected object is freed, which the tests observe through weak_ptr while collection and
// Tick run as separate steps. Tick also runs registered actions and lets go of references dropped
// on other threads. ResetShared ends an environment, after which old handles are dead and
// LuaEnv::Shared makes a new one.
struct Tracked {
    int value = 0;
};

// Its class lets the collector free its objects at once.
struct Disposable {};

}  // namespace

FERLOW_LUA_CLASS(Tracked, "Test.Env.Tracked") {
    c.Constructor<>();
    c.Field<&Tracked::value>("value");
}

// No constructor is published, so Lua gets such objects only from native code, as the collection
// test does through Set.
FERLOW_LUA_CLASS(Disposable, "Test.Env.Disposable") {
    c.FreeWhenCollected();
}

namespace {

// Captures error lines of the engine log while alive.
struct ErrorLog {
    std::vector<std::string> errors;
    int handle;
    ErrorLog() {
        // The listener captures this, so the object must stay where it was built, and the
        // destructor has to remove the listener before errors is destroyed.
        handle = engine::Debug::AddListener([this](const std::string& text, const std::string&, engine::LogType t) {
            if (t == engine::LogType::Error) errors.push_back(text);
        });
    }
    ~ErrorLog() { engine::Debug::RemoveListener(handle); }
};

TEST_F(LuaTest, SharedEnvironmentIsCreatedOnceWithRapidJson) {
    EXPECT_EQ(&lua::LuaEnv::Shared(), &Env());
    EXPECT_EQ(Eval<std::string>("return require('rapidjson').encode({1, 2})"), "[1,2]");
}

TEST_F(LuaTest, InitializersRunOnEveryNewEnvironment) {
    // Static because the initializer stays registered after this test returns; a captured local
    // would then dangle.
    static int runs = 0;
    lua::LuaEnv::AddInitializer([](lua::LuaEnv& env) { env.Globals().RawSet("initialised", ++runs); });
    lua::LuaEnv::ResetShared();
    // The count is 1 and not 2, so adding an initializer does not run it on the environment that
    // already exists. Only the creation after each reset raises it.
    EXPECT_EQ(lua::LuaEnv::Shared().Global<int>("initialised"), 1);
    EXPECT_EQ(lua::LuaEnv::Shared().Global<int>("initialised"), 1);  // the same environment
    lua::LuaEnv::ResetShared();
    EXPECT_EQ(lua::LuaEnv::Shared().Global<int>("initialised"), 2);
}

TEST_F(LuaTest, ChunkRunsWithItsTableAsGlobalsAndReturnsItsResults) {
    lua::LuaTable envTable = Env().NewTable();
    lua::LuaTable meta = Env().NewTable();
    // Without this __index the chunk would see none of the real globals, and shared would read as
    // nil.
    meta.RawSet("__index", Env().Globals());
    envTable.SetMetatable(meta);
    Run("shared = 'from globals'");

    auto results = Env().DoString("own = 1; return shared, 2, nil", "main", envTable);
    // A trailing nil still counts as a result, so the size is 3. A chunk without a return gives an
    // empty vector instead.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].As<std::string>(), "from globals");  // reads fall through to the globals
    EXPECT_EQ(results[1].As<int>(), 2);
    EXPECT_FALSE(results[2].IsValid());
    EXPECT_EQ(envTable.RawGet<int>("own"), 1);                 // writes stay in the chunk's table
    // The optional tells an absent key from a stored 0, which a plain int read could not.
    EXPECT_EQ(Env().Globals().RawGet<std::optional<int>>("own"), std::nullopt);
    EXPECT_TRUE(Env().DoString("local x = 1", "empty").empty());
}

TEST_F(LuaTest, LuaErrorsComeBackAsLuaExceptionWithTheLuaMessage) {
    try {
        Env().DoString("local t = nil\nreturn t.x", "=broken");
        FAIL() << "no exception";
    } catch (const engine::LuaException& e) {
        EXPECT_STREQ(e.what(), "broken:2: attempt to index a nil value (local 't')");
        EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos);
    }
    // A chunk that fails to compile is reported the same way as one that fails while running.
    EXPECT_NE(ErrorOf("return )").find("unexpected symbol"), std::string::npos);
    EXPECT_EQ(ErrorOf("error({})"), "(error object is a table value)");
    // Errors must leave nothing on the Lua stack, or repeated failures would slowly fill it.
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaTest, TableFieldsAsNativeTypes) {
    lua::LuaTable t = Env().DoString("return { n = 3, f = function(a, b) return a .. b end, sub = {} }")[0].As<lua::LuaTable>();
    EXPECT_EQ(t.Get<int>("n"), 3);
    // Arguments and result convert by the std::function signature: "x" and the integer 1 are
    // concatenated in Lua and come back as "x1".
    auto f = t.Get<std::function<std::string(std::string, int)>>("f");
    ASSERT_TRUE(f);
    EXPECT_EQ(f("x", 1), "x1");
    EXPECT_FALSE(t.Get<std::function<void()>>("absent"));
    EXPECT_TRUE(t.Get<lua::LuaTable>("sub").IsValid());

    auto obj = std::make_shared<Tracked>();
    obj->value = 9;
    t.Set("obj", obj);
    t.Set("child", Env().NewTable());
    Env().Globals().Set("t", t);
    EXPECT_EQ(Eval<int>("return t.obj.value"), 9);
    EXPECT_EQ(Eval<std::string>("return type(t.child)"), "table");
    // This compares pointers: reading the field back must yield the object that was stored, not a
    // copy with the same value.
    EXPECT_EQ(t.Get<std::shared_ptr<Tracked>>("obj"), obj);  // Lua sees the object itself
}

TEST_F(LuaTest, MetamethodErrorInFieldAccessIsALuaException) {
    // The error arises inside a native Get, with no running chunk around it. Get honours __index,
    // so the read itself has to be protected for the error to surface as an exception.
    lua::LuaTable t = Env().DoString("return setmetatable({}, {__index = function() error('boom') end})")[0].As<lua::LuaTable>();
    EXPECT_THROW(t.Get<int>("x"), engine::LuaException);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaTest, ModuleLoadersAreAskedInOrderBeforeLuasOwnSearchers) {
    std::vector<std::string> asked;
    // nullopt means "not mine" and passes the request on; returned text is the module's source and
    // ends the search.
    Env().AddLoader([&](const std::string& name) -> std::optional<std::string> {
        asked.push_back("first:" + name);
        if (name == "both") return "return 'first'";
        return std::nullopt;
    });
    Env().AddLoader(
        [&](const std::string& name) -> std::optional<std::string> {
            asked.push_back("second:" + name);
            if (name == "both" || name == "second") return "return 'second'";
            if (name == "preloaded") return "return 'native'";
            return std::nullopt;
        },
        "the second place");
    Run("package.preload.preloaded = function() return 'preload' end");
    // The first loader answers, so the second is not asked, and "second:both" is missing from the
    // expected list below.
    EXPECT_EQ(Eval<std::string>("return require('both')"), "first");
    EXPECT_EQ(Eval<std::string>("return require('second')"), "second");
    // The package.preload entry set above loses, because the added loaders come ahead of it.
    EXPECT_EQ(Eval<std::string>("return require('preloaded')"), "native");
    EXPECT_EQ(asked, (std::vector<std::string>{"first:both", "first:second", "second:second", "first:preloaded",
                                               "second:preloaded"}));
    // Lua's own form, one line per loader ahead of the standard searchers' lines.
    const std::string message = ErrorOf("require('nowhere')");
    // rfind with position 0 tests for a prefix only, leaving the rest of Lua's search list free to
    // vary by platform. The first loader was added without a description, so its line uses the
    // general wording.
    EXPECT_EQ(message.rfind("[string \"test\"]:1: module 'nowhere' not found:\n\tno module 'nowhere' in the host's "
                            "loaders\n\tno module 'nowhere' in the second place\n\tno field package.preload['nowhere']",
                            0),
              0u)
        << message;
}

TEST_F(LuaTest, ModuleLoaderFailuresAreLuaErrors) {
    // Covers two failures: source that does not compile for "bad", and an exception thrown by the
    // loader for other names.
    Env().AddLoader([](const std::string& name) -> std::optional<std::string> {
        if (name == "bad") return "return +";
        throw engine::IOException("disk gone");
    });
    EXPECT_NE(ErrorOf("require('bad')").find("error loading module 'bad'"), std::string::npos);
    EXPECT_NE(ErrorOf("require('other')").find("native exception: IOException: disk gone"), std::string::npos);
}

TEST_F(LuaTest, ObjectLuaDroppedIsFreedAtTheTickAfterCollection) {
    std::weak_ptr<Tracked> weak;
    {
        // The inner scope ends the native ownership, so from then on only Lua keeps the object
        // alive.
        auto obj = std::make_shared<Tracked>();
        weak = obj;
        Env().Globals().Set("held", obj);
    }
    Run("held = nil");
    EXPECT_FALSE(weak.expired());  // Lua may still hold it until it collects
    Run("collectgarbage()");
    EXPECT_FALSE(weak.expired());  // collected, freed only by the tick
    Env().Tick();
    EXPECT_TRUE(weak.expired());
}

// Both kinds of object go through the same drop and collection, so the difference in timing can
// come only from FreeWhenCollected.
TEST_F(LuaTest, ObjectOfAClassFreedWhenCollectedGoesWithTheCollection) {
    std::weak_ptr<Disposable> weak;
    std::weak_ptr<Tracked> other;
    {
        auto obj = std::make_shared<Disposable>();
        auto tracked = std::make_shared<Tracked>();
        weak = obj;
        other = tracked;
        Env().Globals().Set("held", obj);
        Env().Globals().Set("other", tracked);
    }
    Run("held = nil; other = nil");
    EXPECT_FALSE(weak.expired());
    Run("collectgarbage()");
    EXPECT_TRUE(weak.expired()) << "no tick needed";
    EXPECT_FALSE(other.expired()) << "other classes still wait for the tick";
    Env().Tick();
    EXPECT_TRUE(other.expired());
}

TEST_F(LuaTest, TickErrorsAreLoggedAndTickingGoesOn) {
    ErrorLog log;
    int after = 0;
    // The failing action is added first on purpose: after reaches 2 only if its exception stops
    // neither the later action in the same tick nor the next tick.
    Env().AddTickAction([] { throw engine::InvalidOperationException("tick failed"); });
    Env().AddTickAction([&] { ++after; });
    Env().Tick();
    Env().Tick();
    EXPECT_EQ(log.errors, (std::vector<std::string>{"tick failed", "tick failed"}));
    EXPECT_EQ(after, 2);
}

TEST_F(LuaTest, TickRunsOnTheEngineFrameEveryIntervalOfRealTime) {
    auto clock = std::make_shared<engine::ManualClock>();
    // The manual clock is installed before the engine is built and removed only after the engine's
    // scope has closed.
    engine::Clock::Install(clock);
    {
        engine::Engine eng;
        int ticks = 0;
        lua::LuaEnv& env = lua::LuaEnv::Shared();  // attaches to the new engine
        env.AddTickAction([&] { ++ticks; });
        // The interval is 2 seconds here: 1999 ms is just short of it, and the next millisecond
        // reaches it. With 0.5 set later, 500 ms is enough.
        clock->AdvanceMillis(1999);
        eng.Step();
        EXPECT_EQ(ticks, 0);
        clock->AdvanceMillis(1);
        eng.Step();
        EXPECT_EQ(ticks, 1);
        lua::LuaEnv::SetTickInterval(0.5);
        clock->AdvanceMillis(500);
        eng.Step();
        EXPECT_EQ(ticks, 2);
        // The interval is set through the class, not on env, so it is put back to 2.0 rather than
        // left for later tests.
        lua::LuaEnv::SetTickInterval(2.0);
        lua::LuaEnv::ResetShared();  // detaches before the engine goes
    }
    engine::Clock::Install(nullptr);
}

TEST_F(LuaTest, ReferencesAreReleasedAtOnceOnTheMainThreadAndByTheTickOffIt) {
    // Weak values do not keep the functions alive, so an entry turns to nil once no native
    // reference remains and a collection has run.
    Run("weak = setmetatable({}, {__mode = 'v'}); weak[1] = function() end; weak[2] = function() end");
    auto released = Env().Globals().Get<lua::LuaTable>("weak").GetAt<lua::LuaFunction>(2);
    // The unique_ptr lets the other thread choose the moment of destruction with reset.
    auto fn = std::make_unique<lua::LuaFunction>(Env().Globals().Get<lua::LuaTable>("weak").GetAt<lua::LuaFunction>(1));
    released.Release();
    EXPECT_FALSE(released.IsValid());
    Run("collectgarbage()");
    EXPECT_EQ(Eval<std::string>("return type(weak[2])"), "nil");

    // Joining first makes sure the reference has been dropped before the checks, so its survival
    // is due to the pending release and not to timing.
    std::thread([&] { fn.reset(); }).join();
    Run("collectgarbage()");
    EXPECT_EQ(Eval<std::string>("return type(weak[1])"), "function");  // still referenced
    Env().Tick();
    Run("collectgarbage()");
    EXPECT_EQ(Eval<std::string>("return type(weak[1])"), "nil");
}

// Handles can outlive the Lua state they point into. Afterwards the table reports itself invalid,
// calling the function throws instead of entering the closed state, and Release may still be
// called.
TEST_F(LuaTest, ReferencesOutlivingTheEnvironmentAreHarmless) {
    lua::LuaTable t = Env().NewTable();
    auto f = Env().DoString("return function() return 1 end")[0].As<std::function<int()>>();
    lua::LuaEnv::ResetShared();
    EXPECT_FALSE(t.IsValid());
    EXPECT_THROW(f(), engine::InvalidOperationException);
    t.Release();
}

}  // namespace
