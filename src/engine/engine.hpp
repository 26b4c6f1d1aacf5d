#pragma once
// The frame loop and the lifecycle of behaviours. One frame, in order:
//   Input, MainThreadActions, Start, Update, LateUpdate, Routines, UI, Render,
//   Destroy, Pacing.
// Hooks let higher layers run work in a phase without the engine knowing them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/clock.hpp"
#include "engine/game_object.hpp"

namespace engine {

class Scene;
class ReferenceMap;

// LateUpdate: work that must follow everything the Update phase moved.
enum class FramePhase : int { Input = 0, MainThreadActions, Start, Update, LateUpdate, Routines, UI, Render, Destroy, Pacing, Count };

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the last one created and not yet destroyed).
    static Engine* Current();
    // Counts engines made in this process, so lazily attached services can
    // tell a new engine from the one they attached to.
    unsigned Generation() const { return generation_; }

    // Runs one whole frame.
    void Step();
    // Frames until Application::Quit() or `maxFrames` (< 0: no limit); paces to
    // Application::targetFrameRate unless `uncapped`. Then quits cleanly.
    void Run(long maxFrames = -1, bool uncapped = false);
    // The quit moment, then every scene destroyed, then shutdown hooks. Idempotent.
    void Shutdown();
    bool IsShutDown() const { return shut_down_; }

    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);
    void AddShutdownHook(std::function<void()> hook);

    // Scenes.
    std::shared_ptr<Scene> CreateScene(std::string name);
    void UnloadScene(Scene* scene);
    const std::vector<std::shared_ptr<Scene>>& Scenes() const { return scenes_; }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;

    // Lifecycle.
    static std::shared_ptr<GameObject> Instantiate(const GameObject& original, Transform* parent = nullptr);
    // Marks at once; OnDisable and OnDestroy run and the object is freed in the
    // frame's Destroy phase.
    static void Destroy(Object* object);
    // The same, now.
    static void DestroyImmediate(Object* object);

    // Application moments, told to every awake behaviour of the loaded scenes.
    void SendApplicationFocus(bool focus);
    void SendApplicationPause(bool paused);

    // Internal: re-evaluates Awake/OnEnable/OnDisable below `go` after a
    // change of active state, enabled flag, parent or scene.
    void RefreshLifecycle(GameObject* go);
    void RefreshBehaviour(Behaviour* b);
    // Internal: called by every change that can alter whether an object
    // stands active (activation, parent, scene membership, destruction), so
    // a walk over a tree can carry that answer down from parent to child and
    // asks again only when something changed under it.
    static void NoteTreeChange() { ++tree_changes_; }
    // How many such changes there were: caches of answers that depend on the
    // tree compare it.
    static unsigned long TreeChanges() { return tree_changes_; }
    size_t UpdateCount() const { return update_list_.size(); }

private:
    void RunHooks(FramePhase phase);
    void RunStarts();
    void RunUpdates();
    void FreeDestroyed();
    void SetLive(Behaviour* b, bool live);
    void RefreshBehaviour(Behaviour* b, bool standsActive);
    static bool StandsActive(const GameObject* go);
    static inline unsigned long tree_changes_ = 0;
    void MarkDestroyedTree(GameObject* go);
    void FinalizeGameObject(GameObject* go);
    void FinalizeBehaviour(Behaviour* b);
    void Pace();

    unsigned generation_;
    bool shut_down_ = false;
    bool quit_sent_ = false;
    std::vector<std::shared_ptr<Scene>> scenes_;
    struct UpdateEntry {
        Behaviour* behaviour;  // null once removed; compacted after the update phase
        Behaviour::UpdateFn update;
    };
    void AddToUpdateList(Behaviour* b);
    void RemoveFromUpdateList(Behaviour* b);
    std::vector<UpdateEntry> update_list_;
    bool update_list_dirty_ = false;
    std::vector<std::weak_ptr<Behaviour>> start_queue_;
    std::vector<std::shared_ptr<Object>> destroy_queue_;
    struct Hook {
        int id;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks_[static_cast<int>(FramePhase::Count)];
    std::vector<std::function<void()>> shutdown_hooks_;
    int next_hook_id_ = 1;
    int64_t last_frame_nanos_ = 0;
    int64_t start_nanos_ = 0;
    int64_t next_frame_deadline_ = 0;
    Engine* previous_ = nullptr;
};

}  // namespace engine

#include "engine/scene.hpp"

namespace engine {
template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    for (auto& scene : scenes_)
        for (auto& root : scene->Roots())
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
}  // namespace engine
