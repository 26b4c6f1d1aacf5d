// The recycling grid: cells in groups of a row each, only the groups in view
// alive, the cell's views child, and count changes as whole resets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exceptions.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "framework/listview/grid_view_base.hpp"

namespace {

using framework::listview::CellViewsHolder;

// Adds nothing to the parameters; it only gives the grid below a parameter type of its own to be
// built on.
struct TestGridParams : framework::listview::GridParams {};

// The two hooks just keep a record, so a test can tell from outside whether the grid started and
// which cells it filled, in which order. Nothing here empties the record: a test that wants the
// fills of a single change clears `filled` first.
class TestGrid : public engine::Cloneable<TestGrid, framework::listview::GridAdapter<TestGridParams, CellViewsHolder>> {
public:
    const char* TypeName() const override { return "TestGrid"; }
    int initialized = 0;
    std::vector<int> filled;

protected:
    void OnInitialized() override { ++initialized; }
    void UpdateCellViewsHolder(CellViewsHolder& cell) override { filled.push_back(cell.ItemIndex); }
};

class GridTest : public ui_test::UiFixture {
protected:
    // A 100 × 100 view; cells three to a row, rows 20 high. `children`
    // names the cell template's children.
    void Make(const std::vector<std::string>& children = {"Icon", "Views"}) {
        auto* view = Add("view", 0, 0, 100, 100);
        auto* scroll = view->AddComponent<engine::ScrollRect>().get();
        scroll->horizontal = false;
        scroll->movementType = engine::ScrollRect::MovementType::Clamped;
        auto* content = Add("content", 0, 0, 100, 0, view);
        scroll->SetContent(Rt(content));
        cell = Add("cell", 0, 0, 30, 20, view);
        for (auto& name : children) Add(name, 0, 0, 10, 10, cell);
        cell->SetActive(false);
        grid = view->AddComponent<TestGrid>().get();
        // The parameters have to be in place before the Step below, since the tests expect an
        // initialized grid as soon as Make returns.
        grid->_Params.cellPrefab = cell->SharedFromThis();
        grid->_Params.cellsPerGroup = 3;
        grid->_Params.defaultItemSize = 20;
        eng->Step();
    }
    engine::GameObject* cell = nullptr;
    TestGrid* grid = nullptr;
};

// Ten cells at three to a row give three full rows and a fourth with one cell. Four rows of 20
// take 80 of the view's 100, so the whole grid is in view and each cell is filled once, in order.
TEST_F(GridTest, CellsFillRowsOfGroupsAndTheLastRowHidesItsSpareCells) {
    Make();
    EXPECT_EQ(grid->initialized, 1);
    EXPECT_FALSE(grid->SupportsInsertRemove());
    grid->ResetItems(10);
    EXPECT_EQ(grid->GetItemsCount(), 10);
    EXPECT_EQ(grid->filled, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(grid->VisibleItemsCount(), 4);  // rows
    auto* last = grid->GetCellViewsHolderIfVisible(9);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->ItemIndex, 9);
    EXPECT_EQ(last->views()->gameObject()->Name(), "Views");
    // The template is 30 wide, yet the cell measures a third of the 100 wide row: the row shares
    // out its width and the template's own width does not count.
    EXPECT_NEAR(last->root()->rect().width, 100.f / 3, 0.01);
    // Index 10 would be the second slot of the last row. That slot exists but is hidden, and the
    // lookup answers null for it.
    EXPECT_EQ(grid->GetCellViewsHolderIfVisible(10), nullptr);
    // Cell 9 opens row 3; its two neighbours are hidden.
    auto* row = last->root()->parent();
    EXPECT_TRUE(row->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FALSE(row->GetChild(1)->gameObject()->activeSelf());
    EXPECT_FALSE(row->GetChild(2)->gameObject()->activeSelf());
    // Cells are never measured.
    grid->ScheduleComputeVisibilityTwinPass();
    EXPECT_FALSE(grid->IsTwinPassScheduled());
}

TEST_F(GridTest, InsertAndRemoveResetTheWholeGridAndBadCountsAreRefused) {
    Make();
    grid->ResetItems(10);
    grid->filled.clear();
    grid->InsertItems(2, 3);
    EXPECT_EQ(grid->GetItemsCount(), 13);
    // 13 cells need five rows, and 5 × 20 fills the view exactly, so a whole reset fills 13 cells
    // starting at 0. An insert that kept the cells before index 2 would have filled fewer and
    // started later.
    EXPECT_EQ(grid->filled.size(), 13u);
    EXPECT_EQ(grid->filled.front(), 0);
    grid->RemoveItems(0, 13);
    EXPECT_EQ(grid->GetItemsCount(), 0);
    EXPECT_EQ(grid->VisibleItemsCount(), 0);
    // The grid is empty by now, so there is no cell to remove, and index 1 lies past the one place
    // an insert could go, index 0.
    EXPECT_THROW(grid->RemoveItems(0, 1), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(grid->InsertItems(1, 1), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(grid->ResetItems(-3), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(grid->GetItemsCount(), 0);
}

// 3000 cells make 1000 rows, 20000 high, so the largest offset is 19900. A 100 high view touches
// six rows at most: at offset 333 these are rows 16 to 21. Up to two more row holders may be kept
// as spares.
TEST_F(GridTest, ScrollingATallGridKeepsOnlyTheRowsInView) {
    Make();
    grid->ResetItems(3000);
    auto* content = grid->contentPanel();
    for (float offset = 0; offset <= 19900; offset += 333) {
        content->SetAnchoredPosition({0, offset});
        eng->Step();
        ASSERT_LE(grid->ViewsHoldersCount(), grid->VisibleItemsCount() + 2);
        ASSERT_LE(grid->VisibleItemsCount(), 6);
    }
    // The loop stops at 59 × 333 = 19647, so the very end is set here. Its last row, 999, holds
    // cells 2997 to 2999.
    content->SetAnchoredPosition({0, 19900});
    eng->Step();
    EXPECT_NE(grid->GetCellViewsHolderIfVisible(2999), nullptr);
}

struct ViewsCase {
    const char* name;
    // Order matters: the children are added as listed, and the first one is the fallback when none
    // is called Views.
    std::vector<std::string> children;
    std::string expected;  // "" for the root itself
};

class ViewsChildCases : public GridTest, public ::testing::WithParamInterface<ViewsCase> {};

TEST_P(ViewsChildCases, TheViewsChildIsNamedViewsElseTheFirstChildElseTheRoot) {
    Make(GetParam().children);
    grid->ResetItems(1);
    auto* c = grid->GetCellViewsHolderIfVisible(0);
    ASSERT_NE(c, nullptr);
    const std::string expected = GetParam().expected.empty() ? "cell" : GetParam().expected;
    EXPECT_EQ(c->views()->gameObject()->Name(), expected);
}

INSTANTIATE_TEST_SUITE_P(Templates, ViewsChildCases,
                         ::testing::Values(ViewsCase{"Named", {"Icon", "Views"}, "Views"},
                                           ViewsCase{"FirstChild", {"Icon", "Label"}, "Icon"},
                                           ViewsCase{"NoChild", {}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
