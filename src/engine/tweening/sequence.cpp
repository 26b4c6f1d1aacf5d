/*
 * Plays a list of tweens along one timeline. The placing calls go through Place, which checks the
 * tween, ties it to this sequence and stretches duration_; once the first render has captured the
 * sequence they throw. From then on the base class's Render calls ApplyLoop, which turns loop and
 * position into a time on the timeline, and Show renders a nested tween at its own local time.
 * last_loop_ and last_time_ remember the previous render, which decides the direction and whether
 * a new loop has begun.
 */
#include "engine/tweening/sequence.hpp"

#include <algorithm>
#include <cmath>

#include "engine/exceptions.hpp"

namespace engine::tweening {

namespace {
// A point on a sequence's timeline that runs a function: a tween of no
// duration whose completion is the call.
class CallbackTween final : public Tween {
public:
    // With a length of 0 the first firing render already reaches the end, so the base class runs
    // `f` as OnComplete.
    explicit CallbackTween(Callback f) : Tween(0) { OnComplete(std::move(f)); }
    TweenType Type() const override { return TweenType::Callback; }

protected:
    void ApplyLoop(int, double, bool) override {}
};

// NaN, infinite and negative times become 0, so starts and gaps cannot spoil the sums in
// duration_.
double NonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
}  // namespace

// The length starts at 0 and grows as tweens and gaps are added. Both eases are linear so that
// nested tweens run at their own pace, even when the ease is set to Unset.
Sequence::Sequence() : Tween(0) {
    ease_ = Ease::Linear;
    fallback_ease_ = Ease::Linear;
}

Sequence::~Sequence() {
    // Tweens that outlive their sequence (a script holds one) stay nested,
    // so they are never played twice, but point nowhere.
    for (auto& item : items_) item.tween->parent_ = nullptr;
}

// All checks come before the first change, so a refused tween leaves both itself and the sequence
// as they were.
void Sequence::Place(double start, const std::shared_ptr<Tween>& tween) {
    RequireNotStarted("a sequence's tweens");
    if (!tween) throw ArgumentNullException("tween");
    if (tween.get() == this) throw InvalidOperationException("Tweening: a sequence cannot contain itself");
    // Walks up through the enclosing sequences: placing an ancestor would make a cycle of owners
    // and an endless render.
    for (Sequence* p = parent_; p; p = p->parent_)
        if (p == tween.get()) throw InvalidOperationException("Tweening: a sequence cannot contain itself");
    if (tween->nested_) throw InvalidOperationException("Tweening: the tween is already in a sequence");
    if (!tween->IsActive()) throw InvalidOperationException("Tweening: the tween was killed");
    if (tween->captured_) throw InvalidOperationException("Tweening: the tween has started already");
    // The sequence needs a finite length as soon as the tween is placed. That rules out endless
    // loops, and speed-based tweens too, whose duration is known only once they start.
    if (tween->loops_ == kInfinite)
        throw InvalidOperationException("Tweening: a tween inside a sequence cannot loop forever");
    if (tween->speed_based_) throw InvalidOperationException("Tweening: a tween inside a sequence cannot be speed-based");
    tween->nested_ = true;
    tween->parent_ = this;
    tween->playing_ = true;
    start = NonNegative(start);
    items_.push_back({tween, start});
    last_start_ = start;
    // A tween that ends inside the timeline leaves the length alone. After appending 2 s and 3 s
    // (length 5), joining a 1 s tween starts it at 2 and gives max(5, 3) = 5.
    duration_ = std::max(duration_, start + tween->FullDuration());
}

Sequence& Sequence::Append(const std::shared_ptr<Tween>& tween) {
    Place(duration_, tween);
    return *this;
}

Sequence& Sequence::Join(const std::shared_ptr<Tween>& tween) {
    Place(last_start_, tween);
    return *this;
}

Sequence& Sequence::Insert(double time, const std::shared_ptr<Tween>& tween) {
    Place(time, tween);
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    RequireNotStarted("a sequence's intervals");
    duration_ += NonNegative(seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(double seconds) {
    RequireNotStarted("a sequence's intervals");
    seconds = NonNegative(seconds);
    // Everything shifts together, the join point included: starts 0 and 2 with length 3 become 1
    // and 3 with length 4 after a gap of 1.
    for (auto& item : items_) item.start += seconds;
    last_start_ += seconds;
    duration_ += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(Callback f) { return InsertCallback(duration_, std::move(f)); }

Sequence& Sequence::InsertCallback(double time, Callback f) {
    // Placing it keeps the join point: Join still joins the last tween.
    const double join = last_start_;
    // A callback adds no time of its own, but one placed past the end moves the end: at 4 in a 3 s
    // sequence the length becomes 4.
    Place(time, std::make_shared<CallbackTween>(std::move(f)));
    last_start_ = join;
    return *this;
}

// Throws for false as well, since the argument is not looked at.
Tween& Sequence::SetRelative(bool) { throw NotSupportedException("Tweening: a sequence cannot be relative"); }
Tween& Sequence::SetSpeedBased(bool) { throw NotSupportedException("Tweening: a sequence cannot be speed-based"); }

// Goes depth first: a nested sequence is reported before the tweens inside it.
void Sequence::CollectNested(const std::function<void(const std::shared_ptr<Tween>&)>& f) const {
    for (auto& item : items_) {
        f(item.tween);
        if (auto* seq = dynamic_cast<const Sequence*>(item.tween.get())) seq->CollectNested(f);
    }
}

void Sequence::Capture() {
    // The sort is stable, so tweens with equal starts are shown in the order they were placed.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
    last_loop_ = -1;
    last_time_ = 0;
}

void Sequence::Show(Item& item, double time, bool fire) {
    Tween& t = *item.tween;
    if (!t.IsActive()) return;
    // For an item at 2 lasting 3 s, time 6 gives local 4, clamped to 3, the end; time 1 gives -1,
    // which leaves an unstarted tween alone and puts a started one back at 0.
    const double local = time - item.start;
    if (local < 0 && !t.captured_) return;  // not reached yet
    const double clamped = std::clamp(local, 0.0, t.FullDuration());
    // Settled tweens (done, or waiting at their start) need no new render.
    if (t.captured_ && clamped == t.elapsed_ && (t.completed_ || !fire || (clamped == 0 && local < 0))) return;
    t.Render(clamped, fire);
}

void Sequence::ApplyLoop(int loop, double position, bool fire) {
    // An overshooting ease may give a time outside the timeline; Show clamps it per item.
    const double time = duration_ > 0 ? EasedFraction(loop, position) * duration_ : 0;
    bool forward = time >= last_time_;
    if (loop != last_loop_) {
        if (last_loop_ >= 0) {
            // A restarting loop puts every tween back at its start and plays
            // their callbacks again; a yoyo turns around where it is.
            if (loop_type_ != LoopType::Yoyo) {
                // Going in reverse lets the earliest tween of a shared value write last, so its
                // start value is the one that stays.
                for (auto it = items_.rbegin(); it != items_.rend(); ++it) Show(*it, -1, false);
                // Without this a callback item would still count as completed at 0, and Show would
                // skip it in the new loop.
                for (auto& item : items_) item.tween->ResetPass();
                forward = true;
            }
        }
        last_loop_ = loop;
    }
    if (forward) {
        // A callback may kill the sequence halfway through, so IsActive is asked again before
        // every item.
        for (size_t i = 0; i < items_.size() && IsActive(); ++i) Show(items_[i], time, fire);
    } else {
        for (size_t i = items_.size(); i-- > 0 && IsActive();) Show(items_[i], time, fire);
    }
    last_time_ = time;
}

void Sequence::ResetPass() {
    Tween::ResetPass();
    for (auto& item : items_) item.tween->ResetPass();
}

void Sequence::KillNested() {
    // Nested tweens end without their OnKill; their finish listeners are still told.
    for (auto& item : items_) item.tween->KillSilently();
}

}  // namespace engine::tweening
