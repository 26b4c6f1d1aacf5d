#include "engine/tweening/tween_manager.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/time.hpp"
#include "engine/tweening/sequence.hpp"

namespace engine::tweening {

bool TweenSelector::Matches(const Tween& t) const {
    if (target) return t.TargetKey() == target;
    if (std::holds_alternative<std::monostate>(id)) return false;
    return t.Id() == id;
}

TweenManager& TweenManager::Instance() {
    static TweenManager m;
    m.EnsureHooked();
    return m;
}

void TweenManager::EnsureHooked() {
    Engine* eng = Engine::Current();
    if (!eng || eng->IsShutDown() || hooked_generation_ == eng->Generation()) return;
    // A new engine: what the last one left behind pointed into its objects.
    Clear();
    hooked_generation_ = eng->Generation();
    eng->AddFrameHook(FramePhase::Input, [this] { ++serial_; });
    eng->AddFrameHook(FramePhase::Update, [this] {
        const double dt = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
        // Fixed steps first, as physics runs before the frame's updates. The
        // slack keeps float frame times (0.02f is a little under 0.02) from
        // losing a step.
        fixed_accumulator_ += dt;
        const double step = fixedDeltaTime >= 0.001 ? fixedDeltaTime : 0.001;  // NaN too
        while (fixed_accumulator_ + 1e-7 >= step) {
            fixed_accumulator_ -= step;
            Tick(UpdateType::Fixed, step, step, true);
        }
        Tick(UpdateType::Normal, dt, unscaled, true);
    });
    eng->AddFrameHook(FramePhase::LateUpdate,
                      [this] { Tick(UpdateType::Late, Time::deltaTime(), Time::unscaledDeltaTime(), true); });
    eng->AddShutdownHook([this] { Clear(); });
}

void TweenManager::Add(std::shared_ptr<Tween> tween) {
    if (!tween) return;
    tween->born = serial_;
    (updating_ ? incoming_ : tweens_).push_back(std::move(tween));
}

void TweenManager::Update(UpdateType type, double dt, double unscaledDt) { Tick(type, dt, unscaledDt, false); }

void TweenManager::Tick(UpdateType type, double dt, double unscaledDt, bool skipNewborn) {
    if (updating_) return;
    updating_ = true;
    const double scaled = dt * timeScale, unscaled = unscaledDt * timeScale;
    // Walks and compacts in one pass: live tweens move down over the dead.
    // Entries between the write and the read index are empty while a
    // callback runs; ForEach skips them.
    size_t w = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Tween* t = tweens_[i].get();
        if (t && t->GetUpdateType() == type && !(skipNewborn && t->born == serial_))
            t->Advance((t->IgnoresTimeScale() ? unscaled : scaled) * t->TimeScale());
        if (t && t->IsActive() && !t->IsNested()) {
            if (w != i) tweens_[w] = std::move(tweens_[i]);
            ++w;
        } else {
            tweens_[i].reset();
        }
    }
    tweens_.resize(w);
    updating_ = false;
    if (!incoming_.empty()) {
        for (auto& t : incoming_)
            if (t->IsActive() && !t->IsNested()) tweens_.push_back(std::move(t));
        incoming_.clear();
    }
}

template <class F>
int TweenManager::ForEach(const TweenSelector* s, F&& f) {
    // By index, over a copy of the pointers: the control calls run callbacks
    // that may add or kill tweens.
    std::vector<std::shared_ptr<Tween>> hits;
    for (auto* list : {&tweens_, &incoming_})
        for (auto& t : *list)
            if (t && t->IsActive() && !t->IsNested() && (!s || s->Matches(*t))) hits.push_back(t);
    for (auto& t : hits) f(*t);
    return static_cast<int>(hits.size());
}

int TweenManager::Kill(const TweenSelector& s, bool complete) {
    int n = ForEach(&s, [complete](Tween& t) { t.Kill(complete); });
    // Tweens inside sequences with that target or id go too, alone.
    std::vector<std::shared_ptr<Tween>> nested;
    for (auto* list : {&tweens_, &incoming_})
        for (auto& t : *list)
            if (auto* seq = dynamic_cast<Sequence*>(t.get()); seq && seq->IsActive())
                seq->CollectNested([&](const std::shared_ptr<Tween>& c) {
                    if (c->IsActive() && s.Matches(*c)) nested.push_back(c);
                });
    for (auto& c : nested) c->Kill();
    return n + static_cast<int>(nested.size());
}

int TweenManager::Pause(const TweenSelector& s) { return ForEach(&s, [](Tween& t) { t.Pause(); }); }
int TweenManager::Play(const TweenSelector& s) { return ForEach(&s, [](Tween& t) { t.Play(); }); }
int TweenManager::Restart(const TweenSelector& s) { return ForEach(&s, [](Tween& t) { t.Restart(); }); }
int TweenManager::Rewind(const TweenSelector& s) { return ForEach(&s, [](Tween& t) { t.Rewind(); }); }
int TweenManager::Complete(const TweenSelector& s) { return ForEach(&s, [](Tween& t) { t.Complete(); }); }
int TweenManager::Goto(const TweenSelector& s, double elapsed, bool andPlay) {
    return ForEach(&s, [&](Tween& t) { t.Goto(elapsed, andPlay); });
}
int TweenManager::KillAll(bool complete) { return ForEach(nullptr, [complete](Tween& t) { t.Kill(complete); }); }
int TweenManager::PauseAll() { return ForEach(nullptr, [](Tween& t) { t.Pause(); }); }
int TweenManager::PlayAll() { return ForEach(nullptr, [](Tween& t) { t.Play(); }); }

bool TweenManager::IsTweening(const TweenSelector& s) const {
    for (auto* list : {&tweens_, &incoming_})
        for (auto& t : *list)
            if (t && t->IsActive() && !t->IsNested() && s.Matches(*t)) return true;
    return false;
}

int TweenManager::ActiveCount() const {
    int n = 0;
    for (auto* list : {&tweens_, &incoming_})
        for (auto& t : *list) n += t && t->IsActive() && !t->IsNested();
    return n;
}

int TweenManager::PlayingCount() const {
    int n = 0;
    for (auto* list : {&tweens_, &incoming_})
        for (auto& t : *list) n += t && t->IsPlaying() && !t->IsNested();
    return n;
}

void TweenManager::Clear() {
    // Moved out first: dropping a tween may drop script objects whose
    // destructors reach the manager.
    auto tweens = std::move(tweens_);
    auto incoming = std::move(incoming_);
    tweens_.clear();
    incoming_.clear();
    fixed_accumulator_ = 0;
    timeScale = 1;
    defaultEase = Ease::OutQuad;
    fixedDeltaTime = 0.02;
}

}  // namespace engine::tweening
