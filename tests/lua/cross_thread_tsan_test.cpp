// The Lua runtime's cross-thread paths, for the ThreadSanitizer suite (the
// "Tsan" in the names selects them): references and callbacks dropped on
// pool threads while the main thread runs Lua and ticks, and Lua callbacks
// reached from pool threads through the main-thread executor.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine.hpp"
#include "framework/executors.hpp"
#include "lua_fixture.hpp"

namespace {

constexpr int kThreads = 4;

using Clock = std::chrono::steady_clock;

// Runs `step` on the main thread until `done` holds or five seconds pass.
template <class Done, class Step>
bool MainLoopUntil(Done done, Step step) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        step();
        std::this_thread::yield();
    }
    return true;
}

TEST_F(LuaTest, TsanReferencesDroppedOnPoolThreadsWhileLuaRunsAreReleasedByTheTick) {
    constexpr int kPerThread = 50;
    Run("weak = setmetatable({}, {__mode = 'v'})\n"
        "for i = 1, " + std::to_string(kThreads * kPerThread) + " do weak[i] = function() return i end end");
    lua::LuaTable weak = Env().Globals().Get<lua::LuaTable>("weak");
    // Each pool thread owns its share: functions, and callbacks made from them.
    std::vector<std::vector<lua::LuaFunction>> refs(kThreads);
    std::vector<std::vector<std::function<int()>>> callbacks(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 1; i <= kPerThread; ++i) {
            const int k = t * kPerThread + i;
            refs[t].push_back(weak.GetAt<lua::LuaFunction>(k));
            callbacks[t].push_back(weak.GetAt<std::function<int()>>(k));
        }
    }
    weak = {};

    std::atomic<int> finished{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t) {
        pool.emplace_back([&, t] {
            // Dropped one by one, interleaved with the main thread's ticks.
            while (!refs[t].empty() || !callbacks[t].empty()) {
                if (!refs[t].empty()) refs[t].pop_back();
                if (!callbacks[t].empty()) callbacks[t].pop_back();
                std::this_thread::yield();
            }
            finished.fetch_add(1);
        });
    }
    int rounds = 0;
    const bool allDropped = MainLoopUntil([&] { return finished.load() == kThreads; }, [&] {
        // Lua keeps working meanwhile: new references made and released here.
        lua::LuaTable scratch = Env().NewTable();
        scratch.Set("round", ++rounds);
        Env().Tick();
    });
    for (auto& th : pool) th.join();
    ASSERT_TRUE(allDropped);

    Env().Tick();  // the last releases queued by the pool
    Run("collectgarbage()");
    EXPECT_EQ(Eval<int>("local n = 0 for _ in pairs(weak) do n = n + 1 end return n"), 0);
}

TEST_F(LuaTest, TsanCallbacksPostedFromPoolThreadsRunOnTheMainThreadInOrder) {
    constexpr int kPosts = 100;
    engine::Engine eng;  // drains the main-thread queue in its frame
    lua::LuaEnv& env = lua::LuaEnv::Shared();
    auto record = env.DoString(R"(
        seen, outOfOrder, count = {}, 0, 0
        return function(thread, i)
            if (seen[thread] or 0) + 1 ~= i then outOfOrder = outOfOrder + 1 end
            seen[thread] = i
            count = count + 1
        end)")[0].As<std::function<void(int, int)>>();

    std::atomic<int> refused{0};
    std::vector<std::thread> pool;
    for (int t = 1; t <= kThreads; ++t) {
        pool.emplace_back([&refused, t, cb = record]() mutable {
            // Entering Lua here is refused before Lua is touched.
            try {
                cb(t, 0);
            } catch (const engine::InvalidOperationException&) {
                refused.fetch_add(1);
            }
            for (int i = 1; i <= kPosts; ++i) framework::Executors::RunOnMainThread([cb, t, i] { cb(t, i); });
            cb = nullptr;  // this thread's copy goes here; the posted ones after their call
        });
    }
    record = nullptr;
    const auto total = [&] { return env.DoString("return count")[0].As<int>(); };
    const bool allRan = MainLoopUntil([&] { return total() == kThreads * kPosts; }, [&] { eng.Step(); });
    for (auto& th : pool) th.join();
    eng.Step();
    ASSERT_TRUE(allRan) << total() << " of " << kThreads * kPosts << " calls ran";
    EXPECT_EQ(refused.load(), kThreads);
    EXPECT_EQ(env.DoString("return outOfOrder")[0].As<int>(), 0);
    env.Tick();
    lua::LuaEnv::ResetShared();  // before the engine it ticks on goes
}

}  // namespace
