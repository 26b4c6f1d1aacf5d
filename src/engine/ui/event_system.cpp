/*
 * Turns one frame's mouse and key state into calls on handler components, and keeps the selection.
 * Process raycasts at the mouse, takes the front hit as the target, then handles press, release,
 * exit and enter, drag, scroll and last navigation, which goes to the selected object instead. The
 * steps share pointer_, which carries the pressed and dragged objects from the press frame to the
 * release. Handlers run in the middle of these steps and may destroy objects or change the
 * selection, so the order of reads and calls matters.
 */
#include "engine/ui/event_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/exceptions.hpp"
#include "engine/reference_map.hpp"
#include "engine/time.hpp"
#include "engine/ui/base_raycaster.hpp"
#include "engine/ui/event_interfaces.hpp"
#include "engine/ui/input.hpp"

namespace engine {

namespace {
// Weak pointers in order of enabling: OnEnable appends and OnDisable removes, so a second system
// takes over once the first is disabled, and a re-enabled one goes to the back.
std::vector<std::weak_ptr<Component>>& Systems() {
    static std::vector<std::weak_ptr<Component>> list;
    return list;
}

std::shared_ptr<GameObject> Share(GameObject* go) { return go ? go->SharedFromThis() : nullptr; }

bool IsAncestorOrSelf(GameObject* ancestor, GameObject* go) {
    return ancestor && go && go->transform()->IsChildOf(ancestor->transform());
}
}  // namespace

GameObject* BaseEventData::selectedObject() const {
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}

// Only the settings are copied. The selection starts empty, and pointer_ is built on the new
// system rather than tied to the source.
EventSystem::EventSystem(const EventSystem& other)
    : Cloneable<EventSystem, UIBehaviour>(other),
      firstSelectedGameObject(other.firstSelectedGameObject),
      pixelDragThreshold(other.pixelDragThreshold),
      sendNavigationEvents(other.sendNavigationEvents) {}

EventSystem* EventSystem::current() {
    auto& list = Systems();
    std::erase_if(list, [](auto& w) { return !Alive(w); });
    for (auto& w : list)
        if (auto p = Alive(w)) return static_cast<EventSystem*>(p.get());
    return nullptr;
}

void EventSystem::OnEnable() {
    Input::EnsureHooked();
    Systems().push_back(std::static_pointer_cast<Component>(shared_from_this()));
}

void EventSystem::OnDisable() {
    std::erase_if(Systems(), [this](auto& w) {
        auto p = w.lock();
        return !p || p.get() == this;
    });
}

void EventSystem::Start() {
    if (auto first = Alive(firstSelectedGameObject)) SetSelectedGameObject(first.get());
}

void EventSystem::RemapReferences(const ReferenceMap& map) { firstSelectedGameObject = map.Map(firstSelectedGameObject); }

void EventSystem::SetSelectedGameObject(GameObject* selected) {
    // Refuses a nested selection from OnSelect or OnDeselect, even of the object already selected,
    // since this test comes before the comparison.
    if (selecting_) throw InvalidOperationException("Attempting to select " + (selected ? selected->Name() : std::string("nothing")) + " while already selecting an object.");
    GameObject* old = currentSelectedGameObject();
    if (old == selected) return;
    selecting_ = true;
    BaseEventData data(this);
    auto keep_old = Share(old);
    try {
        ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(data); });
        // Set between the two calls: OnDeselect still sees the old object as selected, OnSelect
        // the new one. An exception from OnDeselect therefore leaves the old selection in place.
        selected_ = Share(selected);
        ExecuteEvents::Execute<ISelectHandler>(selected, [&](ISelectHandler& h) { h.OnSelect(data); });
    } catch (...) {
        // Without this reset, one exception from a handler would make later selections throw as
        // well.
        selecting_ = false;
        throw;
    }
    selecting_ = false;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    results.clear();
    for (BaseRaycaster* r : BaseRaycaster::All()) {
        if (!r->isActiveAndEnabled()) continue;
        r->Raycast(eventData, results);
    }
    // Each raycaster returns its hits topmost first; across raycasters the
    // higher sorting order wins.
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        // Hits of one raycaster, or of two with equal priority, compare as equal, so the stable
        // sort keeps their order. Priority 0 with hits a1, a2 and priority 5 with hit b1 give b1,
        // a1, a2, indexed 0, 1, 2.
        if (a.module != b.module && a.module && b.module && a.module->sortOrderPriority() != b.module->sortOrderPriority())
            return a.module->sortOrderPriority() > b.module->sortOrderPriority();
        return false;
    });
    for (size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
}

bool EventSystem::IsPointerOverGameObject() {
    PointerEventData data(this);
    Vector3 m = Input::mousePosition();
    data.position = {m.x, m.y};
    std::vector<RaycastResult> hits;
    RaycastAll(data, hits);
    return !hits.empty();
}

void EventSystem::HandlePointerExitAndEnter(GameObject* newEnter) {
    GameObject* old = PointerEventData::Get(pointer_.pointerEnter);
    if (old == newEnter) return;
    // The deepest object that both the old and the new target sit under
    // keeps the pointer; below it, the old chain exits and the new one enters.
    GameObject* common = nullptr;
    // Moving from Panel/Row/Icon to Panel/Bar, Icon and Row are not above Bar but Panel is: Icon
    // then Row exit, Bar enters, and Panel gets neither call. Without an old or a new target
    // common stays null, and the whole chain up to the root enters or exits.
    if (old && newEnter)
        for (Transform* t = old->transform(); t; t = t->parent())
            if (IsAncestorOrSelf(t->gameObject(), newEnter)) {
                common = t->gameObject();
                break;
            }
    if (old) {
        auto keep = Share(old);
        for (Transform* t = old->transform(); t && t->gameObject() != common; t = t->parent()) {
            GameObject* go = t->gameObject();
            ExecuteEvents::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(pointer_); });
            std::erase_if(pointer_.hovered, [go](auto& w) { return w.lock().get() == go || w.expired(); });
        }
    }
    pointer_.pointerEnter = Share(newEnter);
    if (newEnter) {
        auto keep = Share(newEnter);
        // Collected before the first call, so a handler that reparents objects does not change
        // which ones are entered. The order is deepest first.
        std::vector<GameObject*> chain;
        for (Transform* t = newEnter->transform(); t && t->gameObject() != common; t = t->parent())
            chain.push_back(t->gameObject());
        for (GameObject* go : chain) {
            ExecuteEvents::Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(pointer_); });
            pointer_.hovered.push_back(go->SharedFromThis());
        }
    }
}

void EventSystem::ProcessPress(GameObject* over) {
    auto& p = pointer_;
    p.eligibleForClick = true;
    p.delta = {};
    p.dragging = false;
    // Set anew at each press, so OnInitializePotentialDrag, called at the end of this method, can
    // clear it for this press alone and let the drag begin without movement.
    p.useDragThreshold = true;
    p.pressPosition = p.position;
    p.pointerPressRaycast = p.pointerCurrentRaycast;
    // A press elsewhere drops the selection unless the new target selects.
    GameObject* down = ExecuteEvents::GetEventHandler<IPointerDownHandler>(over);
    GameObject* selected = currentSelectedGameObject();
    // Done before OnPointerDown, so a selection made by that handler is not undone. A press over
    // nothing has a null target and clears the selection too.
    if (selected && down != selected && !IsAncestorOrSelf(selected, over)) SetSelectedGameObject(nullptr);
    GameObject* press = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    // An object that handles clicks but not pointer down must still be remembered as pressed, or
    // the release would find nothing to click.
    if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    float now = Time::unscaledTime();
    if (press && press == PointerEventData::Get(p.pointerPress) && now - p.clickTime < 0.3f) ++p.clickCount;
    else p.clickCount = 1;
    p.clickTime = now;
    p.pointerPress = Share(press);
    p.rawPointerPress = Share(over);
    p.pointerDrag = Share(ExecuteEvents::GetEventHandler<IDragHandler>(over));
    if (GameObject* drag = PointerEventData::Get(p.pointerDrag))
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::ProcessRelease(GameObject* over) {
    auto& p = pointer_;
    GameObject* press = PointerEventData::Get(p.pointerPress);
    // OnPointerUp may destroy the pressed object, which is used again for the click.
    auto keep = Share(press);
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    GameObject* click = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // A click needs the release to be over the same handler that took the press, with no drag
    // begun in between. The up call above goes to the pressed object wherever the release happens.
    if (press && press == click && p.eligibleForClick)
        ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    if (GameObject* drag = PointerEventData::Get(p.pointerDrag); drag && p.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.eligibleForClick = false;
    p.pointerPress.reset();
    p.rawPointerPress.reset();
    p.dragging = false;
    p.pointerDrag.reset();
}

void EventSystem::ProcessDrag() {
    auto& p = pointer_;
    GameObject* drag = PointerEventData::Get(p.pointerDrag);
    if (!drag || !Input::GetMouseButton(0)) return;
    if (!p.dragging) {
        float threshold = static_cast<float>(pixelDragThreshold);
        // Squares are compared, which spares a root. With the default threshold of 10, a move of
        // (6, 7) gives 85, below 100, and waits; (6, 8) gives 100 and begins the drag.
        if (p.useDragThreshold && (p.position - p.pressPosition).SqrMagnitude() < threshold * threshold) return;
        ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
        // A drag is not a click.
        p.eligibleForClick = false;
    }
    if (p.delta.SqrMagnitude() > 0)
        ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::ProcessNavigation() {
    GameObject* selected = currentSelectedGameObject();
    if (!sendNavigationEvents || !selected) return;
    float h = Input::GetAxisRaw("Horizontal"), v = Input::GetAxisRaw("Vertical");
    // A tap (down and up in one frame) leaves no held axis: take its keys.
    auto tapped = [](KeyCode a, KeyCode b) { return Input::GetKeyDown(a) || Input::GetKeyDown(b); };
    if (h == 0 && Input::GetButtonDown("Horizontal")) h = tapped(KeyCode::RightArrow, KeyCode::D) ? 1.f : -1.f;
    if (v == 0 && Input::GetButtonDown("Vertical")) v = tapped(KeyCode::UpArrow, KeyCode::W) ? 1.f : -1.f;
    // A move goes out in the frame a button goes down and does not repeat while it is held.
    if (Input::GetButtonDown("Horizontal") || Input::GetButtonDown("Vertical")) {
        AxisEventData axis(this);
        axis.moveVector = {h, v};
        // A tie goes to the vertical axis: Right held (1) while Up is pressed (1) gives Up.
        if (std::fabs(h) > std::fabs(v)) axis.moveDir = h > 0 ? MoveDirection::Right : MoveDirection::Left;
        else if (v != 0) axis.moveDir = v > 0 ? MoveDirection::Up : MoveDirection::Down;
        if (axis.moveDir != MoveDirection::None)
            ExecuteEvents::Execute<IMoveHandler>(selected, [&](IMoveHandler& m) { m.OnMove(axis); });
    }
    // Read again because OnMove may have changed or cleared the selection; a Submit in the same
    // frame goes to the new object.
    selected = currentSelectedGameObject();
    if (selected && Input::GetButtonDown("Submit")) {
        BaseEventData data(this);
        ExecuteEvents::Execute<ISubmitHandler>(selected, [&](ISubmitHandler& s) { s.OnSubmit(data); });
    }
}

void EventSystem::Process() {
    if (current() != this) return;
    auto keep = shared_from_this();
    auto& p = pointer_;
    Vector3 m = Input::mousePosition();
    Vector2 pos{m.x, m.y};
    // The first frame has no earlier mouse position, so its delta is zero rather than a jump from
    // the initial value.
    p.delta = pointer_known_ ? pos - p.position : Vector2{};
    pointer_known_ = true;
    p.position = pos;
    p.scrollDelta = Input::mouseScrollDelta();
    p.button = PointerEventData::InputButton::Left;

    std::vector<RaycastResult> hits;
    RaycastAll(p, hits);
    p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    GameObject* over = hits.empty() ? nullptr : PointerEventData::Get(hits.front().gameObject);
    // The steps below go on using the raw pointer after handlers that may have destroyed the
    // object.
    auto keep_over = Share(over);

    bool pressed = Input::GetMouseButtonDown(0), released = Input::GetMouseButtonUp(0);
    // Press comes before release, so a tap that falls within one frame still has a pressed object
    // to click.
    if (pressed) ProcessPress(over);
    if (released) ProcessRelease(over);
    HandlePointerExitAndEnter(over);
    // On a release frame ProcessRelease has already ended the drag, so that frame's movement is
    // not sent as OnDrag.
    if (!released) ProcessDrag();
    if (p.scrollDelta.SqrMagnitude() > 0)
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(over, [&](IScrollHandler& s) { s.OnScroll(p); });
    ProcessNavigation();
}

}  // namespace engine
