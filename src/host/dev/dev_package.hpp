#pragma once
// The package `ferlow dev` runs: a fresh temporary folder that links every
// entry of the game's package folder (app.json, Scenes, Resources, tests,
// ...) except StreamingAssets, whose bundles/ the content build writes from
// the content description, unencrypted. The bundles, manifest, asset paths
// and dependencies are the ones `ferlow pack` makes, so the start-up, the
// module loaders and the view locator see what they see in the packed game.
#include <filesystem>
#include <optional>
#include <string>

namespace host::dev {

class DevPackage {
public:
    // `app` empty: the folder that holds the content description's folder
    // (GAME/content/content.json -> GAME), as `ferlow new` lays a game out.
    // Throws std::runtime_error naming the file and the problem.
    DevPackage(const std::filesystem::path& content, const std::filesystem::path& app);
    ~DevPackage();  // removes the temporary folder
    DevPackage(const DevPackage&) = delete;
    DevPackage& operator=(const DevPackage&) = delete;

    // Builds the bundles again from the sources; throws the build's error.
    void Build();

    const std::filesystem::path& Root() const { return root_; }             // the package to run
    const std::filesystem::path& AppFolder() const { return app_; }         // the game's package folder
    const std::filesystem::path& ContentRoot() const { return content_root_; }  // assets' paths start here
    const std::filesystem::path& Description() const { return content_; }

    // The file a module is read from ("app.clicker" ->
    // ROOT/Assets/LuaScripts/app/clicker.lua), when the sources hold it.
    std::optional<std::filesystem::path> ModuleSource(const std::string& module) const;
    // The module a changed file holds, when it is one.
    std::optional<std::string> ModuleOf(const std::filesystem::path& file) const;
    // The sprite table ("Assets/UI/ui.spriteatlas") of the atlas whose
    // sprites the asset path (a source PNG, never a bundle asset itself)
    // is one of, when it is one.
    std::optional<std::string> AtlasOf(const std::string& asset) const;

private:
    std::filesystem::path content_, app_, root_, content_root_, staged_description_;
};

}  // namespace host::dev
