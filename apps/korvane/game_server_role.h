#pragma once
// The game-server role ("-hrxSpawnCode" given by a spawner): reads the process options and
// the game-server settings, makes the match scenes of the content folder loadable behind a
// boot scene, connects to the master named on the command line and loads the boot scene,
// whose scene selection picks the match scene from the arguments. The match scene's network
// manager then registers the process and its room and admits players; its terminator ends
// the process. Start-up failures end the process with an error and a non-zero exit.

namespace korvane {

// Runs on the first frame; false (after logging why) when the role cannot start.
bool StartGameServer();

}  // namespace korvane
