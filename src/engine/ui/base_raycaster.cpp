/*
 * Keeps a list of enabled raycasters and finds the graphics of one canvas under a pointer. A
 * raycast walks the child graphics, drops those that fail the hit, clip, mask or group tests, and
 * appends the rest front to back.
 */
#include "engine/ui/base_raycaster.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/game_object.hpp"
#include "engine/transform.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/rect_mask_2d.hpp"

namespace engine {

namespace {
// Weak references in the order the raycasters were enabled; the list keeps none of them alive.
std::vector<std::weak_ptr<Component>>& List() {
    static std::vector<std::weak_ptr<Component>> list;
    return list;
}
}  // namespace

std::vector<BaseRaycaster*> BaseRaycaster::All() {
    std::vector<BaseRaycaster*> out;
    auto& list = List();
    // Entries whose component is gone are pruned here, since one may vanish without leaving the
    // list itself. The pointers returned own nothing, so callers must not keep them past the
    // raycasters' lifetime.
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

namespace {
// Whether the graphic masks above an object let a pointer position through
// to it (see Mask::PassesHit); each object is looked up once per raycast.
class MaskHits {
public:
    explicit MaskHits(Vector2 position) : position_(position) {}
    bool Passes(const Graphic& g) {
        if (Mask::ActiveCount() == 0) return true;
        const auto* maskable = dynamic_cast<const MaskableGraphic*>(&g);
        if (!maskable || !maskable->maskable) return true;
        // Starts at the parent: a mask on the graphic's own object does not restrict that graphic.
        const Transform* parent = g.transform() ? g.transform()->parent() : nullptr;
        return Below(parent ? parent->gameObject() : nullptr);
    }

private:
    // Whether the position passes the masks on `go` and above it.
    bool Below(const GameObject* go) {
        if (!go) return true;
        if (auto it = passes_.find(go); it != passes_.end()) return it->second;
        const Transform* parent = go->transform() ? go->transform()->parent() : nullptr;
        // Ancestors are settled first, so one failing mask high up blocks everything below it
        // without testing the lower masks. The cached answer covers the whole chain, and siblings
        // reuse it; it holds for one position only, hence a new MaskHits for each raycast.
        bool pass = Below(parent ? parent->gameObject() : nullptr);
        if (pass)
            if (const Mask* mask = go->GetComponent<Mask>(); mask && mask->MaskEnabled())
                pass = mask->PassesHit(position_);
        passes_.emplace(go, pass);
        return pass;
    }

    Vector2 position_;
    std::unordered_map<const GameObject*, bool> passes_;
};
}  // namespace

int GraphicRaycaster::sortOrderPriority() const {
    auto* c = GetComponent<Canvas>();
    return c ? c->sortingOrder : 0;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    std::vector<RaycastResult> hits;
    ClipResolver clips;
    MaskHits masks(eventData.position);
    const bool groups = CanvasGroup::ActiveCount() > 0;
    int depth = 0;
    for (Graphic* g : gameObject()->GetComponentsInChildren<Graphic>()) {
        // Counted before any test, so depth reflects the place among all child graphics, not just
        // those hit. If only the first and third are hit, they get 1 and 3 and are returned as 3,
        // 1.
        ++depth;
        // Graphics that belong to another canvas, such as one nested below this, are skipped here.
        if (!g->isActiveAndEnabled() || !g->raycastTarget() || g->canvas() != canvas) continue;
        if (!g->Raycast(eventData.position)) continue;
        // A graphic a mask hides where the pointer is cannot be hit there.
        if (auto clip = clips.ClipOf(*g); clip && !clip->Contains(eventData.position)) continue;
        if (!masks.Passes(*g)) continue;
        // Group state is looked up last, and only when some group is active.
        if (groups && !CanvasGroup::StateOf(g->gameObject()).blocksRaycasts) continue;
        RaycastResult r;
        r.gameObject = g->gameObject()->SharedFromThis();
        r.module = this;
        r.depth = depth;
        r.sortingOrder = canvas->sortingOrder;
        r.screenPosition = eventData.position;
        hits.push_back(r);
    }
    std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.depth > b.depth; });
    // Appended, so hits already in the caller's list stay; only this canvas's own hits were
    // sorted.
    results.insert(results.end(), hits.begin(), hits.end());
}

}  // namespace engine
