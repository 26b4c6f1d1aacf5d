#pragma once
// A colour gradient over 0..1: colour keys and alpha keys, each sorted by
// time, evaluated separately and joined. Before the first key the first
// key's value holds, after the last key the last's.
#include <vector>

#include "engine/math.hpp"

namespace engine {

struct GradientColorKey {
    Color color;
    float time = 0;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};

enum class GradientMode : int { Blend = 0, Fixed = 1 };

class Gradient {
public:
    // White, opaque: one white key at 0 and 1, alpha 1 at 0 and 1.
    Gradient();
    const std::vector<GradientColorKey>& colorKeys() const { return color_keys_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alpha_keys_; }
    // Keys are kept sorted by time; empty lists fall back to white / opaque.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    GradientMode mode = GradientMode::Blend;

    // Blend interpolates between the neighbouring keys; Fixed takes the first
    // key at or after `time`.
    Color Evaluate(float time) const;
    bool operator==(const Gradient&) const;

private:
    std::vector<GradientColorKey> color_keys_;
    std::vector<GradientAlphaKey> alpha_keys_;
};

}  // namespace engine
