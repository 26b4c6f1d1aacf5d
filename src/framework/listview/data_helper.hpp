#pragma once
// Models kept in step with a list: changing the models through the helper
// changes the list's count at the same time. The helper may outlive its
// list (scripts can hold it): once the list is gone it only keeps models.
#include <memory>
#include <string>
#include <vector>

#include "engine/exceptions.hpp"
#include "framework/listview/list_view_base.hpp"

namespace framework::listview {

template <class TModel>
class SimpleDataHelper {
public:
    SimpleDataHelper(ListViewBase& list, bool keepVelocityOnCountChange)
        : list_(&list), alive_(list.weak_from_this()), keep_velocity_(keepVelocityOnCountChange) {}

    int Count() const { return static_cast<int>(models_.size()); }
    const TModel& operator[](int index) const { return models_[Checked(index)]; }
    TModel& operator[](int index) { return models_[Checked(index)]; }
    bool KeepVelocityOnCountChange() const { return keep_velocity_; }

    // Adds the model after the last and tells the list, which keeps its
    // content's end edge in place when freezeEndEdge is set.
    void InsertOneAtEnd(TModel model, bool freezeEndEdge = false) {
        models_.push_back(std::move(model));
        if (ListViewBase* list = List()) list->InsertItems(Count() - 1, 1, freezeEndEdge, keep_velocity_);
    }
    typename std::vector<TModel>::const_iterator begin() const { return models_.begin(); }
    typename std::vector<TModel>::const_iterator end() const { return models_.end(); }
    typename std::vector<TModel>::iterator begin() { return models_.begin(); }
    typename std::vector<TModel>::iterator end() { return models_.end(); }

    // The list, or null once it is destroyed.
    ListViewBase* List() const {
        auto alive = alive_.lock();
        return alive && !alive->IsDestroyed() ? list_ : nullptr;
    }

private:
    size_t Checked(int index) const {
        if (index < 0 || index >= Count())
            throw engine::ArgumentOutOfRangeException("No model at index " + std::to_string(index) + " of " +
                                                      std::to_string(Count()) + ".");
        return static_cast<size_t>(index);
    }
    ListViewBase* list_;
    std::weak_ptr<engine::Object> alive_;
    bool keep_velocity_;
    std::vector<TModel> models_;
};

}  // namespace framework::listview
