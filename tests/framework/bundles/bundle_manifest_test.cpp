/*
 * Covers the manifest that lists a program's bundles, from JSON parsing and writing to the choice
 * of variant and the choice between a downloaded and a shipped copy. LoadLatest takes a storable
 * and a read-only folder and returns the manifest to use, and IsBundlePresent looks for a bundle's
 * file in the same two folders, either of plain files or inside a zip. Both build paths by joining
 * a folder that ends in a slash with a relative name, which is why the last tests check the names
 * that may be joined.
 */
#include "framework/bundles/bundle_manifest.hpp"

#include <gtest/gtest.h>

#include "engine/bundles/test_zip.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/bundle_folders.hpp"

using namespace framework;
using namespace ferlow_test;

namespace {

// The text is compared byte for byte with what ToJson and Save write, so its field order and lack
// of spaces are part of the expectation. It holds the largest 32-bit crc, and two variants of "ui"
// that list the same asset so that lookups have to choose between them.
const std::string kManifest =
    R"({"version":7,"defaultVariant":"sd","bundleInfos":[)"
    R"({"name":"luascripts/app","variant":"","hash":"0123abcd","crc":4294967295,"fileSize":12345,)"
    R"("filename":"luascripts/app.bundle","encoding":"AES128_CTR_NONE","published":true,)"
    R"("dependencies":["common"],"assets":["Assets/LuaScripts/app/main.lua"],"streamedScene":false},)"
    R"({"name":"ui","variant":"sd","hash":"","crc":0,"fileSize":0,"filename":"ui.sd.bundle","encoding":"",)"
    R"("published":false,"dependencies":[],"assets":["Assets/UI/a.prefab"],"streamedScene":true},)"
    R"({"name":"ui","variant":"hd","hash":"","crc":0,"fileSize":0,"filename":"ui.hd.bundle","encoding":"",)"
    R"("published":false,"dependencies":[],"assets":["Assets/UI/a.prefab"],"streamedScene":true},)"
    R"({"name":"extra","variant":"ld","hash":"","crc":0,"fileSize":0,"filename":"extra.ld.bundle","encoding":"",)"
    R"("published":false,"dependencies":[],"assets":[],"streamedScene":false}]})";

TEST(BundleManifest, ParsesEveryFieldAndWritesTheSameTextBack) {
    auto m = BundleManifest::Parse(kManifest);
    EXPECT_EQ(m.Version(), 7);
    EXPECT_EQ(m.DefaultVariant(), "sd");
    ASSERT_EQ(m.GetAll().size(), 4u);
    const BundleInfo& app = *m.GetAll()[0];
    EXPECT_EQ(app.Name, "luascripts/app");
    EXPECT_EQ(app.Hash, "0123abcd");
    // 4294967295 is 2^32 - 1, which a signed 32-bit field would turn into -1.
    EXPECT_EQ(app.Crc, 4294967295u);
    EXPECT_EQ(app.FileSize, 12345);
    EXPECT_EQ(app.Filename, "luascripts/app.bundle");
    EXPECT_TRUE(app.IsEncrypted());
    EXPECT_TRUE(app.Published);
    EXPECT_EQ(app.Dependencies, std::vector<std::string>{"common"});
    EXPECT_EQ(app.Assets, std::vector<std::string>{"Assets/LuaScripts/app/main.lua"});
    EXPECT_EQ(app.FullName(), "luascripts/app");
    EXPECT_EQ(m.GetAll()[1]->FullName(), "ui.sd");
    // An empty encoding means the bundle is not encrypted.
    EXPECT_FALSE(m.GetAll()[1]->IsEncrypted());
    EXPECT_TRUE(m.GetAll()[1]->IsStreamedScene);
    EXPECT_EQ(m.ToJson(), kManifest);
}

TEST(BundleManifest, OptionalFieldsDefaultAndTheWrittenFormIsComplete) {
    auto m = BundleManifest::Parse(R"({"version":1,"bundleInfos":[{"name":"a","filename":"a.bundle"}]})");
    const BundleInfo& a = *m.GetAll()[0];
    BundleInfo expected;
    expected.Name = "a";
    expected.Filename = "a.bundle";
    // Compares against a default-constructed BundleInfo, so a field absent from the JSON must end
    // up with the same default as the struct's own.
    EXPECT_EQ(a, expected);
    auto again = BundleManifest::Parse(m.ToJson());
    EXPECT_EQ(*again.GetAll()[0], a);
    // Defaults are written out in full, so a parsed short form comes back longer than it went in.
    EXPECT_NE(m.ToJson().find(R"("streamedScene":false)"), std::string::npos);
}

TEST(BundleManifest, BadTextGivesAFormatErrorNamingTheFieldAndProblem) {
    struct Case {
        std::string json, expected;
    };
    // Each entry pairs a text with a fragment its error must contain. In the last one the '\0' is
    // appended as a character, so the string continues past it; a parser that stopped at the first
    // null byte would wrongly accept the text.
    for (const auto& c : std::vector<Case>{
             {"not json", "not valid JSON"},
             {"", "not valid JSON"},
             {"[1,2]", "top level must be a JSON object"},
             {R"({"bundleInfos":[]})", "\"version\" is missing"},
             {R"({"version":"1","bundleInfos":[]})", "\"version\" must be an integer"},
             {R"({"version":1})", "\"bundleInfos\" is missing"},
             {R"({"version":1,"bundleInfos":{}})", "\"bundleInfos\" must be an array"},
             {R"({"version":1,"bundleInfos":[7]})", "\"bundleInfos\"[0] must be an object"},
             {R"({"version":1,"bundleInfos":[{"filename":"a"}]})", "\"bundleInfos\"[0].\"name\" is missing"},
             {R"({"version":1,"bundleInfos":[{"name":"a","filename":"a"},{"name":"b"}]})",
              "\"bundleInfos\"[1].\"filename\" is missing"},
             {R"({"version":1,"bundleInfos":[{"name":"a","filename":"a","crc":-1}]})", "\"crc\" must be an integer"},
             {R"({"version":1,"bundleInfos":[{"name":"a","filename":"a","fileSize":"9"}]})", "\"fileSize\" must be"},
             {R"({"version":1,"bundleInfos":[{"name":"a","filename":"a","assets":"x"}]})", "\"assets\" must be an array"},
             {R"({"version":1,"bundleInfos":[{"name":"a","filename":"a","dependencies":[1]}]})", "\"dependencies\" must be"},
             {R"({"version":1,"bundleInfos":[{"name":"a","filename":"a","published":1}]})", "\"published\" must be true"},
             // Deep nesting is refused before it can exhaust the stack.
             {R"({"version":1,"bundleInfos":[],"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
              "nested deeper than"},
             {R"({"version":1,"bundleInfos":[{"name":"a","filename":"a"}]} trailing)", "not valid JSON"},
             {R"({"version":"1","bundleInfos":[{"name":"a")", "not valid JSON"},  // truncated: JSON first
             {std::string(R"({"version":1,"bundleInfos":[]})") + '\0' + "{}", "not valid JSON"},
         }) {
        try {
            // The second argument is a label for the source, and each message must quote it so
            // that a bad file can be identified.
            BundleManifest::Parse(c.json, "m.dat");
            ADD_FAILURE() << "parsed " << c.json;
        } catch (const engine::FormatException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("'m.dat'"), std::string::npos) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << c.json << " -> " << what;
        }
    }
}

TEST(BundleManifest, ActiveVariantsPickTheLastListedThenTheDefault) {
    auto m = BundleManifest::Parse(kManifest);
    // Nothing set: the default variant ("sd") and variant-less bundles only.
    EXPECT_EQ(m.GetBundleInfo("ui")->Variant, "sd");
    // The one "extra" bundle has the variant "ld", which is neither active nor the default, so the
    // lookup gives null and does not settle for another variant.
    EXPECT_EQ(m.GetBundleInfo("extra"), nullptr);
    // An empty variant is matched like any other value, so this bundle is found once "" is listed
    // as active, as below.
    EXPECT_EQ(m.GetBundleInfo("luascripts/app"), nullptr) << "'' is not the default variant here";

    // Variants later in the list win: "hd" comes last, so "ui" resolves to it even though the
    // manifest's default is "sd".
    m.SetActiveVariants({"", "hd"});
    EXPECT_EQ(m.GetBundleInfo("ui")->Variant, "hd");
    EXPECT_EQ(m.GetBundleInfo("luascripts/app")->Variant, "");
    EXPECT_EQ(m.GetBundleInfo("extra"), nullptr);
    // Both "ui" variants contain this prefab, so the lookup by asset must follow the same variant
    // choice as the lookup by name.
    EXPECT_EQ(m.GetBundleInfoByAsset("Assets/UI/a.prefab")->Filename, "ui.hd.bundle");
    EXPECT_EQ(m.GetBundleInfoByAsset("Assets/LuaScripts/app/main.lua")->Name, "luascripts/app");
    std::vector<std::string> names;
    for (const auto& info : m.GetActivated()) names.push_back(info->FullName());
    // One entry per bundle name is activated, so "ui.sd" gives way to "ui.hd", and "extra" drops
    // out.
    EXPECT_EQ(names, (std::vector<std::string>{"luascripts/app", "ui.hd"}));

    m.SetActiveVariants({"hd", "sd"});
    EXPECT_EQ(m.GetBundleInfo("ui")->Variant, "sd");
}

// Sets up the two candidate folders in a temporary directory. Neither exists until Put writes a
// manifest there, so a test decides which copies are present. The strings end in a slash because
// Put appends the file name directly.
class LatestManifestTest : public ::testing::Test {
protected:
    TempFolder dir;
    std::string storable = (dir / "persistent/bundles/").string();
    std::string readOnly = (dir / "streaming/bundles/").string();
    void Put(const std::string& folder, const std::string& text) {
        WriteFile(folder + "manifest_app.dat", Bytes(text));
    }
    static std::string WithVersion(int v) {
        return R"({"version":)" + std::to_string(v) + R"(,"bundleInfos":[]})";
    }
};

TEST_F(LatestManifestTest, TakesTheStorableCopyUnlessItsVersionIsLower) {
    struct Case {
        int storableVersion, readOnlyVersion, expected;  // 0: that copy is absent
    };
    for (const auto& c : std::vector<Case>{{2, 1, 2}, {3, 3, 3}, {1, 2, 2}, {5, 0, 5}, {0, 4, 4}}) {
        // Clears the files of the previous case, since a version of 0 means the copy must really
        // be absent. Without this, {5, 0} would still find the read-only copy written for {1, 2}.
        std::filesystem::remove_all(dir.Path());
        if (c.storableVersion) Put(storable, WithVersion(c.storableVersion));
        if (c.readOnlyVersion) Put(readOnly, WithVersion(c.readOnlyVersion));
        EXPECT_EQ(BundleManifest::LoadLatest("app", storable, readOnly).Version(), c.expected)
            << c.storableVersion << " vs " << c.readOnlyVersion;
    }
}

TEST_F(LatestManifestTest, MissingEverywhereOrDamagedGivesClearErrors) {
    // With no copy in either folder the error is a missing file, while a copy that exists but
    // cannot be parsed gives a format error, as below.
    EXPECT_THROW(BundleManifest::LoadLatest("app", storable, readOnly), engine::FileNotFoundException);
    Put(storable, "{broken");
    try {
        BundleManifest::LoadLatest("app", storable, readOnly);
        ADD_FAILURE();
    } catch (const engine::FormatException& e) {
        // The message must hold the full path of the damaged copy, because the caller passed just
        // a name and two folders.
        EXPECT_NE(std::string(e.what()).find(storable + "manifest_app.dat"), std::string::npos) << e.what();
    }
    // With a shipped copy to fall back on, a damaged download does not stop start-up.
    Put(readOnly, WithVersion(1));
    // Mutes console output while the fallback runs. The switch is static, so it is turned back on
    // before the test ends to keep later tests audible.
    engine::Debug::SetStderrEnabled(false);
    EXPECT_EQ(BundleManifest::LoadLatest("app", storable, readOnly).Version(), 1);
    engine::Debug::SetStderrEnabled(true);
}

TEST_F(LatestManifestTest, SaveWritesWhatLoadReads) {
    auto m = BundleManifest::Parse(kManifest);
    std::filesystem::create_directories(storable);
    m.Save(storable + "manifest_app.dat");
    EXPECT_EQ(BundleManifest::Load(storable + "manifest_app.dat").ToJson(), kManifest);
}

// A zipped package: its read-only folder is "<zip>!/StreamingAssets/bundles/"
// (or the jar:file:// URL of it); both the manifest and the presence test read
// inside the real zip.
TEST_F(LatestManifestTest, AZippedPackagesReadOnlyFolderIsReadInsideTheZip) {
    const auto zip = dir / "app.zip";
    WriteFile(zip, MakeZip({{"StreamingAssets/bundles/manifest_app.dat", Bytes(WithVersion(4))},
                            {"StreamingAssets/bundles/ui/shipped.bundle", Bytes("x")}}));
    BundleInfo shipped, other;
    shipped.Filename = "ui/shipped.bundle";
    other.Filename = "other.bundle";
    // Both spellings must reach the same entries: a plain path with "!/" after the zip, and the
    // jar URL of it.
    for (const std::string& inZip : {zip.string() + "!/StreamingAssets/bundles/",
                                     "jar:file://" + zip.string() + "!/StreamingAssets/bundles/"}) {
        SCOPED_TRACE(inZip);
        // The previous round left a version 5 manifest and other.bundle in the storable folder,
        // which would upset the first checks of this round.
        std::filesystem::remove_all(dir / "persistent");
        EXPECT_EQ(BundleManifest::LoadLatest("app", storable, inZip).Version(), 4);
        // The zip exists and can be read, but has a manifest for "app" alone, so a missing entry
        // must be reported like a missing file.
        EXPECT_THROW(BundleManifest::LoadLatest("hall", storable, inZip), engine::FileNotFoundException);
        Put(storable, WithVersion(3));
        EXPECT_EQ(BundleManifest::LoadLatest("app", storable, inZip).Version(), 4) << "the newer shipped copy";
        Put(storable, WithVersion(5));
        EXPECT_EQ(BundleManifest::LoadLatest("app", storable, inZip).Version(), 5);

        EXPECT_TRUE(IsBundlePresent(shipped, storable, inZip));
        EXPECT_FALSE(IsBundlePresent(other, storable, inZip));
        // The same bundle was absent a line earlier, so its presence now comes from the storable
        // folder and not from the zip.
        WriteFile(storable + "other.bundle", Bytes("y"));
        EXPECT_TRUE(IsBundlePresent(other, storable, inZip));
    }
}

TEST(BundleFolders, FileNamesMustStayInsideTheirFolder) {
    // Two dots within a longer name, as in "a..b", and a single "." are accepted, and the name is
    // joined unchanged, not normalised.
    for (const char* ok : {"a.bundle", "luascripts/app.bundle", "a..b/c.bundle", "x/./y"})
        EXPECT_EQ(BundleFolders::Combine("/data/bundles/", ok), std::string("/data/bundles/") + ok);
    // A ".." component is refused even where the path would not leave the folder, as in "a/..".
    // Backslashes and drive prefixes are refused on each platform, so a manifest behaves the same
    // wherever it is read.
    for (const char* bad : {"", "/etc/passwd", "\\windows", "../x", "a/../../x", "a\\..\\x", "C:x", "..", "a/.."}) {
        try {
            BundleFolders::Combine("/data/bundles/", bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const engine::ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("'") + bad + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(BundleFolders, PresenceLooksAtTheCacheThenTheReadOnlyThenTheStorableFolder) {
    TempFolder dir;
    const std::string storable = (dir / "s/").string(), readOnly = (dir / "r/").string();
    WriteFile(readOnly + "shipped.bundle", Bytes("x"));
    // The file is empty on purpose: presence depends on the file existing, not on its size.
    WriteFile(storable + "sub/downloaded.bundle", Bytes(""));
    auto info = [](std::string file) {
        BundleInfo b;
        b.Hash = "h1";
        b.Filename = std::move(file);
        return b;
    };
    std::vector<std::pair<std::string, std::string>> asked;
    // Records each question so the test can check what was asked, and claims to hold a single file
    // that exists in neither folder.
    BundleCacheTest cache = [&](const std::string& f, const std::string& h) {
        asked.emplace_back(f, h);
        return f == "cached.bundle";
    };
    EXPECT_TRUE(IsBundlePresent(info("shipped.bundle"), storable, readOnly, cache));
    EXPECT_TRUE(IsBundlePresent(info("sub/downloaded.bundle"), storable, readOnly, cache));
    EXPECT_TRUE(IsBundlePresent(info("cached.bundle"), storable, readOnly, cache));
    EXPECT_FALSE(IsBundlePresent(info("new.bundle"), storable, readOnly, cache));
    EXPECT_FALSE(IsBundlePresent(info("new.bundle"), storable, readOnly));
    // The shipped bundle was already on disk, yet the cache was asked about it first, with both
    // the file name and the hash.
    EXPECT_EQ(asked.front(), (std::pair<std::string, std::string>{"shipped.bundle", "h1"}));
    // From the storable folder this name would lead to a file that does exist in the read-only
    // one, so the name has to be rejected before any lookup.
    EXPECT_THROW(IsBundlePresent(info("../r/shipped.bundle"), storable, readOnly), engine::ArgumentException);
}

}  // namespace
