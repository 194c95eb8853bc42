#include "matching_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/testing/stand_ins.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Korvane::GameOps::Testing {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::HrxOpCodes;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;

// The matching module belongs to the master inside game, so the pointer can be fetched only after
// game is built and is valid as long as game lives.
MatchingFixture::MatchingFixture(GameOpsFixture::Options options) : game(std::move(options)) {
  matching = game.core->gameObject()->GetComponent<MatchingOpsModule>();
  // Short timers: the rules are the same, the waits are not.
  matching->Settings.pvpTargetPlayers = 2;
  // Retries come 1 second apart for 3 seconds, which lets tests see a busy room and its giving up
  // within one wait.
  matching->Settings.pvpGatherSeconds = 4;
  matching->Settings.spawnRetrySeconds = 1;
  matching->Settings.spawnRetryForSeconds = 3;
  matching->Settings.readinessSeconds = 2;
  matching->Settings.startIntervalSeconds = 0;
}

void MatchingFixture::AddSpawner() { ms::Testing::StandInSpawner(game.master, spawns); }

Client& MatchingFixture::StandInGameServer(Client& server) {
  ms::Testing::AnswerAccessChecks(server, &accessChecks);
  // The handler counts before it answers, so a test can tell from echoes whether a running room
  // was tried.
  server.socket->SetHandler(MatchingOpCode::RoomEcho, [this](const IncommingMessagePtr& m) {
    ++echoes;
    m->Respond(ResponseStatus::Success);
  });
  return server;
}

void MatchingFixture::RunGameServer(const ms::SpawnRequestPacket& request) {
  Client& server = StandInGameServer(game.master.Connect());
  ms::Testing::RunSpawnedGameServer(game.master, server, request, gameRoomPlaces, [this](std::int32_t roomId) {
    gameRooms.push_back(roomId);
    // The hook is emptied before it is called, so it runs for one game server even if it waits on
    // the master or another spawn follows.
    if (beforeFinalization) std::exchange(beforeFinalization, nullptr)();
  });
}

std::int32_t MatchingFixture::OutsideRoom(const StringMap& properties, std::int32_t maxPlayers,
                                          const std::string& password) {
  Client& server = StandInGameServer(game.master.GameServer());
  ms::RoomOptions options;
  options.IsPublic = true;
  options.MaxPlayers = maxPlayers;
  options.Password = password;
  options.Properties = properties;
  const Answer registered = game.master.Ask(server, HrxOpCodes::RegisterRoom, options.ToBytes());
  // A function that returns a value cannot use ASSERT, so a failed registration is recorded and
  // the test goes on.
  EXPECT_EQ(registered.status, ResponseStatus::Success);
  return ms::Testing::Int32Of(registered.data);
}

void MatchingFixture::Until(const std::function<bool()>& done) {
  std::size_t served = 0;
  for (int round = 0; round < 50 && !done(); ++round) {
    // The condition just notices a new spawn; the game server is run after the wait has returned,
    // because its hook may wait on the master itself. Each round may take 20 seconds, and a round
    // in which nothing happens ends the loop.
    if (!game.master.AwaitOutside([&] { return done() || (runGameServers && spawns.size() > served); },
                                  std::chrono::seconds(20)))
      break;
    while (runGameServers && served < spawns.size()) RunGameServer(spawns[served++]);
  }
  // A timeout fails the test here but does not leave the caller, which goes on to its next line.
  EXPECT_TRUE(done());
}

void MatchingFixture::Wait(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  // Waiting on a clock condition keeps the master served meanwhile, which a plain sleep would not
  // do.
  game.master.AwaitOutside([until] { return std::chrono::steady_clock::now() >= until; });
}

Bytes MatchingFixture::Matching(const std::string& type, StringMap properties, bool disableAutoMatching) {
  MatchingPacket packet;
  packet.matchingType = type;
  packet.disableAutoMatching = disableAutoMatching;
  packet.matchingProperties = std::move(properties);
  return packet.ToBytes();
}

MatchingRoomDataPacket MatchingFixture::RoomData(const Bytes& bytes) {
  MatchingRoomDataPacket packet;
  Vessik::Networking::SerializablePacket::FromBytes(bytes, packet);
  return packet;
}

MatchingEndedPacket MatchingFixture::EndedOf(const Bytes& bytes) {
  MatchingEndedPacket packet;
  Vessik::Networking::SerializablePacket::FromBytes(bytes, packet);
  return packet;
}

}  // namespace Korvane::GameOps::Testing
