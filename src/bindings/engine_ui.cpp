// The engine's 2D user interface for scripts, under "Engine.": rectangles,
// canvases, canvas groups, graphics, images, text labels, selectables, buttons, toggles,
// scroll views, content-size fitters, the event system, the UI events their
// listeners go on, and Input with its injection API. Also the render pieces a
// script needs to take pictures of what it built: render textures, screen
// captures, fonts and PNG files.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/font_asset.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/base_raycaster.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/rect_mask_2d.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/scrollbar.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_event.hpp"
#include "bindings/engine_ui_support.hpp"
#include "lua/class_builder.hpp"
#include "lua/native_array.hpp"

namespace {

using ferlow_bindings::ClickEvent;
using ferlow_bindings::BoolEvent;
using ferlow_bindings::Vector2Event;
using ferlow_bindings::EnumArg;
using ferlow_bindings::PublishEvent;
using ferlow_bindings::RefTo;
using engine::Button;
using engine::Canvas;
using engine::Color;
using engine::ColorBlock;
using engine::ContentSizeFitter;
using engine::EventSystem;
using engine::GameObject;
using engine::Graphic;
using engine::Image;
using engine::Input;
using engine::Rect;
using engine::RectTransform;
using engine::RenderTexture;
using engine::ScrollRect;
using engine::Selectable;
using engine::Text;
using engine::Toggle;
using engine::Vector2;

// Image and Text: whether masks clip them.
template <class G>
void PublishMaskable(lua::ClassBuilder<G>& c) {
    // Registers maskable on the class being published. The lambdas take G itself, so the helper
    // works wherever the member is declared, and the word template is required because the type of
    // c depends on G.
    c.template Property<[](const G& g) { return g.maskable; }, [](G& g, bool on) { g.maskable = on; }>("maskable");
}

// ---------- rectangles ----------

std::vector<engine::Vector3> WorldCorners(const RectTransform& rt) {
    // Collects the four corners in a plain array, as GetWorldCorners expects, and copies them into
    // a new vector. This form allocates on each call; FillWorldCorners below is the one that
    // reuses the caller's storage.
    engine::Vector3 corners[4];
    rt.GetWorldCorners(corners);
    return {corners[0], corners[1], corners[2], corners[3]};
}

// GetWorldCorners(array): fills the first four elements of a native array of
// Engine.Vector3, as callers that reuse one array each frame expect.
void FillWorldCorners(const RectTransform& rt, lua::NativeArray* array) {
    // The order of these tests matters: null comes first because the others read the array, and
    // the element type must match before the cast below. An array longer than four passes.
    if (!array || *array->Ops().element != typeid(engine::Vector3) || array->Length() < 4)
        throw engine::ArgumentException("GetWorldCorners fills a native array of at least four Engine.Vector3");
    // Vector() does not carry the element type, so this cast is valid just because the typeid
    // comparison above succeeded.
    auto& out = *static_cast<std::vector<engine::Vector3>*>(array->Vector());
    engine::Vector3 corners[4];
    rt.GetWorldCorners(corners);
    // Overwrites in place and does not resize. An array of six gets new values at its first four
    // places and keeps its last two.
    std::copy(corners, corners + 4, out.begin());
}

// ---------- files ----------

// A font read from a TrueType or OpenType file (FileNotFoundException when
// missing, FormatException when not a font).
std::shared_ptr<engine::FontAsset> LoadFont(const std::string& path) {
    // Binary mode matters on platforms that translate line ends in text mode, which would change
    // the font data.
    std::ifstream in(path, std::ios::binary);
    // A failed open for whatever reason ends here, so a file that exists but cannot be opened is
    // also reported as not found.
    if (!in) throw engine::FileNotFoundException("Could not find file \"" + path + "\".");
    // The extra parentheses around the first iterator stop the compiler from reading this line as
    // a function declaration. An empty file gives an empty vector, which is passed on to FontAsset
    // like other contents.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_shared<engine::FontAsset>(path, std::move(bytes));
}

// Images made here belong to the script that asked (engine objects are
// otherwise held weakly, and nothing else keeps these).
lua::Pushed PushOwned(lua_State* L, std::shared_ptr<engine::Texture2D> texture) {
    // The last argument asks for a pushed value that shares ownership, which is what keeps the
    // image alive after the local handle here is gone. The returned 1 is the number of values left
    // on the Lua stack.
    lua::ObjectStack<engine::Texture2D>::PushShared(L, texture, true);
    return {1};
}

// Reads one pixel as a colour with channels from 0 to 1, with (0, 0) at the lower left. Valid x
// runs from 0 to width - 1 and y from 0 to height - 1.
engine::Color PixelOf(const engine::Texture2D& tex, int x, int y) {
    // Must come before the index is worked out: a negative coordinate cast to size_t would turn
    // into a huge offset.
    if (x < 0 || y < 0 || x >= tex.width() || y >= tex.height())
        throw engine::ArgumentOutOfRangeException("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                                  ") lies outside the " + std::to_string(tex.width()) + " x " +
                                                  std::to_string(tex.height()) + " image");
    // Images hold their top row first; scripts count rows from the bottom.
    const size_t row = static_cast<size_t>(tex.height() - 1 - y);
    // Pixels are stored row by row, four bytes each. In an image 4 wide and 3 high, pixel (1, 0)
    // lies in stored row 3 - 1 - 0 = 2, so its bytes start at (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &tex.Pixels()[(row * static_cast<size_t>(tex.width()) + static_cast<size_t>(x)) * 4];
    // Maps a byte to the 0 to 1 range: 255 becomes 1 and 51 becomes 0.2. The bytes are in red,
    // green, blue, alpha order.
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

// These empty types exist to give the class builder a distinct C++ type for script tables that
// hold just functions or constants. They have no constructor in Lua.
struct Png {};
struct ScreenCapture {};
struct KeyCodes {};
struct TextAnchors {};
struct RenderModes {};

}  // namespace

FERLOW_LUA_CLASS(Rect, "Engine.Rect") {
    c.Constructor<>().Constructor<float, float, float, float>();
    c.Field<&Rect::x>("x").Field<&Rect::y>("y").Field<&Rect::width>("width").Field<&Rect::height>("height");
    // The edges, corners, size and centre are read-only for scripts. To change a rectangle, assign
    // x, y, width or height.
    c.Property<&Rect::xMin>("xMin").Property<&Rect::yMin>("yMin");
    c.Property<&Rect::xMax>("xMax").Property<&Rect::yMax>("yMax");
    c.Property<&Rect::min>("min").Property<&Rect::max>("max");
    c.Property<&Rect::size>("size").Property<&Rect::center>("center");
    c.Method<&Rect::Contains>("Contains");
    c.Method<&Rect::Overlaps>("Overlaps");
    // Without this entry Lua compares two separate userdata by identity, so two rectangles with
    // equal numbers would count as different.
    c.Meta<[](const Rect& a, const Rect& b) { return a == b; }>("__eq");
    // Used by Lua's tostring and print, so a logged rectangle shows its own text.
    c.Meta<[](const Rect& r) { return r.ToString(); }>("__tostring");
}

FERLOW_LUA_CLASS(RectTransform, "Engine.RectTransform") {
    c.Base<engine::Transform>();
    c.Property<&RectTransform::anchorMin, &RectTransform::SetAnchorMin>("anchorMin");
    c.Property<&RectTransform::anchorMax, &RectTransform::SetAnchorMax>("anchorMax");
    c.Property<&RectTransform::pivot, &RectTransform::SetPivot>("pivot");
    c.Property<&RectTransform::sizeDelta, &RectTransform::SetSizeDelta>("sizeDelta");
    c.Property<&RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition>("anchoredPosition");
    c.Property<&RectTransform::offsetMin, &RectTransform::SetOffsetMin>("offsetMin");
    c.Property<&RectTransform::offsetMax, &RectTransform::SetOffsetMax>("offsetMax");
    // The rectangle has no setter. Scripts change it through the anchors, offsets and sizeDelta
    // above, or through SetSizeWithCurrentAnchors.
    c.Property<&RectTransform::rect>("rect");
    // The axis arrives as a plain integer, so it goes through EnumArg with the number of axis
    // values, 2, and the argument's name before it becomes an Axis.
    c.Method<[](RectTransform& rt, int axis, float size) {
        rt.SetSizeWithCurrentAnchors(EnumArg<RectTransform::Axis>(axis, 2, "axis"), size);
    }>("SetSizeWithCurrentAnchors");
    // One script name has two forms: without an argument it returns a new array, and with a native
    // array it fills that one.
    c.Method<&WorldCorners>("GetWorldCorners").Method<&FillWorldCorners>("GetWorldCorners");
    c.Method<&RectTransform::ContainsWorldPoint>("ContainsWorldPoint");
    c.Method<&RectTransform::ForceUpdateRectTransforms>("ForceUpdateRectTransforms");
}

FERLOW_LUA_CLASS(RenderModes, "Engine.RenderMode") {
    // These numbers must stay equal to the enumerators of engine::RenderMode, because
    // Canvas.renderMode converts between integer and enum by a cast.
    c.Constant("ScreenSpaceOverlay", 0).Constant("ScreenSpaceCamera", 1).Constant("WorldSpace", 2);
}

FERLOW_LUA_CLASS(Canvas, "Engine.Canvas") {
    c.Base<engine::Behaviour>();
    // Enums cross into Lua as integers, here and in the classes below. The 3 given to EnumArg is
    // the number of modes, matching the constants 0 to 2 of Engine.RenderMode; adding a mode means
    // changing both places.
    c.Property<[](const Canvas& cv) { return static_cast<int>(cv.renderMode); },
               [](Canvas& cv, int mode) { cv.renderMode = EnumArg<engine::RenderMode>(mode, 3, "renderMode"); }>(
        "renderMode");
    // The stored camera is passed through engine::Alive before its pointer is handed out, so the
    // getter yields null when that gives an empty handle.
    c.Property<[](const Canvas& cv) { return engine::Alive(cv.worldCamera).get(); },
               [](Canvas& cv, engine::Camera* cam) {
                   // Turns the raw pointer back into a shared handle, which requires a camera
                   // already owned by a shared_ptr. A null camera becomes an empty handle and
                   // clears the property; it is spelled with its full type because both branches
                   // of the conditional need a common one.
                   cv.worldCamera = cam ? std::static_pointer_cast<engine::Camera>(cam->shared_from_this())
                                        : std::shared_ptr<engine::Camera>();
               }>("worldCamera");
    c.Field<&Canvas::sortingOrder>("sortingOrder");
    c.Property<&Canvas::isRootCanvas>("isRootCanvas");
    c.Property<&Canvas::rootCanvas>("rootCanvas");
}

// Adds no members of its own, so a script gets what Engine.Behaviour and its bases publish, such
// as enabled.
FERLOW_LUA_CLASS(engine::GraphicRaycaster, "Engine.GraphicRaycaster") {
    c.Base<engine::Behaviour>();
}

FERLOW_LUA_CLASS(engine::RectMask2D, "Engine.RectMask2D") {
    c.Base<engine::Behaviour>();
    c.Property<&engine::RectMask2D::worldRect>("worldRect");
}

FERLOW_LUA_CLASS(engine::CanvasGroup, "Engine.CanvasGroup") {
    c.Base<engine::Behaviour>();
    c.Property<&engine::CanvasGroup::alpha, &engine::CanvasGroup::SetAlpha>("alpha");
    c.Property<&engine::CanvasGroup::interactable, &engine::CanvasGroup::SetInteractable>("interactable");
    c.Property<&engine::CanvasGroup::blocksRaycasts, &engine::CanvasGroup::SetBlocksRaycasts>("blocksRaycasts");
    c.Property<&engine::CanvasGroup::ignoreParentGroups, &engine::CanvasGroup::SetIgnoreParentGroups>(
        "ignoreParentGroups");
}

FERLOW_LUA_CLASS(Graphic, "Engine.Graphic") {
    c.Base<engine::Behaviour>();
    c.Property<&Graphic::color, &Graphic::SetColor>("color");
    c.Property<&Graphic::raycastTarget, &Graphic::SetRaycastTarget>("raycastTarget");
    // Read-only at this level. Image adds a texture property with a setter.
    c.Property<&Graphic::mainTexture>("mainTexture");
    c.Property<&Graphic::canvas>("canvas");
    c.Property<&Graphic::rectTransform>("rectTransform");
    // Counts the vertices of the mesh the graphic holds at the time of the call; reading it does
    // not request a rebuild.
    c.Property<[](const Graphic& g) { return g.mesh().vertices.size(); }>("vertexCount");
    c.Method<&Graphic::SetVerticesDirty>("SetVerticesDirty");
    c.Method<&Graphic::SetMaterialDirty>("SetMaterialDirty");
    c.Method<&Graphic::SetLayoutDirty>("SetLayoutDirty");
    c.Method<&Graphic::SetAllDirty>("SetAllDirty");
}

FERLOW_LUA_CLASS(Image, "Engine.Image") {
    c.Base<Graphic>();
    c.Property<&Image::texture, &Image::SetTexture>("texture");
    c.Property<&Image::preserveAspect, &Image::SetPreserveAspect>("preserveAspect");
    // Registered on Image and Text separately, so a plain Engine.Graphic does not offer maskable.
    PublishMaskable(c);
    // ---- sprites and image kinds (classes in engine_ui_visual.cpp) ----
    c.Property<&Image::sprite, &Image::SetSprite>("sprite");
    // Passed as an integer, with 4 as the number of image types, so the valid values are 0 to 3.
    c.Property<[](const Image& i) { return static_cast<int>(i.type()); },
               [](Image& i, int t) { i.SetType(EnumArg<engine::ImageType>(t, 4, "type")); }>("type");
    c.Property<&Image::fillCenter, &Image::SetFillCenter>("fillCenter");
    // Works as type does, with five fill methods numbered 0 to 4.
    c.Property<[](const Image& i) { return static_cast<int>(i.fillMethod()); },
               [](Image& i, int m) { i.SetFillMethod(EnumArg<engine::FillMethod>(m, 5, "fillMethod")); }>(
        "fillMethod");
    c.Property<&Image::fillAmount, &Image::SetFillAmount>("fillAmount");
    c.Property<&Image::fillClockwise, &Image::SetFillClockwise>("fillClockwise");
    c.Property<&Image::fillOrigin, &Image::SetFillOrigin>("fillOrigin");
    c.Method<&Image::SetNativeSize>("SetNativeSize");
}

FERLOW_LUA_CLASS(TextAnchors, "Engine.TextAnchor") {
    // The numbers run row by row from the top: row * 3 + column. MiddleRight is row 1, column 2,
    // so 1 * 3 + 2 = 5. The order must match engine::TextAnchor, since Text.alignment casts to and
    // from it.
    c.Constant("UpperLeft", 0).Constant("UpperCenter", 1).Constant("UpperRight", 2);
    c.Constant("MiddleLeft", 3).Constant("MiddleCenter", 4).Constant("MiddleRight", 5);
    c.Constant("LowerLeft", 6).Constant("LowerCenter", 7).Constant("LowerRight", 8);
}

FERLOW_LUA_CLASS(engine::FontAsset, "Engine.Font") {
    c.Base<engine::Object>();
    // The file is read while the font is being constructed, so LoadFont's exceptions reach the
    // script from the constructor call itself.
    c.Factory<&LoadFont>();
    c.Property<&engine::FontAsset::Path>("path");
}

FERLOW_LUA_CLASS(Text, "Engine.Text") {
    c.Base<Graphic>();
    c.Property<&Text::text, &Text::SetText>("text");
    c.Property<&Text::font, &Text::SetFont>("font");
    c.Property<&Text::fontSize, &Text::SetFontSize>("fontSize");
    // The 9 covers the values 0 to 8 that Engine.TextAnchor publishes.
    c.Property<[](const Text& t) { return static_cast<int>(t.alignment()); },
               [](Text& t, int a) { t.SetAlignment(EnumArg<engine::TextAnchor>(a, 9, "alignment")); }>("alignment");
    c.Property<&Text::lineSpacing, &Text::SetLineSpacing>("lineSpacing");
    c.Property<[](const Text& t) { return static_cast<int>(t.horizontalOverflow()); },
               [](Text& t, int m) {
                   t.SetHorizontalOverflow(EnumArg<engine::HorizontalWrapMode>(m, 2, "horizontalOverflow"));
               }>("horizontalOverflow");
    // Bound as a data member, so assigning it stores the value without calling a method of Text,
    // unlike text, font and fontSize above.
    c.Field<&Text::supportRichText>("supportRichText");
    c.Property<&Text::preferredWidth>("preferredWidth");
    c.Property<&Text::preferredHeight>("preferredHeight");
    PublishMaskable(c);
}

FERLOW_LUA_CLASS(ColorBlock, "Engine.ColorBlock") {
    // A script can build a block from scratch, or take one from Selectable.colors, and then change
    // its fields.
    c.Constructor<>();
    c.Field<&ColorBlock::normalColor>("normalColor");
    c.Field<&ColorBlock::highlightedColor>("highlightedColor");
    c.Field<&ColorBlock::pressedColor>("pressedColor");
    c.Field<&ColorBlock::selectedColor>("selectedColor");
    c.Field<&ColorBlock::disabledColor>("disabledColor");
    c.Field<&ColorBlock::colorMultiplier>("colorMultiplier");
    c.Field<&ColorBlock::fadeDuration>("fadeDuration");
}

FERLOW_LUA_CLASS(Selectable, "Engine.Selectable") {
    c.Base<engine::Behaviour>();
    c.Property<&Selectable::interactable, &Selectable::SetInteractable>("interactable");
    c.Property<&Selectable::targetGraphic, &Selectable::SetTargetGraphic>("targetGraphic");
    // The getter returns a copy, because a lambda without a declared return type returns by value.
    // Changing a field of the result leaves the selectable as it was: read colors, change
    // pressedColor on the copy, then assign the block back so that SetColors runs.
    c.Property<[](const Selectable& s) { return s.colors(); },
               [](Selectable& s, const ColorBlock& cb) { s.SetColors(cb); }>("colors");
    // The state is given as a number and has no setter.
    c.Property<[](const Selectable& s) { return static_cast<int>(s.currentSelectionState()); }>(
        "currentSelectionState");
    c.Method<&Selectable::IsInteractable>("IsInteractable");
    c.Method<&Selectable::IsPressed>("IsPressed");
    c.Method<[](Selectable& s) { s.Select(); }>("Select");
    c.Method<&Selectable::FindSelectableOnLeft>("FindSelectableOnLeft");
    c.Method<&Selectable::FindSelectableOnRight>("FindSelectableOnRight");
    c.Method<&Selectable::FindSelectableOnUp>("FindSelectableOnUp");
    c.Method<&Selectable::FindSelectableOnDown>("FindSelectableOnDown");
    c.StaticProperty<&Selectable::allSelectables>("allSelectables");
}

// The three event types are separate C++ classes, so they need separate script classes.
// PublishEvent registers the members for them, which keeps the script side in one place.
FERLOW_LUA_CLASS(ClickEvent, "Engine.UIEvent") { PublishEvent(c); }
FERLOW_LUA_CLASS(BoolEvent, "Engine.UIEventBool") { PublishEvent(c); }
FERLOW_LUA_CLASS(Vector2Event, "Engine.UIEventVector2") { PublishEvent(c); }

FERLOW_LUA_CLASS(Button, "Engine.Button") {
    c.Base<Selectable>();
    // The event is a member of the button and lives just as long as the button, so RefTo receives
    // the owner along with it. There is no setter: scripts add listeners to this event and cannot
    // replace it.
    c.Property<[](Button& b) { return RefTo(b, b.onClick); }>("onClick");
}

FERLOW_LUA_CLASS(Toggle, "Engine.Toggle") {
    c.Base<Selectable>();
    c.Property<&Toggle::isOn, &Toggle::SetIsOn>("isOn");
    c.Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify");
    // The toggle is taken by non-const reference because listeners must reach the event itself and
    // not a copy.
    c.Property<[](Toggle& t) { return RefTo(t, t.onValueChanged); }>("onValueChanged");
    c.Property<&Toggle::graphic, &Toggle::SetGraphic>("graphic");
}

FERLOW_LUA_CLASS(ScrollRect, "Engine.ScrollRect") {
    c.Base<engine::Behaviour>();
    c.Property<&ScrollRect::content, &ScrollRect::SetContent>("content");
    c.Property<&ScrollRect::viewport, &ScrollRect::SetViewport>("viewport");
    // The plain fields of this class are written directly, while content, viewport, velocity and
    // the positions go through the setters of ScrollRect.
    c.Field<&ScrollRect::horizontal>("horizontal");
    c.Field<&ScrollRect::vertical>("vertical");
    // The member is an enum, so it cannot be bound as a field like its neighbours. The setter
    // accepts an integer for one of three movement types.
    c.Property<[](const ScrollRect& s) { return static_cast<int>(s.movementType); },
               [](ScrollRect& s, int m) { s.movementType = EnumArg<ScrollRect::MovementType>(m, 3, "movementType"); }>(
        "movementType");
    c.Field<&ScrollRect::elasticity>("elasticity");
    c.Field<&ScrollRect::inertia>("inertia");
    c.Field<&ScrollRect::decelerationRate>("decelerationRate");
    c.Field<&ScrollRect::scrollSensitivity>("scrollSensitivity");
    c.Property<&ScrollRect::velocity, &ScrollRect::SetVelocity>("velocity");
    c.Method<&ScrollRect::StopMovement>("StopMovement");
    c.Property<&ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition>("normalizedPosition");
    c.Property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::SetHorizontalNormalizedPosition>(
        "horizontalNormalizedPosition");
    c.Property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition>(
        "verticalNormalizedPosition");
    // Follows the same ownership rule as Button.onClick: the event belongs to the scroll view,
    // which is passed to RefTo with it.
    c.Property<[](ScrollRect& s) { return RefTo(s, s.onValueChanged); }>("onValueChanged");
    c.Property<&ScrollRect::horizontalScrollbar, &ScrollRect::SetHorizontalScrollbar>("horizontalScrollbar");
    c.Property<&ScrollRect::verticalScrollbar, &ScrollRect::SetVerticalScrollbar>("verticalScrollbar");
}

FERLOW_LUA_CLASS(ContentSizeFitter, "Engine.ContentSizeFitter") {
    using Fit = ContentSizeFitter::FitMode;
    c.Base<engine::Behaviour>();
    // Both fit properties take the numbers of the constants at the end of this class, and the 3 is
    // how many there are.
    c.Property<[](const ContentSizeFitter& f) { return static_cast<int>(f.horizontalFit()); },
               [](ContentSizeFitter& f, int m) { f.SetHorizontalFit(EnumArg<Fit>(m, 3, "horizontalFit")); }>(
        "horizontalFit");
    c.Property<[](const ContentSizeFitter& f) { return static_cast<int>(f.verticalFit()); },
               [](ContentSizeFitter& f, int m) { f.SetVerticalFit(EnumArg<Fit>(m, 3, "verticalFit")); }>(
        "verticalFit");
    c.Method<&ContentSizeFitter::SetLayoutHorizontal>("SetLayoutHorizontal");
    c.Method<&ContentSizeFitter::SetLayoutVertical>("SetLayoutVertical");
    // The modes sit on the class itself and not in a table of their own, so a script writes
    // Engine.ContentSizeFitter.PreferredSize. Their numbers must match FitMode.
    c.Constant("Unconstrained", 0).Constant("MinSize", 1).Constant("PreferredSize", 2);
}

FERLOW_LUA_CLASS(EventSystem, "Engine.EventSystem") {
    c.Base<engine::Behaviour>();
    c.StaticProperty<&EventSystem::current>("current");
    c.Property<&EventSystem::currentSelectedGameObject>("currentSelectedGameObject");
    c.Method<&EventSystem::SetSelectedGameObject>("SetSelectedGameObject");
    // Handled like Canvas.worldCamera: the getter filters through engine::Alive, and the setter
    // stores a shared handle, or an empty one to clear the choice.
    c.Property<[](const EventSystem& e) { return engine::Alive(e.firstSelectedGameObject).get(); },
               [](EventSystem& e, GameObject* go) {
                   e.firstSelectedGameObject = go ? go->SharedFromThis() : std::shared_ptr<GameObject>();
               }>("firstSelectedGameObject");
    c.Field<&EventSystem::pixelDragThreshold>("pixelDragThreshold");
    c.Field<&EventSystem::sendNavigationEvents>("sendNavigationEvents");
    c.Method<&EventSystem::IsPointerOverGameObject>("IsPointerOverGameObject");
    // The objects every raycaster finds at a screen position, topmost first.
    c.Method<[](EventSystem& e, Vector2 position) {
        // A temporary pointer event is enough for this query. It carries the position and is
        // dropped on return, so it does not stand for a real pointer.
        engine::PointerEventData data(&e);
        data.position = position;
        std::vector<engine::RaycastResult> hits;
        e.RaycastAll(data, hits);
        // Keeps the order of the hits but leaves out those whose object engine::Alive no longer
        // yields, so the list may be shorter than hits. No hit gives an empty list.
        std::vector<GameObject*> out;
        for (auto& h : hits)
            if (auto go = engine::Alive(h.gameObject)) out.push_back(go.get());
        return out;
    }>("RaycastAll");
}

FERLOW_LUA_CLASS(KeyCodes, "Engine.KeyCode") {
    using K = engine::KeyCode;
    // Publishes one key under its script name with the enum's own number, so the table cannot
    // drift from engine::KeyCode.
    auto key = [&c](const char* name, K k) { c.Constant(name, static_cast<int>(k)); };
    key("None", K::None), key("Backspace", K::Backspace), key("Tab", K::Tab), key("Return", K::Return);
    key("Escape", K::Escape), key("Space", K::Space), key("Delete", K::Delete), key("KeypadEnter", K::KeypadEnter);
    key("UpArrow", K::UpArrow), key("DownArrow", K::DownArrow), key("RightArrow", K::RightArrow);
    key("LeftArrow", K::LeftArrow), key("Home", K::Home), key("End", K::End);
    key("LeftShift", K::LeftShift), key("RightShift", K::RightShift);
    key("LeftControl", K::LeftControl), key("RightControl", K::RightControl), key("LeftAlt", K::LeftAlt);
    key("RightAlt", K::RightAlt), key("Mouse0", K::Mouse0), key("Mouse1", K::Mouse1), key("Mouse2", K::Mouse2);
    // Relies on Alpha0 to Alpha9 being consecutive in the enum: "Alpha7" gets the value of Alpha0
    // plus 7.
    for (int i = 0; i < 10; ++i) c.Constant("Alpha" + std::to_string(i), static_cast<int>(K::Alpha0) + i);
    // Relies in the same way on A to Z being consecutive: i = 2 gives the name "C" and the value
    // of A plus 2.
    for (int i = 0; i < 26; ++i) c.Constant(std::string(1, static_cast<char>('A' + i)), static_cast<int>(K::A) + i);
}

FERLOW_LUA_CLASS(Input, "Engine.Input") {
    using K = engine::KeyCode;
    c.Static<&Input::GetButton>("GetButton").Static<&Input::GetButtonDown>("GetButtonDown");
    c.Static<&Input::GetButtonUp>("GetButtonUp");
    c.Static<&Input::GetAxis>("GetAxis").Static<&Input::GetAxisRaw>("GetAxisRaw");
    // Keys come in as the integers of Engine.KeyCode and are cast back to the enum. The cast
    // itself tests nothing, so callers should pass those constants.
    c.Static<[](int k) { return Input::GetKey(static_cast<K>(k)); }>("GetKey");
    c.Static<[](int k) { return Input::GetKeyDown(static_cast<K>(k)); }>("GetKeyDown");
    c.Static<[](int k) { return Input::GetKeyUp(static_cast<K>(k)); }>("GetKeyUp");
    c.StaticProperty<&Input::anyKey>("anyKey").StaticProperty<&Input::anyKeyDown>("anyKeyDown");
    c.Static<&Input::GetMouseButton>("GetMouseButton").Static<&Input::GetMouseButtonDown>("GetMouseButtonDown");
    c.Static<&Input::GetMouseButtonUp>("GetMouseButtonUp");
    c.StaticProperty<&Input::mousePosition>("mousePosition");
    c.StaticProperty<&Input::mouseScrollDelta>("mouseScrollDelta");
    // Injection: applied, in order, at the start of the next frame.
    c.Static<[](int k) { Input::InjectKeyDown(static_cast<K>(k)); }>("InjectKeyDown");
    c.Static<[](int k) { Input::InjectKeyUp(static_cast<K>(k)); }>("InjectKeyUp");
    c.Static<[](int k) { Input::InjectKeyTap(static_cast<K>(k)); }>("InjectKeyTap");
    c.Static<&Input::InjectButton>("InjectButton");
    // The script name differs from the engine's: InjectPointerPosition is InjectMouseMove.
    c.Static<&Input::InjectMouseMove>("InjectPointerPosition");
    // The move is queued before the press. Injections are applied in order, so the press lands at
    // p; the other way round it would land where the pointer was before.
    c.Static<[](Vector2 p) {
        Input::InjectMouseMove(p);
        Input::InjectMouseButtonDown(0);
    }>("InjectPointerDown");
    // The move comes first here too, so the release happens at p. Calling InjectPointerDown at
    // (10, 10) and then this at (200, 10) gives a press, a move and a release, which is the
    // sequence of a drag.
    c.Static<[](Vector2 p) {
        Input::InjectMouseMove(p);
        Input::InjectMouseButtonUp(0);
    }>("InjectPointerUp");
    // Without a button number the click uses button 0; the next form takes the number from the
    // script.
    c.Static<[](Vector2 p) { Input::InjectClick(p, 0); }>("InjectClick");
    c.Static<[](Vector2 p, int button) { Input::InjectClick(p, button); }>("InjectClick");
    // The calls without an argument stand for button 0. Unlike the pointer forms above they queue
    // no move, so the pointer stays where earlier input left it.
    c.Static<[] { Input::InjectMouseButtonDown(0); }>("InjectMouseButtonDown");
    c.Static<[](int button) { Input::InjectMouseButtonDown(button); }>("InjectMouseButtonDown");
    c.Static<[] { Input::InjectMouseButtonUp(0); }>("InjectMouseButtonUp");
    c.Static<[](int button) { Input::InjectMouseButtonUp(button); }>("InjectMouseButtonUp");
    c.Static<&Input::InjectScroll>("InjectScroll");
    c.Static<&Input::InjectText>("InjectText");
    // The lambda returns the text by value, so the script receives a copy of it.
    c.StaticProperty<[] { return Input::inputString(); }>("inputString");
    c.Static<&Input::Reset>("Reset");
}

FERLOW_LUA_CLASS(RenderTexture, "Engine.RenderTexture") {
    c.Base<engine::Object>();
    // The depth argument is optional for scripts, so each argument count has its own factory. With
    // two numbers the depth is left to the RenderTexture constructor's default.
    c.Factory<[](int w, int h) { return std::make_shared<RenderTexture>(w, h); }>();
    c.Factory<[](int w, int h, int depth) { return std::make_shared<RenderTexture>(w, h, depth); }>();
    c.Property<&RenderTexture::width>("width").Property<&RenderTexture::height>("height");
    c.Property<&RenderTexture::depth>("depth");
    c.Method<&RenderTexture::Clear>("Clear");
    // (x, y) from the lower-left corner, as screen positions count.
    c.Method<[](const RenderTexture& rt, int x, int y) {
        // Tests the script's coordinates before the row is flipped, so the error message shows the
        // numbers the script passed.
        if (x < 0 || y < 0 || x >= rt.width() || y >= rt.height())
            throw engine::ArgumentOutOfRangeException("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                                      ") lies outside the render texture");
        // The texture counts rows from the top, so y is turned over: with a height of 100, y = 0
        // reads row 99 and y = 99 reads row 0.
        engine::Color32 k = rt.GetPixel(x, rt.height() - 1 - y);
        // Scales the bytes to the 0 to 1 range, so the result can be compared with
        // Engine.Png.GetPixel, which uses the same scale and the same lower-left origin.
        return Color{k.r / 255.f, k.g / 255.f, k.b / 255.f, k.a / 255.f};
    }>("GetPixel");
    // Pushes the texture itself, with shared ownership as in PushOwned, so the script's value
    // keeps it alive. That is why the lambda asks for the Lua state and reports one pushed value.
    c.Static<[](lua::State s, int w, int h) {
        lua::ObjectStack<RenderTexture>::PushShared(s.L, RenderTexture::GetTemporary(w, h), true);
        return lua::Pushed{1};
    }>("GetTemporary");
    c.Static<[](lua::State s, int w, int h, int depth) {
        lua::ObjectStack<RenderTexture>::PushShared(s.L, RenderTexture::GetTemporary(w, h, depth), true);
        return lua::Pushed{1};
    }>("GetTemporary");
    // Takes a shared handle because ReleaseTemporary needs one. Null is ignored, so a script can
    // release a variable that was not set.
    c.Static<[](std::shared_ptr<RenderTexture> rt) {
        if (rt) RenderTexture::ReleaseTemporary(rt);
    }>("ReleaseTemporary");
    c.StaticProperty<&RenderTexture::active, &RenderTexture::SetActive>("active");
}

FERLOW_LUA_CLASS(ScreenCapture, "Engine.ScreenCapture") {
    // Draws the screen frame as it stands now and writes it as PNG
    // (DirectoryNotFoundException for a missing folder).
    c.Static<[](const std::string& path) {
         // The frame has to be drawn before it is written; without this call the file would not
         // show changes made since the last drawing.
         engine::FrameRenderer::RenderFrame();
         engine::FrameRenderer::WriteScreenshot(path);
     }>("CaptureScreenshot")
        .NoFuzz("CaptureScreenshot");
}

FERLOW_LUA_CLASS(Png, "Engine.Png") {
    // The decoded image has no other owner, so it goes through PushOwned and lives as long as the
    // script holds it.
    c.Static<[](lua::State s, const std::string& path) { return PushOwned(s.L, engine::LoadPngFile(path)); }>("Load");
    c.Static<[](std::shared_ptr<engine::Texture2D> tex, const std::string& path) {
         // Checked first because the encoder below takes the image by reference.
         if (!tex) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'texture')");
         // Encoding finishes before WriteAllBytes is called, so if it throws, a file already at
         // this path is left untouched.
         engine::WriteAllBytes(path, engine::EncodeToPNG(*tex));
     }>("Save")
        .NoFuzz("Save");
    c.Static<[](std::shared_ptr<engine::Texture2D> tex, int x, int y) {
        if (!tex) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'texture')");
        // The null test above is needed for the dereference; PixelOf then checks the coordinates
        // and raises when they lie outside the image.
        return PixelOf(*tex, x, y);
    }>("GetPixel");
}
