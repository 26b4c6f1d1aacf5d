#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/mesh_modifier.hpp"
#include "ui_fixture.hpp"

namespace {

// Shifts every vertex right and records the order it ran in.
struct Shift : engine::BaseMeshEffect {
    float by = 0;
    std::vector<int>* order = nullptr;
    int id = 0;
    int runs = 0;
    void ModifyMesh(engine::VertexHelper& vh) override {
        ++runs;
        if (order) order->push_back(id);
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            engine::UIVertex v;
            vh.PopulateUIVertex(v, i);
            v.position.x += by;
            vh.SetUIVertex(v, i);
        }
    }
};

struct Throwing : engine::BaseMeshEffect {
    void ModifyMesh(engine::VertexHelper&) override { throw engine::InvalidOperationException("effect broke"); }
};

class GraphicRebuildTest : public ui_test::UiFixture {};

TEST_F(GraphicRebuildTest, DirtyGraphicsRebuildOnceInTheFrameThroughEveryModifierInOrder) {
    auto* go = Add("img", 0, 0, 10, 10);
    auto* img = go->AddComponent<engine::Image>().get();
    std::vector<int> order;
    auto a = go->AddComponent<Shift>();
    a->by = 1, a->order = &order, a->id = 1;
    auto b = go->AddComponent<Shift>();
    b->by = 10, b->order = &order, b->id = 2;
    order.clear();  // enabling the effects asked for a rebuild; none ran yet
    img->SetColor(engine::Color::red());
    img->SetVerticesDirty();
    eng->Step();
    EXPECT_EQ(img->RebuildCount(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_EQ(img->mesh().vertices.size(), 4u);
    EXPECT_EQ(img->mesh().vertices[0].position.x, 11);
    EXPECT_EQ(img->mesh().vertices[0].color, (engine::Color32{255, 0, 0, 255}));
    eng->Step();  // nothing dirty: no rebuild
    EXPECT_EQ(img->RebuildCount(), 1u);
}

TEST_F(GraphicRebuildTest, ResizingTheRectangleRebuildsTheMesh) {
    auto* go = Add("img", 0, 0, 10, 10);
    auto* img = go->AddComponent<engine::Image>().get();
    eng->Step();
    Rt(go)->SetSizeDelta({30, 10});
    eng->Step();
    EXPECT_EQ(img->mesh().vertices[2].position.x, 30);
}

TEST_F(GraphicRebuildTest, AFailingModifierIsLoggedAndTheOthersStillRun) {
    auto* go = Add("img", 0, 0, 10, 10);
    auto* img = go->AddComponent<engine::Image>().get();
    go->AddComponent<Throwing>();
    auto s = go->AddComponent<Shift>();
    s->by = 2;
    eng->Step();
    EXPECT_TRUE(Logged(engine::LogType::Exception, "effect broke"));
    EXPECT_EQ(img->mesh().vertices[0].position.x, 2);
}

TEST_F(GraphicRebuildTest, InactiveGraphicsWaitUntilTheyAreShown) {
    auto* go = Add("img", 0, 0, 10, 10);
    go->SetActive(false);
    auto* img = go->AddComponent<engine::Image>().get();
    eng->Step();
    EXPECT_EQ(img->RebuildCount(), 0u);
    go->SetActive(true);
    eng->Step();
    EXPECT_EQ(img->RebuildCount(), 1u);
}

}  // namespace
