// Where and how the application's loader builder reads each bundle.
#include "startup/ferlow_bundle_loader_builder.hpp"

#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/resources/bundle_manager.hpp"
#include "framework/resources/decrypting_bundle_loader.hpp"
#include "framework/resources/local_file_bundle_loader.hpp"
#include "framework/resources/resources_fixture.hpp"
#include "framework/resources/web_request_bundle_loader.hpp"

using namespace framework;
using namespace ferlow_test;
using Script::Res::FerlowBundleLoaderBuilder;

namespace {

enum class Kind { LocalFile, WebRequest, Decrypting };

// Casts by pointer, which gives null on a mismatch instead of throwing, and lets the first match
// decide. LocalFile is what remains: a loader of some other class fails the EXPECT_NE but is still
// reported as LocalFile, so the caller carries on.
Kind KindOf(const BundleLoader& loader) {
    if (dynamic_cast<const DecryptingBundleLoader*>(&loader)) return Kind::Decrypting;
    if (dynamic_cast<const WebRequestBundleLoader*>(&loader)) return Kind::WebRequest;
    EXPECT_NE(dynamic_cast<const LocalFileBundleLoader*>(&loader), nullptr);
    return Kind::LocalFile;
}

class FerlowBundleLoaderBuilderTest : public ResourcesTest {
protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        // Leaves both.bundle in both folders, stored.bundle in the persistent one and
        // shipped.bundle in the streaming one. Nothing is written for nowhere.bundle, which is how
        // the cases reach the fallback to the base address.
        for (const char* f : {"both.bundle", "stored.bundle"}) WriteFile(persistent / "bundles" / f, Bytes("x"));
        for (const char* f : {"both.bundle", "shipped.bundle"}) WriteFile(streaming / "bundles" / f, Bytes("x"));
    }
    std::shared_ptr<BundleLoader> Create(FerlowBundleLoaderBuilder& builder, BundleInfoPtr info) {
        return builder.Create(manager, info);
    }
    // Create needs a manager. An empty manifest is enough, because each test hands its bundle info
    // straight to the builder it constructs and not to the one stored here.
    BundleManager manager{std::make_shared<BundleManifest>(), std::make_shared<FerlowBundleLoaderBuilder>(Uri("/"), false)};
};

TEST_F(FerlowBundleLoaderBuilderTest, PicksTheStorableThenTheReadOnlyFolderThenTheBaseAddress) {
    struct Case {
        const char* base;
        const char* filename;
        std::string expected;
        Kind kind;
    } cases[] = {
        {"", "both.bundle", StorableBundles() + "both.bundle", Kind::LocalFile},
        {"", "stored.bundle", StorableBundles() + "stored.bundle", Kind::LocalFile},
        {"", "shipped.bundle", ReadOnlyBundles() + "shipped.bundle", Kind::LocalFile},
        {"", "nowhere.bundle", ReadOnlyBundles() + "nowhere.bundle", Kind::LocalFile},
        {"http://127.0.0.1:9/cdn/", "nowhere.bundle", "http://127.0.0.1:9/cdn/nowhere.bundle", Kind::WebRequest},
        {"http://127.0.0.1:9/cdn/", "shipped.bundle", ReadOnlyBundles() + "shipped.bundle", Kind::LocalFile},
    };
    for (const auto& c : cases) {
        // An empty base in the table stands for the read-only folder, so nowhere.bundle still gets
        // a local path there although no such file exists. The decryptor is passed although these
        // infos name no encoding: the expected kinds show that having one does not by itself lead
        // to a decrypting loader.
        FerlowBundleLoaderBuilder builder(Uri(*c.base ? c.base : ReadOnlyBundles()), false, AesDecryptor());
        auto loader = Create(builder, Info(c.filename, c.filename));
        EXPECT_EQ(loader->GetUri().ToString(), c.expected) << c.filename;
        EXPECT_EQ(KindOf(*loader), c.kind) << c.filename;
    }
}

TEST_F(FerlowBundleLoaderBuilderTest, EncryptedBundlesNeedTheDecryptorsAlgorithmExactly) {
    FerlowBundleLoaderBuilder withCipher(Uri(ReadOnlyBundles()), false, AesDecryptor());
    auto loader = Create(withCipher, Info("shipped", "shipped.bundle", "AES128_CTR_NONE"));
    // Must be fatal, because the static_cast that follows is undefined for a loader of another
    // class.
    ASSERT_EQ(KindOf(*loader), Kind::Decrypting);
    EXPECT_EQ(static_cast<DecryptingBundleLoader&>(*loader).Decryptor(), withCipher.Decryptor());
    EXPECT_EQ(loader->GetUri().ToString(), ReadOnlyBundles() + "shipped.bundle");

    FerlowBundleLoaderBuilder noCipher(Uri(ReadOnlyBundles()), false);
    struct Case {
        FerlowBundleLoaderBuilder* builder;
        // The first two differ from the decryptor's algorithm in letter case or in the algorithm
        // itself; the third asks for the right one from a builder without a decryptor.
        // shipped.bundle exists on disk, so a missing file cannot be the cause of the refusal.
        const char* encoding;
    } cases[] = {{&withCipher, "aes128_ctr_none"}, {&withCipher, "AES256_CBC_PKCS7"}, {&noCipher, "AES128_CTR_NONE"}};
    for (const auto& c : cases) {
        try {
            Create(*c.builder, Info("shipped", "shipped.bundle", c.encoding));
            ADD_FAILURE() << c.encoding << " was accepted";
        } catch (const engine::NotSupportedException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Not support the encryption algorithm '") + c.encoding + "'.");
        }
    }
}

TEST_F(FerlowBundleLoaderBuilderTest, RemoteBaseAndCacheHitGiveWebRequestLoaders) {
    for (bool useCache : {false, true}) {
        FerlowBundleLoaderBuilder remote(Uri("https://127.0.0.1:9/cdn/"), useCache, AesDecryptor());
        // No folder holds sub/plain.bundle, so the remote base is used with or without the cache.
        auto loader = Create(remote, Info("plain", "sub/plain.bundle"));
        ASSERT_EQ(KindOf(*loader), Kind::WebRequest);
        EXPECT_EQ(static_cast<WebRequestBundleLoader&>(*loader).UseCache(), useCache);
        EXPECT_EQ(loader->GetUri().ToString(), "https://127.0.0.1:9/cdn/sub/plain.bundle");
    }

    // In the cache (and also on disk): the cache wins, encrypted or not.
    auto info = Info("both", "both.bundle", "AES128_CTR_NONE", {}, {}, "abc123");
    // PathOf takes the hash as well as the name, so the file must be written with the very hash
    // that the info carries, here abc123.
    WriteFile(BundleCache::PathOf(info->Filename, info->Hash), Bytes("cached"));
    FerlowBundleLoaderBuilder cached(Uri("http://127.0.0.1:9/cdn/"), true, AesDecryptor());
    auto hit = Create(cached, info);
    ASSERT_EQ(KindOf(*hit), Kind::WebRequest);
    EXPECT_TRUE(static_cast<WebRequestBundleLoader&>(*hit).UseCache());
    // A hit keeps the remote address in the loader; the path of the cache file does not appear in
    // it.
    EXPECT_EQ(hit->GetUri().ToString(), "http://127.0.0.1:9/cdn/both.bundle");

    FerlowBundleLoaderBuilder cacheOff(Uri("http://127.0.0.1:9/cdn/"), false, AesDecryptor());
    EXPECT_EQ(KindOf(*Create(cacheOff, info)), Kind::Decrypting) << "with cache use off the cache is not consulted";
}

TEST_F(FerlowBundleLoaderBuilderTest, RefusesFileNamesThatLeaveTheBundleFolder) {
    FerlowBundleLoaderBuilder builder(Uri(ReadOnlyBundles()), true, AesDecryptor());
    // A rooted path, a leading climb, a climb hidden behind a folder and an empty name. a/../../b
    // goes one level down and two up, so it ends one level above the bundle folder although it
    // does not begin with dots.
    for (const char* bad : {"/etc/passwd", "../../persistent/x.bundle", "a/../../b", ""})
        EXPECT_THROW(Create(builder, Info("bad", bad)), engine::ArgumentException) << bad;
}

}  // namespace
