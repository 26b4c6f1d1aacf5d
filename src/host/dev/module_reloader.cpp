/*
 * Wraps Lua's `require` to record which module asks for which, and uses that record to swap
 * changed modules in a running state. Reload sends a loaded module through ReloadOne, then its
 * dependents in order; a module not loaded yet is just marked, and Require uses the mark later.
 * RunFile executes the source for both paths. Require and RunFile share the `loading_` stack,
 * whose last entry is taken as the requirer, so each push needs its pop even when Lua raises an
 * error. Methods working on the Lua stack restore its height, apart from the value RunFile leaves
 * on success.
 */
#include "host/dev/module_reloader.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "lua/lua_env.hpp"

namespace host::dev {

namespace {

// Registry key of the table: module name -> weak set of the tables its
// earlier versions returned.
const char kProxies = 0;

// Message handler for the protected calls. It runs before the stack unwinds, so the failing frames
// are still there to list; level 1 leaves out the handler itself. An error object that is neither
// string nor number is shown by its type name.
int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    luaL_traceback(L, L, message ? message : luaL_typename(L, 1), 1);
    return 1;
}

// Pushes package.loaded.
void PushLoaded(lua_State* L) { luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE); }

// An unreadable file gives nullopt while an empty one gives an empty string, which is a valid
// chunk.
std::optional<std::string> ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ModuleReloader::ModuleReloader(lua_State* L, SourceOf sourceOf, ErrorSink onError)
    : L_(L), source_of_(std::move(sourceOf)), on_error_(std::move(onError)) {
    lua_getglobal(L_, "require");
    original_require_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, original_require_);
    // The closure holds a raw pointer to this object as upvalue 2, beside the original `require`
    // as upvalue 1, so the reloader has to stay at one address while the wrapper is installed.
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, &ModuleReloader::Require, 2);
    lua_setglobal(L_, "require");
}

ModuleReloader::~ModuleReloader() {
    if (!lua::LuaEnv::HasShared() || lua::LuaEnv::Shared().State() != L_) return;  // the state is gone
    lua_rawgeti(L_, LUA_REGISTRYINDEX, original_require_);
    lua_setglobal(L_, "require");
    luaL_unref(L_, LUA_REGISTRYINDEX, original_require_);
    // Dropping the registry table does not undo forwarding: each earlier table carries its own
    // metatable.
    lua_pushnil(L_);
    lua_rawsetp(L_, LUA_REGISTRYINDEX, &kProxies);
}

// require(name, ...): notes that the module being required (if any) depends
// on `name`, then answers as the original does, except for a module whose
// file changed before it was first required: that one comes from its file.
int ModuleReloader::Require(lua_State* L) {
    auto* self = static_cast<ModuleReloader*>(lua_touserdata(L, lua_upvalueindex(2)));
    const std::string name = luaL_checkstring(L, 1);
    // Recorded before the lookup, so a module that is already loaded gains its new dependent too.
    // When `a` requires `b`, dependents_["b"] receives "a".
    if (!self->loading_.empty() && self->loading_.back() != name) self->dependents_[name].insert(self->loading_.back());
    if (self->changed_unloaded_.erase(name)) {
        PushLoaded(L);
        const bool loaded = lua_getfield(L, -1, name.c_str()) != LUA_TNIL;
        lua_pop(L, 2);
        if (!loaded) {
            if (!self->RunFile(name)) return luaL_error(L, "module '%s' failed to load from its file", name.c_str());
            // A module that returns nil is stored as true, as plain `require` does; a nil in
            // package.loaded would count as not loaded.
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                lua_pushboolean(L, 1);
            }
            PushLoaded(L);
            lua_pushvalue(L, -2);
            lua_setfield(L, -2, name.c_str());
            lua_pop(L, 1);
            return 1;
        }
    }
    self->loading_.push_back(name);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    // The protected call lets `loading_` be popped before the error is raised again; an error
    // passing straight through would leave a stale requirer. The original function sits at index
    // 1, so afterwards the stack holds just its results.
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    self->loading_.pop_back();
    if (status != LUA_OK) return lua_error(L);
    return lua_gettop(L);
}

std::string ModuleReloader::Where(const std::string& module, std::string message) const {
    // Chunks are named by the module, as the bundle loaders name them; the
    // file on disk is what the developer opens.
    const std::string prefix = module + ":";
    // With module `ui.menu`, "ui.menu:12: oops" becomes the file's path followed by ":12: oops".
    // Just the leading prefix is replaced; traceback lines further down keep the module name.
    if (auto file = source_of_(module); file && message.rfind(prefix, 0) == 0)
        message = file->string() + ":" + message.substr(prefix.size());
    return message;
}

bool ModuleReloader::RunFile(const std::string& module) {
    auto file = source_of_(module);
    auto text = file ? ReadText(*file) : std::nullopt;
    if (!text) {
        on_error_("module '" + module + "': cannot read " + (file ? file->string() : "its file"));
        return false;
    }
    lua_pushcfunction(L_, Traceback);
    // Everything RunFile pushes lies at or above this index, so cutting the stack to `handler - 1`
    // clears any failure.
    const int handler = lua_gettop(L_);
    const std::string chunk = "@" + module;
    if (luaL_loadbufferx(L_, text->data(), text->size(), chunk.c_str(), "t") != LUA_OK) {
        on_error_(Where(module, lua_tostring(L_, -1)) + " (kept the module that ran before)");
        lua_settop(L_, handler - 1);
        return false;
    }
    lua_pushstring(L_, module.c_str());
    // Names this module as the requirer while its body runs, so dependencies added by the edited
    // file are recorded as well.
    loading_.push_back(module);
    const int status = lua_pcall(L_, 1, 1, handler);
    loading_.pop_back();
    if (status != LUA_OK) {
        const char* m = lua_tostring(L_, -1);
        on_error_(Where(module, m ? m : "(error object is not a string)") + "\n(kept the module that ran before)");
        lua_settop(L_, handler - 1);
        return false;
    }
    lua_remove(L_, handler);
    return true;
}

// Both indices must be absolute, because the stack grows before they are used.
void ModuleReloader::Forward(const std::string& module, int oldIndex, int newIndex) {
    if (lua_rawgetp(L_, LUA_REGISTRYINDEX, &kProxies) != LUA_TTABLE) {
        lua_pop(L_, 1);
        lua_newtable(L_);
        lua_pushvalue(L_, -1);
        lua_rawsetp(L_, LUA_REGISTRYINDEX, &kProxies);
    }
    // Weak keys let an earlier table be collected once no script holds it; the set alone does not
    // keep it alive.
    if (lua_getfield(L_, -1, module.c_str()) != LUA_TTABLE) {
        lua_pop(L_, 1);
        lua_newtable(L_);  // the weak set of earlier tables
        lua_newtable(L_);
        lua_pushstring(L_, "k");
        lua_setfield(L_, -2, "__mode");
        lua_setmetatable(L_, -2);
        lua_pushvalue(L_, -1);
        lua_setfield(L_, -3, module.c_str());
    }
    const int set = lua_gettop(L_);
    lua_pushvalue(L_, oldIndex);
    lua_pushboolean(L_, 1);
    lua_rawset(L_, set);

    // Earlier tables are all pointed straight at the newest one. After a third reload, versions 1,
    // 2 and 3 each forward to 4, with no chain of lookups.
    lua_newtable(L_);  // one forwarding metatable for every earlier table
    lua_pushvalue(L_, newIndex);
    lua_setfield(L_, -2, "__index");
    lua_pushvalue(L_, newIndex);
    lua_setfield(L_, -2, "__newindex");
    const int meta = lua_gettop(L_);
    lua_pushnil(L_);
    while (lua_next(L_, set)) {
        lua_pop(L_, 1);
        const int earlier = lua_gettop(L_);
        // Empty it, so every key reaches the new table.
        lua_pushnil(L_);
        // Lua allows existing fields to be set to nil during a traversal. The raw write matters
        // for tables that already forward: a plain assignment could reach the new module through
        // `__newindex`.
        while (lua_next(L_, earlier)) {
            lua_pop(L_, 1);
            lua_pushvalue(L_, -1);
            lua_pushnil(L_);
            lua_rawset(L_, earlier);
        }
        lua_pushvalue(L_, meta);
        lua_setmetatable(L_, earlier);
    }
    lua_settop(L_, set - 2);
}

bool ModuleReloader::ReloadOne(const std::string& module) {
    const int top = lua_gettop(L_);
    if (!RunFile(module)) return false;
    const int fresh = lua_gettop(L_);
    if (lua_isnil(L_, fresh)) {
        lua_pushboolean(L_, 1);
        lua_replace(L_, fresh);
    }
    PushLoaded(L_);
    const int loaded = lua_gettop(L_);
    lua_getfield(L_, loaded, module.c_str());
    const int old = lua_gettop(L_);
    // The hook runs before package.loaded changes and before Forward empties the old table, so it
    // can still copy state out of `old`, and an error in it leaves the old module in place.
    if (lua_istable(L_, fresh) && lua_getfield(L_, fresh, "__reload") == LUA_TFUNCTION) {
        lua_pushcfunction(L_, Traceback);
        lua_insert(L_, -2);
        lua_pushvalue(L_, old);
        if (lua_pcall(L_, 1, 0, -3) != LUA_OK) {
            on_error_(Where(module, lua_tostring(L_, -1)) + "\n(in __reload; kept the module that ran before)");
            lua_settop(L_, top);
            return false;
        }
    }
    lua_settop(L_, old);
    lua_pushvalue(L_, fresh);
    lua_setfield(L_, loaded, module.c_str());
    // A module may return the same table again. Forwarding it would empty the live module and make
    // it its own `__index`, hence the identity check.
    if (lua_istable(L_, old) && lua_istable(L_, fresh) && !lua_rawequal(L_, old, fresh)) Forward(module, old, fresh);
    lua_settop(L_, top);
    return true;
}

std::vector<std::string> ModuleReloader::DependentsInOrder(const std::string& module) const {
    // Depth first over "is required by", then reversed: every module comes
    // after the modules it requires. A cycle is cut where it is met.
    std::vector<std::string> postOrder;
    // Seeding with the module itself keeps a cycle from running it twice. If `a` and `b` require
    // `m`, and `a` also requires `b`, the post-order is a, b and the result b, a.
    std::set<std::string> seen{module};
    std::function<void(const std::string&)> visit = [&](const std::string& m) {
        auto it = dependents_.find(m);
        if (it == dependents_.end()) return;
        for (const auto& d : it->second) {
            if (!seen.insert(d).second) continue;
            visit(d);
            postOrder.push_back(d);
        }
    };
    visit(module);
    return {postOrder.rbegin(), postOrder.rend()};
}

void ModuleReloader::NotifyAssetChanged(const std::string& path) {
    const int top = lua_gettop(L_);
    PushLoaded(L_);
    std::vector<std::string> names;
    lua_pushnil(L_);
    while (lua_next(L_, top + 1)) {
        // The key's type is tested first because lua_tostring would turn a numeric key into a
        // string in place and confuse lua_next.
        if (lua_type(L_, -2) == LUA_TSTRING && lua_istable(L_, -1)) names.emplace_back(lua_tostring(L_, -2));
        lua_pop(L_, 1);
    }
    std::sort(names.begin(), names.end());
    // Names were gathered beforehand because a callback may load modules and so change
    // package.loaded during a traversal. Each table is fetched again here, since an earlier
    // callback may have replaced it.
    for (const auto& name : names) {
        lua_settop(L_, top + 1);
        lua_getfield(L_, top + 1, name.c_str());
        if (!lua_istable(L_, -1) || lua_getfield(L_, -1, "__assetChanged") != LUA_TFUNCTION) continue;
        lua_pushcfunction(L_, Traceback);
        lua_insert(L_, -2);
        lua_pushstring(L_, path.c_str());
        if (lua_pcall(L_, 1, 0, -3) != LUA_OK)
            on_error_(Where(name, lua_tostring(L_, -1)) + "\n(in __assetChanged of " + name + ")");
    }
    lua_settop(L_, top);
}

bool ModuleReloader::Reload(const std::string& module) {
    PushLoaded(L_);
    const bool loaded = lua_getfield(L_, -1, module.c_str()) != LUA_TNIL;
    lua_pop(L_, 2);
    if (!loaded) {
        changed_unloaded_.insert(module);
        return true;
    }
    if (!ReloadOne(module)) return false;
    bool ok = true;
    // ReloadOne stands left of `&&`, so a failed dependent does not stop the later ones from
    // running.
    for (const auto& dependent : DependentsInOrder(module)) ok = ReloadOne(dependent) && ok;
    return ok;
}

}  // namespace host::dev
