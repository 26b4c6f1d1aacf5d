// The views scripts use: the framework's views, windows, window managers,
// view-locator contract, dialog service and message box, the scripted view
// and window and the text binding (under "Framework."), and the system's view
// locator and dialog service (under "Script."). A Lua table stands wherever a
// view model is taken; it comes back as itself.
//
// Also the Lua side of two framework hooks: the scripts of "LuaView" and
// "LuaWindow" components (a module's table, one instance table per view) and
// the reading of a Lua table's fields by bindings.
#include <functional>
#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/text.hpp"
#include "framework/views/alert_dialog_view_model.hpp"
#include "framework/views/alert_dialog_window.hpp"
#include "framework/views/dialog_service.hpp"
#include "framework/views/parameter_bundle.hpp"
#include "framework/views/property_source.hpp"
#include "framework/views/scripted_view.hpp"
#include "framework/views/text_binding.hpp"
#include "framework/views/ui_view.hpp"
#include "framework/views/ui_view_locator.hpp"
#include "framework/views/window.hpp"
#include "framework/views/window_manager.hpp"
#include "lua/class_builder.hpp"
#include "lua/interface_bridge.hpp"
#include "ui/ferlow_dialog_service.hpp"
#include "ui/ferlow_ui_view_locator.hpp"

namespace ferlow_bindings {
// Declared by hand, so the parameters must match the definitions or the program will not link.
// They work as a pair: bundles and data contexts enter through the first and return to Lua through
// the second.
framework::ObjectRef ObjectRefFromLua(lua_State* L, int idx);
void PushObjectRef(lua_State* L, const framework::ObjectRef& ref);
}  // namespace ferlow_bindings

namespace {

using framework::AlertDialogViewModel;
using framework::AlertDialogWindow;
using framework::DefaultDialogService;
using framework::GlobalWindowManager;
using framework::IUIViewLocator;
using framework::IViewModel;
using framework::ObjectRef;
using framework::ParameterBundle;
using framework::ScriptedView;
using framework::ScriptedWindow;
using framework::TextBinding;
using framework::UIView;
using framework::ViewMoment;
using framework::Window;
using framework::WindowManager;
using ComponentResult = framework::ComponentResultPtr;

// Any object as a data context reaches scripts: a bridged table as itself,
// native objects as their class.
struct AnyObject {
    // A type of its own gives the lua::Stack specialization below something to attach to. The
    // DataContext getter and the dataContextChanged call wrap their object in it.
    ObjectRef ref;
};

}  // namespace

// A specialization has to stand in a namespace that encloses lua, hence the break in the unnamed
// namespace. It must also come before the first code that pushes an AnyObject, or the general
// template would be instantiated instead.
template <>
struct lua::Stack<AnyObject> {
    static void Push(lua_State* L, const AnyObject& v) { ferlow_bindings::PushObjectRef(L, v.ref); }
    static AnyObject Get(lua_State* L, int idx) { return {ferlow_bindings::ObjectRefFromLua(L, idx)}; }
    // Accepts every value, so an overload with an AnyObject parameter would match whatever a
    // script passes. Here the type only carries values towards Lua.
    static bool Is(lua_State*, int) { return true; }
};

namespace {

// A Lua table as a view model (dialogs hand the very table back). Native
// listeners are kept by the bridge: a plain table has nowhere to keep them.
class LuaViewModel : public IViewModel, public lua::TableBridge {
public:
    using TableBridge::TableBridge;
    // The token returned is what RemovePropertyChanged takes to drop this one listener.
    int AddPropertyChanged(framework::PropertyChangedHandler handler) override {
        return changed_.Add(std::move(handler));
    }
    bool RemovePropertyChanged(int token) override { return changed_.Remove(token); }
    // What a script announces through Framework.IViewModel.RaisePropertyChanged.
    void Raise(const std::string& propertyName) { changed_.Raise(*this, propertyName); }

private:
    // Belongs to the bridge object, so Raise reaches only listeners that were added through this
    // same bridge.
    framework::EventSource<IObservableObject&, const std::string&> changed_;
};
// This lets a table passed as a std::shared_ptr<IViewModel> arrive as a LuaViewModel, which is the
// class RaisePropertyChanged looks for.
FERLOW_LUA_BRIDGE(IViewModel, LuaViewModel)

void RaisePropertyChanged(const std::shared_ptr<IViewModel>& viewModel, const std::string& propertyName) {
    // Tested before the cast: dynamic_cast gives null for a null pointer too, and the caller would
    // then be told that a native view model was passed.
    if (!viewModel) throw engine::ArgumentNullException("viewModel");
    auto* bridge = dynamic_cast<LuaViewModel*>(viewModel.get());
    if (!bridge)
        throw engine::ArgumentException(
            "RaisePropertyChanged takes a Lua table view model; native view models announce their own changes.");
    bridge->Raise(propertyName);
}

// ---- reading a table's fields for bindings ----

std::optional<framework::PropertyValue> ReadLuaProperty(const ObjectRef& object, const std::string& name) {
    // Stays invalid unless the object is one of two things: a table bridged as a view model, or a
    // plain reference to a Lua table.
    lua::LuaTable table;
    if (auto* bridge = dynamic_cast<const lua::TableBridge*>(object.Observable().get())) {
        table = bridge->Table();
    } else if (auto ref = object.As<lua::LuaRef>(); ref && ref->Type() == LUA_TTABLE) {
        // The table is on the stack just long enough for LuaTable to take hold of it. The restore
        // puts the stack back when the block ends.
        lua_State* L = lua::CheckCallable(*ref);
        lua::StackRestore restore(L);
        ref->Push(L);
        table = lua::LuaTable(L, -1);
    }
    // No value at all means the object is not a Lua table. A table that merely lacks the field
    // gives an empty PropertyValue at the end of the switch, so callers can tell the two apart.
    if (!table.IsValid()) return std::nullopt;
    // Through metamethods (a class's defaults), in protected mode.
    lua::LuaRef value = table.Get<lua::LuaRef>(name);
    switch (value.Type()) {
        case LUA_TBOOLEAN: return value.As<bool>();
        case LUA_TSTRING: return value.As<std::string>();
        // Type() reports one kind for all numbers, so the value is pushed to ask Lua for its
        // subtype. A field holding 3 comes out as int64_t 3, while 3.0 comes out as a double.
        case LUA_TNUMBER: {
            lua_State* L = lua::CheckCallable(value);
            lua::StackRestore restore(L);
            value.Push(L);
            if (lua_isinteger(L, -1)) return int64_t{lua_tointeger(L, -1)};
            return static_cast<double>(lua_tonumber(L, -1));
        }
        default: return framework::PropertyValue{};  // nil, and values that have no text
    }
}

// ---- argument bundles ----

// A table of string keys as a bundle: booleans, integers, numbers and
// strings keep their kind; any other value is kept as an object.
ParameterBundle BundleFromTable(const lua::LuaTable& table) {
    ParameterBundle bundle;
    // The restore also covers the throw in the loop, when a key and a value are still on the
    // stack.
    lua_State* L = lua::CheckCallable(table);
    lua::StackRestore restore(L);
    table.Push(L);
    // An absolute index, because the loop's pushes shift relative ones. With the table at 5, the
    // key sits at 6 and the value at 7, and lua_next still finds the table at 5.
    const int t = lua_gettop(L);
    // A nil key asks lua_next for the first entry.
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        // Must come before lua_tostring, which turns a number key into a string in place and so
        // confuses the next lua_next. A list such as {10, 20} is refused at its first key.
        if (lua_type(L, -2) != LUA_TSTRING) throw engine::ArgumentException("The keys of an argument bundle are strings.");
        std::string key = lua_tostring(L, -2);
        switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN: bundle.Put(key, static_cast<bool>(lua_toboolean(L, -1))); break;
            case LUA_TSTRING: bundle.Put(key, std::string(lua_tostring(L, -1))); break;
            case LUA_TNUMBER:
                // Lua's subtypes are kept apart as in ReadLuaProperty: 2 is stored as int64_t, 2.0
                // as double.
                if (lua_isinteger(L, -1))
                    bundle.Put(key, int64_t{lua_tointeger(L, -1)});
                else
                    bundle.Put(key, static_cast<double>(lua_tonumber(L, -1)));
                break;
            // Tables, functions and userdata end up here, and TableFromBundle hands them back
            // through PushObjectRef.
            default: bundle.Put(key, ferlow_bindings::ObjectRefFromLua(L, -1)); break;
        }
        // Drops the value only. The key has to stay on top, since lua_next uses it to find the
        // following entry.
        lua_pop(L, 1);
    }
    return bundle;
}

// A bundle as a fresh table (empty for none).
lua::LuaTable TableFromBundle(lua_State* L, const ParameterBundle* bundle) {
    lua::StackRestore restore(L);
    lua_newtable(L);
    if (bundle) {
        // Each visit must push exactly one value, because lua_setfield then takes the table to be
        // just below it.
        for (const auto& key : bundle->Keys()) {
            std::visit(
                [L](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // Setting a field of a new table to nil leaves it absent, so to the script an
                    // empty value looks the same as a key that was never put.
                    if constexpr (std::is_same_v<V, std::monostate>)
                        lua_pushnil(L);
                    else if constexpr (std::is_same_v<V, ObjectRef>)
                        ferlow_bindings::PushObjectRef(L, v);
                    else
                        lua::Stack<V>::Push(L, v);
                },
                *bundle->Find(key));
            lua_setfield(L, -2, key.c_str());
        }
    }
    // The result is built before the restore runs, while the table is still on top of the stack.
    return lua::LuaTable(L, -1);
}

// ---- the scripts of scripted views ----

// One view's instance table. Its functions named after the moments are
// called with the instance first: create(self, bundle), show(self),
// hide(self), dismiss(self), dataContextChanged(self, dataContext),
// destroy(self). A missing function is a moment the script ignores.
class LuaViewScript final : public framework::IViewScript {
public:
    explicit LuaViewScript(lua::LuaTable instance) : instance_(std::move(instance)) {}
    const lua::LuaTable& Instance() const { return instance_; }

    // The function is looked up afresh at every moment and through metamethods. One that the
    // script replaces later is used from the next moment on, and one that exists only in the
    // module is found through the instance's __index.
    void Run(ViewMoment moment, UIView& view, const ParameterBundle* bundle) override {
        if (!instance_.IsValid()) return;  // the environment has closed
        lua::LuaRef member = instance_.Get<lua::LuaRef>(framework::ViewMomentName(moment));
        // Anything else under the name, such as show = true, is passed over like a missing
        // function.
        if (member.Type() != LUA_TFUNCTION) return;
        auto fn = member.As<lua::LuaFunction>();
        // The bundle becomes a new table for this call, and an empty one when there is none, so
        // create(self, bundle) can index it without testing for nil.
        if (moment == ViewMoment::Create)
            fn.Call(instance_, TableFromBundle(instance_.State(), bundle));
        else if (moment == ViewMoment::DataContextChanged)
            fn.Call(instance_, AnyObject{view.DataContext()});
        else
            fn.Call(instance_);
    }

private:
    // The same table that the Script property returns, so fields set from outside are visible to
    // the script's functions as self.
    lua::LuaTable instance_;
};

// The instance of a module for one view: module.new(view) when the module
// has a "new" function, else a table whose missing fields come from the
// module. Its "view" field is the view unless the script set one.
std::shared_ptr<framework::IViewScript> ScriptFromModule(UIView& view, const lua::LuaTable& module, const std::string& what) {
    lua_State* L = lua::CheckCallable(module);
    lua::LuaTable instance;
    // Read through metamethods, so a "new" that the module inherits from another table counts as
    // its own.
    lua::LuaRef ctor = module.Get<lua::LuaRef>("new");
    if (ctor.Type() == LUA_TFUNCTION) {
        lua::LuaRef made = ctor.As<lua::LuaFunction>().Call<lua::LuaRef>(&view);
        // A "new" that forgets its return statement gives nil and is stopped here, with the module
        // named in the message, rather than later at the view's first moment.
        if (made.Type() != LUA_TTABLE)
            throw engine::InvalidOperationException("The \"new\" function of " + what + " did not return a table.");
        instance = made.As<lua::LuaTable>();
    } else {
        // Builds an empty instance whose metatable is { __index = module }. Reading self.show
        // misses the instance and finds the module's function, while self.count = 1 is written to
        // the instance, so two views of one module keep separate counts. A table stored in the
        // module itself is still shared by them.
        lua::StackRestore restore(L);
        lua_newtable(L);
        instance = lua::LuaTable(L, -1);
        lua_newtable(L);
        lua::LuaTable meta(L, -1);
        meta.RawSet("__index", module);
        instance.SetMetatable(meta);
    }
    // A raw read skips __index, so a "view" field in the module does not pass for one set on this
    // instance. Only nil is filled in; any other value the script stored, even false, stays.
    if (instance.RawGet<lua::LuaRef>("view").Type() == LUA_TNIL) instance.RawSet("view", &view);
    return std::make_shared<LuaViewScript>(std::move(instance));
}

// Goes through Lua's own require, which caches modules: views naming the same module share its
// table, and ScriptFromModule gives each an instance. require may return more than one value, and
// only the first counts. A module file without a return statement yields true, not a table, and
// ends in the exception.
std::shared_ptr<framework::IViewScript> ScriptFromModuleName(UIView& view, const std::string& module) {
    auto& env = lua::LuaEnv::Shared();
    auto results = env.Global<lua::LuaFunction>("require").CallMulti(module);
    if (results.empty() || results[0].Type() != LUA_TTABLE)
        throw engine::InvalidOperationException("The Lua module \"" + module + "\" did not return a table.");
    return ScriptFromModule(view, results[0].As<lua::LuaTable>(), "the Lua module \"" + module + "\"");
}

// Installed with the bindings, before any script can make a scripted view.
const bool kHooksInstalled = [] {
    // The initializer matters, not the constant's value. Only function addresses are handed over
    // here; the shared Lua environment is not touched until ScriptFromModuleName is called.
    framework::SetViewScriptFactory(&ScriptFromModuleName);
    framework::SetPropertyReader(&ReadLuaProperty);
    return true;
}();

// The instance table of a scripted view (made on first need), or nil.
lua::LuaTable ScriptInstance(framework::ViewScriptSlot& slot, UIView& view) {
    // The cast gives null both when the slot has no script and when the script is not a Lua one.
    // The invalid table returned then reads as nil.
    auto* script = dynamic_cast<LuaViewScript*>(slot.Script(view).get());
    return script ? script->Instance() : lua::LuaTable{};
}
// The table is treated as a module, not as the finished instance: it goes through
// ScriptFromModule, so its "new" is called or an instance is laid over it. Passing one table to
// several views therefore still gives each its own self, unless its "new" returns a shared one.
void SetScriptTable(framework::ViewScriptSlot& slot, UIView& view, const lua::LuaTable& module) {
    if (!module.IsValid()) throw engine::ArgumentNullException("script");
    slot.SetScript(ScriptFromModule(view, module, "the script table of " + view.gameObject()->Name()));
}

// Writes the shared members once for ScriptedView and ScriptedWindow. A class used here must be a
// UIView with a ScriptSlot(), as the helpers take both. Reading Script is not passive: it can
// create the instance and so load the module.
template <class C>
void PublishScripted(C& c) {
    using V = typename C::Class;
    c.template Property<[](V& v) { return v.ScriptSlot().Module(); },
                        [](V& v, std::string module) { v.ScriptSlot().SetModule(std::move(module)); }>("LuaModule");
    c.template Property<[](V& v) { return ScriptInstance(v.ScriptSlot(), v); }>("Script");
    c.template Method<[](V& v, lua::LuaTable module) { SetScriptTable(v.ScriptSlot(), v, module); }>("SetScript");
}

// Interfaces cross as the engine objects behind them.
Window* AsWindow(const std::shared_ptr<framework::IWindow>& w) { return dynamic_cast<Window*>(w.get()); }
// A sideways cast from the interface to the engine class. A manager that is not a component gives
// null.
engine::Component* AsComponent(const std::shared_ptr<framework::IWindowManager>& m) {
    return dynamic_cast<engine::Component*>(m.get());
}
// The way back from a script's pointer to an interface. shared_from_this joins the ownership that
// already exists; a new shared_ptr made from the raw pointer would delete the manager a second
// time. The null test lets a script pass nil for no manager.
std::shared_ptr<framework::IWindowManager> ManagerOf(WindowManager* m) {
    if (!m) return nullptr;
    return std::static_pointer_cast<WindowManager>(m->shared_from_this());
}

// A result whose value is the loaded component (pushed as its own class).
ComponentResult ViewAsync(IUIViewLocator& l, const std::string& name) {
    return l.LoadViewAsyncOfKind(name, framework::ComponentKind::Of<UIView>());
}
// Asks for the IWindow kind, not the Window class, so other implementations of the interface
// qualify. A nil manager goes on as none, which is also what the form without a manager passes.
ComponentResult WindowAsync(IUIViewLocator& l, WindowManager* manager, const std::string& name) {
    return l.LoadWindowAsyncOfKind(ManagerOf(manager), name, framework::ComponentKind::Of<framework::IWindow>());
}

using StateHandler = std::function<void(Window*, int oldState, int newState)>;
// Returns the token for RemoveStateChanged. A nil handler adds no listener and gives 0. The states
// reach the script as the numbers that WindowState gives, so the two can be compared.
int AddStateChanged(Window& w, StateHandler handler) {
    if (!handler) return 0;
    return w.AddStateChanged([handler = std::move(handler)](engine::Object*, const framework::WindowStateEventArgs& e) {
        handler(dynamic_cast<Window*>(e.Window), static_cast<int>(e.OldState),
                static_cast<int>(e.State));
    });
}
// Follows AddStateChanged: a token for RemoveDismissed, or 0 and no listener for a nil handler.
int AddDismissed(Window& w, std::function<void(Window*)> handler) {
    if (!handler) return 0;
    // The window that tells it (kept alive while it does): the one it was
    // added to, or the one that took its place when ferlow dev remade it.
    return w.AddDismissed([handler = std::move(handler)](engine::Object* sender, const framework::EventArgs&) {
        handler(dynamic_cast<Window*>(sender));
    });
}

}  // namespace

FERLOW_LUA_CLASS(IViewModel, "Framework.IViewModel") {
    // Static, with the view model as first argument, since a plain Lua table has no methods of
    // this class to call.
    c.Static<[](std::shared_ptr<IViewModel> vm) { RaisePropertyChanged(vm, ""); }>("RaisePropertyChanged");
    c.Static<[](std::shared_ptr<IViewModel> vm, const std::string& name) { RaisePropertyChanged(vm, name); }>(
        "RaisePropertyChanged");
}

FERLOW_LUA_CLASS(UIView, "Framework.UIView") {
    c.Base<engine::Behaviour>();
    c.Property<[](const UIView& v) { return v.Visibility(); }, [](UIView& v, bool visible) { v.SetVisibility(visible); }>(
        "Visibility");
    // The two directions differ: the getter can return any object, while the setter takes view
    // models only, be they native or Lua tables.
    c.Property<[](const UIView& v) { return AnyObject{v.DataContext()}; },
               [](UIView& v, std::shared_ptr<IViewModel> vm) { v.SetDataContext(std::move(vm)); }>("DataContext");
    // Both return statements must have the same type, because the lambda's return type is deduced
    // from them. The handler gets a pointer, the form in which views are handed to scripts here.
    c.Method<[](UIView& v, std::function<void(UIView*)> handler) {
        if (!handler) return 0;
        return v.AddDataContextChanged([handler = std::move(handler)](UIView& view) { handler(&view); });
    }>("AddDataContextChanged");
    c.Method<&UIView::RemoveDataContextChanged>("RemoveDataContextChanged");
}

FERLOW_LUA_CLASS(Window, "Framework.Window") {
    c.Base<UIView>();
    c.Property<[](const Window& w) { return AsComponent(w.GetWindowManager()); },
               [](Window& w, WindowManager* m) { w.SetWindowManager(ManagerOf(m)); }>("WindowManager");
    c.Property<[](const Window& w) { return static_cast<int>(w.State()); }>("WindowState");
    c.Property<[](const Window& w) { return w.Created(); }>("Created");
    c.Property<[](const Window& w) { return w.Dismissed(); }>("Dismissed");
    c.Method<[](Window& w) { w.Create(nullptr); }>("Create");
    // The bundle is a local, so the pointer given to Create is good only during that call, and
    // whatever is needed later must be copied. A key that is not a string throws before the window
    // is touched. A nil table acts like the form without arguments.
    c.Method<[](Window& w, lua::LuaTable bundle) {
        if (!bundle.IsValid()) return w.Create(nullptr);
        ParameterBundle b = BundleFromTable(bundle);
        w.Create(&b);
    }>("Create");
    // A lambda carries no default arguments, so the short form is an overload of its own that
    // passes false for ignoreAnimation. Hide and Dismiss do the same.
    c.Method<[](Window& w) { return w.Show(false); }>("Show");
    c.Method<[](Window& w, bool ignoreAnimation) { return w.Show(ignoreAnimation); }>("Show");
    c.Method<[](Window& w) { return w.Hide(false); }>("Hide");
    c.Method<[](Window& w, bool ignoreAnimation) { return w.Hide(ignoreAnimation); }>("Hide");
    c.Method<[](Window& w) { return w.Dismiss(false); }>("Dismiss");
    c.Method<[](Window& w, bool ignoreAnimation) { return w.Dismiss(ignoreAnimation); }>("Dismiss");
    c.Method<&AddStateChanged>("AddStateChanged");
    c.Method<&Window::RemoveStateChanged>("RemoveStateChanged");
    c.Method<&AddDismissed>("AddDismissed");
    c.Method<&Window::RemoveDismissed>("RemoveDismissed");
}

FERLOW_LUA_CLASS(ScriptedView, "Framework.LuaView") {
    c.Base<UIView>();
    PublishScripted(c);
}

FERLOW_LUA_CLASS(ScriptedWindow, "Framework.LuaWindow") {
    c.Base<Window>();
    PublishScripted(c);
}

FERLOW_LUA_CLASS(TextBinding, "Framework.TextBinding") {
    c.Base<engine::Behaviour>();
    c.Property<[](const TextBinding& b) { return b.Path(); }, [](TextBinding& b, std::string p) { b.SetPath(std::move(p)); }>(
        "Path");
    c.Property<[](const TextBinding& b) { return b.Format(); },
               [](TextBinding& b, std::string f) { b.SetFormat(std::move(f)); }>("Format");
    c.Method<&TextBinding::Refresh>("Refresh");
    // What the label shows now (nil without a Text on the binding's object).
    c.Property<[](const TextBinding& b) -> std::optional<std::string> {
        if (auto* text = b.GetComponent<engine::Text>()) return text->text();
        return std::nullopt;
    }>("Text");
}

FERLOW_LUA_CLASS(WindowManager, "Framework.WindowManager") {
    c.Base<engine::Behaviour>();
    c.Property<[](const WindowManager& m) { return AsWindow(m.Current()); }>("Current");
    c.Property<[](const WindowManager& m) { return m.Count(); }>("Count");
    // The null test comes first, so asking about nil answers false instead of dereferencing it.
    c.Method<[](const WindowManager& m, Window* w) { return w && m.Contains(*w); }>("Contains");
    c.Method<&WindowManager::Clear>("Clear");
}

FERLOW_LUA_CLASS(GlobalWindowManager, "Framework.GlobalWindowManager") {
    c.Base<WindowManager>();
    c.Static<[] { return GlobalWindowManager::Find(); }>("Find");
}

FERLOW_LUA_CLASS(AlertDialogViewModel, "Framework.AlertDialogViewModel") {
    c.Base<IViewModel>();
    c.Constructor<>();
    c.Property<&AlertDialogViewModel::Title, &AlertDialogViewModel::SetTitle>("Title");
    c.Property<&AlertDialogViewModel::Message, &AlertDialogViewModel::SetMessage>("Message");
    c.Property<&AlertDialogViewModel::ConfirmButtonText, &AlertDialogViewModel::SetConfirmButtonText>(
        "ConfirmButtonText");
    c.Property<&AlertDialogViewModel::NeutralButtonText, &AlertDialogViewModel::SetNeutralButtonText>(
        "NeutralButtonText");
    c.Property<&AlertDialogViewModel::CancelButtonText, &AlertDialogViewModel::SetCancelButtonText>("CancelButtonText");
    c.Property<&AlertDialogViewModel::CanceledOnTouchOutside, &AlertDialogViewModel::SetCanceledOnTouchOutside>(
        "CanceledOnTouchOutside");
    // Result and Closed have no setters, so scripts can read the outcome but not write it.
    c.Property<&AlertDialogViewModel::Result>("Result");
    c.Property<&AlertDialogViewModel::Closed>("Closed");
    c.Method<&AlertDialogViewModel::OnClick>("OnClick");
}

FERLOW_LUA_CLASS(AlertDialogWindow, "Framework.AlertDialogWindow") {
    c.Base<Window>();
    // Narrower than DataContext: it takes this view model class only, and a bridged table, being a
    // LuaViewModel, does not fit.
    c.Property<[](const AlertDialogWindow& w) { return w.ViewModel(); },
               [](AlertDialogWindow& w, std::shared_ptr<AlertDialogViewModel> vm) { w.SetViewModel(std::move(vm)); }>(
        "ViewModel");
    c.Method<&AlertDialogWindow::OnClick>("OnClick");
    c.Method<&AlertDialogWindow::OnTouchOutside>("OnTouchOutside");
}

FERLOW_LUA_CLASS(IUIViewLocator, "Framework.IUIViewLocator") {
    c.Method<[](IUIViewLocator& l, const std::string& name) { return l.LoadView<UIView>(name); }>("LoadView");
    c.Method<[](IUIViewLocator& l, const std::string& name) { return l.LoadWindow<Window>(name); }>("LoadWindow");
    // Loads by interface and then casts, so a window that is not a framework::Window comes back as
    // nil. Passing a manager, even nil, selects this form over the one with just a name.
    c.Method<[](IUIViewLocator& l, WindowManager* m, const std::string& name) {
        return AsWindow(l.LoadWindow<framework::IWindow>(ManagerOf(m), name));
    }>("LoadWindow");
    c.Method<&ViewAsync>("LoadViewAsync");
    c.Method<[](IUIViewLocator& l, const std::string& name) { return WindowAsync(l, nullptr, name); }>(
        "LoadWindowAsync");
    c.Method<&WindowAsync>("LoadWindowAsync");
}

FERLOW_LUA_CLASS(DefaultDialogService, "Framework.DialogService") {
    c.Constructor<>();
    c.Method<[](DefaultDialogService& s, const std::string& viewName, std::shared_ptr<IViewModel> vm) {
        return s.ShowDialog(viewName, std::move(vm));
    }>("ShowDialog");
    // The forms of Alert are told apart by their number of arguments: 2, 3, 4 or 6.
    c.Method<[](DefaultDialogService& s, const std::string& title, const std::string& message) {
        return s.Alert(title, message);
    }>("Alert");
    c.Method<[](DefaultDialogService& s, const std::string& title, const std::string& message,
                const std::string& confirm) { return s.Alert(title, message, confirm); }>("Alert");
    c.Method<[](DefaultDialogService& s, const std::string& title, const std::string& message,
                const std::string& confirm, const std::string& cancel) {
        return s.Alert(title, message, confirm, cancel);
    }>("Alert");
    // The fourth argument changes meaning with the count. In Alert(title, message, "Yes", "No")
    // the "No" is the cancel text, while here the fourth is the neutral text and cancel moves to
    // fifth place. There is no form with five arguments.
    c.Method<[](DefaultDialogService& s, const std::string& title, const std::string& message,
                const std::string& confirm, const std::string& neutral, const std::string& cancel,
                bool canceledOnTouchOutside) {
        return s.Alert(title, message, confirm, neutral, cancel, canceledOnTouchOutside);
    }>("Alert");
    c.Property<[](const DefaultDialogService& s) { return s.AlertViewName(); },
               [](DefaultDialogService& s, std::string name) { s.SetAlertViewName(std::move(name)); }>(
        "AlertViewName");
}

FERLOW_LUA_CLASS(Script::FerlowUIViewLocator, "Script.FerlowUIViewLocator") {
    // The loading methods come from the interface's class above, so only the cache calls are added
    // here.
    c.Base<IUIViewLocator>();
    c.Constructor<>();
    c.Method<&Script::FerlowUIViewLocator::ClearAllCache>("ClearAllCache");
    c.Method<&Script::FerlowUIViewLocator::ClearModuleCache>("ClearModuleCache");
}

FERLOW_LUA_CLASS(Script::FerlowDialogService, "Script.FerlowDialogService") {
    // Adds only a constructor; ShowDialog, Alert and AlertViewName are the base's bindings.
    c.Base<DefaultDialogService>();
    c.Constructor<>();
}
