// The spawn admission's checks with real processes: a master serving the game's operations
// over data/, the spawner beside it and the game server it starts on the test match scene
// (mode 1), and players of the game's own client code. One player without a clan is admitted
// and spawned and stays; beside it, players whose loadout, record or mission states do not
// pass, and clients whose 4005 comes before their token or does not read, are each
// disconnected without being spawned, and the room plays on. A second 4005 of the spawned
// player runs the checks again, and the match refuses the second spawn without a disconnect.

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/items/databases.h"
#include "content/settings/content_set.h"
#include "engine/net/network_client.h"
#include "engine/net/network_writer.h"
#include "gameserver/hosting/match_scenes.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "playerdata/player_data.h"
#include "playerdata/test_items.h"
#include "../program_master.h"
#include "../../../gameserver/hosting/game_client.h"
#include "created_room.h"
#include "road_fixture.h"

namespace Vessik::MasterServer {
namespace spawn_admission_checks_road_test {

using Client = Testing::MasterFixture::Client;
using Korvane::Testing::MatchPlayer;
using RawClient = QeHrx::Testing::BasicGameClient<Korvane::KorvaneNetworkManager>;
using Bytes = std::vector<std::uint8_t>;

class SpawnAdmissionChecksRoadTest : public Testing::GameClientRoadTest {
 protected:
  void StepOthers() override {
    for (auto& raw : raws) raw->Step(0.001);
  }

  RoomAccessPacket AccessFor(Client& player) {
    std::optional<RoomAccessPacket> access;
    bool answered = false;
    HrxRoomsClient(player.socket).GetAccess(roomId, [&](const RoomAccessPacket* granted, const auto& error) {
      EXPECT_NE(granted, nullptr) << error.value_or("");
      if (granted) access = *granted;
      answered = true;
    });
    EXPECT_TRUE(Pump([&] { return answered; }));
    return access.value_or(RoomAccessPacket{});
  }

  // The master's store of player records, opened beside the master as another process would.
  DocDb::Collection Players() {
    if (!database) database = DocDb::OpenSqliteDatabase(folder_ / std::string(DocDb::kDefaultSqliteFileName));
    return database->GetCollection("playerData");
  }

  Bytes LoadoutBytes(const Korvane::PlayerInventoryData& withLoadout) {
    engine::NetworkWriter writer;
    withLoadout.Serialize(writer);
    return writer.ToArray();
  }

  std::shared_ptr<DocDb::Database> database;
  std::int32_t roomId = -1;
  std::vector<std::unique_ptr<RawClient>> raws;
};

TEST_F(SpawnAdmissionChecksRoadTest, EachFailedCheckDisconnectsItsPlayerUnspawnedWhileAnAdmittedPlayerPlaysOn) {
  // Players leave often here: the game server waits a minute before it ends an empty room.
  GameServerSettings(R"({"terminationDelay": 60})");
  StartMasterAndFixture();
  Client& ann = fixture->SignedIn("ann");
  const Korvane::PlayerData annRecord = Record(ann);
  ASSERT_NE(loadout.primaryWeapon.weapon, nullptr);

  // Ann creates the room of the test mode and is spawned: she has no clan.
  const auto room = Testing::CreateRoom(ann, "1");
  ASSERT_TRUE(Pump([&] { return room->Settled(); })) << program.text;
  ASSERT_TRUE(room->access) << room->creation->failureReason().value_or("") << program.text;
  roomId = room->roomId;
  const RoomAccessPacket annAccess = *room->access;
  MatchPlayer& annGame = NewPlayer(loadout);
  annGame.Connect(annAccess);
  ASSERT_TRUE(Pump([&] { return annGame.Player("ann") != nullptr; })) << program.text;
  EXPECT_EQ(annGame.Player("ann")->level(), annRecord.LevelingData->level);
  EXPECT_EQ(Count("Mission States Managed: ann"), 1u) << program.text;

  // Players whose admission a check ends: signed in, admitted by token, invited, and
  // disconnected with the check's error before the match sees them.
  const Korvane::InventoryData& owned = *annRecord.InventoryData;
  const Korvane::WeaponItem* notOwned = nullptr;
  for (const auto* weapon : Korvane::ItemDatabase::instance()->GetItemsOfType<Korvane::WeaponItem>())
    if (!owned.CheckForItem(weapon->GetID()) && !notOwned) notOwned = weapon;
  ASSERT_NE(notOwned, nullptr);
  const auto ownedLevel = [&](std::uint32_t id) {
    for (const auto& item : owned.items)
      if (item.itemID == id) return item.itemLevel;
    return std::uint32_t{0};
  };
  struct Refusal {
    const char* name;
    const char* username;
    std::function<void(Korvane::PlayerInventoryData&)> loadout;
    // Runs once the player is signed in, before it joins; returns the signed-in client to use.
    std::function<Client&(Client&)> before;
    const char* error;
  };
  const auto same = [](Client& player) -> Client& { return player; };
  const std::vector<Refusal> refusals = {
      {"a primary weapon it does not own", "cat", [&](auto& l) { l.primaryWeapon.weapon = notOwned; }, same,
       "Matching To Inventory Data Failed"},
      {"a primary weapon above its owned level", "dan",
       [&](auto& l) { l.primaryWeapon.itemLevel = ownedLevel(l.primaryWeapon.weapon->GetID()) + 1; }, same, "Matching To Inventory Data Failed"},
      // The master's record is gone: 5002 is refused.
      {"a record the master does not deliver", "eve", [](auto&) {},
       [&](Client& player) -> Client& {
         EXPECT_EQ(Players().RemoveMany({{"UsernameKey", UsernameKey(player.username)}}), 1u);
         return player;
       },
       "Failed To Get Server Player Data: "},
      // A transferred account reads its record but nothing else: 5100 is refused.
      {"mission states the master does not deliver", "fay", [](auto&) {},
       [&](Client& player) -> Client& {
         EXPECT_TRUE(Players().FindAndModify({{"UsernameKey", UsernameKey(player.username)}},
                                             {.set = {{"Transferred", true}}}));
         // The flag is read at sign-in: sign in again, once the master has seen the first
         // connection go.
         player.socket->Disconnect();
         Client& again = fixture->Connect();
         again.loginId = player.loginId;
         again.username = player.username;
         Networking::ResponseStatus status = fixture->LogInAnswer(again).status;
         for (int attempt = 0; attempt < 100 && status != Networking::ResponseStatus::Success; ++attempt) {
           const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
           Pump([&] { return std::chrono::steady_clock::now() >= until; });
           status = fixture->LogInAnswer(again).status;
         }
         EXPECT_EQ(status, Networking::ResponseStatus::Success);
         return again;
       },
       "Failed To Get Mission States: "},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    Client& player = c.before(fixture->SignedIn(c.username));
    Korvane::PlayerInventoryData theirs = loadout;
    c.loadout(theirs);
    const std::size_t errors = Count(c.error);
    MatchPlayer& game = NewPlayer(theirs);
    game.Connect(AccessFor(player));
    ASSERT_TRUE(Pump([&] { return Logged(std::string("OnPlayerJoined: ") + c.username); })) << program.text;
    ASSERT_TRUE(Pump([&] { return Count(c.error) > errors && !game.Connected(); })) << program.text;
    EXPECT_FALSE(Logged(std::string("Mission States Managed: ") + c.username));
    EXPECT_EQ(game.Player(c.username), nullptr);
    EXPECT_EQ(annGame.Player(c.username), nullptr);
  }

  // Clients whose 4005 the game server cannot take: before the token, or a body that does
  // not read. Each is disconnected at once, and the master is not asked for their record.
  Bytes truncated = LoadoutBytes(loadout);
  truncated.pop_back();
  // The primary weapon's id, then an attachment count.
  const auto withCount = [&](std::uint32_t count) {
    engine::NetworkWriter writer;
    writer.WritePackedUInt32(loadout.primaryWeapon.weapon->GetID());
    writer.WritePackedUInt32(count);
    return writer.ToArray();
  };
  struct Unreadable {
    const char* name;
    const char* username;  // none: the client presents no token
    Bytes body;
  };
  const std::vector<Unreadable> unreadable = {
      {"a whole loadout before the token", nullptr, LoadoutBytes(loadout)},
      {"truncated", "gus", truncated},
      // 33 attachments: one more than a weapon holds.
      {"an oversized attachment count", "hal", withCount(33)},
      {"a negative attachment count", "ivy", withCount(0xFFFFFFFF)},
      {"empty", "jon", {}},
  };
  for (const Unreadable& c : unreadable) {
    SCOPED_TRACE(c.name);
    RoomAccessPacket access = annAccess;
    access.Token.clear();
    if (c.username) access = AccessFor(fixture->SignedIn(c.username));
    const std::size_t errors = Count("Exception Occurrs When Player Requesting Spawn");
    raws.push_back(std::make_unique<RawClient>(/*gameTransport=*/true));
    RawClient& raw = *raws.back();
    raw.Start(access);
    raw.In([&] {
      // The invitation is answered with this body; without a token it is sent on connecting.
      const Bytes body = c.body;
      raw.manager->client()->RegisterHandler(4000, [&raw, body](engine::NetworkMessage&) { raw.SendBytes(4005, body); });
    });
    ASSERT_TRUE(Pump([&] { return raw.Connected(); })) << program.text;
    if (!c.username) raw.SendBytes(4005, c.body);
    ASSERT_TRUE(Pump([&] { return Count("Exception Occurrs When Player Requesting Spawn") > errors && !raw.Connected(); }))
        << program.text;
    if (c.username) {
      EXPECT_TRUE(Logged(std::string("OnPlayerJoined: ") + c.username));
      EXPECT_FALSE(Logged(std::string("Mission States Managed: ") + c.username));
      EXPECT_EQ(annGame.Player(c.username), nullptr);
    }
  }

  // The room played on: ann is still in, the one player of an account there (the others she
  // sees are the test mode's fill-ins, at most five).
  EXPECT_TRUE(annGame.Connected());
  const std::vector<std::string> seen = annGame.Names();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "ann"), 1);
  EXPECT_LE(seen.size(), 6u);

  // A second 4005 from ann: the checks run again and the match refuses the second spawn, as
  // the connection has its player; ann is not disconnected.
  const auto requestSpawn = [&] {
    annGame.In([&] { Korvane::KorvaneNetworkManager::instance()->client()->Send(4005, loadout, 0); });
  };
  const std::string busy = "A spawn request of ann arrived while its previous one is checked; ignored";
  requestSpawn();
  ASSERT_TRUE(Pump([&] { return Count("Mission States Managed: ann") == 2; })) << program.text;
  // A third request is taken up only once the second's hand-over is done (before, it is
  // ignored, and sent again): past its checks, the second spawn has been refused.
  while (Count("Mission States Managed: ann") < 3) {
    const std::size_t ignored = Count(busy);
    requestSpawn();
    ASSERT_TRUE(Pump([&] { return Count("Mission States Managed: ann") == 3 || Count(busy) > ignored; }))
        << program.text;
  }
  // Kim is spawned after that: ann's client hears of kim after anything the second spawn
  // would have sent it.
  MatchPlayer& kimGame = NewPlayer(loadout);
  kimGame.Connect(AccessFor(fixture->SignedIn("kim")));
  ASSERT_TRUE(Pump([&] { return annGame.Player("kim") != nullptr; })) << program.text;
  EXPECT_TRUE(annGame.Connected());
  EXPECT_EQ(annGame.In([] {
    std::size_t anns = 0;
    for (const auto* props : Korvane::PlayerProperties::playerPropertiesList()) anns += props->playerName() == "ann";
    return anns;
  }),
            1u);
  annGame.Leave();
  kimGame.Leave();
  Pump([&] { return annGame.Stopped() && kimGame.Stopped(); }, std::chrono::seconds(10));
}

}  // namespace spawn_admission_checks_road_test
}  // namespace Vessik::MasterServer
