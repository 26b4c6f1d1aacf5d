// The whole content update against nginx: version, manifest, download list,
// bundles with progress, manifest saved; then the next start-up's view: the
// latest manifest is the saved one and every bundle it names opens (the new
// ones from the storable folder, decrypted where encrypted).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content_update/util_md5.hpp"
#include "downloader_fixture.hpp"
#include "engine/bundles/asset_bundle.hpp"
#include "engine/bundles/file_stream.hpp"
#include "framework/bundles/stream_decryptor.hpp"
#include "framework/content_build/content_builder.hpp"
#include "nginx_server.hpp"

namespace {

namespace fs = std::filesystem;
using content_update_test::NginxServer;
using content_update_test::Pattern;
using Script::Downloader::ProgressPtr;
using Script::Downloader::WebRequestDownloader;

// Test-only cipher settings, shared by the build and the reading side.
constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kIv = "fedcba9876543210";

const char* kDescriptionV1 = R"({"version": 1, "module": "app", "bundles": [
  {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/*.lua"], "encrypted": true},
  {"name": "ui", "assets": ["Assets/UI/*.txt"]}]})";
// Repeats both bundles of version 1 with the same sources and adds two, so only news and extra
// should need a download. One of the new bundles is encrypted and the other has a variant, which
// takes both features through the whole update.
const char* kDescriptionV2 = R"({"version": 2, "module": "app", "bundles": [
  {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/*.lua"], "encrypted": true},
  {"name": "ui", "assets": ["Assets/UI/*.txt"]},
  {"name": "news", "assets": ["Assets/News/*.txt"], "encrypted": true},
  {"name": "extra", "variant": "hd", "assets": ["Assets/Extra/*.bytes"]}]})";

// Opens a bundle the way a reader has to: a plain one straight from its file stream, an encrypted
// one through a decryptor with the key and IV used for the build. The file stream is moved into
// whichever of the two is used, so it must not be touched afterwards.
std::shared_ptr<engine::AssetBundle> OpenBundle(const framework::BundleInfo& info, const std::string& path) {
    auto stream = std::make_unique<engine::FileStream>(path);
    if (!info.IsEncrypted()) return engine::AssetBundle::LoadFromStream(std::move(stream), info.FullName());
    framework::AesCtrStreamDecryptor decryptor(kKey, kIv);
    return engine::AssetBundle::LoadFromStream(decryptor.Decrypt(std::move(stream)), info.FullName());
}

class ContentUpdateNginxTest : public content_update_test::DownloaderTest {};

TEST_F(ContentUpdateNginxTest, WholeUpdateThenTheNextStartReadsTheNewBundles) {
    if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    dir.Write("src/Assets/LuaScripts/app/main.lua", "return { awake = function() end }\n");
    dir.Write("src/Assets/UI/panel.txt", "panel");
    // Text outside ASCII, in an encrypted bundle: the comparison with the source file at the end
    // shows that its bytes survive encryption, transfer and decryption unchanged.
    dir.Write("src/Assets/News/today.txt", "新しいお知らせ");
    dir.Write("src/Assets/Extra/blob.bytes", Pattern(700'000));
    dir.Write("src/v1.json", kDescriptionV1);
    dir.Write("src/v2.json", kDescriptionV2);
    // Writing version 1 into the shipped folder gives LoadLatest a manifest to find before
    // anything has been saved.
    framework::BuildContent(dir / "src/v1.json", dir / "shipped/bundles", kKey, kIv);  // installed with the app
    framework::BuildContent(dir / "src/v2.json", dir / "www", kKey, kIv);             // on the content server
    dir.Write("www/version.txt", "2\n");

    NginxServer nginx(dir / "www", dir / "nginx");
    ASSERT_TRUE(nginx.Ready()) << nginx.ErrorLog();
    auto downloader = std::make_shared<WebRequestDownloader>(framework::Uri(nginx.Url("/")), 2);

    auto version = downloader->DownloadVersion("version.txt");
    ASSERT_TRUE(StepUntilDone(version));
    // The version text comes back exactly as served, with its line break, so a caller that wants a
    // number has to deal with it.
    EXPECT_EQ(version->Result(), "2\n") << ErrorOf(version);

    // The same name serves for the download and for the save; it is built from the module name,
    // which is how LoadLatest("app") finds the saved manifest later.
    const std::string manifestName = framework::BundleManifest::FileName("app");
    auto manifest = downloader->DownloadManifest(manifestName);
    ASSERT_TRUE(StepUntilDone(manifest));
    ASSERT_FALSE(manifest->IsFailed()) << ErrorOf(manifest);
    EXPECT_EQ(manifest->Result()->Version(), 2);

    auto list = downloader->GetDownloadList(manifest->Result());
    ASSERT_TRUE(StepUntilDone(list));
    std::vector<std::string> listed;
    for (auto& info : list->Result()) listed.push_back(info->FullName());
    // Compared as a vector, so the order counts as well: the list follows the order of the
    // manifest. The two unchanged bundles are left out because the shipped copies will do.
    EXPECT_EQ(listed, (std::vector<std::string>{"news", "extra.hd"}));

    auto bundles = downloader->DownloadBundles(list->Result());
    std::vector<int64_t> sizes;
    bundles->OnProgressCallback([&](const ProgressPtr& p) { sizes.push_back(p->CompletedSize()); });
    ASSERT_TRUE(StepUntilDone(bundles));
    ASSERT_FALSE(bundles->IsFailed()) << ErrorOf(bundles);
    ASSERT_FALSE(sizes.empty());
    // The last callback must report the full size, even if the transfer ends shortly after the
    // previous one.
    EXPECT_EQ(sizes.back(), bundles->Progress()->TotalSize());
    // The hash covers the file as stored, so for the encrypted news bundle it is checked on the
    // encrypted bytes, before any decryption.
    for (auto& info : list->Result())
        EXPECT_EQ(Script::Utility::UtilMd5::md5file(Storable(info->Filename)), info->Hash) << info->Filename;

    // Nothing installed until the scripts save the manifest.
    EXPECT_EQ(framework::BundleManifest::LoadLatest("app").Version(), 1);
    EXPECT_TRUE(downloader->SaveManifest(manifestName, manifest->Result()));

    // The next start-up.
    auto latest = framework::BundleManifest::LoadLatest("app");
    EXPECT_EQ(latest.Version(), 2);
    // extra exists only in its "hd" variant, so that variant has to be active for the bundle to be
    // among those opened below.
    latest.SetActiveVariants({"", "hd"});
    std::vector<std::string> opened;
    for (auto& info : latest.GetActivated()) {
        std::string storable = Storable(info->Filename);
        // A downloaded copy takes precedence over the shipped one, so an updated bundle replaces
        // the installed version without touching the read-only folder.
        std::string path = fs::exists(storable) ? storable : framework::BundleFolders::ReadOnlyFolder() + info->Filename;
        auto bundle = OpenBundle(*info, path);
        for (auto& asset : info->Assets) {
            auto bytes = bundle->ReadAssetBytes(asset);
            // Asset names are paths relative to the source folder, so each asset can be compared
            // with the file it was built from.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ferlow_test::ReadFile(dir / "src" / asset)) << asset;
        }
        opened.push_back(info->FullName() + (path == storable ? " (storable)" : " (shipped)"));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"luascripts/app (shipped)", "ui (shipped)", "news (storable)",
                                                "extra.hd (storable)"}));

    // A second run finds nothing to fetch.
    auto again = downloader->GetDownloadList(manifest->Result());
    ASSERT_TRUE(StepUntilDone(again));
    EXPECT_TRUE(again->Result().empty());
}

TEST_F(ContentUpdateNginxTest, PartialBundleResumesFromNginxWithItsETag) {
    if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    const std::string body = Pattern(300'000);
    dir.Write("www/big.bundle", body);
    NginxServer nginx(dir / "www", dir / "nginx", true);
    ASSERT_TRUE(nginx.Ready()) << nginx.ErrorLog();
    // nginx's own validator, as the cut first attempt would have kept it.
    auto head = engine::WebRequest::Get(nginx.Url("/big.bundle"));
    head->SendWebRequest();
    ASSERT_TRUE(StepUntil([&] { return head->IsDone(); }));
    const std::string etag = head->GetResponseHeader("ETag");
    ASSERT_FALSE(etag.empty());
    // These must be the real first 100,000 bytes of the bundle, since the finished file is checked
    // as a whole against the MD5 of the full body.
    dir.Write("persist/bundles/big.bundle.tmp", body.substr(0, 100'000));
    dir.Write("persist/bundles/big.bundle.tmp.validator", etag + "\n");

    auto downloader = std::make_shared<WebRequestDownloader>(framework::Uri(nginx.Url("/")), 1);
    auto info = content_update_test::InfoFor("big", "big.bundle", body);
    // Only the missing part counts towards the download: 300,000 bytes less the 100,000 already
    // kept gives 200,000.
    EXPECT_EQ(downloader->GetDownloadSize({info}), 200'000);
    auto result = downloader->DownloadBundles({info});
    ASSERT_TRUE(StepUntilDone(result));
    EXPECT_TRUE(result->Result()) << ErrorOf(result);
    EXPECT_EQ(ferlow_test::ReadFile(Storable("big.bundle")), body);
    head.reset();
    // The finished file would look the same after a full download, so the server's log has to
    // prove the resume: status 206 with 200,000 bytes means that only the rest was sent. The log
    // is polled because nginx may write the entry after the client has finished.
    EXPECT_TRUE(StepUntil([&] { return nginx.AccessLog().find("206 200000") != std::string::npos; }))
        << nginx.AccessLog();
}

}  // namespace
