// The dropdown's list made from its template, chosen by pointer and keys;
// option sprites; the blocker behind the open list.
#include "engine/ui/dropdown.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/component_registry.hpp"
#include "engine/exceptions.hpp"
#include "engine/object_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "sprite_fixture.hpp"
#include "ui_fixture.hpp"

namespace {

// Builds the dropdown by hand from objects and setters; only the last test wires one from a
// template instead.
class DropdownTest : public ui_test::UiFixture {
protected:
    // A 100 × 30 dropdown at (10, 60) whose template lies below it: items of
    // 100 × 20, the first at the template's top (canvas y 40..60).
    void SetUp() override {
        UiFixture::SetUp();
        auto* go = Add("dropdown", 10, 60, 100, 30);
        go->AddComponent<engine::Image>();
        caption = Add("caption", 0, 0, 100, 30, go)->AddComponent<engine::Text>().get();
        // Local y -60 under a dropdown at canvas y 60 gives canvas y 0 to 60, just enough for
        // three items of 20. The items thus lie at 40 to 60, 20 to 40 and 0 to 20, which is what
        // the click positions in the tests rely on.
        auto* tmpl = Add("template", 0, -60, 100, 60, go);
        auto* item = Add("item", 0, 40, 100, 20, tmpl);
        item->AddComponent<engine::Image>();
        // The tests find the items of the open list by this Toggle, one per item.
        item->AddComponent<engine::Toggle>();
        Add("label", 0, 0, 100, 20, item)->AddComponent<engine::Text>();
        item_image = Add("icon", 80, 0, 20, 20, item)->AddComponent<engine::Image>().get();
        caption_image = Add("caption icon", 70, 0, 30, 30, go)->AddComponent<engine::Image>().get();
        dropdown = go->AddComponent<engine::Dropdown>().get();
        dropdown->SetTemplate(Rt(tmpl));
        dropdown->SetCaptionText(caption);
        dropdown->SetCaptionImage(caption_image);
        dropdown->SetItemImage(item_image);
        dropdown->AddOptions({"Easy", "Normal", "Hard"});
        // Added after the options, so told holds only what is announced from here on.
        dropdown->onValueChanged.AddListener([this](int v) { told.push_back(v); });
        eng->Step();
    }
    // One key per step, so each key acts on the state that the previous one left.
    void Step(engine::KeyCode k) {
        engine::Input::InjectKeyTap(k);
        eng->Step();
    }
    // The items of the open list, top first.
    std::vector<engine::GameObject*> Items() const {
        // The list must be open, because list() is dereferenced unchecked; tests assert IsExpanded
        // first.
        std::vector<engine::GameObject*> out;
        for (auto* t : dropdown->list()->GetComponentsInChildren<engine::Toggle>()) out.push_back(t->gameObject());
        return out;
    }
    // The copies made for the list keep their children's names, so the icon is found as it is
    // named in SetUp.
    static engine::Image* IconOf(engine::GameObject* item) { return item->transform()->Find("icon")->gameObject()->GetComponent<engine::Image>(); }
    engine::Dropdown* dropdown = nullptr;
    engine::Text* caption = nullptr;
    engine::Image* caption_image = nullptr;
    engine::Image* item_image = nullptr;
    std::vector<int> told;
};

TEST_F(DropdownTest, AClickOpensTheListAndAClickOnAnItemChoosesIt) {
    EXPECT_EQ(caption->text(), "Easy");
    // The template itself is hidden after setup; what opens later is a separate list.
    EXPECT_FALSE(dropdown->templateRect()->gameObject()->activeSelf());
    // Inside the dropdown, which covers x 10 to 110 and y 60 to 90.
    engine::Input::InjectClick({50, 75});
    eng->Step();
    ASSERT_TRUE(dropdown->IsExpanded());
    auto toggles = dropdown->list()->GetComponentsInChildren<engine::Toggle>();
    ASSERT_EQ(toggles.size(), 3u);
    // The value starts at 0, so the first item is the one shown as chosen.
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_EQ(toggles[2]->gameObject()->GetComponentInChildren<engine::Text>()->text(), "Hard");
    engine::Input::InjectClick({50, 30});  // the second item
    eng->Step();
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(caption->text(), "Normal");
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(told, std::vector<int>{1});
    engine::Input::InjectClick({50, 75});  // open, then close unchanged
    eng->Step();
    engine::Input::InjectClick({50, 75});
    eng->Step();
    EXPECT_FALSE(dropdown->IsExpanded());
    // Still the single entry from choosing Normal: opening and closing without a choice announces
    // nothing.
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(DropdownTest, SubmitOpensArrowsMoveAndSubmitChooses) {
    // Keys go to the selected object, so the dropdown has to be selected before Return can open
    // it.
    dropdown->Select();
    Step(engine::KeyCode::Return);
    ASSERT_TRUE(dropdown->IsExpanded());
    // Two presses lead from the first item, the current value 0, to index 2.
    Step(engine::KeyCode::DownArrow);
    Step(engine::KeyCode::DownArrow);
    Step(engine::KeyCode::Return);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "Hard");
    EXPECT_FALSE(dropdown->IsExpanded());
    // Closing hands the selection back to the dropdown instead of leaving it on an item of the
    // closed list.
    EXPECT_EQ(events->currentSelectedGameObject(), dropdown->gameObject());
    dropdown->SetValue(7);  // clamped to the last option
    EXPECT_EQ(dropdown->value(), 2);
    // SetValue(7) becomes 2, which is already the value, so no second announcement follows.
    EXPECT_EQ(told, std::vector<int>{2});
}

TEST_F(DropdownTest, OptionSpritesShowInTheCaptionAndInEachItem) {
    auto disc = ui_test::DiscSprite(), button = ui_test::ButtonSprite();
    // Drops the three text options from SetUp, so the new ones take indices 0 to 2.
    dropdown->ClearOptions();
    dropdown->AddOption("Disc", disc);
    dropdown->AddOption("Plain");
    dropdown->AddOption("Button", button);
    eng->Step();
    // The value is 0, so the caption shows the first option's sprite without any choice being
    // made.
    EXPECT_EQ(caption_image->sprite(), disc);
    EXPECT_TRUE(caption_image->enabled());
    engine::Input::InjectClick({50, 75});
    eng->Step();
    ASSERT_TRUE(dropdown->IsExpanded());
    auto items = Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(IconOf(items[0])->sprite(), disc);
    EXPECT_FALSE(IconOf(items[1])->enabled()) << "an option without a sprite hides the image";
    EXPECT_EQ(IconOf(items[2])->sprite(), button);
    // The third item's icon (canvas 90..110, 0..20) draws the button sprite's middle.
    EXPECT_EQ(Drawn(100, 10), ui_test::kGreenPx);
    engine::Input::InjectClick({50, 30});  // the second item: no sprite
    eng->Step();
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_FALSE(caption_image->enabled());
    // Set from code, the caption image changes at once without a step, and it is switched back on
    // after the plain option had hidden it.
    dropdown->SetValue(2);
    EXPECT_EQ(caption_image->sprite(), button);
    EXPECT_TRUE(caption_image->enabled());
}

TEST_F(DropdownTest, TheBlockerTakesClicksOutsideTheListAndClosesIt) {
    // Later in the hierarchy than the dropdown, so drawn over its place:
    // one button under the list, one beside it.
    int under_clicks = 0, beside_clicks = 0;
    // Covers x 10 to 110 and y 0 to 40, the places of the second and third items, so a click there
    // could reach either the list or this button.
    auto* under = Add("under", 10, 0, 100, 40);
    under->AddComponent<engine::Image>();
    under->AddComponent<engine::Button>()->onClick.AddListener([&] { ++under_clicks; });
    // Starts at x 150, clear of the list that ends at 110, so only the blocker stands between it
    // and a click.
    auto* beside = Add("beside", 150, 10, 40, 40);
    beside->AddComponent<engine::Image>();
    beside->AddComponent<engine::Button>()->onClick.AddListener([&] { ++beside_clicks; });
    eng->Step();

    engine::Input::InjectClick({50, 75});
    eng->Step();
    ASSERT_TRUE(dropdown->IsExpanded());
    // The blocker exists only while the list is open; it is null again after each closing below.
    ASSERT_NE(dropdown->blocker(), nullptr);
    // The list lies over the later button: a click there chooses the item.
    engine::Input::InjectClick({50, 10});
    eng->Step();
    // The point (50, 10) lies in the third item and in the button under it. The value 2 together
    // with no button click shows that the list is on top.
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(under_clicks, 0);
    EXPECT_EQ(dropdown->blocker(), nullptr);

    struct Case {
        const char* what;
        // Chooses Escape over a click; the position is then unused.
        bool byKey;
        engine::Vector2 at;
    };
    const Case cases[] = {
        {"a click beside the list, on a button", false, {170, 30}},
        {"a click on the dropdown itself", false, {50, 75}},
        {"a click on the empty canvas", false, {150, 90}},
        {"Escape", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens the list afresh, so none depends on how the one before closed it.
        dropdown->Show();
        eng->Step();
        ASSERT_TRUE(dropdown->IsExpanded());
        if (c.byKey)
            engine::Input::InjectKeyTap(engine::KeyCode::Escape);
        else
            engine::Input::InjectClick(c.at);
        eng->Step();
        EXPECT_FALSE(dropdown->IsExpanded());
        EXPECT_EQ(dropdown->blocker(), nullptr);
        // The click that closes the list is used up by doing so and does not also press the button
        // beneath the blocker.
        EXPECT_EQ(beside_clicks, 0);
        EXPECT_EQ(dropdown->value(), 2);
        // Checked for Escape only: the selection returns to the dropdown, so the keyboard can go
        // on from there.
        if (c.byKey) {
            EXPECT_EQ(events->currentSelectedGameObject(), dropdown->gameObject());
        }
    }
    // The one entry is from choosing the third item; the four closings without a choice add none.
    EXPECT_EQ(told, std::vector<int>{2});
    // Closed, the buttons take clicks again.
    engine::Input::InjectClick({170, 30});
    eng->Step();
    EXPECT_EQ(beside_clicks, 1);
}

TEST_F(DropdownTest, ATemplateWiresCaptionItemTextAndItemImage) {
    engine::RegisterEngineComponents();
    engine::RegisterUiComponents();
    // The item's text is its second label: the first is a fixed heading.
    const std::string json = R"({"id": 1, "name": "Pick", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": {"x": 100, "y": 30}}},
        {"type": "Image"},
        {"type": "Dropdown", "fields": {"template": {"ref": 3, "component": "RectTransform"},
            "captionText": {"ref": 2, "component": "Text"}, "itemText": {"ref": 6, "component": "Text"},
            "itemImage": {"ref": 7, "component": "Image"}, "options": "Red\nGreen", "value": 1}}],
      "children": [
        {"id": 2, "name": "Caption", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
        {"id": 3, "name": "Template", "components": [{"type": "RectTransform", "fields": {"sizeDelta": {"x": 100, "y": 40}}}],
         "children": [{"id": 4, "name": "Item", "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": {"x": 100, "y": 20}}}, {"type": "Toggle"}],
          "children": [
            {"id": 5, "name": "Heading", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Colour"}}]},
            {"id": 6, "name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"id": 7, "name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]})";
    auto tree = engine::ObjectTree::ParseTemplate(json, "pick.prefab");
    // Here the refs to ids 2, 3, 6 and 7 do the wiring that SetUp does with setters.
    auto go = engine::Engine::Instantiate(*tree, canvas->transform());
    auto* d = go->GetComponent<engine::Dropdown>();
    ASSERT_NE(d, nullptr);
    eng->Step();
    // Options are split at line breaks, so value 1 picks the second line of Red and Green.
    EXPECT_EQ(d->captionText()->text(), "Green");
    d->Show();
    eng->Step();
    ASSERT_TRUE(d->IsExpanded());
    auto toggles = d->list()->GetComponentsInChildren<engine::Toggle>();
    ASSERT_EQ(toggles.size(), 2u);
    // The heading stays the same in both items while the label takes the option's text, so the
    // itemText ref decides which label is filled, not the order of the labels.
    for (size_t i = 0; i < 2; ++i) {
        auto* item = toggles[i]->transform();
        EXPECT_EQ(item->Find("Heading")->gameObject()->GetComponent<engine::Text>()->text(), "Colour");
        EXPECT_EQ(item->Find("Label")->gameObject()->GetComponent<engine::Text>()->text(), i == 0 ? "Red" : "Green");
        EXPECT_FALSE(item->Find("Icon")->gameObject()->GetComponent<engine::Image>()->enabled()) << "no sprites";
    }

    // Sprites are named per option; a line without an option is refused.
    const std::string bad = R"({"id": 1, "name": "Bad", "components": [{"type": "RectTransform"},
        {"type": "Dropdown", "fields": {"options": "One", "optionImages": "\nextra#line"}}]})";
    // The options hold one line, but optionImages splits into two, an empty one and a name.
    // Parsing must throw, and the message has to name the field and both counts.
    try {
        engine::ObjectTree::ParseTemplate(bad, "bad.prefab");
        ADD_FAILURE() << "expected an error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("optionImages"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("more lines (2) than options (1)"), std::string::npos) << e.what();
    }
}

}  // namespace
