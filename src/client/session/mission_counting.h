#pragma once
// The match's mission counting, where a match runs (a game server, or the phone hosting its
// own game): the match rules' progress events count on the world's MissionManager, an
// admitted player's states from the master are managed there, and when a match ends the
// counts go to the master (MissionManager sends only from a game server a spawner started).
// Once per world, at the role's start-up; installing again changes nothing.

namespace Korvane {

void InstallMissionCounting();

}  // namespace Korvane
