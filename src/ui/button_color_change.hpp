#pragma once
// Tints every image under a button with the button's pressed colour while it
// is held (DownChangeColors), and puts the recorded colours back
// (UpChangeColors). The images are those active when the component starts.
#include <memory>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace Script {

class ButtonColorChange : public engine::Cloneable<ButtonColorChange, engine::Behaviour> {
public:
    ButtonColorChange() = default;
    // A copy records its own images when it starts.
    ButtonColorChange(const ButtonColorChange& other) : Cloneable(other) {}
    const char* TypeName() const override { return "ButtonColorChange"; }

    // Throws InvalidOperationException when images were recorded but the
    // object has no button.
    void DownChangeColors();
    void UpChangeColors();

    void Start() override;

private:
    // Image → its colour at start, in hierarchy order. Destroyed images are skipped.
    std::vector<std::pair<std::weak_ptr<engine::Component>, engine::Color>> childImageDic;
    std::weak_ptr<engine::Component> button;
};

}  // namespace Script
