#pragma once
// Plays the top-level tweens on the engine's frame loop. Hooked to the
// current engine on first use:
//   Input phase       a new frame begins (tweens made from now on wait for the next one);
//   Update phase      fixed-step tweens, one step per FixedDeltaTime of scaled time, then normal tweens;
//   LateUpdate phase  late tweens.
// Manual tweens move only through ManualUpdate. A tween made during a frame
// first moves in the next frame, by that frame's time: a long frame before it
// existed does not make it jump.
//
// The manager holds every playing tween, so one that nothing else holds still
// plays to its end. Killed tweens are dropped after the pass that noticed,
// never while a pass walks them; callbacks may make, kill and control tweens
// freely.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/tweening/tween.hpp"

namespace engine::tweening {

// Selects tweens by target (a key set with SetTarget) or by id.
struct TweenSelector {
    const void* target = nullptr;
    TweenId id;
    bool Matches(const Tween& t) const;
};

class TweenManager {
public:
    static TweenManager& Instance();

    // Takes a new top-level tween: it plays from the next frame.
    void Add(std::shared_ptr<Tween> tween);

    // The global time scale, over the engine's and each tween's own.
    float timeScale = 1;
    // The ease of tweens made without one (sequences are linear).
    Ease defaultEase = Ease::OutQuad;
    // The step of fixed-update tweens, in scaled seconds.
    double fixedDeltaTime = 0.02;

    // Advances the tweens of `type` by `dt` (scaled by the engine) or
    // `unscaledDt` (for tweens that ignore the time scale). The frame hooks
    // call it; so can tests and ManualUpdate. A call from inside a pass (a
    // callback) does nothing.
    void Update(UpdateType type, double dt, double unscaledDt);
    // Advances the manual tweens.
    void ManualUpdate(double dt, double unscaledDt) { Update(UpdateType::Manual, dt, unscaledDt); }

    // Control by selector: how many top-level tweens it reached. Kill also
    // reaches tweens inside sequences (killing only them).
    int Kill(const TweenSelector& s, bool complete = false);
    int Pause(const TweenSelector& s);
    int Play(const TweenSelector& s);
    int Restart(const TweenSelector& s);
    int Rewind(const TweenSelector& s);
    int Complete(const TweenSelector& s);
    int Goto(const TweenSelector& s, double elapsed, bool andPlay);
    int KillAll(bool complete = false);
    int PauseAll();
    int PlayAll();
    bool IsTweening(const TweenSelector& s) const;
    // Live top-level tweens (playing or paused).
    int ActiveCount() const;
    int PlayingCount() const;

    // Drops every tween without callbacks (the engine shutting down).
    void Clear();

private:
    void EnsureHooked();
    void Tick(UpdateType type, double dt, double unscaledDt, bool skipNewborn);
    template <class F>
    int ForEach(const TweenSelector* s, F&& f);

    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<std::shared_ptr<Tween>> incoming_;  // made during a pass
    bool updating_ = false;
    unsigned serial_ = 0;
    double fixed_accumulator_ = 0;
    unsigned hooked_generation_ = 0;
};

}  // namespace engine::tweening
