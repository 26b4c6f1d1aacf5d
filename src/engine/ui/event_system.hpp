#pragma once
// The event system: which object is selected, raycasts through every
// raycaster, and each frame (its Update) the pointer and navigation events
// made from Input: pointer enter and exit along the hierarchy, down, up and
// click on the pressed object, drags, scrolling; "Horizontal"/"Vertical"
// move the selection, "Submit" submits it.
#include <memory>
#include <vector>

#include "engine/ui/pointer_event_data.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class EventSystem : public Cloneable<EventSystem, UIBehaviour> {
public:
    EventSystem() = default;
    EventSystem(const EventSystem& other);
    const char* TypeName() const override { return "EventSystem"; }

    // The first enabled event system, or null.
    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return Alive(selected_).get(); }
    // Deselects the old object and selects the new one (null: none).
    void SetSelectedGameObject(GameObject* selected);
    bool alreadySelecting() const { return selecting_; }
    std::weak_ptr<GameObject> firstSelectedGameObject;
    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;

    // Every raycaster's hits at eventData.position: higher sorting order
    // first, then topmost first.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);
    // Whether the mouse pointer is over an element that takes raycasts.
    bool IsPointerOverGameObject();
    // The mouse pointer's event data as of the last processed frame.
    const PointerEventData& pointerData() const { return pointer_; }

    // One frame of input processing (Update calls it).
    void Process();
    void Update() override { Process(); }
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void HandlePointerExitAndEnter(GameObject* newEnter);
    void ProcessPress(GameObject* over);
    void ProcessRelease(GameObject* over);
    void ProcessDrag();
    void ProcessNavigation();

    std::weak_ptr<GameObject> selected_;
    bool selecting_ = false;
    PointerEventData pointer_{this};
    bool pointer_known_ = false;
};

}  // namespace engine
