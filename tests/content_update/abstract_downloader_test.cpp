// Base address rules, the transfer limit, address joining and manifest saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content_update/web_request_downloader.hpp"
#include "downloader_fixture.hpp"
#include "engine/application.hpp"
#include "engine/exceptions.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using content_update_test::AppFolders;
using content_update_test::Info;
using framework::Uri;
using Script::Downloader::WebRequestDownloader;

// Opens the joining helpers to the tests.
class OpenDownloader : public WebRequestDownloader {
public:
    using WebRequestDownloader::GetAbsolutePath;
    using WebRequestDownloader::GetAbsoluteUri;
    using WebRequestDownloader::WebRequestDownloader;
};

// Runs only the constructor's address check and turns its outcome into text: the message of a
// NotSupportedException, or "accepted". An address that is wrongly let through therefore shows up
// as a readable mismatch in the caller's EXPECT_EQ, while an exception of another type escapes and
// fails the test.
std::string RefusalOf(const std::optional<Uri>& uri) {
    try {
        OpenDownloader d(uri, 1);
    } catch (const engine::NotSupportedException& e) {
        return e.what();
    }
    return "accepted";
}

class BaseAddressTest : public ::testing::Test {
protected:
    // The platform is set through a static call and outlives the test that changed it. Restoring
    // it in the destructor works even when an assertion ends a test early, so the Android setting
    // of the jar test does not reach later tests.
    ~BaseAddressTest() override { engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer); }
};

TEST_F(BaseAddressTest, AllowedAddressesJoinFilesWithOneSlash) {
    struct Case {
        const char* base;
        const char* uri;   // GetAbsoluteUri("v/a.txt")
        const char* path;  // GetAbsolutePath("v/a.txt")
    };
    for (const Case& c : {
             Case{"https://cdn.example.com/game", "https://cdn.example.com/game/v/a.txt", "/game/v/a.txt"},
             Case{"https://CDN.Example.com/game/", "https://cdn.example.com/game/v/a.txt", "/game/v/a.txt"},
             Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080/v/a.txt", "/v/a.txt"},
             Case{"http://host/a?x=1", "http://host/a?x=1/v/a.txt", "/a/v/a.txt"},
             Case{"ftp://files.example.com/pub/", "ftp://files.example.com/pub/v/a.txt", "/pub/v/a.txt"},
             Case{"file:///data/bundles", "file:///data/bundles/v/a.txt", "/data/bundles/v/a.txt"},
             Case{"/data/my bundles/", "file:///data/my%20bundles/v/a.txt", "/data/my%20bundles/v/a.txt"},
         }) {
        SCOPED_TRACE(c.base);
        OpenDownloader d(Uri(c.base), 1);
        EXPECT_EQ(d.BaseUri().OriginalString(), c.base);
        EXPECT_EQ(d.GetAbsoluteUri("v/a.txt"), c.uri);
        EXPECT_EQ(d.GetAbsolutePath("v/a.txt"), c.path);
    }
}

TEST_F(BaseAddressTest, RefusedAddressesNameTheirTextOrNull) {
    // Covers relative text, schemes that are not accepted, a jar hidden inside a file address, a
    // jar address while the platform is not Android, and addresses without a usable host. The
    // message repeats the caller's text unchanged.
    for (const char* text : {"bundles/", "", "ws://game.example.com/socket", "mailto:a@b.c",
                             "file:///data/jar:file/x/", "jar:file:///app.apk!/assets/", "http://",
                             "https://:443/", "http://user@/x", "ftp:files"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RefusalOf(Uri(text)), std::string("Invalid uri:") + text);
    }
    // A missing address is told apart from an address with no text: the message then ends in the
    // word "null".
    EXPECT_EQ(RefusalOf(std::nullopt), "Invalid uri:null");

    // A refused setter keeps the address it had.
    OpenDownloader d(Uri("https://a.example.com/"), 1);
    EXPECT_THROW(d.SetBaseUri(Uri("ws://b.example.com/")), engine::NotSupportedException);
    EXPECT_THROW(d.SetBaseUri(std::nullopt), engine::NotSupportedException);
    EXPECT_EQ(d.BaseUri().OriginalString(), "https://a.example.com/");
    d.SetBaseUri(Uri("http://c.example.com/x/"));
    // An earlier refusal does not block the setter; the next accepted address is used for joining
    // at once.
    EXPECT_EQ(d.GetAbsoluteUri("f"), "http://c.example.com/x/f");
}

TEST_F(BaseAddressTest, JarAddressesOnlyOnAndroidWithTheirFileSlashesRestored) {
    // Has to come before any downloader is built, because the constructor's check depends on the
    // platform: the same kind of address is refused in the test above.
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    struct Case {
        const char* base;
        const char* uri;
        const char* path;
    };
    // The second case starts with one slash after "file:" and an upper-case scheme. The joined
    // address comes out with "jar:" in lower case and three slashes, while the joined path loses
    // the "jar:" part and keeps its single slash.
    for (const Case& c : {Case{"jar:file:///app.apk!/assets/bundles/", "jar:file:///app.apk!/assets/bundles/b.bundle",
                               "jar:file:///app.apk!/assets/bundles/b.bundle"},
                          Case{"JAR:file:/app.apk!/assets", "jar:file:///app.apk!/assets/b.bundle",
                               "file:/app.apk!/assets/b.bundle"}}) {
        SCOPED_TRACE(c.base);
        OpenDownloader d(Uri(c.base), 1);
        EXPECT_EQ(d.GetAbsoluteUri("b.bundle"), c.uri);
        EXPECT_EQ(d.GetAbsolutePath("b.bundle"), c.path);
    }
    // The "file" rule still refuses a file address that hides a jar.
    EXPECT_EQ(RefusalOf(Uri("file:///x/jar:file:/y")), "Invalid uri:file:///x/jar:file:/y");
}

TEST(MaxTaskCountTest, ZeroOrLessMeansTwiceTheProcessorsAndNeverBelowOne) {
    // hardware_concurrency() may return 0 when the number is unknown, and twice that would allow
    // no transfer at all, so the result is raised to 1. With 8 hardware threads the expected limit
    // is 16.
    const int twice = std::max(1, 2 * static_cast<int>(std::thread::hardware_concurrency()));
    struct Case {
        int set;
        int expected;
    };
    for (const Case& c : {Case{0, twice}, Case{-3, twice}, Case{1, 1}, Case{5, 5}}) {
        SCOPED_TRACE(c.set);
        OpenDownloader constructed(Uri("http://h/"), c.set);
        EXPECT_EQ(constructed.MaxTaskCount(), c.expected);
        // Starting from 7 makes a setter that does nothing visible: twice the processors is even,
        // or 1 in the fallback, so 7 matches none of the expected values.
        OpenDownloader set(Uri("http://h/"), 7);
        set.SetMaxTaskCount(c.set);
        EXPECT_EQ(set.MaxTaskCount(), c.expected);
    }
    // Leaving the limit out of the constructor has the same effect as passing zero.
    EXPECT_EQ(OpenDownloader(Uri("http://h/")).MaxTaskCount(), twice);
}

class SaveManifestTest : public ::testing::Test {
protected:
    // Joins by plain concatenation, so the storable folder's text must end with a separator and
    // rel must not begin with one.
    std::string Target(const std::string& rel) const { return framework::BundleFolders::StorableFolder() + rel; }
    // Each call builds a new manifest that differs from the others only in its version, so the
    // version read back from disk tells which save a file came from.
    static std::shared_ptr<framework::BundleManifest> Manifest(int version) {
        return std::make_shared<framework::BundleManifest>(
            version, "", std::vector<framework::BundleInfoPtr>{Info("ui", "ui.bundle", 10)});
    }

    // Must be declared before folders, which is built from its path; members are destroyed in
    // reverse order, so the directory object also outlives folders.
    ferlow_test::TempDir dir;
    AppFolders folders{dir.path()};
    std::shared_ptr<WebRequestDownloader> downloader =
        std::make_shared<WebRequestDownloader>(Uri("http://127.0.0.1/"), 1);
};

TEST_F(SaveManifestTest, FirstSaveMakesTheFoldersAndNoBackup) {
    // The second name lies two folders deep and nothing in the test creates them, so the save has
    // to.
    for (const std::string rel : {"manifest_app.dat", "modules/hall/manifest_hall.dat"}) {
        SCOPED_TRACE(rel);
        EXPECT_TRUE(downloader->SaveManifest(rel, Manifest(3)));
        EXPECT_EQ(framework::BundleManifest::Load(Target(rel)).Version(), 3);
        // The expected text comes from a second manifest built with the same values, so ToJson()
        // must give identical bytes for equal content.
        EXPECT_EQ(ferlow_test::ReadFile(Target(rel)), Manifest(3)->ToJson());
        EXPECT_FALSE(fs::exists(Target(rel) + ".bak"));
        EXPECT_FALSE(fs::exists(Target(rel) + ".tmp"));
    }
}

TEST_F(SaveManifestTest, PreviousManifestReplacesAnOldBackup) {
    // Each save moves the versions along by one: after the second, the backup holds 1; after the
    // third, the manifest holds 3 and the backup 2. Only one earlier version is kept.
    downloader->SaveManifest("manifest_app.dat", Manifest(1));
    downloader->SaveManifest("manifest_app.dat", Manifest(2));
    EXPECT_EQ(framework::BundleManifest::Load(Target("manifest_app.dat.bak")).Version(), 1);
    downloader->SaveManifest("manifest_app.dat", Manifest(3));
    EXPECT_EQ(framework::BundleManifest::Load(Target("manifest_app.dat")).Version(), 3);
    EXPECT_EQ(framework::BundleManifest::Load(Target("manifest_app.dat.bak")).Version(), 2);
}

TEST_F(SaveManifestTest, BundlesOnlyTheReplacedManifestNamedAreRemovedAfterTheSwitch) {
    auto manifest = [](int version, std::vector<std::string> files) {
        std::vector<framework::BundleInfoPtr> infos;
        for (auto& f : files) infos.push_back(Info(f, f, 1));
        return std::make_shared<framework::BundleManifest>(version, "", infos);
    };
    for (const char* f : {"a.bundle", "b.bundle", "sub/c.bundle", "shared.bundle", "keep-me.txt"})
        dir.Write(std::string("persist/bundles/") + f, "x");
    dir.Write("persist/bundles/c2.bundle.tmp", "partial");  // a kept transfer of a bundle gone too
    dir.Write("persist/bundles/c2.bundle.tmp.validator", "\"e\"\n");
    downloader->SaveManifest("manifest_app.dat", manifest(1, {"a.bundle", "sub/c.bundle", "c2.bundle", "shared.bundle"}));
    // Has to be saved before version 2 of the app manifest. The clean-up looks at what the other
    // saved manifests name, and without this one shared.bundle would count as dropped.
    downloader->SaveManifest("manifest_hall.dat", manifest(1, {"shared.bundle"}));
    // Version 1 named a, sub/c, c2 and shared; version 2 names a and b. That leaves sub/c, c2 and
    // shared as candidates, and shared is spared because the hall manifest names it. For c2 only
    // the partial file and its validator exist, and both go.
    downloader->SaveManifest("manifest_app.dat", manifest(2, {"a.bundle", "b.bundle"}));
    for (auto [file, kept] : std::vector<std::pair<std::string, bool>>{{"a.bundle", true},
                                                                        {"b.bundle", true},
                                                                        {"sub/c.bundle", false},
                                                                        {"c2.bundle.tmp", false},
                                                                        {"c2.bundle.tmp.validator", false},
                                                                        {"shared.bundle", true},  // hall names it
                                                                        {"keep-me.txt", true}}) {  // no manifest's
        EXPECT_EQ(fs::exists(Target(file)), kept) << file;
    }
    // The backup is kept although sub/c.bundle, which it names, is now gone, so a backup manifest
    // does not promise that its bundles are present.
    EXPECT_EQ(framework::BundleManifest::Load(Target("manifest_app.dat.bak")).Version(), 1);
}

TEST_F(SaveManifestTest, FileSystemFailuresThrowAndKeepWhatWasDone) {
    EXPECT_THROW(downloader->SaveManifest("manifest_app.dat", nullptr), engine::ArgumentNullException);

    // The folder cannot be made: a file stands where it should be.
    dir.Write("persist/bundles/blocked", "a file, not a folder");
    // Written as try and catch because the message is checked as well as the type; ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        downloader->SaveManifest("blocked/manifest_app.dat", Manifest(1));
        ADD_FAILURE() << "no error";
    } catch (const engine::IOException& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create folder"), std::string::npos) << e.what();
    }

    // The write fails after the backup copy: the backup stays and the
    // installed manifest is unchanged.
    downloader->SaveManifest("manifest_app.dat", Manifest(1));
    fs::create_directories(Target("manifest_app.dat.tmp"));  // the write's own file cannot be opened
    EXPECT_THROW(downloader->SaveManifest("manifest_app.dat", Manifest(2)), engine::IOException);
    EXPECT_EQ(framework::BundleManifest::Load(Target("manifest_app.dat")).Version(), 1);
    // A first save makes no backup, so this version 1 copy can only have been made by the second
    // save, before its write failed.
    EXPECT_EQ(framework::BundleManifest::Load(Target("manifest_app.dat.bak")).Version(), 1);
}

}  // namespace
