/*
 * Builds small content trees in temporary folders with BuildContent and checks the bundles, the
 * manifest and the errors that come out. The fixture writes a default tree and description before
 * each of its tests; a test may replace the description through Describe and then builds into a
 * folder beside the content. Good builds are read back through BundleManifest, AssetBundle and
 * AesCtrStreamDecryptor, so writer and readers must agree on format, key and IV. Failed builds are
 * judged by the exception and by what is left on disk. Two tests stand outside the fixture: one
 * pins digests of a fixed tree, the other tries GlobMatches alone.
 */
#include "framework/content_build/content_builder.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/assets/text_asset.hpp"
#include "engine/bundles/asset_bundle.hpp"
#include "engine/bundles/file_stream.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/bundles/stream_decryptor.hpp"
#include "framework/content_build/glob_pattern.hpp"

using namespace framework;
using namespace ferlow_test;
namespace fs = std::filesystem;

namespace {

// Key and IV are 16 bytes each, the length the bundle cipher needs. The pinned digests of the
// encrypted bundles further down depend on both values, so changing either one means new digests
// there.
const std::string kKey = "K3y-for-t3sts-16";
const std::string kIv = "iv-for-tests-016";
// Written as main.lua and compared with the text loaded back from the encrypted bundle, so both
// sides of the check share one source.
const std::string kMain = "local app = require('app.ui.login')\nreturn { awake = function() end }\n";

std::string Md5Hex(const std::vector<uint8_t>& bytes) {
    // Holds exactly one MD5 digest of 16 bytes; a longer digest algorithm would need a larger
    // buffer.
    unsigned char d[16];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
    std::string hex;
    // Two digits per byte keep leading zeros, so the byte 10 becomes "0a" and a digest is always
    // 32 characters long, in lower case like the hashes in the manifest.
    for (unsigned i = 0; i < n; ++i) hex += fmt::format("{:02x}", d[i]);
    return hex;
}

class ContentBuildTest : public ::testing::Test {
protected:
    // The order of these three members matters: src is initialized from dir, and description from
    // src.
    TempFolder dir;
    fs::path src = dir / "content";
    fs::path description = src / "content.json";

    void SetUp() override {
        WriteFile(src / "Assets/LuaScripts/app/main.lua", Bytes(kMain));
        WriteFile(src / "Assets/LuaScripts/app/ui/login.lua", Bytes("return {}\n"));
        // Sits among the Lua files to prove that the glob filters by extension. The default build
        // must count 3 assets, two scripts and one texture, not 4.
        WriteFile(src / "Assets/LuaScripts/app/notes.txt", Bytes("not lua"));
        WriteFile(src / "Assets/Textures/logo.png", MakePng(4, 4));
        // One encrypted bundle without a variant and one plain bundle with a variant and a
        // dependency, so a single build covers both ways of writing and both forms of name.
        Describe(R"({"version": 3, "defaultVariant": "", "bundles": [
            {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/**/*.lua"], "encrypted": true},
            {"name": "textures", "variant": "hd", "assets": ["Assets/Textures/logo.png"], "dependencies": ["luascripts/app"]}
        ]})");
    }
    void Describe(const std::string& json) { WriteFile(description, Bytes(json)); }
    ContentBuildSummary Build(const fs::path& out, const ContentBuildProgressCallback& progress = {}) {
        return BuildContent(description, out, kKey, kIv, progress);
    }
};

TEST_F(ContentBuildTest, WritesBundlesAndAManifestDescribingThem) {
    std::vector<std::string> steps;
    const fs::path out = dir / "out";
    auto summary = Build(out, [&](const ContentBuildProgress& p) {
        steps.push_back(fmt::format("{}/{} {}", p.Done, p.Total, p.Current));
    });
    // The callback runs once as each bundle is begun and once for the manifest. Done counts
    // finished bundles, so it starts at 0, and Total leaves the manifest out: two bundles give
    // three calls, the last at 2/2.
    EXPECT_EQ(steps, (std::vector<std::string>{"0/2 luascripts/app", "1/2 textures.hd", "2/2 manifest_app.dat"}));
    ASSERT_EQ(summary.Bundles.size(), 2u);
    EXPECT_NE(summary.ToText().find("2 bundles, 3 assets"), std::string::npos) << summary.ToText();

    // Reads the manifest back from disk, so the checks cover what was written and not just the
    // summary in memory. The bundles come back in the order of the description, which the indices
    // 0 and 1 below rely on.
    auto manifest = BundleManifest::Load((out / "manifest_app.dat").string());
    EXPECT_EQ(manifest.Version(), 3);
    ASSERT_EQ(manifest.GetAll().size(), 2u);
    const BundleInfo& app = *manifest.GetAll()[0];
    const BundleInfo& textures = *manifest.GetAll()[1];
    // The slash in a bundle name becomes a folder in the output.
    EXPECT_EQ(app.Filename, "luascripts/app.bundle");
    EXPECT_EQ(app.Encoding, "AES128_CTR_NONE");
    EXPECT_EQ(app.Assets, (std::vector<std::string>{"Assets/LuaScripts/app/main.lua", "Assets/LuaScripts/app/ui/login.lua"}));
    EXPECT_EQ(textures.FullName(), "textures.hd");
    EXPECT_EQ(textures.Encoding, "");
    EXPECT_EQ(textures.Dependencies, std::vector<std::string>{"luascripts/app"});
    for (const BundleInfo* info : {&app, &textures}) {
        // Hash, CRC and size describe the file as it lies on disk. For the encrypted bundle that
        // means the encrypted bytes, so a download can be checked without the key.
        const auto file = ReadFileBytes(out / info->Filename);
        EXPECT_EQ(info->Hash, Md5Hex(file)) << info->Filename;
        EXPECT_EQ(info->Crc, crc32(0L, file.data(), static_cast<uInt>(file.size()))) << info->Filename;
        EXPECT_EQ(info->FileSize, static_cast<int64_t>(file.size())) << info->Filename;
        EXPECT_TRUE(info->Published);
    }
    // The encrypted bundle is the one checked for leftovers: neither a half-written bundle nor an
    // unencrypted zip may stay beside the result.
    EXPECT_FALSE(fs::exists(out / "luascripts/app.bundle.tmp"));
    EXPECT_FALSE(fs::exists(out / "luascripts/app.bundle.zip.tmp"));

    // The plain bundle is an ordinary zip archive.
    auto plain = engine::AssetBundle::LoadFromFile((out / textures.Filename).string());
    EXPECT_EQ(plain->GetAllAssetNames(), std::vector<std::string>{"Assets/Textures/logo.png"});
}

TEST_F(ContentBuildTest, AnEncryptedBundleLoadsThroughTheDecryptingStreamAndOnlyWithTheRightKey) {
    const fs::path out = dir / "out";
    Build(out);
    const std::string path = (out / "luascripts/app.bundle").string();

    // One decryptor serves both the stream and the in-memory call below, so neither use may
    // disturb the key or IV it starts from.
    AesCtrStreamDecryptor decryptor(kKey, kIv);
    auto bundle = engine::AssetBundle::LoadFromStream(decryptor.Decrypt(std::make_unique<engine::FileStream>(path)),
                                                      "luascripts/app");
    auto main = bundle->LoadAsset<engine::TextAsset>("Assets/LuaScripts/app/main.lua");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Text(), kMain);
    // Decrypting the whole file in memory gives the same archive.
    auto inMemory = engine::AssetBundle::LoadFromMemory(decryptor.Decrypt(ReadFileBytes(path)), "mem");
    EXPECT_EQ(inMemory->LoadAsset<engine::TextAsset>("Assets/LuaScripts/app/main.lua")->Text(), kMain);

    // Differs from the real key in its last character only. The length is still 16, so the key
    // itself is accepted, and CTR mode has no integrity check: decryption yields garbage without
    // an error, and it is the archive reader that has to refuse it.
    AesCtrStreamDecryptor wrongKey("K3y-for-t3sts-17", kIv);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two lambdas would have different types and could not share one braced list. The first
    // attempt decrypts with the wrong key, the second ignores the decryptor and opens the
    // encrypted file as it is.
    for (auto* attempt : {+[](const std::string& p, const AesCtrStreamDecryptor& d) {
                              engine::AssetBundle::LoadFromStream(d.Decrypt(std::make_unique<engine::FileStream>(p)), "x");
                          },
                          +[](const std::string& p, const AesCtrStreamDecryptor&) {
                              engine::AssetBundle::LoadFromFile(p, "x");
                          }}) {
        try {
            attempt(path, wrongKey);
            ADD_FAILURE() << "opened with the wrong key or none";
        } catch (const engine::IOException& e) {
            // The bundle is loaded under the name "x", so the path in the message has to come from
            // the file or its stream.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST_F(ContentBuildTest, TheSameInputGivesByteIdenticalOutput) {
    Build(dir / "a");
    // New modification times must not change a byte.
    fs::last_write_time(src / "Assets/LuaScripts/app/main.lua", fs::file_time_type::clock::now() + std::chrono::hours(5));
    Build(dir / "b");
    // Covers an encrypted bundle, a plain one and the manifest. The manifest holds the hashes of
    // the others, so a difference in a bundle would show there as well.
    for (const char* file : {"luascripts/app.bundle", "textures.hd.bundle", "manifest_app.dat"})
        EXPECT_EQ(ReadFileBytes(dir / "a" / file), ReadFileBytes(dir / "b" / file)) << file;
}

TEST_F(ContentBuildTest, BadDescriptionsGiveAnErrorNamingTheFileAndTheProblem) {
    struct Case {
        std::string json;
        std::string expected;
    };
    // Each row breaks one rule, and its second field is a piece of the message, not the whole. In
    // the row that repeats bundle 'a' the two entries also share their assets, yet the repeated
    // name is what must be reported. The last row overlaps through a wildcard: 'a' picks up
    // main.lua by '**', 'b' names it directly.
    for (const auto& c : std::vector<Case>{
             {"{", "not valid JSON"},
             {R"({"bundles": []})", "\"version\" is missing"},
             {R"({"version": 1})", "\"bundles\" is missing"},
             {R"({"version": 1, "bundles": [{"assets": ["x"]}]})", "\"bundles\"[0].\"name\" is missing"},
             {R"({"version": 1, "bundles": [{"name": "a", "assets": []}]})", "lists no files"},
             {R"({"version": 1, "bundles": [{"name": "../evil", "assets": ["Assets/**"]}]})", "not usable as a file name"},
             {R"({"version": 1, "bundles": [{"name": "a", "assets": ["../secret.txt"]}]})", "not a relative path"},
             {R"({"version": 1, "bundles": [{"name": "a", "assets": ["Assets/**"]}, {"name": "a", "assets": ["Assets/**"]}]})",
              "repeats the bundle 'a'"},
             {R"({"version": 1, "bundles": [{"name": "a", "assets": ["Assets/Missing/file.lua"]}]})",
              "Assets/Missing/file.lua' does not exist"},
             {R"({"version": 1, "bundles": [{"name": "a", "assets": ["Assets/**/*.wav"]}]})", "match 'Assets/**/*.wav'"},
             {R"({"version": 1, "bundles": [{"name": "a", "assets": ["Assets/**/*.lua"]}, {"name": "b", "assets": ["Assets/LuaScripts/app/main.lua"]}]})",
              "'Assets/LuaScripts/app/main.lua' is in both bundle 'a' and bundle 'b'"},
         }) {
        Describe(c.json);
        try {
            Build(dir / "out");
            // Records the failure without leaving the loop, so one description that builds by
            // mistake does not hide the rows after it.
            ADD_FAILURE() << "built " << c.json;
        } catch (const engine::Exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(description.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << c.json << " -> " << what;
        }
        // The rows share one output folder, so a manifest written by any of them would be noticed
        // here.
        EXPECT_FALSE(fs::exists(dir / "out/manifest_app.dat"));
    }
    EXPECT_THROW(BuildContent(dir / "nope.json", dir / "out", kKey, kIv), engine::FileNotFoundException);
}

TEST_F(ContentBuildTest, KeyAndIvAreCheckedOnlyWhenABundleIsEncrypted) {
    ContentBuildOptions options;
    // The origins are only text for the messages: they tell the user where the key and IV were
    // expected to come from. The hint is added after the message about a missing key.
    options.KeyOrigin = "K_VAR";
    options.IvOrigin = "IV_VAR";
    options.MissingKeyHint = "Set K_VAR.";
    struct Case {
        std::string key, iv, expected;
    } cases[] = {
        {"", kIv, "bundle 'luascripts/app' is encrypted, but there is no key: K_VAR gives none. Set K_VAR."},
        {"short", kIv, "the key from K_VAR has 5 bytes; the bundle cipher needs 16."},
        {kKey, "", "bundle 'luascripts/app' is encrypted, but there is no IV: IV_VAR gives none."},
        {kKey, kIv + "x", "the IV from IV_VAR has 17 bytes; the bundle cipher needs 16."},
    };
    // Each row spoils either the key or the IV and leaves the other valid, so the message can
    // blame only one. "short" is reported with 5 bytes, the IV with one character added with 17.
    for (const auto& c : cases) {
        try {
            BuildContent(description, dir / "out", c.key, c.iv, options);
            ADD_FAILURE() << c.expected;
        } catch (const engine::ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(description.string()), std::string::npos) << e.what();
        }
        // The check has to come before the output folder is created, not just before the first
        // bundle is written.
        EXPECT_FALSE(fs::exists(dir / "out")) << "nothing is written";
    }
    // With no encrypted bundle in the description, an empty key and IV are accepted.
    Describe(R"({"version": 1, "bundles": [{"name": "t", "assets": ["Assets/Textures/*.png"]}]})");
    EXPECT_EQ(BuildContent(description, dir / "out", "", "").Bundles.size(), 1u);
}

TEST_F(ContentBuildTest, AnAssetWhoseRealPathLeavesTheRootIsRefused) {
    WriteFile(dir / "outside/secret.txt", Bytes("build machine's file"));
    fs::create_symlink(dir / "outside/secret.txt", src / "Assets/LuaScripts/app/passwd.lua");
    fs::create_directories(src / "Assets/Linked");
    fs::create_directory_symlink(dir / "outside", src / "Assets/Linked/dir");
    // Links that stay inside the root are packed as the files they lead to.
    fs::create_symlink(src / "Assets/LuaScripts/app/main.lua", src / "Assets/LuaScripts/app/alias.lua");
    // The same outside file is reached in three ways: a link found by a wildcard, the link named
    // directly, and an ordinary file below a linked folder. In the third the last part of the path
    // is no link, so the whole path must be resolved to see where it leads.
    const std::pair<const char*, const char*> cases[] = {
        {"Assets/LuaScripts/app/**/*.lua", "Assets/LuaScripts/app/passwd.lua"},
        {"Assets/LuaScripts/app/passwd.lua", "Assets/LuaScripts/app/passwd.lua"},
        {"Assets/Linked/dir/secret.txt", "Assets/Linked/dir/secret.txt"},  // named through a linked folder
    };
    for (const auto& [glob, asset] : cases) {
        // Doubled braces are literal braces to fmt; the single pair takes the glob.
        Describe(fmt::format(R"({{"version": 1, "bundles": [{{"name": "a", "assets": ["{}"]}}]}})", glob));
        try {
            Build(dir / "out");
            ADD_FAILURE() << glob;
        } catch (const engine::InvalidOperationException& e) {
            // The description appears as it was passed in, the target as its resolved path. The
            // expected target goes through canonical too, as the temporary folder may itself lie
            // behind a link.
            const std::string expected =
                fmt::format("Content description '{}': bundle 'a': the asset '{}' leads to '{}', outside the content root",
                            description.string(), asset, fs::canonical(dir / "outside/secret.txt").string());
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(dir / "out")) << glob;
    }
    Describe(R"({"version": 1, "bundles": [{"name": "a", "assets": ["Assets/LuaScripts/app/alias.lua", "Assets/**/*.txt"]}]})");
    auto summary = Build(dir / "out");
    ASSERT_EQ(summary.Bundles.size(), 1u);
    // The two assets are alias.lua and notes.txt. Walking into Assets/Linked/dir would also find
    // secret.txt, which leads outside the root.
    EXPECT_EQ(summary.Bundles[0].AssetCount, 2u) << "the linked folder is not walked";
}

// Bundle digests of a fixed tree as the content build wrote them before globs
// were matched against one listing of the tree: the listing must not change
// a byte (order, names, variants sharing assets).
TEST(ContentBuildOutput, WildcardFirstGlobsGiveTheSameBytesAsBefore) {
    TempFolder dir;
    const fs::path src = dir / "c";
    const std::pair<const char*, const char*> files[] = {
        {"Assets/LuaScripts/app/main.lua", "local app = require('app.ui.login')\nreturn { awake = function() end }\n"},
        {"Assets/LuaScripts/app/ui/login.lua", "return {}\n"},
        {"Assets/LuaScripts/hall/b1/x.lua", "return 1\n"},
        {"Assets/LuaScripts/game/b1/y.lua", "return 2\n"},
        {"Assets/UI/panel.prefab", "{\"objects\": []}\n"},
        {"Assets/UI/words.txt", "hello\n"},
    };
    for (const auto& [path, text] : files) WriteFile(src / path, Bytes(text));
    WriteFile(src / "content.json", Bytes(R"({"version": 7, "bundles": [
    {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/**/*.lua"], "encrypted": true},
    {"name": "b1", "assets": ["Assets/**/b1/*.lua"], "encrypted": true},
    {"name": "ui", "variant": "hd", "assets": ["**/*.prefab", "Assets/UI/words.txt"]},
    {"name": "ui", "variant": "sd", "assets": ["**/*.prefab", "Assets/UI/words.txt"]}
]})"));
    auto summary = BuildContent(src / "content.json", dir / "out", kKey, kIv);
    std::vector<std::string> hashes;
    for (const auto& b : summary.Bundles) hashes.push_back(b.FullName + " " + b.Hash);
    // The hd and sd variants list the same assets and must have equal digests, so a variant's name
    // may not find its way into the bundle's bytes. Here two variants of one bundle may share
    // assets, which two differently named bundles may not.
    EXPECT_EQ(hashes, (std::vector<std::string>{"luascripts/app 1b35001da5e1afda4735b68a2ab33c49",
                                                "b1 232d415f9982112544daa327bf2003d8",
                                                "ui.hd 23bb7bc9f64ccde61126b78022913002",
                                                "ui.sd 23bb7bc9f64ccde61126b78022913002"}));
    EXPECT_EQ(Md5Hex(ReadFileBytes(summary.ManifestPath)), "d788ec196e4c89731cc50de57933052f");
}

TEST(GlobPattern, MatchesPartsStarsAndDoubleStars) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    for (const auto& c : std::vector<Case>{
             {"a/b.lua", "a/b.lua", true},
             {"a/b.lua", "a/c.lua", false},
             {"a/*.lua", "a/b.lua", true},
             {"a/*.lua", "a/x/b.lua", false},
             {"a/**/*.lua", "a/b.lua", true},
             {"a/**/*.lua", "a/x/y/b.lua", true},
             {"a/**/*.lua", "b/x/b.lua", false},
             {"a/**", "a/x/y", true},
             {"**/main.lua", "a/b/main.lua", true},
             {"a/?.lua", "a/bb.lua", false},
             {"a/b*c*.txt", "a/bxxcyy.txt", true},
             {"a/b*c*.txt", "a/bxxdyy.txt", false},
         })
        EXPECT_EQ(GlobMatches(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

}  // namespace
