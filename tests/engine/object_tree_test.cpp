/*
 * Parses JSON text into object trees and checks the fields, the references between objects, the
 * error reports and the behaviour at great depth. Holder is a component made for these tests:
 * RegisterHolder gives the registry a reader for it, and ParseScene uses that reader to fill each
 * instance. References are written as object ids in the text and end up as weak pointers. The
 * depth tests generate their input, since they need thousands of levels.
 */
#include <gtest/gtest.h>

#include "engine/component_registry.hpp"
#include "engine/engine.hpp"
#include "engine/object_tree.hpp"
#include "engine/reference_map.hpp"

using namespace engine;

namespace {

// Holds one reference to an object and one to a component, the two kinds a file can express, plus
// two plain values. The weak pointers keep objects that refer to each other from keeping each
// other alive.
struct Holder : Cloneable<Holder, Behaviour> {
    std::weak_ptr<GameObject> target;
    std::weak_ptr<Holder> peer;
    std::string label;
    int count = 0;
    // When a tree is copied, the map translates pointers to originals into pointers to their
    // copies. A new reference field must be added here as well, or it is not translated.
    void RemapReferences(const ReferenceMap& map) override {
        target = map.Map(target);
        peer = map.Map(peer);
    }
};

// Each test calls this first so that it can also run alone. The registry is shared by the whole
// process, so the same names get registered repeatedly.
void RegisterHolder() {
    RegisterEngineComponents();
    ComponentRegistry::Instance().Register<Holder>("Test.Holder", [](Holder& h, const SerializedFields& f) {
        // The names asked for here are the fields the type accepts; one that no reader asks for,
        // such as "lable" below, is an error.
        f.Ref("target", h.target);
        f.Ref("peer", h.peer);
        h.label = f.String("label");
        h.count = f.Int("count");
    });
}

}  // namespace

TEST(ObjectTree, BuildsTreeWithFieldsAndReferences) {
    RegisterHolder();
    // Object 1 refers to id 2 before object 2 appears in the text, so a reference can only be
    // resolved once its target has been built. With "component" the reference leads to a component
    // of that object, without it to the object itself.
    const char* json = R"({"name": "S", "objects": [
      {"id": 1, "name": "A", "components": [
         {"type": "Transform", "fields": {"localPosition": {"x": 5}}},
         {"type": "Test.Holder", "fields": {"target": {"ref": 2}, "peer": {"ref": 2, "component": "Test.Holder"},
                                            "label": "hi", "count": 3}}],
       "children": [{"id": 2, "name": "B", "active": false, "components": [{"type": "Test.Holder"}]}]}]})";
    std::string name;
    // No Engine or scene is needed for parsing; the roots come back in a vector that the caller
    // holds.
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
    // The place is a path into the document, with indexes from zero, or a text offset when the
    // input is not JSON at all and has no paths.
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
        // The exact object, however deep.
        {R"({"objects": [{}, {"children": [{}, {"children": [{"components": [{"type": "Test.Holder",
            "fields": {"count": 1.5}}]}]}]}]})",
         "objects[1].children[1].children[0].components[0].fields.count", "expected an integer"},
        // Fields no reader looks at, a reference on one included, fail too.
        {R"({"objects": [{"components": [{"type": "Test.Holder", "fields": {"lable": "x"}}]}]})",
         "objects[0].components[0].fields.lable", "unknown field \"lable\" for Test.Holder"},
        {R"({"objects": [{"id": 2, "components": [{"type": "Transform", "fields": {"windowManager": {"ref": 2}}}]}]})",
         "objects[0].components[0].fields.windowManager", "unknown field \"windowManager\" for Transform"},
        {R"({"objects": [{"components": [{"type": "Test.Holder", "fields": {"peer": {"ref": 3}}}]}]})",
         "objects[0].components[0].fields.peer", "dangling reference to object id 3"},
    };
    for (auto& c : cases) {
        try {
            ObjectTree::ParseScene(c.json, "scene.json");
            // Reached only when the parser threw nothing; the loop then goes on with the next
            // case.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ObjectTreeError& e) {
            EXPECT_EQ(e.File(), "scene.json");
            EXPECT_EQ(e.Place(), c.place) << c.json;
            // The place must match exactly, but the problem only has to contain the expected
            // words, so its message may say more.
            EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << e.what();
        }
    }
}

namespace {

// A scene whose one root has `depth` objects nested in a chain, each with a
// Holder (and a reference to its parent below the root).
std::string ChainScene(int depth) {
    std::string json = R"({"objects": [)";
    // Each round opens one object and leaves it open inside its parent's list. For depth 2, object
    // 1 ends with an open "children" list and object 2 with "}"; the second loop then adds one
    // "]}" to finish object 1, and the return value closes the list of roots and the document.
    for (int i = 1; i <= depth; ++i) {
        json += R"({"id": )" + std::to_string(i) + R"(, "name": "n)" + std::to_string(i) +
                R"(", "components": [{"type": "Test.Holder", "fields": {"count": )" + std::to_string(i);
        if (i > 1) json += R"(, "target": {"ref": )" + std::to_string(i - 1) + "}";
        // Closes the fields, the component and the component list, but not the object, which may
        // still get children.
        json += "}}]";
        json += i < depth ? R"(, "children": [)" : "}";
    }
    for (int i = 1; i < depth; ++i) json += "]}";
    return json + "]}";
}

}  // namespace

TEST(ObjectTree, DeepChainIsBuiltWokenAndFreedWithoutRecursion) {
    RegisterHolder();
    // Each object adds two levels of JSON, itself and its list of children, so the text nests
    // about 20,000 levels deep, just below the limit of 20480 tested further down. A larger depth
    // here would run into that limit.
    constexpr int kDepth = 10000;
    Engine eng;
    auto roots = ObjectTree::ParseScene(ChainScene(kDepth), "deep.json");
    ASSERT_EQ(roots.size(), 1u);
    auto scene = eng.CreateScene("deep");
    scene->AddRoots(roots);
    GameObject* go = roots[0].get();
    for (int i = 1; i < kDepth; ++i) {
        // Stops at the first broken level, because GetChild(0) below needs the child to exist.
        ASSERT_EQ(go->transform()->childCount(), 1) << "level " << i;
        GameObject* child = go->transform()->GetChild(0)->gameObject();
        ASSERT_EQ(child->GetComponent<Holder>()->target.lock().get(), go) << "level " << i;
        go = child;
    }
    // Every count equals the object's level counted from 1, so this value proves that the walk
    // arrived at the last object.
    EXPECT_EQ(go->GetComponent<Holder>()->count, kDepth);
    EXPECT_TRUE(go->GetComponent<Holder>()->isActiveAndEnabled()) << "the deepest object woke";
    EXPECT_EQ(roots[0]->GetComponentsInChildren<Holder>().size(), static_cast<size_t>(kDepth));
    // A copy of the chain (as a template is instantiated) keeps its shape and
    // its inner references.
    auto copy = Engine::Instantiate(*roots[0]);
    GameObject* c = copy.get();
    for (int i = 1; i < kDepth; ++i) {
        ASSERT_EQ(c->transform()->childCount(), 1) << "copy level " << i;
        GameObject* child = c->transform()->GetChild(0)->gameObject();
        // Compared with the parent inside the copy: a reference that still led to the original
        // chain would fail here.
        ASSERT_EQ(child->GetComponent<Holder>()->target.lock().get(), c) << "copy level " << i;
        c = child;
    }
    // Lets go of the local handles first, so that they do not keep the chains alive when the scene
    // is unloaded.
    roots.clear();
    copy.reset();
    eng.UnloadScene(scene.get());
}

TEST(ObjectTree, NestingPastTheLimitFailsBeforeBuilding) {
    RegisterHolder();
    // 130,000 levels of lists, and of objects, in scenes and templates.
    const std::string lists = std::string(130000, '[') + std::string(130000, ']');
    // Each round opens an object and a list, so this text nests 260,000 levels, twice as deep as
    // the plain lists.
    std::string objects;
    for (int i = 0; i < 130000; ++i) objects += R"({"children":[)";
    for (int i = 0; i < 130000; ++i) objects += "]}";
    // The cast gives both elements the same pointer type, which the loop's list needs: lists is
    // const and objects is not.
    for (const std::string* text : {&lists, static_cast<const std::string*>(&objects)}) {
        for (bool scene : {true, false}) {
            try {
                // A scene wraps its objects in a document with a list, while a template is passed
                // as the bare text.
                if (scene)
                    ObjectTree::ParseScene(R"({"objects": [)" + *text + "]}", "deep.json");
                else
                    ObjectTree::ParseTemplate(*text, "deep.prefab");
                ADD_FAILURE() << "accepted";
            } catch (const ObjectTreeError& e) {
                EXPECT_EQ(e.Problem(), "nested deeper than 20480 levels");
                // Searching backwards from position 0 can match only at the very start, so this is
                // a prefix test. The place is an offset and not a path, as for text that is not
                // JSON.
                EXPECT_EQ(e.Place().rfind("offset ", 0), 0u) << e.Place();
            }
        }
    }
}
