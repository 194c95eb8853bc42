#pragma once
// The start-up entry of combat/: the soldier's weapons, health, body parts and ragdoll, the
// grenades, and what guns show and play (attachment models, fire effects, the gun sound player,
// projectiles and tracers, the crosshair and scope overlay), which templates and scenes name
// by type; with them the equipment's types the same templates carry.

namespace Korvane::combat {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

}  // namespace Korvane::combat
