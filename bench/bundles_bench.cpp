// Bundle cipher and manifest speed.
//   SequentialDecrypt/R/S bytes/s through the decrypting stream reading R bytes
//                         at a time from an S KiB encrypted source in memory,
//                         beside `openssl speed -evp aes-128-ctr -bytes R` run
//                         in the same process run (goal: ratio >= 0.8 for
//                         S = 256). A 256 KiB source stays in the CPU cache,
//                         like openssl speed's one buffer; the stream decrypts
//                         from it straight into the caller's buffer. R = 256
//                         pays a read call per 256 bytes, as openssl speed
//                         then pays a call; its counter "vs_openssl_16k" is
//                         the ratio to openssl speed at 16 KiB. S = 16384
//                         (16 MiB) adds the memory system (no goal).
//   SequentialDecryptFile the same at 16 KiB reads from a 256 KiB file (in the
//                         page cache): each read first copies the encrypted
//                         bytes out of the kernel (no goal).
//   RandomByteRead        one byte at an arbitrary offset per read (ns/read)
//   AssetFromLargeBundle  open a 50 MiB encrypted bundle and read one small
//                         asset: time, and bytes/blocks actually decrypted
//   ManifestParse         a 100,000-entry manifest into bundle infos, beside a
//                         bare RapidJSON DOM parse of the same text (goal <= 1.5x)
#include <benchmark/benchmark.h>
#include <zip.h>

#include <openssl/evp.h>

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <fmt/format.h>
#include <rapidjson/document.h>

#include "engine/bundles/asset_bundle.hpp"
#include "engine/bundles/file_stream.hpp"
#include "engine/bundles/memory_stream.hpp"
#include "framework/bundles/aes_ctr_cipher.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/bundles/decrypting_stream.hpp"

namespace {

// CPU time of this thread: `openssl speed` divides by CPU time too, and it
// keeps both sides honest on a machine busy with other work.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::string kKey = "0123456789abcdef";
const std::string kIv = "fedcba9876543210";

std::vector<uint8_t> RandomBytes(size_t n) {
    std::mt19937_64 rng(42);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

std::vector<uint8_t> EncryptedBytes(size_t size) {
    auto v = RandomBytes(size);
    framework::Aes128CtrCipher(framework::AsBytes(kKey), framework::AsBytes(kIv)).Transform(0, v);
    return v;
}

const std::vector<uint8_t>& Encrypted16MiB() {
    static const std::vector<uint8_t> data = EncryptedBytes(size_t{16} << 20);
    return data;
}

// Bytes per second of `openssl speed -evp aes-128-ctr` at `blockBytes` per
// call; when the tool is missing, the same EVP cipher timed here (noted in
// the label). Measured once per size.
std::pair<double, std::string> OpensslCtrSpeed(size_t blockBytes) {
    static std::map<size_t, std::pair<double, std::string>> measured;
    if (auto it = measured.find(blockBytes); it != measured.end()) return it->second;
    const std::string command =
        fmt::format("openssl speed -mr -evp aes-128-ctr -bytes {} -seconds 3 2>/dev/null", blockBytes);
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[512];
        double bytesPerSecond = 0;
        while (std::fgets(line, sizeof line, p)) {
            // "+F:<n>:AES-128-CTR:<bytes per second>"
            std::string text(line);
            if (text.rfind("+F:", 0) == 0) bytesPerSecond = std::stod(text.substr(text.rfind(':') + 1));
        }
        ::pclose(p);
        if (bytesPerSecond > 0) return measured[blockBytes] = {bytesPerSecond, "reference: openssl speed"};
    }
    auto data = RandomBytes(blockBytes);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, framework::AsBytes(kKey).data(), framework::AsBytes(kIv).data());
    const double start = ThreadCpuSeconds();
    uint64_t bytes = 0;
    int n = 0;
    while (ThreadCpuSeconds() - start < 2.0) {
        for (int i = 0; i < 64; ++i) EVP_EncryptUpdate(ctx, data.data(), &n, data.data(), static_cast<int>(data.size()));
        bytes += 64 * data.size();
    }
    EVP_CIPHER_CTX_free(ctx);
    const double seconds = ThreadCpuSeconds() - start;
    return measured[blockBytes] = {static_cast<double>(bytes) / seconds,
                                   "reference: EVP aes-128-ctr in-process (no openssl tool)"};
}

void SequentialDecrypt(benchmark::State& state) {
    const auto readBytes = static_cast<size_t>(state.range(0));
    const auto kib = static_cast<size_t>(state.range(1));
    const auto data = kib == 16384 ? Encrypted16MiB() : EncryptedBytes(kib * 1024);
    std::vector<uint8_t> buffer(readBytes);
    framework::DecryptingStream s(std::make_unique<engine::MemoryStream>(data), framework::AsBytes(kKey),
                                  framework::AsBytes(kIv));
    // Enough reads per iteration that the loop itself costs nothing.
    const size_t reads = std::max<size_t>(1, 16384 / readBytes);
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        for (size_t i = 0; i < reads; ++i) {
            if (s.Read(buffer) == 0) {
                s.Seek(0, engine::SeekOrigin::Begin);
                s.Read(buffer);
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    const double seconds = ThreadCpuSeconds() - start;
    const double bytes = static_cast<double>(state.iterations() * reads) * static_cast<double>(buffer.size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // openssl speed at the same size per call (the call's cost included on
    // both sides), and at 16 KiB per call (the cipher's best speed).
    const auto [reference, label] = OpensslCtrSpeed(readBytes);
    // Throughput in GB/s: higher is better.
    state.counters["ours"] = bytes / seconds / 1e9;
    state.counters["reference"] = reference / 1e9;
    if (kib != 16384) state.counters["goal_min"] = 0.8;
    if (readBytes != 16384) state.counters["vs_openssl_16k"] = bytes / seconds / OpensslCtrSpeed(16384).first;
    state.SetLabel(label + (framework::Aes128CtrCipher::HasAesInstructions() ? ", AES instructions" : ", EVP path"));
}
BENCHMARK(SequentialDecrypt)->Args({16384, 256})->Args({256, 256})->Args({16384, 16384});

void SequentialDecryptFile(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "ferlow-bundles-bench-256k.bundle";
    const auto data = EncryptedBytes(256 * 1024);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    std::vector<uint8_t> buffer(16384);
    framework::DecryptingStream s(std::make_unique<engine::FileStream>(path.string()), framework::AsBytes(kKey),
                                  framework::AsBytes(kIv));
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        if (s.Read(buffer) == 0) {
            s.Seek(0, engine::SeekOrigin::Begin);
            s.Read(buffer);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    const double seconds = ThreadCpuSeconds() - start;
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(buffer.size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["GB/s"] = bytes / seconds / 1e9;
    std::filesystem::remove(path);
}
BENCHMARK(SequentialDecryptFile);

void RandomByteRead(benchmark::State& state) {
    const auto& data = Encrypted16MiB();
    framework::DecryptingStream s(std::make_unique<engine::MemoryStream>(data), framework::AsBytes(kKey),
                                  framework::AsBytes(kIv));
    std::mt19937_64 rng(7);
    uint8_t byte = 0;
    for (auto _ : state) {
        s.Seek(static_cast<int64_t>(rng() % data.size()), engine::SeekOrigin::Begin);
        s.Read({&byte, 1});
        benchmark::DoNotOptimize(byte);
    }
    state.counters["blocks/read"] = static_cast<double>(s.BlocksComputed()) / static_cast<double>(state.iterations());
}
BENCHMARK(RandomByteRead);

// A 50 MiB bundle: 50 stored 1 MiB blobs and one Lua script, encrypted.
const std::string& LargeBundlePath() {
    static const std::string path = [] {
        auto dir = std::filesystem::temp_directory_path() / "ferlow-bundles-bench";
        std::filesystem::create_directories(dir);
        const std::string zipPath = (dir / "large.zip").string();
        const std::string out = (dir / "large.bundle").string();
        static const auto blob = RandomBytes(size_t{1} << 20);
        static const std::string lua = "return { answer = 42 }\n";
        int err = 0;
        zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        for (int i = 0; i < 50; ++i) {
            auto idx = zip_file_add(za, fmt::format("Assets/Data/blob{:02}.bytes", i).c_str(),
                                    zip_source_buffer(za, blob.data(), blob.size(), 0), 0);
            zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        }
        zip_file_add(za, "Assets/LuaScripts/app/main.lua", zip_source_buffer(za, lua.data(), lua.size(), 0), 0);
        zip_close(za);
        std::ifstream in(zipPath, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        framework::Aes128CtrCipher(framework::AsBytes(kKey), framework::AsBytes(kIv)).Transform(0, bytes);
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        std::filesystem::remove(zipPath);
        return out;
    }();
    return path;
}

void AssetFromLargeBundle(benchmark::State& state) {
    const std::string& path = LargeBundlePath();
    uint64_t bytes = 0, blocks = 0;
    for (auto _ : state) {
        auto stream = std::make_unique<framework::DecryptingStream>(std::make_unique<engine::FileStream>(path),
                                                                    framework::AsBytes(kKey), framework::AsBytes(kIv));
        auto* watch = stream.get();
        auto bundle = engine::AssetBundle::LoadFromStream(std::move(stream), "large");
        auto text = bundle->ReadAssetBytes("Assets/LuaScripts/app/main.lua");
        benchmark::DoNotOptimize(text.data());
        bytes = watch->BytesDecrypted();
        blocks = watch->BlocksComputed();
    }
    state.counters["bundle_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["bytes_decrypted"] = static_cast<double>(bytes);
    state.counters["blocks_computed"] = static_cast<double>(blocks);
}
BENCHMARK(AssetFromLargeBundle)->Unit(benchmark::kMicrosecond);

const std::string& LargeManifest() {
    static const std::string json = [] {
        std::vector<framework::BundleInfoPtr> infos;
        for (int i = 0; i < 100000; ++i) {
            auto info = std::make_shared<framework::BundleInfo>();
            info->Name = fmt::format("group{}/bundle{}", i % 100, i);
            info->Variant = i % 3 == 0 ? "hd" : "";
            info->Hash = fmt::format("{:032x}", static_cast<unsigned>(i) * 2654435761u);
            info->Crc = static_cast<uint32_t>(i) * 40503u;
            info->FileSize = 1000 + i;
            info->Filename = info->FullName() + ".bundle";
            info->Encoding = i % 2 ? "AES128_CTR_NONE" : "";
            info->Published = true;
            info->Dependencies = {fmt::format("group{}/common", i % 100)};
            info->Assets = {fmt::format("Assets/Group{}/a{}.prefab", i % 100, i),
                            fmt::format("Assets/Group{}/b{}.png", i % 100, i)};
            infos.push_back(std::move(info));
        }
        return framework::BundleManifest(1, "", std::move(infos)).ToJson();
    }();
    return json;
}

// Both parses in each iteration, alternating, so they see the same machine state.
void ManifestParse(benchmark::State& state) {
    const auto& json = LargeManifest();
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuSeconds();
        {
            auto m = framework::BundleManifest::Parse(json);
            benchmark::DoNotOptimize(m.GetAll().data());
        }
        const double t1 = ThreadCpuSeconds();
        {
            rapidjson::Document doc;
            doc.Parse(json.data(), json.size());
            benchmark::DoNotOptimize(doc.IsObject());
        }
        const double t2 = ThreadCpuSeconds();
        ours += (t1 - t0) * 1e3;
        reference += (t2 - t1) * 1e3;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours"] = ours / n;  // ms per parse, each including freeing its result
    state.counters["reference"] = reference / n;
    state.counters["goal"] = 1.5;
    state.counters["MiB"] = static_cast<double>(json.size()) / (1 << 20);
}
BENCHMARK(ManifestParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
