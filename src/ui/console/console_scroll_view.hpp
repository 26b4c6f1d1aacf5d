#pragma once
// The console's list: one line per model of `Data`, each line as tall as
// its text. A line is measured when it is new, its text changed, its index
// shifted, the list's size changed or the count was reset.
#include <memory>
#include <string>

#include "framework/listview/data_helper.hpp"
#include "framework/listview/recycling_list.hpp"
#include "ui/console/log_item_model.hpp"
#include "ui/console/my_item_views_holder.hpp"
#include "ui/console/my_params.hpp"

namespace Script::Common::Console {

class ConsoleScrollView
    : public engine::Cloneable<ConsoleScrollView, framework::listview::RecyclingList<MyParams, MyItemViewsHolder>> {
public:
    using DataHelper = framework::listview::SimpleDataHelper<std::shared_ptr<LogItemModel>>;

    ConsoleScrollView() = default;
    // A clone starts without lines.
    ConsoleScrollView(const ConsoleScrollView& other) : Cloneable(other) {}
    const char* TypeName() const override { return "Script.Common.Console.ConsoleScrollView"; }

    // The lines; none until the list starts.
    const std::shared_ptr<DataHelper>& Data() const { return data_; }

    // Adds a line at the end and scrolls to it (its start at the viewport's
    // start, as far as the content allows). Dropped before the list starts.
    void AddMsg(const std::string& msg);
    // A reset marks every line for measuring; then the list's own change.
    void ChangeItemsCount(framework::listview::ItemCountChangeMode changeMode, int itemsCount,
                          int indexIfInsertingOrRemoving = -1, bool contentPanelEndEdgeStationary = false,
                          bool keepVelocity = false) override;

    // Makes `Data`, then the list's own start-up; a line template the list
    // cannot use is reported here, before any line arrives.
    void Start() override;

protected:
    std::shared_ptr<MyItemViewsHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(MyItemViewsHolder& newOrRecycled) override;
    void OnItemHeightChangedPreTwinPass(MyItemViewsHolder& vh) override;
    void OnItemIndexChangedDueInsertOrRemove(MyItemViewsHolder& shiftedViewsHolder, int oldIndex, bool wasInsert,
                                             int removeOrInsertIndex) override;
    void RebuildLayoutDueToScrollViewSizeChange() override;

private:
    void SetAllModelsHavePendingSizeChange();
    // The model a holder shows, or null when the count and `Data` disagree.
    LogItemModel* ModelAt(int itemIndex) const;
    std::shared_ptr<DataHelper> data_;
};

}  // namespace Script::Common::Console
