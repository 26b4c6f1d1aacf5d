/*
 * Serves assets by resolving a path to a bundle name, taking that bundle from the held map or
 * loading it through the manager, and then reading the asset from it. The immediate and the
 * asynchronous load share this map, so a bundle loaded by one is reused by the other. The unload
 * methods take entries out of the map and dispose them.
 */
#include "framework/resources/resource_service.hpp"

#include "engine/ui/sprite.hpp"
#include "engine/ui/sprite_atlas.hpp"

#include "engine/exceptions.hpp"
#include "framework/routine.hpp"

namespace framework {

ResourceService::ResourceService(std::shared_ptr<PathParser> pathParser, std::shared_ptr<BundleManager> bundleManager)
    : parser_(std::move(pathParser)), manager_(std::move(bundleManager)) {
    if (!parser_) throw engine::ArgumentNullException("pathParser");
    if (!manager_) throw engine::ArgumentNullException("bundleManager");
}

// An entry counts only while its bundle still has an open archive. One whose archive is gone is
// treated as missing, so the callers load the bundle again and overwrite the entry.
BundlePtr ResourceService::Held(const std::string& name) {
    auto it = held_.find(name);
    if (it != held_.end() && it->second->AssetBundle()) return it->second;
    return nullptr;
}

std::shared_ptr<engine::Asset> ResourceService::LoadAsset(const std::string& path) {
    auto where = parser_->Parse(path);
    if (!where) return nullptr;
    auto bundle = Held(where->BundleName);
    if (!bundle) {
        // A failed load throws here, before the map is touched, so no entry is recorded for it.
        bundle = manager_->LoadBundleNow(where->BundleName);
        held_[where->BundleName] = bundle;
    }
    return bundle->LoadAsset(where->AssetPath);
}

std::shared_ptr<engine::Sprite> ResourceService::LoadSprite(const std::string& atlasPath, const std::string& name) {
    // The typed overload casts dynamically, so an asset of another type at this path gives none,
    // just as a missing one does.
    auto atlas = LoadAsset<engine::SpriteAtlas>(atlasPath);
    return atlas ? atlas->GetSprite(name) : nullptr;
}

void ResourceService::ServeTemplateSprites() {
    std::weak_ptr<ResourceService> weak = weak_from_this();
    engine::SpriteLookup::SetResolver([weak](const std::string& atlasPath, const std::string& name) {
        auto self = weak.lock();
        return self ? self->LoadSprite(atlasPath, name) : nullptr;
    });
}

Routine ResourceService::LoadAssetRoutine(std::shared_ptr<ResourceService> self, AssetPathInfo where,
                                          AssetResultPtr result) {
    auto bundle = self->Held(where.BundleName);
    // Progress: the bundle's load fills the first half when it is needed.
    float base = 0.0f, span = 1.0f;
    if (!bundle) {
        auto load = self->manager_->LoadBundle(where.BundleName);
        load->OnProgressCallback([result](const float& p) { result->UpdateProgress(p * 0.5f); });
        bundle = co_await load;
        // Another load of the same bundle may have finished first: keep one.
        if (auto held = self->Held(where.BundleName)) {
            bundle = held;
        } else {
            self->held_[where.BundleName] = bundle;
        }
        base = span = 0.5f;
    }
    auto asset = bundle->LoadAssetAsync(where.AssetPath);
    // With a held bundle, base is 0 and span is 1, so a read progress of 0.4 is reported as 0.4.
    // After a bundle load both are 0.5, and the same value is reported as 0.5 + 0.4 * 0.5 = 0.7,
    // so progress continues from the first half.
    asset->OnProgressCallback([result, base, span](const float& p) { result->UpdateProgress(base + p * span); });
    auto value = co_await asset;
    result->UpdateProgress(1.0f);
    result->SetResult(std::move(value));
}

AssetResultPtr ResourceService::LoadAssetAsync(const std::string& path) {
    auto result = MakeProgressResult<float, std::shared_ptr<engine::Asset>>();
    auto where = parser_->Parse(path);
    if (!where) {
        result->SetResult(nullptr);
        return result;
    }
    // On the main thread the first step runs inside this call, so the result may already be
    // finished when it is returned. Binding makes an escaping error fail the result instead of
    // being logged.
    RoutineRunner::Instance().StartBound(LoadAssetRoutine(shared_from_this(), std::move(*where), result), result);
    return result;
}

bool ResourceService::UnloadBundle(const std::string& name) {
    auto it = held_.find(name);
    if (it == held_.end()) return false;
    // The reference is moved out and the entry erased before Dispose, so code reached from Dispose
    // no longer finds the bundle in the map.
    auto bundle = std::move(it->second);
    held_.erase(it);
    bundle->Dispose();
    return true;
}

void ResourceService::UnloadAll() {
    // Disposing from a local map keeps the loop valid even if held_ changes meanwhile. The clear
    // is needed because a moved-from map has no guaranteed content.
    auto held = std::move(held_);
    held_.clear();
    for (auto& [name, bundle] : held) bundle->Dispose();
}

}  // namespace framework
