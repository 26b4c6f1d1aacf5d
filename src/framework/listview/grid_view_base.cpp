/*
 * Maps a grid of cells onto a list whose items are groups of cells. Count changes are checked and
 * stored in cells, then handed to the base list as a rounded-up number of groups. The base list
 * decides which groups are in view and calls back here to build a group or to bind its cells. Both
 * sides must use the same cells per group, since cell indices are computed from the group's index.
 */
#include "framework/listview/grid_view_base.hpp"

#include <algorithm>
#include <string>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"

namespace framework::listview {

namespace {
// More cells side by side than any screen shows is a settings mistake.
constexpr int kMaxCellsPerGroup = 1024;
}  // namespace

int GridViewBase::CellsPerGroup() const {
    // The lower bound of 1 matters to the callers here, which divide by this value.
    return std::clamp(const_cast<GridViewBase*>(this)->GridParameters().cellsPerGroup, 1, kMaxCellsPerGroup);
}

void GridViewBase::ResetItems(int cellsCount, bool contentPanelEndEdgeStationary, bool keepVelocity) {
    if (cellsCount < 0 || cellsCount > kMaxItemsCount)
        throw engine::ArgumentOutOfRangeException("The items count must be from 0 to " +
                                                  std::to_string(kMaxItemsCount) + ", not " +
                                                  std::to_string(cellsCount) + ".");
    // Stored before the base reset, because that reset may fill groups at once and
    // DoUpdateViewsHolder reads this count to decide which cells to show.
    cells_count_ = cellsCount;
    const int per = CellsPerGroup();
    // Rounds up so that a partly filled last group still gets an item: 10 cells at 4 per group
    // give 13 / 4 = 3 groups, and 0 cells give 0.
    ListViewBase::ResetItems((cellsCount + per - 1) / per, contentPanelEndEdgeStationary, keepVelocity);
}

void GridViewBase::InsertItems(int index, int cellsCount, bool contentPanelEndEdgeStationary, bool keepVelocity) {
    // Comparing with the room left, rather than adding the counts, cannot overflow. The index is
    // only checked, as the reset below refills the groups in view whatever it is.
    if (cellsCount < 0 || index < 0 || index > cells_count_ || cellsCount > kMaxItemsCount - cells_count_)
        throw engine::ArgumentOutOfRangeException("Cannot insert " + std::to_string(cellsCount) + " cells at index " +
                                                  std::to_string(index) + " into a grid of " +
                                                  std::to_string(cells_count_) + " cells.");
    ResetItems(cells_count_ + cellsCount, contentPanelEndEdgeStationary, keepVelocity);
}

void GridViewBase::RemoveItems(int index, int cellsCount, bool contentPanelEndEdgeStationary, bool keepVelocity) {
    if (cellsCount < 0 || index < 0 || index > cells_count_ - cellsCount)
        throw engine::ArgumentOutOfRangeException("Cannot remove " + std::to_string(cellsCount) + " cells at index " +
                                                  std::to_string(index) + " from a grid of " +
                                                  std::to_string(cells_count_) + " cells.");
    ResetItems(cells_count_ - cellsCount, contentPanelEndEdgeStationary, keepVelocity);
}

std::shared_ptr<BaseItemViewsHolder> GridViewBase::DoCreateViewsHolder(int groupIndex) {
    auto prefab = engine::Alive(GridParameters().cellPrefab);
    if (!prefab) throw engine::InvalidOperationException("The grid has no cell template.");
    auto root = engine::GameObject::CreateWith<engine::RectTransform>("CellGroup");
    root->transform()->SetParent(contentPanel(), false);
    auto group = std::make_shared<CellGroupViewsHolder>();
    group->InitWithRoot(root, groupIndex);
    const int per = CellsPerGroup();
    for (int k = 0; k < per; ++k) {
        auto cell = DoCreateCellViewsHolder();
        try {
            cell->Init(*prefab, root->transform(), -1, true, true);
        } catch (...) {
            // Takes the half-built group off the content panel before the error travels on to the
            // list, which stops creating holders.
            engine::Engine::Destroy(root.get());
            throw;
        }
        if (auto* rt = cell->root()) {
            // Each cell stretches over its share of the group's width and its full height: with 4
            // per group, cell 1 spans anchors 0.25 to 0.5. The zero size delta below adds no
            // margin.
            rt->SetAnchorMin({static_cast<float>(k) / per, 0});
            rt->SetAnchorMax({static_cast<float>(k + 1) / per, 1});
            rt->SetPivot({0.5f, 0.5f});
            rt->SetSizeDelta({0, 0});
            rt->SetAnchoredPosition({0, 0});
        }
        group->ContainingCellViewsHolders.push_back(std::move(cell));
    }
    return group;
}

void GridViewBase::DoUpdateViewsHolder(BaseItemViewsHolder& vh) {
    // The cast holds because DoCreateViewsHolder is final and makes no other kind of holder.
    auto& group = static_cast<CellGroupViewsHolder&>(vh);
    const int per = CellsPerGroup();
    for (int k = 0; k < static_cast<int>(group.ContainingCellViewsHolders.size()); ++k) {
        auto& cell = *group.ContainingCellViewsHolders[static_cast<size_t>(k)];
        int index = group.ItemIndex * per + k;
        // Cells past the end of the last group are hidden: with 10 cells at 4 per group, group 2
        // shows cells 8 and 9 and hides the places of 10 and 11. Hidden cells get index -1, so a
        // lookup by index cannot match them.
        bool shown = index < cells_count_;
        if (auto* go = cell.rootObject()) go->SetActive(shown);
        cell.ItemIndex = shown ? index : -1;
        if (shown) DoUpdateCellViewsHolder(cell);
    }
}

CellViewsHolder* GridViewBase::GetCellViewsHolderIfVisible(int cellIndex) const {
    const int per = CellsPerGroup();
    auto* group = static_cast<CellGroupViewsHolder*>(GetItemViewsHolderIfVisible(cellIndex / per));
    if (!group) return nullptr;
    auto& cells = group->ContainingCellViewsHolders;
    size_t k = static_cast<size_t>(cellIndex % per);
    // Cell 9 at 4 per group is looked up as place 1 of group 2. A negative remainder becomes a
    // huge size_t and fails the bounds check, and the index comparison rejects hidden cells.
    return k < cells.size() && cells[k]->ItemIndex == cellIndex ? cells[k].get() : nullptr;
}

}  // namespace framework::listview
