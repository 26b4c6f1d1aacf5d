#include "engine/ui/layout_utility.hpp"

#include <algorithm>

#include "engine/game_object.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout_interfaces.hpp"

namespace engine {

namespace {
enum class Which { Min, Preferred, Flexible };

// A graphic counts as an element of priority 0 with no minimum or flexible
// size and its own preferred size.
float GraphicValue(const Graphic& g, int axis, Which which) {
    if (which != Which::Preferred) return -1;
    return axis == 0 ? g.preferredWidth() : g.preferredHeight();
}

float ElementValue(const ILayoutElement& e, int axis, Which which) {
    switch (which) {
        case Which::Min: return axis == 0 ? e.minWidth() : e.minHeight();
        case Which::Preferred: return axis == 0 ? e.preferredWidth() : e.preferredHeight();
        case Which::Flexible: return axis == 0 ? e.flexibleWidth() : e.flexibleHeight();
    }
    return -1;
}

// The highest priority with a value (>= 0) wins; equal priorities take the
// largest value. Nothing with an opinion reads 0.
float Read(const RectTransform& rect, int axis, Which which) {
    GameObject* go = rect.gameObject();
    if (!go) return 0;
    float best = 0;
    int best_priority = -1 << 30;
    bool found = false;
    for (auto& c : go->Components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || !b->isActiveAndEnabled()) continue;
        float v = -1;
        int priority = 0;
        if (auto* e = dynamic_cast<ILayoutElement*>(c.get())) {
            v = ElementValue(*e, axis, which);
            priority = e->layoutPriority();
        } else if (auto* g = dynamic_cast<Graphic*>(c.get())) {
            v = GraphicValue(*g, axis, which);
        }
        if (v < 0) continue;
        if (!found || priority > best_priority) {
            best = v;
            best_priority = priority;
            found = true;
        } else if (priority == best_priority) {
            best = std::max(best, v);
        }
    }
    return best;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) { return Read(rect, axis, Which::Min); }

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    return std::max(Read(rect, axis, Which::Min), Read(rect, axis, Which::Preferred));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return Read(rect, axis, Which::Flexible);
}

bool LayoutUtility::IgnoresLayout(const RectTransform& rect) {
    GameObject* go = rect.gameObject();
    if (!go) return true;
    for (auto& c : go->Components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        auto* i = dynamic_cast<ILayoutIgnorer*>(c.get());
        if (b && i && b->isActiveAndEnabled() && i->ignoreLayout()) return true;
    }
    return false;
}

}  // namespace engine
