#pragma once
// The client's own hook fillers in one place: the session's and the tutorial's. On a game
// server only the mission counting is filled, since the game's end carries every player's
// counts whichever side hosts the game.

#include "foundation/role.h"

namespace Korvane::client::wiring {

void Install(Role role);

}  // namespace Korvane::client::wiring
