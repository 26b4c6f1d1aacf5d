// The view locator over real bundles packed by the content build, each beside
// a reference measured in the same run (counters "ours", "reference" and
// "goal", the largest acceptable ratio, feed bench/run's table):
//  - LoadView of a cached 200-object template, µs per clone, against the
//    engine's bare clone of the same template (the locator's own cost is the
//    cache lookup, the component search and the name);
//  - an asynchronous load of an uncached template from an encrypted bundle
//    (bundle open, decryption, read and tree build) stepped frame by frame,
//    ms until done, against the synchronous load of the same asset through a
//    fresh resource service; "frames" counts the frames it took.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/assets/template_asset.hpp"
#include "engine/engine.hpp"
#include "engine/main_thread.hpp"
#include "engine/scene.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "framework/context.hpp"
#include "framework/routine.hpp"
#include "framework/views/register_view_components.hpp"
#include "ui/ferlow_ui_view_locator.hpp"
#include "ui/view_bundles.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The packed content, made once per run and removed at exit.
struct Content {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ferlow_views_bench_" + std::to_string(::getpid()));
    std::filesystem::path manifest;
    Content() {
        framework::RegisterViewComponents();
        engine::RegisterUiComponents();
        manifest = viewbundles::PackTemplates(folder);
    }
    ~Content() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Content& Packed() {
    static Content content;
    return content;
}

framework::ServiceContainer& Container() { return framework::Context::GetApplicationContext().GetContainer(); }

void BM_LoadViewCached200Objects(benchmark::State& state) {
    engine::MainThread::Bind();
    auto& content = Packed();
    engine::Engine eng;
    auto scene = eng.CreateScene("Bench");
    auto resources = viewbundles::MakeResources(content.manifest);
    Container().Register<framework::ResourceService>(resources);
    auto locator = std::make_shared<Script::FerlowUIViewLocator>();
    const std::string name = "Assets/UI/Wide.prefab";
    if (!locator->LoadView(name)) state.SkipWithError("template did not load");
    auto tpl = resources->LoadAsset<engine::TemplateAsset>(name)->Root();
    constexpr int kBatch = 50;
    double ours = 0, reference = 0;
    long batches = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            auto view = locator->LoadView(name);
            benchmark::DoNotOptimize(view.get());
            engine::Engine::DestroyImmediate(view->gameObject());
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            auto clone = engine::Engine::Instantiate(*tpl);
            benchmark::DoNotOptimize(clone.get());
            engine::Engine::DestroyImmediate(clone.get());
        }
        auto t2 = Clock::now();
        ours += Micros(t1 - t0) / kBatch;
        reference += Micros(t2 - t1) / kBatch;
        ++batches;
    }
    state.counters["ours"] = ours / static_cast<double>(batches);
    state.counters["reference"] = reference / static_cast<double>(batches);
    state.counters["goal"] = 1.25;
    state.SetLabel("us per clone (incl. destroy), 200 objects");
    Container().Unregister<framework::ResourceService>();
}
BENCHMARK(BM_LoadViewCached200Objects)->Unit(benchmark::kMillisecond);

void BM_LoadViewAsyncUncachedEncrypted(benchmark::State& state) {
    engine::MainThread::Bind();
    auto& content = Packed();
    const std::string name = state.range(0) == 0 ? "Assets/UI/Wide.prefab" : "Assets/UI/Big.prefab";
    engine::Engine eng;
    auto scene = eng.CreateScene("Bench");
    long frames = 0, runs = 0;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        // A fresh resource service each time: the encrypted bundle is opened anew.
        auto t0 = Clock::now();
        Container().Register<framework::ResourceService>(viewbundles::MakeResources(content.manifest));
        auto locator = std::make_shared<Script::FerlowUIViewLocator>();
        auto result = locator->LoadViewAsync(name);
        while (!result->IsDone()) {
            eng.Step();
            ++frames;
        }
        auto t1 = Clock::now();
        if (result->IsFailed()) state.SkipWithError("load failed");
        Container().Unregister<framework::ResourceService>();

        auto t2 = Clock::now();
        auto fresh = viewbundles::MakeResources(content.manifest);
        auto tpl = fresh->LoadAsset<engine::TemplateAsset>(name)->Root();
        auto clone = engine::Engine::Instantiate(*tpl);
        auto t3 = Clock::now();
        benchmark::DoNotOptimize(clone.get());

        engine::Engine::DestroyImmediate(result->Result()->gameObject());
        engine::Engine::DestroyImmediate(clone.get());
        ours += Micros(t1 - t0) / 1000.0;
        reference += Micros(t3 - t2) / 1000.0;
        ++runs;
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(runs);
    state.counters["ours"] = ours / static_cast<double>(runs);
    state.counters["reference"] = reference / static_cast<double>(runs);
    state.counters["goal"] = 1.5;
    state.SetLabel(name + ", ms until done");
    framework::RoutineRunner::Instance().Clear();
}
BENCHMARK(BM_LoadViewAsyncUncachedEncrypted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
