#pragma once
// A scroll view: content moved inside a viewport by dragging, the scroll
// wheel, inertia, or its normalised position (0..1 per axis; y = 1 shows the
// top of the content, y = 0 the bottom).
#include <memory>

#include "engine/math.hpp"
#include "engine/ui/event_interfaces.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine {

class RectTransform;
class Scrollbar;

class ScrollRect : public Cloneable<ScrollRect, UIBehaviour>,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    // Unrestricted: anywhere; Elastic: may leave the bounds and springs back;
    // Clamped: never leaves them.
    enum class MovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollRect() = default;
    ScrollRect(const ScrollRect& other);
    const char* TypeName() const override { return "ScrollRect"; }

    RectTransform* content() const;
    void SetContent(RectTransform* rt);
    // The viewport; this object's own rectangle when unset.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* rt);
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    UIEvent<Vector2> onValueChanged;
    // Scrollbars kept in step with the content (value: the normalised
    // position, size: the visible share) and followed when they move. Null
    // unhooks.
    Scrollbar* horizontalScrollbar() const { return Bar(0); }
    void SetHorizontalScrollbar(Scrollbar* bar) { Hook(0, bar); }
    Scrollbar* verticalScrollbar() const { return Bar(1); }
    void SetVerticalScrollbar(Scrollbar* bar) { Hook(1, bar); }

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }

    // Per axis: 0 when the content's start (left / bottom) meets the
    // viewport's, 1 when its end does. Content no larger than the viewport
    // reads 1 when its start lies before the viewport's start, else 0.
    Vector2 normalizedPosition() const;
    // Moves the content there; an axis whose content fits the viewport does
    // not move, and Clamped limits each value to 0..1.
    void SetNormalizedPosition(Vector2 value);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;

    void Update() override;

protected:
    void OnEnable() override;

private:
    friend void RegisterUiComponents();
    struct Bounds2 {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
    };
    Bounds2 ViewBounds() const;
    Bounds2 ContentBounds() const;
    // How far the content must move (with `delta` applied) to fill the view.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    void SetAxis(float value, int axis);
    Scrollbar* Bar(int axis) const;
    void Hook(int axis, Scrollbar* bar);
    void UpdateScrollbars();

    std::weak_ptr<Component> content_;
    std::weak_ptr<Component> viewport_;
    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointer_start_;
    Vector2 content_start_;
    Vector2 prev_position_;
    bool has_prev_ = false;
    std::weak_ptr<Component> bars_[2];
    // The listener this view added to each bar (-1: none yet, as after a copy).
    std::weak_ptr<Component> hooked_[2];
    int listener_[2] = {-1, -1};
};

}  // namespace engine
