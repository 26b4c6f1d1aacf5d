/*
 * Drives windows through create, show, hide and dismiss on the fixture's scene and checks the
 * exact order of their states, their visibility and their place in the manager. Requests return a
 * result whose IsDone tells whether the change has finished; without an animation it is done on
 * return, and with one it stays open until the animation calls its end callback. Tests that need
 * to look at the time in between use an animation they start and end by hand. The rest cover
 * missing managers, repeated requests, throwing callbacks and windows destroyed without a dismiss.
 */
#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "framework/views/window.hpp"
#include "views_fixture.hpp"

using namespace framework;
using viewtest::ViewsTest;
using Log = std::vector<std::string>;

namespace {

// An animation that waits for the test to start and end it.
struct HeldAnimation {
    // Empty until the window plays the animation; calling either one before that would throw
    // std::bad_function_call.
    std::function<void()> start, end;
    int plays = 0;
    ViewAnimationAction Action() {
        // The action keeps a pointer to this object, so the tests declare the HeldAnimation before
        // the window and it outlives their use of it.
        return [this](UIView&, std::function<void()> onStart, std::function<void()> onEnd) {
            ++plays;
            start = std::move(onStart);
            end = std::move(onEnd);
        };
    }
};

}  // namespace

TEST_F(ViewsTest, WindowWithoutManagerTakesTheGlobalOneWhenCreated) {
    auto w = MakeWindow();
    // A new window has no manager; the lookup happens in Create, not in the constructor.
    EXPECT_EQ(w->GetWindowManager(), nullptr);
    w->Create();
    EXPECT_EQ(w->GetWindowManager(), std::static_pointer_cast<IWindowManager>(global));
    EXPECT_TRUE(global->Contains(*w));
    // It moved under the manager's object and stays hidden until shown.
    EXPECT_EQ(w->transform()->parent(), global->transform());
    EXPECT_FALSE(w->Visibility());
    EXPECT_TRUE(w->Created());
}

TEST_F(ViewsTest, WindowWithItsOwnManagerKeepsIt) {
    auto holder = engine::GameObject::Create("Popups", scene.get());
    auto own = holder->AddComponent<WindowManager>();
    auto w = MakeWindow();
    w->SetWindowManager(own);
    w->Create();
    EXPECT_EQ(w->GetWindowManager(), std::static_pointer_cast<IWindowManager>(own));
    EXPECT_TRUE(own->Contains(*w));
    EXPECT_FALSE(global->Contains(*w));
}

TEST_F(ViewsTest, CreateWithoutAnyManagerFailsAndLeavesTheWindowUncreated) {
    // The fixture's constructor always makes a global manager, so it has to be destroyed at once
    // for the lookup to find none.
    engine::Engine::DestroyImmediate(global->gameObject());
    auto w = MakeWindow();
    try {
        w->Create();
        FAIL() << "Create succeeded without a window manager";
    } catch (const engine::NotFoundException& e) {
        EXPECT_STREQ(e.what(), "Not found the GlobalWindowManager.");
    }
    // The failed lookup must come before any state change, so the window is still at None and not
    // stuck at CreateBegin.
    EXPECT_FALSE(w->Created());
    EXPECT_EQ(w->State(), WindowState::None);
}

TEST_F(ViewsTest, ShowHideDismissWithoutAnimationsPassTheStatesInOrderAtOnce) {
    auto w = MakeWindow();
    auto states = RecordStates(*w);
    int dismissed = 0;
    w->AddDismissed([&](engine::Object* sender, const EventArgs&) {
        EXPECT_EQ(sender, w.get());
        ++dismissed;
    });

    EXPECT_TRUE(w->Show()->IsDone());  // creates first
    EXPECT_TRUE(w->Visibility());
    EXPECT_EQ(global->Current(), std::static_pointer_cast<IWindow>(w));
    EXPECT_TRUE(w->Hide()->IsDone());
    EXPECT_FALSE(w->Visibility());
    EXPECT_EQ(global->Current(), nullptr);
    EXPECT_TRUE(w->Show()->IsDone());
    EXPECT_TRUE(w->Dismiss()->IsDone());

    // Dismiss on a visible window hides it first, which is why the second Visible>Invisible comes
    // before DismissBegin.
    EXPECT_EQ(*states, (Log{"None>CreateBegin", "CreateBegin>CreateEnd", "CreateEnd>Visible", "Visible>Invisible",
                            "Invisible>Visible", "Visible>Invisible", "Invisible>DismissBegin",
                            "DismissBegin>DismissEnd"}));
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(w->Dismissed());
    // The shared pointer keeps the component readable after its object is destroyed, so its state
    // can still be checked here.
    EXPECT_TRUE(w->gameObject()->IsDestroyed());
    EXPECT_FALSE(global->Contains(*w));
    eng.Step();  // freeing the object does not tell the handlers again
    EXPECT_EQ(dismissed, 1);
}

TEST_F(ViewsTest, RepeatedRequestsChangeNothing) {
    auto w = MakeWindow();
    w->Show();
    // Recording starts after the first show, so the log holds only what the repeated requests
    // cause, which must be nothing.
    auto states = RecordStates(*w);
    int dismissed = 0;
    w->AddDismissed([&](engine::Object*, const EventArgs&) { ++dismissed; });
    w->Create();
    EXPECT_TRUE(w->Show()->IsDone());
    EXPECT_EQ(*states, Log{});
    w->Dismiss();
    EXPECT_TRUE(w->Dismiss()->IsDone());
    EXPECT_EQ(dismissed, 1);
    // A second Dismiss is harmless, but a dismissed window cannot be brought back: show, hide and
    // create all throw.
    EXPECT_THROW(w->Show(), engine::InvalidOperationException);
    EXPECT_THROW(w->Hide(), engine::InvalidOperationException);
    EXPECT_THROW(w->Create(), engine::InvalidOperationException);
}

TEST_F(ViewsTest, EnterAnimationShowsTheWindowOnItsStartAndCompletesOnItsEnd) {
    HeldAnimation enter;
    auto w = MakeWindow();
    w->SetEnterAnimation(enter.Action());
    w->Create();
    // The window is created before recording starts, so the first entry leaves CreateEnd and not
    // None.
    auto states = RecordStates(*w);

    auto shown = w->Show();
    EXPECT_FALSE(shown->IsDone());
    EXPECT_EQ(w->State(), WindowState::EnterAnimationBegin);
    EXPECT_FALSE(w->Visibility());  // the animation has not started yet
    // Visibility follows the start callback and not the Show call, so an animation can prepare its
    // first frame while the window is still hidden.
    enter.start();
    EXPECT_TRUE(w->Visibility());
    // A hide asked for meanwhile waits for the show to end.
    auto hidden = w->Hide();
    EXPECT_TRUE(w->Visibility());
    enter.end();
    enter.end();  // a second end is ignored
    EXPECT_TRUE(shown->IsDone());
    EXPECT_TRUE(hidden->IsDone());
    // The queued hide has no exit animation, so it goes straight from EnterAnimationEnd to
    // Invisible once the show is over.
    EXPECT_EQ(*states, (Log{"CreateEnd>EnterAnimationBegin", "EnterAnimationBegin>Visible",
                            "Visible>EnterAnimationEnd", "EnterAnimationEnd>Invisible"}));
}

TEST_F(ViewsTest, ShowIgnoringTheAnimationCompletesAtOnce) {
    HeldAnimation enter;
    auto w = MakeWindow();
    w->SetEnterAnimation(enter.Action());
    EXPECT_TRUE(w->Show(true)->IsDone());
    EXPECT_TRUE(w->Visibility());
    // The animation must be skipped altogether, not played and cut short.
    EXPECT_EQ(enter.plays, 0);
}

TEST_F(ViewsTest, DismissingAVisibleWindowPlaysItsExitAnimationFirst) {
    HeldAnimation exit;
    auto w = MakeWindow();
    w->SetExitAnimation(exit.Action());
    w->Show();
    auto states = RecordStates(*w);
    auto dismissed = w->Dismiss();
    EXPECT_FALSE(dismissed->IsDone());
    EXPECT_TRUE(w->Visibility());
    EXPECT_FALSE(w->gameObject()->IsDestroyed());
    // The start callback is never called here; the end alone must be enough to hide the window and
    // let the dismissal go on.
    exit.end();
    EXPECT_TRUE(dismissed->IsDone());
    EXPECT_EQ(*states, (Log{"Visible>ExitAnimationBegin", "ExitAnimationBegin>Invisible",
                            "Invisible>ExitAnimationEnd", "ExitAnimationEnd>DismissBegin",
                            "DismissBegin>DismissEnd"}));
    EXPECT_TRUE(w->gameObject()->IsDestroyed());
}

TEST_F(ViewsTest, AnimationComponentOnTheWindowObjectIsPlayed) {
    auto w = MakeWindow();
    auto anim = w->gameObject()->AddComponent<UIAnimation>();
    anim->SetType(AnimationType::ExitAnimation);
    std::function<void()> end;
    anim->SetAction([&](UIAnimation& self, UIView& view, std::function<void()>, std::function<void()> onEnd) {
        EXPECT_EQ(&self, anim.get());
        EXPECT_EQ(&view, w.get());
        // The callback is copied out so that the test can end the animation after Hide has
        // returned.
        end = onEnd;
    });
    EXPECT_TRUE(w->Show()->IsDone());  // an exit animation does not play on show
    auto hidden = w->Hide();
    // Stops the test if the action never ran, because the call to end below would then throw.
    ASSERT_TRUE(end);
    EXPECT_FALSE(hidden->IsDone());
    end();
    EXPECT_TRUE(hidden->IsDone());
    EXPECT_FALSE(w->Visibility());
}

TEST_F(ViewsTest, MisbehavingEnterAnimationsStillLeaveTheWindowShown) {
    // Each action breaks the start-then-end contract in its own way, yet the show must still
    // finish without failing and leave the window visible.
    struct Case {
        const char* name;
        ViewAnimationAction action;
    };
    const Case cases[] = {
        {"throws", [](UIView&, std::function<void()>, std::function<void()>) {
             throw engine::InvalidOperationException("animation broke");
         }},
        {"ends without starting", [](UIView&, std::function<void()>, std::function<void()> end) { end(); }},
        {"starts after ending",
         [](UIView&, std::function<void()> start, std::function<void()> end) {
             // The end already completes the show, so the late start must not move the state back
             // from EnterAnimationEnd to Visible.
             end();
             start();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = MakeWindow();
        w->SetEnterAnimation(c.action);
        auto shown = w->Show();
        EXPECT_TRUE(shown->IsDone());
        EXPECT_FALSE(shown->IsFailed());
        EXPECT_TRUE(w->Visibility());
        EXPECT_EQ(w->State(), WindowState::EnterAnimationEnd);
        EXPECT_TRUE(w->Dismiss()->IsDone());
    }
}

TEST_F(ViewsTest, AFailingStateHandlerIsLoggedAndTheWindowStillChanges) {
    auto w = MakeWindow();
    // This handler is added before the recorder, so the log also shows that one throwing handler
    // does not keep later ones from being called.
    w->AddStateChanged([](engine::Object*, const WindowStateEventArgs&) {
        throw engine::InvalidOperationException("handler broke");
    });
    auto states = RecordStates(*w);
    EXPECT_TRUE(w->Show()->IsDone());
    EXPECT_TRUE(w->Visibility());
    // The three changes are None>CreateBegin, CreateBegin>CreateEnd and CreateEnd>Visible.
    EXPECT_EQ(states->size(), 3u);
}

TEST_F(ViewsTest, WindowDestroyedWithoutDismissEndsDismissedOnce) {
    auto w = MakeWindow();
    w->Show();
    int dismissed = 0;
    w->AddDismissed([&](engine::Object*, const EventArgs&) { ++dismissed; });
    // Unloading the scene destroys the window's object without any Dismiss call; the window must
    // still reach DismissEnd and tell its handlers once, not again on the next step.
    eng.UnloadScene(scene.get());
    eng.Step();
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(w->Dismissed());
    EXPECT_EQ(w->State(), WindowState::DismissEnd);
}

TEST_F(ViewsTest, ManagerKeepsWindowsBackToFrontAndClearDismissesThemAll) {
    auto a = MakeWindow("A");
    auto b = MakeWindow("B");
    a->Show();
    b->Show();
    EXPECT_EQ(global->Current(), std::static_pointer_cast<IWindow>(b));
    a->Hide();
    a->Show();  // showing again brings it to the front
    EXPECT_EQ(global->Current(), std::static_pointer_cast<IWindow>(a));
    // The last child is the front one, so the order of the transforms has to match what Current
    // reports.
    EXPECT_EQ(global->transform()->GetChild(global->transform()->childCount() - 1), a->transform());
    global->Clear();
    EXPECT_EQ(global->Count(), 0);
    EXPECT_TRUE(a->Dismissed());
    EXPECT_TRUE(b->Dismissed());
}
