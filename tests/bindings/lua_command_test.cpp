// `ferlow lua`: exit status and traceback of the file it runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/application.hpp"
#include "host/lua_command.hpp"
#include "support/temp_dir.hpp"

namespace {

// One script with the exit status it must produce and, where given, a piece of text its error
// output must contain.
struct Case {
    const char* name;
    const char* script;
    int status;
    const char* stderrHas;  // null: nothing in particular
};

TEST(LuaCommand, ExitStatusFollowsHowTheFileEnds) {
    const Case cases[] = {
        {"ends", "host.frames(2)", 0, nullptr},
        {"raises", "local function f() error('broken here') end\nf()", 1, "broken here"},
        {"quits", "host.quit(7)\nerror('never reached')", 7, nullptr},
        {"quits with zero", "host.frames(1) host.quit(0)", 0, nullptr},
        {"syntax", "return +", 1, "unexpected symbol"},
        {"argument error", "Engine.Object.Destroy(5)", 1, "bad argument #1 to Engine.Object.Destroy"},
        {"arguments", "assert(arg[1] == 'one' and arg[2] == '--two', 'args')", 0, nullptr},
        {"await of no result", "host.await(Framework.Routines.Start(function() end))", 1,
         "host.await: not an asynchronous result"},
        {"await of a number", "host.await(5)", 1, "case.lua:1: host.await: not an asynchronous result (5)"},
        {"quit by the application", "Engine.Application.Quit(3) host.frames(5) error('never reached')", 3, nullptr},
        // A quit caught by pcall still ends the file at its next wait.
        {"quit caught", "pcall(host.quit, 4) host.frames(1) error('never reached')", 4, nullptr},
        {"top-level yield", "coroutine.yield()", 1, "attempt to yield from outside a coroutine"},
    };
    ferlow_test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::LuaCommandOptions options;
        // The file name is part of the expectations: "case.lua:1:" appears in some of the error
        // texts.
        options.file = dir.Write("case.lua", c.script);
        // Passed to every script, though just the "arguments" case reads them, as arg[1] and
        // arg[2].
        options.args = {"one", "--two"};
        // The capture surrounds the run alone and ends before the checks, so their failure
        // messages are not swallowed by it.
        testing::internal::CaptureStderr();
        int status = host::RunLuaFile(options);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        if (c.stderrHas) {
            EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
        }
        if (c.status == 1 && std::string(c.name) == "raises") {
            EXPECT_NE(err.find("stack traceback"), std::string::npos) << err;
            EXPECT_NE(err.find("case.lua:1: in "), std::string::npos) << err;  // the frame that raised
        }
    }
}

// Puts the process-wide application settings back after a test changed them.
struct ApplicationState {
    // The initialisers take the snapshot when the object is constructed, so it must be declared
    // before anything changes the settings.
    engine::RuntimePlatform platform = engine::Application::platform();
    std::string product = engine::Application::productName(), id = engine::Application::identifier(),
                version = engine::Application::version(), company = engine::Application::companyName();
    std::string data = engine::Application::dataPath(), persistent = engine::Application::persistentDataPath(),
                streaming = engine::Application::streamingAssetsPath(), cache = engine::Application::temporaryCachePath();
    engine::SystemLanguage language = engine::Application::systemLanguage();
    // Runs at the end of the scope, also when a failed assertion leaves the test early.
    ~ApplicationState() {
        engine::Application::SetPlatform(platform);
        engine::Application::SetIdentity(product, id, version, company);
        engine::Application::SetFolders(data, persistent, streaming, cache);
        engine::Application::SetSystemLanguage(language);
    }
};

// Sets an environment variable for one scope.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned. old stays empty if the variable was not set, which the destructor tells apart
        // from one set to empty text and answers with unsetenv.
        if (const char* v = std::getenv(name.c_str())) old = v;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(LuaCommand, AppOptionLoadsThePackageSettingsAndFoldersFirst) {
    ApplicationState restore;
    ferlow_test::TempDir dir;
    // Both variables must be in place before RunLuaFile: the script expects persistentDataPath to
    // lie under this xdg-data folder. They also keep the run's data inside the temporary
    // directory.
    ScopedEnv data("XDG_DATA_HOME", (dir / "xdg-data").string());
    ScopedEnv cache("XDG_CACHE_HOME", (dir / "xdg-cache").string());
    dir.Write("pkg/app.json",
              R"({"productName": "Probe", "identifier": "com.ferlow.probe", "version": "2.5", "firstScene": "Main"})");
    host::LuaCommandOptions options;
    options.app = (dir / "pkg").string();
    // The checks run in the script itself, so a failing assert becomes exit status 1 and its
    // message shows the actual value. The true passed to find turns patterns off, so dots and
    // hyphens in the paths match literally.
    options.file = dir.Write("probe.lua", R"(
        local A = Engine.Application
        assert(A.productName == "Probe" and A.identifier == "com.ferlow.probe" and A.version == "2.5", A.productName)
        assert(A.streamingAssetsPath:find("/pkg/StreamingAssets", 1, true), A.streamingAssetsPath)
        assert(A.persistentDataPath:find("/xdg-data/ferlow/com.ferlow.probe", 1, true), A.persistentDataPath)
    )");
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::RunLuaFile(options), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.find("assert") == std::string::npos) << err;

    // The script file is still the valid one, so the failure comes from the app folder. Its status
    // 2 differs from the 1 of a script that raises.
    options.app = (dir / "missing").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::RunLuaFile(options), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no such folder or zip file"), std::string::npos);
}

TEST(LuaCommand, MissingFileIsAnError) {
    host::LuaCommandOptions options;
    // Status 1 is also what a raising script gives, so the error text is needed to show that
    // reading the file was what failed.
    options.file = "/nonexistent/file.lua";
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::RunLuaFile(options), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
}

}  // namespace
