/*
 * Keeps the elements in a vector and tells handlers about a change once it has been made. The
 * mutators refuse a reentrant call, check any indices they take, change the vector and then pass a
 * filled event to Announce. Add, Insert, AddRange, RemoveAt and Remove only choose the indices and
 * go through InsertRange or RemoveRange, so the checks there hold for them too.
 */
#include "framework/observable_list.hpp"

#include "engine/exceptions.hpp"

namespace framework {

namespace {

class EmptyListImpl final : public IList {
public:
    int Count() const override { return 0; }
    ObjectRef At(int index) const override {
        throw engine::ArgumentOutOfRangeException("Index " + std::to_string(index) + " is out of range: the list is empty.");
    }
    int AddPropertyChanged(PropertyChangedHandler) override { return 0; }
    bool RemovePropertyChanged(int) override { return false; }
};

}  // namespace

const std::shared_ptr<IList>& EmptyList() {
    static const std::shared_ptr<IList> empty = std::make_shared<EmptyListImpl>();
    return empty;
}

// The limit is inclusive. Inserting passes Count(), so the end is a valid place; Set and Move pass
// Count() - 1, which is -1 for an empty list and rejects every index.
void ObservableList::CheckIndex(int index, int limit) const {
    if (index < 0 || index > limit)
        throw engine::ArgumentOutOfRangeException("Index " + std::to_string(index) + " is out of range 0.." +
                                                  std::to_string(limit) + ".");
}

// With one collection handler a nested change is let through, as there is no later handler to be
// confused by it. Only collection handlers are counted here, not property ones, though announcing_
// also covers the property changes.
void ObservableList::CheckReentrancy() const {
    if (announcing_ > 0 && changed_.Count() > 1)
        throw engine::InvalidOperationException(
            "Cannot change the ObservableList while it announces a change to more than one handler.");
}

ObjectRef ObservableList::At(int index) const {
    if (index < 0 || index >= Count())
        throw engine::ArgumentOutOfRangeException("Index " + std::to_string(index) + " is out of range: the list has " +
                                                  std::to_string(Count()) + " elements.");
    return items_[static_cast<size_t>(index)];
}

int ObservableList::IndexOf(const ObjectRef& item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == item) return static_cast<int>(i);
    return -1;
}

void ObservableList::Announce(const NotifyCollectionChangedEventArgs& e, bool countChanged) {
    // Counted down on the way out, also when a handler throws.
    struct Depth {
        // A counter rather than a flag, because a lone handler may cause a nested announcement
        // whose end must not mark the outer one as over.
        int& n;
        explicit Depth(int& d) : n(d) { ++n; }
        ~Depth() { --n; }
    } depth(announcing_);
    if (countChanged) RaisePropertyChanged("Count");
    RaisePropertyChanged("Item[]");
    changed_.Raise(*this, e);
}

void ObservableList::Add(ObjectRef item) { Insert(Count(), std::move(item)); }

void ObservableList::Insert(int index, ObjectRef item) {
    std::vector<ObjectRef> one;
    one.push_back(std::move(item));
    InsertRange(index, std::move(one));
}

void ObservableList::AddRange(std::vector<ObjectRef> items) { InsertRange(Count(), std::move(items)); }

void ObservableList::InsertRange(int index, std::vector<ObjectRef> items) {
    CheckReentrancy();
    CheckIndex(index, Count());
    if (items.empty()) return;
    // Copied, not moved, because the same elements go into the event below.
    items_.insert(items_.begin() + index, items.begin(), items.end());
    NotifyCollectionChangedEventArgs e;
    e.Action = NotifyCollectionChangedAction::Add;
    e.NewItems = std::move(items);
    e.NewStartingIndex = index;
    Announce(e, true);
}

void ObservableList::RemoveAt(int index) { RemoveRange(index, 1); }

void ObservableList::RemoveRange(int index, int count) {
    CheckReentrancy();
    if (count < 0)
        throw engine::ArgumentOutOfRangeException("Cannot remove a negative count (" + std::to_string(count) + ").");
    // Comparing with Count() - count avoids the overflow that index + count could hit. With 5
    // elements and a count of 3, index 2 is the last one accepted.
    if (index < 0 || index > Count() - count)
        throw engine::ArgumentOutOfRangeException("Cannot remove " + std::to_string(count) + " elements at index " +
                                                  std::to_string(index) + " from " + std::to_string(Count()) + ".");
    if (count == 0) return;
    NotifyCollectionChangedEventArgs e;
    e.Action = NotifyCollectionChangedAction::Remove;
    e.OldItems.assign(items_.begin() + index, items_.begin() + index + count);
    e.OldStartingIndex = index;
    items_.erase(items_.begin() + index, items_.begin() + index + count);
    Announce(e, true);
}

bool ObservableList::Remove(const ObjectRef& item) {
    // Only the first match goes; later duplicates stay.
    int i = IndexOf(item);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
}

void ObservableList::Set(int index, ObjectRef item) {
    CheckReentrancy();
    CheckIndex(index, Count() - 1);
    NotifyCollectionChangedEventArgs e;
    e.Action = NotifyCollectionChangedAction::Replace;
    e.OldItems.push_back(items_[static_cast<size_t>(index)]);
    e.NewItems.push_back(item);
    e.OldStartingIndex = e.NewStartingIndex = index;
    items_[static_cast<size_t>(index)] = std::move(item);
    Announce(e, false);
}

void ObservableList::Move(int oldIndex, int newIndex) {
    CheckReentrancy();
    CheckIndex(oldIndex, Count() - 1);
    CheckIndex(newIndex, Count() - 1);
    if (oldIndex == newIndex) return;
    ObjectRef item = items_[static_cast<size_t>(oldIndex)];
    items_.erase(items_.begin() + oldIndex);
    // newIndex is the position after the removal: moving 0 to 2 in A B C D leaves B C D, and the
    // insert then gives B C A D.
    items_.insert(items_.begin() + newIndex, item);
    NotifyCollectionChangedEventArgs e;
    e.Action = NotifyCollectionChangedAction::Move;
    e.OldItems.push_back(item);
    e.NewItems.push_back(item);
    e.OldStartingIndex = oldIndex;
    e.NewStartingIndex = newIndex;
    Announce(e, false);
}

void ObservableList::Clear() {
    CheckReentrancy();
    // Clearing an empty list still announces a reset, but leaves out the Count change.
    const bool had = !items_.empty();
    items_.clear();
    NotifyCollectionChangedEventArgs e;
    e.Action = NotifyCollectionChangedAction::Reset;
    Announce(e, had);
}

}  // namespace framework
