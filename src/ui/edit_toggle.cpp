/*
 * Shows one of two objects according to a toggle's state. Waking subscribes RefreshUI to value
 * changes, and each refresh looks up both objects through weak references, so the toggle never
 * keeps them alive.
 */
#include "ui/edit_toggle.hpp"

#include "engine/reference_map.hpp"

namespace Script::Component {

namespace {
std::weak_ptr<engine::GameObject> WeakOf(engine::GameObject* go) {
    // A null pointer becomes an empty reference, which makes RefreshUI return early.
    return go ? go->SharedFromThis() : std::weak_ptr<engine::GameObject>{};
}
}  // namespace

void EditToggle::SetOnObj(engine::GameObject* go) { onObj_ = WeakOf(go); }
void EditToggle::SetOffObj(engine::GameObject* go) { offObj_ = WeakOf(go); }

void EditToggle::Awake() {
    Toggle::Awake();
    // The new value is not needed: RefreshUI reads the toggle's state.
    onValueChanged.AddListener([this](bool) { RefreshUI(); });
}

void EditToggle::RefreshUI() {
    auto on = engine::Alive(onObj_);
    auto off = engine::Alive(offObj_);
    if (!on || !off) return;
    on->SetActive(isOn());
    off->SetActive(!isOn());
}

void EditToggle::RemapReferences(const engine::ReferenceMap& map) {
    Toggle::RemapReferences(map);
    onObj_ = map.Map(onObj_);
    offObj_ = map.Map(offObj_);
}

}  // namespace Script::Component
