#pragma once
// The components of what guns show and play (attachment models, fire effects, the gun sound
// player, projectiles and tracers, the crosshair and scope overlay, surface extensions) that
// templates and scenes name by type.

namespace Korvane {

void RegisterWeaponPresentationTypes();

}  // namespace Korvane
