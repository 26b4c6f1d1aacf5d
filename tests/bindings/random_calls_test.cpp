// Every published member of every registered class, called with random
// argument lists. Nothing may crash (the sanitizer builds run this too);
// every failure is a Lua error text, and an argument error names its member.
#include <algorithm>
#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "bindings_fixture.hpp"
#include "support/temp_dir.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "lua/class_builder.hpp"
#include "lua/type_registry.hpp"

namespace {

// Builds {name, class, methods = {...}, statics = {...}, getters, setters,
// staticGetters, staticSetters} for every class, members as name lists.
// Members that start the Java VM: LeakSanitizer cannot run in a process
// that holds one, and the platform bridge has tests of its own.
const std::vector<std::string> kStartsTheJavaVm = {"LuaFramework.PlatformInvoke.LuaCallAndroid"};

// Leaves one new table on the Lua stack: an array with one entry per registered class, which the
// fuzz chunk takes as its first argument. Members come out of the type registry as names, while
// the class and method tables come from the Lua environment.
void PushCatalogue(lua::LuaEnv& env) {
    lua_State* L = env.State();
    const auto& reg = lua::TypeRegistry::Instance();
    // Entries here are full names such as "Class.member", built with the class that declares the
    // member. A skipped base member is therefore left out of the lists of derived classes as well.
    std::vector<std::string> skip = lua::NoFuzzMembers();
    skip.insert(skip.end(), kStartsTheJavaVm.begin(), kStartsTheJavaVm.end());
    lua_newtable(L);
    int n = 0;
    for (lua::TypeId id = 1; id < reg.Count(); ++id) {
        // The class has to be set up in this environment before its slot is used, because the two
        // registry references read below come from that slot.
        auto& slot = env.EnsureClass(id);
        const auto& info = reg.Get(id);
        lua_newtable(L);
        lua_pushstring(L, info.fullName.c_str());
        lua_setfield(L, -2, "name");
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot.table);
        lua_setfield(L, -2, "class");
        // The method table is handed over by itself so that the chunk can fetch a method without
        // an object and call it with a self of the wrong type.
        lua_rawgeti(L, LUA_REGISTRYINDEX, slot.methods);
        lua_setfield(L, -2, "methodTable");
        const char* lists[] = {"methods", "statics", "getters", "setters", "staticGetters", "staticSetters"};
        // The two arrays run in parallel: kinds[k] selects the members stored under lists[k]. A
        // new kind must be added at the same position in both, and the loop bound of 6 raised with
        // them.
        lua::MemberKind kinds[] = {lua::MemberKind::Method, lua::MemberKind::Static, lua::MemberKind::Getter,
                                   lua::MemberKind::Setter, lua::MemberKind::StaticGetter, lua::MemberKind::StaticSetter};
        for (int k = 0; k < 6; ++k) {
            lua_newtable(L);
            int m = 0;
            // Inherited members run on derived objects too: list them all.
            std::vector<lua::TypeId> chain{id};
            // The chain grows while it is being walked, so it is indexed: push_back may move the
            // storage and would invalidate iterators. If D derives from B and C, and both derive
            // from A, the chain becomes D, B, C, A, A, and A's members are listed twice, which
            // just means more calls.
            for (size_t c = 0; c < chain.size(); ++c)
                for (const auto& b : reg.Get(chain[c]).bases) chain.push_back(b.base);
            for (lua::TypeId owner : chain) {
                for (const auto& rec : reg.Get(owner).members) {
                    if (rec.kind != kinds[k]) continue;
                    std::string full = reg.Get(owner).fullName + "." + rec.name;
                    if (std::find(skip.begin(), skip.end(), full) != skip.end()) continue;
                    lua_pushstring(L, rec.name.c_str());
                    // Counting from 1 without gaps keeps the list a proper Lua sequence for
                    // ipairs. A kind with no members still gets an empty table, so the chunk can
                    // loop over it without a nil check.
                    lua_rawseti(L, -2, ++m);
                }
            }
            lua_setfield(L, -2, lists[k]);
        }
        lua_rawseti(L, -2, ++n);
    }
}

// Takes the catalogue and a seed, and returns the number of checked calls and how many of them
// failed. NIL stands in for nil in the pool, since a real nil would leave a hole and make #pool
// unreliable; pick() turns it back. Arguments are unpacked with an explicit count so that nils in
// the middle or at the end are still passed. Objects made by constructors and calls join the pool,
// so later members also receive real objects; call() stops adding results once the pool holds 400
// values.
constexpr const char* kFuzz = R"(
local catalogue, seed = ...
math.randomseed(seed)
local NIL = {}
local pool = { NIL, 0, -1, 1, 7, 2.5, 1e300, -1e300, 0/0, math.huge, -math.huge, math.mininteger, math.maxinteger,
    "", "x", "127.0.0.1", "%s%d", string.rep("z", 300), "a/../b", true, false,
    {}, { x = 1, y = "2", z = {} }, { 1, 2, 3 }, { origin = {}, direction = "d" }, io.stdout,
    function() end, function() error("from a callback") end, coroutine.create(function() end),
    Engine.Vector3(1, 2, 3), Engine.Vector2(), Engine.Color(), Engine.Bounds(), Tweening.Ease.Linear,
    setmetatable({}, { __index = function() error("metamethod") end }) }
local calls, failures = 0, 0

local function pick() local v = pool[math.random(#pool)]; if v == NIL then return nil end return v end
local function args()
    local n = math.random(0, 5)
    local t = {}
    for i = 1, n do t[i] = pick() end
    return t, n
end
local function check(ok, err, member)
    calls = calls + 1
    if ok then return end
    failures = failures + 1
    assert(type(err) == "string", member .. " raised a " .. type(err))
    if err:find("^bad argument") then
        -- Inherited members name the class that declares them.
        local short = member:match("[^.]+$")
        assert(err:find("." .. short .. " (", 1, true), member .. " raised an argument error naming another member: " .. err)
    end
end
local function call(member, fn, ...)
    local r = table.pack(pcall(fn, ...))
    check(r[1], r[2], member)
    if r[1] then
        for i = 2, r.n do
            if type(r[i]) == "userdata" and #pool < 400 then pool[#pool + 1] = r[i] end
        end
    end
end

-- Objects first: every constructor, with random arguments.
for _, c in ipairs(catalogue) do
    for _ = 1, 6 do
        local a, n = args()
        if math.random() < 0.5 then a, n = {}, 0 end
        local ok, o = pcall(c.class, table.unpack(a, 1, n))
        check(ok, o, c.name)
        if ok and o ~= nil then pool[#pool + 1] = o end
    end
end

local rounds = 12
-- Assigns `rounds` random values to each named property of `target`.
local function assignRandomly(target, names, className)
    for _, name in ipairs(names) do
        for _ = 1, rounds do
            local v = pick()
            local ok, err = pcall(function() target[name] = v end)
            check(ok, err, className .. "." .. name)
        end
    end
end
for _, c in ipairs(catalogue) do
    local cls = c.class
    -- Static state outlives this test (AppConst.LuaPath, Time.timeScale ...):
    -- what the setters change is put back once the class is done.
    local saved = {}
    for _, name in ipairs(c.staticSetters) do
        local ok, v = pcall(function() return cls[name] end)
        if ok then saved[name] = { v } end
    end
    for _, name in ipairs(c.staticGetters) do
        local ok, v = pcall(function() return cls[name] end)
        check(ok, v, c.name .. "." .. name)
        if ok and type(v) == "userdata" then pool[#pool + 1] = v end
    end
    assignRandomly(cls, c.staticSetters, c.name)
    for _, name in ipairs(c.statics) do
        for _ = 1, rounds do
            local a, n = args()
            call(c.name .. "." .. name, rawget(cls, name), table.unpack(a, 1, n))
        end
    end
    -- Instance members, on real objects of the class and on random values.
    local selves = {}
    for _, v in ipairs(pool) do
        if v ~= NIL and type(v) == "userdata" and pcall(function() return getmetatable(v).__name == c.name end) and getmetatable(v).__name == c.name then
            selves[#selves + 1] = v
        end
    end
    local own = #selves
    for _ = 1, 3 do selves[#selves + 1] = pick() end
    for k, self in ipairs(selves) do
        for _, name in ipairs(c.methods) do
            for _ = 1, rounds do
                local a, n = args()
                call(c.name .. "." .. name, c.methodTable[name], self, table.unpack(a, 1, n))
            end
        end
        if k <= own then  -- properties through the object's own metatable
            for _, name in ipairs(c.getters) do
                local ok, err = pcall(function() return self[name] end)
                check(ok, err, c.name .. "." .. name)
            end
            assignRandomly(self, c.setters, c.name)
        end
    end
    for name, v in pairs(saved) do
        local ok, err = pcall(function() cls[name] = v[1] end)
        assert(ok, "cannot restore " .. c.name .. "." .. name .. ": " .. tostring(err))
    end
end
return calls, failures
)";

TEST_F(BindingsTest, EveryPublishedMemberSurvivesRandomArguments) {
    // Random strings become file names for some members: keep them in a temporary folder.
    ferlow_test::TempDir dir;
    // Remembered before the move, because the working directory belongs to the whole process and
    // later tests share it.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    engine::Debug::SetStderrEnabled(false);  // thousands of refused calls log
    engine::Engine eng;
    eng.CreateScene("Fuzz");
    lua::LuaEnv& env = lua::LuaEnv::Shared();
    lua_State* L = env.State();
    // Mode "t" accepts source text and refuses precompiled chunks. The "=" in the chunk name makes
    // Lua use "fuzz" as it stands in error positions. The compiled function stays on the stack,
    // beneath the two arguments pushed next.
    ASSERT_EQ(luaL_loadbufferx(L, kFuzz, std::strlen(kFuzz), "=fuzz", "t"), LUA_OK) << lua_tostring(L, -1);
    PushCatalogue(env);
    // With a fixed seed a failing sequence can be run again. Registering another class or member
    // shifts the random draws that follow it.
    lua_pushinteger(L, 20240601);
    // An assert that fails inside the chunk, such as an error value that is not a string or a
    // static that cannot be restored, ends up here with its text on top of the stack.
    ASSERT_EQ(lua_pcall(L, 2, 2, 0), LUA_OK) << lua_tostring(L, -1);
    const auto calls = lua_tointeger(L, -2);
    // A floor on the count keeps the test from passing on an empty or nearly empty catalogue.
    // Constructors contribute six calls per class, so ten classes without members would give just
    // 60.
    EXPECT_GT(calls, 1000);
    EXPECT_GT(lua_tointeger(L, -1), 0);  // wrong arguments were refused somewhere
    lua_pop(L, 2);
    // The call consumed the function and both arguments and left two results, now popped. Anything
    // still here means that a push was not balanced.
    EXPECT_EQ(lua_gettop(L), 0);
    // Deferred work (destroyed objects, collected userdata) runs without faults too.
    for (int i = 0; i < 3; ++i) eng.Step();
    // The chunk has returned, so its local pool no longer holds the objects it collected and their
    // userdata can be reclaimed. The tick afterwards lets the environment handle what the
    // collection left behind.
    env.DoString("collectgarbage()");
    env.Tick();
    // The engine shuts down while the Lua environment still exists, since objects ending now may
    // still call into Lua.
    eng.Shutdown();
    lua::LuaEnv::ResetShared();
    // Has to happen before the temporary folder goes out of scope, or the process would be left
    // standing in a directory that is being removed.
    std::filesystem::current_path(cwd);
    engine::Debug::SetStderrEnabled(true);
}

}  // namespace
