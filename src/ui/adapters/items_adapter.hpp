#pragma once
// What the list and grid binding adapters share: the list object they show,
// `Items`, whose announced changes they follow while they live, and the count
// changes they make of it. ListBase is the typed recycling list or grid, whose
// `_Params` give the flags of every count change; Derived is the adapter's
// own class, so that a clone has its type.
#include <exception>
#include <memory>

#include "engine/component.hpp"
#include "engine/debug.hpp"
#include "ui/adapters/i_binding_adapter.hpp"
#include "ui/adapters/items_binding.hpp"

namespace framework {

template <class Derived, class ListBase>
class ItemsAdapter : public engine::Cloneable<Derived, ListBase>, public IBindingAdapter {
    using Base = engine::Cloneable<Derived, ListBase>;

public:
    ItemsAdapter() : items_(ChangeHandler()) {}
    // A clone (of a template) keeps the settings, not the list.
    ItemsAdapter(const ItemsAdapter& other) : Base(other), IBindingAdapter(other), items_(ChangeHandler()) {}

    const std::shared_ptr<IList>& Items() const override { return items_.Items(); }
    void SetItems(std::shared_ptr<IList> items) override {
        if (items_.Set(std::move(items))) OnItemsChanged();
    }

protected:
    // Resets the count to the elements of Items once the list is set up.
    virtual void OnItemsChanged() {
        if (this->IsInitialized()) ResetCount(*this, items_.Count(), this->_Params.Flags());
    }
    void OnInitialized() override {
        Base::OnInitialized();
        ResetCount(*this, items_.Count(), this->_Params.Flags());
    }
    void OnDestroy() override {
        Base::OnDestroy();
        items_.Close();
    }
    void OnCollectionChanged(INotifyCollectionChanged&, const NotifyCollectionChangedEventArgs& e) {
        // The announcement comes from whoever changed the list: a failure here
        // is logged rather than thrown into their call.
        try {
            ApplyCollectionChange(*this, items_.Count(), this->_Params.Flags(), e, AdapterLog());
        } catch (const std::exception& ex) {
            engine::Debug::LogException(ex);
        }
    }

    // Element `index` of Items; none outside it.
    ObjectRef ItemAt(int index) const { return items_.At(index); }
    // The adapter kind's logger, told of changes that do not fit the rows.
    virtual ILog& AdapterLog() const = 0;

private:
    CollectionChangedHandler ChangeHandler() {
        return [this](INotifyCollectionChanged& sender, const NotifyCollectionChangedEventArgs& e) {
            OnCollectionChanged(sender, e);
        };
    }
    ItemsBinding items_;
};

}  // namespace framework
