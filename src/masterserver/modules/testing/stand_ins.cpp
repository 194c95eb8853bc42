#include "masterserver/modules/testing/stand_ins.h"

#include <gtest/gtest.h>

#include <string>

#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Vessik::MasterServer::Testing {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

// The pointer is captured as it is, so a vector given here must outlive the handler; null means
// that nothing is recorded.
MasterFixture::Client& AnswerAccessChecks(MasterFixture::Client& server, std::vector<RoomAccessProvideCheckPacket>* checks) {
  server.socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck, [checks](const IncommingMessagePtr& m) {
    RoomAccessProvideCheckPacket check;
    m->Deserialize(check);
    if (checks) checks->push_back(check);
    RoomAccessPacket access;
    // The name makes tokens predictable: a check for "ann" yields "token-ann", with the room id of
    // the check echoed back.
    access.Token = "token-" + check.Username;
    access.RoomId = check.RoomId;
    access.RoomIp = "127.0.0.1";
    access.RoomPort = 7777;
    m->Respond(access, ResponseStatus::Success);
  });
  return server;
}

// The handlers are installed before the spawner registers, so a spawn requested straight after
// registration already finds its answer.
MasterFixture::Client& StandInSpawner(MasterFixture& master, std::vector<SpawnRequestPacket>& spawns) {
  MasterFixture::Client& spawner = master.GameServer();
  spawner.socket->SetHandler(HrxOpCodes::SpawnRequest, [&spawns](const IncommingMessagePtr& message) {
    SpawnRequestPacket packet;
    message->Deserialize(packet);
    spawns.push_back(packet);
    // The result is left at its defaults; the Success status alone says that the spawn was
    // started. No process is launched.
    SpawnResultPacket result;
    message->Respond(result, ResponseStatus::Success);
  });
  // Kill requests are acknowledged without any effect, and completion notices are taken without a
  // reply.
  spawner.socket->SetHandler(HrxOpCodes::KillSpawnedProcess,
                             [](const IncommingMessagePtr& message) { message->Respond(ResponseStatus::Success); });
  spawner.socket->SetHandler(HrxOpCodes::CompleteSpawnProcess, [](const IncommingMessagePtr&) {});
  SpawnerOptions options;
  options.MachineIp = "127.0.0.1";
  const Answer answer = master.Ask(spawner, HrxOpCodes::RegisterSpawner, options.ToBytes());
  EXPECT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
  return spawner;
}

// The three requests run in a fixed order, because the room's properties need the spawn's ids and
// the finalization needs the room id that the master returns.
std::int32_t RunSpawnedGameServer(MasterFixture& master, MasterFixture::Client& server, const SpawnRequestPacket& request,
                                  std::int32_t places, const std::function<void(std::int32_t roomId)>& beforeFinalization) {
  RegisterSpawnedProcessPacket registration;
  registration.SpawnId = request.SpawnId;
  registration.SpawnCode = request.SpawnCode;
  const Answer registered = master.Ask(server, HrxOpCodes::RegisterSpawnedProcess, registration.ToBytes());
  EXPECT_EQ(registered.status, ResponseStatus::Success) << registered.Text();
  RoomOptions options;
  options.IsPublic = true;
  // Two places is the fallback. If the spawn asks for "4", places 0 gives 4 and places 3 gives 3;
  // with no property and places 0 it stays 2.
  options.MaxPlayers = 2;
  if (const auto it = request.Properties.find("hrx.maxPlayers"); it != request.Properties.end())
    options.MaxPlayers = std::stoi(it->second);
  if (places > 0) options.MaxPlayers = places;
  options.Properties = Networking::StringMap{{"hrx.spawnerId", std::to_string(request.SpawnerId)},
                                             {"hrx.spawnId", std::to_string(request.SpawnId)}};
  const Answer room = master.Ask(server, HrxOpCodes::RegisterRoom, options.ToBytes());
  EXPECT_EQ(room.status, ResponseStatus::Success) << room.Text();
  const std::int32_t roomId = Int32Of(room.data);
  // At this point the room is registered but the spawn is not yet complete, which lets a test look
  // at or change that state in between.
  if (beforeFinalization) beforeFinalization(roomId);
  SpawnFinalizationPacket finalization;
  finalization.SpawnId = request.SpawnId;
  finalization.FinalizationData = {{"hrx.roomId", std::to_string(roomId)}};
  const Answer finished = master.Ask(server, HrxOpCodes::CompleteSpawnProcess, finalization.ToBytes());
  EXPECT_EQ(finished.status, ResponseStatus::Success) << finished.Text();
  return roomId;
}

}  // namespace Vessik::MasterServer::Testing
