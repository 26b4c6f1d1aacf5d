#pragma once
// The view-model contract: an object that tells its listeners, by property
// name, when one of its properties has changed. Native view models derive
// from ViewModelBase; the Lua layer makes the same contract out of a Lua table
// through an interface bridge, so nothing here may assume a native subclass.
#include <functional>
#include <string>
#include <utility>

#include "framework/views/event_source.hpp"

namespace framework {

class IObservableObject;

// Told the sender and the name of the changed property; an empty name means
// that every property may have changed.
using PropertyChangedHandler = std::function<void(IObservableObject& sender, const std::string& propertyName)>;

class IObservableObject {
public:
    virtual ~IObservableObject() = default;
    // Returns a token for RemovePropertyChanged (0 for an empty handler).
    virtual int AddPropertyChanged(PropertyChangedHandler handler) = 0;
    virtual bool RemovePropertyChanged(int token) = 0;
};

// What dialogs and windows take as their view model.
class IViewModel : public virtual IObservableObject {};

class ObservableObject : public virtual IObservableObject {
public:
    int AddPropertyChanged(PropertyChangedHandler handler) override { return changed_.Add(std::move(handler)); }
    bool RemovePropertyChanged(int token) override { return changed_.Remove(token); }

protected:
    void RaisePropertyChanged(const std::string& propertyName) { changed_.Raise(*this, propertyName); }
    // Stores the value and announces the change; returns false (and stays
    // quiet) when the value is the same.
    template <class T, class V>
    bool Set(T& field, V&& value, const std::string& propertyName) {
        if (field == value) return false;
        field = std::forward<V>(value);
        RaisePropertyChanged(propertyName);
        return true;
    }

private:
    EventSource<IObservableObject&, const std::string&> changed_;
};

class ViewModelBase : public ObservableObject, public IViewModel {};

}  // namespace framework
