#pragma once
// List objects as lists and grids see them: anything indexable with a count.
// A list may also announce changes of its contents (add 0, remove 1,
// replace 2, move 3, reset 4) with the elements and indices involved; one
// that does not is still a list, it just never tells anybody.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/views/event_source.hpp"
#include "framework/views/object_ref.hpp"
#include "framework/views/observable_object.hpp"

namespace framework {

enum class NotifyCollectionChangedAction : int { Add = 0, Remove = 1, Replace = 2, Move = 3, Reset = 4 };

// One announcement. Add: NewItems from NewStartingIndex. Remove: OldItems
// from OldStartingIndex. Replace: both, at one index. Move: the element in
// both, from OldStartingIndex to NewStartingIndex. Reset: no elements, -1s.
struct NotifyCollectionChangedEventArgs {
    NotifyCollectionChangedAction Action = NotifyCollectionChangedAction::Reset;
    std::vector<ObjectRef> NewItems;
    int NewStartingIndex = -1;
    std::vector<ObjectRef> OldItems;
    int OldStartingIndex = -1;
};

// A list object. Derives from the view-model contract so that a list held as
// a data context (an ObjectRef) can be found again as a list.
class IList : public virtual IObservableObject {
public:
    virtual int Count() const = 0;
    // The element at `index` (0-based); throws ArgumentOutOfRangeException.
    virtual ObjectRef At(int index) const = 0;
};

class INotifyCollectionChanged;
using CollectionChangedHandler =
    std::function<void(INotifyCollectionChanged& sender, const NotifyCollectionChangedEventArgs& e)>;

class INotifyCollectionChanged {
public:
    virtual ~INotifyCollectionChanged() = default;
    // Returns a token for RemoveCollectionChanged (0 for an empty handler).
    virtual int AddCollectionChanged(CollectionChangedHandler handler) = 0;
    virtual bool RemoveCollectionChanged(int token) = 0;
};

// The list that announces every change, after making it. Also raises "Count"
// (when the count changed) and "Item[]" property changes first, so bound
// views refresh. While an announcement with more than one handler runs, the
// list refuses changes (InvalidOperationException): a handler changing it
// would make the later handlers hear of changes out of order.
class ObservableList : public IList,
                       public INotifyCollectionChanged,
                       public ObservableObject,
                       public std::enable_shared_from_this<ObservableList> {
public:
    ObservableList() = default;
    explicit ObservableList(std::vector<ObjectRef> items) : items_(std::move(items)) {}
    ObservableList(const ObservableList&) = delete;
    ObservableList& operator=(const ObservableList&) = delete;

    int Count() const override { return static_cast<int>(items_.size()); }
    ObjectRef At(int index) const override;
    const std::vector<ObjectRef>& Items() const { return items_; }
    // The first index holding `item` (same object), -1 when none does.
    int IndexOf(const ObjectRef& item) const;
    bool Contains(const ObjectRef& item) const { return IndexOf(item) >= 0; }

    void Add(ObjectRef item);
    void Insert(int index, ObjectRef item);
    // Several elements in one announcement (one add carrying all of them);
    // no elements, no announcement.
    void AddRange(std::vector<ObjectRef> items);
    void InsertRange(int index, std::vector<ObjectRef> items);
    void RemoveAt(int index);
    // Removes `count` elements from `index` in one announcement.
    void RemoveRange(int index, int count);
    bool Remove(const ObjectRef& item);
    // Replaces the element at `index` (announced even when it is the same).
    void Set(int index, ObjectRef item);
    // Moves one element; moving to its own index changes nothing.
    void Move(int oldIndex, int newIndex);
    // Removes everything and announces a reset.
    void Clear();

    int AddCollectionChanged(CollectionChangedHandler handler) override { return changed_.Add(std::move(handler)); }
    bool RemoveCollectionChanged(int token) override { return changed_.Remove(token); }
    size_t HandlerCount() const { return changed_.Count(); }

    using ObservableObject::AddPropertyChanged;
    using ObservableObject::RemovePropertyChanged;

private:
    void CheckIndex(int index, int limit) const;
    void CheckReentrancy() const;
    void Announce(const NotifyCollectionChangedEventArgs& e, bool countChanged);
    std::vector<ObjectRef> items_;
    EventSource<INotifyCollectionChanged&, const NotifyCollectionChangedEventArgs&> changed_;
    int announcing_ = 0;
};

// The count of a list, 0 for none.
inline int CountOf(const std::shared_ptr<IList>& list) { return list ? list->Count() : 0; }

// One shared list with no elements that never changes and announces nothing.
const std::shared_ptr<IList>& EmptyList();

}  // namespace framework
