// Web I/O throughput, each figure beside a reference tool run in the same
// process run: md5file against md5sum on one large file, and a batch of small
// loopback downloads (16 in flight) against curl --parallel on the same URLs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "content_update/util_md5.hpp"
#include "engine/web/web_request.hpp"
#include "support/http_test_server.hpp"

namespace {

using Clock = std::chrono::steady_clock;

class BenchDir {
public:
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ferlow-web-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs a shell command and returns its wall time in seconds (negative on failure).
double TimeCommand(const std::string& command) {
    auto start = Clock::now();
    int status = std::system(command.c_str());
    return status == 0 ? Seconds(start) : -1.0;
}

void Md5FileLarge(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    BenchDir dir;
    const std::string path = dir.File("large.bin");
    {
        std::ofstream out(path, std::ios::binary);
        std::mt19937_64 random(1);
        std::vector<uint64_t> block(1 << 17);
        for (size_t written = 0; written < size; written += block.size() * sizeof(uint64_t)) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    double ours = 0, reference = 0;
    std::string digest;
    for (auto _ : state) {
        auto start = Clock::now();
        digest = Script::Utility::UtilMd5::md5file(path);
        ours += Seconds(start);
        state.PauseTiming();
        reference += TimeCommand("md5sum '" + path + "' > /dev/null");
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(digest);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["ours"] = ours / static_cast<double>(state.iterations());
    state.counters["reference"] = reference / static_cast<double>(state.iterations());
    state.counters["goal"] = 1.2;
    state.SetLabel("seconds per file: md5file vs md5sum");
}
BENCHMARK(Md5FileLarge)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void SmallDownloads(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    constexpr int kInFlight = 16;
    engine::WebRequest::SetDefaultSettings({});
    ferlow_test::HttpTestServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) {
        std::string path = "/b" + std::to_string(i);
        server.SetBody(path, std::string(4096 + i, static_cast<char>('a' + i % 26)));
        urls.push_back(server.Url(path));
    }
    BenchDir dir;
    const std::string config = dir.File("urls.cfg");
    {
        std::ofstream out(config);
        for (const auto& url : urls) out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }

    double ours = 0, reference = 0;
    int failures = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::vector<std::unique_ptr<engine::WebRequest>> running;
        size_t next = 0;
        while (next < urls.size() || !running.empty()) {
            while (next < urls.size() && running.size() < kInFlight) {
                running.push_back(engine::WebRequest::Get(urls[next++]));
                running.back()->SendWebRequest();
            }
            for (size_t i = running.size(); i-- > 0;) {
                if (!running[i]->IsDone()) continue;
                if (running[i]->Result() != engine::WebRequestResult::Success) ++failures;
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            }
            std::this_thread::yield();
        }
        ours += Seconds(start);
        state.PauseTiming();
        reference += TimeCommand("curl -s --fail --parallel --parallel-max " + std::to_string(kInFlight) + " -K '" +
                                 config + "' > /dev/null 2>&1");
        state.ResumeTiming();
    }
    if (failures) state.SkipWithError("some downloads failed");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ours"] = ours / static_cast<double>(state.iterations());
    state.counters["reference"] = reference / static_cast<double>(state.iterations());
    state.counters["goal"] = 1.5;
    state.SetLabel("seconds per batch of 4 KiB loopback downloads: WebRequest vs curl --parallel");
}
BENCHMARK(SmallDownloads)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
