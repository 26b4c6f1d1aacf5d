#pragma once
// The resource service: assets by path and bundles by name. An asset path is
// mapped to its bundle by the path parser; the bundle is loaded through the
// bundle manager (with its dependencies) and kept loaded by the service,
// which holds one reference per bundle it loaded for assets until
// UnloadBundle/UnloadAll. Unloading gives that reference back; once no other
// holder is left the bundle is unloaded and its assets are released.
// Main thread.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/bundles/asset_loading.hpp"
#include "framework/resources/bundle_manager.hpp"
#include "framework/resources/path_parser.hpp"

namespace engine {
class Sprite;
}

namespace framework {

// Made with std::make_shared: asynchronous loads keep the service alive.
class ResourceService : public std::enable_shared_from_this<ResourceService> {
public:
    ResourceService(std::shared_ptr<PathParser> pathParser, std::shared_ptr<BundleManager> bundleManager);

    // The asset at once; none for a path no bundle lists or the bundle lacks.
    // Throws the bundle's load errors and the asset's read or decode errors.
    std::shared_ptr<engine::Asset> LoadAsset(const std::string& path);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& path) {
        return std::dynamic_pointer_cast<T>(LoadAsset(path));
    }
    // A sprite of a sprite atlas (".spriteatlas" asset) by name; none when the
    // atlas or the sprite is unknown. Throws what LoadAsset throws.
    std::shared_ptr<engine::Sprite> LoadSprite(const std::string& atlasPath, const std::string& name);
    // Makes this service the one templates find their sprites through
    // ("sprite": "ATLAS#NAME"); it holds the service weakly.
    void ServeTemplateSprites();
    // The same with progress: the bundle's load, then the asset's read. Ends
    // with none for an unknown path, with an error for a failed load.
    AssetResultPtr LoadAssetAsync(const std::string& path);

    // Bundles by name for the caller to hold (and Dispose). LoadBundles skips
    // names the manifest lacks.
    BundleResultPtr LoadBundle(const std::string& name) { return manager_->LoadBundle(name); }
    BundlesResultPtr LoadBundles(const std::vector<std::string>& names) { return manager_->LoadBundles(names); }
    BundlePtr GetBundle(const std::string& name) { return manager_->GetBundle(name); }

    // Gives back the service's own reference on a bundle (one it loaded for
    // assets); returns whether it had one.
    bool UnloadBundle(const std::string& name);
    void UnloadAll();

    BundleManager& GetBundleManager() { return *manager_; }
    PathParser& GetPathParser() { return *parser_; }

private:
    static Routine LoadAssetRoutine(std::shared_ptr<ResourceService> self, AssetPathInfo where, AssetResultPtr result);
    BundlePtr Held(const std::string& name);

    std::shared_ptr<PathParser> parser_;
    std::shared_ptr<BundleManager> manager_;
    std::map<std::string, BundlePtr, std::less<>> held_;
};

}  // namespace framework
