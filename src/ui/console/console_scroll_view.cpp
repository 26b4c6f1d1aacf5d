/*
 * Shows log lines in a recycling list and tracks, per model, which lines still need their height
 * measured. AddMsg appends a model and scrolls to it. When a holder is filled from a model whose
 * pending flag is set, UpdateViewsHolder schedules a twin pass, and OnItemHeightChangedPreTwinPass
 * clears the flag. A count reset or a size change of the scroll view sets the flag on every model
 * again.
 */
#include "ui/console/console_scroll_view.hpp"

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"

namespace Script::Common::Console {

using framework::listview::ItemCountChangeMode;
using framework::listview::ListViewBase;

void ConsoleScrollView::Start() {
    if (IsInitialized()) return;
    // Created before the base start-up, so that any callback during it finds a data object; one
    // that already exists is kept.
    if (!data_) data_ = std::make_shared<DataHelper>(*this, true);
    ListViewBase::Start();
    // The template is checked only after the base start has succeeded, so an earlier failure is
    // not followed by a second report.
    if (!IsInitialized() || HasFailed()) return;
    auto prefab = engine::Alive(_Params.itemPrefab);
    if (!prefab) return Fail("has no line template (itemPrefab).");
    if (std::string problem = MyItemViewsHolder::TemplateProblem(*prefab); !problem.empty()) Fail(problem);
}

LogItemModel* ConsoleScrollView::ModelAt(int itemIndex) const {
    if (!data_ || itemIndex < 0 || itemIndex >= data_->Count()) return nullptr;
    return (*data_)[itemIndex].get();
}

void ConsoleScrollView::AddMsg(const std::string& msg) {
    if (!data_) return;
    auto model = std::make_shared<LogItemModel>();
    model->SetLogMsg(msg);
    data_->InsertOneAtEnd(std::move(model), false);
    // Count() - 1 is the line just added: with 5 lines after the insert, index 4 is scrolled to. A
    // failed list is not scrolled.
    if (!HasFailed()) ScrollTo(data_->Count() - 1, 0, 0);
}

void ConsoleScrollView::ChangeItemsCount(ItemCountChangeMode changeMode, int itemsCount,
                                         int indexIfInsertingOrRemoving, bool contentPanelEndEdgeStationary,
                                         bool keepVelocity) {
    // The flags are set before the base class changes the count, because any holder refilled
    // during that call reads them in UpdateViewsHolder.
    if (changeMode == ItemCountChangeMode::RESET) SetAllModelsHavePendingSizeChange();
    RecyclingList::ChangeItemsCount(changeMode, itemsCount, indexIfInsertingOrRemoving, contentPanelEndEdgeStationary,
                                    keepVelocity);
}

std::shared_ptr<MyItemViewsHolder> ConsoleScrollView::CreateViewsHolder(int itemIndex) {
    auto prefab = engine::Alive(_Params.itemPrefab);
    if (!prefab) throw engine::InvalidOperationException("The console has no line template.");
    auto vh = std::make_shared<MyItemViewsHolder>();
    engine::Transform* parent = engine::Alive(_Params.content).get();
    // Without a live content object in the params, the line is parented to the list's own content
    // panel.
    if (!parent) parent = contentPanel();
    vh->Init(*prefab, parent, itemIndex, true, true);
    return vh;
}

void ConsoleScrollView::UpdateViewsHolder(MyItemViewsHolder& newOrRecycled) {
    LogItemModel* model = ModelAt(newOrRecycled.ItemIndex);
    if (!model)
        throw engine::ArgumentOutOfRangeException("The console has no model for line " +
                                                  std::to_string(newOrRecycled.ItemIndex) + " (it holds " +
                                                  std::to_string(data_ ? data_->Count() : 0) + " lines).");
    newOrRecycled.UpdateTitleByItemIndex(*model);
    // A line already measured, with its text unchanged, needs no further pass when it is shown
    // again.
    if (model->HasPendingSizeChange()) ScheduleComputeVisibilityTwinPass(_Params.freezeContentEndEdgeOnCountChange);
}

void ConsoleScrollView::OnItemHeightChangedPreTwinPass(MyItemViewsHolder& vh) {
    RecyclingList::OnItemHeightChangedPreTwinPass(vh);
    if (LogItemModel* model = ModelAt(vh.ItemIndex)) model->SetHasPendingSizeChange(false);
}

void ConsoleScrollView::OnItemIndexChangedDueInsertOrRemove(MyItemViewsHolder& shiftedViewsHolder, int oldIndex,
                                                            bool wasInsert, int removeOrInsertIndex) {
    RecyclingList::OnItemIndexChangedDueInsertOrRemove(shiftedViewsHolder, oldIndex, wasInsert, removeOrInsertIndex);
    if (LogItemModel* model = ModelAt(shiftedViewsHolder.ItemIndex)) shiftedViewsHolder.UpdateTitleByItemIndex(*model);
    // Unlike in UpdateViewsHolder, the pass is scheduled whatever the model's pending flag says.
    ScheduleComputeVisibilityTwinPass(_Params.freezeContentEndEdgeOnCountChange);
}

void ConsoleScrollView::RebuildLayoutDueToScrollViewSizeChange() {
    SetAllModelsHavePendingSizeChange();
    RecyclingList::RebuildLayoutDueToScrollViewSizeChange();
}

void ConsoleScrollView::SetAllModelsHavePendingSizeChange() {
    if (!data_) return;
    for (auto& model : *data_) model->SetHasPendingSizeChange(true);
}

}  // namespace Script::Common::Console
