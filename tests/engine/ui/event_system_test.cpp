/*
 * Drives the event system with injected mouse and key input and checks what reaches the objects:
 * raycast order, enter and exit, clicks, button tints, toggles and keyboard selection. Input is
 * injected first and takes effect in the engine step that follows, so tests check results after
 * that step. Pointer events are logged as text in a vector shared by the recorders of one test,
 * which makes their order comparable.
 */
#include "engine/ui/event_system.hpp"

#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/event_interfaces.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/toggle.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::Input;
using engine::Vector2;

// Records the pointer events it is sent, tagged with its object's name.
struct Recorder : engine::Behaviour, engine::IPointerEnterHandler, engine::IPointerExitHandler, engine::IPointerClickHandler {
    // Has to be set before any event arrives, since Note dereferences it unchecked; Box does so on
    // creation. The vector belongs to the fixture.
    std::vector<std::string>* log = nullptr;
    void Note(const char* what) { log->push_back(std::string(what) + " " + gameObject()->Name()); }
    void OnPointerEnter(engine::PointerEventData&) override { Note("enter"); }
    void OnPointerExit(engine::PointerEventData&) override { Note("exit"); }
    void OnPointerClick(engine::PointerEventData&) override { Note("click"); }
};

class EventSystemTest : public ui_test::UiFixture {
protected:
    // The Image gives the pointer something to hit, and the Recorder logs what the object is sent.
    engine::GameObject* Box(const std::string& name, float x, float y, float w, float h, engine::GameObject* parent = nullptr) {
        auto* go = Add(name, x, y, w, h, parent);
        go->AddComponent<engine::Image>();
        go->AddComponent<Recorder>()->log = &log;
        return go;
    }
    void MoveTo(Vector2 p) {
        Input::InjectMouseMove(p);
        eng->Step();
    }
    std::vector<std::string> log;
};

TEST_F(EventSystemTest, CurrentIsTheEnabledEventSystem) {
    EXPECT_EQ(engine::EventSystem::current(), events);
    events->SetEnabled(false);
    EXPECT_EQ(engine::EventSystem::current(), nullptr);
}

TEST_F(EventSystemTest, RaycastAllReturnsEveryTargetUnderThePointerTopmostFirst) {
    Box("back", 0, 0, 100, 100);
    Box("front", 20, 20, 40, 40);
    auto* ghost = Box("ghost", 0, 0, 200, 100);
    // The ghost is added last and covers the other two boxes, so it would come first among the
    // hits if it still counted as a target.
    ghost->GetComponent<engine::Image>()->SetRaycastTarget(false);
    engine::PointerEventData data(events);
    // Inside both back (0 to 100) and front (20 to 60).
    data.position = {30, 30};
    std::vector<engine::RaycastResult> hits;
    events->RaycastAll(data, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(engine::PointerEventData::Get(hits[0].gameObject)->Name(), "front");
    EXPECT_EQ(engine::PointerEventData::Get(hits[1].gameObject)->Name(), "back");
    data.position = {150, 50};  // only the excluded element lies here
    // Reuses the filled vector: RaycastAll must replace the old hits, or the two from before would
    // remain.
    events->RaycastAll(data, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(EventSystemTest, IsPointerOverGameObjectFollowsThePointer) {
    Box("box", 0, 0, 50, 50);
    MoveTo({10, 10});
    EXPECT_TRUE(events->IsPointerOverGameObject());
    MoveTo({150, 80});
    EXPECT_FALSE(events->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, EnterAndExitFollowTheHierarchyBelowTheCommonAncestor) {
    auto* parent = Box("parent", 0, 0, 100, 100);
    Box("a", 0, 0, 40, 40, parent);
    Box("b", 50, 50, 40, 40, parent);
    MoveTo({10, 10});
    // The innermost object comes first, then its parent, although the pointer touches only the
    // child directly.
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter parent"}));
    log.clear();
    // Nothing is logged for the parent, the common ancestor of both boxes; only the parts below it
    // change.
    MoveTo({60, 60});  // a -> b: the parent keeps the pointer
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "enter b"}));
    log.clear();
    MoveTo({190, 90});
    EXPECT_EQ(log, (std::vector<std::string>{"exit b", "exit parent"}));
}

TEST_F(EventSystemTest, ButtonClicksOnlyWhenPressedAndReleasedOverIt) {
    auto* go = Box("button", 0, 0, 50, 50);
    auto* button = go->AddComponent<engine::Button>().get();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Input::InjectClick({10, 10});
    eng->Step();
    EXPECT_EQ(clicks, 1);
    // Pressed over it, released elsewhere: no click.
    Input::InjectMouseMove({10, 10});
    // The press and the release go into separate steps, so the button sees the pointer leave while
    // held.
    Input::InjectMouseButtonDown(0);
    eng->Step();
    Input::InjectMouseMove({150, 80});
    Input::InjectMouseButtonUp(0);
    eng->Step();
    EXPECT_EQ(clicks, 1);
    // A full click at the same place that counted before must no longer count.
    button->SetInteractable(false);
    Input::InjectClick({10, 10});
    eng->Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, PressingAButtonTintsItWithThePressedColourAndSelectsIt) {
    auto* go = Add("button", 0, 0, 50, 50);
    auto* image = go->AddComponent<engine::Image>().get();
    auto* button = go->AddComponent<engine::Button>().get();
    engine::ColorBlock colors;
    colors.pressedColor = {1, 0, 0, 1};
    colors.highlightedColor = {0, 1, 0, 1};
    button->SetColors(colors);
    // Move and press fall into one step, so the pointer is over the button and pressing it at
    // once; the pressed red must win over the highlighted green.
    Input::InjectMouseMove({10, 10});
    Input::InjectMouseButtonDown(0);
    eng->Step();
    EXPECT_EQ(image->tint(), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(image->color(), engine::Color::white());  // its own colour is untouched
    EXPECT_EQ(events->currentSelectedGameObject(), go);
    Input::InjectMouseButtonUp(0);
    eng->Step();
    // The pointer is still over the button after the release, yet Selected takes precedence over
    // the highlight.
    EXPECT_EQ(button->currentSelectionState(), engine::SelectionState::Selected);
}

TEST_F(EventSystemTest, ToggleFlipsOnClickAndAnnouncesEveryChange) {
    auto* go = Box("toggle", 0, 0, 50, 50);
    auto* toggle = go->AddComponent<engine::Toggle>().get();
    std::vector<bool> seen;
    toggle->onValueChanged.AddListener([&](bool v) { seen.push_back(v); });
    Input::InjectClick({10, 10});
    eng->Step();
    Input::InjectClick({10, 10});
    eng->Step();
    toggle->SetIsOnWithoutNotify(true);
    toggle->SetIsOn(true);  // no change, no announcement
    // Only the two clicks are recorded, on and then off. SetIsOnWithoutNotify turns it on
    // silently, so SetIsOn(true) finds nothing to change.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(EventSystemTest, ArrowKeysMoveTheSelectionAndSubmitClicks) {
    auto* left = Add("left", 0, 0, 40, 40);
    left->AddComponent<engine::Image>();
    auto* lb = left->AddComponent<engine::Button>().get();
    // Level with the left button and 100 units along, so the right arrow leads to it.
    auto* right = Add("right", 100, 0, 40, 40);
    right->AddComponent<engine::Image>();
    auto* rb = right->AddComponent<engine::Button>().get();
    int right_clicks = 0;
    rb->onClick.AddListener([&] { ++right_clicks; });
    // Gives the arrow key a starting point without using the pointer.
    lb->Select();
    Input::InjectKeyTap(engine::KeyCode::RightArrow);
    eng->Step();
    EXPECT_EQ(events->currentSelectedGameObject(), right);
    // Return goes to whatever is selected, now the right button, and counts as a click on it.
    Input::InjectKeyTap(engine::KeyCode::Return);
    eng->Step();
    EXPECT_EQ(right_clicks, 1);
}

}  // namespace
