#pragma once
// The base of everything a bundle holds: an engine object named after its
// asset path. Unloading the bundle with its objects releases the asset: it
// then reads as destroyed and its data is freed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.hpp"

namespace engine {

class AssetBundle;

class Asset : public Object {
public:
    explicit Asset(std::string path);
    const char* TypeName() const override { return "Object"; }

    // The path inside the bundle ("Assets/LuaScripts/app/main.lua").
    const std::string& Path() const { return path_; }

protected:
    // Frees the kind's data; called once when the asset is released.
    virtual void ReleaseData() {}
    // Loads what the asset refers to from its own bundle (an atlas's texture);
    // called once when the bundle records the asset.
    virtual void ResolveDependencies(AssetBundle&) {}

private:
    friend class AssetBundle;
    void Release();
    std::string path_;
};

// The extension of a path, lower-cased, with its dot (".lua"); empty if none.
std::string AssetExtension(const std::string& path);

// Makes the asset kind that the path's extension names from the entry's
// bytes: text (.lua .txt .json .xml .bytes), template (.prefab), texture
// (.png), font (.ttf .otf), sprite atlas (.spriteatlas), and the kinds later layers
// registered (audio clips: .wav .ogg). Throws NotSupportedException for other kinds and
// FormatException when the bytes do not decode.
std::shared_ptr<Asset> CreateAsset(const std::string& path, std::vector<uint8_t> bytes);

// Lets a layer above the engine add an asset kind by extension (lower case,
// with its dot). Registered at start-up, before bundles are read.
using AssetFactory = std::function<std::shared_ptr<Asset>(const std::string& path, std::vector<uint8_t> bytes)>;
void RegisterAssetKind(const std::string& extension, AssetFactory factory);

}  // namespace engine
