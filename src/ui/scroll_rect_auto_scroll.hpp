#pragma once
// Keeps the selected element of a scroll view in sight when the selection
// moves with the "Horizontal" or "Vertical" buttons: the view glides towards
// the element's place in the list (top for the first, bottom for the last),
// and follows the view instead while the pointer is over it.
#include <memory>
#include <vector>

#include "engine/math.hpp"
#include "engine/ui/event_interfaces.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {
class ScrollRect;
class Selectable;
}  // namespace engine

namespace Script::Utility {

class ScrollRectAutoScroll : public engine::Cloneable<ScrollRectAutoScroll, engine::UIBehaviour>,
                             public engine::IPointerEnterHandler,
                             public engine::IPointerExitHandler {
public:
    ScrollRectAutoScroll() = default;
    // A copy finds its own scroll view and elements when it wakes.
    ScrollRectAutoScroll(const ScrollRectAutoScroll& other) : Cloneable(other), scrollSpeed(other.scrollSpeed) {}
    const char* TypeName() const override { return "ScrollRectAutoScroll"; }

    float scrollSpeed = 10.0f;

    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;

    // The position the view moves towards (tests and tools read it).
    engine::Vector2 NextScrollPosition() const { return m_NextScrollPosition; }
    bool MouseOver() const { return mouseOver; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    // Throws InvalidOperationException when the object has no scroll view.
    void Update() override;

private:
    void FillSelectables();
    void ScrollToSelected(bool quickScroll);
    void UpdateScrollToSelected();

    bool mouseOver = false;
    std::vector<std::weak_ptr<engine::Component>> m_Selectables;
    std::weak_ptr<engine::Component> m_ScrollRect;
    engine::Vector2 m_NextScrollPosition{0, 1};
};

}  // namespace Script::Utility
