// The module reloader of `ferlow dev` on a real Lua state with module files
// on disk: dependents run again in dependency order, tables kept from before
// forward to the newest module, and every failing step keeps the old module
// and reports the file and line.
#include "host/dev/module_reloader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using host::dev::ModuleReloader;

namespace {

// Gives each test its own folder of module files, a Lua state that searches only that folder, and
// a reloader whose error messages are collected in errors_. Tests write a module, require it
// through Run, write it again and call Reload, then look at the result from Lua.
class ModuleReloaderTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("reloader-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        L_ = luaL_newstate();
        luaL_openlibs(L_);
        // The global loads table records every run of a module file, in order.
        Run("package.path = '" + dir_.string() + "/?.lua'; loads = {}");
        reloader_ = std::make_unique<ModuleReloader>(
            L_,
            [this](const std::string& m) -> std::optional<fs::path> {
                // Maps a module name to its file, and returns nothing for a module that has none.
                fs::path f = dir_ / (m + ".lua");
                if (!fs::exists(f)) return std::nullopt;
                return f;
            },
            [this](const std::string& message) { errors_.push_back(message); });
    }
    void TearDown() override {
        // The reloader was given this Lua state, so it has to go before the state is closed.
        reloader_.reset();
        lua_close(L_);
        fs::remove_all(dir_);
    }

    void Write(const std::string& module, const std::string& text) {
        // Every module starts with a line that logs its own name, which require passes as the
        // first chunk argument. It pushes the given text down by one line, which matters for the
        // line numbers expected in errors.
        std::ofstream(dir_ / (module + ".lua")) << "loads[#loads + 1] = ...\n" << text;
    }
    // Runs a chunk; returns its result as a string (or the error).
    std::string Run(const std::string& chunk) {
        if (luaL_dostring(L_, chunk.c_str()) != LUA_OK) {
            std::string e = lua_tostring(L_, -1);
            // The stack is emptied after each chunk so that the next call cannot mistake an old
            // value for its own result.
            lua_settop(L_, 0);
            return "error: " + e;
        }
        std::string out = lua_gettop(L_) > 0 && lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "";
        lua_settop(L_, 0);
        return out;
    }

    fs::path dir_;
    lua_State* L_ = nullptr;
    std::unique_ptr<ModuleReloader> reloader_;
    std::vector<std::string> errors_;
};

TEST_F(ModuleReloaderTest, DependentsRunAgainAfterWhatTheyRequire) {
    Write("a", "return {V = 'a1'}");
    Write("b", "local a = require('a')\nreturn {V = 'b+' .. a.V}");
    Write("c", "local b = require('b')\nlocal a = require('a')\nreturn {V = 'c+' .. b.V .. '+' .. a.V}");
    Write("d", "return {}");  // unrelated: not run again
    // A module logs itself before it requires others, so the first load reads from the top down:
    // c, then b, then a.
    ASSERT_EQ(Run("require('c'); require('d'); return table.concat(loads, ',')"), "c,b,a,d");

    Write("a", "return {V = 'a2'}");
    EXPECT_TRUE(reloader_->Reload("a"));
    // Starts at entry 5 to skip the four first loads. The reload runs the other way, with a first,
    // so that b and c pick up the new values.
    EXPECT_EQ(Run("return table.concat(loads, ',', 5)"), "a,b,c");
    EXPECT_EQ(Run("return require('c').V"), "c+b+a2+a2");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(ModuleReloaderTest, KeptTablesForwardToTheNewestAndReloadCarriesState) {
    Write("m", "local M = {n = 0}\nfunction M.__reload(old) M.n = old.n end\n"
               "function M.bump() M.n = M.n + 1 return 'v1' end\nreturn M");
    ASSERT_EQ(Run("held = require('m'); held.bump(); held.bump(); return held.n"), "2");
    // The count of 2 has to survive three reloads, each of which sets n to 0 and then takes the
    // old value over in __reload.
    for (int v = 2; v <= 4; ++v) {
        Write("m", "local M = {n = 0}\nfunction M.__reload(old) M.n = old.n end\n"
                   "function M.bump() M.n = M.n + 1 return 'v" + std::to_string(v) + "' end\nreturn M");
        ASSERT_TRUE(reloader_->Reload("m"));
    }
    // The first table reads and writes the newest one directly, not a chain.
    EXPECT_EQ(Run("return held.bump() .. ' ' .. require('m').n"), "v4 3");
    // The old fields must be gone from the held table itself, because Lua consults __index only
    // for keys that are missing.
    EXPECT_EQ(Run("return tostring(getmetatable(held).__index == package.loaded.m and rawget(held, 'n') == nil)"),
              "true");
    EXPECT_EQ(Run("held.extra = 7; return tostring(package.loaded.m.extra)"), "7");
}

TEST_F(ModuleReloaderTest, AFailingStepKeepsTheOldModuleAndNamesFileAndLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* where;  // expected after the file name
    } cases[] = {
        {"syntax error", "local x = = 1\nreturn {V = 'new'}", ":2: unexpected symbol"},
        {"error while it runs", "\n\nerror('boom')\nreturn {V = 'new'}", ":4: boom"},
        {"error in __reload", "local M = {V = 'new'}\nfunction M.__reload(old) error('no state') end\nreturn M",
         ":3: no state"},
    };
    Write("k", "return {V = 'old'}");
    ASSERT_EQ(Run("kept = require('k'); return kept.V"), "old");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors_.clear();
        Write("k", c.text);
        EXPECT_FALSE(reloader_->Reload("k"));
        ASSERT_EQ(errors_.size(), 1u);
        const std::string prefix = (dir_ / "k.lua").string() + std::string(c.where);
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // message begins with the file and line.
        EXPECT_EQ(errors_[0].rfind(prefix, 0), 0u) << errors_[0];
        // The loaded table must be the very same one as before, even when the new chunk ran to its
        // end and only __reload failed.
        EXPECT_EQ(Run("return tostring(package.loaded.k == kept and kept.V == 'old')"), "true");
    }
    // Fixing the file reloads it.
    Write("k", "return {V = 'fixed'}");
    EXPECT_TRUE(reloader_->Reload("k"));
    EXPECT_EQ(Run("return kept.V"), "fixed");
}

TEST_F(ModuleReloaderTest, AModuleChangedBeforeItsFirstRequireComesFromItsFile) {
    // With an empty search path, the later require can succeed only through what Reload has set up
    // for it.
    Run("package.path = ''");  // no searcher can find it now
    // The module returns a string and not a table, so loading it must not depend on having a table
    // to forward.
    Write("late", "return 'from the file'");
    EXPECT_TRUE(reloader_->Reload("late"));
    EXPECT_EQ(Run("return require('late')"), "from the file");
    EXPECT_EQ(Run("return tostring(require('late') == package.loaded.late)"), "true");
}

TEST_F(ModuleReloaderTest, AssetChangedReachesEveryModuleThatListens) {
    Write("p", "local M = {}\nfunction M.__assetChanged(path) seen = (seen or '') .. 'p:' .. path .. ' ' end\nreturn M");
    // The error in q is reported once and must not keep p or r from being told about the change.
    Write("q", "local M = {}\nfunction M.__assetChanged(path) error('q fails') end\nreturn M");
    Write("r", "local M = {}\nfunction M.__assetChanged(path) seen = (seen or '') .. 'r:' .. path end\nreturn M");
    Run("require('p'); require('q'); require('r')");
    reloader_->NotifyAssetChanged("Assets/UI/Main.prefab");
    EXPECT_EQ(Run("return seen"), "p:Assets/UI/Main.prefab r:Assets/UI/Main.prefab");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("q fails"), std::string::npos);
}

}  // namespace
