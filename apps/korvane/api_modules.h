#pragma once
// The master server's API modules that the program's facade carries whichever roles it plays:
// the clients and servers of rooms, spawners, matchmaking, accounts, chat, lobbies and
// profiles, and the connection security. A phone that a test puts together carries the same.

namespace korvane {

// In the current world, before its facade is first used; the facade makes them then, each
// place in this order.
void InstallApiModules();

}  // namespace korvane
