#include "engine/engine.hpp"

#include <algorithm>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "engine/reference_map.hpp"
#include "engine/time.hpp"

namespace engine {

namespace {
Engine* g_current = nullptr;
unsigned g_generation = 0;

template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
}

// Tells an application moment to every behaviour of `scenes` that is awake
// (`awoken` is the engine's own flag) and not destroyed. They are gathered
// and held first, so a handler that destroys or adds objects cannot disturb
// the walk; a handler that throws is logged and the others are still told.
template <class Moment>
void TellAwake(const std::vector<std::shared_ptr<Scene>>& scenes, bool Behaviour::*awoken, Moment moment) {
    std::vector<std::shared_ptr<Behaviour>> awake;
    for (auto& scene : scenes)
        for (auto& root : scene->Roots())
            for (auto* b : root->GetComponentsInChildren<Behaviour>(true))
                if (b->*awoken && !b->IsDestroyed())
                    awake.push_back(std::static_pointer_cast<Behaviour>(b->shared_from_this()));
    for (auto& b : awake) Guarded([&] { moment(*b); });
}
}  // namespace

Engine::Engine() : generation_(++g_generation), previous_(g_current) {
    g_current = this;
    MainThread::Bind();
    MainThreadQueue::Instance().Restart();
    Application::ResetQuit();
    start_nanos_ = Clock::Current().MonotonicNanos();
    Time::Reset(start_nanos_);
}

Engine::~Engine() {
    Shutdown();
    if (g_current == this) g_current = previous_;
}

Engine* Engine::Current() { return g_current; }

int Engine::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    int id = next_hook_id_++;
    hooks_[static_cast<int>(phase)].push_back({id, std::move(hook)});
    return id;
}

void Engine::RemoveFrameHook(int id) {
    for (auto& list : hooks_)
        for (auto& h : list)
            if (h.id == id) h.fn = nullptr;  // erased lazily, safe while running
}

void Engine::AddShutdownHook(std::function<void()> hook) { shutdown_hooks_.push_back(std::move(hook)); }

void Engine::RunHooks(FramePhase phase) {
    auto& list = hooks_[static_cast<int>(phase)];
    size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        auto fn = list[i].fn;  // a copy: a hook may add hooks
        if (fn) Guarded(fn);
    }
    std::erase_if(list, [](const Hook& h) { return !h.fn; });
}

void Engine::Step() {
    if (shut_down_) return;
    Time::BeginFrame(Clock::Current().MonotonicNanos());
    RunHooks(FramePhase::Input);
    // Posted actions: an action that throws is logged; the others still run.
    Guarded([] { MainThreadQueue::Instance().Drain(); });
    RunHooks(FramePhase::MainThreadActions);
    RunStarts();
    RunHooks(FramePhase::Start);
    RunUpdates();
    RunHooks(FramePhase::Update);
    RunHooks(FramePhase::LateUpdate);
    RunHooks(FramePhase::Routines);
    RunHooks(FramePhase::UI);
    RunHooks(FramePhase::Render);
    FreeDestroyed();
    RunHooks(FramePhase::Destroy);
    Time::EndFrame();
}

void Engine::Pace() {
    int fps = Application::targetFrameRate();
    if (fps <= 0) fps = 60;
    int64_t period = 1'000'000'000LL / fps;
    auto& clock = Clock::Current();
    int64_t now = clock.MonotonicNanos();
    if (next_frame_deadline_ == 0 || now - next_frame_deadline_ > period) next_frame_deadline_ = now;
    next_frame_deadline_ += period;
    clock.SleepUntil(next_frame_deadline_);
}

void Engine::Run(long maxFrames, bool uncapped) {
    for (long frame = 0; maxFrames < 0 || frame < maxFrames; ++frame) {
        if (Application::IsQuitRequested()) break;
        Step();
        RunHooks(FramePhase::Pacing);
        if (Application::IsQuitRequested()) break;
        if (!uncapped) Pace();
    }
    Shutdown();
}

void Engine::Shutdown() {
    if (shut_down_) return;
    if (!quit_sent_) {
        quit_sent_ = true;
        TellAwake(scenes_, &Behaviour::awoken_, [](Behaviour& b) { b.OnApplicationQuit(); });
    }
    // Every object of every scene is destroyed, roots last-loaded first.
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) {
        auto roots = (*it)->Roots();
        for (auto& root : roots) Destroy(root.get());
    }
    FreeDestroyed();
    for (auto& s : scenes_) s->loaded_ = false;
    NoteTreeChange();
    scenes_.clear();
    shut_down_ = true;
    auto hooks = std::move(shutdown_hooks_);
    for (auto& h : hooks) Guarded(h);
    MainThreadQueue::Instance().Shutdown();
    update_list_.clear();
    start_queue_.clear();
}

std::shared_ptr<Scene> Engine::CreateScene(std::string name) {
    auto scene = std::make_shared<Scene>(std::move(name), this);
    scenes_.push_back(scene);
    return scene;
}

void Engine::UnloadScene(Scene* scene) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == scene; });
    if (it == scenes_.end()) return;
    auto keep = *it;
    // Every root is marked first and all are freed in one pass, as at
    // shutdown: freeing one root at a time would walk the root list once per
    // root (and change the list under this loop).
    auto roots = keep->Roots();
    for (auto& root : roots) Destroy(root.get());
    FreeDestroyed();
    keep->loaded_ = false;
    NoteTreeChange();
    scenes_.erase(std::find(scenes_.begin(), scenes_.end(), keep));
}

// ---- lifecycle -------------------------------------------------------------

void Engine::SetLive(Behaviour* b, bool live) {
    if (b->live_ == live) return;
    b->live_ = live;
    if (live) {
        if (!b->started_) {
            if (!b->start_queued_) {
                b->start_queued_ = true;
                start_queue_.push_back(std::static_pointer_cast<Behaviour>(b->shared_from_this()));
            }
        } else {
            AddToUpdateList(b);
        }
        Guarded([&] { b->OnEnable(); });
    } else {
        RemoveFromUpdateList(b);
        Guarded([&] { b->OnDisable(); });
    }
}

bool Engine::StandsActive(const GameObject* go) {
    return !go->IsDestroyed() && go->IsInLoadedScene() && go->activeInHierarchy();
}

void Engine::RefreshBehaviour(Behaviour* b) {
    GameObject* go = b->gameObject();
    if (!go || b->IsDestroyed()) return;
    RefreshBehaviour(b, StandsActive(go));
}

void Engine::RefreshBehaviour(Behaviour* b, bool standsActive) {
    GameObject* go = b->gameObject();
    if (!go || b->IsDestroyed()) return;
    bool active = standsActive;
    if (active && !b->awoken_) {
        auto changes = tree_changes_;
        b->awoken_ = true;
        Guarded([&] { b->Awake(); });
        // Awake may have changed what it stands on.
        if (tree_changes_ != changes) active = StandsActive(go);
        active = active && !b->IsDestroyed() && !go->IsDestroyed();
    }
    SetLive(b, active && b->awoken_ && b->enabled_ && !b->IsDestroyed());
}

void Engine::RefreshLifecycle(GameObject* go) {
    if (!go || go->IsDestroyed()) return;
    // Depth first, parents before children, children in order, without
    // recursion. Each entry carries whether its object stands active, worked
    // out from its parent's answer; it is asked afresh only when lifecycle
    // code changed the tree since, so a deep tree is walked in linear time.
    struct Entry {
        std::shared_ptr<GameObject> go;
        bool active;
        unsigned long changes;
    };
    std::vector<Entry> stack;
    stack.push_back({go->SharedFromThis(), StandsActive(go), tree_changes_});
    std::vector<std::shared_ptr<Component>> components;
    while (!stack.empty()) {
        Entry e = std::move(stack.back());
        stack.pop_back();
        GameObject* g = e.go.get();
        if (g->IsDestroyed()) continue;
        bool active = e.changes == tree_changes_ ? e.active : StandsActive(g);
        components = g->components_;  // a copy: lifecycle code may add components
        for (auto& c : components) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b) continue;
            auto changes = tree_changes_;
            RefreshBehaviour(b, active);
            if (tree_changes_ != changes) active = StandsActive(g);
        }
        auto& children = g->transform()->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, active && (*it)->activeSelf(), tree_changes_});
    }
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (auto* eng = Engine::Current()) eng->RefreshBehaviour(this);
}

void Engine::RunStarts() {
    if (start_queue_.empty()) return;
    auto queue = std::move(start_queue_);
    start_queue_.clear();
    for (auto& w : queue) {
        auto b = w.lock();
        w.reset();  // now, while its object is at hand, not in a walk over all at the end
        if (!b) continue;
        b->start_queued_ = false;
        if (!b->live_ || b->started_ || b->IsDestroyed()) continue;
        b->started_ = true;
        Guarded([&] { b->Start(); });
        if (b->live_ && !b->IsDestroyed()) AddToUpdateList(b.get());
    }
}

void Engine::AddToUpdateList(Behaviour* b) {
    if (b->update_slot_ >= 0 || !b->update_fn_) return;
    b->update_slot_ = static_cast<long>(update_list_.size());
    update_list_.push_back({b, b->update_fn_});
}

void Engine::RemoveFromUpdateList(Behaviour* b) {
    if (b->update_slot_ < 0) return;
    update_list_[static_cast<size_t>(b->update_slot_)].behaviour = nullptr;
    b->update_slot_ = -1;
    update_list_dirty_ = true;
}

void Engine::RunUpdates() {
    size_t n = update_list_.size();
    for (size_t i = 0; i < n; ++i) {
        // Indexed each time: an Update may append (the vector may move).
        UpdateEntry e = update_list_[i];
        if (!e.behaviour) continue;
        try {
            e.update(e.behaviour);
        } catch (const std::exception& ex) {
            Debug::LogException(ex);
        }
    }
    if (!update_list_dirty_) return;
    size_t j = 0;
    for (size_t i = 0; i < update_list_.size(); ++i) {
        if (Behaviour* b = update_list_[i].behaviour) {
            b->update_slot_ = static_cast<long>(j);
            update_list_[j++] = update_list_[i];
        }
    }
    update_list_.resize(j);
    update_list_dirty_ = false;
}

void Engine::MarkDestroyedTree(GameObject* go) {
    NoteTreeChange();
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->MarkDestroyed();
        for (auto& c : g->components_) {
            c->MarkDestroyed();
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) RemoveFromUpdateList(b);
        }
        for (auto& child : g->transform()->Children()) stack.push_back(child.get());
    }
}

void Engine::Destroy(Object* object) {
    Engine* eng = g_current;
    if (!object || object->IsDestroyed() || !eng) return;
    if (dynamic_cast<Transform*>(object)) {
        Debug::LogError("Destroying the transform component is not permitted; destroy the game object instead.");
        return;
    }
    auto keep = object->shared_from_this();
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        eng->MarkDestroyedTree(go);
    } else {
        object->MarkDestroyed();
        if (auto* b = dynamic_cast<Behaviour*>(object)) eng->RemoveFromUpdateList(b);
    }
    eng->destroy_queue_.push_back(std::move(keep));
}

void Engine::DestroyImmediate(Object* object) {
    Engine* eng = g_current;
    if (!object || !eng) return;
    if (object->IsDestroyed()) {
        eng->FreeDestroyed();
        return;
    }
    Destroy(object);
    eng->FreeDestroyed();
}

void Engine::FinalizeBehaviour(Behaviour* b) {
    if (b->destroy_called_) return;
    b->destroy_called_ = true;
    // Its own teardown sees the behaviour, its game object and their transform
    // as reachable, so its disable and destroy moments can still use them.
    Object* held[3] = {b, b->gameObject(), b->gameObject() ? b->gameObject()->transform() : nullptr};
    for (Object* o : held)
        if (o) o->EnterTeardown();
    if (b->live_) {
        b->live_ = false;
        Guarded([&] { b->OnDisable(); });
    }
    if (b->awoken_) Guarded([&] { b->OnDestroy(); });
    for (Object* o : held)
        if (o) o->LeaveTeardown();
}

void Engine::FinalizeGameObject(GameObject* go) {
    // Parents before children, children in order, without recursion; the
    // objects are held, since OnDestroy may drop the last other reference.
    std::vector<std::shared_ptr<GameObject>> stack{go->SharedFromThis()};
    while (!stack.empty()) {
        auto g = std::move(stack.back());
        stack.pop_back();
        // Copied, since a behaviour's teardown may add or remove components;
        // most objects have none to tear down and need no copy.
        auto is_behaviour = [](const std::shared_ptr<Component>& c) { return dynamic_cast<Behaviour*>(c.get()); };
        if (std::any_of(g->components_.begin(), g->components_.end(), is_behaviour)) {
            auto components = g->components_;
            for (auto& c : components)
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) FinalizeBehaviour(b);
        }
        auto& children = g->transform()->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

void Engine::FreeDestroyed() {
    // OnDestroy may destroy more; bounded so a cycle cannot spin forever.
    for (int pass = 0; pass < 64 && !destroy_queue_.empty(); ++pass) {
        auto queue = std::move(destroy_queue_);
        destroy_queue_.clear();
        // Roots leave their scenes, and children their parents, in one pass
        // per scene or parent at the end, keeping the order of the others.
        std::vector<Scene*> touched_scenes;
        std::vector<std::shared_ptr<GameObject>> touched_parents;
        for (auto& obj : queue) {
            if (auto go = std::dynamic_pointer_cast<GameObject>(obj)) {
                FinalizeGameObject(go.get());
                Transform* t = go->transform();
                if (Transform* p = t->parent()) {
                    if (!t->leaving_) {
                        t->leaving_ = true;
                        if (!p->detaching_) {
                            p->detaching_ = true;
                            touched_parents.push_back(p->gameObject()->SharedFromThis());
                        }
                    }
                } else if (go->scene_) {
                    if (std::find(touched_scenes.begin(), touched_scenes.end(), go->scene_) == touched_scenes.end())
                        touched_scenes.push_back(go->scene_);
                    go->scene_ = nullptr;
                }
            } else if (auto b = std::dynamic_pointer_cast<Behaviour>(obj)) {
                FinalizeBehaviour(b.get());
                if (auto* owner = b->gameObject()) owner->RemoveComponentNow(b.get());
            } else if (auto c = std::dynamic_pointer_cast<Component>(obj)) {
                if (auto* owner = c->gameObject()) owner->RemoveComponentNow(c.get());
            }
        }
        if (!touched_parents.empty() || !touched_scenes.empty()) NoteTreeChange();
        for (auto& parent : touched_parents) {
            Transform* p = parent->transform();
            p->detaching_ = false;
            std::erase_if(p->children_, [](const std::shared_ptr<GameObject>& child) {
                Transform* t = child->transform();
                if (!t->leaving_) return false;
                t->leaving_ = false;
                t->parent_ = nullptr;
                return true;
            });
        }
        for (Scene* s : touched_scenes)
            std::erase_if(s->roots_, [s](const std::shared_ptr<GameObject>& r) { return r->scene_ != s; });
    }
}

void Engine::SendApplicationFocus(bool focus) {
    Application::SetFocused(focus);
    TellAwake(scenes_, &Behaviour::awoken_, [focus](Behaviour& b) { b.OnApplicationFocus(focus); });
}

void Engine::SendApplicationPause(bool paused) {
    Application::SetPaused(paused);
    TellAwake(scenes_, &Behaviour::awoken_, [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

// ---- instantiate -----------------------------------------------------------

namespace {
// One object and its components, outside any tree.
std::shared_ptr<GameObject> CloneObject(const GameObject& original, ReferenceMap& map, std::vector<Component*>& cloned) {
    auto copy = GameObject::Create(original.Name());
    copy->SetActive(original.activeSelf());
    map.Add(&original, copy);
    for (auto& c : original.Components()) {
        if (c->IsDestroyed()) continue;
        if (auto* t = dynamic_cast<Transform*>(c.get())) {
            auto tc = std::dynamic_pointer_cast<Transform>(t->Clone());
            if (!tc) tc = std::make_shared<Transform>(*t);
            copy->ReplaceTransform(tc, false);
            map.Add(t, tc);
            cloned.push_back(tc.get());
            continue;
        }
        auto cc = c->Clone();
        if (!cc) continue;
        copy->AddComponent(cc);
        map.Add(c.get(), cc);
        cloned.push_back(cc.get());
    }
    return copy;
}

// The whole tree, without recursion: each object's children are copied in
// order and linked under its copy, then their own children in turn.
std::shared_ptr<GameObject> CloneTree(const GameObject& original, ReferenceMap& map,
                                      std::vector<Component*>& cloned) {
    auto root = CloneObject(original, map, cloned);
    std::vector<std::pair<const GameObject*, GameObject*>> stack{{&original, root.get()}};
    std::vector<std::pair<const GameObject*, GameObject*>> made;
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        made.clear();
        for (auto& child : from->transform()->Children()) {
            if (child->IsDestroyed()) continue;
            auto child_copy = CloneObject(*child, map, cloned);
            child_copy->transform()->AttachBuiltChildTo(*to->transform());
            made.emplace_back(child.get(), child_copy.get());
        }
        stack.insert(stack.end(), made.rbegin(), made.rend());
    }
    return root;
}
}  // namespace

std::shared_ptr<GameObject> Engine::Instantiate(const GameObject& original, Transform* parent) {
    if (original.IsDestroyed()) throw ArgumentException("The object to instantiate is destroyed.");
    ReferenceMap map;
    std::vector<Component*> cloned;
    auto copy = CloneTree(original, map, cloned);
    for (auto* c : cloned) c->RemapReferences(map);
    if (parent) {
        copy->transform()->SetParent(parent, false);
    } else if (g_current && !g_current->scenes_.empty()) {
        g_current->scenes_.front()->AddRoot(copy);
    }
    return copy;
}

}  // namespace engine
