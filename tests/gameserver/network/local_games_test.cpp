// The phone's own games: a solo player-versus-environment game and the single safe zone host
// on this device, and the host's own connection goes through the spawn admission with the
// local loadout, against a stand-in master that answers the phone's own record.

#include "gameserver/network/korvane_network_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/items/databases.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/testing/driver.h"
#include "gameserver/network/match_hooks.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/synchronization_binder.h"
#include "playerdata/test_items.h"
#include "masterserver/net/incomming_message.h"

namespace Korvane {
namespace {

namespace net = Vessik::Networking;
using Bytes = std::vector<std::uint8_t>;

// Keeps only the names of the players the manager asks to spawn, in order, so a test can compare
// the whole list and notice a missing, extra or swapped spawn. The other calls do nothing, and the
// two rule queries answer false: to the manager this match is an ordinary one still running.
class SpawnRecorder : public IMatchSpawner {
 public:
  std::vector<std::string> spawned;
  void SpawnPlayer(const PlayerSpawnRequest& request) override { spawned.push_back(request.playerName); }
  void SpawnPlayer(engine::NetworkConnection*, std::int16_t, engine::NetworkReader*) override {}
  void ServerSimplePlayerSpawn() override {}
  bool IsSafeZoneRule() const override { return false; }
  bool IsGameOver() const override { return false; }
  void OnStopServer() override {}
  std::string ServerScenePath() const override { return {}; }
};

class LocalGames : public ::testing::Test {
 protected:
  engine::testing::TestWorld test;
  // Declared after the world because its initializer reads it; members are built in declaration
  // order and destroyed in reverse, so the scope also ends before its world does.
  engine::World::Scope scope{test.world()};
  Testing::TestItems items;
  SpawnRecorder match;
  KorvaneNetworkManager* manager = nullptr;
  std::vector<std::string> asked;
  std::vector<OwnedItemInfo> owned;
  engine::LogCapture log;


  // Built by a lambda called on the spot, which also registers each item in the test database, so
  // `items` has to be declared above it.
  PlayerInventoryData loadout = [this] {
    PlayerInventoryData data;
    data.primaryWeapon.weapon = items.Add<GenericWeaponItem>(200);
    data.secondaryWeapon.weapon = items.Add<GenericWeaponItem>(210);
    data.meleeWeapon = items.Add<MeleeWeaponItem>(300);
    data.grenade = items.Add<GrenadeItem>(310);
    data.helmet = {items.Add<HelmetItem>(410), 0};
    data.vest = {items.Add<VestItem>(400), 0};
    data.bag = {items.Add<BagItem>(420), 0};
    data.skin = {items.Add<SkinItem>(430), 0};
    data.fullSkin = {items.Add<FullSkinItem>(440), 0};
    return data;
  }();

  void SetUp() override {
    ItemDatabase::SetInstance(&items.database);
    MatchHooks::Current() = {&match, nullptr};
    // Identifier and level of every piece in the loadout above, so the two match unless a test
    // changes one of them.
    owned = {{200, 0}, {210, 0}, {300, 0}, {310, 0}, {410, 0}, {400, 0}, {420, 0}, {430, 0}, {440, 0}};
    // Reads the fixture's loadout whenever it is called. It captures the fixture, which is why
    // TearDown has to clear it.
    KorvaneNetworkManager::LocalLoadoutSource() = [this] { return loadout; };
    engine::GameObject* object = engine::GameObject::Create("NetworkManager");
    object->SetActive(false);
    manager = object->AddComponent<KorvaneNetworkManager>();
    manager->installGameTransport = false;
    // The phone's master answers its own record; no clan.
    manager->masterRequest = [this](std::int16_t opCode, Bytes body, net::ResponseCallback callback) {
      asked.push_back(std::to_string(opCode) + " " + std::string(body.begin(), body.end()));
      Bytes answer;
      // Only the record request gets a body. Any other code, such as 6016, is answered Success
      // with nothing in it, which stands for a player without a clan.
      if (opCode == 5002) {
        PlayerData record;
        record.Username = std::string(body.begin(), body.end());
        record.InventoryData->items = owned;
        answer = record.Serialize();
      }
      // The size is taken before the call below because that call moves the bytes away, and the
      // order in which arguments are evaluated is not fixed.
      const std::size_t size = answer.size();
      // The answer arrives inside the request itself, before it returns, so no frame passes
      // between asking and being answered.
      callback(net::ResponseStatus::Success, std::make_shared<net::IncommingMessage>(
                                                 opCode, std::weak_ptr<net::IPeer>{}, std::move(answer), 0, size));
    };
    object->SetActive(true);
  }
  void TearDown() override {
    // The host stops first, while the match, the loadout source and the item database are still in
    // place for whatever it calls on the way down.
    if (engine::NetworkServer::active()) manager->StopHost();
    MatchHooks::Current() = {};
    KorvaneNetworkManager::LocalLoadoutSource() = nullptr;
    ItemDatabase::SetInstance(nullptr);
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) test.Step();
  }
};

TEST_F(LocalGames, ASoloGameHostsHereAndItsPlayerSpawnsWithTheLocalLoadout) {
  PveSoloGameAccessPacket access;
  access.username = "ann";
  access.gameLevelId = 5;
  manager->StartPveSoloGame(access);
  // Checked before any frame is stepped: server and local client must both exist as soon as the
  // start call returns.
  ASSERT_TRUE(engine::NetworkServer::active());
  ASSERT_NE(manager->client(), nullptr);
  EXPECT_TRUE(manager->isSoloGame());
  Frames(5);
  EXPECT_EQ(match.spawned, std::vector<std::string>{"ann"});
  // The order counts: the record is fetched before the clan. Nothing is asked about missions,
  // because SetUp leaves the mission slot empty.
  EXPECT_EQ(asked, (std::vector<std::string>{"5002 ann", "6016 ann"}));
  EXPECT_NE(manager->GetServerPlayerData("ann"), nullptr);
  // Its connection takes what the server forwards of the other soldiers: keyframes and
  // binder records.
  engine::NetworkConnection* conn = manager->client()->connection();
  ASSERT_NE(conn, nullptr);
  EXPECT_TRUE(conn->CheckHandler(QeSynchronization::KeyframeSynchronizationHandler::LocalSyncForwardMsg));
  EXPECT_TRUE(conn->CheckHandler(QeSynchronization::SynchronizationBinder::LocalSyncForwardMsg));
}

TEST_F(LocalGames, TheSingleSafeZoneReplacesASoloGameAndSpawnsItsUser) {
  PveSoloGameAccessPacket solo;
  solo.username = "ann";
  manager->StartPveSoloGame(solo);
  // Enough frames for ann to spawn, so the final list shows both players and not only the second.
  Frames(2);
  SingleSafeZoneAccessPacket zone;
  zone.username = "bob";
  // No StopHost comes before this, so the call itself has to end the solo game, forget its access
  // and bring a server up again for bob.
  manager->StartSingleSafeZoneGame(zone);
  EXPECT_FALSE(manager->pveSoloGameAccess().has_value());
  ASSERT_TRUE(manager->singleSafeZoneAccess().has_value());
  ASSERT_TRUE(engine::NetworkServer::active());
  Frames(5);
  EXPECT_EQ(match.spawned, (std::vector<std::string>{"ann", "bob"}));
}

TEST_F(LocalGames, ALocalLoadoutTheRecordDoesNotOwnSpawnsNobody) {
  owned.erase(owned.begin());
  PveSoloGameAccessPacket access;
  access.username = "ann";
  manager->StartPveSoloGame(access);
  Frames(5);
  EXPECT_TRUE(match.spawned.empty());
  EXPECT_EQ(log.Count(engine::LogSeverity::Error, "Matching To Inventory Data Failed"), 1u);
}

}  // namespace
}  // namespace Korvane
