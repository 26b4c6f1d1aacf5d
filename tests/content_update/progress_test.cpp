/*
 * Checks how a fraction and a transfer rate are worked out from byte counts, on a clock that moves
 * only when a test advances it. The rate runs from the older of two kept samples to the newest
 * completed size. Once 1000 ms have passed since the newer sample, that one becomes the older and
 * the current reading takes its place, before the rate is computed. A test therefore has to
 * advance the clock first and set the completed size after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "content_update/progress.hpp"
#include "engine/clock.hpp"

using Script::Downloader::Progress;

namespace {
class ProgressTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    // Progress takes its first sample on construction, so the clock has to be in place before a
    // test body builds one.
    void SetUp() override { engine::Clock::Install(clock); }
    void TearDown() override { engine::Clock::Install(nullptr); }
};
}  // namespace

TEST_F(ProgressTest, ValueRules) {
    struct Case {
        int64_t total, completed;
        // The value is not capped at 1 (150 of 100 gives 1.5), and a total of zero or less gives 0
        // instead of a division.
        float value;
    } cases[] = {{0, 0, 0}, {100, 150, 1.5f}, {-5, 10, 0}, {0, 10, 0}, {1, 1, 1}, {3, 1, 1.f / 3.f}};
    for (auto& c : cases) {
        Progress p(c.total, 0);
        p.SetCompletedSize(c.completed);
        EXPECT_FLOAT_EQ(p.Value(), c.value) << c.total << "/" << c.completed;
    }
    Progress empty;
    EXPECT_EQ(empty.TotalSize(), 0);
    EXPECT_EQ(empty.CompletedSize(), 0);
    EXPECT_EQ(empty.Value(), 0);
    EXPECT_EQ(empty.Speed(), 0);
}

TEST_F(ProgressTest, RateWindowShiftsOnlyAfterAWholeSecond) {
    Progress p(10000, 0);
    clock->AdvanceMillis(400);
    p.SetCompletedSize(500);
    EXPECT_FLOAT_EQ(p.Speed(), 1250.f);
    clock->AdvanceMillis(800);  // t + 1200: shift
    p.SetCompletedSize(1500);
    EXPECT_FLOAT_EQ(p.Speed(), 1250.f);
    clock->AdvanceMillis(500);  // t + 1700: no shift
    p.SetCompletedSize(2000);
    EXPECT_FLOAT_EQ(p.Speed(), 2000.f / 1.7f);
    clock->AdvanceMillis(600);  // t + 2300: shift, older sample (t + 1200, 1500)
    p.SetCompletedSize(3000);
    EXPECT_FLOAT_EQ(p.Speed(), 1500.f / 1.1f);
}

TEST_F(ProgressTest, ExactlyNineHundredNinetyNineMillisecondsDoesNotShift) {
    Progress p(0, 0);
    clock->AdvanceMillis(1000);
    p.SetCompletedSize(1000);  // shift: samples (t, 0) and (t + 1000, 1000)
    clock->AdvanceMillis(999);
    p.SetCompletedSize(1999);  // no shift: rate from (t, 0)
    EXPECT_FLOAT_EQ(p.Speed(), 1999.f / 1.999f);
    clock->AdvanceMillis(1);  // 1000 since the newer sample: shift to (t + 1000, 1000)
    p.SetCompletedSize(2000);
    EXPECT_FLOAT_EQ(p.Speed(), 1000.f / 1.0f);
}

TEST_F(ProgressTest, NegativeOrUndefinedRateReadsZero) {
    Progress p(0, 1000);
    clock->AdvanceMillis(500);
    // The plain rate would be (200 - 1000) / 0.5 s = -1600.
    p.SetCompletedSize(200);  // fewer bytes than the older sample
    EXPECT_EQ(p.Speed(), 0);
    Progress q(0, 0);
    q.SetCompletedSize(10);  // same millisecond as construction: no finite rate
    EXPECT_EQ(q.Speed(), 0);
}

TEST_F(ProgressTest, OtherSettersLeaveTheRateAlone) {
    Progress p(0, 0);
    clock->AdvanceMillis(500);
    p.SetCompletedSize(500);
    float before = p.Speed();
    // The rate stays at 500 / 0.5 s = 1000: time passing does not lower it until the next
    // completed size is set.
    clock->AdvanceMillis(500);
    p.SetTotalSize(9);
    p.SetTotalCount(3);
    p.SetCompletedCount(2);
    EXPECT_EQ(p.Speed(), before);
    EXPECT_EQ(p.TotalCount(), 3);
    EXPECT_EQ(p.CompletedCount(), 2);
}
