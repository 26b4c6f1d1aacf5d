#pragma once
// Scales a root canvas so one layout fits many screens. The canvas is laid
// out in reference units: its rectangle is the target's size divided by the
// scale factor and its transform scales by it, so children sized in those
// units cover the same share of any screen.
//  - ConstantPixelSize: `scaleFactor` (1: a unit is a pixel).
//  - ScaleWithScreenSize: against `referenceResolution`; Expand or Shrink
//    keeps the whole reference area inside or over the screen, and
//    MatchWidthOrHeight blends the width ratio (match 0) and the height
//    ratio (match 1) logarithmically, so 0.5 is their geometric mean.
//  - ConstantPhysicalSize: a unit is a fixed length (`physicalUnit`) at the
//    screen's dots per inch; this host knows no DPI of its screens and uses
//    `fallbackScreenDPI`.
#include "engine/math.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class CanvasScaler : public Cloneable<CanvasScaler, UIBehaviour> {
public:
    enum class ScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode : int { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    enum class Unit : int { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

    const char* TypeName() const override { return "CanvasScaler"; }

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;
    Unit physicalUnit = Unit::Points;
    float fallbackScreenDPI = 96;

    // The scale for a target of width × height pixels; always above 0
    // (degenerate settings read 1).
    float ScaleFactorFor(int width, int height) const;
};

}  // namespace engine
