/*
 * Ties the component names used in scenes to C++ classes and, where a class has settings, to a
 * function that copies serialized fields into the instance. The window kinds with settings share
 * ReadWindow, so their manager reference is read the same way. A bad animation type or text format
 * is reported through Fail under its field's name.
 */
#include "framework/views/register_view_components.hpp"

#include "engine/component_registry.hpp"
#include "engine/game_object.hpp"
#include "engine/exceptions.hpp"
#include "framework/views/alert_dialog_window.hpp"
#include "framework/views/scripted_view.hpp"
#include "framework/views/text_binding.hpp"
#include "framework/views/view_animation.hpp"
#include "framework/views/window_manager.hpp"

namespace framework {

namespace {

void ReadWindow(Window& w, const engine::SerializedFields& f) { f.Ref("windowManager", w.windowManager); }

}  // namespace

void RegisterViewComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<UIView>("UIView");
    registry.Register<UIAnimation>("UIAnimation", [](UIAnimation& a, const engine::SerializedFields& f) {
        auto type = f.String("animationType", "Enter");
        // The comparison is exact: "enter" in lower case matches neither branch and goes to Fail.
        if (type == "Enter")
            a.SetType(AnimationType::EnterAnimation);
        else if (type == "Exit")
            a.SetType(AnimationType::ExitAnimation);
        else
            f.Fail("animationType", "expected \"Enter\" or \"Exit\", not \"" + type + "\"");
    });
    registry.Register<Window>("Window", ReadWindow);
    // The registered name is the one the class's TypeName returns, "LuaView", not the C++ class
    // name.
    registry.Register<ScriptedView>("LuaView", [](ScriptedView& v, const engine::SerializedFields& f) {
        // This stores just the module name; no script is made until one of the view's moments
        // needs it.
        v.ScriptSlot().SetModule(f.String("luaModule"));
    });
    registry.Register<ScriptedWindow>("LuaWindow", [](ScriptedWindow& w, const engine::SerializedFields& f) {
        ReadWindow(w, f);
        w.ScriptSlot().SetModule(f.String("luaModule"));
    });
    registry.Register<TextBinding>("TextBinding", [](TextBinding& b, const engine::SerializedFields& f) {
        // Both setters end in Write, which leaves the text alone while the binding has no source,
        // so their order does not matter here.
        b.SetPath(f.String("path"));
        try {
            b.SetFormat(f.String("format", "{0}"));
        } catch (const engine::FormatException& e) {
            // SetFormat tries the format before storing it, so on this path the binding still
            // holds its previous format.
            f.Fail("format", e.what());
        }
    });
    registry.Register<WindowManager>("WindowManager");
    registry.Register<GlobalWindowManager>("GlobalWindowManager");
    registry.Register<AlertDialogWindow>("AlertDialogWindow", [](AlertDialogWindow& w, const engine::SerializedFields& f) {
        ReadWindow(w, f);
        f.Ref("title", w.title);
        f.Ref("message", w.message);
        f.Ref("confirmButton", w.confirmButton);
        f.Ref("neutralButton", w.neutralButton);
        f.Ref("cancelButton", w.cancelButton);
    });
}

}  // namespace framework
