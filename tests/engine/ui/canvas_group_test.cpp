// Canvas groups over controls: whether the controls below take input and how
// they are drawn, whether the pointer passes through, and how nested groups
// combine, driven by injected pointer events.
#include "engine/ui/canvas_group.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/component_registry.hpp"
#include "engine/object_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/scrollbar.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::CanvasGroup;
using engine::GameObject;
using engine::Selectable;
using engine::SelectionState;

class CanvasGroupTest : public ui_test::UiFixture {
protected:
    // A panel covering the canvas with a group on it.
    CanvasGroup* Panel(const std::string& name, GameObject* parent = nullptr) {
        auto* go = Add(name, 0, 0, 200, 100, parent);
        return go->AddComponent<CanvasGroup>().get();
    }
    // The click is merely injected here; the Step that follows runs the frame that handles it, so
    // a test can check the outcome as soon as Click returns.
    void Click(float x, float y) {
        engine::Input::InjectClick({x, y});
        eng->Step();
    }
    // The tint is read straight from the target graphic, so the control must have one. No test
    // here sets it: a control whose tint is read shares its object with an Image added before it,
    // and has to take that as its target.
    static engine::Color TintOf(const Selectable& s) { return s.targetGraphic()->tint(); }
};

// The integer parameter is an index into Controls(). The case lambdas live outside this class, so
// what they use of it is public.
class ControlsUnderAGroup : public CanvasGroupTest, public ::testing::WithParamInterface<int> {
public:
    GameObject* Place(const char* name, GameObject* parent) {
        // The rectangle runs from (20, 20) to (120, 50), so its middle is (70, 35), the point the
        // test clicks. Moving or resizing it means changing those clicks too.
        auto* go = Add(name, 20, 20, 100, 30, parent);
        go->AddComponent<engine::Image>();
        return go;
    }
    GameObject* Child(const char* name, float x, float y, float w, float h, GameObject* parent) {
        return Add(name, x, y, w, h, parent);
    }
    int clicks = 0;
};

// Each kind of control, made at (20, 20) 100 × 30 under `parent`, and how to
// tell that a click at its middle reached it.
struct ControlCase {
    const char* name;
    std::function<Selectable*(ControlsUnderAGroup&, GameObject*)> make;
    // The casts inside these checks are static, with no test of the real type, so `reacted` must
    // be handed the control that `make` of the same case returned.
    std::function<bool(const ControlsUnderAGroup&, Selectable&)> reacted;
};

std::vector<ControlCase> Controls() {
    return {
        {"Button",
         [](ControlsUnderAGroup& t, GameObject* p) -> Selectable* {
             auto b = t.Place("button", p)->AddComponent<engine::Button>();
             b->onClick.AddListener([&t] { ++t.clicks; });
             return b.get();
         },
         [](const ControlsUnderAGroup& t, Selectable&) { return t.clicks > 0; }},
        {"Toggle",
         [](ControlsUnderAGroup& t, GameObject* p) -> Selectable* {
             return t.Place("toggle", p)->AddComponent<engine::Toggle>().get();
         },
         [](const ControlsUnderAGroup&, Selectable& s) { return static_cast<engine::Toggle&>(s).isOn(); }},
        {"Slider",
         [](ControlsUnderAGroup& t, GameObject* p) -> Selectable* {
             auto* go = t.Place("slider", p);
             auto* area = t.Child("area", 0, 0, 100, 30, go);
             auto* handle = t.Child("handle", 0, 0, 10, 30, area);
             auto s = go->AddComponent<engine::Slider>();
             // The click falls half way along the 100 wide area, and a value above 0.3 counts as
             // having followed it.
             s->SetHandleRect(static_cast<engine::RectTransform*>(handle->transform()));
             return s.get();
         },
         [](const ControlsUnderAGroup&, Selectable& s) { return static_cast<engine::Slider&>(s).value() > 0.3f; }},
        {"Scrollbar",
         [](ControlsUnderAGroup& t, GameObject* p) -> Selectable* {
             auto* go = t.Place("bar", p);
             auto* track = t.Child("track", 0, 0, 100, 30, go);
             auto* handle = t.Child("handle", 0, 0, 0, 0, track);
             auto s = go->AddComponent<engine::Scrollbar>();
             s->SetHandleRect(static_cast<engine::RectTransform*>(handle->transform()));
             return s.get();
         },
         [](const ControlsUnderAGroup&, Selectable& s) { return static_cast<engine::Scrollbar&>(s).value() > 0; }},
        {"InputField",
         [](ControlsUnderAGroup& t, GameObject* p) -> Selectable* {
             auto* go = t.Place("field", p);
             auto* label = t.Child("label", 0, 0, 100, 30, go)->AddComponent<engine::Text>().get();
             auto f = go->AddComponent<engine::InputField>();
             f->SetTextComponent(label);
             return f.get();
         },
         [](const ControlsUnderAGroup&, Selectable& s) { return static_cast<engine::InputField&>(s).isFocused(); }},
        {"Dropdown",
         [](ControlsUnderAGroup& t, GameObject* p) -> Selectable* {
             auto* go = t.Place("dropdown", p);
             auto* tmpl = t.Child("template", 0, -20, 100, 20, go);
             auto* item = t.Child("item", 0, 0, 100, 20, tmpl);
             item->AddComponent<engine::Toggle>();
             auto d = go->AddComponent<engine::Dropdown>();
             d->SetTemplate(static_cast<engine::RectTransform*>(tmpl->transform()));
             d->AddOptions({"One", "Two"});
             return d.get();
         },
         [](const ControlsUnderAGroup&, Selectable& s) { return static_cast<engine::Dropdown&>(s).IsExpanded(); }},
    };
}

TEST_P(ControlsUnderAGroup, AGroupThatIsNotInteractableDisablesTheControlAndItsLook) {
    const ControlCase c = Controls()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    CanvasGroup* outer = Panel("outer");
    CanvasGroup* inner = Panel("inner", outer->gameObject());
    // Locked before the control exists, so the control has to come up disabled rather than react
    // to a later change.
    outer->SetInteractable(false);
    Selectable* s = c.make(*this, inner->gameObject());
    eng->Step();
    // The control's own flag stays true; IsInteractable() also takes the groups above into
    // account, and that answer turns false.
    EXPECT_TRUE(s->interactable());
    EXPECT_FALSE(s->IsInteractable());
    EXPECT_EQ(s->currentSelectionState(), SelectionState::Disabled);
    EXPECT_EQ(TintOf(*s), s->colors().disabledColor);

    Click(70, 35);
    EXPECT_FALSE(c.reacted(*this, *s));
    EXPECT_NE(events->currentSelectedGameObject(), s->gameObject());

    // The inner group stops the outer one's say.
    inner->SetIgnoreParentGroups(true);
    // No Step runs between setting the flag and these two checks, so both the answer and the tint
    // have to follow at once. The tint is compared just with the disabled colour, which leaves
    // open what other state shows after the click.
    EXPECT_TRUE(s->IsInteractable());
    EXPECT_NE(TintOf(*s), s->colors().disabledColor);
    Click(70, 35);
    EXPECT_TRUE(c.reacted(*this, *s));
    // Selected: the control, or the open dropdown's chosen item.
    EXPECT_NE(events->currentSelectedGameObject(), nullptr);

    // Turning interaction off while it is selected gives up the selection
    // (and closes an open dropdown's list).
    inner->SetInteractable(false);
    eng->Step();
    EXPECT_EQ(s->currentSelectionState(), SelectionState::Disabled);
    EXPECT_EQ(TintOf(*s), s->colors().disabledColor);
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
    if (auto* d = dynamic_cast<engine::Dropdown*>(s)) {
        EXPECT_FALSE(d->IsExpanded());
    }
    // A disabled group has no say.
    inner->SetEnabled(false);
    // Inner still has interactable false and still ignores its parents. Disabling it drops both
    // its refusal and its shield against outer, so the false below comes from outer. Were inner
    // still counted, the control would stay locked after outer is disabled too.
    eng->Step();
    EXPECT_FALSE(s->IsInteractable());  // the outer one speaks again
    outer->SetEnabled(false);
    eng->Step();
    EXPECT_TRUE(s->IsInteractable());
    EXPECT_NE(TintOf(*s), s->colors().disabledColor);
}

// Range leaves out its end, so 0 to 5 cover the six entries of Controls(); a new entry needs a
// higher end here to be run. The case names become part of the test names, where gtest does not
// accept spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, ControlsUnderAGroup, ::testing::Range(0, 6),
                         [](const auto& info) { return std::string(Controls()[static_cast<size_t>(info.param)].name); });

TEST_F(CanvasGroupTest, AControlMovedUnderALockedGroupShowsItOnTheNextFrame) {
    CanvasGroup* locked = Panel("locked");
    locked->SetInteractable(false);
    auto* go = Add("button", 20, 20, 50, 30);
    go->AddComponent<engine::Image>();
    auto* b = go->AddComponent<engine::Button>().get();
    eng->Step();
    EXPECT_EQ(TintOf(*b), b->colors().normalColor);
    // Reparenting calls no setter on the group, so the control has to notice by itself.
    // IsInteractable() already answers for the new parents before a frame runs; the tint is due
    // after the next Step.
    go->transform()->SetParent(locked->transform(), true);
    EXPECT_FALSE(b->IsInteractable());
    eng->Step();
    EXPECT_EQ(TintOf(*b), b->colors().disabledColor);
    go->transform()->SetParent(canvas->transform(), true);
    eng->Step();
    EXPECT_EQ(TintOf(*b), b->colors().normalColor);
}

TEST_F(CanvasGroupTest, APanelThatDoesNotBlockRaycastsLetsClicksThroughToWhatLiesBelow) {
    auto* under = Add("under", 20, 20, 50, 30);
    under->AddComponent<engine::Image>();
    int clicks = 0;
    under->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
    // Drawn after the button, so on top of it: a cover and a badge inside it.
    CanvasGroup* cover = Panel("cover");
    cover->gameObject()->AddComponent<engine::Image>();
    CanvasGroup* badge = Add("badge", 150, 50, 20, 20, cover->gameObject())->AddComponent<CanvasGroup>().get();
    badge->gameObject()->AddComponent<engine::Image>();
    eng->Step();

    struct Case {
        bool coverBlocks, badgeIgnoresParents;
        bool buttonClicked, badgeHit;
    };
    const Case cases[] = {
        {true, false, false, true},
        {false, false, true, false},
        {false, true, true, true},  // the badge's own group makes it block again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cover blocks " << c.coverBlocks << ", badge ignores " << c.badgeIgnoresParents);
        cover->SetBlocksRaycasts(c.coverBlocks);
        badge->SetIgnoreParentGroups(c.badgeIgnoresParents);
        clicks = 0;
        // The click point lies on the button (20..70 by 20..50) and under the cover, but off the
        // badge (150..170 by 50..70); (160, 60) is the badge's middle. When the cover does not
        // block, that second answer depends on the badge alone.
        Click(40, 30);
        EXPECT_EQ(clicks > 0, c.buttonClicked);
        EXPECT_EQ(Hit(160, 60), c.badgeHit);
    }
}

TEST_F(CanvasGroupTest, AlphasMultiplyDownTheTreeUntilAGroupIgnoresItsParents) {
    CanvasGroup* outer = Panel("outer");
    CanvasGroup* inner = Panel("inner", outer->gameObject());
    auto* leaf = Add("leaf", 0, 0, 10, 10, inner->gameObject());
    outer->SetAlpha(0.5f);
    inner->SetAlpha(0.4f);
    // Both groups count: 0.5 * 0.4 = 0.2. Once inner ignores its parents the walk ends there and
    // 0.4 is left, while outer's own alpha is unaffected by a flag set below it.
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(leaf), 0.2f);
    inner->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(leaf), 0.4f);
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(outer->gameObject()), 0.5f);
    // Two groups on one object both count, and either one can stop the walk.
    auto* second = inner->gameObject()->AddComponent<CanvasGroup>().get();
    // The object now gives 0.4 * 0.5 = 0.2. Stopping at the first group found would give 0.4 or
    // 0.5, and going on to outer would give 0.1. The same 0.2 is due when the flag moves from one
    // group to the other.
    second->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(leaf), 0.2f);
    inner->SetIgnoreParentGroups(false);
    second->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(leaf), 0.2f);
    // Drawn at 20 % over the cleared (transparent) screen.
    leaf->AddComponent<engine::Image>();
    eng->Step();
    // An alpha of 0.2 is 0.2 * 255 = 51 in an 8-bit channel; the 2 leaves room for rounding.
    EXPECT_NEAR(Drawn(5, 5).a, 51, 2);
}

TEST_F(CanvasGroupTest, ATemplateSetsTheGroupsFlags) {
    // The template names its components by type, so the types are registered before it is parsed
    // and instantiated.
    engine::RegisterEngineComponents();
    engine::RegisterUiComponents();
    // The three flags are the opposite of what the tests above rely on in a new group, so one that
    // the loader skipped would show.
    const char* json = R"({"id": 1, "name": "Locked", "components": [{"type": "RectTransform"},
        {"type": "CanvasGroup", "fields": {"alpha": 0.25, "interactable": false, "blocksRaycasts": false,
                                           "ignoreParentGroups": true}}],
      "children": [{"id": 2, "name": "Button", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                                              {"type": "Button"}]}]})";
    auto go = engine::Engine::Instantiate(*engine::ObjectTree::ParseTemplate(json, "locked.prefab"), canvas->transform());
    eng->Step();
    auto* g = go->GetComponent<CanvasGroup>();
    EXPECT_FLOAT_EQ(g->alpha(), 0.25f);
    EXPECT_FALSE(g->interactable());
    EXPECT_FALSE(g->blocksRaycasts());
    EXPECT_TRUE(g->ignoreParentGroups());
    // The template sets no fields on the button itself, so the refusal has to come from the group
    // on its parent.
    EXPECT_FALSE(go->GetComponentInChildren<engine::Button>()->IsInteractable());
    EXPECT_FALSE(Hit(100, 50)) << "the button in the middle of the canvas lets the pointer through";
}

}  // namespace
