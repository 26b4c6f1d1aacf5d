/*
 * Turns a bundle entry into a typed asset by its path: the lower-cased extension picks a built-in
 * class, or else a factory from the registered table. The base class derives the object name from
 * the same path and guards release, so a kind only has to say how its data is freed.
 */
#include "engine/assets/asset.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "engine/assets/font_asset.hpp"
#include "engine/assets/template_asset.hpp"
#include "engine/assets/text_asset.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/sprite_atlas.hpp"

namespace engine {

// The base is initialised before path_, so substr reads path before it is moved from. Without a
// '/', npos + 1 wraps to 0 and the whole path is taken.
Asset::Asset(std::string path) : Object(path.substr(path.find_last_of('/') + 1)), path_(std::move(path)) {
    // The object name is the file name without extension, as scripts expect.
    auto name = Name();
    // Cuts at the last dot, so "main.lua.txt" becomes "main.lua"; a name whose only dot comes
    // first is kept, or it would end up empty.
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) SetName(name.substr(0, dot));
}

void Asset::Release() {
    if (IsDestroyed()) return;
    MarkDestroyed();
    ReleaseData();
}

std::string AssetExtension(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // A dot in a folder name is no extension: "v1.2/readme" gives an empty result.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

namespace {
std::map<std::string, AssetFactory>& RegisteredKinds() {
    static std::map<std::string, AssetFactory> kinds;
    return kinds;
}
}  // namespace

void RegisterAssetKind(const std::string& extension, AssetFactory factory) {
    RegisteredKinds()[extension] = std::move(factory);
}

std::shared_ptr<Asset> CreateAsset(const std::string& path, std::vector<uint8_t> bytes) {
    const std::string ext = AssetExtension(path);
    if (ext == ".lua" || ext == ".txt" || ext == ".json" || ext == ".xml" || ext == ".bytes")
        return std::make_shared<TextAsset>(path, std::move(bytes));
    if (ext == ".prefab") return std::make_shared<TemplateAsset>(path, std::move(bytes));
    if (ext == ".png") return Texture2D::DecodePng(path, bytes);
    if (ext == ".ttf" || ext == ".otf") return std::make_shared<FontAsset>(path, std::move(bytes));
    if (ext == ".spriteatlas") return std::make_shared<SpriteAtlas>(path, std::move(bytes));
    // Looked up last, so a factory registered for a built-in extension such as ".png" is never
    // called.
    if (auto it = RegisteredKinds().find(ext); it != RegisteredKinds().end()) return it->second(path, std::move(bytes));
    throw NotSupportedException(fmt::format("Asset '{}': the kind '{}' is not supported.", path, ext));
}

}  // namespace engine
