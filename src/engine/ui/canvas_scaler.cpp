/*
 * Turns the scaler's settings and a target size into one scale factor, which Canvas::LayoutFor
 * divides the pixel size by.
 */
#include "engine/ui/canvas_scaler.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float UnitsPerInch(CanvasScaler::Unit u) {
    switch (u) {
        case CanvasScaler::Unit::Centimeters: return 2.54f;
        case CanvasScaler::Unit::Millimeters: return 25.4f;
        case CanvasScaler::Unit::Inches: return 1;
        case CanvasScaler::Unit::Points: return 72;
        case CanvasScaler::Unit::Picas: return 6;
    }
    return 1;
}
}  // namespace

float CanvasScaler::ScaleFactorFor(int width, int height) const {
    float s = 1;
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize: s = scaleFactor; break;
        case ScaleMode::ScaleWithScreenSize: {
            // Breaking here keeps s at 1 and avoids dividing by zero or taking the logarithm of a
            // ratio that is not positive.
            if (width <= 0 || height <= 0 || !(referenceResolution.x > 0) || !(referenceResolution.y > 0)) break;
            float rw = static_cast<float>(width) / referenceResolution.x;
            float rh = static_cast<float>(height) / referenceResolution.y;
            switch (screenMatchMode) {
                case ScreenMatchMode::MatchWidthOrHeight: {
                    float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
                    // With rw = 2, rh = 0.5 and m = 0.5 the exponent is 0.5 - 0.5 = 0, so the
                    // scale is 1.
                    s = std::pow(2.f, std::log2(rw) * (1 - m) + std::log2(rh) * m);
                    break;
                }
                case ScreenMatchMode::Expand: s = std::min(rw, rh); break;
                case ScreenMatchMode::Shrink: s = std::max(rw, rh); break;
            }
            break;
        }
        // At 96 dots per inch and 72 points per inch a unit spans about 1.33 pixels.
        case ScaleMode::ConstantPhysicalSize: {
            // One canvas unit is one physical unit: dots per inch over units per inch.
            s = fallbackScreenDPI / UnitsPerInch(physicalUnit);
            break;
        }
    }
    // Zero, negative, infinite and NaN results all become 1, so callers can divide by the result.
    return std::isfinite(s) && s > 0 ? s : 1;
}

}  // namespace engine
