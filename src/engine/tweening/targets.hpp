#pragma once
// The tweens scripts make: each plays one value of one object, watches the
// object (the tween dies with it) and is found by it (Kill by target). The
// new tween is handed to the manager and starts playing in the next frame.
#include <functional>
#include <memory>

#include "engine/math.hpp"
#include "engine/tween_enums.hpp"
#include "engine/tweening/tween.hpp"

namespace engine {
class Transform;
class RectTransform;
class Graphic;
class CanvasGroup;
}  // namespace engine

namespace engine::tweening {

// Transforms: world and local position, local scale.
std::shared_ptr<Tween> Move(Transform& t, Vector3 to, double duration);
std::shared_ptr<Tween> LocalMove(Transform& t, Vector3 to, double duration);
std::shared_ptr<Tween> Scale(Transform& t, Vector3 to, double duration);
// Rotation to Euler angles in degrees (world or local). Fast takes the
// shortest way to the angles; FastBeyond360 turns the full difference
// (720 is two turns); the two Add modes turn *by* the angles, about the
// world (parent) axes or the object's own.
std::shared_ptr<Tween> Rotate(Transform& t, Vector3 toEuler, double duration, RotateMode mode = RotateMode::Fast);
std::shared_ptr<Tween> LocalRotate(Transform& t, Vector3 toEuler, double duration, RotateMode mode = RotateMode::Fast);
// Rect transforms: anchored position, size delta.
std::shared_ptr<Tween> AnchorPos(RectTransform& t, Vector2 to, double duration);
std::shared_ptr<Tween> Size(RectTransform& t, Vector2 to, double duration);
// Graphics: colour, alpha alone. Canvas groups: alpha.
std::shared_ptr<Tween> ColorTo(Graphic& g, Color to, double duration);
std::shared_ptr<Tween> Fade(Graphic& g, float to, double duration);
std::shared_ptr<Tween> Fade(CanvasGroup& g, float to, double duration);

// Any value through a getter and a setter (no target: set one to find it).
template <class T>
std::shared_ptr<Tween> To(std::function<T()> getter, std::function<void(T)> setter, T to, double duration);

extern template std::shared_ptr<Tween> To<float>(std::function<float()>, std::function<void(float)>, float, double);
extern template std::shared_ptr<Tween> To<Vector2>(std::function<Vector2()>, std::function<void(Vector2)>, Vector2, double);
extern template std::shared_ptr<Tween> To<Vector3>(std::function<Vector3()>, std::function<void(Vector3)>, Vector3, double);
extern template std::shared_ptr<Tween> To<Vector4>(std::function<Vector4()>, std::function<void(Vector4)>, Vector4, double);
extern template std::shared_ptr<Tween> To<Color>(std::function<Color()>, std::function<void(Color)>, Color, double);

}  // namespace engine::tweening
