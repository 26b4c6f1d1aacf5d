/*
 * Keeps press, selection and hover flags for a control, reduces them together with interactability
 * to one state, and fades the target graphic to that state's colour. The event handlers change a
 * flag and then call EvaluateAndTransition, which records the state it showed. RefreshGroupStates
 * compares that record with the present state to find controls that canvas groups have changed. It
 * works from a shared list that OnEnable adds to and OnDisable removes from, while directional
 * moves search the scenes of the current engine for a neighbour.
 */
#include "engine/ui/selectable.hpp"

#include "engine/engine.hpp"
#include "engine/reference_map.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

// The pointer and selection flags, the shown state and the cached group answer keep their
// defaults, because they describe the source's situation and not the copy's.
Selectable::Selectable(const Selectable& other)
    : Cloneable<Selectable, UIBehaviour>(other),
      IPointerDownHandler(other),
      IPointerUpHandler(other),
      IPointerEnterHandler(other),
      IPointerExitHandler(other),
      ISelectHandler(other),
      IDeselectHandler(other),
      IMoveHandler(other),
      transition(other.transition),
      interactable_(other.interactable_),
      target_graphic_(other.target_graphic_),
      colors_(other.colors_) {}

void Selectable::RemapReferences(const ReferenceMap& map) { target_graphic_ = map.Map(target_graphic_); }

Graphic* Selectable::targetGraphic() const {
    if (auto g = Alive(target_graphic_)) return static_cast<Graphic*>(g.get());
    return nullptr;
}

void Selectable::SetTargetGraphic(Graphic* g) {
    target_graphic_ = g ? std::static_pointer_cast<Component>(g->shared_from_this()) : nullptr;
    EvaluateAndTransition();
}

void Selectable::SetInteractable(bool v) {
    if (v == interactable_) return;
    interactable_ = v;
    if (!v) LoseInteraction();
    EvaluateAndTransition();
}

void Selectable::LoseInteraction() {
    pointer_down_ = false;
    // The selection is given up only if this object holds it, and not from inside a selection
    // change that is already running.
    if (auto* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject() && !es->alreadySelecting())
        es->SetSelectedGameObject(nullptr);
}

void Selectable::SetColors(const ColorBlock& c) {
    colors_ = c;
    EvaluateAndTransition();
}

bool Selectable::IsInteractable() const { return interactable_ && GroupsAllowInteraction(); }

bool Selectable::GroupsAllowInteraction() const {
    if (CanvasGroup::ActiveCount() == 0) return true;
    const unsigned long tree = Engine::TreeChanges(), groups = CanvasGroup::Changes();
    // The group lookup is repeated only when one of the two counters has moved since the cached
    // answer. The stamps start at the largest unsigned long, so that the first call does not take
    // the default for a real answer.
    if (tree != groups_tree_stamp_ || groups != groups_change_stamp_) {
        groups_allow_ = CanvasGroup::StateOf(gameObject()).interactable;
        groups_tree_stamp_ = tree;
        groups_change_stamp_ = groups;
    }
    return groups_allow_;
}

namespace {
// The enabled selectables, for the refresh after a group change.
std::vector<std::weak_ptr<Component>>& Enabled() {
    // A local static is built on first use, so the list exists whenever the first control is
    // enabled.
    static std::vector<std::weak_ptr<Component>> list;
    return list;
}
}  // namespace

void Selectable::RefreshGroupStates() {
    // Held strongly: losing the selection runs scripts, which may destroy
    // or enable selectables.
    std::vector<std::shared_ptr<Component>> all;
    // Dead entries go first, so the pointers collected next are not null and can be used without a
    // test.
    std::erase_if(Enabled(), [](auto& w) { return !Alive(w); });
    for (auto& w : Enabled()) all.push_back(Alive(w));
    for (auto& c : all) {
        auto* s = static_cast<Selectable*>(c.get());
        // Scripts run by an earlier turn of the loop may have disabled this control. OnDisable
        // then left its shown state at -1, which would look like a change below.
        if (!s->IsActive()) continue;
        if (static_cast<int>(s->currentSelectionState()) == s->shown_state_) continue;
        // Press and selection are dropped before the colour is chosen, so the state recorded next
        // is the final one.
        if (!s->IsInteractable()) s->LoseInteraction();
        s->EvaluateAndTransition();
    }
}

void Selectable::Awake() {
    // Fills in a missing target only; a graphic that was assigned before is kept.
    if (!targetGraphic())
        if (auto* g = GetComponent<Graphic>()) target_graphic_ = std::static_pointer_cast<Component>(g->shared_from_this());
}

void Selectable::OnEnable() {
    Enabled().push_back(std::static_pointer_cast<Component>(shared_from_this()));
    EvaluateAndTransition();
}

void Selectable::OnDisable() {
    // Expired entries are swept out along with this one, since the list holds weak references.
    std::erase_if(Enabled(), [this](auto& w) {
        auto p = w.lock();
        return !p || p.get() == this;
    });
    // No SelectionState has the value -1, so the record matches nothing until the next evaluation.
    shown_state_ = -1;
    // Cleared so that enabling the control again does not bring back an old press, highlight or
    // selection.
    pointer_inside_ = pointer_down_ = has_selection_ = false;
    // White with no fade time takes the tint off at once, so a disabled component does not leave
    // its colour on the graphic.
    if (auto* g = targetGraphic()) g->CrossFadeColor(Color::white(), 0, true, true);
}

// The order of the tests is the priority: a selected control held under the pointer is Pressed,
// and once released it is Selected, not Highlighted.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointer_down_) return SelectionState::Pressed;
    if (has_selection_) return SelectionState::Selected;
    if (pointer_inside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition() {
    if (!IsActive()) return;
    const SelectionState state = currentSelectionState();
    // Recorded before the early returns below, so RefreshGroupStates can also follow controls
    // without a tint or a target graphic.
    shown_state_ = static_cast<int>(state);
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic();
    if (!g) return;
    Color c;
    switch (state) {
        case SelectionState::Normal: c = colors_.normalColor; break;
        case SelectionState::Highlighted: c = colors_.highlightedColor; break;
        case SelectionState::Pressed: c = colors_.pressedColor; break;
        case SelectionState::Selected: c = colors_.selectedColor; break;
        case SelectionState::Disabled: c = colors_.disabledColor; break;
    }
    g->CrossFadeColor(c * colors_.colorMultiplier, colors_.fadeDuration, true, true);
}

void Selectable::Select() {
    auto* es = EventSystem::current();
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable()) Select();
    pointer_down_ = true;
    EvaluateAndTransition();
}
void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pointer_down_ = false;
    EvaluateAndTransition();
}
void Selectable::OnPointerEnter(PointerEventData&) {
    pointer_inside_ = true;
    EvaluateAndTransition();
}
void Selectable::OnPointerExit(PointerEventData&) {
    pointer_inside_ = false;
    EvaluateAndTransition();
}
void Selectable::OnSelect(BaseEventData&) {
    has_selection_ = true;
    EvaluateAndTransition();
}
void Selectable::OnDeselect(BaseEventData&) {
    has_selection_ = false;
    EvaluateAndTransition();
}

void Selectable::OnMove(AxisEventData& e) {
    Selectable* next = nullptr;
    switch (e.moveDir) {
        case MoveDirection::Left: next = FindSelectableOnLeft(); break;
        case MoveDirection::Right: next = FindSelectableOnRight(); break;
        case MoveDirection::Up: next = FindSelectableOnUp(); break;
        case MoveDirection::Down: next = FindSelectableOnDown(); break;
        case MoveDirection::None: break;
    }
    if (next) {
        // The event is used up only when there is a neighbour to go to; otherwise it stays unused.
        e.Use();
        next->Select();
    }
}

// Walks the whole hierarchy on each call, so the cost grows with the scenes. The result holds
// plain pointers that own nothing, so use it before anything can destroy the controls. Without a
// current engine it is empty.
std::vector<Selectable*> Selectable::allSelectables() {
    std::vector<Selectable*> out;
    Engine* eng = Engine::Current();
    if (!eng) return out;
    for (auto& scene : eng->Scenes())
        for (auto& root : scene->Roots())
            for (auto* s : root->GetComponentsInChildren<Selectable>())
                if (s->isActiveAndEnabled()) out.push_back(s);
    return out;
}

namespace {
Vector2 CenterOf(const Selectable& s) {
    auto* rt = s.rectTransform();
    if (!rt) {
        const Transform* t = s.transform();
        if (!t) return {};  // not on an object (made by a script, not yet added)
        Vector3 p = t->position();
        return {p.x, p.y};
    }
    // The rectangle's centre is taken through the transform because the object's position need not
    // lie in the middle of its rectangle.
    Vector3 c = rt->TransformPoint(Vector3(rt->rect().center()));
    return {c.x, c.y};
}
}  // namespace

Selectable* Selectable::FindSelectable(Vector2 dir) const {
    if (!transform()) return nullptr;
    Vector2 from = CenterOf(*this);
    Selectable* best = nullptr;
    float best_score = 0;
    for (Selectable* s : allSelectables()) {
        if (s == this || !s->IsInteractable()) continue;
        Vector2 d = CenterOf(*s) - from;
        float along = Vector2::Dot(dir, d);
        // Drops what lies behind, exactly sideways or at the same centre, which also keeps the
        // squared distance below from being zero.
        if (along <= 0) continue;
        // Prefer what lies straight ahead and near.
        float score = along / d.SqrMagnitude();
        // For a move to the right, a control at (10, 0) scores 10 / 100 = 0.1, while (20, 0) and
        // (10, 10) both score 0.05. The strict comparison lets the first in hierarchy order win a
        // tie.
        if (score > best_score) {
            best_score = score;
            best = s;
        }
    }
    return best;
}

Selectable* Selectable::FindSelectableOnLeft() const { return FindSelectable({-1, 0}); }
Selectable* Selectable::FindSelectableOnRight() const { return FindSelectable({1, 0}); }
Selectable* Selectable::FindSelectableOnUp() const { return FindSelectable({0, 1}); }
Selectable* Selectable::FindSelectableOnDown() const { return FindSelectable({0, -1}); }

}  // namespace engine
