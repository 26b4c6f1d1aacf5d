// The engine UI's visual pieces for scripts, under "Engine.": sprites (made
// from a texture, or found by "ATLAS#NAME" through the game's resource
// service), raw images, graphic masks, and the Shadow and Outline mesh
// effects. Image's sprite and fill members are published with Image in
// engine_ui.cpp. A sprite made by a script belongs to that script; one from
// an atlas is kept by its atlas until the bundle is unloaded.
#include <memory>
#include <string>

#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/shadow.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "lua/class_builder.hpp"

namespace {

using engine::Mask;
using engine::Outline;
using engine::RawImage;
using engine::Rect;
using engine::Shadow;
using engine::Sprite;

lua::Pushed PushOwnedSprite(lua_State* L, std::shared_ptr<Sprite> sprite) {
    lua::ObjectStack<Sprite>::PushShared(L, std::move(sprite), true);
    return {1};
}

std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<engine::Texture2D> texture, Rect rect, engine::Vector2 pivot,
                                   engine::Vector4 border) {
    if (!texture) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'texture')");
    return std::make_shared<Sprite>(texture->Name(), std::move(texture), rect, pivot, border);
}

struct ImageTypes {};
struct FillMethods {};

}  // namespace

FERLOW_LUA_CLASS(Sprite, "Engine.Sprite") {
    c.Base<engine::Object>();
    c.Static<[](lua::State s, std::shared_ptr<engine::Texture2D> texture, Rect rect) {
        return PushOwnedSprite(s.L, MakeSprite(std::move(texture), rect, {0.5f, 0.5f}, {}));
    }>("Create");
    c.Static<[](lua::State s, std::shared_ptr<engine::Texture2D> texture, Rect rect, engine::Vector2 pivot,
                engine::Vector4 border) {
        return PushOwnedSprite(s.L, MakeSprite(std::move(texture), rect, pivot, border));
    }>("CreateSliced");
    c.Static<[](const std::string& reference) { return engine::SpriteLookup::Find(reference); }>("Load");
    c.Property<&Sprite::texture>("texture");
    c.Property<&Sprite::rect>("rect");
    c.Property<&Sprite::pivot>("pivot");
    c.Property<&Sprite::border>("border");
}

FERLOW_LUA_CLASS(ImageTypes, "Engine.ImageType") {
    c.Constant("Simple", 0).Constant("Sliced", 1).Constant("Tiled", 2).Constant("Filled", 3);
}

FERLOW_LUA_CLASS(FillMethods, "Engine.FillMethod") {
    c.Constant("Horizontal", 0).Constant("Vertical", 1).Constant("Radial90", 2).Constant("Radial180", 3);
    c.Constant("Radial360", 4);
}

FERLOW_LUA_CLASS(RawImage, "Engine.RawImage") {
    c.Base<engine::Graphic>();
    c.Property<&RawImage::texture, &RawImage::SetTexture>("texture");
    c.Property<&RawImage::uvRect, &RawImage::SetUvRect>("uvRect");
    c.Method<&RawImage::SetNativeSize>("SetNativeSize");
    c.Property<[](const RawImage& g) { return g.maskable; }, [](RawImage& g, bool on) { g.maskable = on; }>(
        "maskable");
}

FERLOW_LUA_CLASS(Mask, "Engine.Mask") {
    c.Base<engine::Behaviour>();
    c.Property<&Mask::showMaskGraphic, &Mask::SetShowMaskGraphic>("showMaskGraphic");
    c.Property<&Mask::alphaHitThreshold, &Mask::SetAlphaHitThreshold>("alphaHitThreshold");
    c.Property<&Mask::graphic>("graphic");
    c.Method<&Mask::MaskEnabled>("MaskEnabled");
}

FERLOW_LUA_CLASS(Shadow, "Engine.Shadow") {
    c.Base<engine::Behaviour>();
    c.Property<&Shadow::effectColor, &Shadow::SetEffectColor>("effectColor");
    c.Property<&Shadow::effectDistance, &Shadow::SetEffectDistance>("effectDistance");
    c.Property<&Shadow::useGraphicAlpha, &Shadow::SetUseGraphicAlpha>("useGraphicAlpha");
}

FERLOW_LUA_CLASS(Outline, "Engine.Outline") {
    c.Base<Shadow>();
}
