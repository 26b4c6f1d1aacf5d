// `ferlow pack` run in-process, and its output loaded back the way the
// application loads it: through the loader builder and the resource service,
// from a package folder and from a zipped package.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include "engine/assets/text_asset.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/resources/bundle_location.hpp"
#include "framework/resources/bundle_script_loader.hpp"
#include "framework/resources/resource_service.hpp"
#include "framework/resources/resources_fixture.hpp"
#include "command_run.hpp"
#include "host/app_package.hpp"
#include "host/commands.hpp"
#include "startup/ferlow_bundle_loader_builder.hpp"

using namespace framework;
using namespace ferlow_test;
namespace fs = std::filesystem;

namespace {

// Both texts are compared byte for byte after the trip through a bundle. They must also parse as
// Lua, because packing refuses a script with a syntax error.
const std::string kMain = "return { awake = function() print('awake') end }\n";
const std::string kLogin = "return 'login'\n";

using PackRun = host_test::CommandRun;

PackRun Pack(std::vector<std::string> args) {
    args.insert(args.begin(), "pack");
    return host_test::Ferlow(std::move(args));
}

// Gives each test a small content tree with two encrypted bundles and a matching keys file. PackTo
// turns the tree into a bundle folder; ExpectScriptsReadBack then loads from whichever folder
// BundleFolders names at that moment, so packing and any change of folders must come first.
class PackCommandTest : public ResourcesTest {
protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        WriteFile(content / "Assets/LuaScripts/app/main.lua", Bytes(kMain));
        WriteFile(content / "Assets/LuaScripts/hall/ui/login.lua", Bytes(kLogin));
        // The app script lies directly in its folder and the hall script one folder deeper, so
        // "**" has to match zero folders as well as one. The module name "app" decides the
        // manifest's file name, manifest_app.dat, and hall's dependency makes loading it involve
        // both bundles.
        WriteFile(content / "content.json", Bytes(R"({"version": 2, "module": "app", "bundles": [
            {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/**/*.lua"], "encrypted": true},
            {"name": "luascripts/hall", "assets": ["Assets/LuaScripts/hall/**/*.lua"], "encrypted": true,
             "dependencies": ["luascripts/app"]}]})"));
        // Key and IV are 16 bytes each, the length the bundle cipher needs. Other tests search the
        // output for this same key text, so changing it here means changing those searches and the
        // environment values too.
        WriteFile(keys, Bytes(R"({"key": "0123456789abcdef", "iv": "fedcba9876543210"})"));
    }
    PackRun PackTo(const fs::path& out) {
        return Pack({(content / "content.json").string(), "-o", out.string(), "--keys", keys.string()});
    }
    // The application's resources over the shipped bundle folder, built the
    // way start-up builds them (the latest manifest of "app").
    std::shared_ptr<ResourceService> Resources() {
        // One manifest object is shared by the path parser and the bundle manager below, so the
        // bundle an asset path resolves to is looked up in the same list the manager loads from.
        auto manifest = std::make_shared<BundleManifest>(BundleManifest::LoadLatest("app"));
        manifest->SetActiveVariants({"", "hd"});
        auto builder = std::make_shared<Script::Res::FerlowBundleLoaderBuilder>(
            Uri(BundleFolders::ReadOnlyFolder()), false, AesDecryptor());
        return std::make_shared<ResourceService>(std::make_shared<PathParser>(manifest),
                                                 std::make_shared<BundleManager>(manifest, builder));
    }
    // Reads one script by asset path and the other by module name. The ASSERT macros need a void
    // function and leave only this helper when they fail, so callers make it their last step.
    void ExpectScriptsReadBack() {
        auto resources = Resources();
        auto main = resources->LoadAsset<engine::TextAsset>("Assets/LuaScripts/app/main.lua");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->Text(), kMain);

        // The bundle load finishes over several frames, so frames are pumped until it is done,
        // before its result is read. 'luascripts/mock' is in no manifest entry: two names go in
        // and one bundle comes out, without an error.
        auto r = resources->LoadBundles({"luascripts/hall", "luascripts/mock"});
        ASSERT_TRUE(Frames([&] { return r->IsDone(); }));
        ASSERT_FALSE(r->IsFailed()) << engine::DescribeException(r->Exception());
        ASSERT_EQ(r->Result().size(), 1u) << "a name the manifest lacks is skipped";
        // The loader builds the asset path from the root, the module name with dots as slashes,
        // and the extension: "hall.ui.login" becomes "Assets/LuaScripts/hall/ui/login.lua".
        BundleScriptLoader loader(r->Result().front(), "Assets/LuaScripts", ".lua");
        auto login = loader.Load("hall.ui.login");
        ASSERT_TRUE(login.has_value());
        EXPECT_EQ(std::string(login->begin(), login->end()), kLogin);
    }

    // These initialisers run while the fixture is constructed, before SetUp, so they rely on the
    // base class having given `dir` its value by then.
    fs::path content = dir / "content";
    fs::path keys = dir / "keys.json";
};

TEST_F(PackCommandTest, PackedEncryptedBundlesLoadFromAPackageFolder) {
    auto run = PackTo(streaming / "bundles");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("luascripts/app"), std::string::npos) << "the summary lists the bundles";
    EXPECT_EQ(run.out.find("0123456789abcdef"), std::string::npos) << "the key is never printed";
    EXPECT_EQ(run.err.find("0123456789abcdef"), std::string::npos);
    // Looks at the raw file before anything decrypts it. A successful read-back alone would not
    // show encryption, since a plain bundle could load as well.
    auto packed = ReadFileBytes(streaming / "bundles/luascripts/app.bundle");
    EXPECT_EQ(std::string(packed.begin(), packed.end()).find("main.lua"), std::string::npos) << "entry names are hidden";
    EXPECT_NE(packed[0], 'P') << "the bundle is stored encrypted";
    ExpectScriptsReadBack();
}

// A zipped application package opened as `ferlow run` opens it: the read-only
// folder lies inside the zip, the persistent and storable folders outside.
TEST_F(PackCommandTest, PackedBundlesLoadFromAZippedPackageThroughJarUrls) {
    // Packed outside the streaming folder, so the read-back at the end cannot be served by loose
    // bundle files left there.
    ASSERT_EQ(PackTo(dir / "out").exitCode, 0);
    std::vector<ZipEntry> entries{{"app.json", Bytes(R"({"productName": "Packed", "firstScene": "Main"})")}};
    // The entry names must carry the same "StreamingAssets/bundles/" prefix that the read-only
    // folder is expected to have inside the zip, or the loader would look past them.
    for (const char* f : {"manifest_app.dat", "luascripts/app.bundle", "luascripts/hall.bundle"})
        entries.push_back({std::string("StreamingAssets/bundles/") + f, ReadFileBytes(dir / "out" / f)});
    WriteFile(dir / "app.zip", MakeZip(entries));
    // The path is brought to one spelling, links resolved, before the package is opened, because
    // the folder below is compared with it as an exact string.
    const std::string zip = fs::weakly_canonical(dir / "app.zip").string();

    host::AppPackage package = host::LoadAppPackage(zip);
    EXPECT_TRUE(package.zipped);
    host::RunOptions options;
    // Has to be set before the package is applied: the storable folder is derived from it, so
    // "<dir>/data" gives "<dir>/data/bundles/".
    options.dataDir = (dir / "data").string();
    host::ApplyAppPackage(package, options);
    EXPECT_EQ(BundleFolders::ReadOnlyFolder(), zip + "!/StreamingAssets/bundles/");
    EXPECT_EQ(BundleFolders::StorableFolder(), fs::absolute(dir / "data").string() + "/bundles/");
    EXPECT_TRUE(BundleFolders::LocalFileExists(BundleFolders::ReadOnlyFolder() + "luascripts/hall.bundle"));
    ExpectScriptsReadBack();
}

// The first pack takes its keys from the file and the second takes equal ones from the
// environment. Equal bytes therefore show both that the key source leaves no trace in the output
// and that nothing varying from run to run gets into it.
TEST_F(PackCommandTest, SameInputGivesByteIdenticalOutputAndKeysMayComeFromTheEnvironment) {
    ASSERT_EQ(PackTo(dir / "one").exitCode, 0);
    setenv("FERLOW_BUNDLE_KEY", "0123456789abcdef", 1);
    setenv("FERLOW_BUNDLE_IV", "fedcba9876543210", 1);
    auto run = Pack({(content / "content.json").string(), "-o", (dir / "two").string()});
    // The variables belong to the whole process. They are removed before the ASSERT, which could
    // otherwise return early and leave them set for later tests.
    unsetenv("FERLOW_BUNDLE_KEY");
    unsetenv("FERLOW_BUNDLE_IV");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* f : {"manifest_app.dat", "luascripts/app.bundle", "luascripts/hall.bundle"})
        EXPECT_EQ(ReadFileBytes(dir / "one" / f), ReadFileBytes(dir / "two" / f)) << f;
}

// Each row spoils one input and leaves the others sound, so the message searched for can come from
// that problem alone. The texts are matched as parts of the error, not as the whole of it.
TEST_F(PackCommandTest, BadInputFailsWithTheFileAndTheProblem) {
    WriteFile(dir / "bad-keys.json", Bytes(R"({"key": "0123456789abcdef"})"));
    WriteFile(dir / "short-keys.json", Bytes(R"({"key": "short", "iv": "fedcba9876543210"})"));
    WriteFile(dir / "not-json.json", Bytes("key=0123456789abcdef"));
    WriteFile(dir / "missing.json", Bytes(R"({"version": 1, "bundles": [
        {"name": "a", "assets": ["Assets/none.lua"], "encrypted": true}]})"));
    // Stored in the content folder so that its asset does exist, which leaves the unknown
    // dependency 'common' as the one thing wrong.
    WriteFile(content / "dangling.json", Bytes(R"({"version": 1, "bundles": [
        {"name": "a", "assets": ["Assets/LuaScripts/app/main.lua"], "dependencies": ["common"]}]})"));
    // Nested 130,000 deep: one error, no crash.
    const std::string deep = std::string(130000, '[') + std::string(130000, ']');
    // The expected offset follows from the text: {"key": takes 8 bytes with its space and the
    // object is level 1, so 255 brackets reach level 256 and the next one, at 8 + 255 = 263, is
    // one too many.
    WriteFile(dir / "deep-keys.json", Bytes(R"({"key": )" + deep + "}"));
    WriteFile(dir / "deep-content.json", Bytes(R"({"version": 1, "bundles": )" + deep + "}"));
    struct Case {
        std::string description, keys, mentions;
    } cases[] = {
        {(content / "content.json").string(), (dir / "deep-keys.json").string(),
         "deep-keys.json: nested deeper than 256 levels (at offset 263)."},
        {(dir / "deep-content.json").string(), keys.string(), "deep-content.json': nested deeper than 256 levels"},
        {(content / "content.json").string(), (dir / "bad-keys.json").string(), "\"iv\""},
        {(content / "content.json").string(), (dir / "short-keys.json").string(),
         "the key from the keys file '" + (dir / "short-keys.json").string() + "' (field \"key\") has 5 bytes; the bundle cipher needs 16"},
        {(content / "content.json").string(), (dir / "not-json.json").string(), "not-json.json: not JSON"},
        {(content / "content.json").string(), (dir / "absent.json").string(), "absent.json"},
        {(dir / "missing.json").string(), keys.string(), "Assets/none.lua"},
        {(dir / "nothing-here.json").string(), keys.string(), "nothing-here.json"},
        {(content / "dangling.json").string(), keys.string(), "names the bundle 'common'"},
    };
    // The rows share one output folder, so the manifest check after each row also relies on the
    // earlier rows having written none. The key text stands in several of the spoiled key files,
    // so a message quoting file content would be caught.
    for (const auto& c : cases) {
        auto run = Pack({c.description, "-o", (dir / "out").string(), "--keys", c.keys});
        EXPECT_EQ(run.exitCode, 1) << c.mentions;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("0123456789abcdef"), std::string::npos) << "no secret in the message: " << run.err;
        EXPECT_FALSE(fs::exists(dir / "out/manifest_app.dat"));
    }
}

// Only the key is absent at first; the IV is set so that the message has to name the right
// variable.
TEST_F(PackCommandTest, WithoutKeysItSaysWhichOptionOrVariablesToSet) {
    unsetenv("FERLOW_BUNDLE_KEY");
    setenv("FERLOW_BUNDLE_IV", "fedcba9876543210", 1);
    auto run = Pack({(content / "content.json").string(), "-o", (dir / "out").string()});
    // One byte too long on purpose: 16 characters plus a final 0 make 17. The value still begins
    // with the text searched for below, so an echoed key would be found.
    setenv("FERLOW_BUNDLE_KEY", "0123456789abcdef0", 1);
    auto longKey = Pack({(content / "content.json").string(), "-o", (dir / "out").string()});
    unsetenv("FERLOW_BUNDLE_KEY");
    unsetenv("FERLOW_BUNDLE_IV");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("bundle 'luascripts/app' is encrypted, but there is no key: the environment variable "
                           "FERLOW_BUNDLE_KEY gives none. Pass --keys FILE"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("set FERLOW_BUNDLE_KEY and FERLOW_BUNDLE_IV"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find((content / "content.json").string()), std::string::npos) << "names the description";
    EXPECT_EQ(longKey.exitCode, 1);
    EXPECT_NE(longKey.err.find("the key from the environment variable FERLOW_BUNDLE_KEY has 17 bytes"), std::string::npos)
        << longKey.err;
    EXPECT_EQ(longKey.err.find("0123456789abcdef"), std::string::npos) << "no secret in the message";
    EXPECT_FALSE(fs::exists(dir / "out/manifest_app.dat"));
}

TEST_F(PackCommandTest, AnAssetLinkedOutOfTheRootFailsWithOneLine) {
    WriteFile(dir / "outside.txt", Bytes("root:x:0:0"));
    // The link has a .lua name inside the app folder, so the bundle's pattern picks it up like a
    // real script. Its target is beside the content folder, not within it.
    fs::create_symlink(dir / "outside.txt", content / "Assets/LuaScripts/app/passwd.lua");
    auto run = PackTo(dir / "out");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the asset 'Assets/LuaScripts/app/passwd.lua' leads to '" +
                           fs::canonical(dir / "outside.txt").string() + "', outside the content root"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Stricter than looking for a missing manifest: the asset is refused before the output folder
    // itself is created.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// The second line of the broken script holds "= =", which is why the message must carry ":2:"
// after the path.
TEST_F(PackCommandTest, ALuaSyntaxErrorFailsTheBuildWithFileAndLine) {
    const fs::path broken = content / "Assets/LuaScripts/hall/ui/broken.lua";
    WriteFile(broken, Bytes("local ok = 1\nlocal x = = 2\nreturn x\n"));
    // A file that parses but would fail when run is packed: only syntax is checked.
    WriteFile(content / "Assets/LuaScripts/app/raises.lua", Bytes("error('only when run')\n"));
    auto run = PackTo(dir / "out");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(broken.string() + ":2: unexpected symbol near '='"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the Lua asset 'Assets/LuaScripts/hall/ui/broken.lua' of bundle 'luascripts/hall'"),
              std::string::npos)
        << run.err;
    // The app bundle is sound and listed first, yet it is absent too, so the scripts of both
    // bundles are checked before the first bundle is written.
    EXPECT_FALSE(fs::exists(dir / "out/luascripts/app.bundle")) << "nothing is written";
    // With the broken script gone the same pack succeeds while raises.lua is still there, which
    // shows that the raising script was not a cause of the failure.
    fs::remove(broken);
    EXPECT_EQ(PackTo(dir / "out").exitCode, 0);
}

}  // namespace
