#pragma once
// The recycling list: items laid out top to bottom inside a scroll view's
// content panel, with views (holders) only for the items in the viewport.
// Holders leaving the viewport are recycled for the items coming in; at
// most two spare holders are kept beyond the visible ones.
//
// Item sizes start at the settings' default and are measured in a height
// pass ("twin pass"): the list marks each holder that asked for it, lays its
// root out (a content-size fitter there sizes it to its content), reads the
// height, unmarks it, tells OnItemHeightChangedPreTwinPass and then
// recomputes what is visible with the new sizes (the second pass). The
// height pass runs once per frame, after Update and before the UI layout,
// when scheduled, and only while the list is active.
//
// Count changes and scrolls asked for while the list is busy (from one of
// its hooks, or from a log listener reached from one) run right after the
// current operation, in the order asked; their arguments are checked at
// once against the count they will meet.
//
// Subclasses give the settings and the holder hooks; RecyclingList<TParams,
// THolder> (recycling_list.hpp) is the typed form used by lists.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "framework/listview/params.hpp"
#include "framework/listview/views_holder.hpp"

namespace engine {
class ScrollRect;
}

namespace framework::listview {

enum class ItemCountChangeMode : int { RESET = 0, INSERT = 1, REMOVE = 2 };

class ListViewBase : public engine::Behaviour {
public:
    // Larger counts are refused: positions are kept as floats on the engine side.
    static constexpr int kMaxItemsCount = 1 << 24;

    ListViewBase() = default;
    ListViewBase(const ListViewBase& other);
    ~ListViewBase() override;
    const char* TypeName() const override { return "ListViewBase"; }

    virtual BaseParams& BaseParameters() = 0;

    // The list's start-up: finds the scroll view and content, then calls
    // OnInitialized and shows the items. Runs when the component starts.
    void Start() override;
    bool IsInitialized() const { return initialized_; }
    // Whether InsertItems / RemoveItems change items at an index (else they
    // reset the whole count).
    virtual bool SupportsInsertRemove() const { return true; }

    virtual int GetItemsCount() const { return static_cast<int>(sizes_.size()); }
    // Count changes. Bad counts and indices throw ArgumentOutOfRangeException.
    // contentPanelEndEdgeStationary keeps the content's end edge where it is in
    // the viewport (else its start edge); keepVelocity keeps the scroll speed
    // (else scrolling stops).
    virtual void ResetItems(int itemsCount, bool contentPanelEndEdgeStationary = false, bool keepVelocity = false);
    virtual void InsertItems(int index, int itemsCount, bool contentPanelEndEdgeStationary = false,
                             bool keepVelocity = false);
    virtual void RemoveItems(int index, int itemsCount, bool contentPanelEndEdgeStationary = false,
                             bool keepVelocity = false);
    // The generic count change: RESET sets the count to itemsCount, INSERT
    // and REMOVE change itemsCount items at indexIfInsertingOrRemoving. An
    // unknown mode throws ArgumentException.
    virtual void ChangeItemsCount(ItemCountChangeMode changeMode, int itemsCount, int indexIfInsertingOrRemoving = -1,
                                  bool contentPanelEndEdgeStationary = false, bool keepVelocity = false);

    // Scrolls so that the point at `normalizedPositionOfItemPivotToUse` of the
    // item (0 its start, 1 its end) sits `normalizedOffsetFromViewportStart`
    // of the viewport's size below the viewport's start (clamped to the
    // content). Stops any scrolling movement. The target holds through the
    // height passes that follow, until the content is scrolled otherwise or
    // the count changes.
    void ScrollTo(int itemIndex, float normalizedOffsetFromViewportStart = 0,
                  float normalizedPositionOfItemPivotToUse = 0);
    // Asks for a height pass. Called while a holder is being filled it
    // measures that holder; otherwise every visible holder. With
    // preferContentEndEdgeAsFixed the content's end edge keeps its place in
    // the viewport while sizes change, else its start edge. Grids ignore it.
    void ScheduleComputeVisibilityTwinPass(bool preferContentEndEdgeAsFixed = false);
    bool IsTwinPassScheduled() const { return twin_pending_; }
    // Runs what a frame would: a size change of the viewport, a scheduled
    // height pass, catching up with scrolling.
    void UpdateNow();
    // Inside a count change, a scroll, a height pass or a hook.
    bool IsBusy() const { return busy_ > 0 || running_deferred_; }

    // What is shown.
    int VisibleItemsCount() const { return static_cast<int>(visible_.size()); }
    BaseItemViewsHolder* GetItemViewsHolderIfVisible(int itemIndex) const;
    const std::vector<std::shared_ptr<BaseItemViewsHolder>>& VisibleItems() const { return visible_; }
    // Holders alive: visible and recycled.
    int ViewsHoldersCount() const { return static_cast<int>(visible_.size() + recycled_.size()); }
    // The item's current size (the default until measured).
    float GetItemSize(int itemIndex) const;
    // Distance from the content's start to the viewport's start.
    float ScrollOffset() const;
    float ContentSize() const;
    float ViewportSize() const;
    engine::ScrollRect* scrollRect() const;
    engine::RectTransform* contentPanel() const;

    void RemapReferences(const engine::ReferenceMap& map) override;

protected:
    // Hooks. Base handling is what the overrides call first.
    virtual void OnInitialized() {}
    virtual std::shared_ptr<BaseItemViewsHolder> DoCreateViewsHolder(int itemIndex) = 0;
    virtual void DoUpdateViewsHolder(BaseItemViewsHolder& newOrRecycled) = 0;
    virtual void DoOnItemHeightChangedPreTwinPass(BaseItemViewsHolder&) {}
    virtual void DoOnItemIndexChangedDueInsertOrRemove(BaseItemViewsHolder&, int /*oldIndex*/, bool /*wasInsert*/,
                                                       int /*removeOrInsertIndex*/) {}
    // The viewport changed size: every visible holder is filled again.
    virtual void RebuildLayoutDueToScrollViewSizeChange();
    // The component is being destroyed: holders and their views go.
    void OnDestroy() override;
    // Whether item sizes are measured (grids keep the default).
    virtual bool MeasuresItems() const { return true; }
    // Refills every visible holder (after a layout change).
    void RefreshVisible();
    // A set-up error of the scene: logged once; the list shows nothing more.
    void Fail(const std::string& what);
    bool HasFailed() const { return failed_; }

private:
    class BusyScope;
    void Tick();
    void RunTwinPass();
    void ComputeVisibility();
    void ComputeVisibilityOnce();
    void Fill(BaseItemViewsHolder& vh);
    void ChangeIndex(BaseItemViewsHolder& vh, int newIndex, bool wasInsert, int at);
    void Recycle(std::shared_ptr<BaseItemViewsHolder> vh);
    void TrimRecycled();
    void DestroyHolder(BaseItemViewsHolder& vh);
    void Place(BaseItemViewsHolder& vh);
    void EnsurePositions() const;
    float ItemStart(int index) const;
    void ApplyContentSize(float oldContentSize, bool endEdgeStationary);
    void SetScrollOffset(float offset);
    void AfterCountChange(float oldContentSize, bool endEdgeStationary, bool keepVelocity);
    void DoReset(int itemsCount, bool endEdgeStationary, bool keepVelocity);
    void DoInsert(int index, int itemsCount, bool endEdgeStationary, bool keepVelocity);
    void DoRemove(int index, int itemsCount, bool endEdgeStationary, bool keepVelocity);
    void DoScrollTo(int itemIndex, float offset, float pivot);
    float TargetOffset(int itemIndex, float offset, float pivot) const;
    // Queues `op` when busy; false when it should run now.
    bool Defer(std::function<void()> op);
    void RunDeferred();
    bool Usable() const { return initialized_ && !failed_; }

    std::vector<float> sizes_;
    mutable std::vector<double> starts_;
    mutable size_t dirty_from_ = 0;
    // The count once the deferred changes have run.
    int expected_count_ = 0;
    std::vector<std::shared_ptr<BaseItemViewsHolder>> visible_;  // sorted by ItemIndex
    std::vector<std::shared_ptr<BaseItemViewsHolder>> recycled_;
    BaseItemViewsHolder* filling_ = nullptr;
    std::weak_ptr<engine::Component> scroll_rect_;
    std::weak_ptr<engine::RectTransform> content_;
    bool initialized_ = false;
    bool failed_ = false;
    bool twin_pending_ = false;
    bool twin_freeze_end_ = false;
    bool in_twin_pass_ = false;
    bool in_height_hook_ = false;
    bool in_visibility_ = false;
    bool visibility_again_ = false;
    bool running_deferred_ = false;
    int busy_ = 0;
    std::vector<std::function<void()>> deferred_;
    struct ScrollTarget {
        int index;
        float offset, pivot;
    };
    std::optional<ScrollTarget> scroll_target_;
    float last_offset_ = 0;
    engine::Vector2 last_viewport_size_;
    int hook_ = 0;
    unsigned hook_engine_ = 0;
};

}  // namespace framework::listview
