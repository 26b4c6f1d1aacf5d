// Native objects as userdata: the identity cache, the slow path of the type
// check (base classes, destroyed engine objects) and collection.
#include <new>
#include <typeinfo>

#include "engine/exceptions.hpp"
#include "lua/lua_env.hpp"
#include "lua/stack.hpp"

namespace lua {

namespace {

// An unchecked box owns a non-engine object, so it is alive without further tests. The weak
// pointer is tested before engineObject is followed, because an expired one means that address
// must not be read.
bool Alive(const ObjectBox* box) {
    if (!box->checked) return true;
    if (!box->strong && box->weak.expired()) return false;
    return !(box->engineObject && !box->engineObject->IsReachable());
}

}  // namespace

// Answers "object" for kNoType and for ids past the registry's count, so a message can be built
// from an id that was not checked first.
std::string ClassNameOf(TypeId id) {
    if (id == kNoType || id >= TypeRegistry::Instance().Count()) return "object";
    return TypeRegistry::Instance().Get(id).fullName;
}

std::string ExpectedGot(lua_State* L, int idx, const std::string& expected) {
    return expected + " expected, got " + DescribeLuaValue(L, idx);
}

// type_info::name() is implementation-defined, so the type may appear in mangled form.
void ThrowUnpublished(const std::type_info& t) {
    throw engine::InvalidOperationException(std::string("type not published to Lua: ") + t.name());
}

// Leaves one userdata on the stack. The cache is keyed by the object's address, so pushing an
// object twice gives Lua the same value and equality and table keys keep working. A cached box is
// reused only if it is alive and its class is r.id or derives from it; an object cached as a base
// and now pushed as a derived class gets a new box.
void PushObject(lua_State* L, PushRequest&& r) {
    LuaEnv& env = LuaEnv::From(L);
    const TypeRegistry& reg = TypeRegistry::Instance();
    LuaEnv::ClassSlot& slot = env.EnsureClass(r.id);

    lua_rawgeti(L, LUA_REGISTRYINDEX, env.ObjectCacheRef());
    const int cache = lua_gettop(L);
    if (lua_rawgetp(L, cache, r.key) == LUA_TUSERDATA) {
        if (auto* h = ToHeader(L, -1)) {
            auto* box = reinterpret_cast<ObjectBox*>(h);
            if (reg.Get(h->typeId).kind == TypeKind::Object && reg.IsA(h->typeId, r.id) && Alive(box)) {
                // A script-created object handed back keeps its ownership.
                if (r.strong && !box->strong) box->strong = std::move(r.strong);
                lua_remove(L, cache);
                return;
            }
        }
    }
    lua_pop(L, 1);

    void* mem = lua_newuserdatauv(L, sizeof(ObjectBox), 0);
    // Lua hands out raw memory, so the box is constructed in place. Its metatable is set only
    // after the fields are filled, so ObjectGc does not meet a half-built box.
    auto* box = new (mem) ObjectBox{};
    box->header = UdHeader{kUserdataMagic, r.id};
    box->ptr = r.ptr;
    box->engineObject = r.engineObject;
    // Must be computed before r.strong is moved from on the next line. A shared non-engine object
    // gets 0, which lets Stack's Get return the pointer directly; an engine object or a box
    // without an owner gets 1 and goes through CheckObjectSlow.
    box->checked = (r.engineObject || !r.strong) ? 1 : 0;
    box->strong = std::move(r.strong);
    box->weak = std::move(r.weak);
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot.meta);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    // Replaces an entry that was rejected above, such as a dead object whose address has been
    // reused.
    lua_rawsetp(L, cache, r.key);
    lua_remove(L, cache);
}

// Numbers, tables and userdata of other kinds answer false: they are not objects, so they cannot
// be destroyed ones. The id is range-checked before the registry lookup.
bool IsNullObject(lua_State* L, int idx) {
    if (IsNone(L, idx)) return true;
    UdHeader* h = ToHeader(L, idx);
    const TypeRegistry& reg = TypeRegistry::Instance();
    if (!h || h->typeId == kNoType || h->typeId >= reg.Count() || reg.Get(h->typeId).kind != TypeKind::Object)
        return false;
    return !Alive(reinterpret_cast<ObjectBox*>(h));
}

void* CheckObjectSlow(lua_State* L, int idx, TypeId want, bool allowNil) {
    const TypeRegistry& reg = TypeRegistry::Instance();
    if (allowNil && IsNone(L, idx)) return nullptr;
    if (want == kNoType) throw ArgError(idx, "parameter type not published to Lua");
    UdHeader* h = ToHeader(L, idx);
    if (!h) {
        if (allowNil && IsNone(L, idx)) return nullptr;
        throw ArgError(idx, ExpectedGot(L, idx, reg.Get(want).fullName));
    }
    if (h->typeId == kNoType || h->typeId >= reg.Count() || reg.Get(h->typeId).kind != TypeKind::Object)
        throw ArgError(idx, ExpectedGot(L, idx, reg.Get(want).fullName));
    auto* box = reinterpret_cast<ObjectBox*>(h);
    // box->ptr is typed as the box's own class, so it has to be converted before the caller casts
    // it to `want`. A wrong class is reported ahead of a destroyed object.
    void* p = reg.Upcast(h->typeId, want, box->ptr);
    if (!p) throw ArgError(idx, ExpectedGot(L, idx, reg.Get(want).fullName));
    if (!Alive(box)) throw ArgError(idx, "the " + reg.Get(h->typeId).fullName + " has been destroyed");
    return p;
}

std::shared_ptr<void> OwnerOf(lua_State* L, int idx) {
    auto* box = reinterpret_cast<ObjectBox*>(ToHeader(L, idx));
    if (!box) return nullptr;
    if (box->strong) return box->strong;
    // Null when the object has already gone; otherwise the returned pointer keeps it alive while
    // the caller holds it.
    return box->weak.lock();
}

// __gc of every object userdata: the native reference is handed to the
// environment and dropped at its next tick, outside the collector (a
// destructor may reach code that the collection interrupted), unless its class
// says its objects are safe to free here.
int ObjectGc(lua_State* L) {
    void* p = lua_touserdata(L, 1);
    // For a full userdata lua_rawlen is the block size, so a block too small for an ObjectBox is
    // left alone.
    if (!p || lua_rawlen(L, 1) < sizeof(ObjectBox)) return 0;
    auto* box = static_cast<ObjectBox*>(p);
    // A second run on the same userdata stops here, since the first one changed the mark.
    if (box->header.magic != kUserdataMagic) return 0;
    try {
        if (box->strong) {
            const TypeRegistry& reg = TypeRegistry::Instance();
            const TypeId id = box->header.typeId;
            // An id outside the registry has no class to ask, so its reference is deferred too.
            if (id < reg.Count() && reg.Get(id).freeWhenCollected) box->strong.reset();
            else LuaEnv::From(L).DeferFree(std::move(box->strong));
        }
    } catch (...) {
        // Out of memory while deferring: the reference is dropped here instead.
    }
    // Lua frees the block without running C++ destructors, so the smart pointers inside are
    // destroyed by hand.
    box->~ObjectBox();
    box->header.magic = kCollectedMagic;
    return 0;
}

int ObjectToString(lua_State* L) {
    void* p = lua_touserdata(L, 1);
    UdHeader* h = ToHeader(L, 1);
    if (!h) {
        lua_pushfstring(L, "collected object: %p", p);
        return 1;
    }
    const TypeRegistry& reg = TypeRegistry::Instance();
    auto* box = reinterpret_cast<ObjectBox*>(h);
    // The kind comes first because only object userdata has the ObjectBox fields, and Alive comes
    // before Name(), which reads the engine object. A live engine object prints as "name (class)",
    // a dead one as "destroyed class", the rest as "class: address".
    if (reg.Get(h->typeId).kind == TypeKind::Object && box->engineObject && Alive(box)) {
        lua_pushfstring(L, "%s (%s)", box->engineObject->Name().c_str(), reg.Get(h->typeId).fullName.c_str());
        return 1;
    }
    if (reg.Get(h->typeId).kind == TypeKind::Object && !Alive(box)) {
        lua_pushfstring(L, "destroyed %s", reg.Get(h->typeId).fullName.c_str());
        return 1;
    }
    lua_pushfstring(L, "%s: %p", reg.Get(h->typeId).fullName.c_str(), p);
    return 1;
}

}  // namespace lua
