/*
 * Draws indexed triangles into small pixel buffers and checks coverage, blending, texture sampling
 * and the handling of bad input. A Canvas owns the pixels and lends them to DrawTriangles as a
 * target; the tests then read the buffer directly. A pixel holds red in its lowest byte, blue in
 * the third and alpha in the top one, with colours premultiplied by alpha. Quads are drawn as two
 * triangles that share the edge between corners 0 and 2.
 */
#include "engine/render/rasterizer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace {

using engine::raster::Vertex;

struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    // Starts out as all zeros, which Covered relies on to tell drawn pixels from untouched ones.
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), 0) {}
    // Lends a pointer into px without giving up ownership, so the Canvas must outlive the target
    // and px must not be resized meanwhile.
    engine::raster::Target target() { return {px.data(), w, h, 0, 0, w, h}; }
    uint32_t alpha(int x, int y) const { return px[static_cast<size_t>(y * w + x)] >> 24; }
    // Counts pixels that are not zero, whatever their colour, so even a faint one counts as
    // covered.
    int Covered() const {
        int n = 0;
        for (auto p : px) n += p != 0;
        return n;
    }
};

// Sets position and alpha only; colour and texture coordinates keep the defaults of Vertex until a
// test changes them.
Vertex V(float x, float y, uint8_t a = 255) {
    Vertex v;
    v.x = x, v.y = y, v.a = a;
    return v;
}

TEST(Rasterizer, TwoTrianglesSharingAnEdgeBlendEachPixelOnce) {
    // A skewed quad (not a rectangle) at half alpha: a double-drawn diagonal
    // would show as alpha 191 instead of 128.
    Canvas c(32, 32);
    Vertex v[4] = {V(2.3f, 3.1f, 128), V(28.7f, 1.9f, 128), V(30.2f, 29.4f, 128), V(1.1f, 27.6f, 128)};
    int idx[6] = {0, 1, 2, 2, 3, 0};
    engine::raster::DrawTriangles(c.target(), v, 4, idx, 6, nullptr);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t a = c.alpha(x, y);
            ASSERT_TRUE(a == 0 || a == 128) << x << "," << y << " alpha " << a;
        }
    // The quad's area is about 721 pixels and one of its triangles makes up about half of that, so
    // 600 cannot be reached if either triangle is missing.
    EXPECT_GT(c.Covered(), 600);
}

TEST(Rasterizer, RectanglesCoverThePixelsWhoseCentresTheyContainAndClip) {
    // Pixel centres lie at .5, and that decides each count. From 0.4 to 3.6 there are four
    // centres, 0.5 to 3.5, giving 4 * 4 = 16; from 0.6 to 3.4 only 1.5 and 2.5 remain, giving 4;
    // from 0.6 to 1.4 there is none. The rectangle from -10 to 2 keeps its 2 * 2 pixels inside the
    // canvas, as does the one from 6 to 30, and a width of zero covers nothing.
    struct Case {
        float x0, y0, x1, y1;
        int expected;
    } cases[] = {{0, 0, 4, 4, 16}, {0.4f, 0.4f, 3.6f, 3.6f, 16}, {0.6f, 0.6f, 3.4f, 3.4f, 4}, {0.6f, 0.6f, 1.4f, 1.4f, 0}, {-10, -10, 2, 2, 4},
                 {6, 6, 30, 30, 4}, {3, 3, 3, 9, 0}};
    for (auto k : cases) {
        Canvas c(8, 8);
        Vertex v[4] = {V(k.x0, k.y1), V(k.x0, k.y0), V(k.x1, k.y0), V(k.x1, k.y1)};
        int idx[6] = {0, 1, 2, 2, 3, 0};
        auto t = c.target();
        engine::raster::DrawTriangles(t, v, 4, idx, 6, nullptr);
        EXPECT_EQ(c.Covered(), k.expected) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    }
}

TEST(Rasterizer, PremultipliedOverBlending) {
    Canvas c(2, 1);
    Vertex v[4] = {V(0, 1), V(0, 0), V(2, 0), V(2, 1)};
    int idx[6] = {0, 1, 2, 2, 3, 0};
    for (auto& x : v) x.r = 255, x.g = 0, x.b = 0, x.a = 255;
    engine::raster::DrawTriangles(c.target(), v, 4, idx, 6, nullptr);
    // Vertex colours are passed unmultiplied: blue 255 at alpha 64 must arrive in the buffer as
    // 64.
    for (auto& x : v) x.r = 0, x.g = 0, x.b = 255, x.a = 64;
    engine::raster::DrawTriangles(c.target(), v, 4, idx, 6, nullptr);
    uint32_t p = c.px[0];
    EXPECT_EQ(p & 0xff, 191u);          // 255 * (1 - 64/255)
    EXPECT_EQ((p >> 16) & 0xff, 64u);   // premultiplied blue
    // 64 + 255 * (1 - 64/255) = 255, so drawing over an opaque pixel leaves it opaque.
    EXPECT_EQ(p >> 24, 255u);
}

TEST(Rasterizer, TexturesAreSampledWithVOneAtTheTopRow) {
    // 1 × 2 texture: top row red, bottom row blue.
    uint8_t tex[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    engine::raster::Texture t{tex, 1, 2};
    Canvas c(1, 2);
    Vertex v[4] = {V(0, 2), V(0, 0), V(1, 0), V(1, 2)};
    v[0].v = 0, v[1].v = 1, v[2].v = 1, v[3].v = 0;  // y down: v = 1 at the top (y = 0)
    v[2].u = v[3].u = 1;
    int idx[6] = {0, 1, 2, 2, 3, 0};
    engine::raster::DrawTriangles(c.target(), v, 4, idx, 6, &t);
    EXPECT_EQ(c.px[0] & 0xff, 255u);
    EXPECT_EQ((c.px[1] >> 16) & 0xff, 255u);
}

TEST(Rasterizer, WideTexturedRowsBlendEachTexelAsASinglePixelWould) {
    // A row of 11 texels drawn 1:1 (the wide-row path takes four pixels at a
    // time, the rest one by one) against each texel drawn alone onto a copy
    // of the same background pixel: white and tinted, every alpha kind.
    const uint8_t alphas[11] = {0, 255, 128, 1, 254, 64, 255, 0, 200, 17, 255};
    std::vector<uint8_t> texels;
    for (int i = 0; i < 11; ++i)
        texels.insert(texels.end(), {uint8_t(i * 23), uint8_t(255 - i * 19), uint8_t(i * 71 % 256), alphas[i]});
    auto background = [](int i) {
        // Alpha runs from 120 to 120 + 10 * 13 = 250 and so fits its byte. The other channels are
        // fractions of it, which keeps every background a valid premultiplied colour.
        const uint32_t a = 120 + static_cast<uint32_t>(i) * 13;
        return (a << 24) | ((a / 3) << 16) | ((a * static_cast<uint32_t>(i) / 11) << 8) | (a / 2);
    };
    // Fills a quad one row high and w wide that shows the whole texture, so a w equal to the
    // texture's width puts one texel on each pixel.
    auto quad = [](float w, uint8_t r, uint8_t g, uint8_t b, uint8_t a, Vertex (&v)[4]) {
        v[0] = V(0, 1), v[1] = V(0, 0), v[2] = V(w, 0), v[3] = V(w, 1);
        v[2].u = v[3].u = 1;
        v[0].v = 0, v[1].v = 1, v[2].v = 1, v[3].v = 0;
        for (auto& x : v) x.r = r, x.g = g, x.b = b, x.a = a;
    };
    int idx[6] = {0, 1, 2, 2, 3, 0};
    for (auto tint : {std::array<uint8_t, 4>{255, 255, 255, 255}, std::array<uint8_t, 4>{200, 90, 255, 160}}) {
        Canvas wide(11, 1);
        for (int i = 0; i < 11; ++i) wide.px[static_cast<size_t>(i)] = background(i);
        Vertex v[4];
        quad(11, tint[0], tint[1], tint[2], tint[3], v);
        engine::raster::Texture row{texels.data(), 11, 1};
        // Eleven pixels make two groups of four and a remainder of three, so this single call goes
        // through both ways of drawing.
        engine::raster::DrawTriangles(wide.target(), v, 4, idx, 6, &row);
        for (int i = 0; i < 11; ++i) {
            Canvas one(1, 1);
            one.px[0] = background(i);
            quad(1, tint[0], tint[1], tint[2], tint[3], v);
            engine::raster::Texture single{&texels[static_cast<size_t>(i) * 4], 1, 1};
            engine::raster::DrawTriangles(one.target(), v, 4, idx, 6, &single);
            // Compared bit for bit: both paths must round the same way, or the look of a texel
            // would depend on its position in the row.
            EXPECT_EQ(wide.px[static_cast<size_t>(i)], one.px[0]) << "texel " << i << ", tint alpha " << int(tint[3]);
        }
    }
}

TEST(Rasterizer, BadIndicesAreSkipped) {
    Canvas c(4, 4);
    Vertex v[3] = {V(0, 0), V(4, 0), V(0, 4)};
    // Index 7 lies beyond the three vertices. The first triangle must be dropped without ending
    // the call, since the second one is what covers pixels.
    int idx[6] = {0, 1, 7, 0, 1, 2};
    engine::raster::DrawTriangles(c.target(), v, 3, idx, 6, nullptr);
    EXPECT_GT(c.Covered(), 0);
}

TEST(Rasterizer, FarAwayAndNaNCoordinatesNeitherCrashNorSmear) {
    // Runs under the sanitizers too: huge values once overflowed the
    // fixed-point edge products, NaN once reached float-to-int casts.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Vertex v[4];
        // Bounds on the number of covered pixels out of 8 * 8 = 64. A shape around the whole
        // canvas must fill it and one far away must leave it empty; with a NaN corner the area is
        // undefined, so any count will do as long as the call returns.
        int coveredAtLeast, coveredAtMost;
    } cases[] = {
        {"triangle beyond 2^40", {V(-1e12f, -1e12f), V(1e12f, -1e12f), V(0, 1e12f), V(0, 0)}, 64, 64},
        {"NaN corner", {V(nan, 1), V(7, 1), V(7, 7), V(1, 7)}, 0, 64},
        {"infinite rectangle", {V(-inf, -inf), V(-inf, inf), V(inf, inf), V(inf, -inf)}, 64, 64},
        {"skewed quad far off", {V(3e9f, 3e9f), V(3e9f + 5, 3e9f + 1), V(3e9f + 6, 3e9f + 7), V(3e9f, 3e9f + 9)}, 0, 0},
    };
    for (auto& c : cases) {
        Canvas canvas(8, 8);
        for (auto& v : c.v) v.u = nan, v.v = inf;  // texture coordinates as bad as the positions
        // Opaque white and the only texel there is, so every pixel that gets drawn is non-zero and
        // shows up in Covered.
        uint8_t texel[4] = {255, 255, 255, 255};
        engine::raster::Texture tex{texel, 1, 1};
        int idx[6] = {0, 1, 2, 2, 3, 0};
        engine::raster::DrawTriangles(canvas.target(), c.v, 4, idx, 6, &tex);
        EXPECT_GE(canvas.Covered(), c.coveredAtLeast) << c.name;
        EXPECT_LE(canvas.Covered(), c.coveredAtMost) << c.name;
    }
}

}  // namespace
