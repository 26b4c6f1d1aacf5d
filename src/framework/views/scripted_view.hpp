#pragma once
// The scripted view ("LuaView") and window ("LuaWindow"): each runs its
// script's functions for its moments (view_script.hpp). The script is made
// from the "luaModule" field the first time a moment needs it, so a template
// clone gets its own. A view tells "dataContextChanged" and "destroy"; a
// window also "create" (with its argument bundle), "show", "hide" and
// "dismiss". An error raised by "create" reaches the caller of Create, one by
// "show" or "hide" fails that change's result; errors of "dismiss" and
// "destroy" are logged, so the window still goes.
#include <memory>
#include <string>

#include "framework/views/view_script.hpp"
#include "framework/views/window.hpp"

namespace framework {

class ScriptedView : public engine::Cloneable<ScriptedView, UIView> {
public:
    ScriptedView() = default;
    // A copy names the same module but makes its own script.
    ScriptedView(const ScriptedView& other) : Cloneable(other) { slot_.SetModule(other.slot_.Module()); }
    const char* TypeName() const override { return "LuaView"; }
    ViewScriptSlot& ScriptSlot() { return slot_; }

protected:
    void OnDataContextChanged() override { slot_.Run(ViewMoment::DataContextChanged, *this); }
    void OnDestroy() override;

private:
    ViewScriptSlot slot_;
};

class ScriptedWindow : public engine::Cloneable<ScriptedWindow, Window> {
public:
    ScriptedWindow() = default;
    ScriptedWindow(const ScriptedWindow& other) : Cloneable(other) { slot_.SetModule(other.slot_.Module()); }
    const char* TypeName() const override { return "LuaWindow"; }
    ViewScriptSlot& ScriptSlot() { return slot_; }

protected:
    void OnDataContextChanged() override { slot_.Run(ViewMoment::DataContextChanged, *this); }
    void OnCreate(const ParameterBundle* bundle) override { slot_.Run(ViewMoment::Create, *this, bundle); }
    void OnShow() override { slot_.Run(ViewMoment::Show, *this); }
    void OnHide() override { slot_.Run(ViewMoment::Hide, *this); }
    void OnDismiss() override { slot_.Run(ViewMoment::Dismiss, *this); }
    void OnDestroy() override;

private:
    ViewScriptSlot slot_;
};

}  // namespace framework
