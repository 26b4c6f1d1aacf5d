/*
 * Exercises a result object that completes once, by value or by exception, and then informs its
 * subscribers. One test follows progress and completion callbacks through a success; the other has
 * a subscriber throw while a failure is being delivered.
 */
#include <gtest/gtest.h>

#include "framework/async_result.hpp"

using namespace framework;

TEST(AsyncResult, CallbacksBeforeAndAfterCompletionBothRunOnce) {
    auto r = MakeProgressResult<float, std::string>();
    int before = 0, after = 0;
    std::vector<float> progress;
    r->OnCallback([&](AsyncResult<std::string>& x) {
        ++before;
        EXPECT_EQ(x.Result(), "done");
    });
    r->OnProgressCallback([&](const float& p) { progress.push_back(p); });
    r->UpdateProgress(0.5f);
    r->SetResult("done");
    r->UpdateProgress(0.9f);  // ignored: already done
    // Subscribed after completion, so the callback has to run within this call; nothing later
    // would trigger it.
    r->OnCallback([&](AsyncResult<std::string>&) { ++after; });
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(progress, std::vector<float>{0.5f});
    EXPECT_FLOAT_EQ(r->Progress(), 0.5f);
    EXPECT_THROW(r->SetResult("again"), engine::InvalidOperationException);
    EXPECT_FALSE(r->TrySetException(std::make_exception_ptr(engine::Exception("late"))));
}

TEST(AsyncResult, FailingCallbackDoesNotSilenceTheOthers) {
    auto r = MakeResult<void>();
    int heard = 0;
    r->OnCallback([](AsyncResult<void>&) { throw engine::Exception("subscriber failed"); });
    r->OnCallback([&](AsyncResult<void>&) { ++heard; });
    r->SetException(engine::NotFoundException("missing"));
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(r->IsFailed());
    // Get rethrows the stored exception with its own type, not the one thrown by the subscriber.
    EXPECT_THROW(r->Get(), engine::NotFoundException);
}
