// The dropdown's list made from its template, chosen by pointer and keys.
#include "engine/ui/dropdown.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "ui_fixture.hpp"

namespace {

class DropdownTest : public ui_test::UiFixture {
protected:
    // A 100 × 30 dropdown at (10, 60) whose template lies below it: items of
    // 100 × 20, the first at the template's top (canvas y 40..60).
    void SetUp() override {
        UiFixture::SetUp();
        auto* go = Add("dropdown", 10, 60, 100, 30);
        go->AddComponent<engine::Image>();
        caption = Add("caption", 0, 0, 100, 30, go)->AddComponent<engine::Text>().get();
        auto* tmpl = Add("template", 0, -60, 100, 60, go);
        auto* item = Add("item", 0, 40, 100, 20, tmpl);
        item->AddComponent<engine::Image>();
        item->AddComponent<engine::Toggle>();
        Add("label", 0, 0, 100, 20, item)->AddComponent<engine::Text>();
        dropdown = go->AddComponent<engine::Dropdown>().get();
        dropdown->SetTemplate(Rt(tmpl));
        dropdown->SetCaptionText(caption);
        dropdown->AddOptions({"Easy", "Normal", "Hard"});
        dropdown->onValueChanged.AddListener([this](int v) { told.push_back(v); });
        eng->Step();
    }
    void Step(engine::KeyCode k) {
        engine::Input::InjectKeyTap(k);
        eng->Step();
    }
    engine::Dropdown* dropdown = nullptr;
    engine::Text* caption = nullptr;
    std::vector<int> told;
};

TEST_F(DropdownTest, AClickOpensTheListAndAClickOnAnItemChoosesIt) {
    EXPECT_EQ(caption->text(), "Easy");
    EXPECT_FALSE(dropdown->templateRect()->gameObject()->activeSelf());
    engine::Input::InjectClick({50, 75});
    eng->Step();
    ASSERT_TRUE(dropdown->IsExpanded());
    auto toggles = dropdown->list()->GetComponentsInChildren<engine::Toggle>();
    ASSERT_EQ(toggles.size(), 3u);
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
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(DropdownTest, SubmitOpensArrowsMoveAndSubmitChooses) {
    dropdown->Select();
    Step(engine::KeyCode::Return);
    ASSERT_TRUE(dropdown->IsExpanded());
    Step(engine::KeyCode::DownArrow);
    Step(engine::KeyCode::DownArrow);
    Step(engine::KeyCode::Return);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "Hard");
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(events->currentSelectedGameObject(), dropdown->gameObject());
    dropdown->SetValue(7);  // clamped to the last option
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(told, std::vector<int>{2});
}

}  // namespace
