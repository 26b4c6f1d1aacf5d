// The software rasteriser beside cairo on the same 1280 × 720 scene (500
// textured image rectangles from one 64 × 64 texture and 2,000 DejaVu Sans
// glyphs at 16 px), one core each, and the rebuild of a 1,000-character
// TextSpacing label (the effect alone, and the label's whole mesh rebuild). BM_FrameVsCairo draws both in each iteration and
// reports ferlow_ms, cairo_ms and ratio (ferlow / cairo; the goal is ≤ 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/render/rasterizer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/scene.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/font_face.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "cairo_frame.hpp"
#include "raster_quads.hpp"
#include "ui/text_spacing.hpp"

namespace {

using engine::raster::Vertex;
using ferlow_bench::AddQuad;

// Draws one fixed scene with the engine's rasteriser and with cairo, and times how long a spaced
// text label takes to rebuild. A shared Scene supplies the rectangles, glyph positions and
// texture; FerlowFrame and CairoScene each convert what they can in their constructors, so their
// Draw methods repeat just the per-frame work. Draw must be given the same Scene as the
// constructor, because part of the data is read again there. The label benchmarks build a
// SpacedLabel instead and step its engine before they touch the mesh.
constexpr int kW = 1280, kH = 720, kTex = 64, kGlyphPx = 16;

struct Rect {
    float x, y, w, h;
};
struct GlyphPlace {
    char32_t c;
    float x, baseline;
};

// One scene, drawn by both renderers.
struct Scene {
    std::vector<Rect> images;
    std::vector<GlyphPlace> glyphs;
    std::vector<uint8_t> texture = ferlow_bench::PatternTexture(kTex);  // straight RGBA
    Scene() {
        // A fixed seed makes each run of a build draw the same rectangles.
        std::mt19937 rng(7);
        // Positions plus sizes can reach 1200 + 96 = 1296 and 660 + 96 = 756, past the 1280 x 720
        // target, so some rectangles may need clipping at the right and bottom edges.
        std::uniform_real_distribution<float> X(0, 1200), Y(0, 660), S(24, 96);
        // A braced list is evaluated left to right, so the random draws go to x, y, w and h in
        // that order.
        for (int i = 0; i < 500; ++i) images.push_back({X(rng), Y(rng), S(rng), S(rng)});
        // Lays out 20 rows of 100 glyphs, 12 px apart with 30 px between baselines; the last, i =
        // 1999, lands at x = 1208, baseline 610. The 58 codes run from 'A' to 'z', including the
        // six punctuation marks between the letter cases.
        for (int i = 0; i < 2000; ++i)
            glyphs.push_back({U'A' + static_cast<char32_t>(i % 58), static_cast<float>((i % 100) * 12 + 20),
                              static_cast<float>((i / 100) * 30 + 40)});
    }
};

Scene& TheScene() {
    // Built on the first call and then shared, so every benchmark here draws identical content.
    static Scene s;
    return s;
}

// ---------- ours ----------

struct FerlowFrame {
    // Images and glyphs keep separate lists because each DrawTriangles call takes a single
    // texture.
    std::vector<Vertex> quads, glyphs;
    std::vector<int> quadIdx, glyphIdx;
    std::shared_ptr<engine::FontFace> font = engine::FontFace::Default();
    engine::RenderTexture target{kW, kH};

    explicit FerlowFrame(const Scene& s) {
        for (const auto& r : s.images) AddQuad(quads, quadIdx, r.x, r.y, r.w, r.h, 0, 0, 1, 1);
        auto& atlas = font->Atlas(kGlyphPx);
        const float side = static_cast<float>(atlas.side());
        for (const auto& g : s.glyphs) {
            const auto& info = atlas.Glyph(g.c);
            // Subtracting top lifts the quad from the baseline: baseline 40 with top 12 starts at
            // y = 28. Atlas rows count downwards while v counts upwards, hence the 1 - terms. With
            // side 256, atlasY 32 and height 12, v runs from 1 - 44/256 = 0.828 to 1 - 32/256 =
            // 0.875.
            AddQuad(glyphs, glyphIdx, g.x + static_cast<float>(info.left), g.baseline - static_cast<float>(info.top),
                    static_cast<float>(info.width), static_cast<float>(info.height), info.atlasX / side,
                    1 - (info.atlasY + info.height) / side, (info.atlasX + info.width) / side, 1 - info.atlasY / side);
        }
    }

    void Draw(const Scene& s) {
        engine::raster::Target t{target.Pixels(), kW, kH, 0, 0, kW, kH};
        engine::raster::Texture quadTex{s.texture.data(), kTex, kTex};
        // The atlas lookup is repeated for each frame, so it counts towards the measured time.
        auto atlasTex = font->Atlas(kGlyphPx).texture();
        engine::raster::Texture glyphTex{atlasTex->Pixels().data(), atlasTex->width(), atlasTex->height()};
        target.Clear(engine::Color{0.1f, 0.1f, 0.1f, 1});
        // Images go first so that the glyphs land on top, the same order as in the cairo version.
        engine::raster::DrawTriangles(t, quads.data(), quads.size(), quadIdx.data(), quadIdx.size(), &quadTex);
        engine::raster::DrawTriangles(t, glyphs.data(), glyphs.size(), glyphIdx.data(), glyphIdx.size(), &glyphTex);
        benchmark::DoNotOptimize(target.Pixels());
    }
};

// ---------- cairo ----------

struct CairoScene : ferlow_bench::CairoFrame {
    std::vector<cairo_glyph_t> glyphs;

    // The base class is constructed before this body runs, so face is ready for the index lookups.
    // Doing them here keeps them out of Draw.
    explicit CairoScene(const Scene& s) : ferlow_bench::CairoFrame(kW, kH, kGlyphPx, s.texture, kTex, kTex) {
        for (const auto& g : s.glyphs)
            glyphs.push_back({FT_Get_Char_Index(face, g.c), static_cast<double>(g.x), static_cast<double>(g.baseline)});
    }

    void Draw(const Scene& s) {
        Clear();
        for (const auto& r : s.images) {
            cairo_matrix_t m;  // pattern space: the texture stretched over the rectangle
            // The matrix maps user space to pattern space, and the translation added next applies
            // before this scale. For x = 100 and w = 32 the scale is 2, so user x 116 becomes (116
            // - 100) * 2 = 32, the middle of the texture.
            cairo_matrix_init_scale(&m, kTex / r.w, kTex / r.h);
            cairo_matrix_translate(&m, -r.x, -r.y);
            cairo_pattern_set_matrix(pattern, &m);
            cairo_set_source(cr, pattern);
            cairo_rectangle(cr, r.x, r.y, r.w, r.h);
            // Filling also clears the current path, so rectangles do not accumulate from one pass
            // to the next.
            cairo_fill(cr);
        }
        // Replaces the image pattern as the source; otherwise the glyphs would be painted with the
        // last rectangle's texture.
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        // Completes any pending drawing before the pixels are accessed directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
};

void BM_FerlowUiFrame1280x720(benchmark::State& state) {
    Scene& s = TheScene();
    FerlowFrame f(s);
    for (auto _ : state) f.Draw(s);
}

void BM_CairoUiFrame1280x720(benchmark::State& state) {
    Scene& s = TheScene();
    CairoScene c(s);
    for (auto _ : state) c.Draw(s);
}

// Alternates the two renderers within each iteration, so slow drift in machine speed affects both
// sums alike.
void BM_FrameVsCairo(benchmark::State& state) {
    Scene& s = TheScene();
    FerlowFrame f(s);
    CairoScene c(s);
    f.Draw(s);  // warm both glyph caches
    c.Draw(s);
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        f.Draw(s);
        auto t1 = Clock::now();
        c.Draw(s);
        auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ferlow_ms"] = ours / n;
    state.counters["cairo_ms"] = theirs / n;
    // Both sums cover the same iterations, so their ratio equals the ratio of the means: 30 ms
    // against 40 ms gives 0.75. A zero cairo time yields 0 instead of a division by zero.
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

// ---------- TextSpacing ----------

// A canvas holding one centred 1200 x 700 label of 1,000 characters, a line
// feed every 50, as the TextSpacing benchmarks rebuild it.
struct SpacedLabel {
    // Members are initialised in declaration order, so screen must stay above eng for the
    // resolution to be set first. For the same reason scene has to follow eng.
    struct ScreenSize {
        ScreenSize() { engine::Screen::SetResolution(kW, kH); }  // before the engine starts
    } screen;
    engine::Engine eng;
    std::shared_ptr<engine::Scene> scene = eng.CreateScene("bench");
    std::shared_ptr<engine::GameObject> canvasGo, label;
    engine::Text* text = nullptr;

    SpacedLabel() {
        canvasGo = engine::GameObject::CreateWith<engine::RectTransform>("Canvas", scene.get());
        canvasGo->AddComponent<engine::Canvas>();
        label = engine::GameObject::CreateWith<engine::RectTransform>("label");
        auto* rt = static_cast<engine::RectTransform*>(label->transform());
        rt->SetParent(canvasGo->transform(), false);
        rt->SetSizeDelta({1200, 700});
        text = label->AddComponent<engine::Text>().get();
        std::string body;
        // Gives 20 lines of 49 letters, each ended by a line feed. The alphabet runs on across
        // lines: i = 50 gives 'a' + 24, so the second line starts with 'y'.
        for (int i = 0; i < 1000; ++i) body += (i % 50 == 49) ? '\n' : static_cast<char>('a' + i % 26);
        text->SetText(body);
        text->SetAlignment(engine::TextAnchor::MiddleCenter);
    }
};

void BM_TextSpacingRebuild1000Chars(benchmark::State& state) {
    SpacedLabel l;
    auto* spacing = l.label->AddComponent<Script::TextSpacing>().get();
    // Switched off for the first Step, so the label goes through its first frame without the
    // effect.
    spacing->SetEnabled(false);
    l.eng.Step();
    spacing->SetEnabled(true);
    l.eng.Step();
    const engine::UIMesh built = l.text->mesh();
    for (auto _ : state) {
        // Each pass starts from a fresh helper over the same const mesh, so spacing is not applied
        // on top of an earlier pass's result. Constructing the helper is part of the timed work.
        engine::VertexHelper vh(built);
        spacing->ModifyMesh(vh);
        benchmark::DoNotOptimize(vh.Vertices().data());
    }
    state.SetLabel("us per ModifyMesh");
}

// The whole rebuild the UI pass makes: the label's glyph quads, then the
// spacing over them.
void BM_TextSpacingLabelRebuild1000Chars(benchmark::State& state) {
    SpacedLabel l;
    // Set before the first Step, so the label already has its spacing when the engine first runs.
    l.label->AddComponent<Script::TextSpacing>()->Spacing = 2;
    l.eng.Step();
    for (auto _ : state) {
        // Marked dirty on every pass, since a label with no changes could leave Rebuild nothing to
        // do.
        l.text->SetVerticesDirty();
        l.text->Rebuild();
        benchmark::DoNotOptimize(l.text->mesh().vertices.data());
    }
    state.SetLabel("us per label rebuild");
}

}  // namespace

BENCHMARK(BM_FerlowUiFrame1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoUiFrame1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameVsCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextSpacingRebuild1000Chars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextSpacingLabelRebuild1000Chars)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
