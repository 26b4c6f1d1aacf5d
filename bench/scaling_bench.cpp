// Scaling: the cost per item at two sizes ten times apart, for the paths a
// game can make large (deep or wide scenes, many labels in one frame, many
// children destroyed at once, many bundles to pack or start from, long
// consoles, long download lists, big JSON texts). "ours" is the cost per item
// at the larger size, "reference" the cost per item at the smaller one, so
// the ratio is 1.0 for a linear path and the goal (<= 1.3) catches any path
// that grows faster. The smaller size is run ten times in a batch, the
// larger once, and the fastest of three batches counts. Times are the
// process's CPU time (every thread), not wall time, so that other work on a
// shared machine does not enter the ratio.
//
// Every size of every row is measured in a fresh child process, the same
// way for all rows and both sizes, so that a row does not inherit the heap
// the rows before it left (a label row leaves thousands of scattered free
// blocks, which made a later row's objects land far apart and cost twice as
// much at the larger size), and that process's allocator keeps the memory
// it has freed instead of handing it back to the system: otherwise the
// larger size alone pays for faulting its pages in again on every run (for
// labels 5,300 faults per run of 10,000, against 66 per run of 1,000, whose
// pages stay), which measures the kernel's page zeroing rather than the path. The first batch
// warms the heap; the fastest batch counts. And each timed part starts with
// the caches emptied: a thousand labels or objects fit in the caches whole,
// so back-to-back runs of the smaller size would find the memory of the run
// before them still there and the larger size never would. docs/scaling.md
// has the figures.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.hpp"
#include "download_list_manifest.hpp"
#include "content_update/web_request_downloader.hpp"
#include "engine/application.hpp"
#include "engine/component_registry.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/main_thread.hpp"
#include "engine/object_tree.hpp"
#include "engine/scene.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "engine/ui/text.hpp"
#include "engine/web/web_request.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/content_build/content_builder.hpp"
#include "framework/resources/bundle_manager.hpp"
#include "framework/resources/path_parser.hpp"
#include "lua/lua_env.hpp"
#include "startup/ferlow_bundle_loader_builder.hpp"
#include "support/temp_dir.hpp"
#include "ui/console_scene.hpp"

namespace fs = std::filesystem;

namespace {

// CPU time of the whole process, so work on the host's other threads counts.
struct CpuClock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
};
using Clock = CpuClock;
double Seconds(double since) { return Clock::now() - since; }

// Starts a timed part with nothing of the run before it in the caches (see
// the top of the file): writes and reads a buffer four times the size of a
// large last-level cache, then returns the start time.
double StartTiming() {
    static std::vector<unsigned char> flush(32 << 20);
    static unsigned char round = 0;
    ++round;
    for (size_t i = 0; i < flush.size(); i += 64) flush[i] = static_cast<unsigned char>(round + i);
    unsigned sum = 0;
    for (size_t i = 0; i < flush.size(); i += 64) sum += flush[i];
    benchmark::DoNotOptimize(sum);
    return Clock::now();
}

// The cost per item of `once(n)` (which returns the seconds of its timed
// part), run `runs` times back to back; the fastest of three such batches.
double PerItemMicros(const std::function<double(int)>& once, int n, int runs) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        double total = 0;
        for (int r = 0; r < runs; ++r) total += once(n);
        best = std::min(best, total);
    }
    return best * 1e6 / (static_cast<double>(n) * runs);
}

// PerItemMicros in a fresh child process whose allocator keeps what it
// frees (see the top of the file); negative when the child failed.
double PerItemMicrosInFreshProcess(const std::function<double(int)>& once, int n, int runs) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest fixed value; blocks above it are few and big
        double us = PerItemMicros(once, n, runs);
        ssize_t w = write(fds[1], &us, sizeof us);
        _exit(w == static_cast<ssize_t>(sizeof us) ? 0 : 1);  // no exit handlers: they belong to the parent
    }
    close(fds[1]);
    double us = -1;
    ssize_t got;
    do got = read(fds[0], &us, sizeof us);
    while (got < 0 && errno == EINTR);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    bool ok = got == static_cast<ssize_t>(sizeof us) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ok ? us : -1;
}

// The smaller size runs ten times per batch, so both sizes handle as many
// items in all and warm-up weighs the same on each.
void ReportScaling(benchmark::State& state, const std::function<double(int)>& once, int small, const char* what) {
    double per_small = 0, per_large = 0;
    for (auto _ : state) {
        per_small = PerItemMicrosInFreshProcess(once, small, 10);
        per_large = PerItemMicrosInFreshProcess(once, small * 10, 1);
    }
    if (per_small <= 0 || per_large <= 0) {
        state.SkipWithError("a measuring process failed");
        return;
    }
    ferlow_bench::ReportVsReference(state, per_large, per_small, 1.3,
                                    fmt::format("{}: us per item at {} vs {}", what, small * 10, small));
}

struct QuietEngine {
    QuietEngine() {
        engine::Debug::SetStderrEnabled(false);
        static bool registered = (engine::RegisterEngineComponents(), engine::RegisterUiComponents(), true);
        (void)registered;
        eng = std::make_unique<engine::Engine>();
    }
    ~QuietEngine() {
        eng.reset();
        engine::Debug::SetStderrEnabled(true);
    }
    std::unique_ptr<engine::Engine> eng;
};

// Parse, build, put into a scene (waking it) and unload: the whole life of a scene file.
double LoadScene(const std::string& json) {
    QuietEngine q;
    auto start = StartTiming();
    auto roots = engine::ObjectTree::ParseScene(json, "bench.json");
    auto scene = q.eng->CreateScene("bench");
    scene->AddRoots(roots);
    roots.clear();
    q.eng->UnloadScene(scene.get());
    return Seconds(start);
}

std::string ObjectJson(int i) {
    return fmt::format(R"({{"id": {}, "name": "o{}", "components": [{{"type": "Transform", "fields": {{"localPosition": {{"x": {}}}}}}}])",
                       i, i, i);
}

void SceneDepth(benchmark::State& state) {
    ReportScaling(state, [](int n) {
        std::string json = R"({"objects": [)";
        for (int i = 1; i <= n; ++i) json += ObjectJson(i) + (i < n ? R"(, "children": [)" : "}");
        for (int i = 1; i < n; ++i) json += "]}";
        return LoadScene(json + "]}");
    }, 1000, "scene depth");
}
BENCHMARK(SceneDepth)->Iterations(1)->Unit(benchmark::kMillisecond);

void SceneFlat(benchmark::State& state) {
    ReportScaling(state, [](int n) {
        std::string json = R"({"objects": [)";
        for (int i = 1; i <= n; ++i) json += ObjectJson(i) + "}" + (i < n ? "," : "");
        return LoadScene(json + "]}");
    }, 10000, "flat scene objects");
}
BENCHMARK(SceneFlat)->Iterations(1)->Unit(benchmark::kMillisecond);

void LabelsInOneFrame(benchmark::State& state) {
    ReportScaling(state, [](int n) {
        QuietEngine q;
        auto scene = q.eng->CreateScene("bench");
        auto canvas = engine::GameObject::CreateWith<engine::RectTransform>("Canvas", scene.get());
        canvas->AddComponent<engine::Canvas>();
        q.eng->Step();
        auto start = StartTiming();
        for (int i = 0; i < n; ++i) {
            auto go = engine::GameObject::CreateWith<engine::RectTransform>("label");
            go->transform()->SetParent(canvas->transform(), false);
            go->AddComponent<engine::Text>()->SetText(fmt::format("score {}", i));
        }
        q.eng->Step();
        return Seconds(start);
    }, 1000, "labels created in one frame");
}
BENCHMARK(LabelsInOneFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void ChildrenDestroyed(benchmark::State& state) {
    ReportScaling(state, [](int n) {
        QuietEngine q;
        auto scene = q.eng->CreateScene("bench");
        auto parent = engine::GameObject::Create("parent", scene.get());
        std::vector<engine::GameObject*> kids;
        for (int i = 0; i < n; ++i) {
            auto go = engine::GameObject::Create("child");
            go->transform()->SetParent(parent->transform(), false);
            kids.push_back(go.get());
        }
        auto start = StartTiming();
        for (auto* k : kids) engine::Engine::Destroy(k);
        q.eng->Step();
        return Seconds(start);
    }, 1000, "children destroyed under one parent");
}
BENCHMARK(ChildrenDestroyed)->Iterations(1)->Unit(benchmark::kMillisecond);

// One small script per bundle, each bundle named by a glob that starts with a wildcard.
void PackWildcardGlobs(benchmark::State& state) {
    ReportScaling(state, [](int n) {
        ferlow_test::TempDir dir;
        std::string desc = R"({"version": 1, "bundles": [)";
        for (int i = 0; i < n; ++i) {
            dir.Write(fmt::format("content/Assets/LuaScripts/m{}/b{:05}/main.lua", i % 10, i), "return 1\n");
            desc += fmt::format(R"({{"name": "luascripts/b{:05}", "assets": ["Assets/**/b{:05}/*.lua"]}}{})", i, i,
                                i + 1 < n ? "," : "");
        }
        dir.Write("content/content.json", desc + "]}");
        auto start = StartTiming();
        framework::BuildContent(dir / "content/content.json", dir / "out", "", "");
        return Seconds(start);
    }, 100, "pack, wildcard globs, by bundles");
}
BENCHMARK(PackWildcardGlobs)->Iterations(1)->Unit(benchmark::kMillisecond);

// The start-up's share that grows with the manifest: reading it and making
// the path parser and bundle manager over it.
void StartupByBundles(benchmark::State& state) {
    ReportScaling(state, [](int n) {
        engine::MainThread::Bind();
        std::vector<framework::BundleInfoPtr> infos;
        for (int i = 0; i < n; ++i) {
            auto info = std::make_shared<framework::BundleInfo>();
            info->Name = fmt::format("luascripts/b{}", i);
            info->Filename = fmt::format("b{}.bundle", i);
            info->Hash = "0123456789abcdef0123456789abcdef";
            info->FileSize = 1000;
            info->Assets = {fmt::format("Assets/LuaScripts/b{}/main.lua", i)};
            infos.push_back(info);
        }
        std::string text = framework::BundleManifest(1, "", infos).ToJson();
        auto start = StartTiming();
        auto manifest = std::make_shared<framework::BundleManifest>(framework::BundleManifest::Parse(text));
        auto builder = std::make_shared<Script::Res::FerlowBundleLoaderBuilder>(
            framework::Uri(framework::BundleFolders::ReadOnlyFolder()), false, nullptr);
        auto parser = std::make_shared<framework::PathParser>(manifest);
        auto manager = std::make_shared<framework::BundleManager>(manifest, builder);
        benchmark::DoNotOptimize(manager.get());
        return Seconds(start);
    }, 1000, "start-up, by bundles in the manifest");
}
BENCHMARK(StartupByBundles)->Iterations(1)->Unit(benchmark::kMillisecond);

void ConsoleLines(benchmark::State& state) {
    ReportScaling(state, [](int n) {
        engine::Screen::SetResolution(1280, 720);
        QuietEngine q;
        auto scene = q.eng->CreateScene("bench");
        auto canvas = engine::GameObject::CreateWith<engine::RectTransform>("Canvas", scene.get());
        canvas->AddComponent<engine::Canvas>();
        auto console = console_scene::Open(canvas->transform());
        q.eng->Step();
        auto start = StartTiming();
        for (int i = 0; i < n; ++i) {
            engine::Debug::Log(fmt::format("[{}] player 42 entered room 7", i));
            if ((i + 1) % 100 == 0) q.eng->Step();
        }
        q.eng->Step();
        double s = Seconds(start);
        console = {};
        return s;
    }, 10000, "console lines, a frame per 100");
}
BENCHMARK(ConsoleLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void DownloadList(benchmark::State& state) {
    ReportScaling(state, [](int n) {
        ferlow_test::TempDir dir;
        QuietEngine q;
        engine::Application::SetFolders((dir / "data").string(), (dir / "persist").string(),
                                        (dir / "shipped").string(), (dir / "cache").string());
        auto manifest = ferlow_bench::HalfPresentManifest(n);
        auto downloader =
            std::make_shared<Script::Downloader::WebRequestDownloader>(framework::Uri("http://127.0.0.1/"), 1);
        auto start = StartTiming();
        auto result = downloader->GetDownloadList(manifest);
        while (!result->IsDone()) q.eng->Step();
        return Seconds(start);
    }, 10000, "GetDownloadList, half present");
}
BENCHMARK(DownloadList)->Iterations(1)->Unit(benchmark::kMillisecond);

// The Lua module's decode of an array of small records; items are megabytes.
void JsonDecode(benchmark::State& state) {
    ReportScaling(state, [](int megabytes) {
        engine::MainThread::Bind();
        auto& env = lua::LuaEnv::Shared();
        env.DoString(fmt::format(R"(
            local rec = '{{"id": 12345, "name": "player name", "score": 1.5, "tags": ["a", "b"]}}'
            local parts, size = {{}}, 0
            while size < {} do parts[#parts + 1] = rec; size = size + #rec + 1 end
            scaling_text = "[" .. table.concat(parts, ",") .. "]"
            collectgarbage())", megabytes << 20));
        auto start = StartTiming();
        env.DoString("scaling_value = require('rapidjson').decode(scaling_text)");
        double s = Seconds(start);
        env.DoString("scaling_value = nil scaling_text = nil collectgarbage()");
        return s;
    }, 10, "rapidjson.decode, by MB");
}
BENCHMARK(JsonDecode)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
