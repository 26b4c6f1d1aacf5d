// The software rasteriser on a 1280 × 720 frame: 500 textured UI quads and
// 2,000 glyph quads from a font atlas, the mix a busy game screen draws.
// The reported time per iteration is the time per frame, in ms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/texture_2d.hpp"
#include "engine/render/rasterizer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/font_face.hpp"
#include "raster_quads.hpp"

namespace {

using engine::raster::Vertex;
using ferlow_bench::AddQuad;

// Holds the geometry of one frame, built once and reused for each iteration. Quads and glyphs keep
// separate vertex and index lists because they are drawn in two calls with different textures.
struct Scene {
    std::vector<Vertex> quads, glyphs;
    std::vector<int> quad_idx, glyph_idx;
    std::vector<uint8_t> texture;
    std::shared_ptr<engine::FontFace> font = engine::FontFace::Default();
};

Scene& Build() {
    // The lambda runs on the first call only, and its local s hides the static one it initialises.
    // The fixed seed repeats the same layout from run to run.
    static Scene s = [] {
        Scene s;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> X(0, 1200), Y(0, 660), S(24, 96);
        s.texture = ferlow_bench::PatternTexture(64);
        // Positions reach 1200 and 660 and sizes 96, so a quad may extend past the frame, up to
        // 1296 by 756.
        for (int i = 0; i < 500; ++i) AddQuad(s.quads, s.quad_idx, X(rng), Y(rng), S(rng), S(rng), 0, 0, 1, 1);
        auto& atlas = s.font->Atlas(16);
        const float side = static_cast<float>(atlas.side());
        for (int i = 0; i < 2000; ++i) {
            // The 58 codes run from 'A' to 'z' (65 + 57 = 122), including the six signs between
            // 'Z' and 'a'.
            const auto& g = atlas.Glyph(U'A' + static_cast<char32_t>(i % 58));
            // At i = 1999, x is 99 * 12 + 20 = 1208 and the baseline y is 19 * 30 + 40 = 610.
            float x = static_cast<float>((i % 100) * 12 + 20), y = static_cast<float>((i / 100) * 30 + 40);
            AddQuad(s.glyphs, s.glyph_idx, x, y - static_cast<float>(g.top), static_cast<float>(g.width),
                    static_cast<float>(g.height), g.atlasX / side, 1 - (g.atlasY + g.height) / side,
                    (g.atlasX + g.width) / side, 1 - g.atlasY / side);
        }
        return s;
    }();
    return s;
}

void BM_RasteriseUiFrame1280x720(benchmark::State& state) {
    Scene& s = Build();
    engine::RenderTexture target(1280, 720);
    engine::raster::Target t{target.Pixels(), 1280, 720, 0, 0, 1280, 720};
    engine::raster::Texture quad_tex{s.texture.data(), 64, 64};
    // Build() must come first, so that the atlas already holds the glyphs when its pixel pointer
    // is taken.
    auto atlas_tex = s.font->Atlas(16).texture();
    engine::raster::Texture glyph_tex{atlas_tex->Pixels().data(), atlas_tex->width(), atlas_tex->height()};
    for (auto _ : state) {
        target.Clear(engine::Color{0.1f, 0.1f, 0.1f, 1});
        engine::raster::DrawTriangles(t, s.quads.data(), s.quads.size(), s.quad_idx.data(), s.quad_idx.size(), &quad_tex);
        engine::raster::DrawTriangles(t, s.glyphs.data(), s.glyphs.size(), s.glyph_idx.data(), s.glyph_idx.size(), &glyph_tex);
        benchmark::DoNotOptimize(target.Pixels());
    }
}

}  // namespace

BENCHMARK(BM_RasteriseUiFrame1280x720)->Unit(benchmark::kMillisecond);

// The first label of a font size: the size's glyph atlas is made and twelve
// glyphs are drawn into it (a fresh face each time, so nothing is cached).
void BM_FirstAtlasOfASize(benchmark::State& state) {
    std::ifstream in(engine::FontFace::DefaultFontPath(), std::ios::binary);
    // The extra parentheses stop this from being parsed as a function declaration. A file that
    // can't be opened yields an empty vector, caught below.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return state.SkipWithError("the default font file is missing");
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto face = std::make_unique<engine::FontFace>(bytes, "bench");
        state.ResumeTiming();
        auto& atlas = face->Atlas(size);
        for (char32_t c : U"Hello, world") benchmark::DoNotOptimize(atlas.Glyph(c));
        // Destroying the face, like constructing it, stays outside the timed part. The atlas
        // reference dies with it.
        state.PauseTiming();
        face.reset();
        state.ResumeTiming();
    }
    state.SetLabel("atlas made and 12 glyphs drawn, px " + std::to_string(size));
}
BENCHMARK(BM_FirstAtlasOfASize)->Arg(16)->Arg(48)->Arg(64)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
