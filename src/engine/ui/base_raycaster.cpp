#include "engine/ui/base_raycaster.hpp"

#include <algorithm>

#include "engine/game_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_mask_2d.hpp"

namespace engine {

namespace {
std::vector<std::weak_ptr<Component>>& List() {
    static std::vector<std::weak_ptr<Component>> list;
    return list;
}
}  // namespace

std::vector<BaseRaycaster*> BaseRaycaster::All() {
    std::vector<BaseRaycaster*> out;
    auto& list = List();
    std::erase_if(list, [](auto& w) { return !Alive(w); });
    for (auto& w : list)
        if (auto p = Alive(w)) out.push_back(static_cast<BaseRaycaster*>(p.get()));
    return out;
}

void BaseRaycaster::OnEnable() { List().push_back(std::static_pointer_cast<Component>(shared_from_this())); }

void BaseRaycaster::OnDisable() {
    std::erase_if(List(), [this](auto& w) {
        auto p = w.lock();
        return !p || p.get() == this;
    });
}

int GraphicRaycaster::sortOrderPriority() const {
    auto* c = GetComponent<Canvas>();
    return c ? c->sortingOrder : 0;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    std::vector<RaycastResult> hits;
    ClipResolver clips;
    int depth = 0;
    for (Graphic* g : gameObject()->GetComponentsInChildren<Graphic>()) {
        ++depth;
        if (!g->isActiveAndEnabled() || !g->raycastTarget() || g->canvas() != canvas) continue;
        if (!g->Raycast(eventData.position)) continue;
        // A graphic a mask hides where the pointer is cannot be hit there.
        if (auto clip = clips.ClipOf(*g); clip && !clip->Contains(eventData.position)) continue;
        RaycastResult r;
        r.gameObject = g->gameObject()->SharedFromThis();
        r.module = this;
        r.depth = depth;
        r.sortingOrder = canvas->sortingOrder;
        r.screenPosition = eventData.position;
        hits.push_back(r);
    }
    std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.depth > b.depth; });
    results.insert(results.end(), hits.begin(), hits.end());
}

}  // namespace engine
