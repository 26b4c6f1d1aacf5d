// Layout groups photographed: a row that expands, a column aligned to the
// lower right, and a grid filled from its lower-right corner, drawn through
// a camera and compared with a reference image (coloured quads only, so no
// font is involved).
#include <gtest/gtest.h>

#include "engine/render/camera.hpp"
#include "engine/ui/grid_layout_group.hpp"
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_element.hpp"
#include "support/reference_image.hpp"
#include "support/temp_dir.hpp"
#include "ui_fixture.hpp"

namespace {

class LayoutScreenshot : public ui_test::UiFixture {};

TEST_F(LayoutScreenshot, RowColumnAndGridVariantsMatchTheReferenceImage) {
    auto* cam = engine::GameObject::Create("Camera", scene.get())->AddComponent<engine::Camera>().get();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = std::static_pointer_cast<engine::Camera>(cam->shared_from_this());
    const engine::Color colours[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.8f, 0.3f, 1}, {0.2f, 0.4f, 0.9f, 1},
                                     {0.9f, 0.8f, 0.2f, 1}, {0.7f, 0.3f, 0.8f, 1}};
    auto panel = [&](const char* name, float x, float y, float w, float h) {
        auto* go = Add(name, x, y, w, h);
        go->AddComponent<engine::Image>()->SetColor({0.15f, 0.15f, 0.15f, 1});
        return go;
    };
    auto cells = [&](engine::GameObject* parent, int n, float w, float h) {
        for (int i = 0; i < n; ++i) {
            auto* c = Add("cell", 0, 0, w, h, parent);
            c->AddComponent<engine::Image>()->SetColor(colours[i % 5]);
            auto e = c->AddComponent<engine::LayoutElement>();
            e->SetPreferredWidth(w);
            e->SetPreferredHeight(h);
            e->SetFlexibleWidth(static_cast<float>(i));  // 0, 1, 2: unequal shares of the surplus
        }
    };
    // A row: flexible widths share the surplus, heights expand.
    auto* row = panel("row", 4, 64, 192, 32);
    cells(row, 3, 20, 10);
    auto h = row->AddComponent<engine::HorizontalLayoutGroup>();
    h->SetPadding({4, 4, 4, 4});
    h->SetSpacing(4);
    h->SetChildForceExpandWidth(false);
    // A column aligned to the lower right, nothing expanded.
    auto* column = panel("column", 4, 4, 92, 56);
    cells(column, 3, 30, 12);
    auto v = column->AddComponent<engine::VerticalLayoutGroup>();
    v->SetPadding({2, 2, 2, 2});
    v->SetSpacing(3);
    v->SetChildAlignment(engine::TextAnchor::LowerRight);
    v->SetChildForceExpandWidth(false);
    v->SetChildForceExpandHeight(false);
    // A grid of five from the lower-right corner, centred.
    auto* grid = panel("grid", 100, 4, 96, 56);
    cells(grid, 5, 10, 10);
    auto g = grid->AddComponent<engine::GridLayoutGroup>();
    g->SetCellSize({18, 20});
    g->SetSpacing({4, 4});
    g->SetStartCorner(engine::GridLayoutGroup::Corner::LowerRight);
    g->SetChildAlignment(engine::TextAnchor::MiddleCenter);
    eng->Step();

    ferlow_test::TempDir tmp;
    auto frame = ferlow_test::CapturePng(*cam, 200, 100, (tmp / "layout.png").string(), {0, 0, 0, 1});
    const std::string reference = "tests/data/ui_layout_groups.png";
    if (ferlow_test::RewriteReference(*frame, reference)) GTEST_SKIP() << "reference written to " << reference;
    EXPECT_TRUE(ferlow_test::MatchesReference(*frame, reference, 0));
}

}  // namespace
