// The master's rooms module over real loopback connections: registration, the refusals of
// its handlers, the public list, the end of a game server's rooms, the rights of a spawned
// game server over its own rooms, and tokens that a game server hands out twice.

#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/modules/rooms/rooms_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/peer_account_info_packet.h"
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
  return Testing::Int32Bytes(value);
}

std::int32_t AsInt(const Testing::Answer& answer) {
  return Testing::Int32Of(answer.data);
}

// The module pointers are declared ahead of master because members are initialised in declaration
// order: whatever addModules stores while master is being built is then not overwritten by their
// nullptr initialisers.
class RoomsModuleTest : public ::testing::Test {
 protected:
  RoomsModule* rooms = nullptr;
  SpawnersModule* spawners = nullptr;
  Testing::MasterFixture master{{.addModules = [this](engine::GameObject& object) {
    spawners = object.AddComponent<SpawnersModule>();
    // One start in flight: the queue pass then lets go of a task as soon as it has ended.
    spawners->maxConcurrentSpawnRequests = 1;
    rooms = object.AddComponent<RoomsModule>();
    // With this level in place a plain connection cannot register a room, while the clients from
    // master.GameServer() can.
    rooms->RegisterRoomPermissionLevel = 100;
  }}};

  // The check is an EXPECT because ASSERT macros need a function that returns void. After a
  // refusal the test therefore goes on with whatever number the answer's bytes give, and the
  // failure message holds the answer's text.
  std::int32_t Register(Testing::MasterFixture::Client& server, const RoomOptions& options) {
    const Testing::Answer answer = master.Ask(server, HrxOpCodes::RegisterRoom, options.ToBytes());
    EXPECT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
    return AsInt(answer);
  }

  // A spawner on the wire, registered on first use: it holds the start requests and records
  // the kill requests.
  Testing::MasterFixture::Client& Spawner() {
    // Later calls return the same connection, so a test with several spawn tasks still has one
    // spawner and one spawnerId_.
    if (spawner_) return *spawner_;
    spawner_ = &master.GameServer();
    // The message is stored and not answered, so the start request stays open. Tests can wait for
    // starts to fill to know that the request has arrived.
    spawner_->socket->SetHandler(HrxOpCodes::SpawnRequest,
                                 [this](const Networking::IncommingMessagePtr& m) { starts.push_back(m); });
    spawner_->socket->SetHandler(HrxOpCodes::KillSpawnedProcess, [this](const Networking::IncommingMessagePtr& m) {
      KillSpawnedProcessPacket kill;
      // The id is recorded before the answer goes out, so a test that waits for killed to fill may
      // still be ahead of the master's reaction to that answer.
      killed.push_back(m->Deserialize(kill).SpawnId);
      m->Respond(ResponseStatus::Success);
    });
    const Testing::Answer registered = master.Ask(*spawner_, HrxOpCodes::RegisterSpawner, SpawnerOptions().ToBytes());
    EXPECT_EQ(registered.status, ResponseStatus::Success);
    spawnerId_ = AsInt(registered);
    return *spawner_;
  }

  // The shared pointer keeps the task alive after the spawners module has let go of it, so a test
  // can still read its id and status at the end.
  struct Spawned {
    Testing::MasterFixture::Client& client;
    std::shared_ptr<SpawnTask> task;
  };
  // A connection that registered, with the task's code, as the process of a new spawn task.
  Spawned SpawnedProcess() {
    // This comes first so that a spawner is registered when Spawn looks for one, and so that
    // spawnerId_ holds a real id by the time LinkedTo uses it.
    Spawner();
    auto task = spawners->Spawn(Networking::StringMap{});
    EXPECT_NE(task, nullptr);
    // A plain connection without the game server level: whatever this client may do later comes
    // from having registered with the task's code.
    auto& client = master.Connect();
    RegisterSpawnedProcessPacket registration;
    registration.SpawnId = task->SpawnId();
    registration.SpawnCode = task->UniqueCode();
    EXPECT_EQ(master.Ask(client, HrxOpCodes::RegisterSpawnedProcess, registration.ToBytes()).status,
              ResponseStatus::Success);
    return {client, task};
  }
  // Options linked to the spawn task.
  RoomOptions LinkedTo(const SpawnTask& task) {
    // Both ids travel as decimal text in the properties. The spawner id is still -1 until
    // Spawner() has run, so call this after SpawnedProcess().
    RoomOptions options;
    options.Properties = Networking::StringMap{{"hrx.spawnerId", std::to_string(spawnerId_)},
                                               {"hrx.spawnId", std::to_string(task.SpawnId())}};
    return options;
  }

  std::vector<Networking::IncommingMessagePtr> starts;
  std::vector<std::int32_t> killed;

 private:
  Testing::MasterFixture::Client* spawner_ = nullptr;
  std::int32_t spawnerId_ = -1;
};

// The password stays at its default, so this suits rooms registered without one.
// HandlersRefuseWithTheirCodes builds its own requests because its room is locked.
Bytes AccessRequest(std::int32_t roomId) {
  RoomAccessRequestPacket packet;
  packet.RoomId = roomId;
  return packet.ToBytes();
}

Bytes Validation(std::int32_t roomId, const std::string& token) {
  RoomAccessValidatePacket packet;
  packet.RoomId = roomId;
  packet.Token = token;
  return packet.ToBytes();
}

TEST_F(RoomsModuleTest, RegistrationNeedsTheGameServerLevelAndIdsCountFromZero) {
  auto& stranger = master.Connect();
  // The refusal must leave no trace: no room is listed, and no id is used up, since the first
  // accepted registration below still gets 0.
  const Testing::Answer refused = master.Ask(stranger, HrxOpCodes::RegisterRoom, RoomOptions().ToBytes());
  EXPECT_EQ(refused.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(refused.Text(), "NP");
  EXPECT_TRUE(rooms->GetAllRooms().empty());

  auto& server = master.GameServer();
  RoomOptions options;
  options.Name = "Dock";
  EXPECT_EQ(Register(server, options), 0);
  // The same options twice give two rooms with ids 0 and 1; an equal name is no reason for
  // refusal.
  EXPECT_EQ(Register(server, options), 1);
  auto room = rooms->GetRoom(0);
  ASSERT_NE(room, nullptr);
  // The room holds the master's end of the connection, not the client's, so the comparison goes
  // through MasterPeer.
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
  // The one room of this test has id 0, so 99 matches nothing.
  const std::int32_t unknown = 99;

  const auto access = [](std::int32_t id, const std::string& password) {
    RoomAccessRequestPacket p;
    p.RoomId = id;
    p.Password = password;
    return p.ToBytes();
  };
  // The packet carries a whole set of options with the password left at its default. If a refused
  // save were applied after all, the password check after the loop could notice it.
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

  // The reference member makes Case copyable but not assignable, which is enough to fill a const
  // vector from a list.
  struct Case {
    std::string name;
    Testing::MasterFixture::Client& from;
    std::int16_t opCode;
    Bytes payload;
    ResponseStatus status;
    std::string text;
  };
  // The cases also fix the order of the checks. An unknown room gives RDNE before anything else is
  // looked at, even with the right password. Validating in another's room gives YANCR although the
  // token is bad as well, so ownership is decided before the token. None of these requests may
  // remove the room, because later cases still use it.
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
  // ASSERT stops the test here if the room is gone, since the next line dereferences it.
  ASSERT_NE(rooms->GetRoom(room), nullptr) << "a refused request changed the room";
  EXPECT_EQ(rooms->GetRoom(room)->Options().Password, "pw");

  // The owner sends the same request that was refused to the other game server, which shows that
  // the sender made the difference and not the payload.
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
  // Left at the defaults, a room is not listed. It takes id 1, so the two listed rooms have ids 0
  // and 2, and an index in the result is not a room id.
  RoomOptions hidden;
  RoomOptions publicByProperty;
  // IsPublic keeps its default here; the property with the text "True" is what brings this room
  // into the list.
  publicByProperty.Properties = Networking::StringMap{{"hrx.isPrivate", "True"}};
  const std::int32_t first = Register(server, listed);
  Register(server, hidden);
  const std::int32_t third = Register(server, publicByProperty);

  // No room has a property "any", yet two rooms come back: the filter passed in does not narrow
  // the result.
  const std::vector<GameInfoPacket> games = rooms->GetPublicGames(*master.MasterPeer(server), {{"any", "filter"}});
  ASSERT_EQ(games.size(), 2U);
  EXPECT_EQ(games[0].Id, first);
  EXPECT_EQ(games[0].Address, "10.0.0.2:1500");
  EXPECT_EQ(games[0].Type, GameInfoType::Room);
  EXPECT_EQ(games[0].Name, "Dock");
  // The list tells players that a password is needed, through a flag; the packet has no field for
  // the password itself.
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
  // A second game server with a room of its own shows that the cleanup goes by connection and does
  // not empty the whole list.
  const std::int32_t kept = Register(staying, RoomOptions());
  std::vector<std::int32_t> destroyed;
  rooms->RoomDestroyed().Subscribe([&](RegisteredRoom& room) { destroyed.push_back(room.RoomId()); });

  leaving.socket->Disconnect();
  // The master learns of the closed connection only while it is being pumped, so the test runs it
  // until one room is left instead of checking at once.
  master.Pump([&] { return rooms->GetAllRooms().size() == 1; });
  // The event fires once for each room of the lost connection, in order of registration.
  EXPECT_EQ(destroyed, (std::vector<std::int32_t>{0, 1}));
  EXPECT_NE(rooms->GetRoom(kept), nullptr);
}

TEST_F(RoomsModuleTest, ARoomStartedForASpawnTaskKillsItsProcessWhenItGoes) {
  Spawned process = SpawnedProcess();
  // Waits until the spawner holds the start request, so the rest of the test works with a task
  // whose start has been sent out.
  master.Pump([&] { return !starts.empty(); });

  // A game server with the level registers a room without the link: it kills nothing.
  auto& server = master.GameServer();
  // The spawner id stays and only the spawn id is removed. That is the "True:False" in the logged
  // error: the first was parsed, the second was not. The registration itself still succeeds, as a
  // room without a link.
  RoomOptions unlinked = LinkedTo(*process.task);
  unlinked.Properties->erase("hrx.spawnId");
  const std::int32_t plain = Register(server, unlinked);
  EXPECT_EQ(
      master.driver.capture().Count(engine::LogSeverity::Error, "Error When Parsing SpawnerId And SpawnIdTrue:False"),
      1U);
  EXPECT_EQ(master.Ask(server, HrxOpCodes::DestroyRoom, Int(plain)).status, ResponseStatus::Success);

  // Only the spawn's own process may link a room to it, whatever the level of the sender.
  const Testing::Answer notItsSpawn = master.Ask(server, HrxOpCodes::RegisterRoom, LinkedTo(*process.task).ToBytes());
  EXPECT_EQ(notItsSpawn.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(notItsSpawn.Text(), "NP");
  // The unlinked room was destroyed above and the refused one was not added, so nothing may be
  // left.
  EXPECT_EQ(rooms->GetAllRooms().size(), 0U);

  const std::int32_t spawned = Register(process.client, LinkedTo(*process.task));
  // Checked here and not right after the first DestroyRoom: two more exchanges with the master
  // have passed by now, which gives a mistaken kill request time to arrive.
  EXPECT_TRUE(killed.empty()) << "a room without the link killed a process";
  // This client has no game server level. It may register and destroy the room because it is the
  // registered process of that spawn task.
  EXPECT_EQ(master.Ask(process.client, HrxOpCodes::DestroyRoom, Int(spawned)).status, ResponseStatus::Success);
  master.Pump([&] { return !killed.empty(); });
  EXPECT_EQ(killed, std::vector<std::int32_t>{process.task->SpawnId()});
  // The kill request reaches the spawner before its answer reaches the master, so the change of
  // status needs a wait of its own.
  master.Pump([&] { return process.task->Status() == SpawnStatus::Aborted; });
  // Lets the spawner's next queue pass let go of the finished task.
  master.driver.Steps(12);
}

TEST_F(RoomsModuleTest, ASpawnedGameServerAsksOnlyAboutThePlayersWhoAskedToJoinItsRooms) {
  // Sets the level for asking about arbitrary peers. The spawned processes are plain connections
  // below it, so a Success for them must come from their rooms.
  master.Auth().GetPeerDataPermissionsLevel = 100;
  Spawned process = SpawnedProcess();
  Spawned other = SpawnedProcess();
  // Keeping the messages unanswered holds ann's request in its waiting state until the test
  // chooses to respond.
  std::vector<Networking::IncommingMessagePtr> checks;
  process.client.socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck,
                                    [&](const Networking::IncommingMessagePtr& m) { checks.push_back(m); });
  const std::int32_t room = Register(process.client, LinkedTo(*process.task));
  // The other process gets a room too, so its refusal further down is about whose room ann asked
  // for and not about having no room.
  Register(other.client, LinkedTo(*other.task));
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  const std::int32_t annId = master.MasterPeer(ann)->Id();
  const std::int32_t bobId = master.MasterPeer(bob)->Id();
  const auto ask = [&](Testing::MasterFixture::Client& from, std::int32_t peerId) {
    return master.Ask(from, HrxOpCodes::GetPeerAccountInfo, Int(peerId));
  };

  // Taken before ann asks for access: owning a room gives no right over players who have not
  // turned to it.
  EXPECT_EQ(ask(process.client, annId).status, ResponseStatus::Unauthorized);
  // The empty optional marks that no answer has come yet, which the wait further down relies on.
  std::optional<RoomAccessPacket> granted;
  // SendMessage is used because Ask returns an answer, and none can come before the test responds
  // to the held check. The callback fills granted later, during a Pump.
  ann.socket->SendMessage(HrxOpCodes::GetRoomAccess, AccessRequest(room),
                          [&](ResponseStatus status, const Networking::IncommingMessagePtr& m) {
                            ASSERT_EQ(status, ResponseStatus::Success);
                            granted.emplace();
                            m->Deserialize(*granted);
                          });
  ASSERT_TRUE(master.Pump([&] { return !checks.empty(); }));

  // While its request waits for the game server, then holding a token, then admitted.
  const auto mayAskAboutAnn = [&] {
    // Looks at the content as well as the status, so an answer about some other peer would not
    // pass.
    const Testing::Answer answer = ask(process.client, annId);
    if (answer.status != ResponseStatus::Success) return false;
    PeerAccountInfoPacket info;
    Networking::SerializablePacket::FromBytes(answer.data, info);
    return info.Username == "ann" && info.PeerId == annId;
  };
  EXPECT_TRUE(mayAskAboutAnn());
  RoomAccessPacket access;
  access.Token = "ann-token";
  access.RoomId = room;
  // Now the master can answer ann. Her access exists but is not yet validated, which is the second
  // of the three states tested.
  checks.front()->Respond(access, ResponseStatus::Success);
  ASSERT_TRUE(master.Pump([&] { return granted.has_value(); }));
  EXPECT_TRUE(mayAskAboutAnn());
  EXPECT_EQ(master.Ask(process.client, HrxOpCodes::ValidateRoomAccess, Validation(room, "ann-token")).status,
            ResponseStatus::Success);
  EXPECT_TRUE(mayAskAboutAnn());

  struct Case {
    std::string name;
    Testing::MasterFixture::Client& from;
    std::int32_t about;
    ResponseStatus status;
  };
  // The first two senders lack the level and differ from the success above in one thing each: the
  // player asked about, or the process that asks. The third has the level and needs no link to the
  // player at all.
  const std::vector<Case> cases = {
      {"a player who never asked", process.client, bobId, ResponseStatus::Unauthorized},
      {"another spawn's player", other.client, annId, ResponseStatus::Unauthorized},
      {"a game server with the level, anyone", master.GameServer(), bobId, ResponseStatus::Success},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.from, c.about).status, c.status) << c.name;

  // Leaving ends the right: the same question that was answered three times is refused once the
  // game server has reported the player gone.
  PlayerLeftRoomPacket left;
  left.PeerId = annId;
  left.RoomId = room;
  EXPECT_EQ(master.Ask(process.client, HrxOpCodes::PlayerLeftRoom, left.ToBytes()).status, ResponseStatus::Success);
  EXPECT_EQ(ask(process.client, annId).status, ResponseStatus::Unauthorized);
}

TEST_F(RoomsModuleTest, AnAccessWithAnEmptyOrAlreadyIssuedTokenIsRefused) {
  auto& server = master.GameServer();
  std::string nextToken = "shared";
  // The handler captures nextToken by reference, so a test step chooses the next token by
  // assigning it before the player asks.
  server.socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck, [&](const Networking::IncommingMessagePtr& m) {
    RoomAccessProvideCheckPacket check;
    m->Deserialize(check);
    RoomAccessPacket access;
    access.Token = nextToken;
    access.RoomId = check.RoomId;
    m->Respond(access, ResponseStatus::Success);
  });
  const std::int32_t room = Register(server, RoomOptions());
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  auto& carol = master.SignedIn("carol");
  // From here ann holds "shared" without having used it, which is the state the first two cases
  // need.
  ASSERT_EQ(master.Ask(ann, HrxOpCodes::GetRoomAccess, AccessRequest(room)).status, ResponseStatus::Success);

  struct Case {
    std::string name;
    Testing::MasterFixture::Client& player;
    std::string token;
    bool validateAnnFirst;
  };
  // The order matters: the last case has the game server validate ann's token, which turns her
  // from a token holder into a player in the room. Earlier cases need her still unconfirmed.
  const std::vector<Case> cases = {
      {"the token another player holds", bob, "shared", false},
      {"an empty token", bob, "", false},
      {"the token another player uses", carol, "shared", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.validateAnnFirst) {
      // The token is looked up through the game server, and the answer names its holder. If bob's
      // refused request had taken over the entry, his name would come back.
      const Testing::Answer admitted = master.Ask(server, HrxOpCodes::ValidateRoomAccess, Validation(room, "shared"));
      ASSERT_EQ(admitted.status, ResponseStatus::Success);
      UsernameAndPeerIdPacket who;
      Networking::SerializablePacket::FromBytes(admitted.data, who);
      EXPECT_EQ(who.Username, "ann") << "another player's request replaced ann's access";
    }
    nextToken = c.token;
    const Testing::Answer refused = master.Ask(c.player, HrxOpCodes::GetRoomAccess, AccessRequest(room));
    EXPECT_EQ(refused.status, ResponseStatus::Unauthorized);
    EXPECT_EQ(refused.Text(), "ISE");
    // A refused access must also close the pending request; a leftover entry would keep counting
    // the player as waiting for this room.
    EXPECT_EQ(rooms->GetRoom(room)->RequestsInProgressCount(), 0U);
  }
  // After the three refusals ann is in the room and no unconfirmed access remains, so the refused
  // players left nothing behind.
  EXPECT_TRUE(rooms->GetRoom(room)->HasPlayer(master.MasterPeer(ann)->Id()));
  EXPECT_EQ(rooms->GetRoom(room)->UnconfirmedCount(), 0U);

  // Carol was refused a moment ago and now succeeds with a fresh token: the refusal concerned the
  // token and does not bar the player.
  nextToken = "carol-token";
  EXPECT_EQ(master.Ask(carol, HrxOpCodes::GetRoomAccess, AccessRequest(room)).status, ResponseStatus::Success);
}

}  // namespace
}  // namespace Vessik::MasterServer
