// The dialog service with the real view locator over real bundles: its
// failure table, binding of view models, showing without animation and
// completion on dismissal.
#include "locator_fixture.hpp"

#include "engine/assets/template_asset.hpp"
#include "engine/exceptions.hpp"
#include "framework/views/alert_dialog_window.hpp"
#include "framework/views/window.hpp"
#include "ui/ferlow_dialog_service.hpp"

using namespace uitest;
using framework::IViewModel;
using framework::Window;

namespace {

constexpr const char* kLogin = "Assets/UI/Login/LoginWindow.prefab";
constexpr const char* kHall = "Assets/UI/Hall/HallWindow.prefab";
constexpr const char* kAlert = "Assets/UI/AlertDialog.prefab";

class PlainViewModel : public framework::ViewModelBase {
public:
    // Written by a test in the place of a dialog, to show that the caller gets back the very
    // object it passed in.
    std::string answer;
};

class DialogServiceTest : public LocatorTest {
protected:
    // The service is given no locator directly and finds it in the container, so the tests can
    // replace or remove it there.
    DialogServiceTest() { Container().Register<framework::IUIViewLocator>(locator); }

    // The shown dialog windows of the global manager, back to front.
    std::vector<Window*> Shown() {
        // The tests index this list by the order in which dialogs were opened, so it must keep the
        // manager's order. Dismissed windows drop out, which shifts the later indices.
        std::vector<Window*> out;
        for (auto& w : global->Windows())
            if (w->Visibility()) out.push_back(dynamic_cast<Window*>(w.get()));
        return out;
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        // A log entry is its level digit, a space and the message. Finding "2 " at position 0
        // tests for a prefix, and substr(2) leaves the bare message.
        for (auto& l : logs)
            if (l.rfind("2 ", 0) == 0) out.push_back(l.substr(2));
        return out;
    }

    // Constructed before the constructor body above registers the locator, and used while the
    // registration changes, so the locator has to be looked up at the time of a call.
    Script::FerlowDialogService service;
};

}  // namespace

// Each row must end in a failed result, with no exception leaving ShowDialog and no window left on
// screen. The error is matched as a part of the text, the warnings exactly.
TEST_F(DialogServiceTest, FailuresEndTheResultAndNeverThrow) {
    struct Case {
        const char* what;
        std::string viewName;
        bool unregister;
        std::string error;
        std::vector<std::string> warnings;
    };
    // Of these four failures, a missing locator is the one that also logs a warning.
    const std::vector<Case> cases = {
        {"no locator", kLogin, true, "Not found the \"IUIViewLocator\".", {"Not found the \"IUIViewLocator\"."}},
        {"empty name", "", false, "The view name is null.", {}},
        {"unknown name", "Assets/UI/Nothing.prefab", false, "Assets/UI/Nothing.prefab", {}},
        {"no window component", "Assets/UI/Panel.prefab", false, "Assets/UI/Panel.prefab", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unregister) Container().Unregister<framework::IUIViewLocator>();
        // Cleared after the container was changed and right before the call, so the warnings
        // compared below belong to this row alone.
        logs.clear();
        auto r = service.ShowDialog(c.viewName, std::make_shared<PlainViewModel>());
        StepUntil([&] { return r->IsDone(); });
        ASSERT_TRUE(r->IsFailed());
        EXPECT_NE(ErrorText(r).find(c.error), std::string::npos) << ErrorText(r);
        EXPECT_EQ(Warnings(), c.warnings);
        EXPECT_TRUE(Shown().empty());
        // Puts the locator back, as the rows that follow need it to get as far as their own
        // failure.
        if (c.unregister) Container().Register<framework::IUIViewLocator>(locator);
    }
}

// A locator whose loads end without a window (a subclass's own DoLoad).
class WindowlessLocator : public Script::FerlowUIViewLocator {
protected:
    framework::Routine DoLoad(framework::ComponentResultPtr promise, std::string, std::shared_ptr<framework::IWindowManager>,
                              framework::ComponentKind) override {
        // Ends the load successfully but with a null result, a case distinct from a failed load.
        // The co_return below is what makes this body a coroutine.
        promise->TrySetResult(nullptr);
        co_return;
    }
};

TEST_F(DialogServiceTest, LoadEndingWithoutAWindowWarnsAndFailsNamingTheView) {
    // The constructor has already registered the real locator, so that entry is removed before the
    // substitute goes in.
    Container().Unregister<framework::IUIViewLocator>();
    Container().Register<framework::IUIViewLocator>(std::make_shared<WindowlessLocator>());
    auto r = service.ShowDialog(kLogin, std::make_shared<PlainViewModel>());
    // No step has run: this load ends inside the call, and so does the dialog's result.
    ASSERT_TRUE(r->IsFailed());
    const std::string text = std::string("Not found the dialog window named \"") + kLogin + "\".";
    // The result stores its error as an exception pointer, and rethrowing it is the way to check
    // the type. The text is compared separately.
    EXPECT_THROW(std::rethrow_exception(r->Exception()), engine::NotFoundException);
    EXPECT_EQ(ErrorText(r), text);
    EXPECT_EQ(Warnings(), std::vector<std::string>{text});
}

// Unlike the row in the table above, this runs no step at all: the name is checked before the
// locator loads or caches anything.
TEST_F(DialogServiceTest, EmptyNameHasFailedOnReturnWithoutLoading) {
    auto r = service.ShowDialog("", std::make_shared<PlainViewModel>());
    ASSERT_TRUE(r->IsFailed());
    EXPECT_THROW(std::rethrow_exception(r->Exception()), engine::ArgumentNullException);
    EXPECT_TRUE(locator->CachedNames().empty());
}

TEST_F(DialogServiceTest, TwoDialogsCompleteInDismissalOrderWithTheirOwnViewModels) {
    auto vmA = std::make_shared<PlainViewModel>();
    auto vmB = std::make_shared<PlainViewModel>();
    auto a = service.ShowDialog(kLogin, vmA);
    auto b = service.ShowDialog(kHall, vmB);
    // Both loads may need several frames, so the windows are awaited together before their order
    // is examined.
    StepUntil([&] { return Shown().size() == 2; });
    ASSERT_EQ(Shown().size(), 2u);
    std::vector<std::string> order;
    a->OnCallback([&](auto&) { order.push_back("A"); });
    b->OnCallback([&](auto&) { order.push_back("B"); });
    // Both pointers are taken before the first dismissal, after which Shown() would hold one
    // entry. The dialog opened last is in front, at index 1.
    Window* hall = Shown()[1];
    Window* login = Shown()[0];
    EXPECT_EQ(hall->gameObject()->Name(), "HallWindow");
    EXPECT_EQ(hall->DataContext().As<PlainViewModel>(), vmB);
    vmB->answer = "yes";  // what the dialog records, the caller reads back
    hall->Dismiss(true);
    // No step lies between Dismiss and this check: the dismissal completes its own dialog's result
    // within the call and leaves the other one pending.
    EXPECT_EQ(order, std::vector<std::string>{"B"});
    EXPECT_FALSE(a->IsDone());
    login->Dismiss(true);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(b->Result().get(), vmB.get());
    EXPECT_EQ(std::static_pointer_cast<PlainViewModel>(b->Result())->answer, "yes");
    EXPECT_EQ(a->Result().get(), vmA.get());
}

TEST_F(DialogServiceTest, DialogIsShownWithoutItsShowAnimation) {
    const std::string name = "Assets/UI/Animated.prefab";
    // Loading the view once puts its template in the cache, so ShowDialog below can finish without
    // a step.
    ASSERT_TRUE(locator->LoadView<Window>(name));
    // An enter animation that never ends: played, it would hold the window.
    int played = 0;
    auto tpl = resources->LoadAsset<engine::TemplateAsset>(name)->Root();
    // Set on the template because ShowDialog makes the window and shows it in one call, leaving no
    // moment to reach the clone. The action calls neither of its callbacks, so an animation that
    // was started would never report its end.
    tpl->GetComponent<framework::UIAnimation>()->SetAction(
        [&](framework::UIAnimation&, framework::UIView&, std::function<void()>, std::function<void()>) { ++played; });
    auto r = service.ShowDialog(name, std::make_shared<PlainViewModel>());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(played, 0);
    EXPECT_EQ(Shown()[0]->State(), framework::WindowState::Visible);
    EXPECT_TRUE(Shown()[0]->gameObject()->activeSelf());
    Shown()[0]->Dismiss(true);
    EXPECT_TRUE(r->IsDone() && !r->IsFailed());
}

// The kind of view model decides where it goes: an alert view model becomes the window's ViewModel
// and leaves DataContext empty, any other is set as DataContext and leaves ViewModel null.
TEST_F(DialogServiceTest, AlertWindowTakesAnAlertViewModelAndOtherKindsAsDataContext) {
    auto alertModel = std::make_shared<framework::AlertDialogViewModel>();
    alertModel->SetTitle("Quit?");
    auto plain = std::make_shared<PlainViewModel>();
    auto r1 = service.ShowDialog(kAlert, alertModel);
    auto r2 = service.ShowDialog(kAlert, plain);
    StepUntil([&] { return Shown().size() == 2; });
    ASSERT_EQ(Shown().size(), 2u);
    auto* first = dynamic_cast<framework::AlertDialogWindow*>(Shown()[0]);
    auto* second = dynamic_cast<framework::AlertDialogWindow*>(Shown()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ViewModel(), alertModel);
    EXPECT_FALSE(first->DataContext());
    EXPECT_EQ(second->ViewModel(), nullptr);
    EXPECT_EQ(second->DataContext().As<PlainViewModel>(), plain);
    // A press closes the alert view model, which dismisses its window.
    first->OnClick(framework::AlertDialogButton::Positive);
    EXPECT_TRUE(r1->IsDone() && !r1->IsFailed());
    EXPECT_EQ(r1->Result().get(), alertModel.get());
    EXPECT_EQ(alertModel->Result(), framework::AlertDialogButton::Positive);
    // Both windows come from the same template, but each has its own result, so closing the first
    // does not complete the second.
    EXPECT_FALSE(r2->IsDone());
}

TEST_F(DialogServiceTest, WindowThatCannotBeCreatedFailsTheResultAndIsRemoved) {
    // Destroying the canvas takes the global window manager with it, so the window has nothing to
    // be created in.
    engine::Engine::DestroyImmediate(canvas.get());  // no manager to join
    auto r = service.ShowDialog(kLogin, std::make_shared<PlainViewModel>());
    ASSERT_TRUE(r->IsFailed());
    EXPECT_THROW(std::rethrow_exception(r->Exception()), engine::NotFoundException);
    // A frame runs before the count, so that an object whose removal waits for the end of a frame
    // is not counted as left behind.
    eng.Step();
    EXPECT_EQ(LiveRoots(), 0u);
}

TEST_F(DialogServiceTest, MessageBoxesKeepTheFrameworkBehaviour) {
    service.SetAlertViewName(kAlert);
    auto pressed = service.Alert("Title", "Message", "OK", "Cancel");
    StepUntil([&] { return Shown().size() == 1; });
    ASSERT_EQ(Shown().size(), 1u);
    dynamic_cast<framework::AlertDialogWindow*>(Shown()[0])->OnClick(framework::AlertDialogButton::Negative);
    // The answer may arrive some frames after the press, so the test waits for it before reading
    // which button was chosen.
    StepUntil([&] { return pressed->IsDone(); });
    EXPECT_EQ(pressed->Get(), framework::AlertDialogButton::Negative);
}
