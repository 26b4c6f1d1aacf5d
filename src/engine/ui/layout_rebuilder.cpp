/*
 * Turns a change on one rectangle into a registered dirty root, and later runs the layout passes
 * over that root. MarkLayoutForRebuild only climbs and registers; the sizing work happens in
 * Rebuild, which alternates Calculate and Control for each axis. Both walks reach an object's
 * components through Each, which picks out the active ones that fill a given role.
 */
#include "engine/ui/layout_rebuilder.hpp"

#include <type_traits>
#include <utility>
#include <vector>

#include "engine/debug.hpp"
#include "engine/game_object.hpp"
#include "engine/ui/canvas_update_registry.hpp"
#include "engine/ui/layout_interfaces.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

namespace {
unsigned g_rebuilds = 0;

bool HasActiveGroup(const GameObject& go) {
    for (auto& c : go.Components()) {
        auto* ui = dynamic_cast<UIBehaviour*>(c.get());
        if (ui && ui->isActiveAndEnabled() && dynamic_cast<ILayoutGroup*>(ui->AsLayoutController())) return true;
    }
    return false;
}

// The active rectangle children of an active object (so each child's own
// flag decides).
template <class F>
void ForEachRectChild(const RectTransform& rt, F&& f) {
    // A child with a plain Transform is skipped together with everything below it, because the
    // walks recurse only through f.
    for (auto& child : rt.Children())
        if (child->activeSelf())
            if (auto* r = dynamic_cast<RectTransform*>(child->transform())) f(*r);
}

ILayoutElement* ElementOf(UIBehaviour& ui) { return ui.AsLayoutElement(); }
ILayoutController* ControllerOf(UIBehaviour& ui) { return ui.AsLayoutController(); }

// Gathers first, then calls: a handler that throws is logged and the rest
// run. Most objects have one or two components: no allocation for them.
template <auto Role, class F>
void Each(GameObject& go, F&& f) {
    using T = std::remove_pointer_t<decltype(Role(std::declval<UIBehaviour&>()))>;
    // The shared pointer keeps the component's memory alive while the raw role pointer is in use,
    // even if a handler removes that component from the object.
    struct Found {
        std::shared_ptr<Component> keep;
        T* role;
    };
    Found few[4];
    std::vector<Found> more;
    size_t n = 0;
    for (auto& c : go.Components()) {
        auto* ui = dynamic_cast<UIBehaviour*>(c.get());
        if (!ui || !ui->isActiveAndEnabled()) continue;
        if (T* role = Role(*ui)) {
            if (n < 4)
                few[n] = {c, role};
            else
                more.push_back({c, role});
            ++n;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        // The fifth match (i = 4) is more[0].
        Found& found = i < 4 ? few[i] : more[i - 4];
        // An earlier handler in this loop may have destroyed a component gathered before the calls
        // began.
        if (found.keep->IsDestroyed()) continue;
        try {
            f(*found.role);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

// Both walks start at an active object and enter active children only.
void Calculate(RectTransform& rt, int axis) {
    GameObject* go = rt.gameObject();
    if (!go) return;
    // Children go first, so a group that adds up its children's sizes reads values from this pass.
    ForEachRectChild(rt, [axis](RectTransform& child) { Calculate(child, axis); });
    Each<ElementOf>(*go, [axis](ILayoutElement& e) {
        if (axis == 0)
            e.CalculateLayoutInputHorizontal();
        else
            e.CalculateLayoutInputVertical();
    });
}

void Control(RectTransform& rt, int axis) {
    GameObject* go = rt.gameObject();
    if (!go) return;
    auto run = [axis](ILayoutController& c) {
        if (axis == 0)
            c.SetLayoutHorizontal();
        else
            c.SetLayoutVertical();
    };
    // The first pass runs the other controllers at once and only notes that a group exists. The
    // second pass gathers again, so a group disabled by the first is not run.
    bool has_group = false;
    Each<ControllerOf>(*go, [&](ILayoutController& c) {
        if (dynamic_cast<ILayoutGroup*>(&c))
            has_group = true;
        else
            run(c);
    });
    if (has_group)
        Each<ControllerOf>(*go, [&](ILayoutController& c) {
            if (dynamic_cast<ILayoutGroup*>(&c)) run(c);
        });
    // Children come last: the group above has set their sizes before their own controllers read
    // them.
    ForEachRectChild(rt, [axis](RectTransform& child) { Control(child, axis); });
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
    // Climbs while the parent has an active group. For a label in a row group, inside a column
    // group, inside a plain panel, the root ends at the column.
    for (;;) {
        auto* parent = dynamic_cast<RectTransform*>(root->parent());
        if (!parent || !HasActiveGroup(*parent->gameObject())) break;
        root = parent;
    }
    CanvasUpdateRegistry::RegisterLayoutForRebuild(root);
}

void LayoutRebuilder::Rebuild(RectTransform& root) {
    // The root may have been deactivated or lost its object since it was marked; it is then
    // skipped and not counted.
    if (!root.gameObject() || !root.gameObject()->activeInHierarchy()) return;
    ++g_rebuilds;
    Calculate(root, 0);
    Control(root, 0);
    Calculate(root, 1);
    Control(root, 1);
}

unsigned LayoutRebuilder::RebuildCount() { return g_rebuilds; }

}  // namespace engine
