// `ferlow run` of real packed games whose start-up fails, and where `require`
// may look for module text: a headless run ends with status 1 after the
// error line, the error names what failed, and modules planted in the
// working directory never run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/assets/texture_2d.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/render/window_backend.hpp"
#include "framework/content_build/content_builder.hpp"
#include "framework/context.hpp"
#include "host/lua_command.hpp"
#include "host/run_command.hpp"
#include "lua/lua_env.hpp"
#include "support/temp_dir.hpp"

using ferlow_test::TempDir;
namespace fs = std::filesystem;

namespace {

// The same pair goes into app.json and into the content build. If the two differed, the sound game
// would fail just as the wrong-key case does.
const char* kKey = "0123456789abcdef";
const char* kIv = "fedcba9876543210";

// The main module defines `extends` for the launcher's chunk and quits in awake.
const std::string kMain = R"(function extends(target, cls) return cls end
local padding = {}
)" + std::string(2000, '-') + R"(
local ok, err = pcall(require, "planted")
Logger.LogWarn("planted: " .. tostring(ok) .. " " .. tostring(err))
return { awake = function() Logger.LogWarn("main awake") Engine.Application.Quit(0) end }
)";

// A package with one encrypted module bundle, packed by the content build.
struct Game {
    // The order of these members matters: each path is built from the one above it, and members
    // are initialised in the order they are declared.
    TempDir dir;
    fs::path pkg = dir / "pkg";
    fs::path bundle = pkg / "StreamingAssets/bundles/luascripts/app.bundle";

    // Writes a complete package in which the Launcher starts "app.main", found as
    // Assets/LuaScripts/app/main.lua in the bundle 'luascripts/app'. The script text is a
    // parameter so that a test can pack a main module that fails when run.
    explicit Game(const std::string& main = kMain) {
        dir.Write("pkg/app.json", std::string(R"({"productName": "T", "identifier": "com.t", "version": "1",
            "firstScene": "Main", "settings": {"bundleKey": ")") + kKey + R"(", "bundleIv": ")" + kIv + R"("}})");
        dir.Write("pkg/Scenes/Main.json", R"({"objects": [
            {"name": "Canvas", "components": [{"type": "GlobalWindowManager"}]},
            {"name": "Launcher", "components": [{"type": "Script.Launcher",
                                                  "fields": {"script": {"kind": 1, "module": "app.main"}}}]}]})");
        dir.Write("pkg/Resources/LuaLocalizations/default/strings.xml",
                  R"(<?xml version="1.0" encoding="utf-8"?><resources><string name="a">A</string></resources>)");
        // Only the sources go under content; the package receives them as a packed bundle, so a
        // run cannot find main.lua as a loose file in it.
        dir.Write("content/Assets/LuaScripts/app/main.lua", main);
        dir.Write("content/content.json", R"({"version": 1, "bundles": [
            {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/*.lua"], "encrypted": true}]})");
        framework::BuildContent(dir / "content/content.json", pkg / "StreamingAssets/bundles", kKey, kIv);
    }
    struct Result {
        int status;
        std::string err;
    };
    // May be called more than once on the same game, since the state shared through the process is
    // cleared first. The screenshot path is left empty when no picture is wanted.
    Result Run(bool window = false, long frames = 100000, const std::string& screenshot = {}) {
        // Each run starts as a fresh process would: no services, no modules loaded.
        framework::Context::GetApplicationContext().GetContainer().Clear();
        lua::LuaEnv::ResetShared();
        host::RunCommandOptions opts;
        opts.app = pkg.string();
        opts.dataDir = (dir / "data").string();
        opts.uncapped = true;
        opts.frames = frames;  // a guard only: a run that hangs ends with 0 here
        opts.window = window;
        opts.screenshot = screenshot;
        testing::internal::CaptureStderr();
        int status = host::RunApp(opts);
        return {status, testing::internal::GetCapturedStderr()};
    }
};

// Runs `body` with the working directory set to `dir`.
void InFolder(const fs::path& dir, const std::function<void()>& body) {
    // The working directory belongs to the whole process, so it is put back once the body returns;
    // otherwise later relative paths would resolve in the planted folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    body();
    fs::current_path(before);
}

void PlantModules(const TempDir& dir) {
    // What Lua's default searchers would find: ./?.lua, ./?/init.lua, ./?.so.
    dir.Write("cwd/planted.lua", "Logger.LogWarn('PLANTED MODULE RAN') return {}");
    // Has the name of the game's real main module: "./?.lua" with app.main gives ./app/main.lua,
    // so a file searcher would find this one.
    dir.Write("cwd/app/main.lua", "Logger.LogWarn('PLANTED MAIN RAN') return {}");
    // Need not be loadable. A C searcher that tried it would name the path in its error, and the
    // tests look for that name.
    dir.Write("cwd/planted.so", "not a shared object");
}

// Every case starts from a sound packed game and then damages one thing, so the failure has a
// single cause. The wrong key is 16 bytes long like the right one, which gets it past a length
// check and makes the bundle load fail instead.
TEST(StartUpFailure, EachFailureKindEndsAHeadlessRunWithStatusOne) {
    struct Case {
        const char* name;
        std::function<void(Game&)> damage;
        std::vector<std::string> expected;  // parts of the logged error
    } cases[] = {
        {"wrong key",
         [](Game& g) { g.dir.Write("pkg/app.json", R"({"identifier": "com.t", "firstScene": "Main", "settings":
             {"bundleKey": "wrong-key-16byte", "bundleIv": "fedcba9876543210"}})"); },
         {"module 'app.main' is in the bundle 'luascripts/app', which did not load", "app.bundle"}},
        {"truncated bundle", [](Game& g) { fs::resize_file(g.bundle, fs::file_size(g.bundle) / 2); },
         {"module 'app.main' is in the bundle 'luascripts/app', which did not load", "app.bundle"}},
        {"bit-flipped bundle",
         [](Game& g) {
             // Flips one bit and keeps the file's size. The bundle still opens, so the expected
             // error names the asset inside it, unlike the truncated case where the bundle did not
             // load. The padding in kMain makes the script large enough to be hit at a third of
             // the file.
             std::fstream f(g.bundle, std::ios::in | std::ios::out | std::ios::binary);
             f.seekg(static_cast<std::streamoff>(fs::file_size(g.bundle) / 3));  // inside main.lua's data
             char c = 0;
             f.read(&c, 1);
             c = static_cast<char>(c ^ 0x10);
             // The read moved the position on by one byte, and a file stream needs a seek between
             // reading and writing, so the same offset is set again.
             f.seekp(static_cast<std::streamoff>(fs::file_size(g.bundle) / 3));
             f.write(&c, 1);
         },
         {"Assets/LuaScripts/app/main.lua", "in the asset bundle 'luascripts/app'"}},
        {"missing manifest", [](Game& g) { fs::remove(g.pkg / "StreamingAssets/bundles/manifest_app.dat"); },
         {"Could not find file 'manifest_app.dat'"}},
        {"main module raises", [](Game& g) {
             // Packs a second game whose script parses but raises when run, then copies its
             // bundles over the first. Both were built with the same key and IV, so the copied
             // bundle still decrypts and the failure comes from running it.
             Game raising("error('boom in the main module')");
             fs::copy(raising.pkg / "StreamingAssets", g.pkg / "StreamingAssets",
                      fs::copy_options::recursive | fs::copy_options::overwrite_existing);
         },
         {"boom in the main module"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        c.damage(game);
        auto run = game.Run();
        EXPECT_EQ(run.status, 1) << run.err;
        for (const auto& part : c.expected) EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
        EXPECT_EQ(run.err.find("main awake"), std::string::npos) << "nothing is forwarded";
        // Without a display --window runs as headless and ends the same way.
        EXPECT_EQ(game.Run(/*window=*/true).status, 1);
    }
}

// The same truncated bundle as in the headless table, but here the run must last its 20 frames and
// show the error before it ends with status 1.
TEST(StartUpFailure, WithAWindowTheRunStaysUpAndShowsTheLogConsole) {
    Game game;
    fs::resize_file(game.bundle, fs::file_size(game.bundle) / 2);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // A trial window decides whether the test can run at all. Without one the run would fall back
    // to headless and there would be no console to look at.
    if (!engine::OpenWindow(64, 48, "probe")) {
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "SDL2 could not open a window on its dummy driver here";
    }
    const std::string shot = (game.dir / "last.png").string();
    auto run = game.Run(/*window=*/true, /*frames=*/20, shot);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(run.status, 1) << run.err;
    // The frame at the end (the run lasted its 20 frames): the console's
    // background nearly everywhere, and light text on it.
    auto frame = engine::LoadPngFile(shot);
    const auto& px = frame->Pixels();
    size_t background = 0, text = 0;
    // Four bytes make a pixel. The background is taken as (28, 31, 41) with a tolerance of 6 per
    // channel and text as above 170 in all three, so no pixel counts as both.
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        if (std::abs(px[i] - 28) <= 6 && std::abs(px[i + 1] - 31) <= 6 && std::abs(px[i + 2] - 41) <= 6) ++background;
        if (px[i] > 170 && px[i + 1] > 170 && px[i + 2] > 170) ++text;
    }
    const size_t pixels = px.size() / 4;
    EXPECT_GT(background, pixels / 2) << "the console covers the window";
    EXPECT_GT(text, 500u) << "and shows the log's lines";
}

// Runs a sound game from a folder holding modules of the same names. A run that merely uses up its
// frames also ends with 0, so the "main awake" line is what proves that the real module ran.
TEST(ModuleSearchers, AGameRunFindsModulesOnlyInItsBundles) {
    Game game;
    PlantModules(game.dir);
    Game::Result run;
    InFolder(game.dir / "cwd", [&] { run = game.Run(); });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("main awake"), std::string::npos) << "app.main came from the bundle\n" << run.err;
    EXPECT_EQ(run.err.find("PLANTED"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("planted: false"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no module 'planted' in the game's Lua bundles"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("planted.so"), std::string::npos) << "no C searcher tried it\n" << run.err;
    EXPECT_EQ(run.err.find("./planted.lua"), std::string::npos) << "no file searcher tried it\n" << run.err;
}

// The checks are Lua asserts inside the script, so a failed one surfaces as a non-zero status with
// its message in stderr.
TEST(ModuleSearchers, FerlowLuaKeepsItsHelperPathButNeverLoadsCModules) {
    TempDir dir;
    PlantModules(dir);
    dir.Write("cwd/helper.lua", "return {answer = 42}");
    host::LuaCommandOptions options;
    options.file = dir.Write("cwd/probe.lua", R"(
        assert(require("helper").answer == 42, "test helpers load from ./?.lua")
        assert(package.path == "./?.lua;./?/init.lua", package.path)
        assert(package.cpath == "" and package.loadlib == nil, "no way to load C code")
        assert(require("rapidjson").encode({1}) == "[1]", "built-in modules stay")
        package.loaded.planted = nil
        package.path = ""  -- the Lua searcher off, so only a C searcher could find planted.so
        local ok, err = pcall(require, "planted")
        assert(not ok and not err:find("planted.so", 1, true), err)
    )");
    int status = 0;
    std::string err;
    // Shared Lua state from an earlier test could hold changed search paths or loaded modules,
    // which would upset the script's checks of package.path and require.
    lua::LuaEnv::ResetShared();  // as in a fresh process
    InFolder(dir / "cwd", [&] {
        testing::internal::CaptureStderr();
        status = host::RunLuaFile(options);
        err = testing::internal::GetCapturedStderr();
    });
    EXPECT_EQ(status, 0) << err;
}

}  // namespace
