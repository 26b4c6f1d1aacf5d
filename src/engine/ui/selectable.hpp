#pragma once
// Selectable controls: interactable, selected through the event system, and
// tinting their target graphic with the colour of their state (normal,
// highlighted under the pointer, pressed, selected, disabled), times the
// colour multiplier. The tint lies over the graphic's own colour, which it
// leaves unchanged. A control is interactable when its own flag is on and
// every canvas group that has a say over it allows interaction.
#include <memory>
#include <vector>

#include "engine/math.hpp"
#include "engine/ui/event_interfaces.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class Graphic;

// The default tints differ enough to be seen on any colour of image: a
// button under the pointer darkens by 15 %, a held one by a third.
struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.85f, 0.85f, 0.85f, 1};
    Color pressedColor{0.66f, 0.66f, 0.66f, 1};
    Color selectedColor{0.92f, 0.92f, 0.92f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    static ColorBlock defaultColorBlock() { return {}; }
    bool operator==(const ColorBlock&) const = default;
};

enum class SelectionState : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

class Selectable : public Cloneable<Selectable, UIBehaviour>,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
    enum class Transition : int { None = 0, ColorTint = 1 };

    Selectable() = default;
    Selectable(const Selectable& other);
    const char* TypeName() const override { return "Selectable"; }

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // The graphic the state colours tint; a graphic on the same object when unset.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* g);
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& c);
    Transition transition = Transition::ColorTint;

    // The own flag and the canvas groups above (see CanvasGroup).
    bool IsInteractable() const;
    // Makes this the event system's selected object.
    virtual void Select();
    SelectionState currentSelectionState() const;
    bool IsPressed() const { return IsActive() && IsInteractable() && pointer_down_; }

    // The nearest enabled, interactable selectable in a direction, by the
    // rectangles' centres; null when there is none.
    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;
    // The active and enabled selectables of the current engine, in hierarchy order.
    static std::vector<Selectable*> allSelectables();
    // Brings every enabled selectable whose state changed with its canvas
    // groups up to date: the disabled colours shown, a press dropped, the
    // selection given up when it can no longer interact.
    static void RefreshGroupStates();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Applies the colour of the current state to the target graphic.
    void EvaluateAndTransition();
    Selectable* FindSelectable(Vector2 dir) const;
    // Interaction was turned off (its own flag or a group): drops the press
    // and the selection.
    virtual void LoseInteraction();

private:
    friend void RegisterUiComponents();
    bool GroupsAllowInteraction() const;

    bool interactable_ = true;
    std::weak_ptr<Component> target_graphic_;
    ColorBlock colors_;
    bool pointer_inside_ = false;
    bool pointer_down_ = false;
    bool has_selection_ = false;
    // The state whose colour was applied last (-1: none yet).
    int shown_state_ = -1;
    // The groups' answer, with the counts of tree and group changes it was
    // found at.
    mutable bool groups_allow_ = true;
    mutable unsigned long groups_tree_stamp_ = ~0ul;
    mutable unsigned long groups_change_stamp_ = ~0ul;
};

}  // namespace engine
