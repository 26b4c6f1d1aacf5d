/*
 * Fills the component registry with one reader function per component kind, which copies
 * serialised fields into a component of that kind. RegisterUiComponents is the entry point and
 * hands the layout and scaling kinds to RegisterLayoutComponents first. Readers that share a base
 * part call a common helper (ReadGraphic, ReadSelectable, ReadLayoutGroup) and then read their own
 * fields, mostly naming a fallback for each. Enum numbers go through EnumField for a range check,
 * and links to other objects go through f.Ref. Within a reader the order matters where a later
 * setter works on what earlier lines stored, as with a range or option list and the value chosen
 * from it.
 */
#include "engine/ui/register_ui_components.hpp"

#include <algorithm>

#include "engine/component_registry.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/base_raycaster.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/aspect_ratio_fitter.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/canvas_scaler.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/grid_layout_group.hpp"
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"
#include "engine/ui/layout_element.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/shadow.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/rect_mask_2d.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/scrollbar.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"

namespace engine {

namespace {
// Common part of Image, RawImage and Text. The maskable flag is not read here, so each of those
// readers sets it itself.
void ReadGraphic(Graphic& g, const SerializedFields& f) {
    g.SetColor(f.ColorValue("color", Color::white()));
    g.SetRaycastTarget(f.Bool("raycastTarget", true));
}

// Common part of the interactive controls. It leaves out targetGraphic, so each caller has to read
// that reference itself.
void ReadSelectable(Selectable& s, const SerializedFields& f) {
    s.SetInteractable(f.Bool("interactable", true));
    // A fresh ColorBlock supplies the fallbacks, so the defaults live in one place. Data that
    // holds just pressedColor changes that one entry and keeps the other six. The block is handed
    // over whole at the end, so the control never sees a half-read set.
    ColorBlock c;
    c.normalColor = f.ColorValue("normalColor", c.normalColor);
    c.highlightedColor = f.ColorValue("highlightedColor", c.highlightedColor);
    c.pressedColor = f.ColorValue("pressedColor", c.pressedColor);
    c.selectedColor = f.ColorValue("selectedColor", c.selectedColor);
    c.disabledColor = f.ColorValue("disabledColor", c.disabledColor);
    c.colorMultiplier = f.Float("colorMultiplier", c.colorMultiplier);
    c.fadeDuration = f.Float("fadeDuration", c.fadeDuration);
    s.SetColors(c);
}

// Reads an enum stored as its number. The count is the number of enumerators and assumes they run
// from 0 without gaps: a count of 9 accepts 0 to 8, while -1 and 9 are both reported as outside "0
// to 8". When an enum gains a value at its end, the count at each call for it must grow too, or
// the new value is rejected.
template <class E>
E EnumField(const SerializedFields& f, const char* key, E fallback, int count) {
    int v = f.Int(key, static_cast<int>(fallback));
    if (v < 0 || v >= count) f.Fail(key, "expected a value from 0 to " + std::to_string(count - 1));
    return static_cast<E>(v);
}
void ReadLayoutGroup(LayoutGroup& g, const SerializedFields& f) {
    // The four numbers are matched by position, in the order left, right, top, bottom.
    g.SetPadding({f.Int("paddingLeft", 0), f.Int("paddingRight", 0), f.Int("paddingTop", 0), f.Int("paddingBottom", 0)});
    g.SetChildAlignment(EnumField(f, "childAlignment", TextAnchor::UpperLeft, 9));
}

// Takes the base class of rows and columns, so a single function serves both registrations and a
// field added here reaches both.
void ReadRowOrColumn(HorizontalOrVerticalLayoutGroup& g, const SerializedFields& f) {
    ReadLayoutGroup(g, f);
    // One number here, whereas the grid reads a two-part vector under the same key, which is why
    // spacing is not in ReadLayoutGroup.
    g.SetSpacing(f.Float("spacing", 0));
    g.SetChildForceExpandWidth(f.Bool("childForceExpandWidth", true));
    g.SetChildForceExpandHeight(f.Bool("childForceExpandHeight", true));
    g.SetChildControlWidth(f.Bool("childControlWidth", true));
    g.SetChildControlHeight(f.Bool("childControlHeight", true));
    g.SetReverseArrangement(f.Bool("reverseArrangement", false));
}

// Automatic layout and canvas scaling.
void RegisterLayoutComponents(ComponentRegistry& r) {
    r.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup", ReadRowOrColumn);
    r.Register<VerticalLayoutGroup>("VerticalLayoutGroup", ReadRowOrColumn);
    r.Register<GridLayoutGroup>("GridLayoutGroup", [](GridLayoutGroup& g, const SerializedFields& f) {
        ReadLayoutGroup(g, f);
        g.SetCellSize(f.Vec2("cellSize", {100, 100}));
        g.SetSpacing(f.Vec2("spacing"));
        g.SetStartCorner(EnumField(f, "startCorner", GridLayoutGroup::Corner::UpperLeft, 4));
        g.SetStartAxis(EnumField(f, "startAxis", GridLayoutGroup::Axis::Horizontal, 2));
        g.SetConstraint(EnumField(f, "constraint", GridLayoutGroup::Constraint::Flexible, 3));
        // Read whatever the constraint is, so the stored count is kept even when the constraint is
        // Flexible.
        g.SetConstraintCount(f.Int("constraintCount", 2));
    });
    r.Register<LayoutElement>("LayoutElement", [](LayoutElement& e, const SerializedFields& f) {
        e.SetIgnoreLayout(f.Bool("ignoreLayout", false));
        // The fallback for the six sizes is -1 rather than 0, which keeps a size that was left out
        // distinct from an explicit size of 0.
        e.SetMinWidth(f.Float("minWidth", -1));
        e.SetMinHeight(f.Float("minHeight", -1));
        e.SetPreferredWidth(f.Float("preferredWidth", -1));
        e.SetPreferredHeight(f.Float("preferredHeight", -1));
        e.SetFlexibleWidth(f.Float("flexibleWidth", -1));
        e.SetFlexibleHeight(f.Float("flexibleHeight", -1));
        e.SetLayoutPriority(f.Int("layoutPriority", 1));
    });
    r.Register<AspectRatioFitter>("AspectRatioFitter", [](AspectRatioFitter& a, const SerializedFields& f) {
        a.SetAspectMode(EnumField(f, "aspectMode", AspectRatioFitter::AspectMode::None, 5));
        a.SetAspectRatio(f.Float("aspectRatio", 1));
    });
    // The settings of all scale modes are read whichever mode is chosen, so switching uiScaleMode
    // later finds the others already filled in.
    r.Register<CanvasScaler>("CanvasScaler", [](CanvasScaler& c, const SerializedFields& f) {
        c.uiScaleMode = EnumField(f, "uiScaleMode", CanvasScaler::ScaleMode::ConstantPixelSize, 3);
        c.scaleFactor = f.Float("scaleFactor", 1);
        c.referenceResolution = f.Vec2("referenceResolution", {800, 600});
        c.screenMatchMode = EnumField(f, "screenMatchMode", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 3);
        c.matchWidthOrHeight = f.Float("matchWidthOrHeight", 0);
        c.physicalUnit = EnumField(f, "physicalUnit", CanvasScaler::Unit::Points, 5);
        c.fallbackScreenDPI = f.Float("fallbackScreenDPI", 96);
    });
}
}  // namespace

// Readers that write private members have to stay inside this function. ScrollRect, for one, names
// it as a friend, and a lambda written here shares that access; the same code moved to a free
// helper would not compile.
void RegisterUiComponents() {
    auto& r = ComponentRegistry::Instance();
    RegisterLayoutComponents(r);
    r.Register<Slider>("Slider", [](Slider& s, const SerializedFields& f) {
        ReadSelectable(s, f);
        f.Ref("targetGraphic", s.target_graphic_);
        f.Ref("fillRect", s.fill_rect_);
        f.Ref("handleRect", s.handle_rect_);
        s.SetDirection(EnumField(f, "direction", Slider::Direction::LeftToRight, 4));
        // The range and the whole-number flag are stored before the value. With minValue 0,
        // maxValue 10 and value 7, the setter at the end then meets the range 0 to 10 and not the
        // default 0 to 1.
        s.min_ = f.Float("minValue", 0);
        s.max_ = f.Float("maxValue", 1);
        s.whole_ = f.Bool("wholeNumbers", false);
        s.SetValueWithoutNotify(f.Float("value", 0));
    });
    r.Register<InputField>("InputField", [](InputField& i, const SerializedFields& f) {
        ReadSelectable(i, f);
        f.Ref("targetGraphic", i.target_graphic_);
        f.Ref("textComponent", i.text_component_);
        f.Ref("placeholder", i.placeholder_);
        f.Ref("caretRect", i.caret_rect_);
        f.Ref("selectionRect", i.selection_rect_);
        i.content_ = EnumField(f, "contentType", InputField::ContentType::Standard, 9);
        i.line_ = EnumField(f, "lineType", InputField::LineType::SingleLine, 3);
        // A negative limit is raised to 0, so -5 and a missing field end up the same. The limit,
        // content type and line type are all in place before the text is set.
        i.limit_ = std::max(0, f.Int("characterLimit", 0));
        i.SetTextWithoutNotify(f.String("text"));
    });
    r.Register<Dropdown>("Dropdown", [](Dropdown& d, const SerializedFields& f) {
        ReadSelectable(d, f);
        f.Ref("targetGraphic", d.target_graphic_);
        f.Ref("template", d.template_);
        f.Ref("captionText", d.caption_);
        f.Ref("captionImage", d.caption_image_);
        f.Ref("itemText", d.item_text_);
        f.Ref("itemImage", d.item_image_);
        // "options": one option per line; "optionImages": the sprite of each
        // line's option, "ATLAS#NAME" or an empty line for none.
        auto lines = [](const std::string& all) {
            // Splits at line feeds and keeps empty lines between others, because images are
            // matched to options by line number. "a\n\nb" gives "a", "" and "b". A final line feed
            // adds no entry, so "a\n" gives just "a", and an empty string gives no entries at all.
            std::vector<std::string> out;
            for (size_t start = 0; start < all.size();) {
                size_t end = all.find('\n', start);
                // The last line may lack a line feed and then runs to the end of the string. The
                // start moves past the end after that, which finishes the loop.
                if (end == std::string::npos) end = all.size();
                out.push_back(all.substr(start, end - start));
                start = end + 1;
            }
            return out;
        };
        // Options are appended first with no image; the image lines are matched to them
        // afterwards.
        for (auto& text : lines(f.String("options"))) d.options_.push_back({std::move(text), nullptr});
        const auto images = lines(f.String("optionImages"));
        // Fewer image lines than options is fine: with three options and two lines, the third
        // option keeps its null image. More lines are reported, because the loop below uses the
        // line number as an index into options_.
        if (images.size() > d.options_.size())
            f.Fail("optionImages", "more lines (" + std::to_string(images.size()) + ") than options (" +
                                       std::to_string(d.options_.size()) + ")");
        for (size_t i = 0; i < images.size(); ++i) {
            // An empty line holds the place of an option without an image, so the lines after it
            // still match their options.
            if (images[i].empty()) continue;
            d.options_[i].image = SpriteLookup::Find(images[i]);
            if (!d.options_[i].image)
                f.Fail("optionImages", "no sprite '" + images[i] + "' (expected \"ATLAS#NAME\" of a loadable sprite atlas)");
        }
        // Comes last, since the value picks one of the options and the list has to be filled by
        // then.
        d.SetValueWithoutNotify(f.Int("value", 0));
    });
    r.Register<Scrollbar>("Scrollbar", [](Scrollbar& s, const SerializedFields& f) {
        ReadSelectable(s, f);
        f.Ref("targetGraphic", s.target_graphic_);
        f.Ref("handleRect", s.handle_rect_);
        s.SetDirection(EnumField(f, "direction", Scrollbar::Direction::LeftToRight, 4));
        // Size and step count go in before the value, so the value is applied to a bar that is
        // otherwise set up.
        s.SetSize(f.Float("size", 0.2f));
        s.SetNumberOfSteps(f.Int("numberOfSteps", 0));
        s.SetValueWithoutNotify(f.Float("value", 0));
    });
    r.Register<RectTransform>("RectTransform", [](RectTransform& t, const SerializedFields& f) {
        t.SetLocalScale(f.Vec3("localScale", Vector3::one()));
        // Written just when the field is present, unlike the scale above, so data without it
        // leaves the rotation as the component has it.
        if (f.Has("localEulerAngles")) t.SetLocalEulerAngles(f.Vec3("localEulerAngles"));
        // These fallbacks repeat the defaults in RectTransform itself. With both anchors at 0.5
        // their span is zero, so the size equals sizeDelta, 100 by 100, around the middle of the
        // parent.
        t.SetAnchorMin(f.Vec2("anchorMin", {0.5f, 0.5f}));
        t.SetAnchorMax(f.Vec2("anchorMax", {0.5f, 0.5f}));
        t.SetPivot(f.Vec2("pivot", {0.5f, 0.5f}));
        t.SetSizeDelta(f.Vec2("sizeDelta", {100, 100}));
        t.SetAnchoredPosition(f.Vec2("anchoredPosition"));
    });
    r.Register<Canvas>("Canvas", [](Canvas& c, const SerializedFields& f) {
        c.renderMode = EnumField(f, "renderMode", RenderMode::ScreenSpaceOverlay, 3);
        c.sortingOrder = f.Int("sortingOrder", 0);
        f.Ref("worldCamera", c.worldCamera);
    });
    // This kind and RectMask2D are registered without a reader, so no fields are read for them
    // here.
    r.Register<GraphicRaycaster>("GraphicRaycaster");
    r.Register<RectMask2D>("RectMask2D");
    r.Register<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, const SerializedFields& f) {
        g.SetAlpha(f.Float("alpha", 1));
        g.SetInteractable(f.Bool("interactable", true));
        g.SetBlocksRaycasts(f.Bool("blocksRaycasts", true));
        g.SetIgnoreParentGroups(f.Bool("ignoreParentGroups", false));
    });
    r.Register<Image>("Image", [](Image& i, const SerializedFields& f) {
        ReadGraphic(i, f);
        i.maskable = f.Bool("maskable", true);
        i.SetPreserveAspect(f.Bool("preserveAspect", false));
        // ---- sprites and image kinds ----
        if (f.Has("sprite")) {
            // A missing field leaves the sprite alone. A name that finds nothing is reported, but
            // an empty one is accepted and stands for no sprite.
            const std::string ref = f.String("sprite");
            auto sprite = SpriteLookup::Find(ref);
            if (!sprite && !ref.empty())
                f.Fail("sprite", "no sprite '" + ref + "' (expected \"ATLAS#NAME\" of a loadable sprite atlas)");
            i.SetSprite(std::move(sprite));
        }
        i.SetType(EnumField(f, "type", ImageType::Simple, 4));
        i.SetFillCenter(f.Bool("fillCenter", true));
        i.SetFillMethod(EnumField(f, "fillMethod", FillMethod::Radial360, 5));
        i.SetFillAmount(f.Float("fillAmount", 1));
        i.SetFillClockwise(f.Bool("fillClockwise", true));
        i.SetFillOrigin(f.Int("fillOrigin", 0));
    });
    r.Register<RawImage>("RawImage", [](RawImage& i, const SerializedFields& f) {
        ReadGraphic(i, f);
        i.maskable = f.Bool("maskable", true);
        // The four parts are passed on in order; the fallback 0, 0, 1, 1 covers the whole texture.
        const Vector4 uv = f.Vec4("uvRect", {0, 0, 1, 1});
        i.SetUvRect({uv.x, uv.y, uv.z, uv.w});
    });
    r.Register<Mask>("Mask", [](Mask& m, const SerializedFields& f) {
        m.SetShowMaskGraphic(f.Bool("showMaskGraphic", true));
        m.SetAlphaHitThreshold(f.Float("alphaHitThreshold", 0.5f));
    });
    // Shared by Shadow and Outline, which read the same three fields. Without data the effect is
    // black at half opacity.
    auto readShadow = [](Shadow& s, const SerializedFields& f) {
        s.SetEffectColor(f.ColorValue("effectColor", {0, 0, 0, 0.5f}));
        s.SetEffectDistance(f.Vec2("effectDistance", {1, -1}));
        s.SetUseGraphicAlpha(f.Bool("useGraphicAlpha", true));
    };
    r.Register<Shadow>("Shadow", readShadow);
    r.Register<Outline>("Outline", readShadow);
    r.Register<Text>("Text", [](Text& t, const SerializedFields& f) {
        ReadGraphic(t, f);
        t.maskable = f.Bool("maskable", true);
        t.SetText(f.String("text"));
        t.SetFontSize(f.Int("fontSize", 14));
        t.SetAlignment(EnumField(f, "alignment", TextAnchor::UpperLeft, 9));
        t.SetLineSpacing(f.Float("lineSpacing", 1));
        t.SetHorizontalOverflow(EnumField(f, "horizontalOverflow", HorizontalWrapMode::Wrap, 2));
        t.supportRichText = f.Bool("supportRichText", false);
    });
    r.Register<Selectable>("Selectable", [](Selectable& s, const SerializedFields& f) {
        ReadSelectable(s, f);
        f.Ref("targetGraphic", s.target_graphic_);
    });
    r.Register<Button>("Button", [](Button& b, const SerializedFields& f) {
        ReadSelectable(b, f);
        f.Ref("targetGraphic", b.target_graphic_);
    });
    r.Register<Toggle>("Toggle", [](Toggle& t, const SerializedFields& f) {
        ReadSelectable(t, f);
        f.Ref("targetGraphic", t.target_graphic_);
        t.SetIsOnWithoutNotify(f.Bool("isOn", false));
        f.Ref("graphic", t.graphic_);
    });
    r.Register<ScrollRect>("ScrollRect", [](ScrollRect& s, const SerializedFields& f) {
        // The references are stored directly, not through SetContent or the scrollbar setters. No
        // listener is added to the bars at this point; ScrollRect::OnEnable does that when it
        // finds a bar it has not hooked yet.
        f.Ref("content", s.content_);
        f.Ref("viewport", s.viewport_);
        // Slot 0 is the horizontal bar and slot 1 the vertical one, the same axis numbers
        // ScrollRect uses throughout.
        f.Ref("horizontalScrollbar", s.bars_[0]);
        f.Ref("verticalScrollbar", s.bars_[1]);
        s.horizontal = f.Bool("horizontal", true);
        s.vertical = f.Bool("vertical", true);
        s.movementType = EnumField(f, "movementType", ScrollRect::MovementType::Elastic, 3);
        s.elasticity = f.Float("elasticity", 0.1f);
        s.inertia = f.Bool("inertia", true);
        s.decelerationRate = f.Float("decelerationRate", 0.135f);
        s.scrollSensitivity = f.Float("scrollSensitivity", 1);
    });
    r.Register<ContentSizeFitter>("ContentSizeFitter", [](ContentSizeFitter& c, const SerializedFields& f) {
        c.SetHorizontalFit(EnumField(f, "horizontalFit", ContentSizeFitter::FitMode::Unconstrained, 3));
        c.SetVerticalFit(EnumField(f, "verticalFit", ContentSizeFitter::FitMode::Unconstrained, 3));
    });
    r.Register<EventSystem>("EventSystem", [](EventSystem& e, const SerializedFields& f) {
        f.Ref("firstSelectedGameObject", e.firstSelectedGameObject);
        e.pixelDragThreshold = f.Int("pixelDragThreshold", 10);
        e.sendNavigationEvents = f.Bool("sendNavigationEvents", true);
    });
    r.Register<Camera>("Camera", [](Camera& c, const SerializedFields& f) {
        // These flags start at 1, so EnumField, which counts from 0, does not fit and the range 1
        // to 4 is checked by hand.
        int flags = f.Int("clearFlags", static_cast<int>(CameraClearFlags::Skybox));
        if (flags < 1 || flags > 4) f.Fail("clearFlags", "expected a value from 1 to 4");
        c.clearFlags = static_cast<CameraClearFlags>(flags);
        // The fallback is the camera's own current colour, so the default stays defined in Camera.
        c.backgroundColor = f.ColorValue("backgroundColor", c.backgroundColor);
        c.depth = f.Float("depth", 0);
    });
    r.Register<BoxCollider>("BoxCollider", [](BoxCollider& b, const SerializedFields& f) {
        b.isTrigger = f.Bool("isTrigger", false);
        b.center = f.Vec3("center");
        // The default box has sides of 1, and the default sphere below, with radius 0.5, is just
        // as wide.
        b.size = f.Vec3("size", Vector3::one());
    });
    r.Register<SphereCollider>("SphereCollider", [](SphereCollider& s, const SerializedFields& f) {
        s.isTrigger = f.Bool("isTrigger", false);
        s.center = f.Vec3("center");
        s.radius = f.Float("radius", 0.5f);
    });
}

}  // namespace engine
