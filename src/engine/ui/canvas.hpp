#pragma once
// The root of a user-interface tree. A root canvas in screen space is laid
// out as a rectangle of the target's size in pixels, centred on it, so world
// coordinates below it are target pixels with y up.
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class Camera;

enum class RenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Cloneable<Canvas, UIBehaviour> {
public:
    const char* TypeName() const override { return "Canvas"; }

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // The camera that draws a ScreenSpaceCamera canvas.
    std::weak_ptr<Camera> worldCamera;
    int sortingOrder = 0;

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // Sizes a root screen-space canvas to a target of width × height pixels.
    void LayoutFor(int width, int height);

    // The active root canvases of the current engine's scenes, by sorting
    // order, then scene order.
    static std::vector<Canvas*> RootCanvases();
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
};

}  // namespace engine
