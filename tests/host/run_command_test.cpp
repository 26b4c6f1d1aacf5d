/*
 * Runs host::RunApp in-process on small packages written to a temporary folder and judges each run
 * by its return value and its captured stderr. The status tells the outcomes apart: 2 for a
 * package or scene that is refused, 1 for a failed start-up or, with failOnError, for a logged
 * error, and 0 for a clean end. Refused input must give exactly one line of error, and in the
 * table of bad packages memory may grow only a little. Stderr is captured right around each run,
 * so other output does not enter the line count.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <optional>

#include "engine/bundles/test_zip.hpp"
#include "host/run_command.hpp"
#include "support/temp_dir.hpp"

using ferlow_test::TempDir;

namespace {

// Exactly 81 bytes long, and the size tests count on it: 81 + 2097152 spaces = 2097233, the number
// in their expected messages. A change here changes that number.
const char* kApp = R"({"productName": "T", "identifier": "com.t", "version": "1", "firstScene": "Main"})";

// One package to be refused. An empty optional means the file is not written at all, which differs
// from an empty or broken file.
struct BadCase {
    std::string name;
    std::optional<std::string> app_json;    // none: no app.json
    std::optional<std::string> scene_json;  // none: no scene file
    std::string expected;                   // part of the one error line
    // The defaults let a row stop after `expected`; an empty extra_file means no further file is
    // written.
    std::string extra_file = {}, extra_text = {};  // another file of the package
};

// Balanced brackets, so the text is valid JSON and depth is all there is to object to: Nested(2)
// is "[[]]".
std::string Nested(int levels) { return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']'); }

// Each level opens an object and its children array, two JSON levels, so 130000 levels nest about
// 260000 deep and pass the limit of 20480 after roughly 10240 of them.
std::string NestedObjects(int levels) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
}

// On Linux ru_maxrss is in kilobytes and is the highest use since the process began. It never
// falls, so a difference of two readings shows only growth beyond the earlier peak.
long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

TEST(RunCommand, BadPackageOrSceneFailsWithOneLineAndStatusTwo) {
    // Names a key file inside the package, so that the file's own parsing is reached and its error
    // can be tested.
    const std::string keyed = R"({"productName": "T", "identifier": "com.t", "version": "1", "firstScene": "Main",
        "settings": {"bundleKeyFile": "keys.json"}})";
    // The nesting offsets follow from the text before the brackets. For app.json, {"productName":
    // takes 16 bytes with its space and the object is level 1, so the bracket that would open
    // level 257 is at 16 + 255 = 271. For the scene, 12 + 20479 = 20491 under its limit of 20480.
    // Changing a prefix moves these numbers.
    BadCase cases[] = {
        {"no app.json", std::nullopt, "{}", "app.json: (file): missing"},
        {"app.json not JSON", "{oops", "{}", "app.json: offset 1: not JSON"},
        {"no first scene named", R"({"productName": "T"})", "{}", "app.json: firstScene: missing"},
        {"scene missing", kApp, std::nullopt, "Main.json: (file): missing first scene"},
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
        {"unknown field", kApp,
         R"({"objects": [{"id": 2, "components": [{"type": "Ferlow.LifecycleLogger", "fields": {"other": {"ref": 2}}}]}]})",
         "Main.json: objects[0].components[0].fields.other: unknown field \"other\" for Ferlow.LifecycleLogger"},
        // Hostile nesting and sizes: one line, no crash, little memory.
        {"deep app.json", R"({"productName": )" + Nested(130000) + "}", "{}", "app.json: offset 271: nested deeper than 256 levels"},
        {"deep scene lists", kApp, R"({"objects": )" + Nested(130000) + "}", "Main.json: offset 20491: nested deeper than 20480 levels"},
        {"deep scene objects", kApp, NestedObjects(130000), "nested deeper than 20480 levels"},
        {"deep keys file", keyed, "{}", "keys.json: offset 263: nested deeper than 256 levels", "keys.json",
         R"({"key": )" + Nested(130000) + "}"},
        {"app.json too large", std::string(kApp) + std::string(2 << 20, ' '), "{}",
         "app.json' is 2097233 bytes, more than the limit of 1048576 bytes"},
    };
    for (auto& c : cases) {
        TempDir dir;
        // Read after the table has been built, so the memory held by its large input texts is not
        // counted against the run.
        long peak_before = PeakKilobytes();
        // Without an app.json the folder is still created, so the error concerns the missing file
        // and not a missing package.
        if (c.app_json) dir.Write("pkg/app.json", *c.app_json);
        else std::filesystem::create_directories(dir / "pkg");
        if (c.scene_json) dir.Write("pkg/Scenes/Main.json", *c.scene_json);
        if (!c.extra_file.empty()) dir.Write("pkg/" + c.extra_file, c.extra_text);
        host::RunCommandOptions opts;
        opts.app = (dir / "pkg").string();
        opts.dataDir = (dir / "data").string();
        // If a bad package were accepted by mistake, the run would stop after one frame and fail
        // the status check instead of going on.
        opts.frames = 1;
        opts.uncapped = true;
        testing::internal::CaptureStderr();
        int status = host::RunApp(opts);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.name;
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        // 100 * 1024 kilobytes is 100 MB, far above the few megabytes of the largest input, so it
        // catches a cost that grows steeply with depth or size.
        EXPECT_LT(PeakKilobytes() - peak_before, 100 * 1024) << c.name << ": peak memory grew past 100 MB";
    }
}

// The size in the message is the uncompressed one, 81 + 2097152 bytes, although the archive itself
// is far below the limit of 1048576.
TEST(RunCommand, ZippedPackageEntryOverItsLimitIsRefusedBeforeInflating) {
    // 2 MiB of spaces deflate to a few kilobytes; the recorded size is what counts.
    TempDir dir;
    ferlow_test::WriteFile(dir / "pkg.zip",
                           ferlow_test::MakeZip({{"app.json", ferlow_test::Bytes(std::string(kApp) + std::string(2 << 20, ' '))},
                                                 {"Scenes/Main.json", ferlow_test::Bytes("{}")}}));
    host::RunCommandOptions opts;
    opts.app = (dir / "pkg.zip").string();
    opts.dataDir = (dir / "data").string();
    opts.frames = 1;
    testing::internal::CaptureStderr();
    int status = host::RunApp(opts);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("pkg.zip!/app.json' is 2097233 bytes uncompressed, more than the limit of 1048576 bytes"),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(RunCommand, SamplePackageRunsItsFramesAndQuitsCleanly) {
    TempDir dir;
    dir.Write("pkg/app.json", kApp);
    dir.Write("pkg/Scenes/Main.json",
              R"({"objects": [{"name": "L", "components": [{"type": "Ferlow.LifecycleLogger",
                  "fields": {"quitAfterFrames": 2}}]}]})");
    // No frame count is given here: the end comes from the logger's quitAfterFrames, and the
    // status must then be 0.
    host::RunCommandOptions opts;
    opts.app = (dir / "pkg").string();
    opts.dataDir = (dir / "data").string();
    opts.uncapped = true;
    testing::internal::CaptureStderr();
    int status = host::RunApp(opts);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    // Each text is searched for on its own, so this proves that the callbacks happened but not the
    // order they came in.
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
    // Two kinds of error, each run with and without the flag. The missing manifest gives status 1
    // both times; the scene without a Launcher gives 1 with the flag and 0 without it.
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
            // Keys are supplied although the package has no bundles, so the first case is about
            // the missing manifest and not about absent keys.
            dir.Write("pkg/app.json", R"({"productName": "T", "identifier": "com.t", "version": "1",
                "firstScene": "Main", "settings": {"bundleKey": "0123456789abcdef", "bundleIv": "fedcba9876543210"}})");
            dir.Write("pkg/Scenes/Main.json", c.scene);
            host::RunCommandOptions opts;
            opts.app = (dir / "pkg").string();
            opts.dataDir = (dir / "data").string();
            // Bounds the run that goes on after its error; that one is expected to use up its
            // frames and end with 0.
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
