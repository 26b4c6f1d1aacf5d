// The three loader kinds against real files, zipped packages and a loopback
// HTTP server, and the engine's bundle cache.
#include <gtest/gtest.h>

#include "engine/assets/text_asset.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/resources/bundle_cache.hpp"
#include "framework/resources/bundle_location.hpp"
#include "framework/resources/decrypting_bundle_loader.hpp"
#include "framework/resources/local_file_bundle_loader.hpp"
#include "framework/resources/web_request_bundle_loader.hpp"
#include "framework/resources/resources_fixture.hpp"
#include "support/http_test_server.hpp"

using namespace framework;
using namespace ferlow_test;

namespace {

// Serves both as the entry name ScriptBundle writes into the archive and as the key Text looks up,
// so the two sides agree only while they share this constant.
const std::string kPath = "Assets/LuaScripts/app/main.lua";
const std::string kText = "return { awake = function() end }";

class BundleLoadersTest : public ResourcesTest {
protected:
    std::string Text(const std::shared_ptr<engine::AssetBundle>& bundle) {
        auto asset = bundle->LoadAsset<engine::TextAsset>(kPath);
        return asset ? std::string(asset->Text()) : std::string("<none>");
    }
    // Runs the load asynchronously to its end and returns the result.
    BundleLoadResultPtr Async(const std::shared_ptr<BundleLoader>& loader) {
        // The expectation inside is EXPECT and not ASSERT because a fatal assertion needs a
        // function returning void. After a timeout the unfinished result is still returned, and
        // the caller's own checks run on it.
        auto r = loader->LoadAsync();
        EXPECT_TRUE(Frames([&] { return r->IsDone(); }));
        return r;
    }
    // A zipped package holding `entries` (path inside the zip -> bytes).
    std::string MakePackage(const std::vector<ZipEntry>& entries) {
        // The file name is fixed, so a second call in one test would overwrite the first package.
        // The returned value is a plain path; callers append "!/" and the entry name to address a
        // member.
        auto zip = dir / "app.zip";
        WriteFile(zip, MakeZip(entries));
        return zip.string();
    }
    // A readable bundle with one script. The framework builds a new fixture object for each test,
    // so a test may copy and damage these bytes without touching another test's.
    std::vector<uint8_t> plain = ScriptBundle(kPath, kText);
};

TEST_F(BundleLoadersTest, LocalFileLoaderReadsADeviceFileAndAZippedPackageMember) {
    WriteFile(dir / "b/app.bundle", plain);
    std::string zip = MakePackage({{"StreamingAssets/bundles/app.bundle", plain}});
    // The same bytes reached in four spellings: a bare path, a file URL, a bare package path with
    // "!/" before the member, and the full jar URL of that member.
    const std::string addresses[] = {
        (dir / "b/app.bundle").string(),
        "file://" + (dir / "b/app.bundle").string(),
        zip + "!/StreamingAssets/bundles/app.bundle",
        "jar:file://" + zip + "!/StreamingAssets/bundles/app.bundle",
    };
    for (const auto& address : addresses) {
        // One loader object serves both the immediate and the asynchronous load below, so a
        // finished LoadNow must not use it up. The null argument stands where FolderBuilder passes
        // its manager: these loads run without one.
        auto loader = std::make_shared<LocalFileBundleLoader>(Uri(address), Info("app", "app.bundle"), nullptr);
        EXPECT_EQ(Text(loader->LoadNow()), kText) << address;
        auto r = Async(loader);
        ASSERT_FALSE(r->IsFailed()) << address << ": " << engine::DescribeException(r->Exception());
        EXPECT_EQ(Text(r->Result()), kText) << address;
        EXPECT_FLOAT_EQ(r->Progress(), 1.0f);
    }
}

TEST_F(BundleLoadersTest, DecryptingLoaderReadsFromAFileAZipMemberAndARemoteServer) {
    // The whole archive is encrypted, not its entries one by one, so the file does not open as a
    // zip until the cipher has been undone.
    auto encrypted = Encrypt(plain);
    WriteFile(dir / "b/app.bundle", encrypted);
    std::string zip = MakePackage({{"StreamingAssets/bundles/app.bundle", encrypted}});
    HttpTestServer server;
    server.SetBody("/b/app.bundle", std::string(encrypted.begin(), encrypted.end()));
    const std::string addresses[] = {
        (dir / "b/app.bundle").string(),
        "jar:file://" + zip + "!/StreamingAssets/bundles/app.bundle",
        server.Url("/b/app.bundle"),
    };
    for (const auto& address : addresses) {
        // AesDecryptor is called without arguments and so takes the same default key and IV that
        // Encrypt used above. A different pair would give the failure that the bad-file test
        // provokes on purpose.
        auto loader = std::make_shared<DecryptingBundleLoader>(Uri(address), Info("app", "app.bundle", "AES128_CTR_NONE"),
                                                               nullptr, AesDecryptor());
        auto r = Async(loader);
        ASSERT_FALSE(r->IsFailed()) << address << ": " << engine::DescribeException(r->Exception());
        EXPECT_EQ(Text(r->Result()), kText) << address;
    }
    // The remote file was stored in the storable folder on the way.
    EXPECT_EQ(ReadFileBytes(std::filesystem::path(StorableBundles() + "app.bundle")), encrypted);
}

TEST_F(BundleLoadersTest, BadBundleFilesFailWithTheFileAndTheProblem) {
    // Encrypted with the default key; the loader made for it further down is given another one.
    auto encrypted = Encrypt(plain);
    auto truncated = plain;
    // A zip keeps its directory and closing record at the end, so cutting the file in half removes
    // exactly what a reader needs first.
    truncated.resize(plain.size() / 2);
    auto corrupted = plain;
    // The closing record takes 22 bytes when the archive has no comment. Flipping bits in all of
    // them destroys its signature: the leading 0x50, for example, becomes 0x0a. The file's length
    // stays right, unlike in the truncated case.
    for (size_t i = corrupted.size() - 22; i < corrupted.size(); ++i) corrupted[i] ^= 0x5a;  // end-of-archive record
    WriteFile(dir / "truncated.bundle", truncated);
    WriteFile(dir / "corrupted.bundle", corrupted);
    WriteFile(dir / "encrypted.bundle", encrypted);
    // The loaders start as null and are filled in by the loop, which is why it walks the table by
    // non-const reference. The file missing.bundle is in the table but is not written to disk.
    struct Case {
        std::string file;
        std::shared_ptr<BundleLoader> loader;
        std::string mentions;
    } cases[] = {
        {"truncated.bundle", nullptr, "truncated.bundle"},
        {"corrupted.bundle", nullptr, "corrupted.bundle"},
        {"missing.bundle", nullptr, "missing.bundle"},
        {"encrypted.bundle", nullptr, "wrong key"},
    };
    for (auto& c : cases) {
        Uri uri((dir / c.file).string());
        if (c.file == "encrypted.bundle") {
            // The key has the right length and the IV is the right one, so the cipher runs to its
            // end and just yields bytes that are no archive. The message has to say so by
            // mentioning the key.
            c.loader = std::make_shared<DecryptingBundleLoader>(uri, Info("x", c.file, "AES128_CTR_NONE"), nullptr,
                                                                AesDecryptor("ffffffffffffffff", kIv));
        } else {
            c.loader = std::make_shared<LocalFileBundleLoader>(uri, Info("x", c.file), nullptr);
        }
        // Caught by hand and not with EXPECT_THROW, because the message is examined too. An
        // exception of another type would pass this handler and fail the test.
        try {
            c.loader->LoadNow();
            ADD_FAILURE() << c.file << " opened";
        } catch (const engine::IOException& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
            // For the encrypted case the expected mention is "wrong key", so this second check is
            // what makes its message name the file as well.
            EXPECT_NE(std::string(e.what()).find((dir / c.file).string()), std::string::npos) << e.what();
        }
        // The same loader, already failed once, must now end its asynchronous result as failed.
        // Were the error to leave the result open, Frames would run out and report it.
        auto r = Async(c.loader);
        EXPECT_TRUE(r->IsFailed()) << c.file;
    }
}

TEST_F(BundleLoadersTest, WebRequestLoaderKeepsTheBodyInMemoryOrInTheBundleCache) {
    HttpTestServer server;
    server.SetBody("/b/app.bundle", std::string(plain.begin(), plain.end()));
    // The file name differs from the path in the address, "ui/app.bundle" against "/b/app.bundle",
    // which shows that cache entries go by file name and hash and not by address.
    auto info = Info("app", "ui/app.bundle", "", {}, {}, "5d41402abc4b2a76");

    // The last argument chooses whether the download goes through the bundle cache. The loader
    // without it has to run first: after the cached one, the check that the cache holds nothing
    // would fail.
    auto memory = std::make_shared<WebRequestBundleLoader>(Uri(server.Url("/b/app.bundle")), info, nullptr, false);
    EXPECT_EQ(Text(Async(memory)->Result()), kText);
    EXPECT_FALSE(BundleCache::Contains(info->Filename, info->Hash));

    auto cached = std::make_shared<WebRequestBundleLoader>(Uri(server.Url("/b/app.bundle")), info, nullptr, true);
    EXPECT_EQ(Text(Async(cached)->Result()), kText);
    ASSERT_TRUE(BundleCache::Contains(info->Filename, info->Hash));
    // The bundle's file name becomes a folder and the hash the file inside it, so two versions of
    // one bundle have separate paths.
    EXPECT_EQ(BundleCache::PathOf(info->Filename, info->Hash),
              (dir / "cache/BundleCache/ui/app.bundle/5d41402abc4b2a76").string());
    // One request from the loader in memory and one from the first cached load. The LoadNow that
    // follows must leave the count at two.
    EXPECT_EQ(server.RequestCount("/b/app.bundle"), 2);
    EXPECT_EQ(Text(cached->LoadNow()), kText) << "served from the cache";
    EXPECT_EQ(server.RequestCount("/b/app.bundle"), 2);

    // The presence test sees the cache once a bundle manager installed it.
    BundleCache::InstallPresenceTest();
    EXPECT_TRUE(IsBundlePresent(*info));
}

TEST_F(BundleLoadersTest, AFailedTransferNamesTheAddressAndItsError) {
    HttpTestServer server;
    server.SetStatus("/b/gone.bundle", 404);
    // Caching is switched on here so that the last check means something: the failed transfer had
    // a cache entry it could have written.
    auto loader = std::make_shared<WebRequestBundleLoader>(Uri(server.Url("/b/gone.bundle")),
                                                           Info("gone", "gone.bundle"), nullptr, true);
    auto r = Async(loader);
    ASSERT_TRUE(r->IsFailed());
    std::string message = engine::DescribeException(r->Exception());
    EXPECT_NE(message.find(server.Url("/b/gone.bundle")), std::string::npos) << message;
    // The hash is the default that Info gave this bundle. With any other value the check would
    // look up a different entry and pass for no reason.
    EXPECT_FALSE(BundleCache::Contains("gone.bundle", "0a1b2c")) << "a failed download leaves nothing in the cache";
}

TEST_F(BundleLoadersTest, LocateTellsDeviceFilesZipMembersAndRemoteAddressesApart) {
    WriteFile(dir / "b/a.bundle", plain);
    std::string zip = MakePackage({{"StreamingAssets/bundles/a.bundle", plain}});
    EXPECT_TRUE(BundleFileExists(Uri((dir / "b/a.bundle").string())));
    EXPECT_FALSE(BundleFileExists(Uri((dir / "b/none.bundle").string())));
    EXPECT_TRUE(BundleFileExists(Uri(zip + "!/StreamingAssets/bundles/a.bundle")));
    EXPECT_FALSE(BundleFileExists(Uri(zip + "!/StreamingAssets/bundles/none.bundle")));
    // Nothing is served at this address. A remote bundle counts as not existing here, since the
    // question is about files that can be opened on the device.
    EXPECT_FALSE(BundleFileExists(Uri("http://127.0.0.1:1/a.bundle")));
    EXPECT_EQ(LocateBundle(Uri(zip + "!/x/a.bundle")).requestUrl, "jar:file://" + zip + "!/x/a.bundle");
}

}  // namespace
