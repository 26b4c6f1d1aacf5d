#pragma once
// Raycasters find the user-interface elements under a pointer position. Every
// enabled raycaster is listed; the event system asks all of them.
#include <vector>

#include "engine/ui/pointer_event_data.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class BaseRaycaster : public UIBehaviour {
public:
    BaseRaycaster() = default;
    BaseRaycaster(const BaseRaycaster& other) : UIBehaviour(other) {}
    const char* TypeName() const override { return "BaseRaycaster"; }

    // Appends the hits at eventData.position, topmost first.
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    virtual int sortOrderPriority() const { return 0; }

    // The enabled raycasters, in the order they were enabled.
    static std::vector<BaseRaycaster*> All();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class GraphicRaycaster : public Cloneable<GraphicRaycaster, BaseRaycaster> {
public:
    const char* TypeName() const override { return "GraphicRaycaster"; }
    // Hits the active graphics of this object's canvas that take part in
    // raycasts (raycastTarget) and contain the position.
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    int sortOrderPriority() const override;
};

}  // namespace engine
