/*
 * Maps serialized scene fields onto the effect and interaction components. Each kind is registered
 * under a fixed name, mostly with a reader that copies the fields into the component and gives
 * absent numbers and flags a default. Simple values are read in place, while the gradient and the
 * polygon's distances go through helpers that walk the raw JSON. Some bad values are reported
 * through Fail; others fall back or are clamped, as noted at each place.
 */
#include "ui/register_effect_components.hpp"

#include <algorithm>

#include <rapidjson/document.h>

#include "engine/component_registry.hpp"
#include "engine/serialized_fields.hpp"
#include "ui/button_color_change.hpp"
#include "ui/custom_content_size_fitter.hpp"
#include "ui/edit_toggle.hpp"
#include "ui/scroll_rect_auto_scroll.hpp"
#include "ui/text_spacing.hpp"
#include "ui/ui_gradient.hpp"
#include "ui/ui_polygon.hpp"

namespace Script {

namespace {

// A missing key and a value that is not a number both give the fallback, without an error.
float NumberOr(const rapidjson::Value& obj, const char* key, float fallback) {
    auto it = obj.FindMember(key);
    return it != obj.MemberEnd() && it->value.IsNumber() ? it->value.GetFloat() : fallback;
}

// "gradient": {"colorKeys": [{"color": [r, g, b, a], "time": t}, ...],
//              "alphaKeys": [{"alpha": a, "time": t}, ...], "mode": 0 or 1}
void ReadGradient(UIGradient& g, const engine::SerializedFields& f) {
    const rapidjson::Value* v = f.Raw("gradient");
    // Without the field the component keeps the gradient it already has.
    if (!v) return;
    // The code below relies on Fail not returning, since FindMember may only be called on an
    // object.
    if (!v->IsObject()) f.Fail("gradient", "expected an object with colorKeys and alphaKeys");
    std::vector<engine::GradientColorKey> colors;
    std::vector<engine::GradientAlphaKey> alphas;
    // A missing list, or one that is not an array, leaves the keys empty and raises no error.
    if (auto it = v->FindMember("colorKeys"); it != v->MemberEnd() && it->value.IsArray())
        for (auto& key : it->value.GetArray()) {
            if (!key.IsObject()) f.Fail("gradient", "a colour key must be an object");
            engine::Color c = engine::Color::white();
            if (auto col = key.FindMember("color"); col != key.MemberEnd() && col->value.IsArray()) {
                // Channels that are absent or not numbers stay at 1, and entries past the fourth
                // are ignored: [0.5, 0] becomes (0.5, 0, 1, 1).
                float ch[4] = {1, 1, 1, 1};
                for (rapidjson::SizeType i = 0; i < col->value.Size() && i < 4; ++i)
                    if (col->value[i].IsNumber()) ch[i] = col->value[i].GetFloat();
                c = {ch[0], ch[1], ch[2], ch[3]};
            }
            colors.push_back({c, NumberOr(key, "time", 0)});
        }
    if (auto it = v->FindMember("alphaKeys"); it != v->MemberEnd() && it->value.IsArray())
        for (auto& key : it->value.GetArray()) {
            if (!key.IsObject()) f.Fail("gradient", "an alpha key must be an object");
            alphas.push_back({NumberOr(key, "alpha", 1), NumberOr(key, "time", 0)});
        }
    // A new object replaces the old one, so anything else still holding the previous gradient sees
    // no change.
    g.gradient = std::make_shared<engine::Gradient>();
    g.gradient->SetKeys(std::move(colors), std::move(alphas));
    // Only the number 1 selects Fixed; 0, 2 or a string all give Blend.
    g.gradient->mode = NumberOr(*v, "mode", 0) == 1 ? engine::GradientMode::Fixed : engine::GradientMode::Blend;
}

std::vector<float> Floats(const engine::SerializedFields& f, const char* key) {
    std::vector<float> out;
    const rapidjson::Value* v = f.Raw(key);
    if (!v) return out;
    if (!v->IsArray()) f.Fail(key, "expected an array of numbers");
    for (auto& e : v->GetArray()) {
        // Stricter than NumberOr: one element of the wrong type fails the whole field.
        if (!e.IsNumber()) f.Fail(key, "expected an array of numbers");
        out.push_back(e.GetFloat());
    }
    return out;
}

}  // namespace

void RegisterEffectComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<TextSpacing>("TextSpacing", [](TextSpacing& t, const engine::SerializedFields& f) {
        t.Spacing = f.Float("Spacing", 1.0f);
    });
    r.Register<UIGradient>("UIGradient", [](UIGradient& g, const engine::SerializedFields& f) {
        int type = f.Int("GradientType", 0);
        // Checked before the cast, so a 2 is reported and never becomes an enum value without a
        // name.
        if (type < 0 || type > 1) f.Fail("GradientType", "expected 0 (Vertical) or 1 (Horizontal)");
        g.GradientType = static_cast<UIGradient::Type>(type);
        g.Offset = f.Float("Offset", 0);
        ReadGradient(g, f);
    });
    r.Register<UIPolygon>("UIPolygon", [](UIPolygon& p, const engine::SerializedFields& f) {
        p.SetColor(f.ColorValue("color", engine::Color::white()));
        p.SetRaycastTarget(f.Bool("raycastTarget", true));
        p.fill = f.Bool("fill", true);
        p.sides = f.Int("sides", 3);
        p.rotation = f.Float("rotation", 0);
        // Floats returns an empty list for an absent field, so without this test it would
        // overwrite the distances the component starts with.
        if (f.Has("VerticesDistances")) p.VerticesDistances = Floats(f, "VerticesDistances");
    });
    // Registered without a reader, so no fields are read here for this kind.
    r.Register<ButtonColorChange>("ButtonColorChange");
    r.Register<Component::EditToggle>("Script.Component.EditToggle",
                                      [](Component::EditToggle& t, const engine::SerializedFields& f) {
                                          // Set silently, so filling in the scene's value does not
                                          // run the toggle's change listeners.
                                          t.SetIsOnWithoutNotify(f.Bool("isOn", false));
                                          // These members are private; EditToggle names this
                                          // function as a friend for this purpose.
                                          f.Ref("onObj", t.onObj_);
                                          f.Ref("offObj", t.offObj_);
                                      });
    r.Register<Component::CustomContentSizeFitter>(
        "Script.Component.CustomContentSizeFitter",
        [](Component::CustomContentSizeFitter& c, const engine::SerializedFields& f) {
            using Fit = engine::ContentSizeFitter::FitMode;
            // Clamped rather than reported: -1 becomes 0 and 7 becomes 2, so the cast stays within
            // 0 to 2.
            c.SetHorizontalFit(static_cast<Fit>(std::clamp(f.Int("horizontalFit", 0), 0, 2)));
            c.SetVerticalFit(static_cast<Fit>(std::clamp(f.Int("verticalFit", 0), 0, 2)));
        });
    r.Register<Utility::ScrollRectAutoScroll>(
        "Script.Utility.ScrollRectAutoScroll",
        [](Utility::ScrollRectAutoScroll& s, const engine::SerializedFields& f) { s.scrollSpeed = f.Float("scrollSpeed", 10.0f); });
}

}  // namespace Script
