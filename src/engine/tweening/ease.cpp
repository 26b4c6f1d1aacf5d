#include "engine/tweening/ease.hpp"

#include <cmath>
#include <numbers>

namespace engine::tweening {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kBackOvershoot = 1.70158;

double OutBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5 / d; return n * t * t + 0.75; }
    if (t < 2.5 / d) { t -= 2.25 / d; return n * t * t + 0.9375; }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// The classic elastic curve: a sine of `period` (in units of the loop) under
// an exponential envelope; an amplitude above 1 shifts the phase so the curve
// still starts at 0.
double InElastic(double t, double amplitude, double period) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    double s;
    if (amplitude < 1) {
        amplitude = 1;
        s = period / 4;
    } else {
        s = period / (2 * kPi) * std::asin(1 / amplitude);
    }
    t -= 1;
    return -(amplitude * std::pow(2, 10 * t) * std::sin((t - s) * 2 * kPi / period));
}

// A triangle wave: up, down, up... ending up, `count` peaks in all. `shape`
// eases each rise and fall; `decay` (-1 to 1) lowers (or raises) the later
// peaks toward the end.
template <class Shape>
double Flash(double t, double count, double decay, Shape shape) {
    const int peaks = std::isnan(count) ? 3 : std::max(1, static_cast<int>(std::lround(count)));
    if (std::isnan(decay)) decay = 0;
    decay = std::clamp(decay, -1.0, 1.0);
    const int segments = 2 * peaks - 1;
    if (t >= 1) return 1;
    const double u = t * segments;
    const int k = static_cast<int>(u);
    const double f = shape(u - k);
    const double v = (k % 2 == 0) ? f : 1 - f;
    // The envelope reaches 1 again at the very end, so the tween ends on its value.
    const double envelope = 1 - decay * std::sin(t * kPi);
    return v * envelope;
}

double Pick(double v, double fallback) { return std::isnan(v) ? fallback : v; }
}  // namespace

double Evaluate(const EaseSpec& spec, double t, Ease fallback) {
    if (spec.ease == Ease::INTERNAL_Custom && spec.custom) return spec.custom(t < 0 ? 0 : (t > 1 ? 1 : t));
    return Evaluate(spec.ease, t, spec.overshootOrAmplitude, spec.period, fallback);
}

double Evaluate(Ease ease, double t, double a, double period, Ease fallback) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    if (ease == Ease::Unset) ease = fallback;
    // Every standard curve starts and ends exactly on its values, so a
    // finished tween sits exactly on its end value.
    if (ease != Ease::INTERNAL_Custom && ease != Ease::INTERNAL_Zero && (t == 0 || t == 1)) return t;
    switch (ease) {
    case Ease::Unset:
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3);
    case Ease::InOutCubic: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    case Ease::InQuart: return std::pow(t, 4);
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4);
    case Ease::InOutQuart: return t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2;
    case Ease::InQuint: return std::pow(t, 5);
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5);
    case Ease::InOutQuint: return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2;
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2, -10 * t);
    case Ease::InOutExpo:
        if (t == 0 || t == 1) return t;
        return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
        return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
    case Ease::InElastic: return InElastic(t, Pick(a, 1), Pick(period, 0.3));
    case Ease::OutElastic: return 1 - InElastic(1 - t, Pick(a, 1), Pick(period, 0.3));
    case Ease::InOutElastic: {
        const double amp = Pick(a, 1), p = Pick(period, 0.45);
        // The in curve over the first half and the out curve over the second,
        // each on the doubled time.
        return t < 0.5 ? InElastic(2 * t, amp, p) / 2 : 1 - InElastic(2 - 2 * t, amp, p) / 2;
    }
    case Ease::InBack: {
        const double s = Pick(a, kBackOvershoot);
        return (s + 1) * t * t * t - s * t * t;
    }
    case Ease::OutBack: {
        const double s = Pick(a, kBackOvershoot), u = t - 1;
        return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
        const double s = Pick(a, kBackOvershoot) * 1.525;
        return t < 0.5 ? (std::pow(2 * t, 2) * ((s + 1) * 2 * t - s)) / 2
                       : (std::pow(2 * t - 2, 2) * ((s + 1) * (t * 2 - 2) + s) + 2) / 2;
    }
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::Flash: return Flash(t, a, period, [](double f) { return f; });
    case Ease::InFlash: return Flash(t, a, period, [](double f) { return f * f; });
    case Ease::OutFlash: return Flash(t, a, period, [](double f) { return 1 - (1 - f) * (1 - f); });
    case Ease::InOutFlash:
        return Flash(t, a, period, [](double f) { return f < 0.5 ? 2 * f * f : 1 - std::pow(-2 * f + 2, 2) / 2; });
    case Ease::INTERNAL_Zero: return 1;
    case Ease::INTERNAL_Custom: return t;
    }
    return t;
}

}  // namespace engine::tweening
