// Remaking the live views of a template after its file changed: templates
// written to disk, built into a bundle, changed and built again, read
// through a real resource service. Views keep their place, active state and
// data context; windows their manager, order, visibility, create bundle and
// handlers; a template that no longer fits keeps the old view.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/main_thread.hpp"
#include "engine/scene.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "framework/context.hpp"
#include "framework/routine.hpp"
#include "framework/views/alert_dialog_window.hpp"
#include "framework/views/register_view_components.hpp"
#include "framework/views/scripted_view.hpp"
#include "framework/views/view_script.hpp"
#include "framework/views/window.hpp"
#include "framework/views/window_manager.hpp"
#include "support/temp_dir.hpp"
#include "ui/ferlow_ui_view_locator.hpp"
#include "ui/view_rebuild.hpp"
#include "view_bundles.hpp"

namespace {

using framework::UIView;
using framework::Window;

constexpr const char* kCard = "Assets/UI/Card.prefab";
constexpr const char* kPane = "Assets/UI/Pane.prefab";
constexpr const char* kAlert = "Assets/UI/Alert.prefab";

// Builds a root with one component and one child. The child's name marks the template's version: a
// tree made with "Old" and one made with "New" are told apart by Has. The strings go into the JSON
// unescaped, so they must hold no quotes.
std::string Tree(const std::string& name, const std::string& component, const std::string& child) {
    return R"({"id": 1, "name": ")" + name + R"(", "components": [{"type": ")" + component +
           R"("}], "children": [{"id": 2, "name": ")" + child + R"("}]})";
}

// Each test gets its own content folder, because the tests rewrite templates and build them again.
class ViewRebuildTest : public ::testing::Test {
protected:
    ViewRebuildTest() {
        engine::MainThread::Bind();
        framework::RegisterViewComponents();
        engine::RegisterUiComponents();
        global = engine::GameObject::Create("Canvas", scene.get())->AddComponent<framework::GlobalWindowManager>();
        Write(kCard, Tree("Card", "UIView", "Old"));
        Write(kPane, Tree("Pane", "Window", "Old"));
        Write(kAlert, Tree("Alert", "AlertDialogWindow", "Old"));
        // The templates and this file must be on disk before Build runs in the next statement. The
        // pattern takes in all three templates, so they share the bundle "ui" that Change unloads.
        viewbundles::WriteText(dir.path() / "content/content.json", R"({"version": 1, "module": "app", "bundles": [
            {"name": "ui", "assets": ["Assets/UI/*.prefab"]}]})");
        resources = viewbundles::MakeResources(Build());
        Container().Register<framework::ResourceService>(resources);
        // A static switch, turned on before any test body loads a view: RebuildViews finds its
        // targets among the remembered clones.
        Script::FerlowUIViewLocator::RememberClones(true);
    }
    ~ViewRebuildTest() override {
        Script::FerlowUIViewLocator::RememberClones(false);
        // Leftover routines and queued calls are dealt with here, while the engine, scene and
        // service they may refer to are still alive; members are destroyed after this body.
        framework::RoutineRunner::Instance().Clear();
        engine::MainThreadQueue::Instance().Drain();
        Container().Unregister<framework::ResourceService>();
    }
    static framework::ServiceContainer& Container() { return framework::Context::GetApplicationContext().GetContainer(); }

    void Write(const std::string& path, const std::string& json) { viewbundles::WriteText(dir.path() / "content" / path, json); }
    std::filesystem::path Build() {
        return framework::BuildContent(dir.path() / "content/content.json", dir.path() / "out", "", "").ManifestPath;
    }
    // The template's file changes: built again, its bundle given back.
    void Change(const std::string& path, const std::string& json) {
        // Rewrites one template and leaves the live views alone; a test must call RebuildViews
        // afterwards. The service made in the constructor stays in use, so the path returned by
        // Build is not needed.
        Write(path, json);
        Build();
        // Comes after the build, so that the next load opens the new file rather than being served
        // from the bundle already loaded.
        resources->UnloadBundle("ui");
    }
    static bool Has(const engine::GameObject& go, const std::string& child) { return go.transform()->Find(child) != nullptr; }

    // Declared first and so destroyed last, which keeps the bundle files on disk until the engine
    // and the resource service are gone.
    ferlow_test::TempDir dir;
    engine::Engine eng;
    std::shared_ptr<engine::Scene> scene = eng.CreateScene("Main");
    std::shared_ptr<framework::GlobalWindowManager> global;
    std::shared_ptr<framework::ResourceService> resources;
    Script::FerlowUIViewLocator locator;
};

TEST_F(ViewRebuildTest, ViewsAreRemadeWhereTheyStoodWithTheirActiveStateAndDataContext) {
    auto parent = engine::GameObject::Create("Parent", scene.get());
    engine::GameObject::Create("First", scene.get())->transform()->SetParent(parent->transform(), false);
    auto active = locator.LoadView(kCard);
    auto hidden = locator.LoadView(kCard);
    engine::GameObject::Create("Last", scene.get())->transform()->SetParent(parent->transform(), false);
    active->transform()->SetParent(parent->transform(), false);
    // Index 1 puts the view between First at 0 and Last, which moves to 2. A successor merely
    // appended to the parent would fail the checks below.
    active->transform()->SetSiblingIndex(1);
    active->gameObject()->SetActive(true);
    auto model = std::make_shared<int>(7);
    active->SetDataContext(framework::ObjectRef(model));
    eng.Step();

    Change(kCard, Tree("Card", "UIView", "New"));
    auto result = Script::RebuildViews(locator, kCard);
    EXPECT_EQ(result.rebuilt, 2);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_TRUE(active->gameObject()->IsDestroyed());
    EXPECT_TRUE(hidden->gameObject()->IsDestroyed());

    // Looked up before the next Step: the successor already holds index 1 although the destroyed
    // view has not left the tree yet. That is why the child count is checked after the Step.
    auto* remade = parent->transform()->GetChild(1)->gameObject();
    EXPECT_EQ(remade->Name(), "Card");
    EXPECT_TRUE(Has(*remade, "New"));
    EXPECT_FALSE(Has(*remade, "Old"));
    EXPECT_TRUE(remade->activeSelf());
    // Compares pointers, so a copy of the model holding the same 7 would fail.
    EXPECT_EQ(remade->GetComponent<UIView>()->DataContext().As<int>(), model);
    eng.Step();  // the old one leaves the tree at the end of the frame
    ASSERT_EQ(parent->transform()->childCount(), 3);
    EXPECT_EQ(parent->transform()->GetChild(1)->gameObject(), remade);
    EXPECT_EQ(parent->transform()->GetChild(2)->gameObject()->Name(), "Last");

    // The successors have replaced the old clones in the list and keep their order. The second was
    // never activated, so its successor must be inactive too.
    auto live = Script::FerlowUIViewLocator::LiveClones(kCard);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].get(), remade);
    EXPECT_FALSE(live[1]->activeSelf());
    EXPECT_TRUE(Has(*live[1], "New"));
}

TEST_F(ViewRebuildTest, ClonesAreRememberedOnlyWhileAskedAndOnlyWhileAlive) {
    // The fixture turned remembering on, so this view is loaded in a gap. Turning it on again does
    // not add the view afterwards.
    Script::FerlowUIViewLocator::RememberClones(false);
    auto unseen = locator.LoadView(kCard);
    EXPECT_TRUE(Script::FerlowUIViewLocator::LiveClones(kCard).empty());
    Script::FerlowUIViewLocator::RememberClones(true);
    // Many made and most destroyed again, as list rows come and go.
    std::vector<std::shared_ptr<UIView>> kept;
    // Keeps i = 0, 10, ..., 90, ten views, and destroys the other ninety. No frame is stepped in
    // this test, so destroyed clones must drop out of LiveClones at once, not at the end of a
    // frame.
    for (int i = 0; i < 100; ++i) {
        auto view = locator.LoadView(kCard);
        if (i % 10 == 0)
            kept.push_back(view);
        else
            engine::Engine::Destroy(view->gameObject());
    }
    auto live = Script::FerlowUIViewLocator::LiveClones(kCard);
    ASSERT_EQ(live.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(live[i].get(), kept[i]->gameObject());
    // One entry for the path, although ten clones of it are alive.
    EXPECT_EQ(Script::FerlowUIViewLocator::NamesWithLiveClones(), std::vector<std::string>{kCard});
    Change(kCard, Tree("Card", "UIView", "New"));
    EXPECT_EQ(Script::RebuildViews(locator, kCard).rebuilt, 10);
    EXPECT_FALSE(Has(*unseen->gameObject(), "New")) << "a view made while not remembering stays";
}

TEST_F(ViewRebuildTest, WindowsKeepTheirManagerPlaceVisibilityBundleAndHandlers) {
    // Three windows in different states: `shown` is created with a bundle and visible, `created`
    // is created but not shown, and `front` is made in code, so it belongs to no template and must
    // be left as it is.
    auto shown = locator.LoadWindow(kPane);
    framework::ParameterBundle bundle;
    bundle.Put("level", 3);
    shown->Create(&bundle);
    shown->Show(true);
    auto created = locator.LoadWindow(kPane);
    created->Create();
    auto front = engine::GameObject::Create("Front", scene.get())->AddComponent<Window>();
    // Shown last, which makes it the current window. Rebuilding the visible window behind it must
    // not change that.
    front->Show(true);
    int dismissed = 0, states = 0;
    shown->AddDismissed([&](engine::Object*, const framework::EventArgs&) { ++dismissed; });
    // The token is kept to check later that it still removes the handler once the handler has
    // moved to the successor.
    const int token = shown->AddStateChanged([&](engine::Object*, const framework::WindowStateEventArgs&) { ++states; });
    eng.Step();

    Change(kPane, Tree("Pane", "Window", "New"));
    auto result = Script::RebuildViews(locator, kPane);
    EXPECT_EQ(result.rebuilt, 2);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(dismissed, 0) << "who waits for the window waits on";

    auto windows = global->Windows();
    // Three, not five: the replaced windows are already out of the manager, and each successor
    // took its predecessor's index.
    ASSERT_EQ(windows.size(), 3u);
    auto* newShown = dynamic_cast<Window*>(windows[0].get());
    auto* newCreated = dynamic_cast<Window*>(windows[1].get());
    ASSERT_TRUE(newShown && newCreated);
    // `shown` still owns the old window, so its address cannot have been reused and a different
    // pointer does mean a new object.
    EXPECT_NE(newShown, shown.get());
    EXPECT_EQ(windows[2].get(), static_cast<framework::IWindow*>(front.get()));
    EXPECT_EQ(global->Current().get(), static_cast<framework::IWindow*>(front.get()));
    EXPECT_TRUE(Has(*newShown->gameObject(), "New"));
    EXPECT_TRUE(newShown->Visibility());
    EXPECT_TRUE(newCreated->Created());
    EXPECT_FALSE(newCreated->Visibility());
    ASSERT_TRUE(newShown->CreateBundle());
    // The value was put as an int and is read as int64_t; the bundle has to reach the successor
    // for this to find 3.
    EXPECT_EQ(newShown->CreateBundle()->Get<int64_t>("level"), 3);
    // Sibling order under the manager's object follows the windows' order.
    EXPECT_LT(newShown->transform()->GetSiblingIndex(), front->transform()->GetSiblingIndex());

    // Forgets state changes counted so far, so that the zero below speaks for the dismissal alone.
    // The dismissed handler was not removed, and its count of 1 shows that it came across to the
    // new window.
    states = 0;
    EXPECT_TRUE(newShown->RemoveStateChanged(token)) << "a handler's token works on the new window";
    newShown->Dismiss(true);
    EXPECT_EQ(states, 0);
    EXPECT_EQ(dismissed, 1);
}

// Covers state that belongs to one window type: the successor must get the same view model object,
// not one of its own.
TEST_F(ViewRebuildTest, MessageBoxKeepsItsViewModel) {
    auto box = locator.LoadWindow<framework::AlertDialogWindow>(kAlert);
    auto model = std::make_shared<framework::AlertDialogViewModel>();
    box->SetViewModel(model);
    box->Show(true);
    Change(kAlert, Tree("Alert", "AlertDialogWindow", "New"));
    ASSERT_EQ(Script::RebuildViews(locator, kAlert).rebuilt, 1);
    auto* remade = dynamic_cast<framework::AlertDialogWindow*>(global->Current().get());
    ASSERT_TRUE(remade);
    EXPECT_TRUE(Has(*remade->gameObject(), "New"));
    EXPECT_EQ(remade->ViewModel(), model);
}

TEST_F(ViewRebuildTest, TemplateThatNoLongerFitsKeepsTheOldWindowWithItsHandlers) {
    struct Case {
        const char* what;
        std::string json;
    };
    // Three ways to fail: a valid template with a plain view where a window is needed, JSON whose
    // "children" is a number, and text that does not parse.
    const Case cases[] = {
        {"no window on the root any more", Tree("Pane", "UIView", "New")},
        {"malformed tree", R"({"id": 1, "name": "Pane", "children": 5})"},
        {"not JSON", "{"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left a bad template on disk, so a good one is built again before the
        // window is loaded.
        Change(kPane, Tree("Pane", "Window", "Old"));
        auto window = locator.LoadWindow(kPane);
        window->Show(true);
        int dismissed = 0;
        window->AddDismissed([&](engine::Object*, const framework::EventArgs&) { ++dismissed; });
        // Counts destroyed roots that are still listed, while the later count skips them. The live
        // number may therefore be lower, and the check is "at most", not "equal".
        const size_t roots = scene->Roots().size();

        Change(kPane, c.json);
        auto result = Script::RebuildViews(locator, kPane);
        EXPECT_EQ(result.rebuilt, 0);
        ASSERT_EQ(result.errors.size(), 1u);
        EXPECT_NE(result.errors[0].find(kPane), std::string::npos) << result.errors[0];
        EXPECT_FALSE(window->gameObject()->IsDestroyed());
        EXPECT_TRUE(window->Visibility());
        EXPECT_EQ(global->Current().get(), static_cast<framework::IWindow*>(window.get()));
        eng.Step();
        size_t live = 0;
        for (auto& r : scene->Roots()) live += r->IsDestroyed() ? 0 : 1;
        EXPECT_LE(live, roots) << "nothing of the failed successor is left";
        // Dismissed through the old window: its handler must still be attached there, not lost
        // with the failed successor.
        window->Dismiss(true);
        EXPECT_EQ(dismissed, 1);
    }
}

// Scripted windows whose script, named by the template, notes its moments
// ("<module> <moment>"); the module "broken" raises in create.
class NotingScript : public framework::IViewScript {
public:
    // The notes outlive the test's body: windows still alive at the engine's
    // shutdown run their destroy moment then.
    NotingScript(std::string module, std::shared_ptr<std::vector<std::string>> notes)
        : module_(std::move(module)), notes_(std::move(notes)) {}
    // Notes the moment before raising, so a failed create is recorded as well. `bundle` may be
    // null; with one, the note carries its level, as in "new create level=2".
    void Run(framework::ViewMoment moment, UIView&, const framework::ParameterBundle* bundle) override {
        std::string note = module_ + " " + framework::ViewMomentName(moment);
        if (bundle) note += " level=" + std::to_string(bundle->Get<int64_t>("level"));
        notes_->push_back(note);
        if (module_ == "broken" && moment == framework::ViewMoment::Create) throw engine::InvalidOperationException("create broke");
    }

private:
    std::string module_;
    std::shared_ptr<std::vector<std::string>> notes_;
};

TEST_F(ViewRebuildTest, ScriptedWindowsRunTheirMomentsAndOneThatFailsToCreateKeepsTheOld) {
    auto shared = std::make_shared<std::vector<std::string>>();
    auto& notes = *shared;
    // Captures the shared pointer by value, so the factory and each script it makes keep the notes
    // alive on their own.
    framework::SetViewScriptFactory([shared](UIView&, const std::string& module) {
        return std::make_shared<NotingScript>(module, shared);
    });
    Change(kPane, R"({"id": 1, "name": "Pane", "components": [{"type": "LuaWindow", "fields": {"luaModule": "old"}}]})");
    auto window = locator.LoadWindow(kPane);
    framework::ParameterBundle bundle;
    bundle.Put("level", 2);
    window->Create(&bundle);
    window->Show(true);
    // Drops the notes from loading and showing the old window, leaving those made by the rebuild.
    notes.clear();

    Change(kPane, R"({"id": 1, "name": "Pane", "components": [{"type": "LuaWindow", "fields": {"luaModule": "new"}}]})");
    ASSERT_EQ(Script::RebuildViews(locator, kPane).rebuilt, 1);
    // The order is the point: the successor is created, with the carried bundle, before the old
    // window is hidden and dismissed, so an exception in create leaves the old one untouched. The
    // new window is shown last. No frame is stepped before this check, and no destroy moment is
    // expected yet.
    EXPECT_EQ(notes, (std::vector<std::string>{"new create level=2", "old hide", "old dismiss", "new show"}));
    auto current = std::dynamic_pointer_cast<Window>(global->Current());
    ASSERT_TRUE(current);
    int dismissed = 0;
    current->AddDismissed([&](engine::Object*, const framework::EventArgs&) { ++dismissed; });
    notes.clear();

    // Here the template itself is sound and the failure comes later, from the script's create
    // moment, so the successor already exists when the rebuild has to be given up.
    Change(kPane, R"({"id": 1, "name": "Pane", "components": [{"type": "LuaWindow", "fields": {"luaModule": "broken"}}]})");
    auto result = Script::RebuildViews(locator, kPane);
    EXPECT_EQ(result.rebuilt, 0);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_NE(result.errors[0].find("create broke"), std::string::npos) << result.errors[0];
    EXPECT_EQ(global->Current(), current);
    EXPECT_TRUE(current->Visibility());
    // The failed successor must not stay behind in the manager beside the old window.
    EXPECT_EQ(global->Count(), 1);
    current->Dismiss(true);
    EXPECT_EQ(dismissed, 1) << "the old window kept its handlers";
    // The factory is set for the whole process, so it is taken out again before other tests load
    // scripted windows.
    framework::SetViewScriptFactory(nullptr);
}

}  // namespace
