/*
 * Checks that a localization package loads alike from a plain folder, a zip and a zip holding it
 * under a prefix. A test describes its documents in a LocalizationPackage, the fixture writes them
 * out in the layout under test and builds a provider on the result, and a helper steps the engine
 * until the load ends. The helpers then hand back either the merged table or the text of the
 * exception, so the test bodies hold only package contents and expectations. A load runs over
 * engine frames, so it must be stepped to its end before its result is read.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "framework/localization/xml_localization_data_provider.hpp"
#include "localization_package.hpp"

using namespace framework;
using namespace ferlow_test;  // the package builders and StepUntilDone

namespace {

enum class Layout { Folder, Zip, ZipUnderPrefix };

// default, zh and zh-CN each override some keys of the folder before them.
LocalizationPackage LayeredPackage() {
    // The default folder yields five keys: greeting, farewell, max, ui.title and ui.ok. The other
    // folders only redefine some of these, so a merged table keeps the same count. The upper-case
    // extension of zh-CN/ui.XML is deliberate: the file must still be taken as a document, while
    // notes.txt must not.
    LocalizationPackage pkg;
    pkg.Doc("default/a.xml", Resources(Str("greeting", "Hello") + Str("farewell", "Bye") + "<int name=\"max\">3</int>"))
        .Doc("default/b.xml", Resources("<group name=\"ui\">" + Str("title", "Title") + Str("ok", "OK") + "</group>"))
        .Doc("default/notes.txt", "not a document")
        .Doc("default/old/stale.xml", "<broken")  // only the folder's own files count
        .Doc("zh/ui.xml",
             Resources(Str("greeting", "你好") + "<group name=\"ui\">" + Str("title", "标题") + "</group>"))
        .Doc("zh-CN/ui.XML", Resources("<group name=\"ui\">" + Str("title", "标题（简体）") + "</group>"))
        .Doc("fr/ui.xml", Resources(Str("greeting", "Bonjour")));
    return pkg;
}

class XmlProviderLayouts : public ::testing::TestWithParam<Layout> {
protected:
    // Writes the package anew at each call, so documents must be added to pkg before this is
    // called.
    std::shared_ptr<XmlLocalizationDataProvider> Provider(const LocalizationPackage& pkg) {
        switch (GetParam()) {
            case Layout::Folder:
                return std::make_shared<XmlLocalizationDataProvider>(pkg.WriteFolder(), "LuaLocalizations");
            case Layout::Zip:
                return std::make_shared<XmlLocalizationDataProvider>(pkg.WriteZip(), "LuaLocalizations");
            // The entries are written with "game/" in front and the reader is rooted at "game", so
            // the provider sees the same relative paths as in the other layouts.
            case Layout::ZipUnderPrefix:
                return std::make_shared<XmlLocalizationDataProvider>(
                    PackageResources::FromZip(pkg.WriteZip("game/"), "game"), "LuaLocalizations");
        }
        return nullptr;
    }

    // For loads that should succeed. An unfinished load gives a null table rather than reading a
    // result that is not there, so callers check the pointer before using it.
    LocalizationTablePtr LoadOk(XmlLocalizationDataProvider& provider, const std::string& culture) {
        auto r = provider.Load(CultureInfo(culture));
        StepUntilDone(eng_, *r);
        EXPECT_TRUE(r->IsDone()) << culture;
        if (!r->IsDone()) return nullptr;
        return r->Get();
    }

    // The message of the E that loading `culture` fails with.
    template <class E>
    std::string FailureOf(XmlLocalizationDataProvider& provider, const std::string& culture) {
        auto r = provider.Load(CultureInfo(culture));
        StepUntilDone(eng_, *r);
        EXPECT_TRUE(r->IsFailed()) << culture;
        // Get rethrows the failure of the load. An exception of a type other than E is not caught
        // here and fails the calling test, so the type is checked along with the text. If nothing
        // is thrown, the empty string returned makes the caller's searches fail too.
        try {
            r->Get();
            ADD_FAILURE() << "loading " << culture << " did not fail";
        } catch (const E& e) {
            return e.what();
        }
        return {};
    }

    engine::Engine eng_;
};

}  // namespace

TEST_P(XmlProviderLayouts, DefaultThenParentThenCultureFolderOverride) {
    auto pkg = LayeredPackage();
    auto provider = Provider(pkg);
    struct Case {
        std::string culture, greeting, title;
    };
    // Each row follows one fallback chain. For zh-CN the title is set in default, then zh, then
    // zh-CN, and the last one wins, while the greeting stops at zh because zh-CN does not define
    // it.
    const Case cases[] = {
        {"", "Hello", "Title"},
        {"zh-CN", "你好", "标题（简体）"},
        {"zh-TW", "你好", "标题"},  // no zh-TW folder: the parent's entries
        {"fr", "Bonjour", "Title"},
        {"de", "Hello", "Title"},  // no folder at all: default only
    };
    // One provider serves all the cultures in turn, so entries of an earlier load must not leak
    // into a later one: "fr" comes after the two Chinese cultures and still expects the default
    // title.
    for (const auto& c : cases) {
        auto t = LoadOk(*provider, c.culture);
        ASSERT_TRUE(t) << c.culture;
        EXPECT_EQ(t->GetString("greeting"), c.greeting) << c.culture;
        EXPECT_EQ(t->GetString("ui.title"), c.title) << c.culture;
        EXPECT_EQ(t->GetString("farewell"), "Bye") << c.culture;
        EXPECT_EQ(t->GetInt("max"), 3) << c.culture;
        // Overriding replaces an entry instead of adding one, and the stray files contribute
        // nothing, so the count stays at five for every culture.
        EXPECT_EQ(t->Count(), 5u) << c.culture;
    }
}

TEST_P(XmlProviderLayouts, MissingDefaultFolderFailsNamingIt) {
    LocalizationPackage pkg;
    pkg.Doc("en/ui.xml", Resources(Str("a", "x")));
    // The "en" folder exists here, yet the load must fail: default is required even when the
    // culture has its own folder. The temporary provider lives until the end of this statement,
    // which covers the whole load.
    const std::string msg = FailureOf<engine::DirectoryNotFoundException>(*Provider(pkg), "en");
    EXPECT_NE(msg.find("The localization folder \"default\" is missing: "), std::string::npos) << msg;
    EXPECT_NE(msg.find("Resources/LuaLocalizations/default"), std::string::npos) << msg;
}

TEST_P(XmlProviderLayouts, MalformedDocumentFailsNamingTheFile) {
    auto pkg = LayeredPackage();
    // The second string element is still open when the root's closing tag comes, which is what the
    // parser reports as a tag mismatch.
    pkg.Doc("zh-CN/z_broken.xml", "<resources>\n  <string name=\"a\">x</string>\n  <string name=\"b\">\n</resources>");
    auto provider = Provider(pkg);
    const std::string msg = FailureOf<engine::FormatException>(*provider, "zh-CN");
    EXPECT_NE(msg.find("Resources/LuaLocalizations/zh-CN/z_broken.xml: malformed XML at offset"), std::string::npos)
        << msg;
    EXPECT_NE(msg.find("Start-end tags mismatch"), std::string::npos) << msg;
    // Cultures that do not read the broken folder still load.
    EXPECT_TRUE(LoadOk(*provider, "fr"));
}

TEST_P(XmlProviderLayouts, KeyDefinedInTwoDocumentsOfOneFolderFailsNamingBoth) {
    auto pkg = LayeredPackage();
    pkg.Doc("default/c.xml", Resources(Str("farewell", "Later")));
    // There is no "en" folder in this package, so the clash arises within default alone. The same
    // key in two folders is an override, but in two documents of one folder it is an error,
    // reported against c.xml with a.xml as the earlier definition.
    const std::string msg = FailureOf<engine::FormatException>(*Provider(pkg), "en");
    EXPECT_NE(msg.find("default/c.xml: duplicate key \"farewell\" (also defined in "), std::string::npos) << msg;
    EXPECT_NE(msg.find("default/a.xml)"), std::string::npos) << msg;
}

// Reading a zipped package may take frames; the load still ends in a bounded number of them.
TEST_P(XmlProviderLayouts, LoadReadsOneDocumentPerFrame) {
    auto pkg = LayeredPackage();
    auto provider = Provider(pkg);
    // The four are default/a.xml, default/b.xml, zh/ui.xml and zh-CN/ui.XML. One is read at the
    // start, which leaves three for the frames counted below.
    auto r = provider->Load(CultureInfo("zh-CN"));
    EXPECT_FALSE(r->IsDone());  // four documents: more than the starting step
    int frames = StepUntilDone(eng_, *r);
    ASSERT_TRUE(r->IsDone());
    EXPECT_FALSE(r->IsFailed());
    EXPECT_LE(frames, 3);  // the first document in the starting step, one more per frame
}

INSTANTIATE_TEST_SUITE_P(Package, XmlProviderLayouts,
                         ::testing::Values(Layout::Folder, Layout::Zip, Layout::ZipUnderPrefix),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Layout::Folder: return std::string("Folder");
                                 case Layout::Zip: return std::string("Zip");
                                 case Layout::ZipUnderPrefix: return std::string("ZipUnderPrefix");
                             }
                             return std::string("?");
                         });

// Not parameterized, since neither root is a usable package in any layout. Constructing the
// provider must not throw; the fault shows up in the result of the load, with the same exception
// type for a missing path and for a file that is no zip.
TEST(XmlLocalizationDataProvider, PackageRootThatIsNeitherFolderNorZipFailsTheLoad) {
    engine::Engine eng;
    ferlow_test::TempDir dir;
    std::string notZip = dir.Write("pkg.zip", "plain text");
    for (const std::string& root : {(dir / "absent").string(), notZip}) {
        XmlLocalizationDataProvider provider(root, "LuaLocalizations");
        auto r = provider.Load(CultureInfo("en"));
        StepUntilDone(eng, *r);
        ASSERT_TRUE(r->IsFailed()) << root;
        EXPECT_THROW(r->Get(), engine::DirectoryNotFoundException) << root;
    }
}
