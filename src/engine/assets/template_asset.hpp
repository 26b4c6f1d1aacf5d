#pragma once
// A template (".prefab"): the JSON text of an object tree, checked to be a
// JSON object when loaded, and the tree itself built on first use. The asset owns that tree; instantiating copies it.
#include <functional>
#include <string_view>

#include "engine/assets/asset.hpp"

namespace engine {

class GameObject;

class TemplateAsset : public Asset {
public:
    // Throws FormatException (naming the path and the JSON error and offset)
    // unless the bytes are a JSON object.
    TemplateAsset(std::string path, std::vector<uint8_t> bytes);
    const char* TypeName() const override { return "GameObject"; }

    std::string_view Json() const { return json_; }
    // The tree (outside any scene), built once. Throws ObjectTreeError for a
    // malformed tree and InvalidOperationException once the asset is released.
    std::shared_ptr<GameObject> Root();

protected:
    void ReleaseData() override;

private:
    std::string json_;
    std::shared_ptr<GameObject> root_;
};

}  // namespace engine
