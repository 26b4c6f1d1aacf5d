// A 1280 × 720 frame of 300 nine-slice sprites from one atlas and 2,000
// glyphs (20 labels of 100 DejaVu Sans characters at 16 px), drawn by ours
// (the real frame path: Image components of type Sliced and Text labels on a
// canvas, rendered by a camera into a render texture) and by cairo (each
// sprite as its nine pattern-filled rectangles with the nearest filter, the
// glyphs at the very positions our labels put them) in the same run.
// BM_SlicedFrameVsCairo reports ferlow_ms, cairo_ms and ratio (ours / cairo;
// the goal is ≤ 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/scene.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/font_face.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/text.hpp"
#include "cairo_frame.hpp"
#include "raster_quads.hpp"

namespace {

// The atlas is two sprites wide and two high (2 * 64 = 128). A border of 12 on each side leaves a
// 64 - 24 = 40 pixel centre to stretch.
constexpr int kW = 1280, kH = 720, kAtlas = 128, kSprite = 64, kBorder = 12, kGlyphPx = 16;

struct Placed {
    float x, y, w, h;  // y down, screen pixels
    int sprite;        // 0..3: the atlas quadrant
};

// The input both renderers share, so that they draw the same sprites. The labels reach cairo
// indirectly, as glyph positions read back from our meshes.
struct Scene {
    std::vector<Placed> sprites;
    std::vector<std::string> labels;
    std::vector<uint8_t> atlas = ferlow_bench::PatternTexture(kAtlas);
    Scene() {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> X(0, 1180), Y(0, 640), S(40, 160);
        for (int i = 0; i < 300; ++i) {
            // Heights come out at about 24 to 96, and the max keeps them at no less than two
            // borders (24), so the top and bottom slices never overlap. Widths start at 40, which
            // leaves room for both side borders.
            const float w = S(rng), h = S(rng) * 0.6f;
            sprites.push_back({X(rng), Y(rng), w, std::max(h, 2.f * kBorder), i % 4});
        }
        for (int l = 0; l < 20; ++l) {
            std::string t;
            // Even positions give capitals and odd ones small letters: in label 0, i = 30 gives
            // 'A' + 4 = 'E' and i = 57 gives 'A' + 5 + 32 = 'f'. There are no spaces, so each
            // character has a visible glyph to compare.
            for (int i = 0; i < 100; ++i) t += static_cast<char>('A' + (l * 7 + i) % 58 % 26 + (i % 2 ? 32 : 0));
            labels.push_back(t);
        }
    }
};

struct GlyphAt {
    unsigned index;
    double x, y;
};

struct Ours {
    // Members are initialised in declaration order, so the resolution is set before the engine
    // below is constructed. Keep this member first.
    struct ScreenSize {
        ScreenSize() { engine::Screen::SetResolution(kW, kH); }
    } screen;
    engine::Engine eng;
    std::shared_ptr<engine::Scene> scene = eng.CreateScene("bench");
    std::shared_ptr<engine::Texture2D> atlas;
    engine::Camera* camera = nullptr;
    std::shared_ptr<engine::RenderTexture> target = std::make_shared<engine::RenderTexture>(kW, kH);
    std::vector<engine::Text*> texts;

    // Puts a UI object under the canvas from a top-left position with y down. Anchors and pivot
    // sit at the bottom left, so the y passed on is the distance from the canvas bottom to the
    // rectangle's lower edge: yDown = 40 and h = 30 give 720 - 40 - 30 = 650. The returned pointer
    // doesn't own the object.
    engine::GameObject* Place(engine::GameObject* canvas, float x, float yDown, float w, float h) {
        auto go = engine::GameObject::CreateWith<engine::RectTransform>("ui");
        auto* rt = static_cast<engine::RectTransform*>(go->transform());
        rt->SetParent(canvas->transform(), false);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({w, h});
        rt->SetAnchoredPosition({x, static_cast<float>(kH) - yDown - h});
        return go.get();
    }

    explicit Ours(const Scene& s) {
        atlas = std::make_shared<engine::Texture2D>("atlas", kAtlas, kAtlas, s.atlas);
        std::vector<std::shared_ptr<engine::Sprite>> sprites;
        // Sprite q covers one quadrant, counted from the bottom left: q = 3 starts at (64, 64).
        // Cairo::Draw converts the same numbering to rows counted from the top.
        for (int q = 0; q < 4; ++q)
            sprites.push_back(std::make_shared<engine::Sprite>(
                "s", atlas, engine::Rect{static_cast<float>((q % 2) * kSprite), static_cast<float>((q / 2) * kSprite),
                                         kSprite, kSprite},
                engine::Vector2{0.5f, 0.5f}, engine::Vector4{kBorder, kBorder, kBorder, kBorder}));
        auto camGo = engine::GameObject::Create("Camera", scene.get());
        camera = camGo->AddComponent<engine::Camera>().get();
        camera->SetTargetTexture(target);
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = {0.1f, 0.1f, 0.1f, 1};
        auto canvasGo = engine::GameObject::CreateWith<engine::RectTransform>("Canvas", scene.get());
        auto* canvas = canvasGo->AddComponent<engine::Canvas>().get();
        canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = std::static_pointer_cast<engine::Camera>(camera->shared_from_this());
        for (const auto& p : s.sprites) {
            auto* img = Place(canvasGo.get(), p.x, p.y, p.w, p.h)->AddComponent<engine::Image>().get();
            img->SetSprite(sprites[static_cast<size_t>(p.sprite)]);
            img->SetType(engine::ImageType::Sliced);
        }
        // Labels are created after the images, matching cairo's order of sprites first and text on
        // top. The last one starts at 40 + 34 * 19 = 686 and ends at 716, still inside the frame.
        for (size_t l = 0; l < s.labels.size(); ++l) {
            auto* text = Place(canvasGo.get(), 20, 40 + 34 * static_cast<float>(l), 1240, 30)
                             ->AddComponent<engine::Text>().get();
            text->SetText(s.labels[l]);
            text->SetFontSize(kGlyphPx);
            // Overflow keeps the 100 characters on one line even if they are wider than the
            // rectangle.
            text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
            texts.push_back(text);
        }
        camera->Render();  // builds the meshes and the glyph atlas
    }

    void Draw() {
        camera->Render();
        benchmark::DoNotOptimize(target->Pixels());
    }

    // Where the labels put each glyph (pen and baseline, y down), for cairo.
    std::vector<GlyphAt> GlyphPositions(FT_Face face, const Scene& s) {
        std::vector<GlyphAt> out;
        auto font = engine::FontFace::Default();
        auto& glyphAtlas = font->Atlas(kGlyphPx);
        for (size_t l = 0; l < texts.size(); ++l) {
            const auto& mesh = texts[l]->mesh();
            const engine::Transform* tr = texts[l]->transform();
            // Relies on the mesh having four vertices per character in text order, with the first
            // at the glyph's top left. The second condition stops early if the mesh is shorter
            // than the label.
            for (size_t i = 0; i < s.labels[l].size() && i * 4 < mesh.vertices.size(); ++i) {
                const char32_t c = static_cast<unsigned char>(s.labels[l][i]);
                const auto& info = glyphAtlas.Glyph(c);
                // Removing the glyph's left and top offsets turns its corner into a pen position,
                // and the y axis is then flipped. A corner at (21, 680) with left 1 and top 12
                // gives x = 20 and a baseline of 720 - (680 - 12) = 52.
                const engine::Vector3 tl = tr->TransformPoint(mesh.vertices[i * 4].position);
                out.push_back({FT_Get_Char_Index(face, c), static_cast<double>(tl.x - static_cast<float>(info.left)),
                               static_cast<double>(static_cast<float>(kH) - (tl.y - static_cast<float>(info.top)))});
            }
        }
        return out;
    }
};

struct Cairo : ferlow_bench::CairoFrame {
    std::vector<cairo_glyph_t> glyphs;

    explicit Cairo(const Scene& s) : ferlow_bench::CairoFrame(kW, kH, kGlyphPx, s.atlas, kAtlas, kAtlas) {}

    // One slice: the source rectangle of the atlas (y down) over a destination one.
    void Slice(double sx, double sy, double sw, double sh, double dx, double dy, double dw, double dh) {
        // A sprite exactly 24 high has a middle row of height zero. Skipping it also avoids the
        // division by zero in the scale below.
        if (dw <= 0 || dh <= 0) return;
        cairo_matrix_t m;
        // A pattern matrix maps destination to source, and the call made last applies first:
        // subtract dx, scale, then add sx. With sw = 40 and dw = 80, a point 40 pixels into the
        // slice samples sx + 20.
        cairo_matrix_init_translate(&m, sx, sy);
        cairo_matrix_scale(&m, sw / dw, sh / dh);
        cairo_matrix_translate(&m, -dx, -dy);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(cr, pattern);
        cairo_rectangle(cr, dx, dy, dw, dh);
        cairo_fill(cr);
    }

    void Draw(const Scene& s) {
        Clear();
        const double b = kBorder, m = kSprite - 2 * kBorder;
        // The slice edges for x = 100 and w = 100 are 100, 112, 188 and 200: corners keep their 12
        // pixels and only the middle stretches. On the source side, sprite 0 starts at row 128 -
        // 64 = 64 and sprite 2 at row 0.
        for (const auto& p : s.sprites) {
            // The quadrant's top-left in the atlas (rows from the top; our sprite rows count from the bottom).
            const double ox = (p.sprite % 2) * kSprite, oy = kAtlas - (p.sprite / 2 + 1) * kSprite;
            const double xs[4] = {p.x, p.x + b, p.x + p.w - b, p.x + p.w};
            const double ys[4] = {p.y, p.y + b, p.y + p.h - b, p.y + p.h};
            const double us[3] = {0, b, b + m}, uw[3] = {b, m, b};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    Slice(ox + us[c], oy + us[r], uw[c], uw[r], xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r]);
        }
        cairo_set_source_rgba(cr, 1, 1, 1, 1);  // labels are white, as ours
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        // Cairo requires a flush before the surface's pixels are read directly. It also keeps any
        // pending drawing inside the timed part.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
};

// With FERLOW_BENCH_SNAPSHOT=DIR both frames are written there as PNG files
// (ours.png, cairo.png), to see that they show the same scene.
void Snapshot(const Ours& ours, Cairo& cairo) {
    const char* dir = std::getenv("FERLOW_BENCH_SNAPSHOT");
    if (!dir) return;
    // Undoes premultiplied alpha with rounding: a = 128 and c = 64 give (16320 + 64) / 128 = 128.
    // Zero alpha yields 0 rather than a division by zero.
    auto straight = [](uint32_t a, uint32_t c) { return static_cast<uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
    std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
    const uint32_t* px = ours.target->Pixels();
    // Our pixels hold red in the lowest byte, whereas the cairo loop below takes red from bits 16
    // to 23, so the two need different unpacking.
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH; ++i) {
        const uint32_t p = px[i], a = p >> 24;
        rgba[i * 4] = straight(a, p & 255), rgba[i * 4 + 1] = straight(a, (p >> 8) & 255);
        rgba[i * 4 + 2] = straight(a, (p >> 16) & 255), rgba[i * 4 + 3] = static_cast<uint8_t>(a);
    }
    engine::WriteAllBytes(std::string(dir) + "/ours.png", engine::EncodePng(kW, kH, rgba));
    const auto* cp = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(cairo.surface));
    // The stride is in bytes and may include row padding, so rows are stepped by it and not by kW.
    const int stride = cairo_image_surface_get_stride(cairo.surface) / 4;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = cp[y * stride + x], a = p >> 24;
            uint8_t* o = &rgba[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
            o[0] = straight(a, (p >> 16) & 255), o[1] = straight(a, (p >> 8) & 255), o[2] = straight(a, p & 255);
            o[3] = static_cast<uint8_t>(a);
        }
    engine::WriteAllBytes(std::string(dir) + "/cairo.png", engine::EncodePng(kW, kH, rgba));
}

void BM_SlicedFrameVsCairo(benchmark::State& state) {
    Scene s;
    Ours ours(s);
    Cairo cairo(s);
    // Ours must be built first, since its constructor renders the label meshes these positions
    // come from. The list is filled before cairo's first Draw and stays fixed.
    for (const auto& g : ours.GlyphPositions(cairo.face, s)) cairo.glyphs.push_back({g.index, g.x, g.y});
    ours.Draw();  // warm both
    cairo.Draw(s);
    Snapshot(ours, cairo);
    using Clock = std::chrono::steady_clock;
    double a = 0, b = 0;
    for (auto _ : state) {
        // Both renderers are timed by hand within each iteration, so changes in machine load
        // affect them alike. The benchmark's own time covers the two together; the counters
        // separate them.
        auto t0 = Clock::now();
        ours.Draw();
        auto t1 = Clock::now();
        cairo.Draw(s);
        auto t2 = Clock::now();
        a += std::chrono::duration<double, std::milli>(t1 - t0).count();
        b += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ferlow_ms"] = a / n;
    state.counters["cairo_ms"] = b / n;
    state.counters["ratio"] = b > 0 ? a / b : 0;
    state.counters["glyphs"] = static_cast<double>(cairo.glyphs.size());
}

}  // namespace

BENCHMARK(BM_SlicedFrameVsCairo)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
