#pragma once
// The contract of an adapter whose rows come from a list object, `Items`,
// and the lookup of an adapter among an object's components (a row's item
// view may hold one, which then shows the row's element as a nested list).
#include <memory>

#include "engine/game_object.hpp"
#include "framework/observable_list.hpp"

namespace framework {

class IBindingAdapter {
public:
    virtual ~IBindingAdapter() = default;
    // The list shown; none at first.
    virtual const std::shared_ptr<IList>& Items() const = 0;
    // Setting the list already held changes nothing.
    virtual void SetItems(std::shared_ptr<IList> items) = 0;
};

// The first live component of `go` that is an adapter, with the component
// that carries it (so a holder can tell when it has been destroyed).
struct FoundAdapter {
    std::shared_ptr<engine::Component> component;
    IBindingAdapter* adapter = nullptr;
};
FoundAdapter FindBindingAdapter(const engine::GameObject* go);

}  // namespace framework
