#pragma once
// Stand-ins for a spawner and the game servers it starts, on a test master: a spawner
// connection that records each spawn asked of it and answers it started, and a game server
// that registers for a recorded spawn, opens a public room, finishes the spawn with the
// room's id and hands out a token for each access check, as a spawned game server does.

#include <cstdint>
#include <functional>
#include <vector>

#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/modules/testing/master_fixture.h"

namespace Vessik::MasterServer::Testing {

// Answers every access check with "token-<name>" for 127.0.0.1:7777, recording each check
// in `checks` when given.
MasterFixture::Client& AnswerAccessChecks(MasterFixture::Client& server, std::vector<RoomAccessProvideCheckPacket>* checks);

// A spawner connection from 127.0.0.1; every spawn asked of it lands in `spawns`.
MasterFixture::Client& StandInSpawner(MasterFixture& master, std::vector<SpawnRequestPacket>& spawns);

// A game server for `request` on `server` (whose access checks are answered already): it
// registers as the spawned process, opens a public room of `places` (0: the places the
// spawn asks for), runs `beforeFinalization` with the room's id and finishes the spawn.
// Returns the room's id.
std::int32_t RunSpawnedGameServer(MasterFixture& master, MasterFixture::Client& server,
                                  const SpawnRequestPacket& request, std::int32_t places,
                                  const std::function<void(std::int32_t roomId)>& beforeFinalization = {});

}  // namespace Vessik::MasterServer::Testing
