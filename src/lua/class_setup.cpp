// Building a class's Lua side in one environment: the class table scripts
// reach by name, the instance metatable, and the namespace tables that
// resolve full names lazily.
//
// Layout per class:
//   class table C   static methods (raw), nested classes once resolved; its
//                   metatable has __index (static properties, nested
//                   classes), __newindex (static setters) and __call (the
//                   constructors).
//   metatable M     of every instance: __index is the methods table itself
//                   when the class has no properties (a method lookup is
//                   then one table access), else a function that tries the
//                   methods, then the getters; __newindex runs setters.
#include <algorithm>
#include <set>

#include "engine/exceptions.hpp"
#include "lua/class_builder.hpp"
#include "lua/lua_env.hpp"

namespace lua {

int ObjectGc(lua_State* L);
int ObjectToString(lua_State* L);

namespace {

struct OverloadSet : MemberInfo {
    std::vector<Form> forms;
    First first;
    bool constructor;
};

int FirstFor(MemberKind kind) {
    switch (kind) {
        case MemberKind::Method:
        case MemberKind::Getter:
        case MemberKind::Setter:
        case MemberKind::Constructor: return 2;
        default: return 1;
    }
}

int Dispatch(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* set = static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
        const int first = FirstArg(L, set->first);
        for (const Form& f : set->forms)
            if (f.matches(L, first)) return f.invoke(L, first);
        throw ScriptError("invalid arguments to " + set->name + "!");
    });
}

int NoConstructor(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        auto* info = static_cast<MemberInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        throw ScriptError(info->name + " does not have a constructor!");
    });
}

// __index of instances with properties: (object, key).
int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TNIL) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);  // the getter has its own boundary
    return 1;
}

int RaiseText(lua_State* L, const char* fmt, int nameUpvalue) {
    // Called only from functions holding no C++ objects.
    return luaL_error(L, fmt, lua_tostring(L, lua_upvalueindex(nameUpvalue)), luaL_tolstring(L, 2, nullptr));
}

// __newindex of instances: (object, key, value).
int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) return RaiseText(L, "%s.%s is read-only", 3);
    return RaiseText(L, "%s has no field %s", 3);
}

void PushClassTable(lua_State* L, LuaEnv& env, TypeId id) {
    LuaEnv::ClassSlot& slot = env.EnsureClass(id);
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot.table);
}

void PushNamespace(lua_State* L, const std::string& path);

// Resolves `prefix.key` to a class or a namespace table and caches it in the
// table at 1. Leaves the value (or nil) on top.
bool ResolveChild(lua_State* L, const std::string& prefix) {
    if (lua_type(L, 2) != LUA_TSTRING) return false;
    std::string full = prefix.empty() ? lua_tostring(L, 2) : prefix + "." + lua_tostring(L, 2);
    const TypeRegistry& reg = TypeRegistry::Instance();
    if (TypeId id = reg.Find(full); id != kNoType) {
        PushClassTable(L, LuaEnv::From(L), id);
    } else if (reg.IsNamespace(full)) {
        PushNamespace(L, full);
    } else {
        return false;
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    return true;
}

// __index of namespace tables (and of the globals): (table, key).
int NamespaceIndex(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        size_t n = 0;
        const char* path = lua_tolstring(L, lua_upvalueindex(2), &n);
        if (ResolveChild(L, std::string(path, n))) return 1;
        lua_pushnil(L);
        return 1;
    });
}

const MemberInfo kNamespaceInfo{"namespace"};

void PushNamespaceMeta(lua_State* L, const std::string& path) {
    lua_createtable(L, 0, 2);
    lua_pushlightuserdata(L, const_cast<MemberInfo*>(&kNamespaceInfo));
    lua_pushlstring(L, path.data(), path.size());
    lua_pushcclosure(L, &NamespaceIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushlstring(L, path.data(), path.size());
    lua_setfield(L, -2, "__name");
}

void PushNamespace(lua_State* L, const std::string& path) {
    lua_newtable(L);
    PushNamespaceMeta(L, path);
    lua_setmetatable(L, -2);
}

int ResolveNested(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        size_t n = 0;
        const char* name = lua_tolstring(L, lua_upvalueindex(2), &n);
        if (ResolveChild(L, std::string(name, n))) return 1;
        lua_pushnil(L);
        return 1;
    });
}

// __index of class tables: (class, key) -> static property or nested class.
int ClassIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(3)) != LUA_TNIL) {  // static getter, with its own boundary
        lua_call(L, 0, 1);
        return 1;
    }
    lua_pop(L, 1);
    return ResolveNested(L);
}

// __newindex of class tables: (class, key, value).
int ClassNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) return RaiseText(L, "%s.%s is read-only", 3);
    lua_settop(L, 3);
    lua_rawset(L, 1);  // scripts may add their own fields to a class table
    return 0;
}

int ClassToString(lua_State* L) {
    lua_pushfstring(L, "class %s", lua_tostring(L, lua_upvalueindex(1)));
    return 1;
}

// Copies entries of the table at `from` missing in the table at `to`.
void Inherit(lua_State* L, int from, int to) {
    lua_pushnil(L);
    while (lua_next(L, from)) {
        lua_pushvalue(L, -2);
        if (lua_rawget(L, to) == LUA_TNIL) {
            lua_pop(L, 1);
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            lua_rawset(L, to);
        } else {
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
}

bool IsEmptyTable(lua_State* L, int idx) {
    lua_pushnil(L);
    if (lua_next(L, idx)) {
        lua_pop(L, 2);
        return false;
    }
    return true;
}

std::vector<std::string>& NoFuzzList() {
    static std::vector<std::string> list;
    return list;
}

}  // namespace

const std::vector<std::string>& NoFuzzMembers() { return NoFuzzList(); }

void InstallGlobalNamespaces(lua_State* L) {
    lua_pushglobaltable(L);
    PushNamespaceMeta(L, "");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

// ---------- ClassBuilderBase ----------

ClassBuilderBase::ClassBuilderBase(lua_State* L, LuaEnv& env, TypeId id) : L_(L), env_(env), id_(id) {
    // Each table the unit fills, at a stack slot of its own.
    for (int* slot : {&methods, &getters, &setters, &statics, &staticGetters, &staticSetters, &meta}) {
        lua_newtable(L);
        *slot = lua_gettop(L);
    }
}

ClassBuilderBase::~ClassBuilderBase() = default;

const std::string& ClassBuilderBase::FullName() const { return TypeRegistry::Instance().Get(id_).fullName; }

void ClassBuilderBase::AddForm(MemberKind kind, const std::string& name, const Form& form) {
    for (auto& [key, forms] : forms_) {
        if (key.first == kind && key.second == name) {
            forms.push_back(form);
            return;
        }
    }
    forms_.push_back({{kind, name}, {form}});
}

void ClassBuilderBase::AddBase(TypeId base, void* (*upcast)(void*)) {
    auto& bases = TypeRegistry::Instance().Mutable(id_).bases;
    for (const auto& b : bases)
        if (b.base == base) return;
    bases.push_back({base, upcast});
}

void ClassBuilderBase::SetRawMeta(const char* name, lua_CFunction fn) {
    lua_pushcfunction(L_, fn);
    lua_setfield(L_, meta, name);
}

void ClassBuilderBase::SetStaticValue(const std::string& name) {
    Record(MemberKind::Constant, name);
    lua_pushlstring(L_, name.data(), name.size());
    lua_insert(L_, -2);
    lua_rawset(L_, statics);
}

void ClassBuilderBase::FreeWhenCollected() { TypeRegistry::Instance().Mutable(id_).freeWhenCollected = true; }

void ClassBuilderBase::NoFuzz(const std::string& name) {
    std::string full = FullName() + "." + name;
    auto& list = NoFuzzList();
    if (std::find(list.begin(), list.end(), full) == list.end()) list.push_back(full);
}

void ClassBuilderBase::Publish(MemberKind kind, const std::string& name, std::vector<Form>& forms) {
    const std::string& cls = FullName();
    int target = methods;
    switch (kind) {
        case MemberKind::Method: target = methods; break;
        case MemberKind::Static: target = statics; break;
        case MemberKind::Getter: target = getters; break;
        case MemberKind::Setter: target = setters; break;
        case MemberKind::StaticGetter: target = staticGetters; break;
        case MemberKind::StaticSetter: target = staticSetters; break;
        case MemberKind::Meta: target = meta; break;
        case MemberKind::Constructor: target = meta; break;
        case MemberKind::Constant: target = statics; break;
    }
    const bool ctor = kind == MemberKind::Constructor;
    const std::string member = ctor ? cls + " constructor" : cls + "." + name;
    const bool afterClass = kind == MemberKind::Static;

    if (forms.size() == 1 && !ctor) {
        auto info = std::make_unique<MemberInfo>();
        info->name = member;
        lua_pushlightuserdata(L_, env_.KeepMember(std::move(info)));
        if (afterClass) lua_pushvalue(L_, statics);
        lua_pushcclosure(L_, forms[0].direct, afterClass ? 2 : 1);
    } else {
        auto set = std::make_unique<OverloadSet>();
        set->name = member;
        set->constructor = ctor;
        set->first = afterClass ? First::AfterClass : (FirstFor(kind) == 2 ? First::Two : First::One);
        // Fewest parameters first; a variadic form after fixed forms of its
        // size; otherwise in the order written.
        std::stable_sort(forms.begin(), forms.end(), [](const Form& a, const Form& b) {
            if (a.arity != b.arity) return a.arity < b.arity;
            return !a.variadic && b.variadic;
        });
        for (const Form& f : forms)
            if (!f.matches) throw engine::InvalidOperationException("raw members cannot be overloaded: " + member);
        set->forms = forms;
        lua_pushlightuserdata(L_, env_.KeepMember(std::move(set)));
        if (afterClass) lua_pushvalue(L_, statics);
        lua_pushcclosure(L_, &Dispatch, afterClass ? 2 : 1);
    }
    lua_setfield(L_, target, ctor ? "__call" : name.c_str());
}

void ClassBuilderBase::Finish() {
    for (auto& [key, forms] : forms_) {
        Record(key.first, key.second);
        Publish(key.first, key.second, forms);
    }
    forms_.clear();
}

void ClassBuilderBase::Record(MemberKind kind, const std::string& name) {
    auto& members = TypeRegistry::Instance().Mutable(id_).members;
    for (const auto& m : members)
        if (m.kind == kind && m.name == name) return;  // a later environment runs the unit again
    members.push_back({kind, name});
}

// ---------- LuaEnv::EnsureClass ----------

LuaEnv::ClassSlot& LuaEnv::EnsureClass(TypeId id) {
    const TypeRegistry& reg = TypeRegistry::Instance();
    if (id == kNoType || id >= reg.Count()) throw engine::InvalidOperationException("unknown Lua type id");
    if (slots_.size() < reg.Count()) slots_.resize(reg.Count());
    if (slots_[id].ready || slots_[id].building) return slots_[id];
    slots_[id].building = true;
    lua_State* L = L_;
    // Each level of a class chain keeps its builder's tables on the stack
    // while its bases are set up, so room is made per level: a C function is
    // only promised LUA_MINSTACK slots.
    if (!lua_checkstack(L, 32)) throw engine::LuaException("Lua stack overflow while setting up " + reg.Get(id).fullName);
    const TypeInfo& info = reg.Get(id);
    const int top = lua_gettop(L);
    {
        ClassBuilderBase b(L, *this, id);
        // Referenced before the unit runs: a unit may push values of its own
        // type (the members of an enumeration).
        lua_pushvalue(L, b.meta);
        slots_[id].meta = luaL_ref(L, LUA_REGISTRYINDEX);
        if (info.kind == TypeKind::Enum) {
            lua_newtable(L);
            slots_[id].cache = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        if (info.unit) info.unit(b);
        b.Finish();

        // Members of the bases, registered first, fill what the class lacks.
        for (const BaseLink& link : TypeRegistry::Instance().Get(id).bases) {
            ClassSlot& base = EnsureClass(link.base);
            lua_rawgeti(L, LUA_REGISTRYINDEX, base.methods);
            Inherit(L, lua_gettop(L), b.methods);
            lua_pop(L, 1);
            lua_rawgeti(L, LUA_REGISTRYINDEX, base.getters);
            Inherit(L, lua_gettop(L), b.getters);
            lua_pop(L, 1);
            lua_rawgeti(L, LUA_REGISTRYINDEX, base.setters);
            Inherit(L, lua_gettop(L), b.setters);
            lua_pop(L, 1);
        }

        // The instance metatable.
        const int M = b.meta;
        lua_pushstring(L, info.fullName.c_str());
        lua_setfield(L, M, "__name");
        if (lua_getfield(L, M, "__index") == LUA_TNIL) {
            lua_pop(L, 1);
            if (IsEmptyTable(L, b.getters)) {
                lua_pushvalue(L, b.methods);
            } else {
                lua_pushvalue(L, b.methods);
                lua_pushvalue(L, b.getters);
                lua_pushcclosure(L, &InstanceIndex, 2);
            }
            lua_setfield(L, M, "__index");
        } else {
            lua_pop(L, 1);
        }
        if (lua_getfield(L, M, "__newindex") == LUA_TNIL) {
            lua_pop(L, 1);
            lua_pushvalue(L, b.setters);
            lua_pushvalue(L, b.getters);
            lua_pushstring(L, info.fullName.c_str());
            lua_pushcclosure(L, &InstanceNewIndex, 3);
            lua_setfield(L, M, "__newindex");
        } else {
            lua_pop(L, 1);
        }
        if (info.kind == TypeKind::Object) {
            lua_pushcfunction(L, &ObjectGc);
            lua_setfield(L, M, "__gc");
            if (lua_getfield(L, M, "__tostring") == LUA_TNIL) {
                lua_pushcfunction(L, &ObjectToString);
                lua_setfield(L, M, "__tostring");
            }
            lua_pop(L, 1);
        }
        // The constructor lives on the class table's metatable.
        lua_newtable(L);
        const int CM = lua_gettop(L);
        if (lua_getfield(L, M, "__call") != LUA_TNIL) {
            lua_setfield(L, CM, "__call");
            lua_pushnil(L);
            lua_setfield(L, M, "__call");
        } else {
            lua_pop(L, 1);
            auto none = std::make_unique<MemberInfo>();
            none->name = info.fullName;
            lua_pushlightuserdata(L, KeepMember(std::move(none)));
            lua_pushcclosure(L, &NoConstructor, 1);
            lua_setfield(L, CM, "__call");
        }
        lua_pushlightuserdata(L, const_cast<MemberInfo*>(&kNamespaceInfo));
        lua_pushstring(L, info.fullName.c_str());
        lua_pushvalue(L, b.staticGetters);
        lua_pushcclosure(L, &ClassIndex, 3);
        lua_setfield(L, CM, "__index");
        lua_pushvalue(L, b.staticSetters);
        lua_pushvalue(L, b.staticGetters);
        lua_pushstring(L, info.fullName.c_str());
        lua_pushcclosure(L, &ClassNewIndex, 3);
        lua_setfield(L, CM, "__newindex");
        lua_pushstring(L, info.fullName.c_str());
        lua_pushcclosure(L, &ClassToString, 1);
        lua_setfield(L, CM, "__tostring");
        lua_pushstring(L, info.fullName.c_str());
        lua_setfield(L, CM, "__name");
        lua_setmetatable(L, b.statics);

        ClassSlot& slot = slots_[id];
        lua_pushvalue(L, b.statics);
        slot.table = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushvalue(L, b.methods);
        slot.methods = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushvalue(L, b.getters);
        slot.getters = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushvalue(L, b.setters);
        slot.setters = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
    slots_[id].building = false;
    slots_[id].ready = true;
    return slots_[id];
}

}  // namespace lua
