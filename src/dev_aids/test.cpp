/*
 * Exercises the Lua binding and the routine runner together. Start fills the cache, then creates
 * the shared result and hands both routines to the runner; the first routine completes that result
 * and the second resumes from it. The handles kept from the runner serve RoutinesDone and
 * OnDestroy.
 */
#include "dev_aids/test.hpp"

#include <utility>

#include "engine/component_registry.hpp"
#include "engine/debug.hpp"
#include "engine/time.hpp"
#include "lua/lua_env.hpp"

namespace Script {

void Test::Start() {
    lua::LuaEnv& env = lua::LuaEnv::Shared();
    cache_ = env.DoString("local cache = setmetatable({}, { __mode = 'v' })\n"
                          "for i = 1, " + std::to_string(kCacheEntries) + " do cache[i] = { index = i } end\n"
                          "return cache",
                          "=Test")[0]
                 .As<lua::LuaTable>();
    engine::Debug::Log("Test: weak cache filled with " + std::to_string(CacheCount()) + " entries");
    // Made before either routine starts, because both dereference it: one to complete it, the
    // other to await it.
    signal_ = framework::MakeResult<int>();
    auto& runner = framework::RoutineRunner::Instance();
    first_ = runner.Start(WaitForTime());
    second_ = runner.Start(WaitForResult());
}

void Test::OnDestroy() {
    // The handles are null if Start never ran. The routines are members that work through this
    // object, so they are stopped before it goes away.
    if (first_) first_->Stop();
    if (second_) second_->Stop();
    cache_.Release();
}

int Test::CacheCount() const {
    if (!cache_.IsValid()) return 0;
    lua_State* L = lua::CheckCallable(cache_);
    lua::StackRestore restore(L);
    cache_.Push(L);
    int n = 0;
    // nil asks lua_next for the first pair. Popping just the value leaves the key on top, which
    // the next call needs to go on.
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++n;
        lua_pop(L, 1);
    }
    return n;
}

bool Test::RoutinesDone() const {
    return first_ && second_ && !first_->IsRunning() && !second_->IsRunning();
}

framework::Routine Test::WaitForTime() {
    engine::Debug::Log("Test routine 1: before wait");
    const float until = engine::Time::time() + 1.0f;
    // Named first: GCC 12 may destroy a temporary of a co_await expression twice.
    framework::WaitUntil later{[until] { return engine::Time::time() >= until; }};
    co_await std::move(later);
    engine::Debug::Log("Test routine 1: after wait");
    signal_->TrySetResult(1);
}

framework::Routine Test::WaitForResult() {
    engine::Debug::Log("Test routine 2: before wait");
    int value = co_await signal_;
    engine::Debug::Log("Test routine 2: after wait (" + std::to_string(value) + ")");
}

void RegisterDevAidComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    if (!registry.Has("Test")) registry.Register<Test>("Test");
}

}  // namespace Script
