#include "engine/ui/canvas_update_registry.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

namespace {
// A queue of components without repeats. The index finds a component's
// place in O(1); a place whose entry has expired (an address reused by a new
// component) is taken over.
struct Queue {
    std::vector<std::weak_ptr<Component>> items;
    std::unordered_map<const Component*, size_t> index;
    void Add(Component* c) {
        auto [it, fresh] = index.try_emplace(c, items.size());
        auto keep = std::static_pointer_cast<Component>(c->shared_from_this());
        if (fresh) {
            items.push_back(keep);
        } else if (items[it->second].lock().get() != c) {
            items[it->second] = keep;
        }
    }
    std::vector<std::weak_ptr<Component>> Take() {
        index.clear();
        return std::exchange(items, {});
    }
    void Clear() { Take(); }
};

struct RegistryState {
    Queue layout;
    Queue graphics;
    bool rebuilding_layout = false;
    bool rebuilding_graphics = false;
    unsigned hooked_generation = 0;
};
RegistryState& S() {
    static RegistryState s;
    return s;
}

int Depth(const Component& c) {
    int d = 0;
    for (const Transform* t = c.transform(); t; t = t->parent()) ++d;
    return d;
}

void RunLayout(Component* c) {
    // A rectangle stands for the layout rooted there (see LayoutRebuilder).
    if (auto* rt = dynamic_cast<RectTransform*>(c)) {
        if (!rt->gameObject() || !rt->gameObject()->activeInHierarchy()) return;
        LayoutRebuilder::Rebuild(*rt);
        return;
    }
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
    // Each with its depth, walked once: a comparison walking both parent
    // chains would cost the depth on each of the sort's n log n steps. Every
    // reference is let go as soon as it is used, while its object is still
    // in the caches, rather than in one more walk over all of them at the end.
    std::vector<std::pair<int, std::shared_ptr<Component>>> layout;
    {
        auto taken = s.layout.Take();
        layout.reserve(taken.size());
        for (auto& w : taken) {
            if (auto c = Alive(w)) layout.emplace_back(Depth(*c), std::move(c));
            w.reset();
        }
    }
    // Outer layouts first: they set the sizes the inner ones start from.
    std::stable_sort(layout.begin(), layout.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [depth, c] : layout) {
        if (!c->IsDestroyed()) RunLayout(c.get());
        c.reset();
    }
    s.rebuilding_layout = false;

    s.rebuilding_graphics = true;
    auto graphics = s.graphics.Take();
    for (auto& w : graphics) {
        if (auto c = Alive(w)) static_cast<Graphic*>(c.get())->Rebuild();
        w.reset();
    }
    s.rebuilding_graphics = false;
}

void ForceRebuildLayoutImmediate(Component* root) {
    if (!root || !root->gameObject()) return;
    auto& s = S();
    bool outer = !s.rebuilding_layout;
    s.rebuilding_layout = true;
    if (auto* rt = dynamic_cast<RectTransform*>(root->transform()))
        LayoutRebuilder::Rebuild(*rt);
    else
        for (auto* c : root->gameObject()->GetComponentsInChildren<Component>(true)) RunLayout(c);
    if (outer) s.rebuilding_layout = false;
}

}  // namespace engine
