#pragma once
// A tween of one value: start and end values of type T, read and written
// through an accessor. Accessors are small structs with
//   T Read() const;  void Write(const T& v);
// so writing a transform's position is a direct call, not a std::function.
#include <cmath>
#include <utility>

#include "engine/exceptions.hpp"
#include "engine/math.hpp"
#include "engine/tweening/tween.hpp"

namespace engine::tweening {

// How values of each type move: linear steps (unclamped, so back and elastic
// curves overshoot), and the distance speed-based tweens divide by.
inline float Distance(float a, float b) { return std::fabs(b - a); }
inline float Distance(Vector2 a, Vector2 b) { return (b - a).Magnitude(); }
inline float Distance(Vector3 a, Vector3 b) { return (b - a).Magnitude(); }
inline float Distance(Vector4 a, Vector4 b) { return (b - a).Magnitude(); }
inline float Distance(Color a, Color b) { return Vector4(b.r - a.r, b.g - a.g, b.b - a.b, b.a - a.a).Magnitude(); }

template <class T>
T LerpUnclamped(const T& a, const T& b, float f) {
    return a + (b - a) * f;
}

template <class T, class Access>
class Tweener final : public Tween {
public:
    Tweener(Access access, T endValue, double duration) : Tween(duration), access_(std::move(access)), given_(endValue) {}

    TweenType Type() const override { return TweenType::Tweener; }

    Tween& From(bool relative) override {
        RequireNotStarted("From");
        if (TargetGone()) return *this;
        const T current = access_.Read();
        from_value_ = relative ? current + given_ : given_;
        given_ = current;
        relative_ = false;
        from_ = true;
        access_.Write(from_value_);
        return *this;
    }

    const T& StartValue() const { return start_; }
    const T& EndValue() const { return end_; }

protected:
    void Capture() override {
        start_ = from_ ? from_value_ : access_.Read();
        end_ = relative_ ? start_ + given_ : given_;
        if (speed_based_) {
            // The duration given was a speed.
            const double speed = duration_;
            duration_ = speed > 0 ? Distance(start_, end_) / speed : 0;
        }
    }

    void ApplyLoop(int loop, double position, bool) override {
        const float f = static_cast<float>(EasedFraction(loop, position));
        if (loop_type_ == LoopType::Incremental && loop > 0) {
            const T step = (end_ - start_) * static_cast<float>(loop);
            access_.Write(LerpUnclamped(start_ + step, end_ + step, f));
        } else {
            access_.Write(LerpUnclamped(start_, end_, f));
        }
    }

private:
    Access access_;
    T given_;
    T from_value_{};
    T start_{};
    T end_{};
};

}  // namespace engine::tweening
