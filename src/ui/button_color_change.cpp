/*
 * Records the colour of each image found under the object at start, paints those images with the
 * button's pressed colour on press, and restores the recorded colours on release. Start must run
 * first: until then the list is empty and both colour methods do nothing.
 */
#include "ui/button_color_change.hpp"

#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"

namespace Script {

namespace {
// The references are typed as Component; the static cast is valid because Start records only
// images.
engine::Image* AsImage(const std::weak_ptr<engine::Component>& w) {
    auto c = engine::Alive(w);
    return static_cast<engine::Image*>(c.get());
}
}  // namespace

void ButtonColorChange::Start() {
    // Cleared first so that a repeated Start does not list an image twice.
    childImageDic.clear();
    for (auto* image : gameObject()->GetComponentsInChildren<engine::Image>(false))
        childImageDic.emplace_back(std::static_pointer_cast<engine::Component>(image->shared_from_this()),
                                   image->color());
    if (auto* b = gameObject()->GetComponent<engine::Button>())
        button = std::static_pointer_cast<engine::Component>(b->shared_from_this());
}

void ButtonColorChange::DownChangeColors() {
    for (auto& [weak, original] : childImageDic) {
        auto* b = static_cast<engine::Button*>(engine::Alive(button).get());
        if (!b) throw engine::InvalidOperationException("ButtonColorChange needs a Button on its object");
        if (auto* image = AsImage(weak)) image->SetColor(b->colors().pressedColor);
    }
}

void ButtonColorChange::UpChangeColors() {
    for (auto& [weak, original] : childImageDic)
        if (auto* image = AsImage(weak)) image->SetColor(original);
}

}  // namespace Script
