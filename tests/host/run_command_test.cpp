#include <gtest/gtest.h>

#include "host/run_command.hpp"
#include "support/temp_dir.hpp"

using ferlow_test::TempDir;

namespace {

const char* kApp = R"({"productName": "T", "identifier": "com.t", "version": "1", "firstScene": "Main"})";

struct BadCase {
    const char* name;
    const char* app_json;   // null: no app.json
    const char* scene_json; // null: no scene file
    const char* expected;   // part of the one error line
};

}  // namespace

TEST(RunCommand, BadPackageOrSceneFailsWithOneLineAndStatusTwo) {
    BadCase cases[] = {
        {"no app.json", nullptr, "{}", "app.json: (file): missing"},
        {"app.json not JSON", "{oops", "{}", "app.json: offset 1: not JSON"},
        {"no first scene named", R"({"productName": "T"})", "{}", "app.json: firstScene: missing"},
        {"scene missing", kApp, nullptr, "Main.json: (file): missing first scene"},
        {"scene not JSON", kApp, "[", "Main.json: offset 1: not JSON"},
        {"unknown component", kApp, R"({"objects": [{"components": [{"type": "No.Such"}]}]})",
         "Main.json: objects[0].components[0].type: unknown component type \"No.Such\""},
        {"module bundles not a list", R"({"firstScene": "Main", "settings": {"moduleBundles": "app"}})", "{}",
         "app.json: settings.moduleBundles: expected an array of distinct module names"},
        {"module bundles repeated", R"({"firstScene": "Main", "settings": {"moduleBundles": ["app", "app"]}})", "{}",
         "app.json: settings.moduleBundles: expected an array"},
        {"module bundle with a slash", R"({"firstScene": "Main", "settings": {"moduleBundles": ["a/b"]}})", "{}",
         "app.json: settings.moduleBundles: expected an array"},
        {"duplicate id", kApp, R"({"objects": [{"id": 1}, {"id": 1}]})", "Main.json: objects[1].id: duplicate object id 1"},
        {"identifier climbs out", R"({"identifier": "../../x", "firstScene": "Main"})", "{}",
         "app.json: identifier: expected a reverse-domain name"},
        {"identifier absolute", R"({"identifier": "/tmp/x", "firstScene": "Main"})", "{}", "app.json: identifier:"},
        {"identifier with an empty segment", R"({"identifier": "com..x", "firstScene": "Main"})", "{}", "app.json: identifier:"},
        {"identifier ending in a dot", R"({"identifier": "com.x.", "firstScene": "Main"})", "{}", "app.json: identifier:"},
        {"identifier empty", R"({"identifier": "", "firstScene": "Main"})", "{}", "app.json: identifier:"},
        {"identifier with a space", R"({"identifier": "com.my game", "firstScene": "Main"})", "{}", "app.json: identifier:"},
        {"bad field", kApp,
         R"({"objects": [{"components": [{"type": "Ferlow.LifecycleLogger", "fields": {"quitAfterFrames": "x"}}]}]})",
         "Main.json: objects[0].components[0].fields.quitAfterFrames: expected an integer"},
    };
    for (auto& c : cases) {
        TempDir dir;
        if (c.app_json) dir.Write("pkg/app.json", c.app_json);
        else std::filesystem::create_directories(dir / "pkg");
        if (c.scene_json) dir.Write("pkg/Scenes/Main.json", c.scene_json);
        host::RunCommandOptions opts;
        opts.app = (dir / "pkg").string();
        opts.dataDir = (dir / "data").string();
        opts.frames = 1;
        opts.uncapped = true;
        testing::internal::CaptureStderr();
        int status = host::RunApp(opts);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.name;
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    }
}

TEST(RunCommand, SamplePackageRunsItsFramesAndQuitsCleanly) {
    TempDir dir;
    dir.Write("pkg/app.json", kApp);
    dir.Write("pkg/Scenes/Main.json",
              R"({"objects": [{"name": "L", "components": [{"type": "Ferlow.LifecycleLogger",
                  "fields": {"quitAfterFrames": 2}}]}]})");
    host::RunCommandOptions opts;
    opts.app = (dir / "pkg").string();
    opts.dataDir = (dir / "data").string();
    opts.uncapped = true;
    testing::internal::CaptureStderr();
    int status = host::RunApp(opts);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    for (const char* moment : {"L: Awake", "L: OnEnable", "L: Start", "L: Update frame 1", "L: OnApplicationQuit",
                               "L: OnDisable", "L: OnDestroy"})
        EXPECT_NE(err.find(moment), std::string::npos) << moment << "\n" << err;
    EXPECT_EQ(err.find("Update frame 2"), std::string::npos) << "quit after two updates";
}

TEST(RunCommand, AFailedStartUpEndsTheRunOtherErrorsOnlyWithFailOnError) {
    const char* launcherScene = R"({"objects": [
        {"name": "Canvas", "components": [{"type": "GlobalWindowManager"}]},
        {"name": "Launcher", "components": [{"type": "Script.Launcher",
                                              "fields": {"script": {"kind": 1, "module": "app.main"}}}]}]})";
    struct Case {
        const char* name;
        const char* scene;
        const char* expected;  // part of the logged error
        int statusWithoutFlag;
    } cases[] = {
        {"no bundle manifest", launcherScene, "manifest_app.dat", 1},
        {"a scene without a Launcher", R"({"objects": [{"name": "Empty"}]})", "has no Script.Launcher", 0},
    };
    for (auto& c : cases) {
        for (bool failOnError : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (failOnError ? " with --fail-on-error" : ""));
            TempDir dir;
            dir.Write("pkg/app.json", R"({"productName": "T", "identifier": "com.t", "version": "1",
                "firstScene": "Main", "settings": {"bundleKey": "0123456789abcdef", "bundleIv": "fedcba9876543210"}})");
            dir.Write("pkg/Scenes/Main.json", c.scene);
            host::RunCommandOptions opts;
            opts.app = (dir / "pkg").string();
            opts.dataDir = (dir / "data").string();
            opts.frames = 5;
            opts.uncapped = true;
            opts.failOnError = failOnError;
            testing::internal::CaptureStderr();
            int status = host::RunApp(opts);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find(c.expected), std::string::npos) << err;
            // Without the flag only a failed start-up ends the run with 1; other
            // errors leave the frames running to a clean end.
            EXPECT_EQ(status, failOnError ? 1 : c.statusWithoutFlag) << err;
        }
    }
}
