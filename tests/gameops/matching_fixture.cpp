#include "matching_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Korvane::GameOps::Testing {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::HrxOpCodes;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;

MatchingFixture::MatchingFixture(GameOpsFixture::Options options) : game(std::move(options)) {
  matching = game.core->gameObject()->GetComponent<MatchingOpsModule>();
  // Short timers: the rules are the same, the waits are not.
  matching->Settings.pvpTargetPlayers = 2;
  matching->Settings.pvpGatherSeconds = 4;
  matching->Settings.spawnRetrySeconds = 1;
  matching->Settings.spawnRetryForSeconds = 3;
  matching->Settings.readinessSeconds = 2;
  matching->Settings.startIntervalSeconds = 0;
}

void MatchingFixture::AddSpawner() {
  spawner_ = &game.master.GameServer();
  spawner_->socket->SetHandler(HrxOpCodes::SpawnRequest, [this](const IncommingMessagePtr& message) {
    ms::SpawnRequestPacket packet;
    message->Deserialize(packet);
    spawns.push_back(packet);
    ms::SpawnResultPacket result;
    message->Respond(result, ResponseStatus::Success);
  });
  spawner_->socket->SetHandler(HrxOpCodes::KillSpawnedProcess,
                               [](const IncommingMessagePtr& message) { message->Respond(ResponseStatus::Success); });
  spawner_->socket->SetHandler(HrxOpCodes::CompleteSpawnProcess, [](const IncommingMessagePtr&) {});
  ms::SpawnerOptions options;
  options.MachineIp = "127.0.0.1";
  const Answer answer = game.master.Ask(*spawner_, HrxOpCodes::RegisterSpawner, options.ToBytes());
  ASSERT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
  spawnerId_ = ms::Testing::Int32Of(answer.data);
}

Client& MatchingFixture::StandInGameServer(Client& server) {
  server.socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck, [this](const IncommingMessagePtr& m) {
    ms::RoomAccessProvideCheckPacket check;
    m->Deserialize(check);
    accessChecks.push_back(check);
    ms::RoomAccessPacket access;
    access.Token = "token-" + check.Username;
    access.RoomId = check.RoomId;
    access.RoomIp = "127.0.0.1";
    access.RoomPort = 7777;
    m->Respond(access, ResponseStatus::Success);
  });
  server.socket->SetHandler(MatchingOpCode::RoomEcho, [this](const IncommingMessagePtr& m) {
    ++echoes;
    m->Respond(ResponseStatus::Success);
  });
  return server;
}

void MatchingFixture::RunGameServer(const ms::SpawnRequestPacket& request) {
  Client& server = StandInGameServer(game.master.Connect());
  ms::RegisterSpawnedProcessPacket registration;
  registration.SpawnId = request.SpawnId;
  registration.SpawnCode = request.SpawnCode;
  ASSERT_EQ(game.master.Ask(server, HrxOpCodes::RegisterSpawnedProcess, registration.ToBytes()).status,
            ResponseStatus::Success);
  ms::RoomOptions options;
  options.IsPublic = true;
  options.MaxPlayers = 2;
  if (const auto it = request.Properties.find("hrx.maxPlayers"); it != request.Properties.end())
    options.MaxPlayers = std::stoi(it->second);
  if (gameRoomPlaces > 0) options.MaxPlayers = gameRoomPlaces;
  options.Properties = StringMap{{"hrx.spawnerId", std::to_string(request.SpawnerId)},
                                 {"hrx.spawnId", std::to_string(request.SpawnId)}};
  const Answer registered = game.master.Ask(server, HrxOpCodes::RegisterRoom, options.ToBytes());
  ASSERT_EQ(registered.status, ResponseStatus::Success) << registered.Text();
  const std::int32_t roomId = ms::Testing::Int32Of(registered.data);
  gameRooms.push_back(roomId);
  if (beforeFinalization) std::exchange(beforeFinalization, nullptr)();
  ms::SpawnFinalizationPacket finalization;
  finalization.SpawnId = request.SpawnId;
  finalization.FinalizationData = {{"hrx.roomId", std::to_string(roomId)}};
  ASSERT_EQ(game.master.Ask(server, HrxOpCodes::CompleteSpawnProcess, finalization.ToBytes()).status,
            ResponseStatus::Success);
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
  EXPECT_EQ(registered.status, ResponseStatus::Success);
  return ms::Testing::Int32Of(registered.data);
}

void MatchingFixture::Until(const std::function<bool()>& done) {
  std::size_t served = 0;
  for (int round = 0; round < 50 && !done(); ++round) {
    if (!game.master.AwaitOutside([&] { return done() || (runGameServers && spawns.size() > served); },
                                  std::chrono::seconds(20)))
      break;
    while (runGameServers && served < spawns.size()) RunGameServer(spawns[served++]);
  }
  EXPECT_TRUE(done());
}

void MatchingFixture::Wait(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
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
