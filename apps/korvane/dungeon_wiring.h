#pragma once
// The dungeon's ties to the roles: its scene types, and the services its rule asks of the
// process (who the solo game's player is, that player's mission progress and figures).

namespace korvane {

// Once per process, before the first dungeon scene loads; the phone and the game server alike.
void InstallDungeonServices();

}  // namespace korvane
