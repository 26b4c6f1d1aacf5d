#pragma once
// The typed list: settings of kind TParams (held in `_Params`, filled in the
// scene) and holders of kind THolder. Subclasses override the typed hooks
// and call the base versions as their own handling.
#include <memory>
#include <type_traits>

#include "framework/listview/list_view_base.hpp"

namespace framework::listview {

template <class TParams, class THolder>
class RecyclingList : public ListViewBase {
    static_assert(std::is_base_of_v<BaseParams, TParams>);
    static_assert(std::is_base_of_v<BaseItemViewsHolder, THolder>);

public:
    RecyclingList() = default;
    RecyclingList(const RecyclingList& other) : ListViewBase(other), _Params(other._Params) {}

    TParams _Params;
    TParams& Parameters() { return _Params; }
    BaseParams& BaseParameters() override { return _Params; }
    THolder* GetItemViewsHolderIfVisible(int itemIndex) const {
        return static_cast<THolder*>(ListViewBase::GetItemViewsHolderIfVisible(itemIndex));
    }

protected:
    virtual std::shared_ptr<THolder> CreateViewsHolder(int itemIndex) = 0;
    virtual void UpdateViewsHolder(THolder& newOrRecycled) = 0;
    virtual void OnItemHeightChangedPreTwinPass(THolder&) {}
    virtual void OnItemIndexChangedDueInsertOrRemove(THolder&, int /*oldIndex*/, bool /*wasInsert*/,
                                                     int /*removeOrInsertIndex*/) {}

private:
    std::shared_ptr<BaseItemViewsHolder> DoCreateViewsHolder(int itemIndex) final { return CreateViewsHolder(itemIndex); }
    void DoUpdateViewsHolder(BaseItemViewsHolder& vh) final { UpdateViewsHolder(static_cast<THolder&>(vh)); }
    void DoOnItemHeightChangedPreTwinPass(BaseItemViewsHolder& vh) final {
        OnItemHeightChangedPreTwinPass(static_cast<THolder&>(vh));
    }
    void DoOnItemIndexChangedDueInsertOrRemove(BaseItemViewsHolder& vh, int oldIndex, bool wasInsert,
                                               int at) final {
        OnItemIndexChangedDueInsertOrRemove(static_cast<THolder&>(vh), oldIndex, wasInsert, at);
    }
};

}  // namespace framework::listview
