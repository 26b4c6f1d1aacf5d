#include "engine/ui/layout_rebuilder.hpp"

#include <vector>

#include "engine/debug.hpp"
#include "engine/game_object.hpp"
#include "engine/ui/canvas_update_registry.hpp"
#include "engine/ui/layout_interfaces.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

namespace {
unsigned g_rebuilds = 0;

bool HasActiveGroup(const GameObject& go) {
    for (auto& c : go.Components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && b->isActiveAndEnabled() && dynamic_cast<ILayoutGroup*>(c.get())) return true;
    }
    return false;
}

std::vector<RectTransform*> RectChildren(const RectTransform& rt) {
    std::vector<RectTransform*> out;
    for (auto& child : rt.Children())
        if (child->activeInHierarchy())
            if (auto* r = dynamic_cast<RectTransform*>(child->transform())) out.push_back(r);
    return out;
}

// Gathers first, then calls: a handler that throws is logged and the rest run.
template <class T, class F>
void Each(GameObject& go, F&& f) {
    std::vector<std::shared_ptr<Component>> found;
    for (auto& c : go.Components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && b->isActiveAndEnabled() && dynamic_cast<T*>(c.get())) found.push_back(c);
    }
    for (auto& c : found) {
        if (c->IsDestroyed()) continue;
        try {
            f(*dynamic_cast<T*>(c.get()));
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

void Calculate(RectTransform& rt, int axis) {
    GameObject* go = rt.gameObject();
    if (!go || !go->activeInHierarchy()) return;
    for (RectTransform* child : RectChildren(rt)) Calculate(*child, axis);
    Each<ILayoutElement>(*go, [axis](ILayoutElement& e) {
        if (axis == 0)
            e.CalculateLayoutInputHorizontal();
        else
            e.CalculateLayoutInputVertical();
    });
}

void Control(RectTransform& rt, int axis) {
    GameObject* go = rt.gameObject();
    if (!go || !go->activeInHierarchy()) return;
    auto run = [axis](ILayoutController& c) {
        if (axis == 0)
            c.SetLayoutHorizontal();
        else
            c.SetLayoutVertical();
    };
    Each<ILayoutController>(*go, [&](ILayoutController& c) {
        if (!dynamic_cast<ILayoutGroup*>(&c)) run(c);
    });
    Each<ILayoutGroup>(*go, run);
    for (RectTransform* child : RectChildren(rt)) Control(*child, axis);
}
}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    // A rebuild's own size changes must not dirty it again.
    if (!rect || CanvasUpdateRegistry::IsRebuildingLayout()) return;
    GameObject* go = rect->gameObject();
    if (!go) return;
    RectTransform* root = rect;
    if (!go->activeInHierarchy()) {
        // An object going inactive leaves its parent's group: that one re-lays out.
        root = dynamic_cast<RectTransform*>(rect->parent());
        if (!root || !root->gameObject()->activeInHierarchy()) return;
    }
    for (;;) {
        auto* parent = dynamic_cast<RectTransform*>(root->parent());
        if (!parent || !HasActiveGroup(*parent->gameObject())) break;
        root = parent;
    }
    CanvasUpdateRegistry::RegisterLayoutForRebuild(root);
}

void LayoutRebuilder::Rebuild(RectTransform& root) {
    ++g_rebuilds;
    Calculate(root, 0);
    Control(root, 0);
    Calculate(root, 1);
    Control(root, 1);
}

unsigned LayoutRebuilder::RebuildCount() { return g_rebuilds; }

}  // namespace engine
