/*
 * Pins down the order in which the engine calls components and when objects come to life, move,
 * get copied and go away. Most tests attach Recorder components, which append their tag and
 * callback name to the shared g_events log, then step frames and compare the log with an exact
 * list. Some callbacks run inside the call that causes them, others wait for Engine::Step, so the
 * place of each check relative to the steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/reference_map.hpp"
#include "engine/scene.hpp"

using namespace engine;

namespace {

// Global because callbacks write to it from inside the engine; the fixture empties it before each
// test.
std::vector<std::string> g_events;

// Cloneable lets Engine::Instantiate copy the component, including its tag.
class Recorder : public Cloneable<Recorder, Behaviour> {
public:
    // Awake and OnEnable already use the tag. Where it matters, set it before the object enters a
    // scene.
    std::string tag = "r";
    std::function<void(Recorder&)> onUpdate;
    void Awake() override { g_events.push_back(tag + ".Awake"); }
    void OnEnable() override { g_events.push_back(tag + ".OnEnable"); }
    void Start() override { g_events.push_back(tag + ".Start"); }
    void Update() override {
        g_events.push_back(tag + ".Update");
        // Runs after the Update entry is logged, so whatever the hook causes appears behind it.
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override { g_events.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(tag + ".OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    // Declared before scene, whose initializer already uses the engine.
    Engine eng;
    std::shared_ptr<Scene> scene = eng.CreateScene("Test");
};

}  // namespace

TEST_F(LifecycleTest, AwakeThenOnEnableThenStartBeforeFirstUpdate) {
    auto go = GameObject::Create("A", scene.get());
    go->AddComponent<Recorder>();
    // Both callbacks ran within AddComponent, before any frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    eng.Step();
    eng.Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.Update"}));
}

TEST_F(LifecycleTest, DisableAndEnableStopAndResumeUpdatesWithoutSecondStart) {
    auto go = GameObject::Create("A", scene.get());
    auto r = go->AddComponent<Recorder>();
    eng.Step();
    r->SetEnabled(false);
    eng.Step();
    // The component is already disabled, so this must not log a second OnDisable.
    go->SetActive(false);
    r->SetEnabled(true);  // object inactive: still not live
    eng.Step();
    // Now both the object and the component are on again, which gives OnEnable; the next frame
    // goes straight to Update, because Start has already run.
    go->SetActive(true);
    eng.Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.OnDisable",
                                                  "r.OnEnable", "r.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectIsNotAwokenUntilActivated) {
    auto go = GameObject::Create("A");
    // Switched off before the component is added and before the object joins the scene, so neither
    // step may wake it.
    go->SetActive(false);
    auto r = go->AddComponent<Recorder>();
    scene->AddRoot(go);
    eng.Step();
    EXPECT_TRUE(g_events.empty());
    // Activation alone wakes the component; no frame is needed.
    go->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyMarksAtOnceAndFreesAtFrameEndCallingOnDestroyOnce) {
    auto go = GameObject::Create("A", scene.get());
    auto r = go->AddComponent<Recorder>();
    std::weak_ptr<GameObject> weak = go;
    r->onUpdate = [&](Recorder& self) {
        Engine::Destroy(self.gameObject());
        Engine::Destroy(self.gameObject());  // twice: still one OnDestroy
        // Destroyed objects already count as null here, though the memory stays valid until the
        // frame ends, so the running callback can still use self.
        EXPECT_TRUE(self.gameObject()->IsDestroyed());
        EXPECT_TRUE(Object::IsNull(self.gameObject()));
    };
    // The test must drop its own reference, or the weak pointer could not expire.
    go.reset();
    eng.Step();
    EXPECT_TRUE(weak.expired()) << "freed at the end of the frame";
    eng.Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.OnDisable",
                                                  "r.OnDestroy"}));
    EXPECT_TRUE(scene->Roots().empty());
}

TEST_F(LifecycleTest, ObjectInstantiatedDuringUpdateStartsNextFrame) {
    // The template belongs to no scene, so adding a component to it logs nothing.
    auto tmpl = GameObject::Create("T");
    tmpl->AddComponent<Recorder>()->tag = "clone";
    auto go = GameObject::Create("A", scene.get());
    auto r = go->AddComponent<Recorder>();
    // Without this flag each Update would create another clone.
    bool spawned = false;
    r->onUpdate = [&](Recorder&) {
        if (!spawned) {
            spawned = true;
            Engine::Instantiate(*tmpl);
        }
    };
    eng.Step();  // A starts and updates, spawns the clone (Awake, OnEnable now)
    eng.Step();  // clone starts, then both update
    // clone.Start comes before r.Update in the second frame: pending Starts run ahead of the
    // Updates.
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "clone.Awake",
                                                  "clone.OnEnable", "clone.Start", "r.Update", "clone.Update"}));
    EXPECT_TRUE(tmpl->GetComponent<Recorder>()->enabled());
}

TEST_F(LifecycleTest, ChildrenFollowParentActivationAndDestruction) {
    auto parent = GameObject::Create("P", scene.get());
    auto child = GameObject::Create("C");
    child->AddComponent<Recorder>()->tag = "c";
    // Joining a parent that is in the scene wakes the child at once.
    child->transform()->SetParent(parent->transform(), false);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own switch stays on; it is inactive only through its parent.
    EXPECT_TRUE(child->activeSelf());
    Engine::Destroy(parent.get());
    // The mark reaches children immediately, while OnDestroy waits for the step. OnDisable was
    // already logged by SetActive and must not come again.
    EXPECT_TRUE(child->IsDestroyed());
    eng.Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnDestroy"}));
}

TEST_F(LifecycleTest, InstantiateCopiesHierarchyAndRemapsInnerReferences) {
    struct Pointer : Cloneable<Pointer, Behaviour> {
        std::weak_ptr<GameObject> target;
        // Map gives the copy for an object inside the copied tree and returns the same reference
        // for one outside it.
        void RemapReferences(const ReferenceMap& map) override { target = map.Map(target); }
    };
    auto root = GameObject::Create("Root");
    auto inner = GameObject::Create("Inner");
    inner->transform()->SetParent(root->transform(), false);
    inner->transform()->SetLocalPosition({1, 2, 3});
    auto outside = GameObject::Create("Outside");
    auto p1 = root->AddComponent<Pointer>();
    p1->target = inner;
    auto p2 = inner->AddComponent<Pointer>();
    // Points out of the copied tree. The local shared_ptr keeps the target alive, as Pointer holds
    // it weakly.
    p2->target = outside;

    auto copy = Engine::Instantiate(*root);
    ASSERT_EQ(copy->transform()->childCount(), 1);
    GameObject* inner_copy = copy->transform()->GetChild(0)->gameObject();
    EXPECT_NE(inner_copy, inner.get());
    EXPECT_EQ(inner_copy->Name(), "Inner");
    EXPECT_EQ(inner_copy->transform()->localPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(copy->GetComponent<Pointer>()->target.lock().get(), inner_copy) << "inside reference follows the copy";
    EXPECT_EQ(inner_copy->GetComponent<Pointer>()->target.lock(), outside) << "outside reference stays";
    EXPECT_EQ(copy->scene(), scene.get());
}

TEST_F(LifecycleTest, ShutdownSendsQuitThenDestroysEverything) {
    struct QuitRecorder : Behaviour {
        void OnApplicationQuit() override { g_events.push_back("quit"); }
        void OnDestroy() override { g_events.push_back("destroy"); }
    };
    GameObject::Create("A", scene.get())->AddComponent<QuitRecorder>();
    eng.Shutdown();
    // A second shutdown must add no events.
    eng.Shutdown();
    EXPECT_EQ(g_events, (std::vector<std::string>{"quit", "destroy"}));
}

TEST_F(LifecycleTest, FindObjectOfTypeSkipsInactiveUnlessAsked) {
    auto a = GameObject::Create("A", scene.get());
    // Inactive before the search, so just the call that passes true may find the recorder.
    a->SetActive(false);
    auto r = a->AddComponent<Recorder>();
    EXPECT_EQ(eng.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(eng.FindObjectOfType<Recorder>(true), r.get());
}

TEST_F(LifecycleTest, ReparentingCycleIsRefused) {
    auto a = GameObject::Create("A", scene.get());
    auto b = GameObject::Create("B");
    b->transform()->SetParent(a->transform(), false);
    // b is already below a, so hanging a under b would close a loop.
    EXPECT_THROW(a->transform()->SetParent(b->transform()), ArgumentException);
}

TEST_F(LifecycleTest, ChildrenDestroyedTogetherLeaveInOnePassKeepingOrder) {
    auto parent = GameObject::Create("P", scene.get());
    std::vector<std::shared_ptr<GameObject>> kids;
    for (int i = 0; i < 6; ++i) {
        kids.push_back(GameObject::Create("k" + std::to_string(i)));
        kids.back()->AddComponent<Recorder>()->tag = "k" + std::to_string(i);
        kids.back()->transform()->SetParent(parent->transform(), false);
    }
    // k3's OnDestroy destroys k5, which then leaves in the next pass.
    struct Chain : Cloneable<Chain, Behaviour> {
        // A plain pointer is enough, because kids keeps the object alive for the whole test.
        GameObject* next = nullptr;
        void OnDestroy() override { Engine::Destroy(next); }
    };
    kids[3]->AddComponent<Chain>()->next = kids[5].get();
    g_events.clear();
    // Deliberately not in sibling order: the OnDestroy calls must follow the order of the Destroy
    // calls, 4, 1, 3, with k5 last.
    for (int i : {4, 1, 3}) Engine::Destroy(kids[static_cast<size_t>(i)].get());
    eng.Step();
    std::vector<std::string> left;
    for (auto& c : parent->transform()->Children()) left.push_back(c->Name());
    EXPECT_EQ(left, (std::vector<std::string>{"k0", "k2"}));
    // The objects can still be read after their destruction because kids owns them; each must have
    // let go of its parent.
    for (int i : {1, 3, 4, 5}) EXPECT_EQ(kids[static_cast<size_t>(i)]->transform()->parent(), nullptr) << i;
    // k2 moves from index 2 to 1 once k1 has left.
    EXPECT_EQ(kids[2]->transform()->GetSiblingIndex(), 1);
    std::vector<std::string> destroyed;
    for (auto& e : g_events)
        if (e.find(".OnDestroy") != std::string::npos) destroyed.push_back(e);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"k4.OnDestroy", "k1.OnDestroy", "k3.OnDestroy", "k5.OnDestroy"}));
}

TEST_F(LifecycleTest, AddedRootsAreAllInTheSceneBeforeTheFirstAwake) {
    // What each Awake could find, by name, among every object of the scene.
    struct Finder : Cloneable<Finder, Behaviour> {
        // Awake writes into the test's own vector through this pointer, so it must be set before
        // the object enters a scene.
        std::vector<std::string>* seen = nullptr;
        void Awake() override {
            for (const char* name : {"first", "middle", "last", "child"})
                seen->push_back(std::string(name) + (gameObject()->scene()->Find(name) ? "+" : "-"));
        }
    };
    // The finder sits on the first and then on the last root. Adding and waking roots one by one
    // would show up as "last-" in the first round.
    for (bool finderFirst : {true, false}) {
        SCOPED_TRACE(finderFirst ? "finder first" : "finder last");
        std::vector<std::string> seen;
        auto s = eng.CreateScene(finderFirst ? "A" : "B");
        std::vector<std::shared_ptr<GameObject>> roots;
        for (const char* name : {"first", "middle", "last"}) roots.push_back(GameObject::Create(name));
        auto child = GameObject::Create("child");
        child->transform()->SetParent(roots[1]->transform(), false);
        auto& holder = finderFirst ? roots.front() : roots.back();
        // The holder has no scene yet, so Awake has not run and seen can still be set.
        holder->AddComponent<Finder>()->seen = &seen;
        s->AddRoots(roots);
        EXPECT_EQ(seen, (std::vector<std::string>{"first+", "middle+", "last+", "child+"}));
        std::vector<std::string> order;
        for (auto& r : s->Roots()) order.push_back(r->Name());
        EXPECT_EQ(order, (std::vector<std::string>{"first", "middle", "last"}));
    }
}

TEST_F(LifecycleTest, UnloadingASceneDestroysEveryRootInOrder) {
    auto s = eng.CreateScene("U");
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        auto go = GameObject::Create("r" + std::to_string(i), s.get());
        go->AddComponent<Recorder>()->tag = "r" + std::to_string(i);
        // Creation order is the expected destruction order.
        expected.push_back("r" + std::to_string(i) + ".OnDestroy");
    }
    g_events.clear();
    // No step follows: unloading must run every OnDestroy itself. The test's shared_ptr keeps the
    // scene readable for the checks below.
    eng.UnloadScene(s.get());
    std::vector<std::string> destroyed;
    for (auto& e : g_events)
        if (e.find(".OnDestroy") != std::string::npos) destroyed.push_back(e);
    EXPECT_EQ(destroyed, expected);
    EXPECT_TRUE(s->Roots().empty());
    EXPECT_FALSE(s->IsLoaded());
}
