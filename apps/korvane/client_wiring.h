#pragma once
// What the client role installs in its world before the first scene: the scenes built in
// code, the component types that only the phone's content names, each library's phone hooks
// (lowest first) with the dungeons' services that cross the roles, the way a game server's
// scene is loaded, and the stored graphics quality. A phone that a test puts together from the game's
// client code installs the same, so that it lacks nothing the shipped one has.

namespace korvane {

// Once per world, before the first scene loads; on a phone only.
void InstallClientServices();

}  // namespace korvane
