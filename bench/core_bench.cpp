// Frame loop and main-thread executor costs, each beside a plain reference
// measured in the same run. Counters "ours", "reference" (ns per item) and
// "goal" (largest acceptable ratio) feed bench/run's table.
#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "framework/executors.hpp"

namespace {

// Times two engine costs, an idle frame and posting actions to the main thread, against
// hand-written equivalents inside the same loop iteration, so both sides run under the same
// machine conditions. Clock readings bracket each side, NsPerItem turns the spans into a per-item
// cost, and the pair goes into a MeansVsReference that is reported once the loop ends.
struct Empty : engine::Behaviour {
    void Update() override {}
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() {}
};
struct PlainDerived : PlainBase {
    void Update() override {}
};

constexpr int kBehaviours = 10000;

double NsPerItem(std::chrono::steady_clock::duration d, double items) {
    // Converts to double before dividing, so fractions survive: 25 µs over 10,000 items gives 2.5
    // ns.
    return std::chrono::duration<double, std::nano>(d).count() / items;
}

void BM_IdleFrame10kBehaviours(benchmark::State& state) {
    engine::Engine eng;
    auto scene = eng.CreateScene("bench");
    for (int i = 0; i < kBehaviours; ++i) engine::GameObject::Create("b", scene.get())->AddComponent<Empty>();
    // One frame runs untimed, which keeps any first-frame work out of the figures.
    eng.Step();
    std::vector<std::unique_ptr<PlainBase>> plain;
    for (int i = 0; i < kBehaviours; ++i) plain.push_back(std::make_unique<PlainDerived>());

    ferlow_bench::MeansVsReference figures;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        eng.Step();
        auto t1 = std::chrono::steady_clock::now();
        for (auto& p : plain) {
            PlainBase* opaque = p.get();
            benchmark::DoNotOptimize(opaque);  // keeps the call virtual
            opaque->Update();
        }
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        figures.Add(NsPerItem(t1 - t0, kBehaviours), NsPerItem(t2 - t1, kBehaviours));
    }
    // With a reference of 2 ns per behaviour, a goal of 3.0 accepts up to 6 ns.
    figures.Report(state, 3.0, "ns per behaviour per frame vs plain virtual loop");
}
BENCHMARK(BM_IdleFrame10kBehaviours)->Unit(benchmark::kMicrosecond);

constexpr int kActions = 1000000;

void BM_Executor1MActions(benchmark::State& state) {
    ferlow_bench::MeansVsReference figures;
    for (auto _ : state) {
        engine::Engine eng;
        long counter = 0;
        auto t0 = std::chrono::steady_clock::now();
        std::thread producer([&] {
            for (int i = 0; i < kActions; ++i) framework::Executors::RunOnMainThread([&counter] { ++counter; });
        });
        while (counter < kActions) eng.Step();
        // The loop above ends once every action has run, so this waits just for the thread to
        // exit; the reference side includes its join in the same way.
        producer.join();
        auto t1 = std::chrono::steady_clock::now();

        std::mutex m;
        std::deque<std::function<void()>> q;
        long counter2 = 0;
        auto t2 = std::chrono::steady_clock::now();
        std::thread producer2([&] {
            for (int i = 0; i < kActions; ++i) {
                std::lock_guard lock(m);
                q.emplace_back([&counter2] { ++counter2; });
            }
        });
        while (counter2 < kActions) {
            std::function<void()> f;
            {
                std::lock_guard lock(m);
                // Leaving the block releases the lock, so the consumer spins without shutting the
                // producer out.
                if (q.empty()) continue;
                // Moved out before the pop, which destroys the front element.
                f = std::move(q.front());
                q.pop_front();
            }
            // Runs outside the lock, so the producer can push meanwhile. counter2 needs no atomic,
            // since this thread alone changes it and reads it.
            f();
        }
        producer2.join();
        auto t3 = std::chrono::steady_clock::now();
        figures.Add(NsPerItem(t1 - t0, kActions), NsPerItem(t3 - t2, kActions));
    }
    figures.Report(state, 1.0, "ns per posted action vs mutex-guarded deque");
}
BENCHMARK(BM_Executor1MActions)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
