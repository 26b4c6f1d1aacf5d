// Layout groups, layout elements and fitters: exact child rectangles for
// alignment, control and expand variants, and rebuilds only when dirty.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/ui/aspect_ratio_fitter.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/grid_layout_group.hpp"
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"
#include "engine/ui/layout_element.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/text.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::TextAnchor;
using Box = std::array<float, 4>;  // x, y (lower-left, in the group), width, height

class LayoutTest : public ui_test::UiFixture {
protected:
    // A 200 × 100 group (or `width` wide) at the canvas origin with padding
    // 10 / 10 / 5 / 5, and `n` children of 25 × 25 each asking for
    // min 20 × 0, preferred 40 × 20.
    engine::GameObject* MakeGroup(float width, int n) {
        group = Add("group", 0, 0, width, 100);
        for (int i = 0; i < n; ++i) {
            // The starting size of 25 × 25 differs from the preferred 40 × 20, so a result shows
            // whether the group set a child's size or left it alone.
            auto* child = Add("child" + std::to_string(i), 0, 0, 25, 25, group);
            auto e = child->AddComponent<engine::LayoutElement>();
            e->SetMinWidth(20);
            e->SetPreferredWidth(40);
            e->SetMinHeight(0);
            e->SetPreferredHeight(20);
            // Children are appended, so a test that builds several groups must clear the list
            // first; otherwise it would still hold the pointers of the previous group.
            children.push_back(child);
        }
        return group;
    }
    // Corner 0 is the lower left and corner 2 the upper right, so their difference is the size.
    // World corners serve as positions within the group only because MakeGroup puts the group at
    // the canvas origin.
    Box BoxOf(engine::GameObject* go) const {
        engine::Vector3 c[4];
        Rt(go)->GetWorldCorners(c);
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
    void ExpectBoxes(const std::vector<Box>& want, const std::string& what) {
        // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
        // carries on.
        ASSERT_EQ(want.size(), children.size());
        for (size_t i = 0; i < want.size(); ++i) {
            Box got = BoxOf(children[i]);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], want[i][k], 0.01) << what << ": child " << i << " component " << k;
        }
    }
    engine::GameObject* group = nullptr;
    std::vector<engine::GameObject*> children;
};

// One arrangement of three children. The boxes in `want` are listed by child index, not by place,
// so a reversed column has its first child at the bottom.
struct RowCase {
    const char* name;
    bool vertical;
    float width;
    TextAnchor alignment;
    bool control_w, control_h, expand_w, expand_h, reverse;
    std::vector<Box> want;
};

// Expected y values count up from the group's lower edge while rows and columns are laid out from
// the top: a 20 high child under the 5 of top padding has y 100 - 5 - 20 = 75. The next one in a
// column is 20 + 5 lower, at 50.
TEST_F(LayoutTest, RowsAndColumnsPlaceChildrenForEachAlignmentControlAndExpandSetting) {
    // In a 200 wide row the padding leaves 180, and three 40s with two gaps of 5 take 130. The
    // surplus of 50 shifts the row by 25 when centred and by 50 when right-aligned, or adds 16.667
    // to each child when widths expand. Children that keep their 25 sit in cells of 56.667
    // instead, centred at 10 + 15.833 = 25.833. At width 110 only 80 remains for the children,
    // between their minimum of 60 and preferred 120, so each gets 26.667.
    const std::vector<RowCase> cases = {
        {"row upper left", false, 200, TextAnchor::UpperLeft, true, true, false, false, false,
         {{10, 75, 40, 20}, {55, 75, 40, 20}, {100, 75, 40, 20}}},
        {"row middle center", false, 200, TextAnchor::MiddleCenter, true, true, false, false, false,
         {{35, 40, 40, 20}, {80, 40, 40, 20}, {125, 40, 40, 20}}},
        {"row lower right", false, 200, TextAnchor::LowerRight, true, true, false, false, false,
         {{60, 5, 40, 20}, {105, 5, 40, 20}, {150, 5, 40, 20}}},
        {"row expands width", false, 200, TextAnchor::LowerRight, true, true, true, false, false,
         {{10, 5, 56.667f, 20}, {71.667f, 5, 56.667f, 20}, {133.333f, 5, 56.667f, 20}}},
        {"row expands height", false, 200, TextAnchor::UpperLeft, true, true, false, true, false,
         {{10, 5, 40, 90}, {55, 5, 40, 90}, {100, 5, 40, 90}}},
        {"row keeps child widths", false, 200, TextAnchor::UpperLeft, false, true, false, false, false,
         {{10, 75, 25, 20}, {40, 75, 25, 20}, {70, 75, 25, 20}}},
        {"row spreads kept widths in expanded cells", false, 200, TextAnchor::MiddleCenter, false, true, true,
         false, false, {{25.833f, 40, 25, 20}, {87.5f, 40, 25, 20}, {149.167f, 40, 25, 20}}},
        {"row squeezed between min and preferred", false, 110, TextAnchor::UpperLeft, true, true, false, false,
         false, {{10, 75, 26.667f, 20}, {41.667f, 75, 26.667f, 20}, {73.333f, 75, 26.667f, 20}}},
        {"column upper left", true, 200, TextAnchor::UpperLeft, true, true, false, false, false,
         {{10, 75, 40, 20}, {10, 50, 40, 20}, {10, 25, 40, 20}}},
        {"column lower center", true, 200, TextAnchor::LowerCenter, true, true, false, false, false,
         {{80, 55, 40, 20}, {80, 30, 40, 20}, {80, 5, 40, 20}}},
        {"column reversed", true, 200, TextAnchor::UpperLeft, true, true, false, false, true,
         {{10, 25, 40, 20}, {10, 50, 40, 20}, {10, 75, 40, 20}}},
        {"column expands both", true, 200, TextAnchor::UpperLeft, true, true, true, true, false,
         {{10, 68.333f, 180, 26.667f}, {10, 36.667f, 180, 26.667f}, {10, 5, 180, 26.667f}}},
    };
    for (const auto& c : cases) {
        children.clear();
        MakeGroup(c.width, 3);
        // Both group types share the setters of this base, so one set of calls configures rows and
        // columns alike.
        engine::HorizontalOrVerticalLayoutGroup* g;
        if (c.vertical)
            g = group->AddComponent<engine::VerticalLayoutGroup>().get();
        else
            g = group->AddComponent<engine::HorizontalLayoutGroup>().get();
        g->SetPadding({10, 10, 5, 5});
        g->SetSpacing(5);
        g->SetChildAlignment(c.alignment);
        g->SetChildControlWidth(c.control_w);
        g->SetChildControlHeight(c.control_h);
        g->SetChildForceExpandWidth(c.expand_w);
        g->SetChildForceExpandHeight(c.expand_h);
        g->SetReverseArrangement(c.reverse);
        // The children are placed during the step, so all settings have to be made before it.
        eng->Step();
        ExpectBoxes(c.want, c.name);
        // The old group is removed and a frame run before the next case builds its own at the same
        // spot.
        engine::Engine::Destroy(group);
        eng->Step();
    }
}

// The first and the last of five children are enough to tell the start corner, the fill direction
// and the wrapping apart.
struct GridCase {
    const char* name;
    engine::GridLayoutGroup::Corner corner;
    engine::GridLayoutGroup::Axis axis;
    engine::GridLayoutGroup::Constraint constraint;
    TextAnchor alignment;
    Box first, last;  // children 0 and 4
};

TEST_F(LayoutTest, GridFillsCellsFromItsCornerAlongItsAxis) {
    using G = engine::GridLayoutGroup;
    // Cells of 40 × 30 with gaps of 10 and 5 fit four to a row in 200, since 4 * 40 + 3 * 10 =
    // 190, so child 4 wraps to a second row. That block is 190 × 65, and centring it in 200 × 100
    // leaves 5 at the side and 17.5 below. Filled downwards in two columns, children 0 to 2 take
    // the first and child 4 is second in the other, at x 50.
    const std::vector<GridCase> cases = {
        {"flexible from upper left", G::Corner::UpperLeft, G::Axis::Horizontal, G::Constraint::Flexible,
         TextAnchor::UpperLeft, {0, 70, 40, 30}, {0, 35, 40, 30}},
        {"flexible centred", G::Corner::UpperLeft, G::Axis::Horizontal, G::Constraint::Flexible,
         TextAnchor::MiddleCenter, {5, 52.5f, 40, 30}, {5, 17.5f, 40, 30}},
        {"from lower right", G::Corner::LowerRight, G::Axis::Horizontal, G::Constraint::Flexible,
         TextAnchor::UpperLeft, {150, 35, 40, 30}, {150, 70, 40, 30}},
        {"two columns filled down first", G::Corner::UpperLeft, G::Axis::Vertical, G::Constraint::FixedColumnCount,
         TextAnchor::UpperLeft, {0, 70, 40, 30}, {50, 35, 40, 30}},
    };
    for (const auto& c : cases) {
        children.clear();
        MakeGroup(200, 5);
        auto g = group->AddComponent<G>();
        g->SetCellSize({40, 30});
        g->SetSpacing({10, 5});
        g->SetStartCorner(c.corner);
        g->SetStartAxis(c.axis);
        // No column count is set here, so the fixed-column case depends on the default being two.
        g->SetConstraint(c.constraint);
        g->SetChildAlignment(c.alignment);
        eng->Step();
        Box first = BoxOf(children[0]), last = BoxOf(children[4]);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(first[k], c.first[k], 0.01) << c.name << " first " << k;
            EXPECT_NEAR(last[k], c.last[k], 0.01) << c.name << " last " << k;
        }
        if (c.constraint == G::Constraint::FixedColumnCount) {
            EXPECT_FLOAT_EQ(g->preferredWidth(), 90);  // two columns and one gap
            EXPECT_FLOAT_EQ(g->preferredHeight(), 100);  // three rows and two gaps
        }
        engine::Engine::Destroy(group);
        eng->Step();
    }
}

TEST_F(LayoutTest, FitterSizesAColumnToItsChildrenAndFollowsTheirText) {
    MakeGroup(200, 3);
    auto g = group->AddComponent<engine::VerticalLayoutGroup>();
    g->SetPadding({10, 10, 5, 5});
    g->SetSpacing(5);
    g->SetChildForceExpandHeight(false);
    g->SetChildForceExpandWidth(false);
    auto fitter = group->AddComponent<engine::ContentSizeFitter>();
    // The two axes use different modes on purpose: the height follows the preferred 20 of each
    // child, the width the minimum of 20 rather than the preferred 40. That gives 80 high and 40
    // wide, paddings included.
    fitter->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    fitter->SetHorizontalFit(engine::ContentSizeFitter::FitMode::MinSize);
    eng->Step();
    EXPECT_FLOAT_EQ(Rt(group)->rect().height, 5 + 20 * 3 + 5 * 2 + 5);
    EXPECT_FLOAT_EQ(Rt(group)->rect().width, 10 + 20 + 10);
    // A label in a child without a preferred height of its own drives it.
    auto* label_go = children[1];
    // A negative value withdraws the element's own request, which lets the Text on the same object
    // decide the height.
    label_go->GetComponent<engine::LayoutElement>()->SetPreferredHeight(-1);
    auto* text = label_go->AddComponent<engine::Text>().get();
    text->SetText("one\ntwo\nthree");
    eng->Step();
    EXPECT_NEAR(Rt(label_go)->rect().height, text->preferredHeight(), 0.01);
    // The two untouched children still add 20 each; the new text height must reach the group
    // through the column and the fitter in a single frame.
    EXPECT_NEAR(Rt(group)->rect().height, 5 + 40 + text->preferredHeight() + 10 + 5, 0.01);
}

TEST_F(LayoutTest, RebuildsOnlyWhenSomethingChanged) {
    MakeGroup(200, 3);
    auto g = group->AddComponent<engine::HorizontalLayoutGroup>();
    g->SetChildForceExpandWidth(false);
    eng->Step();
    // The counter is shared by all layouts, so the test compares against this value instead of
    // assuming a start from zero.
    unsigned settled = engine::LayoutRebuilder::RebuildCount();
    eng->Step();
    eng->Step();
    EXPECT_EQ(engine::LayoutRebuilder::RebuildCount(), settled) << "a settled layout rebuilt again";
    // Without padding or spacing the third child starts after two preferred widths, 40 + 40 = 80.
    // Widening the first to 60 moves it to 100, and taking out the second moves it to 60.
    EXPECT_NEAR(BoxOf(children[2])[0], 80, 0.01);
    children[0]->GetComponent<engine::LayoutElement>()->SetPreferredWidth(60);
    eng->Step();
    // Exactly one more rebuild is allowed for the one changed width.
    EXPECT_EQ(engine::LayoutRebuilder::RebuildCount(), settled + 1);
    EXPECT_NEAR(BoxOf(children[2])[0], 100, 0.01);
    // A child that goes inactive leaves the row; an ignoring one keeps its place.
    children[1]->SetActive(false);
    eng->Step();
    EXPECT_NEAR(BoxOf(children[2])[0], 60, 0.01);
    children[2]->GetComponent<engine::LayoutElement>()->SetIgnoreLayout(true);
    // Once ignored by the group, the child is placed by its own anchored position, and the next
    // layout must not pull it back into the row.
    Rt(children[2])->SetAnchoredPosition({150, 10});
    eng->Step();
    EXPECT_NEAR(BoxOf(children[2])[0], 150, 0.01);
}

TEST_F(LayoutTest, AspectRatioFitterKeepsItsRatioForEachMode) {
    using M = engine::AspectRatioFitter::AspectMode;
    // The parent is 200 × 100 and the child starts at 80 × 30. Ratio is width over height: a
    // square fitted inside is limited by the height of 100, one that envelops needs the width of
    // 200. Width 80 at ratio 2 gives height 40, and height 30 at ratio 0.5 gives width 15.
    struct Case {
        M mode;
        float ratio;
        float w, h;
    } cases[] = {{M::FitInParent, 1, 100, 100},
                 {M::EnvelopeParent, 1, 200, 200},
                 {M::WidthControlsHeight, 2, 80, 40},
                 {M::HeightControlsWidth, 0.5f, 15, 30}};
    for (const auto& c : cases) {
        auto* parent = Add("parent", 0, 0, 200, 100);
        auto* child = Add("child", 0, 0, 80, 30, parent);
        auto f = child->AddComponent<engine::AspectRatioFitter>();
        f->SetAspectRatio(c.ratio);
        f->SetAspectMode(c.mode);
        eng->Step();
        EXPECT_FLOAT_EQ(Rt(child)->rect().width, c.w) << static_cast<int>(c.mode);
        EXPECT_FLOAT_EQ(Rt(child)->rect().height, c.h) << static_cast<int>(c.mode);
        if (c.mode == M::FitInParent) {
            Rt(parent)->SetSizeDelta({60, 100});  // the parent narrows: the child follows next frame
            eng->Step();
            // In a 60 × 100 parent the width is now the limiting side, so the square shrinks to
            // 60.
            EXPECT_FLOAT_EQ(Rt(child)->rect().width, 60);
            EXPECT_FLOAT_EQ(Rt(child)->rect().height, 60);
        }
        engine::Engine::Destroy(parent);
        eng->Step();
    }
}

}  // namespace
