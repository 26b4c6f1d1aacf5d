/*
 * Keeps a scrolling list filled with only the item views that its viewport needs. Item sizes are
 * the source of truth; start positions, content height and the visible range are derived from
 * them. Count changes and scrolls update that state, then recompute visibility, which reuses,
 * creates and fills holders. A frame hook set up in Start picks up outside scrolling, viewport
 * resizes and pending height measurements. Derived code is called in the middle of these
 * operations, so changes it asks for are queued until the outermost operation ends.
 */
#include "framework/listview/list_view_base.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/canvas_update_registry.hpp"
#include "engine/ui/scroll_rect.hpp"

namespace framework::listview {

namespace {
// A height pass whose measurements keep bringing new items into view stops
// after this many rounds and continues in the next frame.
constexpr int kMaxTwinPassRounds = 16;
// Rounds of deferred operations run after a busy operation; what they queue
// beyond that waits for the next frame.
constexpr int kMaxDeferredRounds = 8;
// Recycled holders kept beyond the visible ones.
constexpr size_t kMaxRecycled = 2;
// No item is thinner than this, so a viewport always holds a bounded number.
constexpr float kMinItemSize = 1;

std::string Count(int n) { return std::to_string(n) + (n == 1 ? " item" : " items"); }
}  // namespace

// Marks the list busy; the outermost scope runs what was deferred meanwhile.
class ListViewBase::BusyScope {
public:
    // Scopes nest: the counter goes up for each operation inside another, and only the one that
    // brings it back to zero may run the queue.
    explicit BusyScope(ListViewBase& list) : list_(list) { ++list_.busy_; }
    ~BusyScope() {
        // The running_deferred_ check keeps queued operations, which open scopes of their own,
        // from starting a second run inside the first.
        if (--list_.busy_ == 0 && !list_.running_deferred_ && !list_.deferred_.empty()) list_.RunDeferred();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ListViewBase& list_;
};

// Only the Behaviour part is copied. Sizes, holders and the frame hook stay with the original, so
// a copy sets itself up in its own Start.
ListViewBase::ListViewBase(const ListViewBase& other) : engine::Behaviour(other) {}

ListViewBase::~ListViewBase() {
    // The hook id means something only to the engine that issued it, hence the generation check.
    // After OnDestroy the id is 0 and there is nothing left to remove.
    if (hook_ != 0)
        if (auto* eng = engine::Engine::Current(); eng && eng->Generation() == hook_engine_) eng->RemoveFrameHook(hook_);
}

engine::ScrollRect* ListViewBase::scrollRect() const {
    // Start stores nothing but a ScrollRect in this field, which is what makes the downcast valid.
    return static_cast<engine::ScrollRect*>(engine::Alive(scroll_rect_).get());
}

engine::RectTransform* ListViewBase::contentPanel() const { return engine::Alive(content_).get(); }

void ListViewBase::RemapReferences(const engine::ReferenceMap& map) { BaseParameters().RemapReferences(map); }

void ListViewBase::Fail(const std::string& what) {
    // Only the first failure is logged. The flag is not cleared again here, so Start returns early
    // and no further holders are created.
    if (failed_) return;
    failed_ = true;
    engine::Debug::LogError(std::string(TypeName()) + " '" + (gameObject() ? gameObject()->Name() : "") +
                            "': " + what);
}

void ListViewBase::Start() {
    if (initialized_ || failed_) return;
    auto* sr = GetComponent<engine::ScrollRect>();
    if (!sr) return Fail("needs a ScrollRect on its object.");
    // The settings' content panel wins; the ScrollRect's own is the fallback. SetContent below
    // then makes both work on the same panel.
    auto content = engine::Alive(BaseParameters().content);
    if (!content && sr->content())
        content = std::static_pointer_cast<engine::RectTransform>(sr->content()->shared_from_this());
    if (!content) return Fail("needs a content panel (the settings' content or the ScrollRect's).");
    scroll_rect_ = std::static_pointer_cast<engine::Component>(sr->shared_from_this());
    content_ = content;
    sr->SetContent(content.get());
    // The content hangs from the viewport's top and spans its width; its
    // anchored y is the scroll offset.
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    // With the anchors spread over the full width, a zero x delta makes the content exactly as
    // wide as the viewport. The height is kept until ApplyContentSize sets it.
    content->SetSizeDelta({0, content->sizeDelta().y});
    content->SetAnchoredPosition({0, 0});
    // Remembered now so that the first Tick does not take the initial size for a resize.
    if (auto* vp = sr->viewport()) last_viewport_size_ = {vp->rect().width, vp->rect().height};
    if (auto* eng = engine::Engine::Current()) {
        // The hook captures this, so it has to be removed before the list goes away; OnDestroy
        // does that, and the destructor covers a list that still holds it.
        hook_ = eng->AddFrameHook(engine::FramePhase::Routines, [this] { Tick(); });
        hook_engine_ = eng->Generation();
    }
    // Set before OnInitialized runs, so a nested call to Start returns at once. Item counts given
    // before Start are already in sizes_, and the next line gives the content their height.
    initialized_ = true;
    ApplyContentSize(ContentSize(), false);
    try {
        OnInitialized();
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
    }
    ComputeVisibility();
}

void ListViewBase::OnDestroy() {
    if (hook_ != 0) {
        if (auto* eng = engine::Engine::Current(); eng && eng->Generation() == hook_engine_)
            eng->RemoveFrameHook(hook_);
        // Zero tells the destructor that the hook has been dealt with.
        hook_ = 0;
    }
    for (auto& vh : visible_) DestroyHolder(*vh);
    for (auto& vh : recycled_) DestroyHolder(*vh);
    visible_.clear();
    recycled_.clear();
    // Queued operations capture this and are dropped without being run.
    deferred_.clear();
    initialized_ = false;
}

// ---- sizes and positions ----

void ListViewBase::EnsurePositions() const {
    // Rebuilds the start positions from the first stale index on; earlier entries stay valid, so
    // whoever changes sizes_ must lower dirty_from_ to the first index affected. Sizes 100, 50 and
    // 80 with spacing 10 give starts 0, 110 and 170. The sums are kept as doubles so that rounding
    // errors do not pile up over long lists.
    if (starts_.size() != sizes_.size()) starts_.resize(sizes_.size());
    // Negative spacing counts as zero, which keeps the starts ascending as the binary searches in
    // ComputeVisibilityOnce require.
    const double spacing = std::max(0.f, const_cast<ListViewBase*>(this)->BaseParameters().spacing);
    for (size_t i = dirty_from_; i < sizes_.size(); ++i)
        starts_[i] = i == 0 ? 0.0 : starts_[i - 1] + sizes_[i - 1] + spacing;
    dirty_from_ = sizes_.size();
}

float ListViewBase::ItemStart(int index) const {
    // The result is measured from the first item and leaves out paddingStart, which callers add.
    // The index must be valid for sizes_.
    EnsurePositions();
    return static_cast<float>(starts_[static_cast<size_t>(index)]);
}

float ListViewBase::GetItemSize(int itemIndex) const {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(sizes_.size()))
        throw engine::ArgumentOutOfRangeException("No item at index " + std::to_string(itemIndex) + " in a list of " +
                                                  Count(static_cast<int>(sizes_.size())) + ".");
    return sizes_[static_cast<size_t>(itemIndex)];
}

float ListViewBase::ContentSize() const {
    auto& p = const_cast<ListViewBase*>(this)->BaseParameters();
    float size = p.paddingStart + p.paddingEnd;
    // The last start plus the last size already includes all the spacing between items. Starts 0,
    // 110 and 170 with a last size of 80 and padding 5 on both ends give 260.
    if (!sizes_.empty()) size += ItemStart(static_cast<int>(sizes_.size()) - 1) + sizes_.back();
    return std::max(0.f, size);
}

float ListViewBase::ViewportSize() const {
    auto* sr = scrollRect();
    auto* vp = sr ? sr->viewport() : nullptr;
    // Without a viewport the height is 0, and ComputeVisibilityOnce then shows no items.
    return vp ? vp->rect().height : 0;
}

float ListViewBase::ScrollOffset() const {
    auto* c = contentPanel();
    return c ? c->anchoredPosition().y : 0;
}

void ListViewBase::SetScrollOffset(float offset) {
    auto* c = contentPanel();
    if (!c) return;
    // Content of 260 in a viewport of 200 can scroll by 60 at most; content shorter than the
    // viewport stays at 0.
    float max = std::max(0.f, ContentSize() - ViewportSize());
    offset = std::clamp(offset, 0.f, max);
    if (c->anchoredPosition().y != offset) c->SetAnchoredPosition({c->anchoredPosition().x, offset});
    // Recording the offset lets Tick tell the list's own moves from scrolling done by someone
    // else.
    last_offset_ = offset;
}

// Sets the content panel's height; with the end edge stationary the
// content's end keeps its distance from the viewport's end.
void ListViewBase::ApplyContentSize(float oldContentSize, bool endEdgeStationary) {
    auto* c = contentPanel();
    if (!c) return;
    float size = ContentSize();
    float offset = ScrollOffset();
    if (c->rect().height != size) c->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, size);
    // If the content grows from 260 to 320 while scrolled to 60, the offset becomes 120, so the
    // same distance remains below the viewport. SetScrollOffset clamps the result, which also
    // pulls the view back after the content has shrunk.
    if (endEdgeStationary) offset += size - oldContentSize;
    SetScrollOffset(offset);
}

void ListViewBase::Place(BaseItemViewsHolder& vh) {
    auto* rt = vh.root();
    if (!rt) return;
    auto& p = BaseParameters();
    const engine::Vector2 top{0, 1}, right{1, 1}, pivot{0.5f, 1};
    // The holder's ItemIndex must be valid for sizes_. A zero width delta between the side anchors
    // makes the item as wide as the content.
    const engine::Vector2 size{0, sizes_[static_cast<size_t>(vh.ItemIndex)]};
    // The y is negative because items hang downwards from the content's top: a start of 170 with
    // padding 5 is placed at -175.
    const engine::Vector2 position{0, -(p.paddingStart + ItemStart(vh.ItemIndex))};
    // Each setter lays the subtree out again: set only what differs.
    if (!(rt->anchorMin() == top)) rt->SetAnchorMin(top);
    if (!(rt->anchorMax() == right)) rt->SetAnchorMax(right);
    if (!(rt->pivot() == pivot)) rt->SetPivot(pivot);
    if (!(rt->sizeDelta() == size)) rt->SetSizeDelta(size);
    if (!(rt->anchoredPosition() == position)) rt->SetAnchoredPosition(position);
}

// ---- count changes ----

bool ListViewBase::Defer(std::function<void()> op) {
    // Returns true when the operation was queued, and the caller must then return without doing it
    // itself. Running it at once would change sizes_ and visible_ under the loops that are calling
    // the hook.
    if (busy_ == 0 && !running_deferred_) return false;
    deferred_.push_back(std::move(op));
    return true;
}

void ListViewBase::RunDeferred() {
    running_deferred_ = true;
    for (int round = 0; round < kMaxDeferredRounds && !deferred_.empty(); ++round) {
        // The batch is moved out first because its operations may queue new ones, which would
        // otherwise grow the vector being walked. Those go into the next round.
        auto ops = std::move(deferred_);
        deferred_.clear();
        for (auto& op : ops) {
            // Each operation has its own try block, so one that throws does not stop those queued
            // after it.
            try {
                op();
            } catch (const std::exception& e) {
                engine::Debug::LogException(e);
            }
        }
    }
    running_deferred_ = false;
}

void ListViewBase::AfterCountChange(float oldContentSize, bool endEdgeStationary, bool keepVelocity) {
    // Before the list is usable only the sizes change; Start does the layout later.
    if (!Usable()) return;
    ApplyContentSize(oldContentSize, endEdgeStationary);
    if (!keepVelocity)
        if (auto* sr = scrollRect()) sr->StopMovement();
    ComputeVisibility();
}

void ListViewBase::ResetItems(int itemsCount, bool contentPanelEndEdgeStationary, bool keepVelocity) {
    if (itemsCount < 0 || itemsCount > kMaxItemsCount)
        throw engine::ArgumentOutOfRangeException("The items count must be from 0 to " +
                                                  std::to_string(kMaxItemsCount) + ", not " +
                                                  std::to_string(itemsCount) + ".");
    // This count runs ahead of sizes_ while operations are queued, so that later calls are checked
    // against the list they will meet. If a hook inserts 2 items into a list of 10, it may then
    // insert at index 12 although sizes_ still holds 10.
    expected_count_ = itemsCount;
    if (Defer([this, itemsCount, contentPanelEndEdgeStationary, keepVelocity] {
            DoReset(itemsCount, contentPanelEndEdgeStationary, keepVelocity);
        }))
        return;
    DoReset(itemsCount, contentPanelEndEdgeStationary, keepVelocity);
}

void ListViewBase::InsertItems(int index, int itemsCount, bool contentPanelEndEdgeStationary, bool keepVelocity) {
    // Checking against the room left avoids an overflow that adding the counts could cause.
    if (itemsCount < 0 || index < 0 || index > expected_count_ || itemsCount > kMaxItemsCount - expected_count_)
        throw engine::ArgumentOutOfRangeException("Cannot insert " + Count(itemsCount) + " at index " +
                                                  std::to_string(index) + " into a list of " +
                                                  Count(expected_count_) + ".");
    // An empty change returns before it can drop the scroll target or stop the movement.
    if (itemsCount == 0) return;
    expected_count_ += itemsCount;
    if (Defer([this, index, itemsCount, contentPanelEndEdgeStationary, keepVelocity] {
            DoInsert(index, itemsCount, contentPanelEndEdgeStationary, keepVelocity);
        }))
        return;
    DoInsert(index, itemsCount, contentPanelEndEdgeStationary, keepVelocity);
}

void ListViewBase::RemoveItems(int index, int itemsCount, bool contentPanelEndEdgeStationary, bool keepVelocity) {
    // Removing 3 items at index 8 of 10 fails because 8 > 7. Asking for more items than there are
    // makes the right side negative, so this one test rejects that too.
    if (itemsCount < 0 || index < 0 || index > expected_count_ - itemsCount)
        throw engine::ArgumentOutOfRangeException("Cannot remove " + Count(itemsCount) + " at index " +
                                                  std::to_string(index) + " from a list of " +
                                                  Count(expected_count_) + ".");
    if (itemsCount == 0) return;
    expected_count_ -= itemsCount;
    if (Defer([this, index, itemsCount, contentPanelEndEdgeStationary, keepVelocity] {
            DoRemove(index, itemsCount, contentPanelEndEdgeStationary, keepVelocity);
        }))
        return;
    DoRemove(index, itemsCount, contentPanelEndEdgeStationary, keepVelocity);
}

void ListViewBase::DoReset(int itemsCount, bool endEdgeStationary, bool keepVelocity) {
    BusyScope busy(*this);
    scroll_target_.reset();
    // Taken before the sizes change, as ApplyContentSize needs the old height to hold the end
    // edge.
    float old = ContentSize();
    // Recycled holders keep their old index, so an item that is still in view after the reset
    // tends to get its former holder back. It is filled again in any case.
    for (auto& vh : visible_) Recycle(vh);
    visible_.clear();
    // Every item starts over at the default size; heights measured earlier are forgotten until a
    // new height pass.
    sizes_.assign(static_cast<size_t>(itemsCount), std::max(kMinItemSize, BaseParameters().defaultItemSize));
    dirty_from_ = 0;
    AfterCountChange(old, endEdgeStationary, keepVelocity);
    TrimRecycled();
}

void ListViewBase::DoInsert(int index, int itemsCount, bool endEdgeStationary, bool keepVelocity) {
    BusyScope busy(*this);
    scroll_target_.reset();
    float old = ContentSize();
    sizes_.insert(sizes_.begin() + index, static_cast<size_t>(itemsCount),
                  std::max(kMinItemSize, BaseParameters().defaultItemSize));
    dirty_from_ = std::min(dirty_from_, static_cast<size_t>(index));
    // The hook runs derived code, so the loop walks a copy of the visible holders. Inserting 2
    // items at index 3 turns the holder of item 5 into that of item 7; it keeps its views and is
    // not filled again, and the hook is its chance to update anything that depends on the index.
    auto shifted = visible_;
    for (auto& vh : shifted)
        if (vh->ItemIndex >= index) ChangeIndex(*vh, vh->ItemIndex + itemsCount, true, index);
    AfterCountChange(old, endEdgeStationary, keepVelocity);
}

void ListViewBase::DoRemove(int index, int itemsCount, bool endEdgeStationary, bool keepVelocity) {
    BusyScope busy(*this);
    scroll_target_.reset();
    float old = ContentSize();
    sizes_.erase(sizes_.begin() + index, sizes_.begin() + index + itemsCount);
    dirty_from_ = std::min(dirty_from_, static_cast<size_t>(index));
    std::vector<std::shared_ptr<BaseItemViewsHolder>> kept;
    for (auto& vh : visible_) {
        if (vh->ItemIndex >= index && vh->ItemIndex < index + itemsCount)
            Recycle(vh);
        else
            kept.push_back(vh);
    }
    // The removed holders leave visible_ before the index hooks run, so a lookup from a hook
    // cannot find them. Removing 2 items at index 3 recycles the holders of 3 and 4 and turns 5
    // into 3.
    visible_ = kept;
    for (auto& vh : kept)
        if (vh->ItemIndex >= index + itemsCount) ChangeIndex(*vh, vh->ItemIndex - itemsCount, false, index);
    AfterCountChange(old, endEdgeStationary, keepVelocity);
    TrimRecycled();
}

void ListViewBase::ChangeItemsCount(ItemCountChangeMode changeMode, int itemsCount, int indexIfInsertingOrRemoving,
                                    bool contentPanelEndEdgeStationary, bool keepVelocity) {
    switch (changeMode) {
        case ItemCountChangeMode::RESET:
            return ResetItems(itemsCount, contentPanelEndEdgeStationary, keepVelocity);
        case ItemCountChangeMode::INSERT:
            return InsertItems(indexIfInsertingOrRemoving, itemsCount, contentPanelEndEdgeStationary, keepVelocity);
        case ItemCountChangeMode::REMOVE:
            return RemoveItems(indexIfInsertingOrRemoving, itemsCount, contentPanelEndEdgeStationary, keepVelocity);
    }
    // Reached when a number outside the enum was cast to the mode.
    throw engine::ArgumentException("Unknown item count change mode " +
                                    std::to_string(static_cast<int>(changeMode)) +
                                    " (0 reset, 1 insert, 2 remove).");
}

// ---- scrolling and visibility ----

void ListViewBase::ScrollTo(int itemIndex, float normalizedOffsetFromViewportStart,
                            float normalizedPositionOfItemPivotToUse) {
    if (itemIndex < 0 || itemIndex >= expected_count_)
        throw engine::ArgumentOutOfRangeException("Cannot scroll to item " + std::to_string(itemIndex) +
                                                  " of a list of " + Count(expected_count_) + ".");
    // A NaN would slip through the clamp in SetScrollOffset, as its comparisons are all false, and
    // end up as the content's position.
    if (!std::isfinite(normalizedOffsetFromViewportStart)) normalizedOffsetFromViewportStart = 0;
    if (!std::isfinite(normalizedPositionOfItemPivotToUse)) normalizedPositionOfItemPivotToUse = 0;
    if (Defer([this, itemIndex, normalizedOffsetFromViewportStart, normalizedPositionOfItemPivotToUse] {
            DoScrollTo(itemIndex, normalizedOffsetFromViewportStart, normalizedPositionOfItemPivotToUse);
        }))
        return;
    DoScrollTo(itemIndex, normalizedOffsetFromViewportStart, normalizedPositionOfItemPivotToUse);
}

float ListViewBase::TargetOffset(int itemIndex, float offset, float pivot) const {
    // Lines up a point of the item with a point of the viewport. For start 170, size 80, padding
    // 5, a viewport of 200 and both fractions 0.5, it gives 5 + 170 + 40 - 100 = 115. The result
    // may lie out of range; SetScrollOffset clamps it.
    return const_cast<ListViewBase*>(this)->BaseParameters().paddingStart + ItemStart(itemIndex) +
           pivot * sizes_[static_cast<size_t>(itemIndex)] - offset * ViewportSize();
}

void ListViewBase::DoScrollTo(int itemIndex, float offset, float pivot) {
    // Checked again because items may have been removed while this call waited in the queue.
    if (!Usable() || itemIndex >= static_cast<int>(sizes_.size())) return;
    BusyScope busy(*this);
    if (auto* sr = scrollRect()) sr->StopMovement();
    SetScrollOffset(TargetOffset(itemIndex, offset, pivot));
    // Remembered so that the height pass can aim again when measured sizes move the item.
    scroll_target_ = ScrollTarget{itemIndex, offset, pivot};
    ComputeVisibility();
}

BaseItemViewsHolder* ListViewBase::GetItemViewsHolderIfVisible(int itemIndex) const {
    // The pointer stays owned by the list, and its holder may show another item after the next
    // scroll or count change, so look it up anew rather than keep it.
    for (auto& vh : visible_)
        if (vh->ItemIndex == itemIndex) return vh.get();
    return nullptr;
}

void ListViewBase::ComputeVisibility() {
    if (!Usable()) return;
    if (in_visibility_) {
        // Asked again from a hook: once this round ends.
        visibility_again_ = true;
        return;
    }
    // Declared before the flag's guard and so destroyed after it: in_visibility_ is already false
    // when the scope's end runs queued operations, which need to compute visibility themselves.
    BusyScope busy(*this);
    in_visibility_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{in_visibility_};
    // The limit of three rounds stops a hook that asks again every time from looping forever.
    for (int round = 0; round < 3 && Usable(); ++round) {
        visibility_again_ = false;
        ComputeVisibilityOnce();
        if (!visibility_again_) break;
    }
}

void ListViewBase::ComputeVisibilityOnce() {
    const int count = static_cast<int>(sizes_.size());
    const float offset = ScrollOffset() - BaseParameters().paddingStart;
    const float view = ViewportSize();
    // This empty range recycles every holder when there are no items or the viewport has no
    // height.
    int first = 0, last = -1;
    if (count > 0 && view > 0) {
        EnsurePositions();
        // The first item whose end lies past the viewport's start, through
        // the last whose start lies before the viewport's end.
        auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<double>(offset));
        first = std::max(0, static_cast<int>(it - starts_.begin()) - 1);
        // The search finds the last item that starts at or before the offset, but that item may
        // have ended already. With starts 0, 110 and 170, sizes 100, 50 and 80, and offset 105, it
        // finds item 0, which ends at 100, so the first visible item is 1.
        if (starts_[static_cast<size_t>(first)] + sizes_[static_cast<size_t>(first)] <= offset && first + 1 < count)
            ++first;
        auto end = std::lower_bound(starts_.begin(), starts_.end(), static_cast<double>(offset + view));
        // At least one item stays in the range even when the content is pulled past its start and
        // no item begins inside the viewport.
        last = std::max(first, static_cast<int>(end - starts_.begin()) - 1);
    }
    // Leaving holders are recycled before new ones are needed, so they can serve the items that
    // scroll in during this same pass. Those that stay keep their order, which the matching loop
    // below relies on: it expects ascending indices.
    std::vector<std::shared_ptr<BaseItemViewsHolder>> kept;
    for (auto& vh : visible_) {
        if (vh->ItemIndex >= first && vh->ItemIndex <= last)
            kept.push_back(vh);
        else
            Recycle(vh);
    }
    visible_.clear();
    size_t k = 0;
    for (int i = first; i <= last && !failed_; ++i) {
        if (k < kept.size() && kept[k]->ItemIndex == i) {
            // A holder that stays is moved and resized but not filled again.
            Place(*kept[k]);
            visible_.push_back(kept[k++]);
            continue;
        }
        std::shared_ptr<BaseItemViewsHolder> vh;
        // Spare holders whose root was destroyed from outside are of no use.
        std::erase_if(recycled_, [](auto& r) { return r->rootObject() == nullptr; });
        if (!recycled_.empty()) {
            // The holder that showed this index before shows it best: its
            // views may need no change at all.
            auto same = std::find_if(recycled_.begin(), recycled_.end(), [i](auto& r) { return r->ItemIndex == i; });
            // Without a match, the most recently recycled holder is taken.
            if (same == recycled_.end()) same = recycled_.end() - 1;
            vh = *same;
            recycled_.erase(same);
            vh->ItemIndex = i;
        } else {
            try {
                vh = DoCreateViewsHolder(i);
            } catch (const std::exception& e) {
                // A failure here is final: it ends the loop, and the failed flag keeps later
                // passes from trying again.
                Fail(std::string("cannot create a views holder: ") + e.what());
                break;
            }
            if (!vh || !vh->rootObject()) {
                Fail("the views holder made for item " + std::to_string(i) + " has no root.");
                break;
            }
            vh->ItemIndex = i;
        }
        Place(*vh);
        // Listed before it is filled, so that DoUpdateViewsHolder can already find this holder by
        // its index. It is also placed and active by then.
        visible_.push_back(vh);
        if (auto* go = vh->rootObject(); go && !go->activeSelf()) go->SetActive(true);
        Fill(*vh);
    }
    for (; k < kept.size(); ++k) visible_.push_back(kept[k]);  // only after a failure
    TrimRecycled();
    // Tick compares the content's position with this value to notice that it has moved.
    last_offset_ = ScrollOffset();
}

void ListViewBase::Fill(BaseItemViewsHolder& vh) {
    // While this is set, a request for a height pass marks this holder alone instead of all the
    // visible ones. An exception is logged, and the holder stays in view as the hook left it.
    filling_ = &vh;
    try {
        DoUpdateViewsHolder(vh);
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
    }
    filling_ = nullptr;
}

void ListViewBase::ChangeIndex(BaseItemViewsHolder& vh, int newIndex, bool wasInsert, int at) {
    int old = vh.ItemIndex;
    // The new index is in place before the hook runs, and the old one is passed along. As in Fill,
    // a measuring request from the hook concerns this holder only.
    vh.ItemIndex = newIndex;
    filling_ = &vh;
    try {
        DoOnItemIndexChangedDueInsertOrRemove(vh, old, wasInsert, at);
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
    }
    filling_ = nullptr;
}

void ListViewBase::Recycle(std::shared_ptr<BaseItemViewsHolder> vh) {
    // A pending measurement belonged to the item that has left, so it must not follow the holder
    // to its next one. The object stays active until TrimRecycled, which spares a holder reused in
    // the same pass from being switched off and on.
    vh->needs_measure_ = false;
    recycled_.push_back(std::move(vh));
}

// Spare holders hide until they are needed again; beyond two they go.
void ListViewBase::TrimRecycled() {
    for (auto& vh : recycled_)
        if (auto* go = vh->rootObject(); go && go->activeSelf()) go->SetActive(false);
    while (recycled_.size() > kMaxRecycled) {
        // The oldest spares go first: out of five, the three recycled earliest are destroyed.
        DestroyHolder(*recycled_.front());
        recycled_.erase(recycled_.begin());
    }
}

void ListViewBase::DestroyHolder(BaseItemViewsHolder& vh) {
    if (auto* go = vh.rootObject()) engine::Engine::Destroy(go);
}

void ListViewBase::RefreshVisible() {
    BusyScope busy(*this);
    // Walks a copy, since filling runs derived code; the busy scope holds back count changes until
    // all holders are filled.
    auto shown = visible_;
    for (auto& vh : shown) Fill(*vh);
}

void ListViewBase::RebuildLayoutDueToScrollViewSizeChange() {
    RefreshVisible();
    ComputeVisibility();
}

// ---- the height pass ----

void ListViewBase::ScheduleComputeVisibilityTwinPass(bool preferContentEndEdgeAsFixed) {
    // Asked from the height hook: the running pass recomputes what is
    // visible anyway, and measuring the item again would never settle.
    if (!MeasuresItems() || in_height_hook_) return;
    // A request made while one holder is being filled concerns that item; from anywhere else it
    // means all visible items.
    if (filling_) {
        filling_->needs_measure_ = true;
    } else {
        for (auto& vh : visible_) vh->needs_measure_ = true;
    }
    // Once one request asks for a fixed end edge, later ones cannot undo it before the pass runs.
    // Nothing is measured here; Tick starts the pass.
    twin_freeze_end_ = twin_freeze_end_ || preferContentEndEdgeAsFixed;
    twin_pending_ = true;
}

// Measures the marked items, then updates the content height and visibility. Shrunken items can
// bring new ones into view whose filling asks for measuring too, so this repeats until no visible
// item is marked or the round limit is reached.
void ListViewBase::RunTwinPass() {
    if (in_twin_pass_ || !Usable()) return;
    BusyScope busy(*this);
    in_twin_pass_ = true;
    bool freeze = false;
    for (int round = 0; round < kMaxTwinPassRounds && Usable(); ++round) {
        // Once requested, the fixed end edge holds for all later rounds of this pass. Clearing the
        // flags below lets requests made during the round stand out.
        freeze = freeze || twin_freeze_end_;
        twin_pending_ = false;
        twin_freeze_end_ = false;
        std::vector<std::shared_ptr<BaseItemViewsHolder>> marked;
        for (auto& vh : visible_)
            if (vh->needs_measure_) marked.push_back(vh);
        if (marked.empty()) break;
        float old = ContentSize();
        for (auto& vh : marked) {
            vh->needs_measure_ = false;
            auto* rt = vh->root();
            if (!rt) continue;
            // The current size is the fallback if the layout throws, so the item keeps its height.
            float size = sizes_[static_cast<size_t>(vh->ItemIndex)];
            try {
                vh->MarkForRebuild();
                // Runs the layout now, because the height read on the next line must already
                // reflect the new contents.
                engine::ForceRebuildLayoutImmediate(rt);
                size = std::max(kMinItemSize, rt->rect().height);
                vh->UnmarkForRebuild();
            } catch (const std::exception& e) {
                engine::Debug::LogException(e);
            }
            // The index still fits sizes_ because count changes are queued while this pass is
            // busy. Later starts are now stale, hence the lowered dirty_from_.
            sizes_[static_cast<size_t>(vh->ItemIndex)] = size;
            dirty_from_ = std::min(dirty_from_, static_cast<size_t>(vh->ItemIndex));
            in_height_hook_ = true;
            try {
                DoOnItemHeightChangedPreTwinPass(*vh);
            } catch (const std::exception& e) {
                engine::Debug::LogException(e);
            }
            in_height_hook_ = false;
        }
        // If an item grows from 100 to 140 with the end edge fixed, the offset grows by 40 as
        // well.
        ApplyContentSize(old, freeze);
        // New heights above the target item have moved it, so the scroll is aimed again with the
        // current positions. This takes precedence over the offset just set.
        if (scroll_target_ && scroll_target_->index < static_cast<int>(sizes_.size()))
            SetScrollOffset(TargetOffset(scroll_target_->index, scroll_target_->offset, scroll_target_->pivot));
        ComputeVisibility();
    }
    // Items that came into view in the last round wait for the next frame.
    twin_pending_ = false;
    for (auto& vh : visible_)
        if (vh->needs_measure_) twin_pending_ = true;
    // The wish for a fixed end edge is carried into the next frame only if items are still waiting
    // to be measured.
    twin_freeze_end_ = twin_pending_ && (freeze || twin_freeze_end_);
    in_twin_pass_ = false;
}

void ListViewBase::UpdateNow() { Tick(); }

void ListViewBase::Tick() {
    if (busy_ > 0 || running_deferred_) return;  // asked from a hook: the running operation finishes first
    // Handles what was left over from the limited rounds. This comes before the active check, so
    // count changes also reach an inactive list.
    if (!deferred_.empty()) RunDeferred();
    // An inactive list cannot measure (its fitters do not run): it waits.
    if (!Usable() || !isActiveAndEnabled()) return;
    BusyScope busy(*this);
    // The list records its own moves, so a difference means that something else moved the content.
    // Keeping the target would let the next height pass pull the view back.
    if (ScrollOffset() != last_offset_) scroll_target_.reset();  // scrolled by someone else
    if (auto* sr = scrollRect())
        if (auto* vp = sr->viewport()) {
            engine::Vector2 size{vp->rect().width, vp->rect().height};
            if (size.x != last_viewport_size_.x || size.y != last_viewport_size_.y) {
                last_viewport_size_ = size;
                // Passing the current size as the old one leaves the offset as it is, apart from
                // clamping it to the new viewport's range.
                ApplyContentSize(ContentSize(), false);
                try {
                    RebuildLayoutDueToScrollViewSizeChange();
                } catch (const std::exception& e) {
                    engine::Debug::LogException(e);
                }
            }
        }
    if (ScrollOffset() != last_offset_) ComputeVisibility();
    // Comes last so that items filled earlier in this call are measured in the same frame.
    if (twin_pending_) RunTwinPass();
}

}  // namespace framework::listview
