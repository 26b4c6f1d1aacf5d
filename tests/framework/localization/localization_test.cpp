/*
 * Runs the localization against real documents on disk, from the adding of a provider to the
 * lookup of an entry. Each test has its own engine and package, and apart from the last one its
 * own Localization. Loading is asynchronous: a call hands back a result, and the engine must be
 * stepped until it is done. The tests therefore look at the state both before and after those
 * frames, since old entries must stay readable until the new ones are complete.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "framework/localization/locale.hpp"
#include "framework/localization/localization.hpp"
#include "framework/localization/xml_localization_data_provider.hpp"
#include "framework/routine.hpp"
#include "localization_package.hpp"

using namespace framework;
using namespace ferlow_test;  // the package builders and StepUntilDone

namespace {

// Two documents per culture, so every load takes a frame.
LocalizationPackage GamePackage() {
    LocalizationPackage pkg;
    pkg.Doc("default/a.xml", Resources(Str("greeting", "Hello") + "<int name=\"lives\">3</int>"))
        .Doc("default/b.xml", Resources(Str("title", "Game")))
        .Doc("zh-CN/a.xml", Resources(Str("greeting", "你好")))
        .Doc("zh-CN/b.xml", Resources(Str("title", "游戏")))
        .Doc("fr/a.xml", Resources(Str("greeting", "Bonjour")))
        .Doc("fr/b.xml", "<resources><string name=\"title\">Jeu</resources>");  // malformed
    return pkg;
}

class LocalizationTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so the package exists before
    // WriteFolder is called on it. Moving `root_` above `pkg_` would break that.
    LocalizationTest() : loc_(Localization::Create()), root_(pkg_.WriteFolder()) {}

    std::shared_ptr<XmlLocalizationDataProvider> Provider(const std::string& root) {
        return std::make_shared<XmlLocalizationDataProvider>(root, "LuaLocalizations");
    }
    // Get rethrows the error of a failed load, so a test that awaits one fails there. Tests that
    // expect a failure step the engine themselves.
    void Await(const AsyncResultPtr<void>& r) {
        StepUntilDone(eng_, *r);
        ASSERT_TRUE(r->IsDone());
        r->Get();
    }

    engine::Engine eng_;
    LocalizationPackage pkg_ = GamePackage();
    std::shared_ptr<Localization> loc_;
    std::string root_;
};

}  // namespace

TEST_F(LocalizationTest, AddedProviderLoadsTheCurrentCultureBeforeItsResultCompletes) {
    // The culture is chosen while there is no provider yet; the one added next has to load for
    // this culture and not for the default.
    loc_->SetCulture(CultureInfo("zh-CN"));
    auto added = loc_->AddDataProvider(Provider(root_));
    EXPECT_FALSE(added->IsDone());
    EXPECT_FALSE(loc_->Contains("greeting"));
    Await(added);
    EXPECT_EQ(loc_->Get("greeting"), "你好");
    EXPECT_EQ(loc_->GetString("title"), "游戏");
    // zh-CN has no "lives", so the value comes from the default documents, which are loaded along
    // with the culture's own.
    EXPECT_EQ(loc_->GetInt("lives"), 3);
    EXPECT_EQ(loc_->Get("absent"), std::nullopt);
    EXPECT_EQ(loc_->GetString("absent", "-"), "-");
}

TEST_F(LocalizationTest, CultureChangeReloadsAndSwitchesEntriesOnlyOnceLoaded) {
    Await(loc_->AddDataProvider(Provider(root_)));
    std::vector<std::string> seen;  // culture and entry as the listener finds them
    // The listener looks up an entry itself. Were it called before the entries are switched, it
    // would record "Hello" next to zh-CN.
    loc_->AddCultureChangedListener(
        [&](const CultureInfo& c) { seen.push_back(c.Name() + ":" + loc_->GetString("greeting")); });

    auto changed = loc_->SetCulture(CultureInfo("zh-CN"));
    // The culture is reported as changed at once, while the entries follow when the load is done.
    // Between the two, the name and the texts belong to different cultures.
    EXPECT_EQ(loc_->Culture().Name(), "zh-CN");
    EXPECT_FALSE(changed->IsDone());
    EXPECT_EQ(loc_->GetString("greeting"), "Hello");  // no half-loaded culture meanwhile
    EXPECT_TRUE(seen.empty());
    Await(changed);
    EXPECT_EQ(loc_->GetString("title"), "游戏");
    EXPECT_EQ(seen, std::vector<std::string>{"zh-CN:你好"});

    Await(loc_->SetCulture(CultureInfo("")));
    EXPECT_EQ(loc_->GetString("title"), "Game");
    // The empty culture has an empty name, so nothing stands before the colon.
    EXPECT_EQ(seen.back(), ":Hello");

    auto same = loc_->SetCulture(CultureInfo(""));
    EXPECT_TRUE(same->IsDone());
    EXPECT_EQ(seen.size(), 2u);  // setting the culture it has is no change
}

TEST_F(LocalizationTest, FailedReloadKeepsThePreviousCultureAndEntries) {
    Await(loc_->SetCulture(CultureInfo("zh-CN")));
    Await(loc_->AddDataProvider(Provider(root_)));
    std::vector<std::string> warnings;
    int h = engine::Debug::AddListener([&](const std::string& text, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Warning) warnings.push_back(text);
    });
    int notified = 0;
    loc_->AddCultureChangedListener([&](const CultureInfo&) { ++notified; });

    auto changed = loc_->SetCulture(CultureInfo("fr"));
    StepUntilDone(eng_, *changed);
    // Removed before the first ASSERT, which would leave the test on failure: the listener refers
    // to a local vector and must not outlive it.
    engine::Debug::RemoveListener(h);
    ASSERT_TRUE(changed->IsFailed());
    EXPECT_THROW(changed->Get(), engine::FormatException);
    // The culture had been switched when the change was asked for, so a failed load has to set it
    // back as well as keep the entries.
    EXPECT_EQ(loc_->Culture().Name(), "zh-CN");
    EXPECT_EQ(loc_->GetString("greeting"), "你好");
    EXPECT_EQ(notified, 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("fr/b.xml"), std::string::npos) << warnings[0];

    Await(loc_->SetCulture(CultureInfo("")));  // the provider still serves other cultures
    EXPECT_EQ(loc_->GetString("greeting"), "Hello");
}

// No frame passes between the three requests, so the first two are overtaken before they can
// finish. Their results still complete, and without an error, even for fr-CA, which falls back to
// the malformed fr document. Listeners hear of the final culture once.
TEST_F(LocalizationTest, ChangeDuringAReloadSupersedesIt) {
    Await(loc_->AddDataProvider(Provider(root_)));
    std::vector<std::string> notified;
    loc_->AddCultureChangedListener([&](const CultureInfo& c) { notified.push_back(c.Name()); });

    auto first = loc_->SetCulture(CultureInfo("zh-CN"));
    auto second = loc_->SetCulture(CultureInfo("fr-CA"));  // fr: broken
    auto third = loc_->SetCulture(CultureInfo("zh-CN"));
    for (int i = 0; i < 20 && !(first->IsDone() && third->IsDone()); ++i) eng_.Step();
    for (const auto& r : {first, second, third}) {
        ASSERT_TRUE(r->IsDone());
        EXPECT_FALSE(r->IsFailed());
    }
    EXPECT_EQ(loc_->Culture().Name(), "zh-CN");
    EXPECT_EQ(loc_->GetString("greeting"), "你好");
    EXPECT_EQ(notified, std::vector<std::string>{"zh-CN"});
}

TEST_F(LocalizationTest, LaterProvidersOverrideEarlierOnesUntilRemoved) {
    LocalizationPackage patch;
    patch.Doc("default/patch.xml", Resources(Str("title", "Game II") + "<bool name=\"beta\">true</bool>"));
    auto base = Provider(root_);
    auto extra = Provider(patch.WriteZip());
    Await(loc_->AddDataProvider(base));
    Await(loc_->AddDataProvider(extra));
    EXPECT_EQ(loc_->GetString("title"), "Game II");
    EXPECT_EQ(loc_->GetString("greeting"), "Hello");
    EXPECT_TRUE(loc_->GetBool("beta"));

    Await(loc_->SetCulture(CultureInfo("zh-CN")));  // reloads both; the patch has no zh-CN folder
    // The order of providers outweighs the culture: the patch's default title wins over the base's
    // zh-CN title. The greeting, which the patch lacks, comes from the base.
    EXPECT_EQ(loc_->GetString("title"), "Game II");
    EXPECT_EQ(loc_->GetString("greeting"), "你好");

    EXPECT_TRUE(loc_->RemoveDataProvider(extra));
    EXPECT_FALSE(loc_->RemoveDataProvider(extra));
    // No frame is stepped after the removal: the base's title, hidden until now, is back at once.
    EXPECT_EQ(loc_->GetString("title"), "游戏");
    EXPECT_FALSE(loc_->Contains("beta"));
}

TEST_F(LocalizationTest, ProviderWhoseLoadFailsIsDroppedWithTheReason) {
    // A folder without any documents in it, so the load fails for want of the directory.
    ferlow_test::TempDir empty;
    auto broken = Provider(empty.str());
    auto added = loc_->AddDataProvider(broken);
    StepUntilDone(eng_, *added);
    ASSERT_TRUE(added->IsFailed());
    EXPECT_THROW(added->Get(), engine::DirectoryNotFoundException);
    // Dropped: a culture change does not try it again, and it can be added anew.
    Await(loc_->SetCulture(CultureInfo("zh-CN")));
    EXPECT_FALSE(loc_->RemoveDataProvider(broken));
}

TEST_F(LocalizationTest, AddingNoProviderOrTheSameOneTwiceThrows) {
    // Both misuses throw from the call itself and not through the returned result.
    EXPECT_THROW(loc_->AddDataProvider(nullptr), engine::ArgumentNullException);
    auto p = Provider(root_);
    Await(loc_->AddDataProvider(p));
    EXPECT_THROW(loc_->AddDataProvider(p), engine::InvalidOperationException);
}

// The start-up's use: the system language's culture, then the package's
// documents (here a zipped package), awaited inside a routine.
TEST_F(LocalizationTest, CurrentLocalizationLoadsAZippedPackageForTheSystemLanguage) {
    auto savedLanguage = engine::Application::systemLanguage();
    engine::Application::SetSystemLanguage(engine::SystemLanguage::ChineseSimplified);
    std::string zip = pkg_.WriteZip();

    auto loc = Localization::Current();
    // Repeated calls give the same object, so what is changed here would reach later users; the
    // provider, the culture and the system language are all put back at the end.
    EXPECT_EQ(loc, Localization::Current());
    auto provider = Provider(zip);
    auto done = MakeResult<void>();
    // The coroutine reaches its captures through this lambda object, so the lambda is kept in a
    // variable that lives until the routine has finished.
    auto startup = [&]() -> Routine {
        // The result is not awaited: with the culture set first, awaiting the provider is enough
        // to have its entries.
        loc->SetCulture(Locale::GetCultureInfoByLanguage(engine::Application::systemLanguage()));
        co_await loc->AddDataProvider(provider);
        done->SetResult();
    };
    RoutineRunner::Instance().StartBound(startup(), done);
    Await(done);
    EXPECT_EQ(loc->Culture().Name(), "zh-CN");
    EXPECT_EQ(loc->GetString("title"), "游戏");

    loc->RemoveDataProvider(provider);
    Await(loc->SetCulture(CultureInfo()));
    engine::Application::SetSystemLanguage(savedLanguage);
}
