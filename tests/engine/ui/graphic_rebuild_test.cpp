/*
 * Runs the UI pass frame by frame with eng->Step() and checks what it rebuilt and in which order.
 * A test marks graphics dirty or queues layout controllers, and the next step handles them,
 * passing each rebuilt mesh through the effects on the same object. The small component types
 * declared here leave traces, such as a shared order list or a shifted vertex, that the tests read
 * back.
 */
#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "engine/ui/canvas_update_registry.hpp"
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

// Throws before touching the helper, so the next effect gets the vertices as they came in.
struct Throwing : engine::BaseMeshEffect {
    void ModifyMesh(engine::VertexHelper&) override { throw engine::InvalidOperationException("effect broke"); }
};

// A controller the UI pass runs directly (no layout role, so a rectangle's
// own rebuild does not run it too); records the order it ran in.
struct Recorder : engine::UIBehaviour, engine::ILayoutController {
    // Must be set before a layout pass reaches this component, since SetLayoutHorizontal
    // dereferences it unchecked.
    std::vector<std::string>* order = nullptr;
    void SetLayoutHorizontal() override { order->push_back(gameObject()->Name()); }
    void SetLayoutVertical() override {}
};

class GraphicRebuildTest : public ui_test::UiFixture {};

TEST_F(GraphicRebuildTest, LayoutControllersRunOuterFirstAndInQueueOrderAtOneDepth) {
    std::vector<std::string> order;
    auto* a = Add("a", 0, 0, 10, 10);
    auto* mid = Add("mid", 0, 0, 10, 10, a);
    auto* deep = Add("deep", 0, 0, 10, 10, mid);
    auto* b = Add("b", 0, 0, 10, 10);
    std::vector<Recorder*> recorders;
    // Added out of depth order on purpose: deep comes first here and must still run last, while a
    // precedes b at the same depth.
    for (auto* go : {deep, a, mid, b}) {
        auto r = go->AddComponent<Recorder>();
        r->order = &order;
        recorders.push_back(r.get());
    }
    // Uses up the work that creating the objects queued, so the next step shows just the explicit
    // registrations.
    eng->Step();
    for (auto* r : recorders) engine::CanvasUpdateRegistry::RegisterLayoutForRebuild(r);
    engine::CanvasUpdateRegistry::RegisterLayoutForRebuild(recorders[0]);  // a repeat runs once
    eng->Step();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "mid", "deep"}));
}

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
    // The left edge starts at 0 and both shifts add up: 0 + 1 + 10 = 11.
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
    // The shift of 2 arrives although the effect before it threw.
    EXPECT_EQ(img->mesh().vertices[0].position.x, 2);
}

TEST_F(GraphicRebuildTest, InactiveGraphicsWaitUntilTheyAreShown) {
    auto* go = Add("img", 0, 0, 10, 10);
    go->SetActive(false);
    auto* img = go->AddComponent<engine::Image>().get();
    eng->Step();
    // The step passes over the hidden image but its request is not lost: showing it leads to
    // exactly one rebuild.
    EXPECT_EQ(img->RebuildCount(), 0u);
    go->SetActive(true);
    eng->Step();
    EXPECT_EQ(img->RebuildCount(), 1u);
}

}  // namespace
