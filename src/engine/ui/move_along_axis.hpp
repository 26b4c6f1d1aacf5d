#pragma once
// What an arrow means to a control with an axis (sliders, scrollbars): +1
// towards the end of the axis, -1 towards its start, 0 across it (the
// selection moves instead).
#include "engine/ui/pointer_event_data.hpp"

namespace engine {

inline float MoveSignAlongAxis(MoveDirection dir, int axis, bool reversed) {
    float sign = 0;
    switch (dir) {
        case MoveDirection::Left: sign = axis == 0 ? -1.f : 0.f; break;
        case MoveDirection::Right: sign = axis == 0 ? 1.f : 0.f; break;
        case MoveDirection::Down: sign = axis == 1 ? -1.f : 0.f; break;
        case MoveDirection::Up: sign = axis == 1 ? 1.f : 0.f; break;
        case MoveDirection::None: break;
    }
    return reversed ? -sign : sign;
}

}  // namespace engine
