// The log console as the sample game ships it, on a 1280 × 720 canvas:
//  - 100,000 lines logged through the engine log, a frame stepped after
//    every N lines: µs per line, amortised over the frames (layout, height
//    passes and mesh rebuilds included), and the most views holders alive
//    against the limit of the most lines in view + 2;
//  - scrolling the 100,000 lines from the first to the last a page per
//    frame (every frame shows lines never measured before): ms per frame.
// No camera draws: the frames cost what the list and the UI pass cost.
// Besides wall-clock figures, the main thread's CPU time is reported (the
// console runs on it alone), which stays meaningful on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/rect_transform.hpp"
#include "ui/console_scene.hpp"

namespace {

constexpr int kLines = 100000;

double ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Stage {
    std::unique_ptr<engine::Engine> eng;
    std::shared_ptr<engine::Scene> scene;
    console_scene::Console console;
    int holdersMax = 0, visibleMax = 0;

    Stage() {
        engine::Debug::SetStderrEnabled(false);
        engine::Screen::SetResolution(1280, 720);
        eng = std::make_unique<engine::Engine>();
        scene = eng->CreateScene("bench");
        auto canvas = engine::GameObject::CreateWith<engine::RectTransform>("Canvas", scene.get());
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject::Create("EventSystem", scene.get())->AddComponent<engine::EventSystem>();
        console = console_scene::Open(canvas->transform());
        eng->Step();
    }
    ~Stage() {
        console = {};
        eng.reset();
        engine::Debug::SetStderrEnabled(true);
    }
    void Step() {
        eng->Step();
        holdersMax = std::max(holdersMax, console.view->ViewsHoldersCount());
        visibleMax = std::max(visibleMax, console.view->VisibleItemsCount());
    }
};

// Most lines are short; every seventh wraps over several lines.
std::string LineText(int i) {
    std::string s(1, '[');
    s += std::to_string(i);
    s += "] player 42 entered room 7";
    if (i % 7 == 0) {
        std::string tail(180, 'x');
        tail[60] = tail[120] = ' ';
        s += ": ";
        s += tail;
    }
    return s;
}

void BM_ConsoleAddLines(benchmark::State& state) {
    const int perFrame = static_cast<int>(state.range(0));
    double us = 0, cpu = 0;
    int holdersMax = 0, limit = 0;
    for (auto _ : state) {
        Stage s;
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuMicros();
        for (int i = 0; i < kLines; ++i) {
            engine::Debug::Log(LineText(i));
            if ((i + 1) % perFrame == 0) s.Step();
        }
        s.Step();
        us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        cpu = ThreadCpuMicros() - c0;
        if (s.console.view->Data()->Count() != kLines) state.SkipWithError("lines were lost");
        holdersMax = s.holdersMax;
        limit = s.visibleMax + 2;
    }
    state.counters["us_per_line"] = us / kLines;
    state.counters["cpu_us_per_line"] = cpu / kLines;
    state.counters["holders_max"] = holdersMax;
    state.counters["holders_limit"] = limit;
    state.SetLabel(holdersMax <= limit ? "holders within visible + 2" : "holders OVER visible + 2");
}
BENCHMARK(BM_ConsoleAddLines)->Arg(1)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ConsoleScrollFirstToLast(benchmark::State& state) {
    Stage s;
    for (int i = 0; i < kLines; ++i) {
        engine::Debug::Log(LineText(i));
        if ((i + 1) % 1000 == 0) s.Step();
    }
    s.Step();
    auto& view = *s.console.view;
    view.ScrollTo(0);
    s.Step();
    double total = 0, worst = 0, cpu = 0;
    int frames = 0;
    for (auto _ : state) {
        const float page = view.ViewportSize();
        auto* content = view.contentPanel();
        while (view.GetItemViewsHolderIfVisible(kLines - 1) == nullptr) {
            content->SetAnchoredPosition({0, content->anchoredPosition().y + page});
            auto t0 = std::chrono::steady_clock::now();
            const double c0 = ThreadCpuMicros();
            s.Step();
            cpu += ThreadCpuMicros() - c0;
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            total += ms;
            worst = std::max(worst, ms);
            ++frames;
        }
    }
    state.counters["ms_per_frame"] = frames ? total / frames : 0;
    state.counters["ms_worst_frame"] = worst;
    state.counters["cpu_ms_per_frame"] = frames ? cpu / 1e3 / frames : 0;
    state.counters["frames"] = frames;
    state.counters["holders_max"] = s.holdersMax;
    state.counters["holders_limit"] = s.visibleMax + 2;
}
BENCHMARK(BM_ConsoleScrollFirstToLast)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
