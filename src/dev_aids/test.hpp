#pragma once
// A development aid: a behaviour that, when it starts, fills a weak-value
// Lua cache with throwaway tables (so a collection visibly empties it) and
// runs two sample waiting routines that log before and after their wait:
// the first waits one second of game time, the second waits for a result
// the first completes.
#include <memory>

#include "engine/component.hpp"
#include "framework/async_result.hpp"
#include "framework/routine.hpp"
#include "lua/lua_ref.hpp"

namespace Script {

class Test : public engine::Behaviour {
public:
    static constexpr int kCacheEntries = 16;

    const char* TypeName() const override { return "Test"; }
    void Start() override;
    void OnDestroy() override;

    // Entries of the weak cache Lua still holds (all of them right after
    // Start; none once Lua collected them).
    int CacheCount() const;
    bool RoutinesDone() const;

private:
    framework::Routine WaitForTime();
    framework::Routine WaitForResult();

    lua::LuaTable cache_;
    std::shared_ptr<framework::AsyncResult<int>> signal_;
    std::shared_ptr<framework::RoutineHandle> first_, second_;
};

// Registers Test with the engine's component registry (idempotent).
void RegisterDevAidComponents();

}  // namespace Script
