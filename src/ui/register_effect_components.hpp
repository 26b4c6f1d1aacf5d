#pragma once
// Registers the mesh effects and interaction components as scene component kinds.

namespace Script {
void RegisterEffectComponents();
}
