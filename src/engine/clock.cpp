/*
 * Keeps one process-wide clock behind a mutex, made as a real clock on first use, and derives UTC
 * ticks from whichever clock is installed. Real sleeps block the thread, while manual ones move
 * the readings and return at once.
 */
#include "engine/clock.hpp"

#include <mutex>
#include <thread>

namespace engine {

namespace {
std::mutex g_clock_mutex;
std::shared_ptr<Clock>& Installed() {
    static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    return clock;
}
// Ticks between 0001-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
}  // namespace

Clock& Clock::Current() {
    std::lock_guard lock(g_clock_mutex);
    return *Installed();
}

void Clock::Install(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(g_clock_mutex);
    Installed() = clock ? std::move(clock) : std::make_shared<RealClock>();
}

// Division drops what is below 100 ns: 250 ns after the Unix epoch adds 2 ticks.
int64_t Clock::UtcTicks() { return kUnixEpochTicks + Current().UtcNanos() / 100; }

int64_t RealClock::MonotonicNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t RealClock::UtcNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void RealClock::SleepUntil(int64_t deadlineNanos) {
    int64_t now = MonotonicNanos();
    if (deadlineNanos > now) std::this_thread::sleep_for(std::chrono::nanoseconds(deadlineNanos - now));
}

void ManualClock::SleepUntil(int64_t deadlineNanos) {
    // UTC moves by the same amount: sleeping from 5 to 8 adds 3 to both readings.
    if (deadlineNanos > mono_) Advance(std::chrono::nanoseconds(deadlineNanos - mono_));
}

}  // namespace engine
