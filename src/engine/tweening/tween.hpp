#pragma once
// A tween: a value (or, for a sequence, a timeline of tweens) driven over
// time. Its timeline is the delay, then `loops` loops of `Duration()` seconds
// each; Render(elapsed) shows the state at any point of it, and the manager
// plays tweens by advancing `elapsed` every frame.
//
// Lifetime: the manager holds every playing top-level tween, a sequence its
// nested tweens. A tween watching an engine object (the transform it moves)
// is killed, without touching the object, the first time it would render after
// the object was destroyed. Killing a tween drops its callbacks at once, so a
// callback that holds its own tween makes no lasting cycle.
//
// Callbacks run on the main thread, inside the render that causes them. One
// that throws is logged and kills its tween only (a tween in a sequence: that
// tween, not the sequence).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/object.hpp"
#include "engine/tween_enums.hpp"
#include "engine/tweening/ease.hpp"

namespace engine::tweening {

class Sequence;

// What scripts name tweens by: none, an integer or a string.
using TweenId = std::variant<std::monostate, int64_t, std::string>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;
    static constexpr int kInfinite = -1;

    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    virtual TweenType Type() const = 0;

    // ---- settings ----
    // Settings that shape the timeline (delay, loops, speed, relative, from)
    // must come before the tween starts; afterwards they throw.
    Tween& SetDelay(double seconds);
    // `loops` -1 (or any negative) loops forever; 0 counts as 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetEase(Ease ease, double overshootOrAmplitude = EaseSpec::kDefault, double period = EaseSpec::kDefault);
    Tween& SetEaseCurve(std::function<double(double)> curve);
    Tween& SetUpdate(UpdateType type, bool ignoreTimeScale = false);
    Tween& SetTimeScale(float scale);
    // Whether reaching the end kills the tween (the default); without, a
    // finished tween stays, paused at its end, until killed or rewound.
    Tween& SetAutoKill(bool autoKill) { auto_kill_ = autoKill; return *this; }
    Tween& SetId(TweenId id);
    // What Kill/Pause/... by target find the tween by. `keep` is held as long
    // as the tween (a script's table, say).
    Tween& SetTarget(const void* key, std::shared_ptr<void> keep = nullptr);
    // Kills the tween once `object` is destroyed. The factories watch the
    // object a tween writes to; that watch must never be replaced.
    Tween& Watch(const std::shared_ptr<const Object>& object);
    bool IsWatching() const { return watching_; }
    // Relative: the end value is an offset from the start value.
    virtual Tween& SetRelative(bool relative);
    // Speed-based: the duration given was a speed, in units per second.
    virtual Tween& SetSpeedBased(bool speedBased);
    // A "from" tween: plays from the given value to the current one, which is
    // set at once.
    virtual Tween& From(bool relative = false);

    Tween& OnStart(Callback f);
    Tween& OnUpdate(Callback f);
    Tween& OnStepComplete(Callback f);
    Tween& OnComplete(Callback f);
    Tween& OnKill(Callback f);
    // Native listeners told once, when the tween completes (true) or is
    // killed before completing (false); one added later is told at once.
    void AddFinishListener(std::function<void(bool completed)> listener);

    // ---- control ----
    // A tween inside a sequence is played through its sequence: these throw
    // for it (except Kill).
    void Play();
    void Pause();
    // Back to the start of the delay, playing.
    void Restart();
    // Back to the start, showing the start values, paused.
    void Rewind();
    // To the end, with the callbacks on the way; nothing for infinite loops.
    void Complete();
    // Ends the tween (after completing it, when asked). OnKill runs.
    void Kill(bool complete = false);
    // Shows the state at `elapsed` seconds of the timeline (delay included)
    // without callbacks; plays on from there when asked, else pauses.
    void Goto(double elapsed, bool andPlay = false);

    // ---- state ----
    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return playing_ && !killed_ && !completed_; }
    bool IsComplete() const { return completed_; }
    bool IsNested() const { return nested_; }
    bool IsStarted() const { return captured_; }
    double Elapsed() const { return elapsed_; }
    double Delay() const { return delay_; }
    // One loop, in seconds (for a speed-based tween: known once it starts).
    double Duration() const { return duration_; }
    // Delay and every loop; infinity for infinite loops.
    double FullDuration() const;
    int Loops() const { return loops_; }
    int CompletedLoops() const;
    LoopType GetLoopType() const { return loop_type_; }
    UpdateType GetUpdateType() const { return update_type_; }
    bool IgnoresTimeScale() const { return ignore_time_scale_; }
    float TimeScale() const { return time_scale_; }
    const TweenId& Id() const;
    const void* TargetKey() const { return target_key_; }

    // ---- the manager's and the sequences' side ----
    // Plays `dt` seconds on (already scaled).
    void Advance(double dt);
    // Shows the state at `elapsed`; with `fire` the callbacks crossed run.
    void Render(double elapsed, bool fire);
    // Whether the watched object is gone.
    bool TargetGone() const { return watching_ && (watch_.expired() || watch_raw_->IsDestroyed()); }
    // Frame serial of the manager when the tween was made.
    unsigned born = 0;

protected:
    explicit Tween(double duration);
    // Reads the start values; runs once, the first time the tween renders
    // after its delay.
    virtual void Capture() {}
    // Shows loop `loop` at `position` seconds into it.
    virtual void ApplyLoop(int loop, double position, bool fire) = 0;
    // Clears what makes OnStart and OnComplete run once per pass (a
    // sequence's new loop plays its tweens again).
    virtual void ResetPass();
    virtual void KillNested() {}
    // The eased fraction of loop `loop` at `position`, yoyo loops mirrored.
    double EasedFraction(int loop, double position) const;
    void RequireNotStarted(const char* what) const;
    void RequireTopLevel(const char* what) const;
    // Runs a callback; one that throws is logged and kills this tween.
    // Returns whether the tween is still alive.
    bool Call(const Callback& f);
    void KillSilently();  // as a sequence's nested tween is, with its sequence

private:
    friend class Sequence;
    struct CallScope;
    void Finish(bool completed);
    void ReleaseCallbacks();

    // The data, hot fields first: a frame reads the first two cache lines.
    // Callbacks, ids and kept values live out of line, made when first set.
    struct Extras;

protected:
    double duration_;
    double delay_ = 0;

private:
    double elapsed_ = 0;
    const Object* watch_raw_ = nullptr;
    float time_scale_ = 1;

protected:
    int loops_ = 1;
    double ease_amplitude_ = EaseSpec::kDefault;
    double ease_period_ = EaseSpec::kDefault;
    LoopType loop_type_ = LoopType::Restart;
    Ease ease_ = Ease::OutQuad;
    Ease fallback_ease_ = Ease::OutQuad;
    bool relative_ = false;
    bool speed_based_ = false;
    bool from_ = false;
    bool captured_ = false;

private:
    UpdateType update_type_ = UpdateType::Normal;
    bool ignore_time_scale_ = false;
    bool watching_ = false;
    bool playing_ = true;
    bool start_fired_ = false;
    bool completed_ = false;
    bool killed_ = false;
    bool nested_ = false;
    bool auto_kill_ = true;
    bool release_pending_ = false;
    int in_call_ = 0;
    const void* target_key_ = nullptr;
    std::unique_ptr<Extras> extras_;
    std::weak_ptr<const Object> watch_;
    Sequence* parent_ = nullptr;

    Extras& Ext();
};

}  // namespace engine::tweening
