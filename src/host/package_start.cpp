/*
 * Takes a package from its settings to a started game. ConfigureLauncher sets class-wide values on
 * the Launcher, LoadFirstScene puts the parsed objects into a new scene, and WaitForStartUp steps
 * the engine until the Launchers found there have ended their start-up.
 */
#include "host/package_start.hpp"

#include "engine/debug.hpp"
#include "engine/object_tree.hpp"
#include "engine/scene.hpp"
#include "startup/launcher.hpp"

namespace host {

void ConfigureLauncher(const AppPackage& pkg, std::optional<framework::LogLevel> logLevel) {
    Script::Launcher::SetCipherSettings(pkg.bundleKey, pkg.bundleIv);
    Script::Launcher::SetModuleBundles(pkg.moduleBundles);
    Script::Launcher::SetFrameworkLogLevel(logLevel.value_or(framework::LogLevel::Warn));
}

void LoadFirstScene(engine::Engine& eng, const AppPackage& pkg) {
    const std::string relative = "Scenes/" + pkg.firstScene + ".json";
    const std::string file = pkg.Address(relative);
    auto text = pkg.ReadFile(relative);
    if (!text) throw engine::ObjectTreeError(file, "(file)", "missing first scene");
    std::string name;
    auto roots = engine::ObjectTree::ParseScene(*text, file, &name);
    bool has_launcher = false;
    for (auto& r : roots) has_launcher = has_launcher || r->GetComponentInChildren<Script::Launcher>(true);
    // A scene file without a name takes the package's name for it.
    auto scene = eng.CreateScene(name.empty() ? pkg.firstScene : name);
    scene->AddRoots(roots);
    if (!has_launcher)
        engine::Debug::LogError(file + ": the first scene has no Script.Launcher, so nothing starts the game");
}

namespace {
std::vector<Script::Launcher*> Launchers(engine::Engine& eng) {
    std::vector<Script::Launcher*> out;
    for (auto& scene : eng.Scenes())
        for (auto& root : scene->Roots())
            for (auto* l : root->GetComponentsInChildren<Script::Launcher>(false)) out.push_back(l);
    return out;
}
}  // namespace

// Returns an empty string on success, otherwise the reason for stopping. The checks come before
// each step: maxFrames 3 allows three steps and a fourth look.
std::string WaitForStartUp(engine::Engine& eng, int maxFrames) {
    for (int frame = 0;; ++frame) {
        // Collected anew on each pass, because a step may destroy objects and leave old pointers
        // dangling.
        auto launchers = Launchers(eng);
        if (launchers.empty()) return "the first scene has no Script.Launcher";
        bool all_ended = true;
        for (auto* l : launchers) {
            if (l->StartUpFailed()) return "the start-up of the game failed (its error is logged above)";
            all_ended = all_ended && l->StartUpEnded();
        }
        if (all_ended) return {};
        if (frame >= maxFrames) return "the start-up did not end within " + std::to_string(maxFrames) + " frames";
        // Tested after the end of the start-up, so a game that finishes and quits in the same
        // frame counts as started.
        if (engine::Application::IsQuitRequested()) return "the game quit during its start-up";
        eng.Step();
    }
}

}  // namespace host
