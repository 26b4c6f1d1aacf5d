#pragma once
// The recycling grid: cells in groups of `cellsPerGroup` side by side; each
// group is one item of the underlying list, so only the groups in view have
// cells. Cells are not measured; a group is `defaultItemSize` tall.
#include <memory>
#include <vector>

#include "framework/listview/list_view_base.hpp"

namespace framework::listview {

// The views of one group: its root (made by the grid) and its cells.
class CellGroupViewsHolder : public BaseItemViewsHolder {
public:
    std::vector<std::shared_ptr<CellViewsHolder>> ContainingCellViewsHolders;
};

class GridViewBase : public ListViewBase {
public:
    GridViewBase() = default;
    GridViewBase(const GridViewBase& other) : ListViewBase(other) {}
    virtual GridParams& GridParameters() = 0;
    BaseParams& BaseParameters() override { return GridParameters(); }

    // Counts are in cells. Inserting or removing cells shifts every later
    // cell across groups, so the grid only resets.
    bool SupportsInsertRemove() const override { return false; }
    int GetItemsCount() const override { return cells_count_; }
    void ResetItems(int cellsCount, bool contentPanelEndEdgeStationary = false, bool keepVelocity = false) override;
    void InsertItems(int index, int cellsCount, bool contentPanelEndEdgeStationary = false,
                     bool keepVelocity = false) override;
    void RemoveItems(int index, int cellsCount, bool contentPanelEndEdgeStationary = false,
                     bool keepVelocity = false) override;
    int CellsPerGroup() const;
    // The cell's holder when its group is visible.
    CellViewsHolder* GetCellViewsHolderIfVisible(int cellIndex) const;

protected:
    virtual std::shared_ptr<CellViewsHolder> DoCreateCellViewsHolder() = 0;
    virtual void DoUpdateCellViewsHolder(CellViewsHolder& cell) = 0;
    bool MeasuresItems() const override { return false; }

private:
    std::shared_ptr<BaseItemViewsHolder> DoCreateViewsHolder(int groupIndex) final;
    void DoUpdateViewsHolder(BaseItemViewsHolder& group) final;
    int cells_count_ = 0;
};

// The typed grid: settings TParams in `_Params`, cell holders TCell.
template <class TParams, class TCell>
class GridAdapter : public GridViewBase {
public:
    GridAdapter() = default;
    GridAdapter(const GridAdapter& other) : GridViewBase(other), _Params(other._Params) {}
    TParams _Params;
    TParams& Parameters() { return _Params; }
    GridParams& GridParameters() override { return _Params; }

protected:
    virtual std::shared_ptr<TCell> CreateCellViewsHolder() { return std::make_shared<TCell>(); }
    virtual void UpdateCellViewsHolder(TCell& cell) = 0;

private:
    std::shared_ptr<CellViewsHolder> DoCreateCellViewsHolder() final { return CreateCellViewsHolder(); }
    void DoUpdateCellViewsHolder(CellViewsHolder& cell) final { UpdateCellViewsHolder(static_cast<TCell&>(cell)); }
};

}  // namespace framework::listview
