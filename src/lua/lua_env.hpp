#pragma once
// The shared Lua environment: one Lua 5.4 state per process, entered only on
// the main thread. The first access creates it, registers the "rapidjson"
// module and attaches a tick to the engine's frame that runs every
// TickInterval() seconds of real time: it frees the native objects whose
// userdata Lua collected, releases references dropped off the main thread
// and runs the tick actions. An error in a tick is logged and ticking goes on.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "lua/boundary.hpp"
#include "lua/lua_ref.hpp"
#include "lua/type_registry.hpp"

namespace lua {

class LuaEnv {
public:
    // Gets the module text (bytes) for a `require` name, or none to pass.
    using ModuleLoader = std::function<std::optional<std::string>(const std::string& name)>;
    // Runs on every environment as it is created (registration hooks).
    using Initializer = std::function<void(LuaEnv&)>;

    static LuaEnv& Shared();
    static bool HasShared();
    // Closes the shared environment (tests; the end of a run). Native objects
    // Lua still held are freed; references into it turn into no-ops.
    static void ResetShared();
    // The environment a state (or one of its coroutines) belongs to.
    static LuaEnv& From(lua_State* L) { return **static_cast<LuaEnv**>(lua_getextraspace(L)); }

    static void SetTickInterval(double seconds);
    static double TickInterval();
    static void AddInitializer(Initializer init);

    LuaEnv();
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    lua_State* State() const { return L_; }
    const std::shared_ptr<EnvCore>& Core() const { return core_; }

    LuaTable Globals() const;
    template <class T>
    T Global(const std::string& name) const {
        return Globals().Get<T>(name);
    }
    LuaTable NewTable() const;

    // Runs a chunk of text with `chunkName` for messages and `globals` as its
    // environment (the shared globals when empty). Returns its results.
    // A Lua error (syntax or run time) is thrown as engine::LuaException.
    std::vector<LuaRef> DoString(std::string_view chunk, const std::string& chunkName = "chunk",
                                 const LuaTable& globals = {});

    // Loaders are asked in the order added, before Lua's own searchers.
    // `where` names what the loader searches, for require's "module not
    // found" message: "no module 'x' in <where>".
    void AddLoader(ModuleLoader loader, std::string where = "the host's loaders");
    const std::vector<ModuleLoader>& Loaders() const { return loaders_; }
    const std::vector<std::string>& LoaderPlaces() const { return loader_places_; }

    // The tick, run now (the frame hook calls it when the interval passed).
    void Tick();
    int AddTickAction(std::function<void()> action);
    void RemoveTickAction(int handle);

    // Error handling for protected calls.
    void PushErrorHandler(lua_State* L) const;
    std::string TakeTraceback();
    // A Lua error value as text, without calling metamethods.
    static std::string ErrorText(lua_State* L, int idx);

    // ---- used by the binding machinery ----
    struct ClassSlot {
        int meta = LUA_NOREF;     // instance metatable
        int table = LUA_NOREF;    // the class table scripts see
        int methods = LUA_NOREF;  // instance methods (flattened with bases)
        int getters = LUA_NOREF;
        int setters = LUA_NOREF;
        int cache = LUA_NOREF;    // enumerations: value -> Lua value
        bool ready = false;
        bool building = false;
    };
    // Runs the class's registration unit on first use.
    ClassSlot& EnsureClass(TypeId id);
    bool IsClassReady(TypeId id) const { return id < slots_.size() && slots_[id].ready; }
    int ObjectCacheRef() const { return object_cache_; }
    // Keeps a member description alive for the environment's life.
    MemberInfo* KeepMember(std::unique_ptr<MemberInfo> info);
    // Called from __gc: the object is freed at the next tick, outside the
    // collector, so its destructor may use Lua and other native code freely.
    void DeferFree(std::shared_ptr<void> object);
    size_t PendingFrees() const { return pending_free_.size(); }

private:
    void AttachTick();
    void DetachTick();
    void OnFrame();
    void InstallSearcher();

    lua_State* L_ = nullptr;
    std::shared_ptr<EnvCore> core_;
    std::vector<ModuleLoader> loaders_;
    std::vector<std::string> loader_places_;  // beside loaders_
    std::vector<ClassSlot> slots_;
    int object_cache_ = LUA_NOREF;
    std::deque<std::unique_ptr<MemberInfo>> members_;
    std::vector<std::shared_ptr<void>> pending_free_;
    struct TickAction {
        int handle;
        std::function<void()> fn;
    };
    std::vector<TickAction> tick_actions_;
    int next_tick_handle_ = 1;
    void* engine_ = nullptr;
    unsigned engine_generation_ = 0;
    int hook_id_ = 0;
    int64_t last_tick_nanos_ = 0;
    bool ticking_ = false;
};

}  // namespace lua

#include "lua/stack.hpp"
