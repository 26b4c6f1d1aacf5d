// The Lua binding's costs:
//  - 10,000,000 calls from Lua of a bound instance method taking and returning
//    an integer, against a raw lua_CFunction doing the same through the same
//    kind of lookup; the "ratio" counter is bound / raw (goal: at most 1.5),
//    and "checkudata_ratio" the common checked hand-written form / raw;
//  - the same bound call on a class that also has properties (method lookup
//    then goes through an __index function);
//  - a Vector3 pushed to Lua and read back;
//  - a callback from C++ into a Lua function with (object, int, string).
// Times are CPU time of the running thread (process for the last two), so the
// figures and the ratio hold on a busy machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/main_thread.hpp"
#include "lua/class_builder.hpp"
#include "lua/lua_env.hpp"

namespace {

struct Counter {
    int64_t total = 0;
    int64_t Add(int64_t x) { return total += x; }
};
struct CounterWithProperty {
    int64_t total = 0;
    int64_t Add(int64_t x) { return total += x; }
};

}  // namespace

FERLOW_LUA_CLASS(Counter, "Bench.Counter") {
    c.Constructor<>();
    c.Method<&Counter::Add>("Add");
}
FERLOW_LUA_CLASS(CounterWithProperty, "Bench.CounterWithProperty") {
    c.Constructor<>();
    c.Method<&CounterWithProperty::Add>("Add");
    c.Field<&CounterWithProperty::total>("total");
}

namespace {

constexpr int kCalls = 10'000'000;

// The raw form: a full userdata holding the object, a metatable whose
// __index is a table of plain C functions, no checks at all.
int RawAdd(lua_State* L) {
    auto* c = *static_cast<Counter**>(lua_touserdata(L, 1));
    lua_pushinteger(L, c->Add(lua_tointeger(L, 2)));
    return 1;
}

// The common hand-written form, for context: the same method with the
// userdata's type checked by luaL_checkudata (a metatable lookup by name).
constexpr const char* kCheckedMeta = "Bench.CheckedCounter";
int CheckedAdd(lua_State* L) {
    auto* c = *static_cast<Counter**>(luaL_checkudata(L, 1, kCheckedMeta));
    lua_pushinteger(L, c->Add(luaL_checkinteger(L, 2)));
    return 1;
}

lua::LuaEnv& Env() {
    static bool bound = (engine::MainThread::Bind(), true);
    (void)bound;
    return lua::LuaEnv::Shared();
}

void MakeRaw(lua_State* L, Counter* c) {
    *static_cast<Counter**>(lua_newuserdatauv(L, sizeof(Counter*), 0)) = c;
    lua_newtable(L);       // metatable
    lua_newtable(L);       // methods
    lua_pushcfunction(L, &RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "raw");
}

void MakeChecked(lua_State* L, Counter* c) {
    *static_cast<Counter**>(lua_newuserdatauv(L, sizeof(Counter*), 0)) = c;
    luaL_newmetatable(L, kCheckedMeta);
    lua_newtable(L);
    lua_pushcfunction(L, &CheckedAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "checked");
}

constexpr const char* kLoop = R"(
local o = ...
local x = 0
for i = 1, %d do x = o:Add(1) end
return x
)";

// This thread's CPU seconds: the figures hold on a loaded machine too.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU seconds to run the loop once on the global `name`.
double TimeLoop(lua::LuaEnv& env, const char* name) {
    lua_State* L = env.State();
    char code[256];
    std::snprintf(code, sizeof code, kLoop, kCalls);
    luaL_loadstring(L, code);
    lua_getglobal(L, name);
    const double t0 = ThreadSeconds();
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    const double t1 = ThreadSeconds();
    lua_pop(L, 1);
    return t1 - t0;
}

void BM_BoundMethodVersusRawCFunction(benchmark::State& state) {
    lua::LuaEnv& env = Env();
    Counter rawCounter, checkedCounter;
    MakeRaw(env.State(), &rawCounter);
    MakeChecked(env.State(), &checkedCounter);
    env.DoString("bound = Bench.Counter()");
    double raw = 0, bound = 0, checked = 0;
    for (auto _ : state) {
        raw += TimeLoop(env, "raw");
        bound += TimeLoop(env, "bound");
        checked += TimeLoop(env, "checked");
    }
    const double n = static_cast<double>(state.iterations()) * kCalls;
    state.counters["raw_ns_per_call"] = raw / n * 1e9;
    state.counters["bound_ns_per_call"] = bound / n * 1e9;
    state.counters["ratio"] = bound / raw;
    state.counters["checkudata_ratio"] = checked / raw;  // the hand-written checked form, for context
}
BENCHMARK(BM_BoundMethodVersusRawCFunction)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_BoundMethodOnClassWithProperties(benchmark::State& state) {
    lua::LuaEnv& env = Env();
    env.DoString("withProperty = Bench.CounterWithProperty()");
    double t = 0;
    for (auto _ : state) t += TimeLoop(env, "withProperty");
    state.counters["ns_per_call"] = t / (static_cast<double>(state.iterations()) * kCalls) * 1e9;
}
BENCHMARK(BM_BoundMethodOnClassWithProperties)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Vector3PushAndReadBack(benchmark::State& state) {
    lua_State* L = Env().State();
    engine::Vector3 v(1, 2, 3);
    for (auto _ : state) {
        lua::Stack<engine::Vector3>::Push(L, v);
        v = lua::Stack<engine::Vector3>::Get(L, -1);
        lua_pop(L, 1);
        v.x += 1;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Vector3PushAndReadBack)->MeasureProcessCPUTime();

void BM_CallbackIntoLuaWithObjectIntString(benchmark::State& state) {
    lua::LuaEnv& env = Env();
    auto fn = env.DoString("return function(sender, code, msg) last = code end")[0]
                  .As<std::function<void(std::shared_ptr<Counter>, int, std::string)>>();
    auto sender = std::make_shared<Counter>();
    const std::string msg = "connected";
    int code = 0;
    for (auto _ : state) fn(sender, ++code, msg);
}
BENCHMARK(BM_CallbackIntoLuaWithObjectIntString)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
