#include "host/dev/live_session.hpp"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/assets/asset.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "framework/context.hpp"
#include "framework/localization/localization.hpp"
#include "framework/resources/resource_service.hpp"
#include "host/dev/dev_package.hpp"
#include "lua/lua_env.hpp"
#include "ui/ferlow_ui_view_locator.hpp"
#include "ui/view_rebuild.hpp"

namespace host::dev {

namespace fs = std::filesystem;

namespace {

bool IsUnder(const fs::path& file, const fs::path& folder) {
    const auto rel = file.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// Files editors write beside the one being saved (backups, swap files,
// the new text before it is renamed into place): none of them is an asset.
bool IsEditorScratch(const fs::path& file) {
    const std::string name = file.filename().string();
    auto ends = [&](const char* s) { return name.size() >= std::strlen(s) && name.ends_with(s); };
    return name.empty() || name[0] == '.' || name[0] == '#' || ends("~") || ends(".tmp") || ends(".swp") ||
           ends(".swx");
}

bool IsImageOrFont(const std::string& asset) {
    const std::string ext = engine::AssetExtension(asset);
    return ext == ".png" || ext == ".spriteatlas" || ext == ".ttf" || ext == ".otf";
}

// The bundle and every bundle whose dependencies lead to it (they hold it loaded).
std::set<std::string> WithDependants(const framework::BundleManifest& manifest, const std::string& bundle) {
    std::set<std::string> found{bundle};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& info : manifest.GetActivated()) {
            if (found.count(info->Name)) continue;
            const auto& deps = info->Dependencies;
            if (std::any_of(deps.begin(), deps.end(), [&](const std::string& d) { return found.count(d) != 0; }))
                grew = found.insert(info->Name).second;
        }
    }
    return found;
}

}  // namespace

LiveSession::LiveSession(DevPackage& package, RunCommandOptions::Console console)
    : package_(package), console_(std::move(console)) {
    watcher_.AddTree(package_.ContentRoot());
    watcher_.AddTree(Localisations());
    reloader_ = std::make_unique<ModuleReloader>(
        lua::LuaEnv::Shared().State(), [this](const std::string& m) { return package_.ModuleSource(m); },
        [this](const std::string& message) {
            engine::Debug::LogError("ferlow dev: " + message);
            Failed();
        });
}

fs::path LiveSession::Localisations() const { return package_.AppFolder() / "Resources" / "LuaLocalizations"; }

void LiveSession::Failed() {
    failed_ = true;
    console_.show();
}

void LiveSession::Poll() {
    const auto changed = watcher_.Poll();
    bool rebuild = false, culture = false;
    std::vector<std::string> assets;
    for (const auto& file : changed) {
        if (auto module = package_.ModuleOf(file)) {
            // A module not required yet is read from its file when it is;
            // the bundles stay as they were built.
            if (package_.ModuleSource(*module) && reloader_->Reload(*module))
                engine::Debug::Log("ferlow dev: reloaded " + *module);
        } else if (IsUnder(file, Localisations())) {
            culture = culture || !IsEditorScratch(file);  // once for all documents saved
        } else if (IsUnder(file, package_.ContentRoot()) && !IsEditorScratch(file)) {
            rebuild = true;
            assets.push_back(file.lexically_relative(package_.ContentRoot()).generic_string());
        }
    }
    if (culture) ReloadCulture();
    if (rebuild && Rebuild()) ReloadAssets(assets);
    // Once a change went through without an error, the game shows again.
    if (!changed.empty() && !failed_) console_.hide();
    failed_ = false;
}

void LiveSession::ReloadCulture() {
    auto localization = framework::Localization::Current();
    const std::string culture = localization->Culture().Name();
    localization->ReloadCulture()->OnCallback([culture](framework::AsyncResult<void>& r) {
        if (r.Exception())
            engine::Debug::LogError("ferlow dev: the culture " + culture + " did not reload (" +
                                    engine::DescribeException(r.Exception()) + "); the strings before stay");
        else
            engine::Debug::Log("ferlow dev: reloaded the culture " + culture);
    });
}

bool LiveSession::Rebuild() {
    try {
        package_.Build();
        return true;
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("ferlow dev: ") + e.what());
        Failed();
        return false;
    }
}

// The bundles of changed assets are given back, with the bundles that depend
// on them, so the next load opens the files just built. Then the views are
// remade: those of a changed template, and for a changed image or font those
// of every template in the bundles given back (a template's sprites come
// from them). Last, the modules hear of each asset (__assetChanged).
void LiveSession::ReloadAssets(const std::vector<std::string>& assets) {
    auto& services = framework::Context::GetApplicationContext().GetContainer();
    auto resources = services.Resolve<framework::ResourceService>();
    if (!resources) return;  // the start-up has not got there yet: it loads the new files
    auto& parser = resources->GetPathParser();
    std::vector<std::string> known;
    std::set<std::string> bundles, remake;
    bool media = false;
    for (auto asset : assets) {
        auto where = parser.Parse(asset);
        // A sprite's own file is packed into its atlas: the atlas changed.
        if (auto atlas = where ? std::nullopt : package_.AtlasOf(asset)) {
            asset = *atlas;
            where = parser.Parse(asset);
        }
        if (!where) {
            // A file that came and went within the frame (a tool's temporary
            // copy) is no asset at all.
            std::error_code ec;
            if (fs::exists(package_.ContentRoot() / asset, ec))
                engine::Debug::Log("ferlow dev: " + asset + " is in no bundle the game started with; a restart sees it");
            continue;
        }
        if (std::find(known.begin(), known.end(), asset) != known.end()) continue;  // two sprites of one atlas
        engine::Debug::Log("ferlow dev: reloaded " + asset + " (bundle " + where->BundleName + ")");
        known.push_back(asset);
        bundles.merge(WithDependants(resources->GetBundleManager().Manifest(), where->BundleName));
        if (engine::AssetExtension(asset) == ".prefab") remake.insert(asset);
        media = media || IsImageOrFont(asset);
    }
    for (const auto& name : bundles) resources->UnloadBundle(name);
    // Scripts may make locators of their own; any one remakes every view.
    auto locator = std::dynamic_pointer_cast<Script::FerlowUIViewLocator>(services.Resolve<framework::IUIViewLocator>());
    if (!locator) locator = std::make_shared<Script::FerlowUIViewLocator>();
    if (media)
        for (const auto& name : Script::FerlowUIViewLocator::NamesWithLiveClones())
            if (auto where = parser.Parse(name); where && bundles.count(where->BundleName)) remake.insert(name);
    for (const auto& name : remake) RemakeViews(*locator, name);
    for (const auto& asset : known) reloader_->NotifyAssetChanged(asset);
}

void LiveSession::RemakeViews(Script::FerlowUIViewLocator& locator, const std::string& name) {
    const auto result = Script::RebuildViews(locator, name);
    if (result.rebuilt > 0)
        engine::Debug::Log("ferlow dev: remade " + std::to_string(result.rebuilt) + " view(s) of " + name);
    for (const auto& error : result.errors) {
        engine::Debug::LogError("ferlow dev: " + error);
        Failed();
    }
}

}  // namespace host::dev
