/*
 * Scrolls a content rectangle inside a viewport and keeps up to two scrollbars in step. Drags, the
 * wheel and the per-frame Update each work out a new anchored position and pass it to
 * SetContentAnchoredPosition, while normalised positions go through SetAxis; both routes then
 * refresh the bars and raise onValueChanged. Measurements are made in the viewport's local space,
 * and CalculateOffset tells how far content has strayed from its bounds. A moved bar calls back
 * into the normalised setters, and the bars are updated without notification so that this does not
 * loop.
 */
#include "engine/ui/scroll_rect.hpp"

#include <cmath>

#include "engine/reference_map.hpp"
#include "engine/time.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scrollbar.hpp"

namespace engine {

namespace {
float Get(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
// Returns a reference, so the per-axis loops can write to the chosen component in place; axis 0 is
// x and anything else is y.
float& Comp(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
// Null gives an empty weak pointer. Any other component must already be owned by a shared_ptr, as
// shared_from_this requires.
std::weak_ptr<Component> WeakOf(Component* c) {
    return c ? std::static_pointer_cast<Component>(c->shared_from_this()) : std::weak_ptr<Component>{};
}
}  // namespace

// Velocity, drag state, hooked_ and listener_ are left at their defaults on purpose: the listener
// numbers belong to the original view, and a copy holding them could remove the original's
// listeners. Listeners of onValueChanged are not copied either.
ScrollRect::ScrollRect(const ScrollRect& other)
    : Cloneable<ScrollRect, UIBehaviour>(other), IInitializePotentialDragHandler(other), IBeginDragHandler(other),
      IDragHandler(other), IEndDragHandler(other), IScrollHandler(other),
      horizontal(other.horizontal), vertical(other.vertical), movementType(other.movementType),
      elasticity(other.elasticity), inertia(other.inertia), decelerationRate(other.decelerationRate),
      scrollSensitivity(other.scrollSensitivity), content_(other.content_), viewport_(other.viewport_),
      bars_{other.bars_[0], other.bars_[1]} {}

// After a copy these still point at the original's objects. hooked_ needs no mapping, since a copy
// starts with it empty.
void ScrollRect::RemapReferences(const ReferenceMap& map) {
    content_ = map.Map(content_);
    viewport_ = map.Map(viewport_);
    for (auto& b : bars_) b = map.Map(b);
}

Scrollbar* ScrollRect::Bar(int axis) const {
    auto c = Alive(bars_[axis]);
    return c ? static_cast<Scrollbar*>(c.get()) : nullptr;
}

void ScrollRect::Hook(int axis, Scrollbar* bar) {
    // The old listener goes first, even when the same bar is set again, so one bar never calls
    // this view twice.
    if (auto old = Alive(hooked_[axis]); old && listener_[axis] >= 0)
        static_cast<Scrollbar*>(old.get())->onValueChanged.RemoveListener(listener_[axis]);
    hooked_[axis].reset();
    listener_[axis] = -1;
    bars_[axis] = WeakOf(bar);
    if (!bar) return;
    // The bar's listener holds the view weakly, so it neither keeps the view alive nor calls into
    // one that is gone.
    std::weak_ptr<Component> self = WeakOf(this);
    listener_[axis] = bar->onValueChanged.AddListener([self, axis](float v) {
        if (auto me = Alive(self)) {
            auto* view = static_cast<ScrollRect*>(me.get());
            if (axis == 0)
                view->SetHorizontalNormalizedPosition(v);
            else
                view->SetVerticalNormalizedPosition(v);
        }
    });
    hooked_[axis] = bars_[axis];
    UpdateScrollbars();
}

// Also covers bars stored directly by the scene reader. Enabling again adds nothing, because
// hooked_ then already matches the bar.
void ScrollRect::OnEnable() {
    // A copy holds its bars but not yet its listeners on them.
    for (int axis = 0; axis < 2; ++axis)
        if (Scrollbar* bar = Bar(axis); bar && Alive(hooked_[axis]).get() != bar) Hook(axis, bar);
}

void ScrollRect::UpdateScrollbars() {
    if (!Bar(0) && !Bar(1)) return;
    Bounds2 view = ViewBounds(), cont = ContentBounds();
    Vector2 position = normalizedPosition();
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* bar = Bar(axis);
        if (!bar) continue;
        float c = Get(cont.size(), axis);
        // The handle shows the visible share: a view of 200 over content of 800 gives 0.25.
        // Content of zero size, or smaller than the view, gives a full handle.
        bar->SetSize(c > 0 ? std::fmin(1.f, Get(view.size(), axis) / c) : 1.f);
        bar->SetValueWithoutNotify(Get(position, axis));
    }
}

RectTransform* ScrollRect::content() const {
    auto c = Alive(content_);
    return c ? static_cast<RectTransform*>(c.get()) : nullptr;
}
void ScrollRect::SetContent(RectTransform* rt) { content_ = WeakOf(rt); }

RectTransform* ScrollRect::viewport() const {
    if (auto v = Alive(viewport_)) return static_cast<RectTransform*>(v.get());
    return rectTransform();
}
void ScrollRect::SetViewport(RectTransform* rt) { viewport_ = WeakOf(rt); }

ScrollRect::Bounds2 ScrollRect::ViewBounds() const {
    RectTransform* v = viewport();
    if (!v) return {};
    Rect r = v->rect();
    return {r.min(), r.max()};
}

// Goes through world space so that the content's own scale and rotation count, then takes the box
// around all four corners in the viewport's space. The infinite start values make the first corner
// set every side.
ScrollRect::Bounds2 ScrollRect::ContentBounds() const {
    RectTransform* c = content();
    RectTransform* v = viewport();
    if (!c || !v) return {};
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    Bounds2 b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (auto& w : corners) {
        Vector3 p = v->InverseTransformPoint(w);
        b.min = {std::fmin(b.min.x, p.x), std::fmin(b.min.y, p.y)};
        b.max = {std::fmax(b.max.x, p.x), std::fmax(b.max.y, p.y)};
    }
    return b;
}

Vector2 ScrollRect::normalizedPosition() const {
    Bounds2 view = ViewBounds(), cont = ContentBounds();
    Vector2 out;
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = Get(cont.size(), axis) - Get(view.size(), axis);
        // With a view from 0 to 200 and content from -150 to 450, 400 units are hidden and the
        // offset is 150, which gives 0.375.
        float offset = Get(view.min, axis) - Get(cont.min, axis);
        if (hidden <= 0) {
            // Nothing to scroll: the start reads as the resting place.
            Comp(out, axis) = offset > 0.001f ? 1.f : 0.f;
            continue;
        }
        Comp(out, axis) = offset / hidden;
    }
    return out;
}

// The reverse of normalizedPosition: for a view starting at 0 with 400 hidden, 0.375 puts the
// content's start at -150. The move is the difference from where it starts now.
void ScrollRect::SetAxis(float value, int axis) {
    RectTransform* c = content();
    if (!c) return;
    Bounds2 view = ViewBounds(), cont = ContentBounds();
    float hidden = Get(cont.size(), axis) - Get(view.size(), axis);
    if (hidden <= 0) return;
    if (movementType == MovementType::Clamped) value = mathf::Clamp01(value);
    float target_min = Get(view.min, axis) - value * hidden;
    float move = target_min - Get(cont.min, axis);
    if (std::fabs(move) < 1e-4f) return;
    Vector2 p = c->anchoredPosition();
    Comp(p, axis) += move;
    c->SetAnchoredPosition(p);
}

// Compares measured positions, not the requested ones, so a request that moves nothing raises no
// event and a change on both axes raises just one.
void ScrollRect::SetNormalizedPosition(Vector2 value) {
    Vector2 before = normalizedPosition();
    SetAxis(value.x, 0);
    SetAxis(value.y, 1);
    Vector2 after = normalizedPosition();
    if (!(after == before)) {
        UpdateScrollbars();
        onValueChanged.Invoke(after);
    }
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition({v, normalizedPosition().y}); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({normalizedPosition().x, v}); }

// Tests a move before it is made, so callers can correct a position in advance. Unrestricted
// movement and locked axes give zero.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Bounds2 view = ViewBounds(), cont = ContentBounds();
    cont.min += delta;
    cont.max += delta;
    // Content smaller than the view rests at its start (left, top) whichever
    // edge it touches: sitting exactly at the top, a short list must not be
    // pushed down to the bottom edge.
    if (horizontal) {
        if (cont.size().x <= view.size().x || cont.min.x > view.min.x) offset.x = view.min.x - cont.min.x;
        else if (cont.max.x < view.max.x) offset.x = view.max.x - cont.max.x;
    }
    if (vertical) {
        // The top edge is tested first. With a view from 0 to 200 and content from 30 to 630, the
        // top is covered but a gap of 30 shows below, so the offset is -30.
        if (cont.size().y <= view.size().y || cont.max.y < view.max.y) offset.y = view.max.y - cont.max.y;
        else if (cont.min.y > view.min.y) offset.y = view.min.y - cont.min.y;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    if (!horizontal) position.x = cur.x;
    if (!vertical) position.y = cur.y;
    // Update comes through here on many frames; leaving early keeps listeners quiet when nothing
    // moved.
    if (position == cur) return;
    c->SetAnchoredPosition(position);
    UpdateScrollbars();
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Pressing the button stops content that is still gliding, before any drag begins.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !content()) return;
    RectTransform* v = viewport();
    Vector3 local = v->InverseTransformPoint({e.position.x, e.position.y, 0});
    pointer_start_ = {local.x, local.y};
    content_start_ = content()->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !IsActive() || !content()) return;
    RectTransform* v = viewport();
    Vector3 local = v->InverseTransformPoint({e.position.x, e.position.y, 0});
    // Worked out from the start of the drag, not added up per event, so errors do not build up. A
    // pointer moved from 100 to 130 takes content that began at 40 to 70.
    Vector2 position = content_start_ + (Vector2{local.x, local.y} - pointer_start_);
    Vector2 offset = CalculateOffset(position - content()->anchoredPosition());
    // Elastic content may be dragged out of bounds here; Update pulls it back once the drag ends.
    if (movementType == MovementType::Clamped) position += offset;
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // The velocity is kept, so the content glides on from the speed measured during the drag.
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActive() || !content()) return;
    Vector2 delta = e.scrollDelta;
    // With y pointing up, a positive wheel delta has to move the content down to show more of its
    // top.
    delta.y *= -1;
    // A view that scrolls one way only takes either wheel axis.
    if (vertical && !horizontal) {
        // The stronger axis wins: after the flip, (3, 1) becomes (0, 3).
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content()->anchoredPosition() + delta * scrollSensitivity;
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content()->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::Update() {
    RectTransform* c = content();
    if (!c) return;
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset({});
    if (!dragging_ && dt > 0 && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& v = Comp(velocity_, axis);
            float& p = Comp(position, axis);
            if (movementType == MovementType::Elastic && Get(offset, axis) != 0) {
                // Springs back over about `elasticity` seconds.
                float k = elasticity > 0 ? std::fmin(1.f, dt / elasticity) : 1.f;
                // With elasticity 0.1 and a frame of 0.02 s, k is 0.2, so a gap of 50 shrinks by
                // 10. The cap of 1 stops a long frame from overshooting.
                p += Get(offset, axis) * k;
                v = 0;
            } else if (inertia) {
                // Raising the rate to the frame time makes the slowdown independent of frame rate:
                // at 0.135, a speed of 1000 is 135 after one second. Speeds under 1 are cut to
                // zero, since decay alone would go on for a long time.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            Vector2 o = CalculateOffset(position - c->anchoredPosition());
            position += o;
            // An axis stopped at its edge loses its speed, or it would keep pushing against the
            // bound.
            if (o.x != 0) velocity_.x = 0;
            if (o.y != 0) velocity_.y = 0;
        }
        SetContentAnchoredPosition(position);
    }
    // Measures the speed for the glide after release. Blending by ten times the frame time smooths
    // jerky input, and has_prev_ skips the first frame, which has no earlier position to compare
    // with.
    if (dragging_ && inertia && dt > 0 && has_prev_) {
        Vector2 now = c->anchoredPosition();
        Vector2 measured = (now - prev_position_) / dt;
        velocity_ = Vector2::Lerp(velocity_, measured, std::fmin(1.f, dt * 10));
    }
    prev_position_ = c->anchoredPosition();
    has_prev_ = true;
    // The content may have changed size (a layout) without moving.
    UpdateScrollbars();
}

}  // namespace engine
