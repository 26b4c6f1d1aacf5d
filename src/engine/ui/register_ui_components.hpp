#pragma once
// Registers the engine's user-interface, camera and collider component kinds
// with their serialised fields, so scenes and templates can hold them.
namespace engine {

void RegisterUiComponents();

}  // namespace engine
