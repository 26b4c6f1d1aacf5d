// Content update speed, each compared figure run beside its reference in the
// same process run:
//   - DownloadBundles (MaxTaskCount 16, frames uncapped) against
//     curl --parallel --parallel-max 16 fetching the same files from nginx;
//   - peak resident memory while downloading 20 x 20 MiB, against a 32 MiB budget;
//   - GetDownloadList over 100,000 entries, half of them present (us per entry);
//   - md5file of 1 GiB against md5sum (throughput);
//   - a 20 MiB bundle cut at 50 % and resumed: body bytes the server sent for
//     the resumed transfer against a fresh one (goal <= 0.55);
//   - the signature check of a 100,000-entry manifest, in ms beyond its parse
//     (goal <= 5 ms), and the same manifest downloaded from nginx signed and
//     unsigned (no goal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.hpp"
#include "download_list_manifest.hpp"
#include "content_update/nginx_server.hpp"
#include "content_update/range_server.hpp"
#include "content_update/util_md5.hpp"
#include "content_update/web_request_downloader.hpp"
#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/web/web_request.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/signing/digesting_download_handler.hpp"
#include "framework/signing/ed25519_signature.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using ferlow_bench::Clock;
using ferlow_bench::Seconds;
using ferlow_bench::TimeCommand;
using Script::Downloader::BundleList;
using Script::Downloader::WebRequestDownloader;

constexpr int kInFlight = 16;

// A /proc/self/status figure in KiB ("VmRSS", "VmHWM").
long StatusKib(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Restarts the peak-resident counter (VmHWM) from the current size.
void ResetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

void WriteRandomFile(const fs::path& path, size_t size, uint64_t seed) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(seed);
    std::vector<uint64_t> block(1 << 16);
    for (size_t written = 0; written < size;) {
        for (auto& word : block) word = random();
        size_t n = std::min(size - written, block.size() * sizeof(uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        written += n;
    }
}

// Application folders and a headless engine for one benchmark.
struct Host {
    explicit Host(const fs::path& root) {
        engine::Debug::SetStderrEnabled(false);
        engine::Application::SetFolders((root / "data").string(), (root / "persist").string(),
                                        (root / "shipped").string(), (root / "cache").string());
        engine::WebRequest::SetDefaultSettings({});
    }
    ~Host() { engine::Debug::SetStderrEnabled(true); }
    template <class R>
    void RunUncapped(const std::shared_ptr<R>& result) {
        while (!result->IsDone()) eng.Step();
    }
    engine::Engine eng;
};

// Files b<i>.bundle of `size` bytes served by nginx; ours and curl's wall time.
void BundleDownloads(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const size_t size = static_cast<size_t>(state.range(1)) << 10;
    if (!content_update_test::NginxServer::Available()) return state.SkipWithError("nginx is not installed");
    ferlow_test::TempDir dir;
    Host host(dir.path());
    BundleList bundles;
    fs::create_directories(dir.path() / "www");
    std::ofstream config(dir.path() / "curl.cfg");
    content_update_test::NginxServer nginx(dir.path() / "www", dir.path() / "nginx");
    if (!nginx.Ready()) return state.SkipWithError("nginx did not start");
    for (int i = 0; i < count; ++i) {
        std::string name = fmt::format("b{}.bundle", i);
        WriteRandomFile(dir.path() / "www" / name, size, static_cast<uint64_t>(i));
        auto info = std::make_shared<framework::BundleInfo>();
        info->Name = fmt::format("b{}", i);
        info->Filename = name;
        info->FileSize = static_cast<int64_t>(size);
        info->Hash = Script::Utility::UtilMd5::md5file((dir.path() / "www" / name).string());  // checked as it arrives
        bundles.push_back(info);
        config << "url = \"" << nginx.Url("/" + name) << "\"\noutput = \"" << (dir.path() / "curl" / name).string()
               << "\"\n";
    }
    config.close();
    auto downloader = std::make_shared<WebRequestDownloader>(framework::Uri(nginx.Url("/")), kInFlight);
    const fs::path storable = framework::BundleFolders::StorableFolder();

    double ours = 0, reference = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(storable);
        fs::remove_all(dir.path() / "curl");
        fs::create_directories(dir.path() / "curl");
        state.ResumeTiming();

        auto start = Clock::now();
        auto result = downloader->DownloadBundles(bundles);
        host.RunUncapped(result);
        ours += Seconds(start);
        failed |= result->IsFailed();

        state.PauseTiming();
        double curl = ferlow_bench::TimeCurlParallel((dir.path() / "curl.cfg").string(), kInFlight);
        failed |= curl < 0;
        reference += curl;
        state.ResumeTiming();
    }
    if (failed) return state.SkipWithError("a download failed");
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
    ferlow_bench::ReportVsReference(state, ours / n, reference / n, 1.3,
                                    "seconds per batch: DownloadBundles vs curl --parallel-max 16, nginx on loopback");
}

// Peak resident memory above the idle process while 20 x 20 MiB download,
// against the 32 MiB budget (ratio <= 1 meets it).
void BundleDownloadPeakMemory(benchmark::State& state) {
    if (!content_update_test::NginxServer::Available()) return state.SkipWithError("nginx is not installed");
    constexpr int kCount = 20;
    constexpr size_t kSize = size_t{20} << 20;
    ferlow_test::TempDir dir;
    Host host(dir.path());
    fs::create_directories(dir.path() / "www");
    BundleList bundles;
    for (int i = 0; i < kCount; ++i) {
        std::string name = fmt::format("m{}.bundle", i);
        WriteRandomFile(dir.path() / "www" / name, kSize, static_cast<uint64_t>(i));
        auto info = std::make_shared<framework::BundleInfo>();
        info->Name = name;
        info->Filename = name;
        info->FileSize = static_cast<int64_t>(kSize);
        info->Hash = Script::Utility::UtilMd5::md5file((dir.path() / "www" / name).string());
        bundles.push_back(info);
    }
    content_update_test::NginxServer nginx(dir.path() / "www", dir.path() / "nginx");
    if (!nginx.Ready()) return state.SkipWithError("nginx did not start");
    auto downloader = std::make_shared<WebRequestDownloader>(framework::Uri(nginx.Url("/")), kInFlight);
    long peakKib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(framework::BundleFolders::StorableFolder());
        const long idleKib = StatusKib("VmRSS");
        ResetPeakRss();
        state.ResumeTiming();
        auto result = downloader->DownloadBundles(bundles);
        host.RunUncapped(result);
        if (result->IsFailed()) return state.SkipWithError("a download failed");
        peakKib = std::max(peakKib, StatusKib("VmHWM") - idleKib);
    }
    ferlow_bench::ReportVsReference(state, static_cast<double>(peakKib) / 1024.0, 32.0, 1.0,
                                    "MiB of peak resident memory over idle (20 x 20 MiB) vs the 32 MiB budget");
}
// Registered first: run after the download benchmark, the peak would hide in
// the heap that one left resident.
BENCHMARK(BundleDownloadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BundleDownloads)->Args({1000, 10})->Args({20, 20 << 10})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// GetDownloadList over 100,000 entries, every other one already present.
void DownloadListLarge(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ferlow_test::TempDir dir;
    Host host(dir.path());
    auto manifest = ferlow_bench::HalfPresentManifest(count);
    auto downloader = std::make_shared<WebRequestDownloader>(framework::Uri("http://127.0.0.1/"), 1);
    size_t missing = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto result = downloader->GetDownloadList(manifest);
        host.RunUncapped(result);
        seconds += Seconds(start);
        missing = result->Result().size();
    }
    if (missing != static_cast<size_t>(count / 2)) return state.SkipWithError("wrong list");
    state.counters["us_per_entry"] = seconds * 1e6 / (static_cast<double>(count) * static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel("GetDownloadList, half the files present");
}
BENCHMARK(DownloadListLarge)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// md5file against md5sum on the same 1 GiB file: throughput, higher is better.
void Md5File1GiB(benchmark::State& state) {
    constexpr size_t kSize = size_t{1} << 30;
    ferlow_test::TempDir dir;
    const std::string path = (dir.path() / "large.bin").string();
    WriteRandomFile(path, kSize, 1);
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
    const double bytes = static_cast<double>(kSize) * static_cast<double>(state.iterations());
    state.counters["ours"] = bytes / ours / (1 << 20);
    state.counters["reference"] = bytes / reference / (1 << 20);
    state.counters["goal_min"] = 1.0;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel("MiB/s: md5file vs md5sum, 1 GiB");
}
BENCHMARK(Md5File1GiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A 20 MiB bundle cut at 50 %, then fetched again: the server's body bytes for
// the resumed transfer over those of a fresh one.
void ResumedTransferBytes(benchmark::State& state) {
    constexpr size_t kSize = size_t{20} << 20;
    ferlow_test::TempDir dir;
    Host host(dir.path());
    std::string body(kSize, '\0');
    std::mt19937_64 random(7);
    for (size_t i = 0; i < kSize; i += 8) {
        uint64_t word = random();
        std::memcpy(body.data() + i, &word, 8);
    }
    ferlow_test::HttpTestServer server;
    content_update_test::RangeServer file(server, "/big.bundle");
    file.Set(body, "\"big\"");
    auto info = std::make_shared<framework::BundleInfo>();
    info->Name = "big";
    info->Filename = "big.bundle";
    info->FileSize = static_cast<int64_t>(kSize);
    info->Hash = Script::Utility::UtilMd5::md5(body);
    auto downloader = std::make_shared<WebRequestDownloader>(framework::Uri(server.Url("/")), 1);
    downloader->SetRetryCount(0);
    double ratio = 0;
    for (auto _ : state) {
        fs::remove_all(framework::BundleFolders::StorableFolder());
        size_t before = file.BytesSent();
        auto fresh = downloader->DownloadBundles({info});
        host.RunUncapped(fresh);
        const double freshBytes = static_cast<double>(file.BytesSent() - before);
        fs::remove_all(framework::BundleFolders::StorableFolder());
        file.CutNextAt(kSize / 2);
        auto cut = downloader->DownloadBundles({info});
        host.RunUncapped(cut);
        before = file.BytesSent();
        auto resumed = downloader->DownloadBundles({info});
        host.RunUncapped(resumed);
        if (fresh->IsFailed() || !cut->IsFailed() || resumed->IsFailed())
            return state.SkipWithError("the cut or a transfer went wrong");
        ratio = static_cast<double>(file.BytesSent() - before) / freshBytes;
    }
    ferlow_bench::ReportVsReference(state, ratio, 1.0, 0.55,
                                    "body bytes of the resumed transfer over a fresh one, 20 MiB cut at 50 %");
}
BENCHMARK(ResumedTransferBytes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

std::string HundredThousandEntryManifest() {
    std::vector<framework::BundleInfoPtr> infos;
    for (int i = 0; i < 100'000; ++i) {
        auto info = std::make_shared<framework::BundleInfo>();
        info->Name = fmt::format("bundles/b{}", i);
        info->Filename = fmt::format("bundles/b{}.bundle", i);
        info->FileSize = 1000 + i;
        info->Hash = fmt::format("{:032x}", static_cast<unsigned>(i) * 2654435761u);
        infos.push_back(info);
    }
    return framework::BundleManifest(1, "", infos).ToJson();
}

// The detached-signature check of a 100,000-entry manifest: ms beyond parsing
// it. The downloader takes the text's SHA-256 on the web I/O thread while the
// bytes arrive (DigestingDownloadHandler, fed here 16 KiB at a time as curl
// hands them over); what is left once the text is in memory is the check of
// the signed statement ("ours"). Counters: the I/O thread's work per
// manifest for keeping and hashing it (receive_and_hash_ms, spread over the
// transfer), and the check of a text nothing hashed on arrival
// (check_in_memory_ms: one SHA-256 pass plus the same check).
void ManifestSignatureCheck(benchmark::State& state) {
    const std::string text = HundredThousandEntryManifest();
    const auto key = framework::GenerateSigningKey();
    const std::string signature = framework::SignDetached(key.privateKeyPem, text);
    constexpr size_t kChunk = 16 * 1024;
    double verify = 0, parse = 0, receive = 0, inMemory = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        framework::DigestingDownloadHandler handler;
        handler.ReceiveContentLength(text.size());
        for (size_t at = 0; at < text.size(); at += kChunk)
            handler.ReceiveData(text.data() + at, std::min(kChunk, text.size() - at));
        handler.Complete(true);
        receive += Seconds(start);
        start = Clock::now();
        const bool good = framework::VerifyDetached(key.publicKey, *handler.Digest(), signature);
        verify += Seconds(start);
        start = Clock::now();
        const bool goodInMemory = framework::VerifyDetached(key.publicKey, text, signature);
        inMemory += Seconds(start);
        start = Clock::now();
        auto manifest = framework::BundleManifest::Parse(handler.Data());
        parse += Seconds(start);
        if (!good || !goodInMemory || manifest.GetAll().size() != 100'000) return state.SkipWithError("check failed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parse * 1e3 / n;
    state.counters["receive_and_hash_ms"] = receive * 1e3 / n;
    state.counters["check_in_memory_ms"] = inMemory * 1e3 / n;
    state.counters["manifest_MiB"] = static_cast<double>(text.size()) / (1 << 20);
    ferlow_bench::ReportVsReference(state, verify * 1e3 / n, 5.0, 1.0,
                                    "ms to check the signature of a 100,000-entry manifest vs the 5 ms budget");
}
BENCHMARK(ManifestSignatureCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same manifest through DownloadManifest from nginx, with a public key
// set (the signature fetched and checked) and without, alternately: the
// whole cost of signing as the scripts see it, parse included on both sides.
// On loopback the bytes arrive faster than SHA-256 runs, so the hashing on
// the I/O thread shows here; on a real network it hides behind the transfer.
void SignedManifestDownload(benchmark::State& state) {
    if (!content_update_test::NginxServer::Available()) return state.SkipWithError("nginx is not installed");
    ferlow_test::TempDir dir;
    Host host(dir.path());
    fs::create_directories(dir.path() / "www");
    const std::string text = HundredThousandEntryManifest();
    const auto key = framework::GenerateSigningKey();
    std::ofstream(dir.path() / "www/manifest_app.dat", std::ios::binary) << text;
    std::ofstream(dir.path() / "www/manifest_app.dat.sig", std::ios::binary)
        << framework::SignDetached(key.privateKeyPem, text);
    content_update_test::NginxServer nginx(dir.path() / "www", dir.path() / "nginx");
    if (!nginx.Ready()) return state.SkipWithError("nginx did not start");
    auto downloader = std::make_shared<WebRequestDownloader>(framework::Uri(nginx.Url("/")), 1);
    double withKey = 0, without = 0;
    for (auto _ : state) {
        for (const std::string& publicKey : {key.publicKey, std::string()}) {
            downloader->SetManifestPublicKey(publicKey);
            const auto start = Clock::now();
            auto result = downloader->DownloadManifest("manifest_app.dat");
            host.RunUncapped(result);
            (publicKey.empty() ? without : withKey) += Seconds(start);
            if (result->IsFailed() || result->Result()->GetAll().size() != 100'000)
                return state.SkipWithError("the download failed");
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["signed_ms"] = withKey * 1e3 / n;
    state.counters["unsigned_ms"] = without * 1e3 / n;
    state.counters["extra_ms"] = (withKey - without) * 1e3 / n;
}
BENCHMARK(SignedManifestDownload)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
