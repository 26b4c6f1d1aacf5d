// Framework.Localization's culture listeners from Lua, over a localisation of
// the test's own reading real XML documents: each change is heard once its
// entries are in place, a listener that raises is logged and the others and
// the change go on, a removed one hears nothing more.
#include "bindings_fixture.hpp"

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "framework/localization/localization.hpp"
#include "framework/localization/xml_localization_data_provider.hpp"
#include "support/temp_dir.hpp"

namespace {

// Keeps an engine and a localisation of its own and steps that engine by hand in Await. The key
// hello reads Hello in the default entries and 你好 in the zh-CN ones, so its text tells which set
// is in place.
class LocalizationBindingTest : public BindingsTest {
protected:
    void SetUp() override {
        BindingsTest::SetUp();
        dir.Write("pkg/Resources/LuaLocalizations/default/s.xml", R"(<resources><string name="hello">Hello</string></resources>)");
        dir.Write("pkg/Resources/LuaLocalizations/zh-CN/s.xml", R"(<resources><string name="hello">你好</string></resources>)");
        Await(loc->AddDataProvider(
            std::make_shared<framework::XmlLocalizationDataProvider>((dir.path() / "pkg").string(), "LuaLocalizations")));
        Env().Globals().Set("loc", loc);
        // The listener captures this fixture, so TearDown has to remove it by its handle before
        // the fixture is destroyed.
        handle = engine::Debug::AddListener([this](const std::string& text, const std::string&, engine::LogType) {
            logs.push_back(text);
        });
    }
    void TearDown() override {
        engine::Debug::RemoveListener(handle);
        BindingsTest::TearDown();
    }
    // Steps the engine at most 50 times, so a result that never completes fails the test instead
    // of hanging it. A failed assertion returns from Await alone; its caller goes on.
    void Await(const framework::AsyncResultPtr<void>& r) {
        for (int i = 0; i < 50 && !r->IsDone(); ++i) eng.Step();
        ASSERT_TRUE(r->IsDone());
        r->Get();
    }
    void SetCulture(const char* name) { Await(loc->SetCulture(framework::CultureInfo(name))); }

    ferlow_test::TempDir dir;
    engine::Engine eng;
    std::shared_ptr<framework::Localization> loc = framework::Localization::Create();
    std::vector<std::string> logs;
    int handle = 0;
};

TEST_F(LocalizationBindingTest, ListenersHearEachChangeAfterItsEntries) {
    Run(R"(
        heard = {}
        broken = loc:AddCultureChanged(function() error('listener broke') end)
        token = loc:AddCultureChanged(function(name) heard[#heard + 1] = name .. ' ' .. loc:Get('hello') end))");
    SetCulture("zh-CN");
    // One entry, already with the Chinese text: the recording listener ran once although the one
    // registered before it raises.
    EXPECT_EQ(Eval<std::string>("return table.concat(heard, ',')"), "zh-CN 你好");
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) { return l.find("listener broke") != std::string::npos; }));
    EXPECT_EQ(Eval<int>("return loc:AddCultureChanged(nil)"), 0);

    Run("loc:RemoveCultureChanged(token)");
    // No en entries were written, so hello comes from the default ones. heard still holds just the
    // zh-CN entry because its listener is gone.
    SetCulture("en");
    EXPECT_EQ(Eval<std::string>("return table.concat(heard, ',') .. ' ' .. loc:Get('hello')"), "zh-CN 你好 Hello");
}

}  // namespace
