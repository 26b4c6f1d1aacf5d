// Automatic layout and canvas scaling for scripts, under "Engine.": the
// layout groups, LayoutElement, AspectRatioFitter, CanvasScaler and the
// rebuilder. Enumerations are integers checked on the way in.
#include "bindings/engine_ui_support.hpp"
#include "engine/ui/aspect_ratio_fitter.hpp"
#include "engine/ui/canvas_scaler.hpp"
#include "engine/ui/grid_layout_group.hpp"
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"
#include "engine/ui/layout_element.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/layout_utility.hpp"
#include "engine/ui/rect_transform.hpp"
#include "lua/class_builder.hpp"

namespace {

using engine::AspectRatioFitter;
using engine::CanvasScaler;
using engine::GridLayoutGroup;
using engine::HorizontalOrVerticalLayoutGroup;
using engine::LayoutElement;
using engine::LayoutGroup;
using engine::RectOffset;
using ferlow_bindings::EnumArg;

// An empty tag: FERLOW_LUA_CLASS needs a C++ type for each published table, and the table made for
// this one holds only static functions. It is published as Engine.LayoutRebuilder, and carries the
// size queries as well as the rebuild calls.
struct LayoutUtilityStatics {};

}  // namespace

FERLOW_LUA_CLASS(RectOffset, "Engine.RectOffset") {
    c.Constructor<>().Constructor<int, int, int, int>();
    // The four sides are bound straight to the data members, while horizontal and vertical below
    // have no setter and change only through the sides.
    c.Field<&RectOffset::left>("left").Field<&RectOffset::right>("right");
    c.Field<&RectOffset::top>("top").Field<&RectOffset::bottom>("bottom");
    c.Property<&RectOffset::horizontal>("horizontal").Property<&RectOffset::vertical>("vertical");
}

FERLOW_LUA_CLASS(LayoutGroup, "Engine.LayoutGroup") {
    c.Base<engine::Behaviour>();
    // The getter returns a copy of the offset. Setting left on what a script reads from padding
    // changes that copy alone; the script has to assign the whole offset back, which goes through
    // SetPadding.
    c.Property<[](const LayoutGroup& g) { return g.padding(); },
               [](LayoutGroup& g, const RectOffset& p) { g.SetPadding(p); }>("padding");
    // TextAnchor has nine values here, so 0 to 8 pass and 9 throws "childAlignment must be 0 to
    // 8". This class publishes no named constants for them, so scripts pass the number.
    c.Property<[](const LayoutGroup& g) { return static_cast<int>(g.childAlignment()); },
               [](LayoutGroup& g, int a) { g.SetChildAlignment(EnumArg<engine::TextAnchor>(a, 9, "childAlignment")); }>(
        "childAlignment");
    // These six sizes have getters only: a script can read what the group reports but cannot
    // assign it.
    c.Property<&LayoutGroup::minWidth>("minWidth").Property<&LayoutGroup::preferredWidth>("preferredWidth");
    c.Property<&LayoutGroup::flexibleWidth>("flexibleWidth").Property<&LayoutGroup::minHeight>("minHeight");
    c.Property<&LayoutGroup::preferredHeight>("preferredHeight");
    c.Property<&LayoutGroup::flexibleHeight>("flexibleHeight");
    c.Method<&LayoutGroup::SetDirty>("SetDirty");
}

FERLOW_LUA_CLASS(HorizontalOrVerticalLayoutGroup, "Engine.HorizontalOrVerticalLayoutGroup") {
    using G = HorizontalOrVerticalLayoutGroup;
    // Naming LayoutGroup as the base links this class to padding, childAlignment and the size
    // properties, which are published there and not repeated here.
    c.Base<LayoutGroup>();
    c.Property<&G::spacing, &G::SetSpacing>("spacing");
    c.Property<&G::childForceExpandWidth, &G::SetChildForceExpandWidth>("childForceExpandWidth");
    c.Property<&G::childForceExpandHeight, &G::SetChildForceExpandHeight>("childForceExpandHeight");
    c.Property<&G::childControlWidth, &G::SetChildControlWidth>("childControlWidth");
    c.Property<&G::childControlHeight, &G::SetChildControlHeight>("childControlHeight");
    c.Property<&G::reverseArrangement, &G::SetReverseArrangement>("reverseArrangement");
}

// Adds no members of its own; it exists so that the concrete C++ type has a script name and is
// tied to the shared row and column properties through its base.
FERLOW_LUA_CLASS(engine::HorizontalLayoutGroup, "Engine.HorizontalLayoutGroup") {
    c.Base<HorizontalOrVerticalLayoutGroup>();
}

FERLOW_LUA_CLASS(engine::VerticalLayoutGroup, "Engine.VerticalLayoutGroup") {
    c.Base<HorizontalOrVerticalLayoutGroup>();
}

FERLOW_LUA_CLASS(GridLayoutGroup, "Engine.GridLayoutGroup") {
    using G = GridLayoutGroup;
    c.Base<LayoutGroup>();
    c.Property<&G::cellSize, &G::SetCellSize>("cellSize");
    c.Property<&G::spacing, &G::SetSpacing>("spacing");
    // The three enumerations of the grid have different sizes: startCorner takes 0 to 3, startAxis
    // 0 to 1 and constraint 0 to 2. Each count must match its own enumeration.
    c.Property<[](const G& g) { return static_cast<int>(g.startCorner()); },
               [](G& g, int v) { g.SetStartCorner(EnumArg<G::Corner>(v, 4, "startCorner")); }>("startCorner");
    c.Property<[](const G& g) { return static_cast<int>(g.startAxis()); },
               [](G& g, int v) { g.SetStartAxis(EnumArg<G::Axis>(v, 2, "startAxis")); }>("startAxis");
    c.Property<[](const G& g) { return static_cast<int>(g.constraint()); },
               [](G& g, int v) { g.SetConstraint(EnumArg<G::Constraint>(v, 3, "constraint")); }>("constraint");
    c.Property<&G::constraintCount, &G::SetConstraintCount>("constraintCount");
    // Constants of three enumerations share this table, so UpperLeft, Horizontal and Flexible are
    // all 0. A mix-up is caught only when the number is out of range: FixedRowCount (2) throws
    // when given to startAxis, but startCorner takes it as LowerLeft.
    c.Constant("UpperLeft", 0).Constant("UpperRight", 1).Constant("LowerLeft", 2).Constant("LowerRight", 3);
    c.Constant("Horizontal", 0).Constant("Vertical", 1);
    c.Constant("Flexible", 0).Constant("FixedColumnCount", 1).Constant("FixedRowCount", 2);
}

FERLOW_LUA_CLASS(LayoutElement, "Engine.LayoutElement") {
    using E = LayoutElement;
    c.Base<engine::Behaviour>();
    // Each property of this class is written through the element's own Set method. The binding
    // adds no range check, so the limits are whatever those setters apply.
    c.Property<&E::ignoreLayout, &E::SetIgnoreLayout>("ignoreLayout");
    c.Property<&E::minWidth, &E::SetMinWidth>("minWidth");
    c.Property<&E::minHeight, &E::SetMinHeight>("minHeight");
    c.Property<&E::preferredWidth, &E::SetPreferredWidth>("preferredWidth");
    c.Property<&E::preferredHeight, &E::SetPreferredHeight>("preferredHeight");
    c.Property<&E::flexibleWidth, &E::SetFlexibleWidth>("flexibleWidth");
    c.Property<&E::flexibleHeight, &E::SetFlexibleHeight>("flexibleHeight");
    c.Property<&E::layoutPriority, &E::SetLayoutPriority>("layoutPriority");
}

FERLOW_LUA_CLASS(AspectRatioFitter, "Engine.AspectRatioFitter") {
    using A = AspectRatioFitter;
    c.Base<engine::Behaviour>();
    // Five modes, None (0) to EnvelopeParent (4). The constants below must keep the enumerators'
    // values, as the number is cast without a lookup.
    c.Property<[](const A& a) { return static_cast<int>(a.aspectMode()); },
               [](A& a, int m) { a.SetAspectMode(EnumArg<A::AspectMode>(m, 5, "aspectMode")); }>("aspectMode");
    c.Property<&A::aspectRatio, &A::SetAspectRatio>("aspectRatio");
    c.Constant("None", 0).Constant("WidthControlsHeight", 1).Constant("HeightControlsWidth", 2);
    c.Constant("FitInParent", 3).Constant("EnvelopeParent", 4);
}

FERLOW_LUA_CLASS(CanvasScaler, "Engine.CanvasScaler") {
    using S = CanvasScaler;
    c.Base<engine::Behaviour>();
    // uiScaleMode is a plain data member, so the checked number is stored directly and no setter
    // runs. EnumArg throws before the assignment takes place, so a bad number leaves the old mode
    // in force.
    c.Property<[](const S& s) { return static_cast<int>(s.uiScaleMode); },
               [](S& s, int m) { s.uiScaleMode = EnumArg<S::ScaleMode>(m, 3, "uiScaleMode"); }>("uiScaleMode");
    // Bound to the member itself, as are the other fields of this class: no code of the scaler
    // runs when a script accesses it.
    c.Field<&S::scaleFactor>("scaleFactor");
    c.Field<&S::referenceResolution>("referenceResolution");
    c.Property<[](const S& s) { return static_cast<int>(s.screenMatchMode); },
               [](S& s, int m) { s.screenMatchMode = EnumArg<S::ScreenMatchMode>(m, 3, "screenMatchMode"); }>(
        "screenMatchMode");
    c.Field<&S::matchWidthOrHeight>("matchWidthOrHeight");
    // Five units, so 0 (Centimeters) to 4 (Picas) pass.
    c.Property<[](const S& s) { return static_cast<int>(s.physicalUnit); },
               [](S& s, int u) { s.physicalUnit = EnumArg<S::Unit>(u, 5, "physicalUnit"); }>("physicalUnit");
    c.Field<&S::fallbackScreenDPI>("fallbackScreenDPI");
    c.Method<&S::ScaleFactorFor>("ScaleFactorFor");
    // Three enumerations share these names, and 1 stands for ScaleWithScreenSize, Expand and
    // Millimeters alike. A constant has meaning only together with the property it is assigned to.
    c.Constant("ConstantPixelSize", 0).Constant("ScaleWithScreenSize", 1).Constant("ConstantPhysicalSize", 2);
    c.Constant("MatchWidthOrHeight", 0).Constant("Expand", 1).Constant("Shrink", 2);
    c.Constant("Centimeters", 0).Constant("Millimeters", 1).Constant("Inches", 2).Constant("Points", 3);
    c.Constant("Picas", 4);
}

FERLOW_LUA_CLASS(LayoutUtilityStatics, "Engine.LayoutRebuilder") {
    // The pointer is passed on as it comes, null included; the other functions of this table check
    // for null first.
    c.Static<[](engine::RectTransform* rt) { engine::LayoutRebuilder::MarkLayoutForRebuild(rt); }>(
        "MarkLayoutForRebuild");
    c.Static<[](engine::RectTransform* rt) {
        // The error names layoutRoot, while the size queries below name their parameter rect.
        if (!rt) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'layoutRoot')");
        engine::ForceRebuildLayoutImmediate(rt);
    }>("ForceRebuildLayoutImmediate");
    c.Static<[](engine::RectTransform* rt, int axis) {
        // The check has to come before the call, since the query takes a reference and
        // dereferencing a null pointer is undefined behaviour.
        if (!rt) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rect')");
        // EnumArg<int> is used only for its range check, as the cast from int to int changes
        // nothing. Axis 0 and 1 pass; 2 throws "axis must be 0 to 1".
        return engine::LayoutUtility::GetPreferredSize(*rt, EnumArg<int>(axis, 2, "axis"));
    }>("GetPreferredSize");
    c.Static<[](engine::RectTransform* rt, int axis) {
        if (!rt) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rect')");
        return engine::LayoutUtility::GetMinSize(*rt, EnumArg<int>(axis, 2, "axis"));
    }>("GetMinSize");
    // The same order as in the two queries above: null is rejected first, then the axis, so a call
    // with both wrong reports the null.
    c.Static<[](engine::RectTransform* rt, int axis) {
        if (!rt) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'rect')");
        return engine::LayoutUtility::GetFlexibleSize(*rt, EnumArg<int>(axis, 2, "axis"));
    }>("GetFlexibleSize");
}
