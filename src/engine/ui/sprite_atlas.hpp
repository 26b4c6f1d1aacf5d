#pragma once
// A sprite atlas (".spriteatlas"): the sprite table `ferlow pack` writes
// beside the packed texture in the same bundle. JSON:
//   { "texture": "Assets/UI/ui.png", "width": 256, "height": 128,
//     "sprites": [ { "name": "button", "rect": [x, y, w, h],
//                    "pivot": [0.5, 0.5], "border": [l, b, r, t] } ] }
// Rectangles are texture pixels counted from the lower-left corner. The
// texture is loaded from the atlas's own bundle when the atlas is loaded.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.hpp"
#include "engine/math.hpp"

namespace engine {

class Sprite;
class Texture2D;

struct SpriteEntry {
    std::string name;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    Vector4 border;
};

class SpriteAtlas : public Asset {
public:
    // Throws FormatException naming the path and the problem unless the bytes
    // are a sprite table whose rectangles fit the texture size it states.
    SpriteAtlas(std::string path, std::vector<uint8_t> bytes);
    const char* TypeName() const override { return "SpriteAtlas"; }

    // The table as JSON (what the content build writes and this reads).
    static std::string ToJson(const std::string& texturePath, int width, int height,
                              const std::vector<SpriteEntry>& sprites);

    const std::string& texturePath() const { return texture_path_; }
    const std::vector<SpriteEntry>& entries() const { return entries_; }
    // The sprite by name, the same object on each call; none when the table
    // lacks it or the texture is not bound (or was released).
    std::shared_ptr<Sprite> GetSprite(const std::string& name);
    std::vector<std::string> SpriteNames() const;
    // Gives the atlas its texture. Throws FormatException when it has not the
    // size the table states.
    void BindTexture(std::shared_ptr<Texture2D> texture);
    std::shared_ptr<Texture2D> texture() const;

protected:
    void ResolveDependencies(AssetBundle& bundle) override;
    void ReleaseData() override;

private:
    std::string texture_path_;
    int width_ = 0, height_ = 0;
    std::vector<SpriteEntry> entries_;
    std::shared_ptr<Texture2D> texture_;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
};

// Sprites named by templates ("sprite": "Assets/UI/ui.spriteatlas#button")
// are found through a lookup the application installs (its resource service);
// without one, no sprite is found. Main thread.
class SpriteLookup {
public:
    using Resolver = std::function<std::shared_ptr<Sprite>(const std::string& atlasPath, const std::string& name)>;
    static void SetResolver(Resolver resolver);
    // Splits "ATLAS#NAME" and asks the resolver; none for a malformed reference.
    static std::shared_ptr<Sprite> Find(const std::string& reference);
};

}  // namespace engine
