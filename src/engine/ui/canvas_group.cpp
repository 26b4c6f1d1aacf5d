/*
 * Combines the enabled groups over an object by walking up its parents, and tells the selectables
 * when the outcome may have changed. Flag setters and enabling or disabling a group refresh them
 * at once through Changed, while a UI-phase hook catches objects moved in the tree. A global count
 * of enabled groups lets both the walk and the hook return early when no group is in use.
 */
#include "engine/ui/canvas_group.hpp"

#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/transform.hpp"
#include "engine/ui/selectable.hpp"

namespace engine {

namespace {
// Main thread only, as every component.
int g_active = 0;
unsigned long g_changes = 0;
unsigned g_hooked_generation = 0;
unsigned long g_seen_tree_changes = 0;

// A selectable moved under (or out of) a group changes state without any
// group changing: the UI pass looks again after the tree changed, while
// groups are in use.
void EnsureHooked() {
    Engine* eng = Engine::Current();
    // Comparing generations adds the hook once per engine, and again when a new engine becomes
    // current.
    if (!eng || eng->IsShutDown() || g_hooked_generation == eng->Generation()) return;
    g_hooked_generation = eng->Generation();
    g_seen_tree_changes = Engine::TreeChanges();
    eng->AddFrameHook(FramePhase::UI, [] {
        if (g_active == 0 || g_seen_tree_changes == Engine::TreeChanges()) return;
        g_seen_tree_changes = Engine::TreeChanges();
        Selectable::RefreshGroupStates();
    });
}
}  // namespace

int CanvasGroup::ActiveCount() { return g_active; }
unsigned long CanvasGroup::Changes() { return g_changes; }

void CanvasGroup::Changed() {
    ++g_changes;
    Selectable::RefreshGroupStates();
}

void CanvasGroup::OnEnable() {
    ++g_active;
    EnsureHooked();
    Changed();
}

void CanvasGroup::OnDisable() {
    // The count drops before Changed, so once the last group is gone StateOf already answers with
    // the defaults during the refresh.
    --g_active;
    Changed();
}

void CanvasGroup::SetInteractable(bool v) {
    if (v == interactable_) return;
    interactable_ = v;
    if (isActiveAndEnabled()) Changed();
}

void CanvasGroup::SetBlocksRaycasts(bool v) {
    if (v == blocks_raycasts_) return;
    blocks_raycasts_ = v;
    if (isActiveAndEnabled()) Changed();
}

void CanvasGroup::SetIgnoreParentGroups(bool v) {
    if (v == ignore_parent_groups_) return;
    ignore_parent_groups_ = v;
    if (isActiveAndEnabled()) Changed();
}

GroupState CanvasGroup::StateOf(const GameObject* go) {
    GroupState s;
    if (g_active == 0) return s;
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        const GameObject* owner = t->gameObject();
        if (!owner) break;
        bool last = false;
        for (auto& c : owner->Components()) {
            auto* group = dynamic_cast<const CanvasGroup*>(c.get());
            if (!group || !group->isActiveAndEnabled()) continue;
            // A group at 0.5 inside another at 0.5 gives 0.25.
            s.alpha *= group->alpha_;
            s.interactable = s.interactable && group->interactable_;
            s.blocksRaycasts = s.blocksRaycasts && group->blocks_raycasts_;
            last = last || group->ignore_parent_groups_;
        }
        // Tested after the whole object is read, so further groups beside the ignoring one still
        // count.
        if (last) break;
    }
    return s;
}

}  // namespace engine
