#pragma once
// An on/off control: a click (or Submit) flips it when active and
// interactable; every change of the value is announced with the new value.
// Its graphic (a check mark) shows while on and hides while off.
#include <memory>

#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine {

class Toggle : public Cloneable<Toggle, Selectable>, public IPointerClickHandler, public ISubmitHandler {
public:
    Toggle() = default;
    Toggle(const Toggle& other);
    const char* TypeName() const override { return "Toggle"; }

    bool isOn() const { return is_on_; }
    // Announces through onValueChanged when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    UIEvent<bool> onValueChanged;
    Graphic* graphic() const;
    void SetGraphic(Graphic* g);

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void Set(bool on, bool notify);
    void PlayEffect();

private:
    friend void RegisterUiComponents();
    void InternalToggle();
    bool is_on_ = false;
    std::weak_ptr<Component> graphic_;
};

}  // namespace engine
