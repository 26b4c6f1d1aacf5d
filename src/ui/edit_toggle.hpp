#pragma once
// A toggle that shows one of two objects by its state: `onObj` while on,
// `offObj` while off. It refreshes on every change of its value (and when a
// script asks), not at wake: until then both keep the scene's setup.
#include <memory>

#include "engine/game_object.hpp"
#include "engine/ui/toggle.hpp"

namespace Script {
void RegisterEffectComponents();
}

namespace Script::Component {

class EditToggle : public engine::Cloneable<EditToggle, engine::Toggle> {
public:
    const char* TypeName() const override { return "EditToggle"; }

    engine::GameObject* onObj() const { return engine::Alive(onObj_).get(); }
    void SetOnObj(engine::GameObject* go);
    engine::GameObject* offObj() const { return engine::Alive(offObj_).get(); }
    void SetOffObj(engine::GameObject* go);

    // Does nothing unless both objects are set.
    void RefreshUI();
    void RemapReferences(const engine::ReferenceMap& map) override;

protected:
    void Awake() override;

private:
    friend void Script::RegisterEffectComponents();
    std::weak_ptr<engine::GameObject> onObj_;
    std::weak_ptr<engine::GameObject> offObj_;
};

}  // namespace Script::Component
