#pragma once
// What the event system hands to handlers: the base event data, the pointer's
// state (position, what it entered, pressed and drags, the raycast results)
// and movement for navigation.
#include <memory>
#include <vector>

#include "engine/game_object.hpp"
#include "engine/math.hpp"

namespace engine {

class BaseRaycaster;
class EventSystem;

struct RaycastResult {
    std::weak_ptr<GameObject> gameObject;
    BaseRaycaster* module = nullptr;
    float distance = 0;
    int index = 0;         // place in the result list
    int depth = 0;         // draw order: higher is on top
    int sortingOrder = 0;  // the canvas's sorting order
    Vector2 screenPosition;
    bool isValid() const { return module != nullptr && !gameObject.expired(); }
    void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* eventSystem) : eventSystem_(eventSystem) {}
    virtual ~BaseEventData() = default;
    EventSystem* eventSystem() const { return eventSystem_; }
    GameObject* selectedObject() const;
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

private:
    EventSystem* eventSystem_;
    bool used_ = false;
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton : int { Left = 0, Right = 1, Middle = 2 };
    using BaseEventData::BaseEventData;

    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    InputButton button = InputButton::Left;
    int clickCount = 0;
    float clickTime = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    std::weak_ptr<GameObject> pointerEnter;
    std::weak_ptr<GameObject> pointerPress;
    std::weak_ptr<GameObject> rawPointerPress;
    std::weak_ptr<GameObject> pointerDrag;
    std::vector<std::weak_ptr<GameObject>> hovered;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    // The weak references as objects (null when unset or destroyed).
    static GameObject* Get(const std::weak_ptr<GameObject>& w) { return Alive(w).get(); }
};

enum class MoveDirection : int { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;
    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};

}  // namespace engine
