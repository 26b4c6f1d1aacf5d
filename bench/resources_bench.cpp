// Loading one asset through the resource service from an encrypted bundle.
//   ResourceAssetCold    open the bundle (decrypting only what is read), read
//                        one 4 KiB script out of 200, unload again (µs/load)
//   ResourceAssetHeld    the same asset again while its bundle stays loaded
// With TZ unset, glibc stats /etc/localtime for each zip entry's time stamp as
// the archive opens (about 200 calls here): run with TZ=UTC to leave that out.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/application.hpp"
#include "engine/assets/text_asset.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/main_thread.hpp"
#include "framework/bundles/aes_ctr_cipher.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/bundles/stream_decryptor.hpp"
#include "framework/resources/resource_service.hpp"
#include "startup/ferlow_bundle_loader_builder.hpp"

namespace {

const std::string kKey = "0123456789abcdef";
const std::string kIv = "fedcba9876543210";
const std::string kAsset = "Assets/LuaScripts/app/module_117.lua";

struct Setup {
    ferlow_test::TempFolder dir;
    std::shared_ptr<framework::ResourceService> resources;

    Setup() {
        engine::MainThread::Bind();
        auto streaming = dir / "StreamingAssets";
        engine::Application::SetFolders(dir.Path().string(), (dir / "persistent").string(), streaming.string(),
                                         (dir / "cache").string());
        std::vector<ferlow_test::ZipEntry> entries;
        std::vector<std::string> paths;
        for (int i = 0; i < 200; ++i) {
            paths.push_back("Assets/LuaScripts/app/module_" + std::to_string(i) + ".lua");
            std::string text;
            while (text.size() < 4096) text += "local x = " + std::to_string(i) + " -- padding padding\n";
            entries.push_back({paths.back(), ferlow_test::Bytes(text)});
        }
        auto bytes = ferlow_test::MakeZip(entries);
        framework::Aes128CtrCipher(framework::AsBytes(kKey), framework::AsBytes(kIv)).Transform(0, bytes);
        ferlow_test::WriteFile(streaming / "bundles/app.bundle", bytes);

        auto info = std::make_shared<framework::BundleInfo>();
        info->Name = "luascripts/app";
        info->Filename = "app.bundle";
        info->Encoding = "AES128_CTR_NONE";
        info->Assets = paths;
        auto manifest = std::make_shared<framework::BundleManifest>(1, "", std::vector<framework::BundleInfoPtr>{info});
        auto builder = std::make_shared<Script::Res::FerlowBundleLoaderBuilder>(
            framework::Uri(framework::BundleFolders::ReadOnlyFolder()), false,
            std::make_shared<framework::AesCtrStreamDecryptor>(kKey, kIv));
        resources = std::make_shared<framework::ResourceService>(
            std::make_shared<framework::PathParser>(manifest), std::make_shared<framework::BundleManager>(manifest, builder));
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void ResourceAssetCold(benchmark::State& state) {
    auto& s = Shared();
    for (auto _ : state) {
        auto asset = s.resources->LoadAsset<engine::TextAsset>(kAsset);
        benchmark::DoNotOptimize(asset->Bytes().data());
        s.resources->UnloadAll();
    }
}
BENCHMARK(ResourceAssetCold)->Unit(benchmark::kMicrosecond);

void ResourceAssetHeld(benchmark::State& state) {
    auto& s = Shared();
    s.resources->LoadAsset(kAsset);
    for (auto _ : state) {
        auto asset = s.resources->LoadAsset<engine::TextAsset>(kAsset);
        benchmark::DoNotOptimize(asset->Bytes().data());
    }
    s.resources->UnloadAll();
}
BENCHMARK(ResourceAssetHeld)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
