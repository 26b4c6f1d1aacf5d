/*
 * Checks when routines run relative to the engine's frames, by letting them write to a log or a
 * variable and comparing it after each step. Start runs a routine up to its first wait, and each
 * engine step then resumes what is waiting. The tests also cover nesting, errors, awaited results
 * and the release of a routine's frame. The runner is shared by the process, so each test creates
 * its own engine, whose shutdown empties it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "framework/async_result.hpp"
#include "framework/routine.hpp"

using namespace framework;

namespace {

// The tag is taken by value because the routine outlives the call that created it. The log is a
// reference, so it must live until the routine ends.
Routine Steps(std::vector<std::string>& log, std::string tag, int frames) {
    log.push_back(tag + " begin");
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame{};
        log.push_back(tag + " step " + std::to_string(i + 1));
    }
    log.push_back(tag + " end");
}

Routine Outer(std::vector<std::string>& log) {
    log.push_back("outer begin");
    Routine inner = Steps(log, "inner", 2);
    // Awaiting takes over the inner routine. Its first step runs at once, with no frame in
    // between.
    co_await std::move(inner);
    log.push_back("outer after inner");
}

Routine Failing() {
    // Waits once so that the error is thrown in a later frame, after StartBound has returned to
    // its caller.
    co_await NextFrame{};
    throw engine::InvalidOperationException("routine failed");
}

Routine WaitsFor(AsyncResultPtr<int> r, int& out) { out = co_await r; }

}  // namespace

TEST(Routine, FirstStepRunsInsideStartThenOneStepPerFrame) {
    engine::Engine eng;
    std::vector<std::string> log;
    auto h = RoutineRunner::Instance().Start(Steps(log, "a", 2));
    EXPECT_EQ(log, std::vector<std::string>{"a begin"});
    eng.Step();
    EXPECT_EQ(log.back(), "a step 1");
    EXPECT_TRUE(h->IsRunning());
    eng.Step();
    // The last step and the end share a frame: nothing is awaited after the loop, so two waits
    // take two engine steps and not three.
    EXPECT_EQ(log, (std::vector<std::string>{"a begin", "a step 1", "a step 2", "a end"}));
    EXPECT_FALSE(h->IsRunning());
}

TEST(Routine, NestedRoutineRunsToItsEndBeforeParentGoesOn) {
    engine::Engine eng;
    std::vector<std::string> log;
    // The handle is dropped at once, so it is the runner that keeps the routine alive.
    RoutineRunner::Instance().Start(Outer(log));
    EXPECT_EQ(log, (std::vector<std::string>{"outer begin", "inner begin"}));
    eng.Step();
    // In this second frame the inner routine ends and the outer one goes on, so nesting costs no
    // extra frame.
    eng.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"outer begin", "inner begin", "inner step 1", "inner step 2",
                                             "inner end", "outer after inner"}));
}

TEST(Routine, EscapingErrorFailsBoundResult) {
    engine::Engine eng;
    auto result = MakeResult<int>();
    // Links the routine to the result, so that an exception leaving the routine is stored there
    // and thrown again by Get.
    RoutineRunner::Instance().StartBound(Failing(), result);
    EXPECT_FALSE(result->IsDone());
    eng.Step();
    ASSERT_TRUE(result->IsFailed());
    EXPECT_THROW(result->Get(), engine::InvalidOperationException);
}

TEST(Routine, AwaitingAResultResumesInTheFrameAfterItCompletes) {
    engine::Engine eng;
    auto r = MakeResult<int>();
    int out = 0;
    auto h = RoutineRunner::Instance().Start(WaitsFor(r, out));
    // The result is still open, so this frame must leave the routine waiting.
    eng.Step();
    EXPECT_TRUE(h->IsRunning());
    r->SetResult(42);
    eng.Step();
    EXPECT_EQ(out, 42);
    EXPECT_FALSE(h->IsRunning());
}

TEST(Routine, StopReleasesTheFrameAndEngineShutdownClearsRunner) {
    std::weak_ptr<int> witness;
    // The pointer is a parameter and not a capture: parameters are copied into the routine's
    // frame, while a capture would stay in the lambda object. The frame's lifetime can thus be
    // watched through the weak pointer.
    auto holder = [](std::shared_ptr<int> keep) -> Routine {
        (void)keep;  // held by the frame until the routine ends
        for (;;) co_await NextFrame{};
    };
    {
        engine::Engine eng;
        auto token = std::make_shared<int>(1);
        witness = token;
        auto h = RoutineRunner::Instance().Start(holder(token));
        // From here on the routine's frame holds the only strong reference.
        token.reset();
        eng.Step();
        EXPECT_FALSE(witness.expired());
        h->Stop();
        // Stop destroys the frame at once and does not wait for the next step.
        EXPECT_TRUE(witness.expired());
        auto token2 = std::make_shared<int>(2);
        witness = token2;
        // Left running on purpose. The engine goes out of scope right after and has to release it.
        RoutineRunner::Instance().Start(holder(std::move(token2)));
    }
    EXPECT_TRUE(witness.expired()) << "engine shutdown stops the routines it ran";
    EXPECT_EQ(RoutineRunner::Instance().Count(), 0u);
}
