#include <gtest/gtest.h>

#include "engine/component_registry.hpp"
#include "engine/engine.hpp"
#include "engine/object_tree.hpp"

using namespace engine;

namespace {

struct Holder : Cloneable<Holder, Behaviour> {
    std::weak_ptr<GameObject> target;
    std::weak_ptr<Holder> peer;
    std::string label;
    int count = 0;
};

void RegisterHolder() {
    RegisterEngineComponents();
    ComponentRegistry::Instance().Register<Holder>("Test.Holder", [](Holder& h, const SerializedFields& f) {
        f.Ref("target", h.target);
        f.Ref("peer", h.peer);
        h.label = f.String("label");
        h.count = f.Int("count");
    });
}

}  // namespace

TEST(ObjectTree, BuildsTreeWithFieldsAndReferences) {
    RegisterHolder();
    const char* json = R"({"name": "S", "objects": [
      {"id": 1, "name": "A", "components": [
         {"type": "Transform", "fields": {"localPosition": {"x": 5}}},
         {"type": "Test.Holder", "fields": {"target": {"ref": 2}, "peer": {"ref": 2, "component": "Test.Holder"},
                                            "label": "hi", "count": 3}}],
       "children": [{"id": 2, "name": "B", "active": false, "components": [{"type": "Test.Holder"}]}]}]})";
    std::string name;
    auto roots = ObjectTree::ParseScene(json, "s.json", &name);
    EXPECT_EQ(name, "S");
    ASSERT_EQ(roots.size(), 1u);
    auto* a = roots[0].get();
    EXPECT_FLOAT_EQ(a->transform()->localPosition().x, 5);
    auto* h = a->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->label, "hi");
    EXPECT_EQ(h->count, 3);
    GameObject* b = a->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(h->target.lock().get(), b);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(h->peer.lock().get(), b->GetComponent<Holder>());
}

TEST(ObjectTree, BadInputNamesFilePlaceAndProblem) {
    RegisterHolder();
    struct Case {
        const char* json;
        const char* place;
        const char* problem;
    } cases[] = {
        {"{not json", "offset 1", "not JSON"},
        {R"({"objects": 3})", "objects", "missing list of objects"},
        {R"({"objects": [{"components": [{"type": "Nope"}]}]})", "objects[0].components[0].type",
         "unknown component type \"Nope\""},
        {R"({"objects": [{"components": [{"type": "Test.Holder", "fields": {"target": {"ref": 9}}}]}]})",
         "objects[0].components[0].fields.target", "dangling reference to object id 9"},
        {R"({"objects": [{"components": [{"type": "Test.Holder", "fields": {"count": "x"}}]}]})",
         "objects[0].components[0].fields.count", "expected an integer"},
        {R"({"objects": [{"id": 1}, {"id": 1}]})", "objects[1].id", "duplicate object id 1"},
    };
    for (auto& c : cases) {
        try {
            ObjectTree::ParseScene(c.json, "scene.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ObjectTreeError& e) {
            EXPECT_EQ(e.File(), "scene.json");
            EXPECT_EQ(e.Place(), c.place) << c.json;
            EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << e.what();
        }
    }
}
