#pragma once
// Replaces Lua modules while the game runs. The global `require` is wrapped
// (it still answers the same way) so the reloader learns which module
// required which. Reload(name) compiles the module's file and runs it; only
// when both succeed (and its `__reload(old)`, when it has one) does the new
// value take the module's place in package.loaded, and the modules that
// required it, directly or not, are run again in dependency order. A failed
// step keeps the module that ran before and logs file:line.
//
// A table the old module returned stays usable: it is emptied and forwards
// every read and write to the newest module table, so a component, a
// listener or another module that kept it sees the new functions.
#include <lua.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host::dev {

class ModuleReloader {
public:
    // The file a module is read from; none for modules that are not the game's.
    using SourceOf = std::function<std::optional<std::filesystem::path>(const std::string& module)>;
    // Receives each failure's message, which starts with file:line.
    using ErrorSink = std::function<void(const std::string& message)>;

    ModuleReloader(lua_State* L, SourceOf sourceOf, ErrorSink onError);
    // Gives `require` back, when the state still lives.
    ~ModuleReloader();
    ModuleReloader(const ModuleReloader&) = delete;
    ModuleReloader& operator=(const ModuleReloader&) = delete;

    // The file of `module` changed. A module not loaded yet is read from its
    // file when it is first required. Returns false when the module (or a
    // module run again after it) failed and was kept.
    bool Reload(const std::string& module);

    // Calls `__assetChanged(path)` of every loaded module table that has
    // one, in the order of the modules' names; an error is logged and the
    // others still run.
    void NotifyAssetChanged(const std::string& path);

    // Modules the game's modules required, by the module they required.
    const std::map<std::string, std::set<std::string>>& Dependents() const { return dependents_; }

private:
    static int Require(lua_State* L);
    // Compiles and runs the module's file; pushes its value and returns true,
    // or logs and returns false with nothing pushed.
    bool RunFile(const std::string& module);
    bool ReloadOne(const std::string& module);
    void Forward(const std::string& module, int oldIndex, int newIndex);
    std::vector<std::string> DependentsInOrder(const std::string& module) const;
    std::string Where(const std::string& module, std::string message) const;

    lua_State* L_;
    SourceOf source_of_;
    ErrorSink on_error_;
    int original_require_ = LUA_NOREF;
    std::vector<std::string> loading_;  // the modules being required, innermost last
    std::map<std::string, std::set<std::string>> dependents_;
    std::set<std::string> changed_unloaded_;
};

}  // namespace host::dev
