#pragma once
// The matchmaking family on the test master, with a stand-in spawner that records each spawn
// and a stand-in game server that registers for it, opens a public room, answers the room
// echo and hands out tokens, as a spawned game server does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_ops_fixture.h"
#include "gameops/matching_ops_module.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "playerdata/matching_packets.h"

namespace Korvane::GameOps::Testing {

class MatchingFixture {
 public:
  MatchingFixture() : MatchingFixture(GameOpsFixture::Options{}) {}
  explicit MatchingFixture(GameOpsFixture::Options options);

  GameOpsFixture game;
  MatchingOpsModule* matching = nullptr;

  // A spawner connection; spawns asked of it are recorded and, with `runGameServers`,
  // answered by a game server of the test's own.
  void AddSpawner();
  bool runGameServers = true;
  std::vector<Vessik::MasterServer::SpawnRequestPacket> spawns;
  // The rooms the stand-in game servers registered.
  std::vector<std::int32_t> gameRooms;
  std::int32_t echoes = 0;
  // The places of the stand-in game servers' rooms; 0: as many as the spawn asks for.
  std::int32_t gameRoomPlaces = 0;
  // Runs once a stand-in game server's room is registered, before its spawn is finalized.
  std::function<void()> beforeFinalization;

  // A stand-in game server's room that the master did not spawn: public, of these properties.
  std::int32_t OutsideRoom(const Vessik::Networking::StringMap& properties, std::int32_t maxPlayers,
                           const std::string& password = "");
  // The access checks the stand-in game servers were asked, in order.
  std::vector<Vessik::MasterServer::RoomAccessProvideCheckPacket> accessChecks;

  static Bytes Matching(const std::string& type, Vessik::Networking::StringMap properties = {},
                        bool disableAutoMatching = false);
  // The last push of `opCode` read as a packet.
  static MatchingRoomDataPacket RoomData(const Bytes& bytes);
  static MatchingEndedPacket EndedOf(const Bytes& bytes);

  // Pumps until `done` holds (fails the test after the limit).
  void Until(const std::function<bool()>& done);
  // Lets the master run for about that long of wall time.
  void Wait(std::chrono::milliseconds time);

 private:
  void RunGameServer(const Vessik::MasterServer::SpawnRequestPacket& request);
  Client& StandInGameServer(Client& server);
};

}  // namespace Korvane::GameOps::Testing
