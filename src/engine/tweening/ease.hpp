#pragma once
// Easing: maps the fraction of a tween's loop that has passed (0 to 1) to the
// fraction of the way from start to end value. Back curves overshoot, elastic
// curves oscillate around the end, bounce curves bounce off it; docs/tweening.md
// lists every formula.
#include <functional>

#include "engine/tween_enums.hpp"

namespace engine::tweening {

// A curve and its shape settings. NaN settings take the curve's own default:
// back overshoot 1.70158; elastic amplitude 1 and period 0.3 (0.45 for
// InOutElastic); flash count 3 and no decay.
struct EaseSpec {
    Ease ease = Ease::OutQuad;
    double overshootOrAmplitude = kDefault;
    double period = kDefault;
    // INTERNAL_Custom: the script's curve (linear without one).
    std::function<double(double)> custom;

    static constexpr double kDefault = __builtin_nan("");
};

// The eased fraction at `t` (clamped to [0, 1]). Unset eases as `fallback`.
double Evaluate(const EaseSpec& spec, double t, Ease fallback = Ease::OutQuad);
// The same for a built-in curve (INTERNAL_Custom: linear) and its settings.
double Evaluate(Ease ease, double t, double overshootOrAmplitude, double period, Ease fallback = Ease::OutQuad);

}  // namespace engine::tweening
