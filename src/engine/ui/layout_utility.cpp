/*
 * Reduces the sizes reported by an object's active layout elements to one minimum, preferred and
 * flexible value per axis. Each size has its own Pick, so one element can decide the minimum while
 * another decides the preferred size.
 */
#include "engine/ui/layout_utility.hpp"

#include <algorithm>
#include <climits>

#include "engine/game_object.hpp"
#include "engine/ui/layout_interfaces.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

namespace {
// A negative offer returns before touching the priority, so an element without an opinion never
// blocks a lower one. Offers of 50 and 80 at priority 0 give 80; a following 30 at priority 1
// replaces it.
struct Pick {
    float value = 0;
    int priority = INT_MIN;
    void Offer(float v, int p) {
        if (v < 0) return;
        if (p > priority) {
            value = v;
            priority = p;
        } else if (p == priority) {
            value = std::max(value, v);
        }
    }
};

// The active layout elements of an object, in component order.
template <class F>
void ForEachElement(const RectTransform& rect, F&& f) {
    GameObject* go = rect.gameObject();
    if (!go) return;
    for (auto& c : go->Components()) {
        auto* ui = dynamic_cast<UIBehaviour*>(c.get());
        if (!ui || !ui->isActiveAndEnabled()) continue;
        if (ILayoutElement* e = ui->AsLayoutElement()) f(*e);
    }
}
}  // namespace

LayoutSizes LayoutUtility::GetLayoutSizes(const RectTransform& rect, int axis) {
    Pick min, preferred, flexible;
    ForEachElement(rect, [&](const ILayoutElement& e) {
        int p = e.layoutPriority();
        if (axis == 0) {
            min.Offer(e.minWidth(), p);
            preferred.Offer(e.preferredWidth(), p);
            flexible.Offer(e.flexibleWidth(), p);
        } else {
            min.Offer(e.minHeight(), p);
            preferred.Offer(e.preferredHeight(), p);
            flexible.Offer(e.flexibleHeight(), p);
        }
    });
    // The two may come from different elements: a minimum of 100 with a preferred 60 returns 100
    // for both.
    return {min.value, std::max(min.value, preferred.value), flexible.value};
}

bool LayoutUtility::IgnoresLayout(const RectTransform& rect) {
    if (!rect.gameObject()) return true;
    // One element asking is enough; an object with no active elements takes part.
    bool ignore = false;
    ForEachElement(rect, [&](const ILayoutElement& e) { ignore = ignore || e.ignoreLayout(); });
    return ignore;
}

}  // namespace engine
