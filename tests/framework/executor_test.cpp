/*
 * Checks how work reaches the main thread: RunOnMainThread runs at once when called there, while
 * posted actions wait in a queue that Engine::Step drains once per frame.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "framework/executors.hpp"

using namespace framework;

TEST(Executors, RunsAtOnceOnMainThreadAndInOrderFromOthers) {
    engine::Engine eng;
    std::vector<int> seen;
    Executors::RunOnMainThread([&] { seen.push_back(0); });
    EXPECT_EQ(seen, std::vector<int>{0}) << "on the main thread the action runs inside the call";

    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int>> per_thread(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &per_thread] {
            for (int i = 0; i < kEach; ++i)
                Executors::RunOnMainThread([t, i, &per_thread] { per_thread[t].push_back(i); });
        });
    // All 2000 posts are complete after the joins, so one Step must run them all. Order is
    // promised per posting thread only, hence one vector for each.
    for (auto& th : threads) th.join();
    for (auto& v : per_thread) EXPECT_TRUE(v.empty()) << "posted actions wait for a frame";
    eng.Step();
    for (auto& v : per_thread) {
        ASSERT_EQ(v.size(), static_cast<size_t>(kEach));
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(v[i], i) << "order posted is order run";
    }
}

TEST(Executors, ActionPostedDuringDrainWaitsForNextFrame) {
    engine::Engine eng;
    int runs = 0;
    Executors::PostToMainThread([&] {
        ++runs;
        // Running this in the same drain would let an action that reposts itself hold up the frame
        // forever.
        Executors::PostToMainThread([&] { ++runs; });
    });
    eng.Step();
    EXPECT_EQ(runs, 1);
    eng.Step();
    EXPECT_EQ(runs, 2);
}

TEST(Executors, PostsAfterShutdownAreDropped) {
    int runs = 0;
    {
        engine::Engine eng;
        eng.Shutdown();
        // A second thread makes the action take the queued path, not the immediate one.
        std::thread([&] { Executors::RunOnMainThread([&] { ++runs; }); }).join();
        EXPECT_EQ(engine::MainThreadQueue::Instance().Pending(), 0u);
    }
    engine::Engine next;
    // A new engine must not inherit the dropped action.
    next.Step();
    EXPECT_EQ(runs, 0);
}

TEST(Executors, ThrowingActionIsLoggedAndOthersStillRun) {
    engine::Engine eng;
    int runs = 0;
    Executors::PostToMainThread([] { throw engine::InvalidOperationException("boom"); });
    Executors::PostToMainThread([&] { ++runs; });
    eng.Step();
    EXPECT_EQ(runs, 1);
}
