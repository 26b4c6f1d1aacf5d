/*
 * Runs DefaultDialogService from a request to its finished result against JSON templates held in
 * memory. Alert and ShowDialog load a window through the fixture's locator, show it on the global
 * window manager and return an asynchronous result, which completes once the window is clicked,
 * dismissed or destroyed. Failures are expected on that result rather than as exceptions from the
 * call. The locator's frame count decides whether a load ends inside the call, as it does at the
 * default 0, or only after the engine has stepped.
 */
#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "framework/context.hpp"
#include "framework/views/alert_dialog_window.hpp"
#include "framework/views/dialog_service.hpp"
#include "template_view_locator.hpp"
#include "views_fixture.hpp"

using namespace framework;

namespace {

// Each ref number names the id of a child below, so all five parts resolve within the template.
// The children carry no text or button components, so these tests press a button by calling
// OnClick on the window.
const char* kAlertJson = R"({"id": 1, "name": "AlertDialog",
  "components": [{"type": "AlertDialogWindow", "fields": {
    "title": {"ref": 2}, "message": {"ref": 3},
    "confirmButton": {"ref": 4}, "neutralButton": {"ref": 5}, "cancelButton": {"ref": 6}}}],
  "children": [{"id": 2, "name": "Title"}, {"id": 3, "name": "Message"}, {"id": 4, "name": "Confirm"},
               {"id": 5, "name": "Neutral"}, {"id": 6, "name": "Cancel"}]})";

// Has a plain Window and no alert component, so a view model of whatever kind given to this dialog
// ends up in the data context.
const char* kPlainWindowJson = R"({"name": "Settings", "components": [{"type": "Window"}]})";

// A view model that is not an AlertDialogViewModel. The string lets a test write a value into one
// dialog's model and recognise that model when the result hands it back.
class Answers : public ViewModelBase {
public:
    std::string answer;
};

// Rethrows the stored exception to read its text. std::rethrow_exception needs a non-null pointer,
// so callers first assert that the result has failed.
std::string ErrorText(const AsyncResultBase& r) {
    try {
        std::rethrow_exception(r.Exception());
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class DialogServiceTest : public viewtest::ViewsTest {
protected:
    DialogServiceTest() {
        // Templates are only registered here as text. Parsing waits for the first load of a name,
        // so a malformed text fails at that load and not at Add.
        locator->Add("AlertDialog", kAlertJson);
        locator->Add("Settings", kPlainWindowJson);
        locator->Add("Panel", R"({"name": "Panel", "components": [{"type": "UIView"}]})");
    }
    // Asks the manager anew on each call and gives null when nothing is open or the front window
    // is of another type. A test that still needs a window after closing it must keep the pointer
    // in a local.
    std::shared_ptr<AlertDialogWindow> FrontAlert() const {
        return std::dynamic_pointer_cast<AlertDialogWindow>(global->Current());
    }
    // Reads the part's own active flag, not that of its parents. The part must still be alive,
    // because the locked pointer is used unchecked.
    static bool PartShown(const std::weak_ptr<engine::GameObject>& part) { return part.lock()->activeSelf(); }

    // Must stay declared before the service, which is initialised from it. Both member
    // initialisers run before the constructor body, so the Add calls there already have a locator.
    std::shared_ptr<viewtest::TemplateViewLocator> locator = std::make_shared<viewtest::TemplateViewLocator>();
    DefaultDialogService service{locator};
};

}  // namespace

TEST_F(DialogServiceTest, MessageBoxCompletesWithThePressedButton) {
    struct Case {
        const char* neutral;
        const char* cancel;
        int press;
        bool neutralShown, cancelShown;
    };
    // An empty label means that the button is hidden. In the second case neutral is empty and
    // cancel is "No", so only the confirm and cancel parts are active, and pressing cancel must
    // yield Negative.
    const Case cases[] = {
        {"", "", AlertDialogButton::Positive, false, false},
        {"", "No", AlertDialogButton::Negative, false, true},
        {"Later", "No", AlertDialogButton::Neutral, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        auto pressed = service.Alert("Title", "Message", "Yes", c.neutral, c.cancel, false);
        auto window = FrontAlert();
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->ViewModel());
        EXPECT_EQ(window->ViewModel()->Title(), "Title");
        EXPECT_TRUE(PartShown(window->confirmButton));
        EXPECT_EQ(PartShown(window->neutralButton), c.neutralShown);
        EXPECT_EQ(PartShown(window->cancelButton), c.cancelShown);
        EXPECT_FALSE(pressed->IsDone());

        // The click closes the box and completes the result within this call, so no frame step is
        // needed. The local pointer keeps the window object alive for the Dismissed check after
        // the manager has let it go.
        window->OnClick(c.press);
        ASSERT_TRUE(pressed->IsDone());
        EXPECT_FALSE(pressed->IsFailed());
        EXPECT_EQ(pressed->Result(), c.press);
        EXPECT_TRUE(window->Dismissed());
        EXPECT_EQ(global->Count(), 0);
    }
}

TEST_F(DialogServiceTest, TouchOutsideCancelsOnlyWhenAllowed) {
    auto keep = service.Alert("T", "M", "OK", "", "Cancel", false);
    FrontAlert()->OnTouchOutside();
    EXPECT_FALSE(keep->IsDone());
    // The first box ignored the touch and is still open. It has to be closed here, or it would
    // remain beside the second box that FrontAlert is meant to find.
    FrontAlert()->OnClick(AlertDialogButton::Positive);

    auto cancel = service.Alert("T", "M", "OK", "", "Cancel", true);
    FrontAlert()->OnTouchOutside();
    ASSERT_TRUE(cancel->IsDone());
    // A touch outside has no button of its own, so it is reported as the cancel button.
    EXPECT_EQ(cancel->Result(), AlertDialogButton::Negative);
}

TEST_F(DialogServiceTest, TwoDialogsCompleteInTheOrderDismissedEachWithItsOwnViewModel) {
    locator->frames = 2;  // loads end in a later frame
    auto first = std::make_shared<Answers>();
    auto second = std::make_shared<Answers>();
    auto r1 = service.ShowDialog("Settings", first);
    auto r2 = service.ShowDialog("Settings", second);
    std::vector<std::string> done;
    // Registered while both loads are still pending, so the callbacks can only fire later and
    // their order in the list is the order of completion.
    r1->OnCallback([&](auto& r) { done.push_back(r.Result()->answer); });
    r2->OnCallback([&](auto& r) { done.push_back(r.Result()->answer); });
    EXPECT_EQ(global->Count(), 0);
    // With frames at 2 each load waits through two frame steps, and both windows are expected
    // after the second one.
    eng.Step();
    eng.Step();
    ASSERT_EQ(global->Count(), 2);

    // Index 0 must be the first request's window and index 1 the second's. The data context checks
    // below establish this before the windows are dismissed by those names.
    auto windows = global->Windows();
    auto w1 = std::dynamic_pointer_cast<Window>(windows[0]);
    auto w2 = std::dynamic_pointer_cast<Window>(windows[1]);
    EXPECT_EQ(w1->DataContext().As<Answers>(), first);
    EXPECT_EQ(w2->DataContext().As<Answers>(), second);
    EXPECT_TRUE(w1->Visibility());
    EXPECT_TRUE(w2->Visibility());

    // Dismissed in the reverse of the opening order, so a service that completed results in the
    // order of the requests would give "first", "second" and fail.
    w2->DataContext().As<Answers>()->answer = "second";
    w2->Dismiss();
    w1->DataContext().As<Answers>()->answer = "first";
    w1->Dismiss();
    EXPECT_EQ(done, (std::vector<std::string>{"second", "first"}));
    // The typed form hands back the caller's own object.
    EXPECT_EQ(r1->Result(), first);
    EXPECT_EQ(r2->Result(), second);
}

// Covers three pairings: an alert window takes an AlertDialogViewModel as its own view model, it
// takes other models as data context, and a plain window takes even an alert model as data
// context.
TEST_F(DialogServiceTest, ViewModelIsBoundByWindowAndViewModelKind) {
    auto alertModel = std::make_shared<AlertDialogViewModel>();
    auto other = std::make_shared<Answers>();

    service.ShowDialog("AlertDialog", alertModel);
    auto alert = FrontAlert();
    EXPECT_EQ(alert->ViewModel(), alertModel);
    // The alert model goes to one place only, so the data context stays empty.
    EXPECT_FALSE(alert->DataContext());
    alert->Dismiss();

    service.ShowDialog("AlertDialog", other);
    alert = FrontAlert();
    EXPECT_EQ(alert->ViewModel(), nullptr);
    EXPECT_EQ(alert->DataContext().As<Answers>(), other);
    alert->Dismiss();

    service.ShowDialog("Settings", alertModel);
    EXPECT_EQ(std::dynamic_pointer_cast<Window>(global->Current())->DataContext().As<AlertDialogViewModel>(),
              alertModel);
}

TEST_F(DialogServiceTest, BadTemplatesAndNamesFailTheResultClearly) {
    locator->Add("Dialogs/Dangling.prefab",
                 R"({"components": [{"type": "AlertDialogWindow", "fields": {"title": {"ref": 99}}}]})");
    locator->Add("Dialogs/Unknown.prefab", R"({"components": [{"type": "Window"}, {"type": "NoSuchView"}]})");
    locator->Add("Dialogs/Malformed.prefab", R"({"name": "Broken", "components": [)");
    locator->Add("Dialogs/NotATree.prefab", R"({"name": 7})");
    struct Case {
        const char* name;
        const char* expected;  // a part of the error text
    };
    // The entries fail at different stages: a reference to the absent id 99, an unregistered
    // component type, truncated JSON, a name that is a number, a missing window component, an
    // unregistered template and an empty name. All but the last must mention the requested name.
    const Case cases[] = {
        {"Dialogs/Dangling.prefab", "Dialogs/Dangling.prefab"},
        {"Dialogs/Unknown.prefab", "Dialogs/Unknown.prefab"},
        {"Dialogs/Malformed.prefab", "Dialogs/Malformed.prefab"},
        {"Dialogs/NotATree.prefab", "Dialogs/NotATree.prefab"},
        {"Panel", "Panel"},  // a template without a window component
        {"Missing", "Missing"},
        {"", "The view name is null."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = service.ShowDialog(c.name, std::make_shared<Answers>());
        ASSERT_TRUE(r->IsFailed());
        EXPECT_NE(ErrorText(*r).find(c.expected), std::string::npos) << ErrorText(*r);
        // A message box is opened and closed after each failure, so an error that left the service
        // stuck would show up in the same round.
        auto alert = service.Alert("T", "M");
        EXPECT_FALSE(alert->IsFailed());  // the service stays usable
        FrontAlert()->OnClick(AlertDialogButton::Positive);
    }
    // Counts what remains after all rounds. A failed request that had added a window would leave
    // the count above zero.
    EXPECT_EQ(global->Count(), 0);
}

TEST_F(DialogServiceTest, MessageBoxWithoutItsTemplateFailsNamingIt) {
    service.SetAlertViewName("UI/NoAlert.prefab");
    auto r = service.Alert("T", "M");
    ASSERT_TRUE(r->IsFailed());
    // The locator's exception type survives the trip through the service, so a caller can tell a
    // missing template from other errors without comparing texts.
    EXPECT_THROW(std::rethrow_exception(r->Exception()), engine::NotFoundException);
    EXPECT_EQ(ErrorText(*r), "UI/NoAlert.prefab");
}

TEST_F(DialogServiceTest, DialogThatCannotBeCreatedFailsAndLeavesNoWindowBehind) {
    // Destroyed at once rather than at the end of a frame, so the manager is already gone when the
    // dialog is requested.
    engine::Engine::DestroyImmediate(global->gameObject());
    auto r = service.ShowDialog("Settings", std::make_shared<Answers>());
    ASSERT_TRUE(r->IsFailed());
    EXPECT_EQ(ErrorText(*r), "Not found the GlobalWindowManager.");
    // Gives a destruction queued by the failed request a frame to finish before the scene's roots
    // are searched for a leftover window.
    eng.Step();
    for (auto& root : scene->Roots()) EXPECT_EQ(root->GetComponent<Window>(), nullptr) << root->Name();
}

TEST_F(DialogServiceTest, DialogWhoseWindowIsDestroyedWithItsSceneStillCompletes) {
    auto vm = std::make_shared<Answers>();
    auto r = service.ShowDialog("Settings", vm);
    // Nobody dismisses this dialog. Unloading the scene takes its window away, and the result must
    // still complete with the view model, or a caller waiting on it would wait forever.
    eng.UnloadScene(scene.get());
    eng.Step();
    ASSERT_TRUE(r->IsDone());
    EXPECT_EQ(r->Result(), vm);
}

TEST_F(DialogServiceTest, ServiceWithoutLocatorUsesTheRegisteredOne) {
    // Holds no locator and looks one up when a dialog is requested. The same object therefore
    // fails first and works once a locator is registered, without being built again.
    DefaultDialogService unbound;
    auto missing = unbound.ShowDialog("Settings", std::make_shared<Answers>());
    ASSERT_TRUE(missing->IsFailed());
    EXPECT_EQ(ErrorText(*missing), "Not found the \"IUIViewLocator\".");

    auto& container = Context::GetApplicationContext().GetContainer();
    container.Register<IUIViewLocator>(locator);
    auto found = unbound.Alert("T", "M");
    // The container belongs to the whole application, so the registration is removed before any
    // assertion can leave the test early. The load has already ended inside Alert, and the open
    // box needs no locator.
    container.Unregister<IUIViewLocator>();
    ASSERT_TRUE(FrontAlert());
    FrontAlert()->OnClick(AlertDialogButton::Positive);
    EXPECT_EQ(found->Result(), AlertDialogButton::Positive);
}

TEST_F(DialogServiceTest, TemplatesAreBuiltOnceAndEveryLoadIsAFreshInactiveClone) {
    auto a = locator->LoadWindow<Window>("Settings");
    auto b = locator->LoadWindow<Window>("Settings");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // Two loads gave two windows but one build, because the parsed template is kept per name.
    EXPECT_EQ(locator->builds, 1);
    EXPECT_FALSE(a->Visibility());
    EXPECT_EQ(a->GetWindowManager(), std::static_pointer_cast<IWindowManager>(global));
    // The same template answers differently by the kind asked for: there is no Window on it, so
    // the first load gives null, while its UIView satisfies the second.
    EXPECT_EQ(locator->LoadView<Window>("Panel"), nullptr);
    EXPECT_NE(locator->LoadView("Panel"), nullptr);
    // The clone's part references point into the clone, not the template.
    auto alert = locator->LoadWindow<AlertDialogWindow>("AlertDialog");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->title.lock()->transform()->IsChildOf(alert->transform()));
}
