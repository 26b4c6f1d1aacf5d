// Automatic layout: a 500-row vertical list sized by a content-size fitter,
// each row a horizontal group of three cells (one label, two fixed-size
// elements). BM_LayoutRebuild500Rows moves every row (the padding changes
// each iteration) and rebuilds the whole layout: time per rebuild.
// BM_IdleFrame500Rows steps frames with nothing changed: the counter
// layout_rebuilds_per_frame must read 0, and the time is the whole frame's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/content_size_fitter.hpp"
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"
#include "engine/ui/layout_element.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

namespace {

// Members are initialised in declaration order, so the engine exists before CreateScene runs on
// it, and on destruction the scene handle is released before the engine. The two raw pointers own
// nothing and are good only while this object lives.
struct ListScene {
    std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>();
    std::shared_ptr<engine::Scene> scene = eng->CreateScene("bench");
    engine::RectTransform* content = nullptr;
    engine::VerticalLayoutGroup* column = nullptr;

    // The static_cast relies on CreateWith having given the object a RectTransform as its
    // transform. The local handle ends with the call, so the returned pointer depends on the
    // object staying alive under its parent.
    static engine::RectTransform* Child(const std::string& name, engine::Transform* parent) {
        auto go = engine::GameObject::CreateWith<engine::RectTransform>(name);
        go->transform()->SetParent(parent, false);
        return static_cast<engine::RectTransform*>(go->transform());
    }

    ListScene() {
        engine::Screen::SetResolution(1280, 720);
        auto canvas = engine::GameObject::CreateWith<engine::RectTransform>("Canvas", scene.get());
        canvas->AddComponent<engine::Canvas>();
        content = Child("Content", canvas->transform());
        column = content->gameObject()->AddComponent<engine::VerticalLayoutGroup>().get();
        column->SetSpacing(2);
        column->SetChildForceExpandHeight(false);
        // Only the vertical fit is set, so the content's height follows its rows: their preferred
        // heights plus 499 gaps of 2, which is 998 units of spacing.
        content->gameObject()->AddComponent<engine::ContentSizeFitter>()->SetVerticalFit(
            engine::ContentSizeFitter::FitMode::PreferredSize);
        for (int i = 0; i < 500; ++i) {
            auto* row = Child("Row", content);
            auto h = row->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
            h->SetSpacing(4);
            h->SetPadding({4, 4, 2, 2});
            auto* label = Child("Label", row);
            label->gameObject()->AddComponent<engine::Text>()->SetText("Row " + std::to_string(i));
            for (int k = 0; k < 2; ++k) {
                auto e = Child("Cell", row)->gameObject()->AddComponent<engine::LayoutElement>();
                e->SetPreferredWidth(64);
                e->SetPreferredHeight(24);
                // The first cell gets flexible width 0 and the second 1, so of the two only the
                // second asks for a share of spare width.
                e->SetFlexibleWidth(k);
            }
        }
        // Runs one frame so that the layout work of building the list falls outside the
        // benchmarks' timed loops.
        eng->Step();
    }
};

void BM_LayoutRebuild500Rows(benchmark::State& state) {
    engine::Debug::SetStderrEnabled(false);
    ListScene s;
    int top = 0;
    for (auto _ : state) {
        // The value goes 1, 0, 1 and so on, so two iterations in a row never pass the same padding
        // and the rows have to move each time.
        s.column->SetPadding({0, 0, top ^= 1, 0});
        engine::ForceRebuildLayoutImmediate(s.content);
    }
    benchmark::DoNotOptimize(s.content->rect());
}
BENCHMARK(BM_LayoutRebuild500Rows)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame500Rows(benchmark::State& state) {
    engine::Debug::SetStderrEnabled(false);
    ListScene s;
    // A second frame after the constructor's, run before the counter is read, so that late work
    // from building the list is not counted as idle rebuilds.
    s.eng->Step();
    unsigned before = engine::LayoutRebuilder::RebuildCount();
    int64_t frames = 0;
    for (auto _ : state) {
        s.eng->Step();
        ++frames;
    }
    // A fraction shows occasional rebuilds: 5 over 1,000 frames would read 0.005.
    state.counters["layout_rebuilds_per_frame"] =
        static_cast<double>(engine::LayoutRebuilder::RebuildCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_IdleFrame500Rows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
