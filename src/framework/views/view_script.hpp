#pragma once
// Scripted views: a view or window whose moments (create, show, hide,
// dismiss, data context changed, destroy) run a script's functions, so game
// screens are written in the scripting language. The framework knows scripts
// only through IViewScript; the Lua layer installs the factory that makes one
// from a module name (src/bindings/ui_views.cpp).
#include <functional>
#include <memory>
#include <string>

namespace framework {

class ParameterBundle;
class UIView;

enum class ViewMoment { Create, Show, Hide, Dismiss, DataContextChanged, Destroy };

// The script function a moment runs: "create", "show", "hide", "dismiss",
// "dataContextChanged", "destroy".
const char* ViewMomentName(ViewMoment moment);

class IViewScript {
public:
    virtual ~IViewScript() = default;
    // Runs the script's function for the moment, if it has one. `bundle` is
    // the create moment's argument bundle (may be null) and null otherwise.
    // Errors reach the caller.
    virtual void Run(ViewMoment moment, UIView& view, const ParameterBundle* bundle) = 0;
};

// Makes the script of `view` from a module name; throws when the module
// cannot be had.
using ViewScriptFactory = std::function<std::shared_ptr<IViewScript>(UIView& view, const std::string& module)>;
void SetViewScriptFactory(ViewScriptFactory factory);

// What a scripted view keeps: the module's name and, once first needed, the
// script made from it (one per view: a clone makes its own).
class ViewScriptSlot {
public:
    const std::string& Module() const { return module_; }
    // A new module: the next moment makes a new script from it.
    void SetModule(std::string module);
    // A script set directly (by code that already holds one).
    void SetScript(std::shared_ptr<IViewScript> script);
    // The script, made from the module on first need; null without a module.
    // Throws InvalidOperationException when no scripting layer is installed.
    const std::shared_ptr<IViewScript>& Script(UIView& view);
    // Runs the moment's function; nothing without a script. "dismiss" and
    // "destroy" run only on a script made before.
    void Run(ViewMoment moment, UIView& view, const ParameterBundle* bundle = nullptr);
    // Drops the script for good (the view is destroyed): later moments do nothing.
    void Release();

private:
    std::string module_;
    std::shared_ptr<IViewScript> script_;
    bool made_ = false;
    bool released_ = false;
};

}  // namespace framework
