#pragma once
// What a match scene asks of the phone's session: the signed-in player (its level and
// experience when the match begins, the end-of-match award's "before" figures, and the record
// a host's own simple spawn sends), and how the player looks (a cutscene's figure of the
// player). Installed once by the client role, per
// world.

namespace Korvane {

void InstallMatchSessionHooks();

}  // namespace Korvane
