// The spawn admission of the game network manager against a real master in process: token
// admission by the master's rooms and accounts modules, then 4000 to the admitted player, its
// 4005 with the loadout, and the master's answers to 5002, 5100 and 6016 scripted by the test.
// The match and the mission manager are recording stand-ins in their hook slots.

#include "gameserver/network/korvane_network_manager.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "match/match_room.h"

#include "gameserver/hosting/game_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/items/databases.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"
#include "gameserver/network/match_hooks.h"
#include "playerdata/test_items.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_auth_server.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/rooms/room_controller.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx.h"

namespace Korvane {
namespace {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
using Client = ms::Testing::MasterFixture::Client;
using Bytes = std::vector<std::uint8_t>;
using GameClient = QeHrx::Testing::BasicGameClient<KorvaneNetworkManager>;

// The match manager's side: spawns each connection once, as the real one does.
class RecordingMatch : public IMatchSpawner {
 public:
  struct Spawn {
    // The name from the spawn request and the name inside the fetched record are kept apart, so a
    // test can check that the right record reached the right player.
    std::string playerName;
    std::string recordName;
    std::optional<Bytes> clan;
    std::uint32_t primaryWeapon = 0;
  };
  std::vector<Spawn> spawned;
  int refused = 0;
  // Used only to recognise a connection seen before and never dereferenced here. An address can
  // come back once its connection is gone, so a test that drops spawned players has to clear this
  // list.
  std::vector<const engine::NetworkConnection*> connections;
  bool safeZone = false;
  bool gameOver = false;

  // A connection already in the list only raises `refused`. For a new one the needed values are
  // copied out, so `spawned` stays valid after the request is gone. The primary weapon is
  // dereferenced without a check, so loadouts meant to spawn need one.
  void SpawnPlayer(const PlayerSpawnRequest& request) override {
    if (std::find(connections.begin(), connections.end(), request.conn) != connections.end()) {
      ++refused;
      return;
    }
    connections.push_back(request.conn);
    Spawn spawn;
    spawn.playerName = request.playerName;
    spawn.recordName = request.playerData->Username.value_or("");
    if (request.clanData) spawn.clan = *request.clanData;
    spawn.primaryWeapon = request.inventory->primaryWeapon.weapon->GetID();
    spawned.push_back(spawn);
  }
  void SpawnPlayer(engine::NetworkConnection*, std::int16_t, engine::NetworkReader*) override {}
  void ServerSimplePlayerSpawn() override {}
  bool IsSafeZoneRule() const override { return safeZone; }
  bool IsGameOver() const override { return gameOver; }
  void OnStopServer() override {}
  std::string ServerScenePath() const override { return {}; }
};

// SetUp does not install this one; a test that wants missions puts it into the hook slot itself.
class RecordingMissions : public IServerMissionManager {
 public:
  std::vector<std::pair<std::string, Bytes>> managed;
  void ManageMissionStates(const std::string& playerName, std::span<const std::uint8_t> states) override {
    // The span is only a view of the caller's bytes, so they are copied to be compared later.
    managed.emplace_back(playerName, Bytes(states.begin(), states.end()));
  }
};

// What the test's master answers to one code: the status and the body.
struct Scripted {
  net::ResponseStatus status = net::ResponseStatus::Success;
  Bytes body;
};

// Runs the master, one game server and any number of game clients in one process. SetUp scripts
// the master, starts the server and registers its room; a test then signs a player in, gets it an
// access, joins with a loadout and pumps until the outcome shows. The answers are fields read at
// the moment of each request, so a test can change them between two joins.
class SpawnAdmissionTest : public ::testing::Test {
 protected:
  ms::Testing::MasterFixture master{{.addModules = [this](engine::GameObject& object) {
    object.AddComponent<ms::SpawnersModule>();
    rooms = object.AddComponent<ms::RoomsModule>();
    rooms->RegisterRoomPermissionLevel = 100;
    object.GetComponent<ms::AuthModule>()->GetPeerDataPermissionsLevel = 100;
  }}};
  ms::RoomsModule* rooms = nullptr;
  Client& gameServer = master.GameServer();
  KorvaneNetworkManager* manager = nullptr;
  std::shared_ptr<ms::RoomController> room;
  // Held by pointer so that the references Join returns stay valid when a later join makes the
  // vector grow.
  std::vector<std::unique_ptr<GameClient>> clients;
  RecordingMatch match;
  RecordingMissions missions;
  engine::LogCapture log;

  Testing::TestItems items;
  const WeaponItem* rifle = items.Add<GenericWeaponItem>(200);
  const WeaponItem* pistol = items.Add<GenericWeaponItem>(210);
  const WeaponAttachmentItem* scope = items.Add<WeaponScopeItem>(100);
  const MeleeWeaponItem* knife = items.Add<MeleeWeaponItem>(300);
  const GrenadeItem* frag = items.Add<GrenadeItem>(310);
  const VestItem* vest = items.Add<VestItem>(400);
  const HelmetItem* helmet = items.Add<HelmetItem>(410);
  const BagItem* bag = items.Add<BagItem>(420);
  const SkinItem* skin = items.Add<SkinItem>(430);
  const FullSkinItem* fullSkin = items.Add<FullSkinItem>(440);

  // What the master holds and answers; the record's inventory is `owned`.
  std::vector<OwnedItemInfo> owned;
  // While set, this replaces the record for every player; while unset, a record is built from the
  // requested name and `owned`.
  std::optional<Scripted> playerDataAnswer;
  Scripted missionAnswer{net::ResponseStatus::Success, {0x00}};
  // Left as it is, this means Success with an empty body, which the manager takes as no clan.
  Scripted clanAnswer;
  int playerDataAsked = 0;
  int missionsAsked = 0;
  // Set: the record requests wait here unanswered.
  std::optional<std::vector<net::IncommingMessagePtr>> heldPlayerData;


  // Primary weapon, helmet and full skin carry the levels 3, 1 and 2, the rest level 0. The scope
  // is the one piece that OwnedForLoadout leaves out.
  PlayerInventoryData Loadout() const {
    PlayerInventoryData data;
    data.primaryWeapon.weapon = rifle;
    data.primaryWeapon.weaponAttachments = {scope};
    data.primaryWeapon.itemLevel = 3;
    data.secondaryWeapon.weapon = pistol;
    data.meleeWeapon = knife;
    data.grenade = frag;
    data.helmet = {helmet, 1};
    data.vest = {vest, 0};
    data.bag = {bag, 0};
    data.skin = {skin, 0};
    data.fullSkin = {fullSkin, 2};
    return data;
  }
  // The levels equal the equipped ones exactly, so an unchanged pair passes right at the limit,
  // and raising an equipped level or lowering an owned one by a single step is enough to fail.
  std::vector<OwnedItemInfo> OwnedForLoadout() const {
    return {{200, 3}, {210, 0}, {300, 0}, {310, 0}, {410, 1}, {400, 0}, {420, 0}, {430, 0}, {440, 2}};
  }

  void SetUp() override {
    engine::Application::SetCommandLineArgs({"korvane", "-hrxSpawnCode", "code"});
    ItemDatabase::SetInstance(&items.database);
    MatchHooks::Current() = {&match, nullptr};
    owned = OwnedForLoadout();
    const auto socket = gameServer.socket;
    // The factories capture the socket by value, so they do not depend on this function's local
    // variable when they run later.
    ms::Hrx::Install<ms::HrxRoomsServer>(ms::HrxModulePlace::Server,
                                         [socket](const auto&) { return std::make_shared<ms::HrxRoomsServer>(socket); });
    ms::Hrx::Install<ms::HrxAuthServer>(ms::HrxModulePlace::Server,
                                        [socket](const auto&) { return std::make_shared<ms::HrxAuthServer>(socket); });
    // The handlers are in place before the server starts, so no request can arrive at a master
    // that is not scripted yet.
    ScriptMaster();
    // The room is registered by the test (below), not by the start-up chain.
    QeHrx::QeUnetHrxNetworkManager::Class().isRoomRegistered = true;
    engine::GameObject* object = engine::GameObject::Create("NetworkManager");
    // Inactive until the transport choice and the master socket are set, so the manager wakes up
    // with both.
    object->SetActive(false);
    manager = object->AddComponent<KorvaneNetworkManager>();
    manager->installGameTransport = false;
    manager->masterConnection = gameServer.socket;
    object->SetActive(true);
    manager->StartServer(0, 50, false);
    ASSERT_TRUE(engine::NetworkServer::active());
    // Has to follow the start of the server, because the room is registered with the port the
    // server listens on.
    RegisterRoom();
  }

  void TearDown() override {
    // The check is needed because one test stops the server and destroys the manager itself; the
    // pointer must not be used after that.
    if (engine::NetworkServer::active()) manager->StopServer();
    MatchHooks::Current() = {};
    ItemDatabase::SetInstance(nullptr);
    engine::Application::SetCommandLineArgs({"korvane"});
  }

  // Takes over only these three codes. Sign-in, room registration and access tokens still run
  // through the master's own modules.
  void ScriptMaster() {
    ms::MasterServerBehaviour& server = master.Master();
    server.SetHandler(5002, [this](const net::IncommingMessagePtr& message) {
      // Counted before the request is held or answered, so a request left waiting shows up in the
      // count as well.
      ++playerDataAsked;
      // Holding comes before any scripted answer. The stored message keeps what it needs to be
      // answered, so a test can respond to it much later.
      if (heldPlayerData) return heldPlayerData->push_back(message);
      if (playerDataAnswer) return message->Respond(playerDataAnswer->body, playerDataAnswer->status);
      PlayerData record;
      // The body of the request is the bare user name, which goes back as the name in the record.
      record.Username = std::string(message->AsBytes().begin(), message->AsBytes().end());
      record.InventoryData->items = owned;
      message->Respond(record.Serialize(), net::ResponseStatus::Success);
    });
    server.SetHandler(5100, [this](const net::IncommingMessagePtr& message) {
      ++missionsAsked;
      message->Respond(missionAnswer.body, missionAnswer.status);
    });
    server.SetHandler(6016, [this](const net::IncommingMessagePtr& message) {
      message->Respond(clanAnswer.body, clanAnswer.status);
    });
  }

  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return master.Pump(
        [&] {
          // Clients are stepped before the condition is checked, so `done` sees what they did in
          // the same turn.
          for (auto& client : clients) client->Step();
          return done();
        },
        limit);
  }
  // Keeps master, server and clients running while the time passes, so a late disconnect or spawn
  // has a chance to show. Pump gives up after ten seconds by default, so longer waits would be cut
  // short.
  void Wait(double seconds) {
    const double until = engine::Time::realtimeSinceStartupAsDouble() + seconds;
    Pump([&] { return engine::Time::realtimeSinceStartupAsDouble() >= until; });
  }

  void RegisterRoom() {
    ms::RoomOptions options;
    options.RoomIp = "127.0.0.1";
    options.RoomPort = engine::NetworkServer::listenPort();
    options.Properties = net::StringMap{{"hrx.mapName", "Map"}};
    ms::Hrx::Server().Get<ms::HrxRoomsServer>()->RegisterRoom(
        options, [this](const std::shared_ptr<ms::RoomController>& controller, const auto& error) {
          ASSERT_NE(controller, nullptr) << error.value_or("");
          room = controller;
        });
    // The answer comes through the master, so the room exists only after pumping. The manager is
    // then told by hand, because SetUp marked the room as registered to keep the start-up chain
    // from doing it.
    ASSERT_TRUE(Pump([&] { return room != nullptr; }));
    manager->OnRoomRegistered(room);
  }

  // Asks the master for a room access as this player would. The packet is copied inside the
  // callback, and a refusal gives an empty packet and a failed expectation: an ASSERT cannot be
  // used directly in a function that returns a value.
  ms::RoomAccessPacket Access(Client& player, const net::StringMap& properties = {}) {
    std::optional<ms::RoomAccessPacket> access;
    const auto granted = [&](const ms::RoomAccessPacket* packet, const auto& e) {
      ASSERT_NE(packet, nullptr) << e.value_or("");
      access = *packet;
    };
    ms::HrxRoomsClient(player.socket).GetAccess(room->RoomId(), granted, properties);
    EXPECT_TRUE(Pump([&] { return access.has_value(); }));
    return access.value_or(ms::RoomAccessPacket{});
  }

  // A game client whose local loadout is `loadout`, connected with `access` (no token when
  // the access has none); without `answersInvitation` it leaves 4000 unanswered.
  GameClient& Join(const ms::RoomAccessPacket& access, const PlayerInventoryData& loadout,
                   bool answersInvitation = true) {
    clients.push_back(std::make_unique<GameClient>());
    GameClient& client = *clients.back();
    // Set inside the client's own context, so each client keeps its own loadout, and before Start,
    // so it is there when the invitation arrives.
    client.In([&] { KorvaneNetworkManager::LocalLoadoutSource() = [loadout] { return loadout; }; });
    client.Start(access);
    // The network client exists only after Start, and nothing has been pumped since, so the
    // handler is gone before a 4000 can be processed.
    if (!answersInvitation) client.In([&] { client.manager->client()->UnregisterHandler(4000); });
    // Connected does not mean admitted: the token is still to be checked. A test that needs the
    // admission has to wait for the player to be listed.
    EXPECT_TRUE(Pump([&] { return client.Connected(); }));
    return client;
  }
  GameClient& JoinAs(const std::string& name, const PlayerInventoryData& loadout) {
    return Join(Access(master.SignedIn(name)), loadout);
  }

  // Steps until the player spawned or its connection is gone.
  bool Settled(GameClient& client, std::size_t spawns) {
    // `spawns` is the total since the fixture began, not this client's own. A spawn and a
    // disconnect both end the wait with true, so the caller still has to check which one happened.
    return Pump([&] { return match.spawned.size() >= spawns || !client.Connected(); });
  }

  // The body of a 4005 as a client would write it, for tests that send the request by hand.
  Bytes LoadoutBytes(const PlayerInventoryData& loadout) {
    engine::NetworkWriter writer;
    loadout.Serialize(writer);
    return writer.ToArray();
  }
};

TEST_F(SpawnAdmissionTest, AnAdmittedPlayerIsInvitedSendsItsLoadoutAndSpawnsWithItsFetchedRecord) {
  GameClient& ann = JoinAs("ann", Loadout());
  // Covers the whole exchange: token, invitation, loadout, record and clan.
  ASSERT_TRUE(Settled(ann, 1));
  ASSERT_EQ(match.spawned.size(), 1u);
  EXPECT_EQ(match.spawned[0].playerName, "ann");
  EXPECT_EQ(match.spawned[0].recordName, "ann");
  EXPECT_EQ(match.spawned[0].primaryWeapon, 200u);
  // No clan: the player spawns without a record.
  EXPECT_FALSE(match.spawned[0].clan.has_value());
  ASSERT_NE(manager->GetServerPlayerData("ann"), nullptr);
  EXPECT_EQ(manager->GetServerPlayerData("ann")->Username, "ann");
  EXPECT_EQ(manager->GetServerPlayerData("bob"), nullptr);
  // No mission manager in this scene: admission goes on without missions.
  EXPECT_EQ(missionsAsked, 0);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "MissionManager Not Found"));
  // Gives a late refusal time to arrive, so the check below means the player was really kept.
  Wait(0.5);
  EXPECT_TRUE(ann.Connected());
}

// The server forwards the other players' own keyframes (830) to every client: a phone that
// did not know the message would refuse each one and see the others' soldiers stand still.
TEST_F(SpawnAdmissionTest, AGameClientTakesTheOtherPlayersForwardedKeyframes) {
  GameClient& ann = JoinAs("ann", Loadout());
  ASSERT_TRUE(Settled(ann, 1));
  // Asks the client for the handler and sends no keyframe, so this covers the registration and not
  // the playback.
  EXPECT_TRUE(ann.In([&] {
    return ann.manager->client()->connection()->CheckHandler(
        QeSynchronization::KeyframeSynchronizationHandler::LocalSyncForwardMsg);
  }));
}

TEST_F(SpawnAdmissionTest, EveryEquippedPieceIsComparedWithTheOwnedInventory) {
  struct Case {
    const char* name;
    std::function<void(PlayerInventoryData&, std::vector<OwnedItemInfo>&)> change;
    bool passes;
  };
  // Changes every record with this identifier, so no duplicate can keep the old level.
  const auto ownedAt = [](std::vector<OwnedItemInfo>& items, std::uint32_t id, std::uint32_t level) {
    for (auto& item : items)
      if (item.itemID == id) item.itemLevel = level;
  };
  const auto drop = [](std::vector<OwnedItemInfo>& items, std::uint32_t id) {
    std::erase_if(items, [id](const OwnedItemInfo& item) { return item.itemID == id; });
  };
  // Each case changes one thing in a pair that otherwise matches. The rule is that the equipped
  // level may not exceed the owned one: level 3 passes against an owned 4 and fails against an
  // owned 2. With two records of one identifier the first decides, so {200, 1} placed in front
  // fails although {200, 3} follows.
  const std::vector<Case> cases = {
      {"primary owned at 2, equipped at 3", [&](auto&, auto& o) { ownedAt(o, 200, 2); }, false},
      {"primary owned at 4, equipped at 3", [&](auto&, auto& o) { ownedAt(o, 200, 4); }, true},
      {"secondary above its owned level", [](auto& l, auto&) { l.secondaryWeapon.itemLevel = 1; }, false},
      {"secondary not owned", [&](auto&, auto& o) { drop(o, 210); }, false},
      {"melee not owned", [&](auto&, auto& o) { drop(o, 300); }, false},
      {"grenade not owned", [&](auto&, auto& o) { drop(o, 310); }, false},
      {"helmet above its owned level", [](auto& l, auto&) { l.helmet.itemLevel = 2; }, false},
      {"vest not owned", [&](auto&, auto& o) { drop(o, 400); }, false},
      {"bag above its owned level", [](auto& l, auto&) { l.bag.itemLevel = 1; }, false},
      {"skin not owned", [&](auto&, auto& o) { drop(o, 430); }, false},
      {"full skin above its owned level", [](auto& l, auto&) { l.fullSkin.itemLevel = 3; }, false},
      {"attachment not owned (attachments are not compared)", [](auto&, auto&) {}, true},
      {"the first record of an identifier is the one compared",
       [](auto&, auto& o) { o.insert(o.begin(), OwnedItemInfo{200, 1}); }, false},
      // Nothing to check, nothing brought in (a new player owns no full skin).
      {"an empty slot (an identifier the content does not hold)",
       [&](auto& l, auto& o) {
         // The slot is emptied and its record dropped together, so the case passes only if an
         // empty slot is skipped and not looked up.
         l.fullSkin = {nullptr, 0};
         drop(o, 440);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerInventoryData loadout = Loadout();
    // Both sides are rebuilt for each round, so a change made by one case does not reach the next.
    owned = OwnedForLoadout();
    c.change(loadout, owned);
    log.Clear();
    // Spawns add up over the loop, so each case is measured against the count before it. A refused
    // client never reaches `before + 1`; its wait ends with the disconnect.
    const std::size_t before = match.spawned.size();
    // Each join adds a client, so this gives p0, p1 and so on: a fresh account for every case.
    GameClient& client = JoinAs(std::string("p") + std::to_string(clients.size()), loadout);
    ASSERT_TRUE(Settled(client, before + 1));
    EXPECT_EQ(match.spawned.size(), before + (c.passes ? 1 : 0));
    if (c.passes) {
      Wait(0.2);
      EXPECT_TRUE(client.Connected());
    } else {
      EXPECT_FALSE(client.Connected());
      EXPECT_EQ(log.Count(engine::LogSeverity::Error, "Matching To Inventory Data Failed"), 1u);
    }
  }
}

TEST_F(SpawnAdmissionTest, ARefusedLoadoutIsToldWhyAndAReasonThatDoesNotReadStopsTheClientWithoutOne) {
  // Takes the melee weapon out of the owned items while the loadout still carries it.
  std::erase_if(owned, [](const OwnedItemInfo& item) { return item.itemID == 300; });
  GameClient& refused = JoinAs("ann", Loadout());
  ASSERT_TRUE(Pump([&] { return !refused.Connected(); }));
  // The reason is read in the client's own context, because that is the side which received it.
  refused.In([] {
    EXPECT_EQ(QeHrx::QeUnetHrxNetworkManager::Class().lastRefusalReason, "Matching To Inventory Data Failed");
  });
  EXPECT_TRUE(match.spawned.empty());

  // The cases below need clients that are admitted first, so the inventory is made whole again.
  owned = OwnedForLoadout();
  struct Case {
    const char* name;
    std::function<void(engine::NetworkWriter&)> body;
  };
  // The first body is a lone length byte with no text behind it. The second is complete but one
  // byte over MaxReasonBytes, so it is the limit that rejects it.
  const std::vector<Case> cases = {
      {"a length beyond the message", [](engine::NetworkWriter& w) { w.Write(std::uint8_t{0xFF}); }},
      {"a reason longer than any the server sends",
       [](engine::NetworkWriter& w) { w.Write(std::string(QeHrx::DisconnectReasonMessage::MaxReasonBytes + 1, 'x')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = match.spawned.size();
    match.connections.clear();  // a new connection may reuse a dropped one's address
    GameClient& client = JoinAs(std::string("p") + std::to_string(clients.size()), Loadout());
    ASSERT_TRUE(Settled(client, before + 1));
    ASSERT_TRUE(client.Connected());
    // The match recorded the server's end of each connection as const; the last entry belongs to
    // the client that has just spawned, and sending needs it writable.
    auto* conn = const_cast<engine::NetworkConnection*>(match.connections.back());
    ASSERT_NE(conn, nullptr);
    engine::NetworkWriter writer;
    // The message is framed by hand, so the body can be one that does not read while type and
    // framing stay correct.
    writer.StartMessage(manager->disconnectResponseMsgType);
    c.body(writer);
    writer.FinishMessage();
    conn->SendBytes(writer.AsSpan(), 0);
    EXPECT_TRUE(Pump([&] { return !client.Connected(); })) << "the client stops as on any 30001";
    // A reason that does not read leaves the text empty; no part of it is kept.
    client.In([] { EXPECT_EQ(QeHrx::QeUnetHrxNetworkManager::Class().lastRefusalReason, ""); });
  }
}

TEST_F(SpawnAdmissionTest, APlayerRecordTheMasterDoesNotDeliverDisconnectsWithTheError) {
  struct Case {
    const char* name;
    Scripted answer;
    const char* error;
  };
  // One answer fails by its status; the other reports Success with a body that does not read as a
  // record. Both have to end in the same error and a disconnect.
  const std::vector<Case> cases = {
      {"refused", {net::ResponseStatus::Failed, Bytes{'N', 'P'}}, "Failed To Get Server Player Data: "},
      {"not a record", {net::ResponseStatus::Success, Bytes{0x01}}, "Failed To Get Server Player Data: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playerDataAnswer = c.answer;
    log.Clear();
    GameClient& client = JoinAs(std::string("p") + std::to_string(clients.size()), Loadout());
    EXPECT_TRUE(Pump([&] { return !client.Connected(); }));
    EXPECT_EQ(log.Count(engine::LogSeverity::Error, c.error), 1u);
  }
  EXPECT_TRUE(match.spawned.empty());
}

TEST_F(SpawnAdmissionTest, WithAMissionManagerTheStatesAreHandedOnAndMissingStatesDisconnect) {
  // Installed after the server has started, so the slot has to be looked up when a player is
  // admitted and not once at start-up.
  MatchHooks::Current().missions = &missions;
  // The bytes are never interpreted here; the test only checks that they arrive unchanged and in
  // order.
  missionAnswer = {net::ResponseStatus::Success, {0x01, 0x07, 0x02}};
  GameClient& ann = JoinAs("ann", Loadout());
  ASSERT_TRUE(Settled(ann, 1));
  ASSERT_EQ(missions.managed.size(), 1u);
  EXPECT_EQ(missions.managed[0].first, "ann");
  EXPECT_EQ(missions.managed[0].second, (Bytes{0x01, 0x07, 0x02}));

  // ann is already in, so the failing answer meets only bob, and the spawn count of 1 at the end
  // is hers.
  missionAnswer = {net::ResponseStatus::Failed, Bytes{'I', 'O'}};
  GameClient& bob = JoinAs("bob", Loadout());
  EXPECT_TRUE(Pump([&] { return !bob.Connected(); }));
  EXPECT_EQ(log.Count(engine::LogSeverity::Error, "Failed To Get Mission States: "), 1u);
  EXPECT_EQ(match.spawned.size(), 1u);
}

TEST_F(SpawnAdmissionTest, AClanRecordGoesToTheMatchAndAFailedClanRequestStillSpawns) {
  clanAnswer = {net::ResponseStatus::Success, {0x03, 'a', 'b', 'c'}};
  GameClient& ann = JoinAs("ann", Loadout());
  ASSERT_TRUE(Settled(ann, 1));
  ASSERT_TRUE(match.spawned[0].clan.has_value());
  EXPECT_EQ(*match.spawned[0].clan, (Bytes{0x03, 'a', 'b', 'c'}));

  clanAnswer = {net::ResponseStatus::Error, Bytes{'I', 'S', 'E'}};
  GameClient& bob = JoinAs("bob", Loadout());
  // Waits for the second spawn in total, as ann's already counts as one.
  ASSERT_TRUE(Settled(bob, 2));
  // The failed answer had a body too. Its bytes must not be passed on as if they were a clan
  // record.
  EXPECT_FALSE(match.spawned[1].clan.has_value());
}

TEST_F(SpawnAdmissionTest, ARequestBeforeTheTokenOrOneThatDoesNotReadDisconnectsWithoutAskingTheMaster) {
  struct Case {
    const char* name;
    bool token;
    Bytes body;
  };
  Bytes truncated = LoadoutBytes(Loadout());
  // Removing the last byte makes the smallest possible cut: everything before it still reads.
  truncated.pop_back();
  const std::vector<Case> cases = {
      {"a whole loadout before the token", false, LoadoutBytes(Loadout())},
      {"truncated", true, truncated},
      {"an attachment count no body holds", true, {0xC8, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"empty", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    // The counter is never reset, so it is compared with its value before the case. An unchanged
    // count shows that the request was turned down before the master was asked.
    const int asked = playerDataAsked;
    // Holds only an address and a port, hence no token; a case that needs one replaces it with a
    // real access below.
    ms::RoomAccessPacket access;
    access.RoomIp = "127.0.0.1";
    access.RoomPort = engine::NetworkServer::listenPort();
    const std::string name = std::string("p") + std::to_string(clients.size());
    if (c.token) access = Access(master.SignedIn(name));
    // The client leaves its invitation unanswered, so the 4005 sent by hand is the only one the
    // server gets.
    GameClient& client = Join(access, Loadout(), /*answersInvitation=*/false);
    if (c.token) {
      // Join returns once the client is connected, which is before its token has been accepted.
      // Sending earlier would test the case without a token again.
      ASSERT_TRUE(Pump([&] {
        for (const auto& player : manager->GetPlayers())
          if (player->username() == name) return true;
        return false;
      }));
    }
    client.SendBytes(4005, c.body);
    EXPECT_TRUE(Pump([&] { return !client.Connected(); }));
    EXPECT_EQ(log.Count(engine::LogSeverity::Error, "Exception Occurrs When Player Requesting Spawn"), 1u);
    EXPECT_EQ(playerDataAsked, asked);
  }
  EXPECT_TRUE(match.spawned.empty());
}

TEST_F(SpawnAdmissionTest, ASecondRequestRunsTheChecksAgainAndTheMatchRefusesTheSecondSpawn) {
  GameClient& ann = JoinAs("ann", Loadout());
  ASSERT_TRUE(Settled(ann, 1));
  EXPECT_EQ(playerDataAsked, 1);
  // Sent over the same connection, which is what makes the match refuse it.
  ann.SendBytes(4005, LoadoutBytes(Loadout()));
  ASSERT_TRUE(Pump([&] { return match.refused == 1; }));
  // The record is fetched afresh for the second request, so the refusal comes from the match and
  // not from an earlier stop in the admission.
  EXPECT_EQ(playerDataAsked, 2);
  Wait(0.5);
  EXPECT_TRUE(ann.Connected());
  EXPECT_EQ(match.spawned.size(), 1u);
}

// A player dropped while the master looks up its record comes back on a new connection
// (which may take the memory of the old one): its request is checked, not taken for the old
// one's still under way, and it spawns; the old one's late answer spawns nobody.
TEST_F(SpawnAdmissionTest, APlayerDroppedWhileItsRecordIsFetchedComesBackAndSpawns) {
  // An empty list that is set: from here on record requests are stored and not answered.
  heldPlayerData.emplace();
  Client& ann = master.SignedIn("ann");
  GameClient& first = Join(Access(ann), Loadout());
  ASSERT_TRUE(Pump([&] { return heldPlayerData->size() == 1; }));
  // The server has no use for code 777. One such message is only counted against a connection, as
  // another test here shows; ten get it dropped.
  for (int i = 0; i < 10; ++i) first.SendBytes(777, {1, 2, 3});
  // Waits for both ends: the client has noticed the drop and the manager no longer lists the
  // player.
  ASSERT_TRUE(Pump([&] { return !first.Connected() && manager->GetPlayers().empty(); }));
  Wait(0.2);

  // The held request is moved out before the list is reset, so it can still be answered at the
  // end, while new requests get their answer at once.
  const auto held = std::move(*heldPlayerData);
  heldPlayerData.reset();
  GameClient& again = Join(Access(ann), Loadout());
  ASSERT_TRUE(Settled(again, 1));
  ASSERT_EQ(match.spawned.size(), 1u);
  EXPECT_TRUE(again.Connected());
  // One request from the dropped connection, still unanswered, and one from the new one: the
  // second was not taken for a repeat of the first.
  EXPECT_EQ(playerDataAsked, 2);
  PlayerData record;
  record.Username = "ann";
  record.InventoryData->items = owned;
  // Answers the request of the connection that is gone, with a record that would pass every check,
  // so only the lost connection can keep it from spawning.
  held.front()->Respond(record.Serialize(), net::ResponseStatus::Success);
  Wait(0.3);
  EXPECT_EQ(match.spawned.size(), 1u);
}

TEST_F(SpawnAdmissionTest, AccessPropertiesAndTeammatesAreKeptPerUserAndReplacedByTheNextRequest) {
  // Nobody joins in this test: granting the access is enough for the manager to store what came
  // with it.
  Access(master.SignedIn("ann"), {{"Team", "A"}});
  ASSERT_NE(manager->GetProperties("ann"), nullptr);
  EXPECT_EQ(*manager->GetProperties("ann"), (net::StringMap{{"Team", "A"}}));
  ASSERT_NE(manager->GetTeammates("ann"), nullptr);
  EXPECT_TRUE(manager->GetTeammates("ann")->empty());
  EXPECT_EQ(manager->GetProperties("bob"), nullptr);
  EXPECT_EQ(manager->GetTeammates("bob"), nullptr);
  // The match rules see the same through the room the manager installs for its world.
  IMatchRoom* matchRoom = MatchRoom::Current();
  ASSERT_NE(matchRoom, nullptr);
  EXPECT_EQ(matchRoom->GetProperty("ann", "Team"), std::optional<std::string>("A"));
  // An unknown property of a known user and any property of an unknown user both give no value, so
  // a caller cannot tell the two apart.
  EXPECT_EQ(matchRoom->GetProperty("ann", "Colour"), std::nullopt);
  EXPECT_EQ(matchRoom->GetProperty("bob", "Team"), std::nullopt);
  EXPECT_EQ(matchRoom->GetTeammates("bob"), nullptr);
  EXPECT_EQ(matchRoom->GetMaxPlayers(), manager->GetMaxPlayers(manager->spawnTaskController()));

  // A team request of the same user: its teammates, and its properties replace the earlier.
  ms::RoomAccessProvideCheckPacket request;
  request.Username = "ann";
  request.RoomId = room->RoomId();
  // A count of 2, then each name after its length: 3 and "bob", 3 and "cat".
  request.Data = Bytes{0x02, 0x03, 'b', 'o', 'b', 0x03, 'c', 'a', 't'};
  bool answered = false;
  // Called directly and checked without pumping, so the answer has to come before the call
  // returns.
  manager->CreateRoomAccess(request, [&](const ms::RoomAccessPacket* access, const auto&) { answered = access; });
  EXPECT_TRUE(answered);
  // This request brought no properties, so the earlier Team entry is gone: the set is replaced,
  // not merged.
  EXPECT_EQ(*manager->GetProperties("ann"), net::StringMap{});
  EXPECT_EQ(*manager->GetTeammates("ann"), (std::vector<std::string>{"bob", "cat"}));
  EXPECT_EQ(*matchRoom->GetTeammates("ann"), (std::vector<std::string>{"bob", "cat"}));

  // The server is stopped before its manager is destroyed. TearDown then finds no active server
  // and leaves the dead pointer alone.
  manager->StopServer();
  engine::Object::DestroyImmediate(manager->gameObject());
  EXPECT_EQ(MatchRoom::Current(), nullptr) << "the room goes with its manager";
}

TEST(TeamData, ReadsACountedListOfNamesAndStopsAtWhatDoesNotRead) {
  struct Case {
    const char* name;
    std::optional<Bytes> data;
    std::vector<std::string> teammates;
  };
  // The names read before the data goes wrong are kept: a count of 5 with one name gives just that
  // name. 0x7F announces 127 bytes where one is left, and in 0x80 0x80 each byte says that another
  // length byte follows, so the length never ends.
  const std::vector<Case> cases = {
      {"no data", std::nullopt, {}},
      {"empty", Bytes{}, {}},
      {"two names", Bytes{0x02, 0x01, 'a', 0x02, 'b', 'c'}, {"a", "bc"}},
      {"a count beyond the names", Bytes{0x05, 0x01, 'a'}, {"a"}},
      {"a name longer than the data", Bytes{0x02, 0x01, 'a', 0x7F, 'b'}, {"a"}},
      {"an unterminated length", Bytes{0x01, 0x80, 0x80}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DeserializeTeamData(c.data), c.teammates) << c.name;
}

TEST_F(SpawnAdmissionTest, TheMastersRoomEchoIsAnsweredSuccess) {
  std::optional<net::ResponseStatus> status;
  // Sent from the master's side of the game server's connection, so the manager has to answer as a
  // receiver. The callback writes to a local variable, which the pumping below keeps in scope
  // until the answer is in.
  master.MasterPeer(gameServer)->SendMessage(10000, [&](net::ResponseStatus s, const net::IncommingMessagePtr&) {
    status = s;
  });
  ASSERT_TRUE(Pump([&] { return status.has_value(); }));
  EXPECT_EQ(*status, net::ResponseStatus::Success);
}

TEST_F(SpawnAdmissionTest, APlayersMatchRoomIsPublicOnceSomebodyIsInUntilTheGameEnds) {
  // The match is not a safe zone and nobody has joined, so the room starts out private.
  EXPECT_FALSE(manager->ShouldRoomBePublic());
  GameClient& ann = JoinAs("ann", Loadout());
  ASSERT_TRUE(Settled(ann, 1));
  EXPECT_TRUE(manager->ShouldRoomBePublic());
  match.gameOver = true;
  EXPECT_FALSE(manager->ShouldRoomBePublic());
  match.gameOver = false;
  // A message of a player's that does not read is that player's fault: it is counted
  // against its connection, and the room stays public.
  ann.SendBytes(4321, {1, 2, 3});
  ASSERT_TRUE(Pump([&] { return log.Count(engine::LogSeverity::Error, "Server Error: BadMessage") == 1u; }));
  int frames = 0;
  // Runs eleven more turns, so an effect of the bad message on the room would have time to show.
  Pump([&] { return ++frames > 10; });
  EXPECT_TRUE(manager->ShouldRoomBePublic());
  EXPECT_FALSE(manager->serverErrorOccurred());
  // The server's own bad-message error (none of a peer's) turns it private for good.
  manager->OnServerError(nullptr, 5);
  EXPECT_FALSE(manager->ShouldRoomBePublic());
  MatchHooks::Current().match = nullptr;
  EXPECT_FALSE(manager->ShouldRoomBePublic());
}

TEST_F(SpawnAdmissionTest, ASafeZoneIsPublicForItsFirstHourEvenEmpty) {
  // Set with no player joined, so the room is public through the safe zone rule alone.
  match.safeZone = true;
  EXPECT_TRUE(manager->ShouldRoomBePublic());
  // Moves the test clock one second past the limit without really waiting. The room is still
  // empty, so it turns private once its opening time is over.
  master.driver.AdvanceRealTime(KorvaneNetworkManager::SafeZonePublicSeconds + 1);
  EXPECT_FALSE(manager->ShouldRoomBePublic());
}

}  // namespace
}  // namespace Korvane
