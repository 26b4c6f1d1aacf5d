#pragma once
// A timeline of tweens, itself a tween: nested tweens (and sequences) start
// at fixed times of it, intervals leave gaps, callbacks run when playback
// passes their time. The sequence's duration is where its last tween ends.
// Tweens are placed before the sequence starts; a placed tween leaves the
// manager and plays only through the sequence.
//
// Rendering a time shows every tween that has been reached at its own time,
// in start order when moving forward and in reverse when moving back, so
// tweens of one value that follow each other hand it on correctly. A tween
// that has not been reached yet is left alone: its start value is read when
// the sequence first gets to it. A nested tween that was killed (its target
// destroyed, a failing callback) is skipped and the sequence plays on.
#include <functional>
#include <memory>
#include <vector>

#include "engine/tweening/tween.hpp"

namespace engine::tweening {

class Sequence final : public Tween {
public:
    Sequence();
    ~Sequence() override;
    TweenType Type() const override { return TweenType::Sequence; }

    // At the end of the timeline.
    Sequence& Append(const std::shared_ptr<Tween>& tween);
    // At the start of the last tween appended, joined or inserted.
    Sequence& Join(const std::shared_ptr<Tween>& tween);
    // At `time` seconds.
    Sequence& Insert(double time, const std::shared_ptr<Tween>& tween);
    // A gap at the end.
    Sequence& AppendInterval(double seconds);
    // A gap at the start: everything placed so far moves later.
    Sequence& PrependInterval(double seconds);
    Sequence& AppendCallback(Callback f);
    Sequence& InsertCallback(double time, Callback f);

    Tween& SetRelative(bool relative) override;
    Tween& SetSpeedBased(bool speedBased) override;

    // Every tween placed in this sequence or one nested in it.
    void CollectNested(const std::function<void(const std::shared_ptr<Tween>&)>& f) const;
    size_t Count() const { return items_.size(); }

protected:
    void Capture() override;
    void ApplyLoop(int loop, double position, bool fire) override;
    void ResetPass() override;
    void KillNested() override;

private:
    struct Item {
        std::shared_ptr<Tween> tween;
        double start;
    };
    void Place(double start, const std::shared_ptr<Tween>& tween);
    void Show(Item& item, double time, bool fire);

    std::vector<Item> items_;  // in start order once captured
    double last_start_ = 0;
    int last_loop_ = -1;
    double last_time_ = 0;
};

}  // namespace engine::tweening
