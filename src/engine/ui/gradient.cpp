/*
 * Holds two key lists that SetKeys leaves non-empty and sorted by time, and samples them at a
 * given time. The constructor goes through SetKeys too, so the evaluator can read the first and
 * last key without checking. Evaluate runs one search over each list with the shared mode.
 */
#include "engine/ui/gradient.hpp"

#include <algorithm>

namespace engine {

Gradient::Gradient() { SetKeys({}, {}); }

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    if (colorKeys.empty()) colorKeys = {{Color::white(), 0}, {Color::white(), 1}};
    if (alphaKeys.empty()) alphaKeys = {{1, 0}, {1, 1}};
    // Stable, so keys with equal times keep their given order: the first of them ends the blend on
    // the left, the last starts the one on the right, which makes a hard step.
    std::stable_sort(colorKeys.begin(), colorKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    color_keys_ = std::move(colorKeys);
    alpha_keys_ = std::move(alphaKeys);
}

namespace {
// Evaluates sorted keys of any value type with a lerp.
template <class Key, class Get, class Lerp>
auto EvaluateKeys(const std::vector<Key>& keys, float t, GradientMode mode, Get get, Lerp lerp) {
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].time) continue;
        if (mode == GradientMode::Fixed) return get(keys[i]);
        // With keys at 0.2 and 0.6, time 0.3 gives f = 0.1 / 0.4 = 0.25.
        float span = keys[i].time - keys[i - 1].time;
        float f = span > 0 ? (t - keys[i - 1].time) / span : 1.f;
        return lerp(get(keys[i - 1]), get(keys[i]), f);
    }
    return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float time) const {
    Color c = EvaluateKeys(
        color_keys_, time, mode, [](const GradientColorKey& k) { return k.color; },
        [](Color a, Color b, float f) { return Color::Lerp(a, b, f); });
    float a = EvaluateKeys(
        alpha_keys_, time, mode, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float x, float y, float f) { return mathf::Lerp(x, y, f); });
    // The alpha stored in the colour keys is dropped here.
    return {c.r, c.g, c.b, a};
}

bool Gradient::operator==(const Gradient& o) const {
    auto ck = [](auto& a, auto& b) { return a.color == b.color && a.time == b.time; };
    auto ak = [](auto& a, auto& b) { return a.alpha == b.alpha && a.time == b.time; };
    // Given both ends of each list, std::equal also finds lists of different length unequal.
    return mode == o.mode && std::equal(color_keys_.begin(), color_keys_.end(), o.color_keys_.begin(), o.color_keys_.end(), ck) &&
           std::equal(alpha_keys_.begin(), alpha_keys_.end(), o.alpha_keys_.begin(), o.alpha_keys_.end(), ak);
}

}  // namespace engine
