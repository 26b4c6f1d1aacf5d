// The mesh effects and interaction components for scripts (TextSpacing,
// TextSpacing.Line, UIGradient, UIPolygon, ButtonColorChange,
// Script.Component.EditToggle, Script.Component.CustomContentSizeFitter,
// Script.Utility.ScrollRectAutoScroll), plus the engine pieces their members
// take: Engine.Gradient with its keys and Engine.VertexHelper. The engine
// classes they extend (Graphic, Toggle, ContentSizeFitter) are published in
// engine_ui.cpp.
#include <memory>
#include <vector>

#include "engine/assets/texture_2d.hpp"
#include "engine/component.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/gradient.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/vertex_helper.hpp"
#include "lua/class_builder.hpp"
#include "lua/native_array.hpp"
#include "ui/button_color_change.hpp"
#include "ui/custom_content_size_fitter.hpp"
#include "ui/edit_toggle.hpp"
#include "ui/scroll_rect_auto_scroll.hpp"
#include "ui/text_spacing.hpp"
#include "ui/ui_gradient.hpp"
#include "ui/ui_polygon.hpp"

namespace {

using engine::Gradient;
using engine::GradientAlphaKey;
using engine::GradientColorKey;
using engine::VertexHelper;
using Script::ButtonColorChange;
using Script::TextSpacing;
using Script::UIGradient;
using Script::UIPolygon;
using Script::Component::CustomContentSizeFitter;
using Script::Component::EditToggle;
using Script::Utility::ScrollRectAutoScroll;

// Components made by scripts start unattached, with their frame entry bound.
template <class T>
std::shared_ptr<T> NewComponent() {
    // Returns a share of ownership, so the script's handle alone keeps the component alive until
    // something else takes hold of it.
    return engine::MakeComponent<T>();
}

// Gives a copy, filled by PopulateUIVertex. GetPosition and GetColor below both read through it,
// so changing the position or colour a script gets back leaves the helper's vertex as it was.
engine::UIVertex VertexAt(const VertexHelper& vh, int i) {
    engine::UIVertex v;
    vh.PopulateUIVertex(v, i);
    return v;
}

// Both pointer handlers ignore the event; scripts may pass anything.
void PointerEnter(ScrollRectAutoScroll& s, lua::LuaRef) {
    // OnPointerEnter wants an event, so an empty one is built on the current event system for the
    // length of the call. The script's own argument is never read.
    engine::PointerEventData data(engine::EventSystem::current());
    s.OnPointerEnter(data);
}
void PointerExit(ScrollRectAutoScroll& s, lua::LuaRef) {
    engine::PointerEventData data(engine::EventSystem::current());
    s.OnPointerExit(data);
}

}  // namespace

FERLOW_LUA_CLASS(GradientColorKey, "Engine.GradientColorKey") {
    c.Factory<[] { return std::make_shared<GradientColorKey>(); }>();
    // Brace initialization fills the members in the order they are declared, colour first and then
    // time.
    c.Factory<[](engine::Color col, float time) { return std::make_shared<GradientColorKey>(GradientColorKey{col, time}); }>();
    c.Field<&GradientColorKey::color>("color");
    c.Field<&GradientColorKey::time>("time");
}

FERLOW_LUA_CLASS(GradientAlphaKey, "Engine.GradientAlphaKey") {
    c.Factory<[] { return std::make_shared<GradientAlphaKey>(); }>();
    // Both values are floats here, so the braces depend wholly on GradientAlphaKey declaring alpha
    // before time. Swapping the two members would still compile and would silently exchange them.
    c.Factory<[](float alpha, float time) { return std::make_shared<GradientAlphaKey>(GradientAlphaKey{alpha, time}); }>();
    c.Field<&GradientAlphaKey::alpha>("alpha");
    c.Field<&GradientAlphaKey::time>("time");
}

FERLOW_LUA_CLASS(Gradient, "Engine.Gradient") {
    c.Constructor<>();
    // The two lists arrive as vectors of the call's own and are moved on into the gradient, so a
    // script that edits its tables afterwards must call SetKeys again.
    c.Method<[](Gradient& g, std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        g.SetKeys(std::move(colors), std::move(alphas));
    }>("SetKeys");
    // The key lists have getters only. Scripts change them through SetKeys, which takes colours
    // and alphas together.
    c.Property<&Gradient::colorKeys>("colorKeys");
    c.Property<&Gradient::alphaKeys>("alphaKeys");
    // The mode crosses as a number. The setter takes 1 as Fixed and any other number, such as 0, 2
    // or -1, as Blend, so no value outside the enum gets stored. Since the getter gives the enum's
    // own number, GradientMode::Fixed has to stay 1 for a mode read and written back to survive.
    c.Property<[](const Gradient& g) { return static_cast<int>(g.mode); },
               [](Gradient& g, int mode) { g.mode = mode == 1 ? engine::GradientMode::Fixed : engine::GradientMode::Blend; }>(
        "mode");
    c.Method<&Gradient::Evaluate>("Evaluate");
}

FERLOW_LUA_CLASS(VertexHelper, "Engine.VertexHelper") {
    c.Constructor<>().Constructor<const engine::Mesh&>();
    c.Property<&VertexHelper::currentVertCount>("currentVertCount");
    c.Property<&VertexHelper::currentIndexCount>("currentIndexCount");
    c.Method<&VertexHelper::Clear>("Clear");
    // Scripts deal in engine::Color while a vertex holds its own colour form. ToVertexColor
    // converts on the way in and FromVertexColor, in GetColor, on the way out.
    c.Method<[](VertexHelper& vh, engine::Vector3 position, engine::Color color, engine::Vector2 uv) {
        vh.AddVert(position, engine::ToVertexColor(color), uv);
    }>("AddVert");
    c.Method<&VertexHelper::AddTriangle>("AddTriangle");
    c.Method<[](const VertexHelper& vh, int i) { return VertexAt(vh, i).position; }>("GetPosition");
    c.Method<[](const VertexHelper& vh, int i) { return engine::FromVertexColor(VertexAt(vh, i).color); }>("GetColor");
    c.Method<[](const VertexHelper& vh, engine::Mesh& mesh) { vh.FillMesh(mesh); }>("FillMesh");
}

namespace {

// A mesh's attribute arrays reach Lua as native arrays over the mesh's own
// vectors (element reads and writes go straight to it); assigning a table or
// another array replaces the whole vector.
template <class T, std::vector<T> engine::Mesh::*Field>
std::shared_ptr<lua::NativeArray> MeshArray(const engine::Mesh& mesh) {
    // The getter sees a const mesh, but scripts write elements through the array, so the const is
    // taken off here. shared_from_this needs a mesh that a shared_ptr already holds. The owner
    // goes along with the raw pointer to the vector because that pointer is good only while the
    // mesh lives.
    auto owner = std::const_pointer_cast<engine::Mesh>(mesh.shared_from_this());
    return lua::NativeArray::Of<T>(owner, &(owner.get()->*Field));
}

// Replaces one vector and leaves the others alone: after vertices go from 4 to 6 elements, colors
// and uv keep their old length until the script sets them too.
template <class T, std::vector<T> engine::Mesh::*Field>
void SetMeshArray(engine::Mesh& mesh, std::vector<T> values) {
    mesh.*Field = std::move(values);
}

}  // namespace

FERLOW_LUA_CLASS(engine::Mesh, "Engine.Mesh") {
    c.Constructor<>();
    // Getter and setter must name the same member. Each is instantiated by itself, so a pair that
    // read one vector and wrote another would still compile.
    c.Property<&MeshArray<engine::Vector3, &engine::Mesh::vertices>,
               &SetMeshArray<engine::Vector3, &engine::Mesh::vertices>>("vertices");
    c.Property<&MeshArray<engine::Color, &engine::Mesh::colors>, &SetMeshArray<engine::Color, &engine::Mesh::colors>>(
        "colors");
    c.Property<&MeshArray<engine::Vector2, &engine::Mesh::uv>, &SetMeshArray<engine::Vector2, &engine::Mesh::uv>>("uv");
    c.Property<&MeshArray<int, &engine::Mesh::triangles>, &SetMeshArray<int, &engine::Mesh::triangles>>("triangles");
    c.Property<&engine::Mesh::vertexCount>("vertexCount");
    c.Method<&engine::Mesh::Clear>("Clear");
}

FERLOW_LUA_CLASS(TextSpacing, "TextSpacing") {
    c.Base<engine::Behaviour>();
    c.Factory<&NewComponent<TextSpacing>>();
    c.Method<&TextSpacing::ModifyMesh>("ModifyMesh");
    c.Field<&TextSpacing::Spacing>("Spacing");
}

FERLOW_LUA_CLASS(TextSpacing::Line, "TextSpacing.Line") {
    // A line is made from two integers and is fixed for scripts from then on, as its three
    // properties have no setters.
    c.Constructor<int, int>();
    c.Property<&TextSpacing::Line::StartVertexIndex>("StartVertexIndex");
    c.Property<&TextSpacing::Line::EndVertexIndex>("EndVertexIndex");
    c.Property<&TextSpacing::Line::VertexCount>("VertexCount");
}

FERLOW_LUA_CLASS(UIGradient, "UIGradient") {
    c.Base<engine::Behaviour>();
    c.Factory<&NewComponent<UIGradient>>();
    c.Method<&UIGradient::ModifyMesh>("ModifyMesh");
    // Field binds the data member itself, here and for the two below, so a script's write runs no
    // setter of the component.
    c.Field<&UIGradient::GradientType>("GradientType");
    c.Field<&UIGradient::Offset>("Offset");
    c.Field<&UIGradient::gradient>("gradient");
}

FERLOW_LUA_CLASS(UIPolygon, "UIPolygon") {
    c.Base<engine::Graphic>();
    c.Factory<&NewComponent<UIPolygon>>();
    // DrawPolygon is overloaded in C++, so a lambda picks each form. Both take one argument and
    // the script's value decides between them: DrawPolygon(5) gives a number of sides,
    // DrawPolygon({1, 0.5, 1}) a list of floats.
    c.Method<[](UIPolygon& p, int sides) { p.DrawPolygon(sides); }>("DrawPolygon");
    c.Method<[](UIPolygon& p, std::vector<float> datas) { p.DrawPolygon(datas); }>("DrawPolygon");
    c.Property<&UIPolygon::mainTexture>("mainTexture");
    // Unlike the plain fields below, a new texture goes through SetTexture. Keep it a property, or
    // the setter's work would be skipped.
    c.Property<&UIPolygon::texture, &UIPolygon::SetTexture>("texture");
    c.Field<&UIPolygon::fill>("fill");
    c.Field<&UIPolygon::sides>("sides");
    c.Field<&UIPolygon::rotation>("rotation");
    c.Field<&UIPolygon::VerticesDistances>("VerticesDistances");
}

FERLOW_LUA_CLASS(ButtonColorChange, "ButtonColorChange") {
    c.Base<engine::Behaviour>();
    c.Factory<&NewComponent<ButtonColorChange>>();
    c.Method<&ButtonColorChange::DownChangeColors>("DownChangeColors");
    c.Method<&ButtonColorChange::UpChangeColors>("UpChangeColors");
}

FERLOW_LUA_CLASS(EditToggle, "Script.Component.EditToggle") {
    c.Base<engine::Toggle>();
    c.Factory<&NewComponent<EditToggle>>();
    c.Method<&EditToggle::RefreshUI>("RefreshUI");
    c.Property<&EditToggle::onObj, &EditToggle::SetOnObj>("onObj");
    c.Property<&EditToggle::offObj, &EditToggle::SetOffObj>("offObj");
}

FERLOW_LUA_CLASS(CustomContentSizeFitter, "Script.Component.CustomContentSizeFitter") {
    c.Base<engine::ContentSizeFitter>();
    c.Factory<&NewComponent<CustomContentSizeFitter>>();
    c.Field<&CustomContentSizeFitter::extraFunc>("extraFunc");
}

FERLOW_LUA_CLASS(ScrollRectAutoScroll, "Script.Utility.ScrollRectAutoScroll") {
    c.Base<engine::Behaviour>();
    c.Factory<&NewComponent<ScrollRectAutoScroll>>();
    // Bound through the wrappers above, which supply the event data themselves.
    c.Method<&PointerEnter>("OnPointerEnter");
    c.Method<&PointerExit>("OnPointerExit");
    c.Field<&ScrollRectAutoScroll::scrollSpeed>("scrollSpeed");
}
