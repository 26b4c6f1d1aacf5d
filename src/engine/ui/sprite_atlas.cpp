/*
 * Reads a JSON sprite table into entries, writes such a table back out, and makes Sprite objects
 * over one shared texture. Construction validates and records the table but loads no image.
 * ResolveDependencies later fetches the texture from the bundle and hands it to BindTexture, and
 * until a texture is bound GetSprite returns null. Sprites are made on first request and cached
 * until a texture is bound again or the data is released. SpriteLookup, at the end, passes split
 * "atlas#name" references to one installed resolver.
 */
#include "engine/ui/sprite_atlas.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include <fmt/format.h>

#include "engine/assets/texture_2d.hpp"
#include "engine/bundles/asset_bundle.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/sprite.hpp"

namespace engine {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
    throw FormatException(fmt::format("Sprite atlas '{}': {}.", path, problem));
}

// An array of exactly `n` finite numbers.
bool Numbers(const rapidjson::Value& v, size_t n, float* out) {
    // The length test comes first because the loop indexes v up to n. On false, `out` may already
    // be partly written, so callers must not use it.
    if (!v.IsArray() || v.Size() != n) return false;
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        if (!v[i].IsNumber() || !std::isfinite(v[i].GetDouble())) return false;
        out[i] = static_cast<float>(v[i].GetDouble());
    }
    return true;
}

}  // namespace

SpriteAtlas::SpriteAtlas(std::string path, std::vector<uint8_t> bytes) : Asset(std::move(path)) {
    rapidjson::Document doc;
    // The length is passed because the byte vector carries no terminating zero.
    doc.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (doc.HasParseError())
        Fail(Path(), fmt::format("not valid JSON: {} (at offset {})", rapidjson::GetParseError_En(doc.GetParseError()),
                                 doc.GetErrorOffset()));
    if (!doc.IsObject()) Fail(Path(), "not a JSON object");
    auto member = [&](const rapidjson::Value& o, const char* key) -> const rapidjson::Value* {
        auto it = o.FindMember(key);
        return it == o.MemberEnd() ? nullptr : &it->value;
    };
    const auto* texture = member(doc, "texture");
    const auto* width = member(doc, "width");
    const auto* height = member(doc, "height");
    const auto* sprites = member(doc, "sprites");
    if (!texture || !texture->IsString()) Fail(Path(), "\"texture\" must be a string");
    // IsInt looks at how the number was written: 256 passes, 256.0 is parsed as a double and is
    // refused.
    if (!width || !width->IsInt() || width->GetInt() < 1 || !height || !height->IsInt() || height->GetInt() < 1)
        Fail(Path(), "\"width\" and \"height\" must be positive integers");
    if (!sprites || !sprites->IsArray()) Fail(Path(), "\"sprites\" must be an array");
    texture_path_ = texture->GetString();
    width_ = width->GetInt();
    height_ = height->GetInt();
    for (const auto& s : sprites->GetArray()) {
        // Each pass either appends one entry or throws, so the entry count is also the zero-based
        // index of the sprite being read.
        const std::string where = fmt::format("sprite {}", entries_.size());
        if (!s.IsObject()) Fail(Path(), where + " is not an object");
        const auto* name = member(s, "name");
        if (!name || !name->IsString() || name->GetStringLength() == 0)
            Fail(Path(), where + ": \"name\" must be a non-empty string");
        SpriteEntry e;
        e.name = name->GetString();
        float r[4];
        const auto* rect = member(s, "rect");
        if (!rect || !Numbers(*rect, 4, r)) Fail(Path(), fmt::format("sprite '{}': \"rect\" must be [x, y, w, h]", e.name));
        e.rect = {r[0], r[1], r[2], r[3]};
        // Touching the far edge is allowed: in a 256 wide texture, x 200 with width 56 ends at 256
        // and passes, while width 57 throws.
        if (!(e.rect.x >= 0 && e.rect.y >= 0 && e.rect.width > 0 && e.rect.height > 0 &&
              e.rect.xMax() <= static_cast<float>(width_) && e.rect.yMax() <= static_cast<float>(height_)))
            Fail(Path(), fmt::format("sprite '{}': the rectangle is not inside the {}x{} texture", e.name, width_, height_));
        // Optional: without it the entry keeps its centred default of 0.5, 0.5. Values outside
        // 0..1 are accepted.
        if (const auto* p = member(s, "pivot")) {
            float v[2];
            if (!Numbers(*p, 2, v)) Fail(Path(), fmt::format("sprite '{}': \"pivot\" must be [x, y]", e.name));
            e.pivot = {v[0], v[1]};
        }
        if (const auto* b = member(s, "border")) {
            float v[4];
            if (!Numbers(*b, 4, v)) Fail(Path(), fmt::format("sprite '{}': \"border\" must be [l, b, r, t]", e.name));
            e.border = {v[0], v[1], v[2], v[3]};
            // Opposite borders may meet but not overlap. For a rectangle 20 wide, left 10 and
            // right 10 pass, left 10 and right 11 throw.
            if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 || v[0] + v[2] > e.rect.width || v[1] + v[3] > e.rect.height)
                Fail(Path(), fmt::format("sprite '{}': the borders do not fit its rectangle", e.name));
        }
        entries_.push_back(std::move(e));
    }
}

std::string SpriteAtlas::ToJson(const std::string& texturePath, int width, int height,
                                const std::vector<SpriteEntry>& sprites) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    // Writes 12.0 as 12 and 0.5 as 0.5. The 1e9 bound keeps the cast within the range of int.
    auto numbers = [&w](std::initializer_list<float> values) {
        w.StartArray();
        for (float v : values) {
            // Whole numbers as integers keep the table short and stable.
            if (v == std::floor(v) && std::fabs(v) < 1e9f) w.Int(static_cast<int>(v));
            else w.Double(static_cast<double>(v));
        }
        w.EndArray();
    };
    w.StartObject();
    w.Key("texture");
    w.String(texturePath.c_str(), static_cast<rapidjson::SizeType>(texturePath.size()));
    w.Key("width");
    w.Int(width);
    w.Key("height");
    w.Int(height);
    w.Key("sprites");
    w.StartArray();
    for (const auto& s : sprites) {
        w.StartObject();
        w.Key("name");
        w.String(s.name.c_str(), static_cast<rapidjson::SizeType>(s.name.size()));
        w.Key("rect");
        numbers({s.rect.x, s.rect.y, s.rect.width, s.rect.height});
        w.Key("pivot");
        numbers({s.pivot.x, s.pivot.y});
        w.Key("border");
        // x, y, z, w hold left, bottom, right, top, the order in which the constructor reads them
        // back.
        numbers({s.border.x, s.border.y, s.border.z, s.border.w});
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(out.GetString(), out.GetSize()) + "\n";
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) {
    // Tested before the cache, so a sprite made earlier is not handed out once its texture has
    // been destroyed.
    if (IsDestroyed() || !texture()) return nullptr;
    if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
    // Duplicate names are not refused when the table is read; the first entry wins here. A name
    // that is not found is not cached, so asking again repeats the scan.
    for (const auto& e : entries_)
        if (e.name == name) {
            auto sprite = std::make_shared<Sprite>(e.name, texture_, e.rect, e.pivot, e.border);
            sprites_.emplace(name, sprite);
            return sprite;
        }
    return nullptr;
}

std::vector<std::string> SpriteAtlas::SpriteNames() const {
    std::vector<std::string> names;
    for (const auto& e : entries_) names.push_back(e.name);
    return names;
}

// Null is accepted and unbinds the texture. The size check throws before any member changes, so a
// failed bind leaves the earlier texture and sprites in place.
void SpriteAtlas::BindTexture(std::shared_ptr<Texture2D> texture) {
    if (texture && (texture->width() != width_ || texture->height() != height_))
        Fail(Path(), fmt::format("the texture '{}' is {}x{}, the table says {}x{}", texture->Path(), texture->width(),
                                 texture->height(), width_, height_));
    texture_ = std::move(texture);
    // Cached sprites were made with the previous texture, so the next GetSprite must build new
    // ones. Sprites that callers still hold are not updated.
    sprites_.clear();
}

std::shared_ptr<Texture2D> SpriteAtlas::texture() const {
    // Holding the pointer keeps the object in memory but does not stop it from being marked
    // destroyed, so both are tested.
    return texture_ && !texture_->IsDestroyed() ? texture_ : nullptr;
}

void SpriteAtlas::ResolveDependencies(AssetBundle& bundle) {
    auto texture = bundle.LoadAsset<Texture2D>(texture_path_);
    if (!texture)
        Fail(Path(), fmt::format("its texture '{}' is not in the bundle '{}'", texture_path_, bundle.Name()));
    BindTexture(std::move(texture));
}

void SpriteAtlas::ReleaseData() {
    // entries_ and the stated size stay, so SpriteNames still answers after a release.
    sprites_.clear();
    texture_.reset();
}

namespace {
SpriteLookup::Resolver& TheResolver() {
    // Built on first use, so a resolver can be installed even during static initialisation of
    // another source file.
    static SpriteLookup::Resolver resolver;
    return resolver;
}
}  // namespace

void SpriteLookup::SetResolver(Resolver resolver) { TheResolver() = std::move(resolver); }

std::shared_ptr<Sprite> SpriteLookup::Find(const std::string& reference) {
    // The last '#' splits, so a path may contain one but a sprite name may not: "a#b#c" asks for
    // "c" in "a#b". An empty path or name yields null.
    const auto hash = reference.rfind('#');
    if (hash == std::string::npos || hash == 0 || hash + 1 == reference.size() || !TheResolver()) return nullptr;
    return TheResolver()(reference.substr(0, hash), reference.substr(hash + 1));
}

}  // namespace engine
