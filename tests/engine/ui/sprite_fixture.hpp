#pragma once
// Sprites for image tests, painted in code: a 12 × 12 "button" whose 3-pixel
// border has blue corners and red edges around a green middle, and a round
// "disc" (opaque inside a radius, transparent outside) for masks.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/assets/texture_2d.hpp"
#include "engine/math.hpp"
#include "engine/ui/sprite.hpp"

namespace ui_test {

inline constexpr engine::Color32 kBlue{0, 0, 255, 255}, kRedPx{255, 0, 0, 255}, kGreenPx{0, 255, 0, 255};

inline std::shared_ptr<engine::Texture2D> Painted(int w, int h, auto colourAt) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color32 c = colourAt(x, y);  // y counted from the top row
            uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return std::make_shared<engine::Texture2D>("painted", w, h, std::move(px));
}

inline std::shared_ptr<engine::Sprite> ButtonSprite() {
    auto tex = Painted(12, 12, [](int x, int y) {
        const bool edgeX = x < 3 || x >= 9, edgeY = y < 3 || y >= 9;
        return edgeX && edgeY ? kBlue : (edgeX || edgeY ? kRedPx : kGreenPx);
    });
    return std::make_shared<engine::Sprite>("button", tex, engine::Rect{0, 0, 12, 12}, engine::Vector2{0.5f, 0.5f},
                                            engine::Vector4{3, 3, 3, 3});
}

inline std::shared_ptr<engine::Sprite> DiscSprite(int size = 32) {
    auto tex = Painted(size, size, [size](int x, int y) {
        const float r = static_cast<float>(size) / 2, dx = static_cast<float>(x) + 0.5f - r,
                    dy = static_cast<float>(y) + 0.5f - r;
        return std::sqrt(dx * dx + dy * dy) <= r ? engine::Color32{255, 255, 255, 255} : engine::Color32{0, 0, 0, 0};
    });
    return engine::Sprite::Create(tex, "disc");
}

}  // namespace ui_test
