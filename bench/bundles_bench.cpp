// Bundle cipher and manifest speed.
//   SequentialDecrypt     bytes/s through the decrypting stream at 16 KiB reads
//                         (compare: openssl speed -evp aes-128-ctr)
//   RandomByteRead        one byte at an arbitrary offset per read (ns/read)
//   AssetFromLargeBundle  open a 50 MiB encrypted bundle and read one small
//                         asset: time, and bytes/blocks actually decrypted
//   ManifestParse vs RapidJsonDomParse: a 100,000-entry manifest (goal ≤ 1.5x)
#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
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

const std::string kKey = "0123456789abcdef";
const std::string kIv = "fedcba9876543210";

std::vector<uint8_t> RandomBytes(size_t n) {
    std::mt19937_64 rng(42);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

const std::vector<uint8_t>& Encrypted16MiB() {
    static const std::vector<uint8_t> data = [] {
        auto v = RandomBytes(size_t{16} << 20);
        framework::Aes128CtrCipher(framework::AsBytes(kKey), framework::AsBytes(kIv)).Transform(0, v);
        return v;
    }();
    return data;
}

void SequentialDecrypt(benchmark::State& state) {
    const auto& data = Encrypted16MiB();
    std::vector<uint8_t> buffer(16 * 1024);
    framework::DecryptingStream s(std::make_unique<engine::MemoryStream>(data), framework::AsBytes(kKey),
                                  framework::AsBytes(kIv));
    for (auto _ : state) {
        if (s.Read(buffer) == 0) {
            s.Seek(0, engine::SeekOrigin::Begin);
            s.Read(buffer);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(SequentialDecrypt);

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

void ManifestParse(benchmark::State& state) {
    const auto& json = LargeManifest();
    for (auto _ : state) {
        auto m = framework::BundleManifest::Parse(json);
        benchmark::DoNotOptimize(m.GetAll().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(ManifestParse)->Unit(benchmark::kMillisecond);

void RapidJsonDomParse(benchmark::State& state) {
    const auto& json = LargeManifest();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        benchmark::DoNotOptimize(doc.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(RapidJsonDomParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
