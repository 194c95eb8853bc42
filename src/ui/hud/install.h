#pragma once
// The start-up entry of ui/hud/: the HUD's component types, named by the HUD templates of
// data/ui (touch controls, feeds, score boards, results, death panels, markers, minimap).

#include "foundation/role.h"

namespace Korvane::ui::hud {

// Idempotent; also registers the types of the libraries below that the same content carries.
void RegisterTypes();

// On a phone: the match scenes name no interface (the game server plays them too), so the
// match's HUD is added to each as it loads.
void Install(Role role);

}  // namespace Korvane::ui::hud
