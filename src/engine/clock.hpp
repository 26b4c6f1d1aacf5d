#pragma once
// The engine's time source: monotonic time for frames and real time since
// start-up, and UTC wall-clock time. Tests install a ManualClock.
#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic nanoseconds from an arbitrary origin.
    virtual int64_t MonotonicNanos() = 0;
    // Nanoseconds since 1970-01-01T00:00:00Z.
    virtual int64_t UtcNanos() = 0;
    // Blocks until the monotonic time reaches `deadline` (the manual clock jumps).
    virtual void SleepUntil(int64_t deadlineNanos) = 0;

    // The clock in use; the real clock unless one was installed.
    static Clock& Current();
    static void Install(std::shared_ptr<Clock> clock);  // null restores the real clock

    // UTC time in 100-nanosecond ticks since 0001-01-01, the unit some stored
    // formats count in; divided by 10000 it gives whole milliseconds.
    static int64_t UtcTicks();
    static int64_t UtcMillis() { return UtcTicks() / 10000; }
};

class RealClock final : public Clock {
public:
    int64_t MonotonicNanos() override;
    int64_t UtcNanos() override;
    void SleepUntil(int64_t deadlineNanos) override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t utcNanos = 1'700'000'000'000'000'000) : utc_(utcNanos) {}
    int64_t MonotonicNanos() override { return mono_; }
    int64_t UtcNanos() override { return utc_; }
    void SleepUntil(int64_t deadlineNanos) override;

    // Moves both readings forward.
    void Advance(std::chrono::nanoseconds d) { mono_ += d.count(); utc_ += d.count(); }
    void AdvanceMillis(int64_t ms) { Advance(std::chrono::milliseconds(ms)); }
    void SetUtcNanos(int64_t utc) { utc_ = utc; }

private:
    int64_t mono_ = 0;
    int64_t utc_;
};

}  // namespace engine
