/*
 * Builds the tweens that move, turn, scale, resize or recolour engine objects, or drive a value
 * through functions. A factory function wraps the object in a small accessor, Make puts it into a
 * Tweener, and Start gives the tween its default ease, target and watch before handing it to the
 * manager. Rotations skip Make and use RotateTween, which reads its start in Capture and computes
 * later states from that start.
 */
#include "engine/tweening/targets.hpp"

#include <cmath>

#include "engine/transform.hpp"
#include "engine/tweening/tween_manager.hpp"
#include "engine/tweening/tweener.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine::tweening {

namespace {

// The accessors: plain pointers, safe because the tween watches the object
// and renders nothing once it is destroyed.
struct PositionAccess {
    // World position; LocalPositionAccess below is the same relative to the parent.
    Transform* t;
    Vector3 Read() const { return t->position(); }
    void Write(const Vector3& v) const { t->SetPosition(v); }
};
struct LocalPositionAccess {
    Transform* t;
    Vector3 Read() const { return t->localPosition(); }
    void Write(const Vector3& v) const { t->SetLocalPosition(v); }
};
struct ScaleAccess {
    Transform* t;
    Vector3 Read() const { return t->localScale(); }
    void Write(const Vector3& v) const { t->SetLocalScale(v); }
};
struct AnchorPosAccess {
    RectTransform* t;
    Vector2 Read() const { return t->anchoredPosition(); }
    void Write(const Vector2& v) const { t->SetAnchoredPosition(v); }
};
struct SizeAccess {
    RectTransform* t;
    Vector2 Read() const { return t->sizeDelta(); }
    void Write(const Vector2& v) const { t->SetSizeDelta(v); }
};
struct ColorAccess {
    Graphic* g;
    Color Read() const { return g->color(); }
    void Write(const Color& c) const { g->SetColor(c); }
};
struct AlphaAccess {
    Graphic* g;
    float Read() const { return g->color().a; }
    // Reads the colour afresh on every write and changes alpha alone, so a change made to red,
    // green or blue meanwhile is kept.
    void Write(const float& a) const {
        Color c = g->color();
        c.a = a;
        g->SetColor(c);
    }
};
struct GroupAlphaAccess {
    CanvasGroup* g;
    float Read() const { return g->alpha(); }
    void Write(const float& a) const { g->SetAlpha(a); }
};
template <class T>
struct FunctionAccess {
    // Either function may be empty: reading then gives T{} (0 for a float) and writing does
    // nothing.
    std::function<T()> get;
    std::function<void(T)> set;
    T Read() const { return get ? get() : T{}; }
    void Write(const T& v) const {
        if (set) set(v);
    }
};

// Shared last step of all factories. The ease is set here first, so a caller can still replace it
// on the returned tween.
std::shared_ptr<Tween> Start(std::shared_ptr<Tween> tween, const Object* target) {
    auto& manager = TweenManager::Instance();
    tween->SetEase(manager.defaultEase);
    if (target) {
        // The key is the object's address as an Object pointer, so a lookup by target has to pass
        // the address converted the same way. No `keep` is given: the tween does not keep its
        // object alive.
        tween->SetTarget(target);
        // Needs an object already owned by a shared_ptr. Watch stores it weakly, so destruction is
        // noticed rather than prevented.
        tween->Watch(target->shared_from_this());
    }
    manager.Add(tween);
    return tween;
}

template <class T, class Access>
std::shared_ptr<Tween> Make(Access access, T to, double duration, const Object* target) {
    // The caller names T and the compiler deduces Access, which is why the factories write
    // Make<Vector3>(...) with the accessor as an argument.
    return Start(std::make_shared<Tweener<T, Access>>(std::move(access), to, duration), target);
}

// Angles to the shortest turn: [-180, 180).
float Wrap180(float degrees) {
    // fmod keeps the sign of its first argument, so a negative remainder is moved up by one turn.
    // 270 gives 90 and then -90; -190 gives -10, 350 and then 170; 180 itself becomes -180.
    float d = std::fmod(degrees + 180.f, 360.f);
    if (d < 0) d += 360.f;
    return d - 180.f;
}

// Rotations keep their own tween: the modes differ in what the given angles
// mean, and the Add modes compose quaternions instead of blending angles.
class RotateTween final : public Tween {
public:
    RotateTween(Transform* t, bool local, Vector3 euler, double duration, RotateMode mode)
        : Tween(duration), t_(t), local_(local), given_(euler), mode_(mode) {}
    TweenType Type() const override { return TweenType::Tweener; }

protected:
    // Read and Write must use the same space, or the start taken in Capture would not fit what
    // ApplyLoop writes.
    Quaternion Read() const { return local_ ? t_->localRotation() : t_->rotation(); }
    void Write(Quaternion q) const { local_ ? t_->SetLocalRotation(q) : t_->SetRotation(q); }

    void Capture() override {
        // The start is taken when the tween first renders past its delay, not when it is made, so
        // turns made in between count.
        start_ = Read();
        start_euler_ = start_.EulerAngles();
        // The Add modes take the angles as the turn itself, so relative_ makes no difference to
        // them.
        if (mode_ == RotateMode::WorldAxisAdd || mode_ == RotateMode::LocalAxisAdd) {
            delta_ = given_;
        } else {
            Vector3 end = relative_ ? start_euler_ + given_ : given_;
            delta_ = end - start_euler_;
            // Wrapping each axis picks the short way: from 350 to 10 the difference is -340, which
            // becomes 20. FastBeyond360 keeps the -340.
            if (mode_ == RotateMode::Fast) delta_ = {Wrap180(delta_.x), Wrap180(delta_.y), Wrap180(delta_.z)};
        }
        if (speed_based_) {
            // Until this point duration_ holds the speed. It is replaced by a time: a turn of 90
            // degrees at 45 per second takes 2 s, and a speed of 0 gives a length of 0.
            const double speed = duration_;  // degrees per second
            duration_ = speed > 0 ? delta_.Magnitude() / speed : 0;
        }
    }

    void ApplyLoop(int loop, double position, bool) override {
        float f = static_cast<float>(EasedFraction(loop, position));
        // Every finished loop adds one whole turn: with a delta of 90, halfway through loop 2 the
        // factor is 2.5 and the turn 225 degrees.
        if (loop_type_ == LoopType::Incremental) f += static_cast<float>(loop);
        const Vector3 turn = delta_ * f;
        switch (mode_) {
        // The side of the product chooses the axes: the turn on the left acts about the world or
        // parent axes, on the right about the object's own. Both build on start_ rather than the
        // last rotation written, so errors do not pile up and any time can be shown in any order.
        case RotateMode::WorldAxisAdd: Write(Quaternion::Euler(turn.x, turn.y, turn.z) * start_); break;
        case RotateMode::LocalAxisAdd: Write(start_ * Quaternion::Euler(turn.x, turn.y, turn.z)); break;
        default: {
            // The Fast modes add angles and rebuild the rotation, so a turn beyond 360 passes
            // through every angle on its way.
            const Vector3 e = start_euler_ + turn;
            Write(Quaternion::Euler(e.x, e.y, e.z));
        }
        }
    }

private:
    // Not owned. Render checks the watch before it calls Capture or ApplyLoop, so neither follows
    // this pointer after the object is destroyed.
    Transform* t_;
    bool local_;
    // The end angles, an offset from the start when relative, or the turn itself in the Add modes.
    Vector3 given_;
    RotateMode mode_;
    // This and the two fields below are filled by Capture and then stay fixed for all loops.
    Quaternion start_;
    Vector3 start_euler_;
    Vector3 delta_;
};

}  // namespace

std::shared_ptr<Tween> Move(Transform& t, Vector3 to, double duration) {
    return Make<Vector3>(PositionAccess{&t}, to, duration, &t);
}
std::shared_ptr<Tween> LocalMove(Transform& t, Vector3 to, double duration) {
    return Make<Vector3>(LocalPositionAccess{&t}, to, duration, &t);
}
std::shared_ptr<Tween> Scale(Transform& t, Vector3 to, double duration) {
    return Make<Vector3>(ScaleAccess{&t}, to, duration, &t);
}
std::shared_ptr<Tween> Rotate(Transform& t, Vector3 toEuler, double duration, RotateMode mode) {
    return Start(std::make_shared<RotateTween>(&t, false, toEuler, duration, mode), &t);
}
std::shared_ptr<Tween> LocalRotate(Transform& t, Vector3 toEuler, double duration, RotateMode mode) {
    return Start(std::make_shared<RotateTween>(&t, true, toEuler, duration, mode), &t);
}
std::shared_ptr<Tween> AnchorPos(RectTransform& t, Vector2 to, double duration) {
    return Make<Vector2>(AnchorPosAccess{&t}, to, duration, &t);
}
std::shared_ptr<Tween> Size(RectTransform& t, Vector2 to, double duration) {
    return Make<Vector2>(SizeAccess{&t}, to, duration, &t);
}
std::shared_ptr<Tween> ColorTo(Graphic& g, Color to, double duration) {
    return Make<Color>(ColorAccess{&g}, to, duration, &g);
}
std::shared_ptr<Tween> Fade(Graphic& g, float to, double duration) {
    return Make<float>(AlphaAccess{&g}, to, duration, &g);
}
std::shared_ptr<Tween> Fade(CanvasGroup& g, float to, double duration) {
    return Make<float>(GroupAlphaAccess{&g}, to, duration, &g);
}

template <class T>
std::shared_ptr<Tween> To(std::function<T()> getter, std::function<void(T)> setter, T to, double duration) {
    // Without a target nothing is watched, so whatever the two functions use must stay valid for
    // as long as the tween may render.
    return Make<T>(FunctionAccess<T>{std::move(getter), std::move(setter)}, to, duration, nullptr);
}

// The template's body is in this source file, so other files can link only against the types
// instantiated here; another type needs its own line.
template std::shared_ptr<Tween> To<float>(std::function<float()>, std::function<void(float)>, float, double);
template std::shared_ptr<Tween> To<Vector2>(std::function<Vector2()>, std::function<void(Vector2)>, Vector2, double);
template std::shared_ptr<Tween> To<Vector3>(std::function<Vector3()>, std::function<void(Vector3)>, Vector3, double);
template std::shared_ptr<Tween> To<Vector4>(std::function<Vector4()>, std::function<void(Vector4)>, Vector4, double);
template std::shared_ptr<Tween> To<Color>(std::function<Color()>, std::function<void(Color)>, Color, double);

}  // namespace engine::tweening
