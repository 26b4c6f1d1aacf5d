// List objects for scripts: the framework's observable list
// ("Framework.ObservableList", 0-based like every native list), the list
// contract it shares with other native lists ("Framework.IList") and the
// change record its handlers receive. A plain Lua table passes wherever a
// list object is taken; it is a list that announces nothing. Also the
// conversion of list elements (any Lua value) to and from the framework's
// object references, which the list adapters' binding uses too.
#include <functional>
#include <memory>
#include <vector>

#include "engine/exceptions.hpp"
#include "framework/observable_list.hpp"
#include "lua/class_builder.hpp"
#include "lua/interface_bridge.hpp"

namespace ferlow_bindings {

using framework::IList;
using framework::IViewModel;
using framework::ObjectRef;

namespace {

// A Lua table as a list: element i is t[i + 1], the count its raw length
// (no metamethods: reading a row never runs script code). It is also a view
// model, so a table element given to a row's view as its data context comes
// back to scripts as the same table.
class LuaList final : public IList, public IViewModel, public lua::TableBridge {
public:
    using TableBridge::TableBridge;
    int Count() const override {
        lua_State* L = lua::CheckCallable(Table());
        lua::StackRestore restore(L);
        Table().Push(L);
        return static_cast<int>(lua_rawlen(L, -1));
    }
    ObjectRef At(int index) const override;
    int AddPropertyChanged(framework::PropertyChangedHandler handler) override {
        return changed_.Add(std::move(handler));
    }
    bool RemovePropertyChanged(int token) override { return changed_.Remove(token); }

private:
    framework::EventSource<framework::IObservableObject&, const std::string&> changed_;
};
FERLOW_LUA_BRIDGE(IList, LuaList)

template <class T>
bool IsA(lua_State* L, int idx) {
    return lua::Stack<std::shared_ptr<T>>::Is(L, idx);
}

}  // namespace

// Tables become list objects (the same table the same list), native lists,
// view models and engine objects stay themselves, and every other value is
// kept as a Lua reference.
ObjectRef ObjectRefFromLua(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TTABLE:
            return ObjectRef(std::static_pointer_cast<IList>(lua::MakeBridge(typeid(IList), L, idx)));
        case LUA_TUSERDATA:
            if (lua::IsNullObject(L, idx)) return {};
            if (IsA<IList>(L, idx)) return ObjectRef(lua::Stack<std::shared_ptr<IList>>::Get(L, idx));
            if (IsA<IViewModel>(L, idx)) return ObjectRef(lua::Stack<std::shared_ptr<IViewModel>>::Get(L, idx));
            if (IsA<engine::Object>(L, idx))
                return ObjectRef(lua::Stack<std::shared_ptr<engine::Object>>::Get(L, idx));
            break;
        default:
            break;
    }
    return ObjectRef(std::make_shared<lua::LuaRef>(L, idx));
}

void PushObjectRef(lua_State* L, const ObjectRef& ref) {
    if (!ref) return lua_pushnil(L);
    if (auto value = ref.As<lua::LuaRef>()) return value->Push(L);
    if (auto* bridge = dynamic_cast<const lua::TableBridge*>(ref.Observable().get())) return bridge->Table().Push(L);
    if (auto list = ref.As<IList>()) return lua::Push(L, list);
    if (auto vm = ref.As<IViewModel>()) return lua::Push(L, vm);
    if (auto object = ref.As<engine::Object>()) return lua::Push(L, object);
    // A native object scripts cannot hold.
    lua_pushnil(L);
}

namespace {

ObjectRef LuaList::At(int index) const {
    const int count = Count();
    if (index < 0 || index >= count)
        throw engine::ArgumentOutOfRangeException("Index " + std::to_string(index) + " is out of range: the list has " +
                                                  std::to_string(count) + " elements.");
    lua_State* L = lua::CheckCallable(Table());
    lua::StackRestore restore(L);
    Table().Push(L);
    lua_rawgeti(L, -1, static_cast<lua_Integer>(index) + 1);
    return ObjectRefFromLua(L, -1);
}

}  // namespace

}  // namespace ferlow_bindings

namespace {

using framework::IList;
using framework::NotifyCollectionChangedEventArgs;
using framework::ObjectRef;
using framework::ObservableList;

// A list element as a published function takes and returns it: any value.
struct Element {
    ObjectRef ref;
};

std::vector<ObjectRef> Refs(std::vector<Element> elements) {
    std::vector<ObjectRef> out;
    out.reserve(elements.size());
    for (auto& e : elements) out.push_back(std::move(e.ref));
    return out;
}
std::vector<Element> Elements(const std::vector<ObjectRef>& refs) {
    std::vector<Element> out;
    out.reserve(refs.size());
    for (const auto& r : refs) out.push_back({r});
    return out;
}

using ChangeHandler = std::function<void(std::shared_ptr<ObservableList>, const NotifyCollectionChangedEventArgs&)>;

// The sender reaches the script as the list object it made.
int AddCollectionChanged(ObservableList& list, ChangeHandler handler) {
    if (!handler) return 0;
    std::weak_ptr<ObservableList> self = list.weak_from_this();
    return list.AddCollectionChanged(
        [handler = std::move(handler), self](framework::INotifyCollectionChanged&,
                                             const NotifyCollectionChangedEventArgs& e) { handler(self.lock(), e); });
}

}  // namespace

template <>
struct lua::Stack<Element> {
    static void Push(lua_State* L, const Element& e) { ferlow_bindings::PushObjectRef(L, e.ref); }
    static Element Get(lua_State* L, int idx) { return {ferlow_bindings::ObjectRefFromLua(L, idx)}; }
    static bool Is(lua_State*, int) { return true; }
};

FERLOW_LUA_CLASS(IList, "Framework.IList") {
    c.Property<[](const IList& l) { return l.Count(); }>("Count");
    c.Method<[](const IList& l, int index) { return Element{l.At(index)}; }>("Get");
}

FERLOW_LUA_CLASS(ObservableList, "Framework.ObservableList") {
    c.Base<IList>();
    c.Factory<[] { return std::make_shared<ObservableList>(); }>();
    c.Factory<[](std::vector<Element> items) { return std::make_shared<ObservableList>(Refs(std::move(items))); }>();
    c.Method<[](const ObservableList& l, Element item) { return l.IndexOf(item.ref); }>("IndexOf");
    c.Method<[](const ObservableList& l, Element item) { return l.Contains(item.ref); }>("Contains");
    c.Method<[](ObservableList& l, Element item) { l.Add(std::move(item.ref)); }>("Add");
    c.Method<[](ObservableList& l, int index, Element item) { l.Insert(index, std::move(item.ref)); }>("Insert");
    c.Method<[](ObservableList& l, std::vector<Element> items) { l.AddRange(Refs(std::move(items))); }>("AddRange");
    c.Method<[](ObservableList& l, int index, std::vector<Element> items) {
        l.InsertRange(index, Refs(std::move(items)));
    }>("InsertRange");
    c.Method<&ObservableList::RemoveAt>("RemoveAt");
    c.Method<&ObservableList::RemoveRange>("RemoveRange");
    c.Method<[](ObservableList& l, Element item) { return l.Remove(item.ref); }>("Remove");
    c.Method<[](ObservableList& l, int index, Element item) { l.Set(index, std::move(item.ref)); }>("Set");
    c.Method<&ObservableList::Move>("Move");
    c.Method<&ObservableList::Clear>("Clear");
    c.Method<&AddCollectionChanged>("AddCollectionChanged");
    c.Method<[](ObservableList& l, int token) { return l.RemoveCollectionChanged(token); }>("RemoveCollectionChanged");
}

FERLOW_LUA_CLASS(NotifyCollectionChangedEventArgs, "Framework.NotifyCollectionChangedEventArgs") {
    using Args = NotifyCollectionChangedEventArgs;
    c.Property<[](const Args& e) { return static_cast<int>(e.Action); }>("Action");
    c.Property<[](const Args& e) { return Elements(e.NewItems); }>("NewItems");
    c.Property<[](const Args& e) { return e.NewStartingIndex; }>("NewStartingIndex");
    c.Property<[](const Args& e) { return Elements(e.OldItems); }>("OldItems");
    c.Property<[](const Args& e) { return e.OldStartingIndex; }>("OldStartingIndex");
}
