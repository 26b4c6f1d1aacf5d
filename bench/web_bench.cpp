// Web I/O throughput beside a reference tool run in the same process run: a
// batch of small loopback downloads (16 in flight) against curl --parallel on
// the same URLs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "engine/web/web_request.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"

namespace {

using ferlow_bench::Clock;
using ferlow_bench::Seconds;

// An iteration fetches the whole URL list once with WebRequest on this thread, then gives the same
// list to curl. Both sides keep their own totals in seconds, because the benchmark's timer covers
// our side alone and could not supply the ratio.
void SmallDownloads(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    constexpr int kInFlight = 16;
    engine::WebRequest::SetDefaultSettings({});
    ferlow_test::HttpTestServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) {
        std::string path = "/b" + std::to_string(i);
        // Length and letter both vary with i: i = 0 serves 4096 bytes of 'a', i = 27 serves 4123
        // bytes of 'b'.
        server.SetBody(path, std::string(4096 + i, static_cast<char>('a' + i % 26)));
        urls.push_back(server.Url(path));
    }
    ferlow_test::TempDir dir;
    const std::string config = (dir / "urls.cfg").string();
    {
        // The inner block ends the stream's life, so the config is flushed and closed before curl
        // reads it.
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
            // Going from the back lets erase shift just the entries already visited. The test i--
            // > 0 compares before it decrements, so index 0 is still checked.
            for (size_t i = running.size(); i-- > 0;) {
                if (!running[i]->IsDone()) continue;
                if (running[i]->Result() != engine::WebRequestResult::Success) ++failures;
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            }
            std::this_thread::yield();
        }
        ours += Seconds(start);
        // Curl runs with the timer paused, which keeps its time out of the reported figure.
        state.PauseTiming();
        reference += ferlow_bench::TimeCurlParallel(config, kInFlight);
        state.ResumeTiming();
    }
    // One failed download in any iteration marks the whole run as an error, since an incomplete
    // batch is no fair time.
    if (failures) state.SkipWithError("some downloads failed");
    state.SetItemsProcessed(state.iterations() * count);
    const double n = static_cast<double>(state.iterations());
    ferlow_bench::ReportVsReference(state, ours / n, reference / n, 1.5,
                                    "seconds per batch of 4 KiB loopback downloads: WebRequest vs curl --parallel");
}
BENCHMARK(SmallDownloads)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
