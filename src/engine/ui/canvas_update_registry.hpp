#pragma once
// The frame's user-interface pass: layout controllers marked dirty re-lay out
// their rectangles, then graphics marked dirty rebuild their meshes (mesh
// modifiers run there). Runs in FramePhase::UI of the current engine, and
// before a camera draws.
#include <memory>
#include <vector>

namespace engine {

class Component;
class Graphic;

// A component that sets rectangle sizes (the content-size fitter).
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

class CanvasUpdateRegistry {
public:
    static void RegisterGraphicForRebuild(Graphic* graphic);
    static void RegisterLayoutForRebuild(Component* controller);
    // Layout first, then meshes. A graphic dirtied again during its own
    // rebuild waits for the next pass.
    static void PerformUpdate();
    static bool IsRebuildingGraphics();
    static bool IsRebuildingLayout();
    // Hooks PerformUpdate into the current engine's UI phase once per engine.
    static void EnsureHooked();
};

// Runs the layout controllers on `root` and below at once (lists measure
// their rows this way).
void ForceRebuildLayoutImmediate(Component* root);

}  // namespace engine
