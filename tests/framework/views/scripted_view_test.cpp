// Scripted views and windows with a native script: which moments reach the
// script and in what order, one script per clone, and where a script's
// errors go. (The Lua scripts behind the same contract are tested with the
// bindings.)
#include <gtest/gtest.h>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "framework/views/parameter_bundle.hpp"
#include "framework/views/scripted_view.hpp"
#include "template_view_locator.hpp"
#include "views_fixture.hpp"

using namespace framework;
using Log = std::vector<std::string>;

namespace {

// Records every moment as "<module>:<moment>" (the create moment with the
// bundle's "user"), and raises for the moments it is told to fail.
class RecordingScript : public IViewScript {
public:
    // Takes the failing list by value, so a script keeps the list as it was when the script was
    // made. A test must set it before the window's first moment.
    RecordingScript(std::string module, std::shared_ptr<Log> log, std::vector<ViewMoment> failing)
        : module_(std::move(module)), log_(std::move(log)), failing_(std::move(failing)) {}
    // The entry is logged before the throw, so a failing moment still appears in the log. A create
    // moment without a bundle reads "create(-)", one with user "ann" reads "create(ann)".
    void Run(ViewMoment moment, UIView&, const ParameterBundle* bundle) override {
        std::string entry = module_ + ":" + ViewMomentName(moment);
        if (moment == ViewMoment::Create) entry += "(" + (bundle ? bundle->Get<std::string>("user") : "-") + ")";
        log_->push_back(entry);
        if (std::find(failing_.begin(), failing_.end(), moment) != failing_.end())
            throw engine::InvalidOperationException(entry + " failed");
    }

private:
    std::string module_;
    // Shared by all scripts of a test and by the factory, which puts their entries into one
    // sequence and lets tests check the order across windows.
    std::shared_ptr<Log> log_;
    std::vector<ViewMoment> failing_;
};

class ScriptedViewTest : public viewtest::ViewsTest {
protected:
    ScriptedViewTest() {
        // Runs when a view first needs its script, not when it is loaded. It reads the failing
        // list at that time and logs a "make" entry, which shows when and for which object a
        // script came to be.
        SetViewScriptFactory([this](UIView& view, const std::string& module) {
            log->push_back("make " + module + " for " + view.gameObject()->Name());
            return std::make_shared<RecordingScript>(module, log, failing);
        });
        locator->Add("Login", R"({"name": "Login", "components": [{"type": "LuaWindow", "fields": {"luaModule": "ui.login"}}],
                                  "children": [{"name": "Avatar", "components": [{"type": "LuaView", "fields": {"luaModule": "ui.avatar"}}]}]})");
        // Keeps only errors and exceptions, so ordinary log output cannot upset the checks on the
        // error count.
        logHandle = engine::Debug::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Exception || type == engine::LogType::Error) errors.push_back(text);
        });
    }
    // The listener and the factory both capture this fixture and are held outside it. Left in
    // place, they would be called on a destroyed object by a later test.
    ~ScriptedViewTest() override {
        engine::Debug::RemoveListener(logHandle);
        SetViewScriptFactory(nullptr);
    }
    std::shared_ptr<ScriptedWindow> LoadLogin() { return locator->LoadWindow<ScriptedWindow>("Login"); }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::vector<ViewMoment> failing;
    Log errors;
    int logHandle = 0;
    std::shared_ptr<viewtest::TemplateViewLocator> locator = std::make_shared<viewtest::TemplateViewLocator>();
};

}  // namespace

TEST_F(ScriptedViewTest, WindowMomentsReachItsScriptInOrder) {
    auto w = LoadLogin();
    ASSERT_TRUE(w);
    EXPECT_TRUE(log->empty()) << "loading runs no script";
    ParameterBundle bundle;
    bundle.Put("user", "ann");
    w->Create(&bundle);
    w->SetDataContext(std::make_shared<ViewModelBase>());
    ASSERT_FALSE(w->Show(true)->IsFailed());
    w->Hide(true);
    w->Show(true);
    // Dismissing a visible window hides it first, which is why a second "hide" precedes "dismiss"
    // in the expected log.
    w->Dismiss(true);
    // The destroy moment belongs to the expected sequence, so a frame passes before the log is
    // compared.
    eng.Step();
    EXPECT_EQ(*log, (Log{"make ui.login for Login", "ui.login:create(ann)", "ui.login:dataContextChanged",
                         "ui.login:show", "ui.login:hide", "ui.login:show", "ui.login:hide", "ui.login:dismiss",
                         "ui.login:destroy"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ScriptedViewTest, EachCloneMakesItsOwnScriptAndUnusedOnesMakeNone) {
    auto a = LoadLogin();
    auto b = LoadLogin();
    auto unused = LoadLogin();
    // Show without an earlier Create creates the window itself, hence "create(-)" before "show".
    // The second window is only created and so logs no "show".
    a->Show(true);
    b->Create();
    auto* avatar = a->gameObject()->transform()->GetChild(0)->gameObject()->GetComponent<ScriptedView>();
    ASSERT_TRUE(avatar);
    // This is the nested view's first moment, and it is enough to make the script. No create
    // moment is logged for it.
    avatar->SetDataContext(std::make_shared<ViewModelBase>());
    engine::Engine::Destroy(unused->gameObject());
    a->Dismiss(true);
    eng.Step();
    // The unused clone and the template never make one; the view under the
    // dismissed window ends its own script.
    EXPECT_EQ(*log, (Log{"make ui.login for Login", "ui.login:create(-)", "ui.login:show", "make ui.login for Login",
                         "ui.login:create(-)", "make ui.avatar for Avatar", "ui.avatar:dataContextChanged",
                         "ui.login:hide", "ui.login:dismiss", "ui.login:destroy", "ui.avatar:destroy"}));
}

TEST_F(ScriptedViewTest, ScriptErrorsReachTheCallerOrTheResultOrTheLog) {
    // The list is replaced between the two windows. Each script copies it when made, so the first
    // fails only on create and the second on show, dismiss and destroy.
    failing = {ViewMoment::Create};
    auto w = LoadLogin();
    EXPECT_THROW(w->Create(), engine::InvalidOperationException);

    failing = {ViewMoment::Show, ViewMoment::Dismiss, ViewMoment::Destroy};
    auto shown = LoadLogin();
    // Show has a result to carry the error, so it neither throws nor logs. Dismiss and destroy
    // below have no such path here, and their errors go to the log.
    auto result = shown->Show(true);
    ASSERT_TRUE(result->IsFailed());
    EXPECT_TRUE(errors.empty());
    shown->Dismiss(true);
    eng.Step();
    // The window still goes; both errors are in the log.
    EXPECT_TRUE(shown->Dismissed());
    EXPECT_FALSE(global->Contains(*shown));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("ui.login:dismiss failed"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("ui.login:destroy failed"), std::string::npos) << errors[1];
}

TEST_F(ScriptedViewTest, WithoutAScriptingLayerAModuleCannotRunButNoModuleIsAPlainWindow) {
    SetViewScriptFactory(nullptr);
    auto w = LoadLogin();
    try {
        w->Create();
        ADD_FAILURE() << "no error";
    } catch (const engine::InvalidOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("\"ui.login\""), std::string::npos) << e.what();
    }
    // Built without a module name, so no factory is needed and the window goes through its moments
    // like an ordinary one.
    auto plain = MakeWindow<ScriptedWindow>();
    plain->Create();
    EXPECT_FALSE(plain->Show(true)->IsFailed());
    plain->Dismiss(true);
    EXPECT_TRUE(plain->Dismissed());
}
