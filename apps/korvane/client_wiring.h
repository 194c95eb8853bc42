#pragma once
// What the client role installs in its world before the first scene: the component types
// that only the phone's content names, and each library's phone hooks, lowest first, with the
// dungeons' services that cross the roles. A phone that a test puts together from the game's
// client code installs the same, so that it lacks nothing the shipped one has.

namespace korvane {

// Once per world, before the first scene loads; on a phone only.
void InstallClientServices();

}  // namespace korvane
