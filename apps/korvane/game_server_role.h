#pragma once
// The game-server role ("-hrxSpawnCode" given by a spawner). Until the game's own server
// exists this is its stand-in: it proves the spawn handshake end to end. It connects to the
// master named on its command line, registers as the spawned process of its spawn, registers
// its room (its machine address and assigned port, linked to the spawn) and finalizes the
// spawn with the room's id; then it stays up until the master connection drops. Any failure
// along the way ends the process with an error.

namespace korvane {

// Runs on the first frame; false (after logging why) when the role cannot start.
bool StartGameServer();

}  // namespace korvane
