#include "engine/ui/canvas_update_registry.hpp"

#include <set>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/ui/graphic.hpp"

namespace engine {

namespace {
// Each pending list keeps its order (the order of marking) beside a set of
// the same entries, so marking an object already waiting costs a lookup, not
// a scan of the list. The set compares owners, which stay distinct after an
// object is freed, so a new object at a freed one's address is still added.
struct PendingList {
    std::vector<std::weak_ptr<Component>> order;
    std::set<std::weak_ptr<Component>, std::owner_less<>> members;

    void Add(Component* c) {
        std::weak_ptr<Component> w = std::static_pointer_cast<Component>(c->shared_from_this());
        if (members.insert(w).second) order.push_back(std::move(w));
    }
    std::vector<std::weak_ptr<Component>> Take() {
        members.clear();
        auto out = std::move(order);
        order.clear();
        return out;
    }
    void Clear() { Take(); }
};

struct RegistryState {
    PendingList layout;
    PendingList graphics;
    bool rebuilding_layout = false;
    bool rebuilding_graphics = false;
    unsigned hooked_generation = 0;
};
RegistryState& S() {
    static RegistryState s;
    return s;
}

void RunLayout(Component* c) {
    auto* lc = dynamic_cast<ILayoutController*>(c);
    if (!lc) return;
    if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) return;
    try {
        lc->SetLayoutHorizontal();
        lc->SetLayoutVertical();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
}
}  // namespace

void CanvasUpdateRegistry::EnsureHooked() {
    Engine* eng = Engine::Current();
    if (!eng || eng->IsShutDown() || S().hooked_generation == eng->Generation()) return;
    S().hooked_generation = eng->Generation();
    S().layout.Clear();
    S().graphics.Clear();
    eng->AddFrameHook(FramePhase::UI, [] { PerformUpdate(); });
}

void CanvasUpdateRegistry::RegisterGraphicForRebuild(Graphic* graphic) {
    if (!graphic) return;
    EnsureHooked();
    S().graphics.Add(graphic);
}

void CanvasUpdateRegistry::RegisterLayoutForRebuild(Component* controller) {
    if (!controller) return;
    EnsureHooked();
    S().layout.Add(controller);
}

bool CanvasUpdateRegistry::IsRebuildingGraphics() { return S().rebuilding_graphics; }
bool CanvasUpdateRegistry::IsRebuildingLayout() { return S().rebuilding_layout; }

void CanvasUpdateRegistry::PerformUpdate() {
    auto& s = S();
    if (s.rebuilding_layout || s.rebuilding_graphics) return;
    s.rebuilding_layout = true;
    auto layout = s.layout.Take();
    for (auto& w : layout)
        if (auto c = Alive(w)) RunLayout(c.get());
    s.rebuilding_layout = false;

    s.rebuilding_graphics = true;
    auto graphics = s.graphics.Take();
    for (auto& w : graphics)
        if (auto c = Alive(w)) static_cast<Graphic*>(c.get())->Rebuild();
    s.rebuilding_graphics = false;
}

void ForceRebuildLayoutImmediate(Component* root) {
    if (!root || !root->gameObject()) return;
    for (auto* c : root->gameObject()->GetComponentsInChildren<Component>(true)) RunLayout(c);
}

}  // namespace engine
