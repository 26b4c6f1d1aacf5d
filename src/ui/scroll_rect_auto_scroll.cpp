/*
 * Scrolls a list to the selected element when the player navigates with the direction buttons.
 * FillSelectables collects the selectable children of the content, ScrollToSelected turns the
 * selected one's place in that list into a position, and Update moves the view toward
 * m_NextScrollPosition every frame. While the pointer is over the list, that target follows the
 * view instead, so nothing pulls it back afterwards.
 */
#include "ui/scroll_rect_auto_scroll.hpp"

#include <algorithm>

#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"
#include "engine/time.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/selectable.hpp"

namespace Script::Utility {

namespace {
engine::ScrollRect* AsScrollRect(const std::weak_ptr<engine::Component>& w) {
    // The static cast holds because Awake is the one place that sets m_ScrollRect, and it stores a
    // ScrollRect.
    return static_cast<engine::ScrollRect*>(engine::Alive(w).get());
}
}  // namespace

void ScrollRectAutoScroll::Awake() {
    if (auto* sr = GetComponent<engine::ScrollRect>())
        m_ScrollRect = std::static_pointer_cast<engine::Component>(sr->shared_from_this());
}

void ScrollRectAutoScroll::FillSelectables() {
    auto* sr = AsScrollRect(m_ScrollRect);
    if (!sr) return;
    // Cleared before the content test, so a scroll rect without content ends with an empty list,
    // not old entries.
    m_Selectables.clear();
    auto* content = sr->content();
    if (!content) return;
    for (auto* s : content->gameObject()->GetComponentsInChildren<engine::Selectable>(false))
        m_Selectables.push_back(std::static_pointer_cast<engine::Component>(s->shared_from_this()));
}

void ScrollRectAutoScroll::OnEnable() { FillSelectables(); }

void ScrollRectAutoScroll::Start() {
    FillSelectables();
    ScrollToSelected(true);
}

void ScrollRectAutoScroll::ScrollToSelected(bool quickScroll) {
    auto* es = engine::EventSystem::current();
    auto* selected = es ? es->currentSelectedGameObject() : nullptr;
    auto* selectable = selected ? selected->GetComponent<engine::Selectable>() : nullptr;
    if (!selectable) return;
    auto it = std::find_if(m_Selectables.begin(), m_Selectables.end(),
                           [&](const auto& w) { return engine::Alive(w).get() == selectable; });
    // A selection outside the collected elements, or one added since the last collection, does not
    // move the view.
    if (it == m_Selectables.end()) return;
    auto* sr = AsScrollRect(m_ScrollRect);
    if (!sr) return;

    const int n = static_cast<int>(m_Selectables.size());
    const int i = static_cast<int>(it - m_Selectables.begin());
    // A single element needs no scrolling: it stays at the top (instead of
    // dividing 0 by 0).
    const float y = n > 1 ? 1.0f - static_cast<float>(i) / static_cast<float>(n - 1) : 1.0f;
    // The position runs from 1 at the top to 0 at the bottom and depends on the index alone, not
    // on element heights. Of 5 elements, index 1 gives 1 - 1/4 = 0.75 and the last gives 0.
    const engine::Vector2 target{0, y};
    if (quickScroll) {
        sr->SetNormalizedPosition(target);
        m_NextScrollPosition = sr->normalizedPosition();  // the view may have limited it
    } else {
        m_NextScrollPosition = target;
        sr->SetNormalizedPosition(target);
    }
}

void ScrollRectAutoScroll::UpdateScrollToSelected() {
    if (m_Selectables.empty()) return;
    if (engine::Input::GetButtonDown("Horizontal") || engine::Input::GetButtonDown("Vertical") ||
        engine::Input::GetButton("Horizontal") || engine::Input::GetButton("Vertical"))
        ScrollToSelected(false);
}

void ScrollRectAutoScroll::Update() {
    UpdateScrollToSelected();
    auto* sr = AsScrollRect(m_ScrollRect);
    // Awake accepts a missing ScrollRect quietly; the error comes here, at the first update.
    if (!sr) throw engine::InvalidOperationException("ScrollRectAutoScroll needs a ScrollRect on its object");
    const engine::Vector2 p = sr->normalizedPosition();
    if (mouseOver) {
        m_NextScrollPosition = p;  // the player scrolls by pointer; follow the view
        return;
    }
    // At speed 10, a frame of 0.02 s covers 0.2 of the remaining distance. A frame of 0.5 s would
    // give 5, and the cap at 1 makes it land on the target instead of overshooting. Unscaled time
    // keeps this running while the game's time is paused.
    const float t = std::clamp(scrollSpeed * engine::Time::unscaledDeltaTime(), 0.0f, 1.0f);
    sr->SetNormalizedPosition(p + (m_NextScrollPosition - p) * t);
}

void ScrollRectAutoScroll::OnPointerEnter(engine::PointerEventData&) { mouseOver = true; }
void ScrollRectAutoScroll::OnPointerExit(engine::PointerEventData&) { mouseOver = false; }

}  // namespace Script::Utility
