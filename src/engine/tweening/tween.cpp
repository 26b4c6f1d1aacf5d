/*
 * Runs a tween's life from settings to release. Advance adds time and calls Render, which clamps
 * it, captures the start values once, works out loop and position, lets the subclass show them in
 * ApplyLoop and then runs the callbacks that are due. Render stops as soon as a step has killed
 * the tween, because callbacks, setters and curves may do that from inside. Kill only marks the
 * functions for release; CallScope drops them when the outermost call has ended.
 */
#include "engine/tweening/tween.hpp"

#include <algorithm>
#include <cmath>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "engine/tweening/sequence.hpp"

namespace engine::tweening {

// Counts a render as a call: a tween killed inside it (by a callback, a
// setter, a curve) keeps its functions until the render is over.
struct Tween::CallScope {
    // A plain reference: whoever renders or kills a tween must hold it until the call returns.
    Tween& t;
    explicit CallScope(Tween& tween) : t(tween) { ++t.in_call_; }
    // Scopes nest. A callback that kills its tween during a render brings the count to 2; leaving
    // Kill makes it 1, and the functions go when the render ends and it reaches 0.
    ~CallScope() {
        if (--t.in_call_ == 0 && t.release_pending_) t.ReleaseCallbacks();
    }
};

// What most tweens never set, out of line.
struct Tween::Extras {
    Callback on_start, on_update, on_step_complete, on_complete, on_kill;
    std::function<double(double)> curve;
    std::vector<std::function<void(bool)>> finish_listeners;
    std::shared_ptr<void> target_keep;
    TweenId id;
};

// NaN, infinite, negative and zero lengths all become 0: such a tween shows its end as soon as its
// delay is over.
Tween::Tween(double duration) : duration_(std::isfinite(duration) && duration > 0 ? duration : 0) {}
// Defined here because deleting extras_ needs the full Extras type, which the header only
// declares.
Tween::~Tween() = default;

Tween::Extras& Tween::Ext() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

// A killed tween keeps nothing: setting a callback on it is a no-op.
Tween& Tween::OnStart(Callback f) { if (!killed_) Ext().on_start = std::move(f); return *this; }
Tween& Tween::OnUpdate(Callback f) { if (!killed_) Ext().on_update = std::move(f); return *this; }
Tween& Tween::OnStepComplete(Callback f) { if (!killed_) Ext().on_step_complete = std::move(f); return *this; }
Tween& Tween::OnComplete(Callback f) { if (!killed_) Ext().on_complete = std::move(f); return *this; }
Tween& Tween::OnKill(Callback f) { if (!killed_) Ext().on_kill = std::move(f); return *this; }
Tween& Tween::SetId(TweenId id) { if (!killed_) Ext().id = std::move(id); return *this; }

// Returns a reference, so the empty id has to be a static. An id set on the tween is gone once a
// kill has released its extras.
const TweenId& Tween::Id() const {
    static const TweenId kNone;
    return extras_ ? extras_->id : kNone;
}

void Tween::RequireNotStarted(const char* what) const {
    // A tween waiting in a running sequence counts as started too, since the sequence has already
    // laid out its timeline around it.
    if (captured_ || (nested_ && parent_ && parent_->captured_))
        throw InvalidOperationException(std::string("Tweening: ") + what + " must be set before the tween starts");
}

void Tween::RequireTopLevel(const char* what) const {
    if (nested_)
        throw InvalidOperationException(std::string("Tweening: ") + what +
                                        " on a tween inside a sequence: control its sequence instead");
}

Tween& Tween::SetDelay(double seconds) {
    RequireNotStarted("the delay");
    delay_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    RequireNotStarted("the loops");
    if (loops < 0 && nested_) throw InvalidOperationException("Tweening: a tween inside a sequence cannot loop forever");
    // -5 becomes kInfinite, 0 becomes 1 and 3 stays 3, so other code can test for kInfinite alone.
    loops_ = loops < 0 ? kInfinite : std::max(loops, 1);
    loop_type_ = type;
    return *this;
}

Tween& Tween::SetEase(Ease ease, double overshootOrAmplitude, double period) {
    ease_ = ease;
    ease_amplitude_ = overshootOrAmplitude;
    ease_period_ = period;
    // Otherwise a later SetEase with INTERNAL_Custom would bring the old curve back.
    if (extras_) extras_->curve = nullptr;
    return *this;
}

Tween& Tween::SetEaseCurve(std::function<double(double)> curve) {
    if (killed_) return *this;
    ease_ = curve ? Ease::INTERNAL_Custom : Ease::Linear;
    Ext().curve = std::move(curve);
    return *this;
}

Tween& Tween::SetUpdate(UpdateType type, bool ignoreTimeScale) {
    update_type_ = type;
    ignore_time_scale_ = ignoreTimeScale;
    return *this;
}

Tween& Tween::SetTimeScale(float scale) {
    // The scale is only stored here; Advance expects a time step that is already scaled.
    time_scale_ = std::isfinite(scale) && scale > 0 ? scale : 0;
    return *this;
}

Tween& Tween::SetTarget(const void* key, std::shared_ptr<void> keep) {
    target_key_ = key;
    // With nothing to keep and no extras there is nothing to replace, so no extras are allocated.
    if (keep || extras_) Ext().target_keep = std::move(keep);
    return *this;
}

Tween& Tween::Watch(const std::shared_ptr<const Object>& object) {
    watch_ = object;
    // The raw pointer serves to ask IsDestroyed. TargetGone tests the weak pointer first, so it is
    // not followed once the memory may be gone.
    watch_raw_ = object.get();
    watching_ = object != nullptr;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    RequireNotStarted("relative");
    relative_ = relative;
    return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
    RequireNotStarted("speed-based");
    if (speedBased && nested_) throw InvalidOperationException("Tweening: a tween inside a sequence cannot be speed-based");
    speed_based_ = speedBased;
    return *this;
}

Tween& Tween::From(bool) { throw NotSupportedException("Tweening: only a value tween can play from a value"); }

void Tween::AddFinishListener(std::function<void(bool)> listener) {
    if (!listener) return;
    // Too late to wait for the end, so the listener runs now. Unlike in Finish, an exception it
    // throws reaches the caller.
    if (killed_ || completed_) {
        listener(completed_);
        return;
    }
    Ext().finish_listeners.push_back(std::move(listener));
}

double Tween::FullDuration() const {
    if (loops_ == kInfinite) return std::numeric_limits<double>::infinity();
    // A delay of 1 and three loops of 2 s give 7.
    return delay_ + duration_ * loops_;
}

int Tween::CompletedLoops() const {
    const double t = elapsed_ - delay_;
    if (t < 0) return 0;
    // Loops of no length are all done once the delay has passed; an endless tween of no length
    // counts none.
    if (duration_ <= 0) return loops_ == kInfinite ? 0 : loops_;
    // A little slack, so a loop that ends exactly on a frame counts in that frame.
    double done = std::floor(t / duration_ + 1e-9);
    if (loops_ != kInfinite) done = std::min<double>(done, loops_);
    // Converting a double too large for int is undefined, so the count stops at the largest int.
    return done > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(done);
}

double Tween::EasedFraction(int loop, double position) const {
    // A loop of no length counts as being at its end.
    double f = duration_ > 0 ? position / duration_ : 1;
    const bool backwards = loop_type_ == LoopType::Yoyo && loop % 2 == 1;
    // Mirrored before easing, so the way back retraces the same curve: a quarter into loop 1 is
    // eased as 0.75.
    if (backwards) f = 1 - f;
    if (ease_ == Ease::INTERNAL_Custom && extras_ && extras_->curve) {
        // The curve gets a fraction within 0 to 1, but its result is not clamped, so it may
        // overshoot.
        const double v = extras_->curve(f < 0 ? 0 : (f > 1 ? 1 : f));
        return v;
    }
    return Evaluate(ease_, f, ease_amplitude_, ease_period_, fallback_ease_);
}

bool Tween::Call(const Callback& f) {
    // An empty callback is a success as long as the tween lives, so callers need not test for one.
    if (!f || killed_) return !killed_;
    CallScope scope(*this);
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e);
        Kill();
        return false;
    }
    return !killed_;
}

void Tween::Render(double elapsed, bool fire) {
    if (killed_) return;
    CallScope scope(*this);
    if (TargetGone()) {
        Kill();
        return;
    }
    const bool counting = fire && extras_ && extras_->on_step_complete;
    const int loopsBefore = counting ? CompletedLoops() : 0;
    const double total = FullDuration();
    // NaN and negative times show the start, and times past the end show the end.
    elapsed_ = std::isnan(elapsed) || elapsed < 0 ? 0 : std::min(elapsed, total);
    // Once captured, a time inside the delay does render, and shows the start values.
    if (!captured_ && elapsed_ < delay_) return;  // still waiting: nothing shown yet
    try {
        if (!captured_) {
            Capture();
            // Set after Capture has succeeded; from here on the settings that shape the timeline
            // throw.
            captured_ = true;
        }
    } catch (const std::exception& e) {
        Debug::LogException(e);
        Kill();
        return;
    }
    // OnStart runs after the start values were read and before this render shows anything. Without
    // `fire` it stays due for a later render.
    if (fire && !start_fired_ && elapsed_ >= delay_) {
        start_fired_ = true;
        if (extras_ && !Call(extras_->on_start)) return;
    }
    const double t = std::max(0.0, elapsed_ - delay_);
    int loop = 0;
    double position = t;
    if (duration_ > 0) {
        // The slack makes up for rounding: 0.3 / 0.1 comes out just below 3 and would otherwise
        // still count as loop 2.
        const double q = std::floor(t / duration_ + 1e-9);
        if (loops_ != kInfinite && q >= loops_) {
            // The end belongs to the last loop, not to the start of one more: with three loops of
            // 2 s, time 6 gives q = 3 and shows loop 2 at position 2, while time 5 shows loop 2 at
            // position 1.
            loop = loops_ - 1;
            position = duration_;
        } else {
            loop = q > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(q);
            // Because of the slack q * duration_ may lie a hair above t, which would make the
            // position negative.
            position = std::max(0.0, t - q * duration_);
        }
    } else {
        // Goes straight to the last loop, so that a yoyo with an even number of loops ends on its
        // start value.
        loop = loops_ == kInfinite ? 0 : loops_ - 1;
    }
    try {
        ApplyLoop(loop, position, fire);
    } catch (const std::exception& e) {
        Debug::LogException(e);
        Kill();
        return;
    }
    // A setter or a nested callback may have killed the tween without throwing.
    if (killed_) return;
    const bool wasComplete = completed_;
    completed_ = loops_ != kInfinite && elapsed_ >= total;
    if (!fire) return;
    if (extras_ && !Call(extras_->on_update)) return;
    // One call per loop end crossed: going from 1 finished loop to 3 in one long step makes two
    // calls, and moving back makes none.
    if (counting)
        for (int k = loopsBefore, after = CompletedLoops(); k < after; ++k)
            if (!Call(extras_->on_step_complete)) return;
    // Only the step into completion counts. Listeners hear of it first, then OnComplete, then
    // auto-kill runs OnKill. A nested tween is spared, since its sequence may play it again.
    if (completed_ && !wasComplete) {
        Finish(true);
        if (extras_ && !Call(extras_->on_complete)) return;
        if (auto_kill_ && !nested_) Kill();
    }
}

void Tween::Advance(double dt) {
    if (killed_ || !playing_) return;
    // Reached when the end was shown without callbacks, as by Goto, and the tween was left
    // playing.
    if (completed_) {
        if (auto_kill_ && !nested_) Kill();
        return;
    }
    Render(elapsed_ + dt, true);
}

void Tween::Play() {
    RequireTopLevel("Play");
    playing_ = true;
}

void Tween::Pause() {
    RequireTopLevel("Pause");
    playing_ = false;
}

void Tween::Restart() {
    RequireTopLevel("Restart");
    if (killed_) return;
    // Rewind leaves the tween paused, so playing_ is set after it.
    Rewind();
    playing_ = true;
}

void Tween::Rewind() {
    RequireTopLevel("Rewind");
    if (killed_) return;
    // A tween that never started has changed nothing, so there is nothing to put back.
    if (captured_) Render(0, false);
    if (killed_) return;
    elapsed_ = 0;
    // Has to follow the render, which marks a tween of no length completed even at time 0.
    // captured_ stays set: the next pass uses the start values already read.
    ResetPass();
    playing_ = false;
}

void Tween::ResetPass() {
    start_fired_ = false;
    completed_ = false;
}

void Tween::Complete() {
    RequireTopLevel("Complete");
    // An endless tween has no end to show.
    if (killed_ || loops_ == kInfinite || completed_) return;
    Render(FullDuration(), true);
}

void Tween::Goto(double elapsed, bool andPlay) {
    RequireTopLevel("Goto");
    if (killed_) return;
    Render(elapsed, false);
    playing_ = andPlay;
}

void Tween::Finish(bool completed) {
    if (!extras_) return;
    // The list is moved out first, so a listener is told once even if it adds others; those are
    // told at once, as the tween is already completed or killed.
    auto listeners = std::move(extras_->finish_listeners);
    extras_->finish_listeners.clear();
    for (auto& l : listeners) {
        try {
            l(completed);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    // Complete throws for a nested tween, so it is skipped there. It may also auto-kill this
    // tween, and the second check then keeps OnKill from running twice.
    if (complete && !nested_) Complete();
    if (killed_) return;
    // Set before any function runs, so a Kill from inside OnKill returns at once.
    killed_ = true;
    playing_ = false;
    // OnKill may not revive anything: errors in it are only logged.
    CallScope scope(*this);
    release_pending_ = true;  // dropped once no function of this tween runs any more
    if (extras_ && extras_->on_kill) {
        try {
            extras_->on_kill();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
    if (!completed_) Finish(false);
    KillNested();
}

// Differs from Kill in that OnKill does not run and nothing is completed first.
void Tween::KillSilently() {
    if (killed_) return;
    killed_ = true;
    playing_ = false;
    CallScope scope(*this);
    release_pending_ = true;
    if (!completed_) Finish(false);
    KillNested();
}

void Tween::ReleaseCallbacks() {
    release_pending_ = false;
    // The custom curve goes with the extras, so the ease falls back to linear. The id and the kept
    // target value are dropped here too.
    if (ease_ == Ease::INTERNAL_Custom) ease_ = Ease::Linear;
    extras_.reset();
}

}  // namespace engine::tweening
