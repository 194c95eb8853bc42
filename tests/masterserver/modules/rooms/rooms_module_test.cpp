// The master's rooms module over real loopback connections: registration, the refusals of
// its handlers, the public list and the end of a game server's rooms.

#include "masterserver/modules/rooms/rooms_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/rooms/room_player_packets.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::ResponseStatus;
using Bytes = std::vector<std::uint8_t>;

Bytes Int(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u)};
}

std::int32_t AsInt(const Testing::Answer& answer) {
  if (answer.data.size() != 4) return -1;
  return static_cast<std::int32_t>(std::uint32_t{answer.data[0]} << 24 | std::uint32_t{answer.data[1]} << 16 |
                                   std::uint32_t{answer.data[2]} << 8 | std::uint32_t{answer.data[3]});
}

class RoomsModuleTest : public ::testing::Test {
 protected:
  RoomsModule* rooms = nullptr;
  SpawnersModule* spawners = nullptr;
  Testing::MasterFixture master{{.addModules = [this](engine::GameObject& object) {
    spawners = object.AddComponent<SpawnersModule>();
    // One start in flight: the queue pass then lets go of a task as soon as it has ended.
    spawners->maxConcurrentSpawnRequests = 1;
    rooms = object.AddComponent<RoomsModule>();
    rooms->RegisterRoomPermissionLevel = 100;
  }}};

  std::int32_t Register(Testing::MasterFixture::Client& server, const RoomOptions& options) {
    const Testing::Answer answer = master.Ask(server, HrxOpCodes::RegisterRoom, options.ToBytes());
    EXPECT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
    return AsInt(answer);
  }
};

TEST_F(RoomsModuleTest, RegistrationNeedsTheGameServerLevelAndIdsCountFromZero) {
  auto& stranger = master.Connect();
  const Testing::Answer refused = master.Ask(stranger, HrxOpCodes::RegisterRoom, RoomOptions().ToBytes());
  EXPECT_EQ(refused.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(refused.Text(), "NP");
  EXPECT_TRUE(rooms->GetAllRooms().empty());

  auto& server = master.GameServer();
  RoomOptions options;
  options.Name = "Dock";
  EXPECT_EQ(Register(server, options), 0);
  EXPECT_EQ(Register(server, options), 1);
  auto room = rooms->GetRoom(0);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->Peer().get(), master.MasterPeer(server));
  EXPECT_EQ(room->Options().Name, "Dock");
}

TEST_F(RoomsModuleTest, HandlersRefuseWithTheirCodes) {
  auto& owner = master.GameServer();
  auto& other = master.GameServer();
  auto& player = master.SignedIn("ann");
  RoomOptions locked;
  locked.Password = "pw";
  const std::int32_t room = Register(owner, locked);
  const std::int32_t unknown = 99;

  const auto access = [](std::int32_t id, const std::string& password) {
    RoomAccessRequestPacket p;
    p.RoomId = id;
    p.Password = password;
    return p.ToBytes();
  };
  const auto save = [](std::int32_t id) {
    SaveRoomOptionsPacket p;
    p.RoomId = id;
    p.Options.Name = "Taken";
    return p.ToBytes();
  };
  const auto validate = [](std::int32_t id) {
    RoomAccessValidatePacket p;
    p.RoomId = id;
    p.Token = "not-a-token";
    return p.ToBytes();
  };
  const auto left = [](std::int32_t id) {
    PlayerLeftRoomPacket p;
    p.RoomId = id;
    return p.ToBytes();
  };

  struct Case {
    std::string name;
    Testing::MasterFixture::Client& from;
    std::int16_t opCode;
    Bytes payload;
    ResponseStatus status;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"access to an unknown room", player, HrxOpCodes::GetRoomAccess, access(unknown, "pw"), ResponseStatus::Failed,
       "RDNE"},
      {"wrong password", player, HrxOpCodes::GetRoomAccess, access(room, "nope"), ResponseStatus::Unauthorized, "IP"},
      {"no password", player, HrxOpCodes::GetRoomAccess, access(room, ""), ResponseStatus::Unauthorized, "IP"},
      {"destroy an unknown room", owner, HrxOpCodes::DestroyRoom, Int(unknown), ResponseStatus::Failed, "RDNE"},
      {"destroy another's room", other, HrxOpCodes::DestroyRoom, Int(room), ResponseStatus::Unauthorized, "YANCR"},
      {"save an unknown room", owner, HrxOpCodes::SaveRoomOptions, save(unknown), ResponseStatus::Failed, "RDNE"},
      {"save another's room", other, HrxOpCodes::SaveRoomOptions, save(room), ResponseStatus::Unauthorized, "YANCR"},
      {"validate in an unknown room", owner, HrxOpCodes::ValidateRoomAccess, validate(unknown), ResponseStatus::Failed,
       "RDNE"},
      {"validate in another's room", other, HrxOpCodes::ValidateRoomAccess, validate(room),
       ResponseStatus::Unauthorized, "YANCR"},
      {"validate a token never issued", owner, HrxOpCodes::ValidateRoomAccess, validate(room),
       ResponseStatus::Unauthorized, "FCTA"},
      {"player left an unknown room", owner, HrxOpCodes::PlayerLeftRoom, left(unknown), ResponseStatus::Failed, "RDNE"},
      {"player left another's room", other, HrxOpCodes::PlayerLeftRoom, left(room), ResponseStatus::Unauthorized,
       "YANCR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Testing::Answer answer = master.Ask(c.from, c.opCode, c.payload);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.Text(), c.text);
  }
  ASSERT_NE(rooms->GetRoom(room), nullptr) << "a refused request changed the room";
  EXPECT_EQ(rooms->GetRoom(room)->Options().Password, "pw");

  EXPECT_EQ(master.Ask(owner, HrxOpCodes::DestroyRoom, Int(room)).status, ResponseStatus::Success);
  EXPECT_EQ(rooms->GetRoom(room), nullptr);
}

TEST_F(RoomsModuleTest, PublicRoomsAreListed) {
  auto& server = master.GameServer();
  RoomOptions listed;
  listed.Name = "Dock";
  listed.RoomIp = "10.0.0.2";
  listed.RoomPort = 1500;
  listed.IsPublic = true;
  listed.MaxPlayers = 8;
  listed.Password = "pw";
  listed.Properties = Networking::StringMap{{"map", "dock"}};
  RoomOptions hidden;
  RoomOptions publicByProperty;
  publicByProperty.Properties = Networking::StringMap{{"hrx.isPrivate", "True"}};
  const std::int32_t first = Register(server, listed);
  Register(server, hidden);
  const std::int32_t third = Register(server, publicByProperty);

  const std::vector<GameInfoPacket> games = rooms->GetPublicGames(*master.MasterPeer(server), {{"any", "filter"}});
  ASSERT_EQ(games.size(), 2U);
  EXPECT_EQ(games[0].Id, first);
  EXPECT_EQ(games[0].Address, "10.0.0.2:1500");
  EXPECT_EQ(games[0].Type, GameInfoType::Room);
  EXPECT_EQ(games[0].Name, "Dock");
  EXPECT_TRUE(games[0].IsPasswordProtected);
  EXPECT_EQ(games[0].MaxPlayers, 8);
  EXPECT_EQ(games[0].OnlinePlayers, 0);
  EXPECT_EQ(games[0].Properties, (Networking::StringMap{{"map", "dock"}}));
  EXPECT_EQ(games[1].Id, third);
  EXPECT_FALSE(games[1].IsPasswordProtected);
}

TEST_F(RoomsModuleTest, AGameServerThatDisconnectsTakesItsRoomsAlong) {
  auto& leaving = master.GameServer();
  auto& staying = master.GameServer();
  Register(leaving, RoomOptions());
  Register(leaving, RoomOptions());
  const std::int32_t kept = Register(staying, RoomOptions());
  std::vector<std::int32_t> destroyed;
  rooms->RoomDestroyed().Subscribe([&](RegisteredRoom& room) { destroyed.push_back(room.RoomId()); });

  leaving.socket->Disconnect();
  master.Pump([&] { return rooms->GetAllRooms().size() == 1; });
  EXPECT_EQ(destroyed, (std::vector<std::int32_t>{0, 1}));
  EXPECT_NE(rooms->GetRoom(kept), nullptr);
}

TEST_F(RoomsModuleTest, ARoomStartedForASpawnTaskKillsItsProcessWhenItGoes) {
  // A spawner on the wire: it holds the start request and records the kill requests.
  auto& spawner = master.GameServer();
  std::vector<Networking::IncommingMessagePtr> starts;
  std::vector<std::int32_t> killed;
  spawner.socket->SetHandler(HrxOpCodes::SpawnRequest,
                             [&](const Networking::IncommingMessagePtr& m) { starts.push_back(m); });
  spawner.socket->SetHandler(HrxOpCodes::KillSpawnedProcess, [&](const Networking::IncommingMessagePtr& m) {
    KillSpawnedProcessPacket kill;
    killed.push_back(m->Deserialize(kill).SpawnId);
    m->Respond(ResponseStatus::Success);
  });
  const Testing::Answer registered = master.Ask(spawner, HrxOpCodes::RegisterSpawner, SpawnerOptions().ToBytes());
  ASSERT_EQ(registered.status, ResponseStatus::Success);
  const std::string spawnerId = std::to_string(AsInt(registered));
  auto task = spawners->Spawn(Networking::StringMap{});
  ASSERT_NE(task, nullptr);
  master.Pump([&] { return !starts.empty(); });

  auto& server = master.GameServer();
  RoomOptions unlinked;
  unlinked.Properties = Networking::StringMap{{"hrx.spawnerId", spawnerId}};
  const std::int32_t plain = Register(server, unlinked);
  EXPECT_EQ(
      master.driver.capture().Count(engine::LogSeverity::Error, "Error When Parsing SpawnerId And SpawnIdTrue:False"),
      1U);
  EXPECT_EQ(master.Ask(server, HrxOpCodes::DestroyRoom, Int(plain)).status, ResponseStatus::Success);

  RoomOptions linked;
  linked.Properties =
      Networking::StringMap{{"hrx.spawnerId", spawnerId}, {"hrx.spawnId", std::to_string(task->SpawnId())}};
  const std::int32_t spawned = Register(server, linked);
  EXPECT_TRUE(killed.empty()) << "a room without the link killed a process";
  EXPECT_EQ(master.Ask(server, HrxOpCodes::DestroyRoom, Int(spawned)).status, ResponseStatus::Success);
  master.Pump([&] { return !killed.empty(); });
  EXPECT_EQ(killed, std::vector<std::int32_t>{task->SpawnId()});
  master.Pump([&] { return task->Status() == SpawnStatus::Aborted; });
  // Lets the spawner's next queue pass let go of the finished task.
  master.driver.Steps(12);
}

}  // namespace
}  // namespace Vessik::MasterServer
