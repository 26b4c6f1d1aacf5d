#pragma once
// A lock for critical sections of a few instructions shared by two or three
// threads: spins briefly, then yields, and never sleeps in the kernel (a
// contended std::mutex costs a futex round trip per hand-over).
#include <atomic>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FERLOW_CPU_RELAX() _mm_pause()
#else
#define FERLOW_CPU_RELAX() ((void)0)
#endif

namespace engine {

class SpinLock {
public:
    void lock() noexcept {
        for (;;) {
            if (!locked_.exchange(true, std::memory_order_acquire)) return;
            int spins = 0;
            while (locked_.load(std::memory_order_relaxed)) {
                if (++spins < 64) {
                    FERLOW_CPU_RELAX();
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }
    bool try_lock() noexcept {
        return !locked_.load(std::memory_order_relaxed) && !locked_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

}  // namespace engine
