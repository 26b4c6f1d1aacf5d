/*
 * Keeps one change handler attached to whichever list is currently held, and turns the changes
 * that list announces into row inserts, removals or resets on a list component. Set moves the
 * subscription from the old list to the new one, and Close ends it for good. ApplyCollectionChange
 * checks an announced range against the rows the component currently shows, and falls back to a
 * full reset when the two disagree.
 */
#include "ui/adapters/items_binding.hpp"

#include <string>

namespace framework {

namespace {

const char* ActionName(NotifyCollectionChangedAction a) {
    return a == NotifyCollectionChangedAction::Add ? "an add" : "a removal";
}

void WarnMisfit(ILog& log, const NotifyCollectionChangedEventArgs& e, int index, size_t count, int rows,
                int itemsCount) {
    // Checked first so that the message is not built when warnings are off.
    if (!log.IsWarnEnabled()) return;
    log.Warn(std::string("The announced change (") + ActionName(e.Action) + " of " + std::to_string(count) +
             " at index " + std::to_string(index) + ") does not fit the " + std::to_string(rows) +
             " rows shown; the count is reset to " + std::to_string(itemsCount) + ".");
}

}  // namespace

bool ItemsBinding::Set(std::shared_ptr<IList> items) {
    // Compares object identity, so handing in the held list again keeps its subscription, and null
    // over null also counts as no change.
    if (items == items_) return false;
    Detach();
    items_ = std::move(items);
    if (closed_) return true;
    // The cast yields null for a list that announces nothing; token_ then stays 0, which Detach
    // takes as nothing to remove.
    notifier_ = std::dynamic_pointer_cast<INotifyCollectionChanged>(items_);
    if (notifier_) token_ = notifier_->AddCollectionChanged(handler_);
    return true;
}

void ItemsBinding::Close() {
    Detach();
    closed_ = true;
}

void ItemsBinding::Detach() {
    if (notifier_ && token_ != 0) notifier_->RemoveCollectionChanged(token_);
    notifier_.reset();
    token_ = 0;
}

ObjectRef ItemsBinding::At(int index) const {
    if (!items_ || index < 0 || index >= items_->Count()) return {};
    return items_->At(index);
}

void ResetCount(listview::ListViewBase& list, int itemsCount, CountChangeFlags flags) {
    list.ResetItems(itemsCount, flags.contentPanelEndEdgeStationary, flags.keepVelocity);
}

void ApplyCollectionChange(listview::ListViewBase& list, int itemsCount, CountChangeFlags flags,
                           const NotifyCollectionChangedEventArgs& e, ILog& log) {
    if (!list.IsInitialized()) return;
    const int rows = list.GetItemsCount();
    switch (e.Action) {
        case NotifyCollectionChangedAction::Add: {
            // The fallback of an add passes both flags false.
            if (!list.SupportsInsertRemove()) return ResetCount(list, itemsCount, {});
            const int index = e.NewStartingIndex;
            const size_t n = e.NewItems.size();
            // An index equal to rows is an append: with 10 rows shown, 10 is accepted and 11
            // resets.
            if (index < 0 || index > rows) {
                WarnMisfit(log, e, index, n, rows, itemsCount);
                return ResetCount(list, itemsCount, {});
            }
            return list.InsertItems(index, static_cast<int>(n), flags.contentPanelEndEdgeStationary,
                                    flags.keepVelocity);
        }
        case NotifyCollectionChangedAction::Remove: {
            if (!list.SupportsInsertRemove()) return ResetCount(list, itemsCount, flags);
            const int index = e.OldStartingIndex;
            const size_t n = e.OldItems.size();
            // The sign test comes first because a negative index would wrap in the cast to size_t.
            // With 10 rows, removing 3 at index 7 fits (10), at index 8 it does not (11).
            if (index < 0 || static_cast<size_t>(index) + n > static_cast<size_t>(rows)) {
                WarnMisfit(log, e, index, n, rows, itemsCount);
                return ResetCount(list, itemsCount, flags);
            }
            return list.RemoveItems(index, static_cast<int>(n), flags.contentPanelEndEdgeStationary,
                                    flags.keepVelocity);
        }
        case NotifyCollectionChangedAction::Replace:
        case NotifyCollectionChangedAction::Move:
        case NotifyCollectionChangedAction::Reset:
            return ResetCount(list, itemsCount, flags);
    }
    // Any other kind of change is ignored.
}

}  // namespace framework
