#pragma once
// The list object behind an adapter's `Items`, with the adapter's one
// collection-change handler attached to it while it is held, and the rules
// by which an announced change becomes a count change of the list component.
#include <memory>

#include "framework/listview/list_view_base.hpp"
#include "framework/log_factory.hpp"
#include "framework/observable_list.hpp"

namespace framework {

class ItemsBinding {
public:
    explicit ItemsBinding(CollectionChangedHandler handler) : handler_(std::move(handler)) {}
    ItemsBinding(const ItemsBinding&) = delete;
    ItemsBinding& operator=(const ItemsBinding&) = delete;
    ~ItemsBinding() { Detach(); }

    const std::shared_ptr<IList>& Items() const { return items_; }
    // Detaches from the old list, stores the new one and attaches to it when
    // it announces changes. False, and nothing done, when `items` is the
    // list already held.
    bool Set(std::shared_ptr<IList> items);
    // Detaches for good: the adapter is being destroyed. Items set later are
    // stored but not listened to.
    void Close();

    int Count() const { return CountOf(items_); }
    // Element `index` of the list; none without a list or outside it (a
    // list that announces nothing may have shrunk since the last reset).
    ObjectRef At(int index) const;

private:
    void Detach();
    CollectionChangedHandler handler_;
    std::shared_ptr<IList> items_;
    std::shared_ptr<INotifyCollectionChanged> notifier_;
    int token_ = 0;
    bool closed_ = false;
};

// The two flags the adapters pass to every count change.
struct CountChangeFlags {
    bool contentPanelEndEdgeStationary = false;
    bool keepVelocity = false;
};

// Resets the list component to `itemsCount` rows.
void ResetCount(listview::ListViewBase& list, int itemsCount, CountChangeFlags flags);

// What an announced change does to a list component that shows a list now
// holding `itemsCount` elements: inserts and removals pass through as such
// when the component supports them; everything else resets the count. A
// change whose indices do not fit the rows shown is warned about on `log`
// and resets the count instead. Ignored before the component's set-up.
void ApplyCollectionChange(listview::ListViewBase& list, int itemsCount, CountChangeFlags flags,
                           const NotifyCollectionChangedEventArgs& e, ILog& log);

}  // namespace framework
