// Dropped ammunition between a dedicated server and two clients of different teams: a kill's
// pack lies on the ground and only the killer's team sees it, a client's drop request (6002)
// places one, walking in refills by magazines times capacity and the pack goes everywhere
// (6001), a player with everything full leaves it, an untouched pack expires after 20 s, a
// restart clears them all; and what a peer may not do with the two messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/equipment/player_inventory.h"
#include "character/player/player_motor.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "match/dropped_ammo.h"
#include "match/dungeon_support.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"

namespace {

using Korvane::DroppedAmmo;
using Korvane::DroppedAmmoManager;
using match_test::MatchWorlds;

using match_test::kServer;
// Used in every world, so the manager placed there by the server and by the clients is the same
// networked object.
constexpr std::uint32_t kDropsSceneId = 3;

// The first player to join is on team 1, the next on team 2.
class TwoTeams final : public Korvane::PveGameRule {
 public:
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<TwoTeams>(*this); }
  // The counter is tested before it is raised: 0 gives team 1, 1 gives team 2, and a third player
  // would be on team 1 again.
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection*) override { return next_++ % 2 ? 2 : 1; }

 private:
  int next_ = 0;
};

// A rifle (magazines of 30) and a pistol (12), and one grenade of three.
struct Arms {
  // The amounts leave room for a pack of two magazines each: 40 + 60 stays below 200 and 10 + 24
  // below 50, so no cap blurs the refill sums. The weapons point at the ammunition beside them, so
  // an Arms must stay where it was built.
  Korvane::AmmoItem rifleAmmo, pistolAmmo;
  Korvane::GenericWeaponItem rifle, pistol;
  Korvane::GrenadeItem grenade;
  Arms() {
    rifleAmmo.Setup("rifle ammo", 1);
    rifleAmmo.maxAmount = 200;
    pistolAmmo.Setup("pistol ammo", 2);
    pistolAmmo.maxAmount = 50;
    rifle.Setup("rifle", 3);
    rifle.weaponInfo.maxClipCapacity = 30;
    rifle.initialAmmoAmount = 40;
    rifle.ammo = {1, &rifleAmmo};
    pistol.Setup("pistol", 4);
    pistol.weaponInfo.maxClipCapacity = 12;
    pistol.initialAmmoAmount = 10;
    pistol.ammo = {2, &pistolAmmo};
    grenade.Setup("grenade", 5);
    grenade.defaultAmount = 1;
    grenade.maxAmount = 3;
  }
};

class ArmsSource final : public engine::Behaviour, public Korvane::IPlayerEquipmentSource {
  KORVANE_TYPE(ArmsSource, engine::Behaviour, "MatchTest.ArmsSource")

 public:
  // One slot per world, since server and clients run in one process and each has items of its own.
  static inline engine::WorldLocal<Arms*> arms;
  Korvane::PlayerInventoryData loadout;
  Korvane::PlayerInventoryData* inventoryData() override {
    // Until a world has its Arms the loadout is returned as it is, without weapons, and never as
    // null.
    if (Arms* a = arms.Get()) {
      loadout.primaryWeapon.weapon = &a->rifle;
      loadout.secondaryWeapon.weapon = &a->pistol;
      loadout.grenade = &a->grenade;
    }
    return &loadout;
  }
  const std::vector<const Korvane::EnhancementItem*>* enhancementItems() override { return nullptr; }
  Korvane::CharacterType characterType() override { return Korvane::CharacterType::Male; }
  int GetRendererLayer() override { return 0; }
  engine::Transform* GetProbeAnchor() override { return nullptr; }
};

void MakePackTemplate(const std::string& id) {
  auto sleeping = engine::World::Current().CreateScene("Templates " + id, {}, -1, false);
  auto* go = engine::GameObject::Create(id, sleeping);
  // The asset id comes from the name alone, so every world arrives at the same one and a client
  // can find the template for a pack the server spawned.
  go->AddComponent<engine::NetworkIdentity>()->SetAssetId(engine::StringHash(id));
  auto* trigger = go->AddComponent<engine::BoxCollider>();
  trigger->isTrigger = true;
  trigger->size = {1, 2, 1};
  auto* content = engine::GameObject::Create("Content", sleeping);
  content->transform()->SetParent(go->transform(), false);
  // Only this child is switched for visibility; the pack itself stays active and networked for a
  // team that may not see it.
  go->AddComponent<DroppedAmmo>()->content = content;
  Korvane::SpawnablePrefabManager::AddSpawnablePrefab(id, go);
}

class Drops : public ::testing::Test {
 protected:
  Drops()
      : m(2, nullptr, [this](int, engine::GameObject&) {
          // Held by pointer, so growth of the vector leaves each Arms in place for the world that
          // refers to it.
          arms_.push_back(std::make_unique<Arms>());
          ArmsSource::arms.Get() = arms_.back().get();
          // Both player templates are equipped, so it does not matter which of them a player is
          // spawned from.
          for (const char* id : {"Player", "FemalePlayer"}) {
            match_test::MakeDungeonSoldier(id);
            engine::GameObject* player = Korvane::SpawnablePrefabManager::GetSpawnablePrefab(id);
            player->AddComponent<ArmsSource>();
            player->AddComponent<Korvane::PlayerInventory>();
          }
          MakePackTemplate("DroppedAmmo");
          MakePackTemplate("DroppedGrenade");
          match_test::MakeFloorAndDrops(kDropsSceneId);
        }) {
    auto rule = std::make_shared<TwoTeams>();
    rule->minPlayerCountToStart = 0;
    rule->gameStartDelay = 0.1f;
    m.StartServer(rule);
    m.Join(1, "alpha");
    m.Join(2, "bravo");
    // Waits for the teams as well as the players, because what a client sees of a pack depends on
    // its team having arrived.
    EXPECT_TRUE(m.d.RunUntil([&] { return Local(1) && Local(2) && Team(1) == 1 && Team(2) == 2; }, 300));
  }
  Korvane::PlayerMotor* Local(int world) {
    return m.In(world, [] { return Korvane::PlayerMotor::mine(); });
  }
  int Team(int world) {
    // -1 while the player's properties are still missing; it matches no team, so the wait in the
    // constructor goes on.
    return m.In(world, [] { return Korvane::PlayerProperties::mine() ? Korvane::PlayerProperties::mine()->teamID() : -1; });
  }
  Korvane::PlayerInventory* Inventory(int world) {
    return Local(world)->gameObject()->GetComponent<Korvane::PlayerInventory>();
  }
  // The pack of `netId` in a world, null when it is gone there.
  DroppedAmmo* Pack(int world, std::uint32_t netId) {
    // The server and the clients keep separate tables of spawned objects, so the lookup depends on
    // the world.
    return m.In(world, [&]() -> DroppedAmmo* {
      engine::NetworkIdentity* identity = world == kServer ? engine::NetworkServer::FindLocalObject(netId)
                                                           : engine::ClientScene::FindLocalObject(netId);
      return identity ? identity->GetComponent<DroppedAmmo>() : nullptr;
    });
  }
  std::uint32_t Drop(engine::Vector3 at, std::uint8_t team, std::uint32_t grenades = 0) {
    return m.In(kServer, [&]() -> std::uint32_t {
      // Two magazines for each weapon. When the manager places no pack the answer is 0, which the
      // tests read as "none".
      DroppedAmmo* pack = DroppedAmmoManager::instance()->SyncDropAmmo(at, team, 2, 2, grenades);
      return pack ? pack->netId() : 0;
    });
  }
  // Refs read in the world they belong to.
  bool Shown(int world, std::uint32_t netId) {
    // The pack must already exist in that world; callers wait for it first, as null is not checked
    // here.
    return m.In(world, [&] { return Pack(world, netId)->content->activeSelf(); });
  }
  bool EverywhereGone(std::uint32_t netId) { return !Pack(kServer, netId) && !Pack(1, netId) && !Pack(2, netId); }
  void Walk(int world, engine::Vector3 to) {
    m.In(world, [&] { Local(world)->transform()->SetPosition(to); });
  }
  // Raw bytes from a client to the server.
  void SendRaw(int world, std::int16_t msgType, const std::vector<std::uint8_t>& body) {
    // Only the framing is done properly. The body goes out as given, past the manager's own
    // request methods, so the server's handler can be shown bytes those would not write.
    m.In(world, [&] {
      engine::NetworkWriter w;
      w.StartMessage(msgType);
      w.WriteBytes(body);
      w.FinishMessage();
      engine::ClientScene::readyConnection()->SendBytes(w.ToArray(), 0);
    });
  }

  std::vector<std::unique_ptr<Arms>> arms_;
  // Comes after arms_, so the worlds are destroyed while the items their players refer to still
  // exist.
  MatchWorlds m;
};

TEST_F(Drops, AKillsPackLiesOnTheGroundAndOnlyTheKillersTeamSeesIt) {
  m.In(kServer, [] { DroppedAmmoManager::DropForKill({5, 1.5f, 5}, 2); });
  std::uint32_t netId = 0;
  // A failed ASSERT leaves only this lambda; netId then stays 0 and the wait below fails.
  m.In(kServer, [&] {
    ASSERT_EQ(DroppedAmmoManager::instance()->droppedAmmos().size(), 1u);
    netId = *DroppedAmmoManager::instance()->droppedAmmos().begin();
  });
  ASSERT_TRUE(m.d.RunUntil([&] { return Pack(1, netId) && Pack(2, netId); }, 30));
  // The kill happened at a height of 1.5, yet the pack lies at the floor's height.
  EXPECT_NEAR(Pack(kServer, netId)->transform()->position().y, 0, 1e-2);
  DroppedAmmo* seen = Pack(2, netId);
  EXPECT_EQ(seen->observableTeam(), 2);
  EXPECT_EQ(seen->primaryClipAmount(), 2u);
  EXPECT_EQ(seen->secondaryClipAmount(), 2u);
  EXPECT_EQ(seen->grenadeAmount(), 0u);
  EXPECT_TRUE(Shown(2, netId));
  // The pack exists on client 1 as well, so the team rule hides it there rather than keeping it
  // from being spawned.
  EXPECT_FALSE(Shown(1, netId));
}

TEST_F(Drops, APackWithGrenadesUsesItsOwnTemplateAndNoGroundWithinReachMeansNoPack) {
  const std::uint32_t grenades = Drop({0, 0.5f, 0}, 1, 1);
  ASSERT_NE(grenades, 0u);
  // Compares the beginning of the name only, so a suffix added to a spawned copy does no harm.
  EXPECT_EQ(Pack(kServer, grenades)->gameObject()->name().find("DroppedGrenade"), 0u);
  EXPECT_NE(Drop({3, 1.9f, 0}, 1), 0u);  // the ground 1.9 m below: within 3 - 1
  EXPECT_EQ(Drop({6, 2.2f, 0}, 1), 0u);  // 2.2 m: out of reach
  // Two of the three drops: the refused one has left no entry in the manager's set.
  m.In(kServer, [] { EXPECT_EQ(DroppedAmmoManager::instance()->droppedAmmos().size(), 2u); });
}

TEST_F(Drops, WalkingInRefillsByMagazinesTimesCapacityAndTheTakenPackGoesEverywhere) {
  const std::uint32_t netId = Drop({8, 0, 8}, 1);
  ASSERT_TRUE(m.d.RunUntil([&] { return Pack(1, netId) != nullptr; }, 30));
  Arms* arms = m.In(1, [] { return ArmsSource::arms.Get(); });
  Korvane::PlayerInventory* inventory = m.In(1, [&] { return Inventory(1); });
  // The starting amounts are checked first, so the sums after the pickup rest on known numbers.
  ASSERT_EQ(m.In(1, [&] { return inventory->GetAmmoAmount(&arms->rifleAmmo); }), 40);
  ASSERT_EQ(m.In(1, [&] { return inventory->GetAmmoAmount(&arms->pistolAmmo); }), 10);
  Walk(1, {8, 0.5f, 8});
  // The walk happens on client 1 only; the pack has to vanish on the server and from there on
  // client 2 too.
  ASSERT_TRUE(m.d.RunUntil([&] { return EverywhereGone(netId); }, 30));
  EXPECT_EQ(m.In(1, [&] { return inventory->GetAmmoAmount(&arms->rifleAmmo); }), 40 + 2 * 30);
  EXPECT_EQ(m.In(1, [&] { return inventory->GetAmmoAmount(&arms->pistolAmmo); }), 10 + 2 * 12);
  m.In(kServer, [] { EXPECT_TRUE(DroppedAmmoManager::instance()->droppedAmmos().empty()); });
}

TEST_F(Drops, APlayerWithEverythingFullWalksThroughWithoutTakingIt) {
  // One grenade is included, so all three kinds have to be full before the player leaves the pack.
  const std::uint32_t netId = Drop({-8, 0, 8}, 1, 1);
  ASSERT_TRUE(m.d.RunUntil([&] { return Pack(1, netId) != nullptr; }, 30));
  m.In(1, [&] {
    Arms* arms = ArmsSource::arms.Get();
    // 1000 lies above each maximum, 200, 50 and 3, so no kind has room left.
    Inventory(1)->SetAmmoAmount(&arms->rifleAmmo, 1000);
    Inventory(1)->SetAmmoAmount(&arms->pistolAmmo, 1000);
    Inventory(1)->SetGrenadeAmount(&arms->grenade, 1000);
  });
  Walk(1, {-8, 0.5f, 8});
  // As many steps as the successful pickup is allowed, so a pack still there was left and is not
  // merely waiting.
  m.Steps(30);
  EXPECT_NE(Pack(kServer, netId), nullptr);
  EXPECT_TRUE(Shown(1, netId));
}

TEST_F(Drops, AClientsDropRequestPlacesAPackAndOneThatDoesNotReadPlacesNone) {
  // The request asks for team 1 with 3 and 1 magazines. The differing numbers would reveal swapped
  // fields in the message.
  m.In(1, [] { DroppedAmmoManager::instance()->RequestDropAmmo({-4, 0.3f, -4}, 1, 3, 1, 0); });
  ASSERT_TRUE(m.d.RunUntil([&] {
    return m.In(kServer, [] { return DroppedAmmoManager::instance()->droppedAmmos().size() == 1; });
  }, 30));
  const std::uint32_t netId = m.In(kServer, [] { return *DroppedAmmoManager::instance()->droppedAmmos().begin(); });
  ASSERT_TRUE(m.d.RunUntil([&] { return Pack(2, netId) != nullptr; }, 30));
  EXPECT_EQ(Pack(2, netId)->primaryClipAmount(), 3u);
  EXPECT_FALSE(Shown(2, netId));

  SendRaw(2, DroppedAmmoManager::kDropMsgType, {1, 2, 3});  // cut short
  // Complete and readable in form, position, team and three amounts, but asking for a million
  // magazines. The count must stay at one after this request too.
  engine::NetworkWriter greedy;
  for (float v : {0.0f, 0.0f, 0.0f}) greedy.Write(v);
  greedy.Write(std::uint8_t{2});
  for (std::uint32_t v : {1000000u, 0u, 0u}) greedy.WritePackedUInt32(v);
  SendRaw(2, DroppedAmmoManager::kDropMsgType, greedy.ToArray());
  m.Steps(10);
  m.In(kServer, [] { EXPECT_EQ(DroppedAmmoManager::instance()->droppedAmmos().size(), 1u); });
}

TEST_F(Drops, ADestroyRequestForAnythingButAPackDoesNothing) {
  const std::uint32_t netId = Drop({2, 0, -6}, 1);
  // An object that does exist on the server but is no pack, so finding the id is not enough to
  // have it destroyed.
  const std::uint32_t manager = m.In(kServer, [] { return Korvane::GameManager::instance()->netId(); });
  engine::NetworkWriter notAPack;
  notAPack.WritePackedUInt32(manager);
  SendRaw(2, DroppedAmmoManager::kDestroyMsgType, notAPack.ToArray());
  engine::NetworkWriter nothing;
  nothing.WritePackedUInt32(4000);
  SendRaw(2, DroppedAmmoManager::kDestroyMsgType, nothing.ToArray());
  m.Steps(10);
  EXPECT_NE(m.Manager(kServer), nullptr);
  EXPECT_NE(Pack(kServer, netId), nullptr);
  // No team test: a client of the other team may take it.
  engine::NetworkWriter take;
  take.WritePackedUInt32(netId);
  SendRaw(2, DroppedAmmoManager::kDestroyMsgType, take.ToArray());
  // By now the pack may already be gone, so the second request must be as harmless as one for an
  // unknown id.
  SendRaw(1, DroppedAmmoManager::kDestroyMsgType, take.ToArray());  // a late second taker
  ASSERT_TRUE(m.d.RunUntil([&] { return EverywhereGone(netId); }, 30));
}

TEST_F(Drops, AnUntouchedPackExpiresAfterTwentySecondsAndARestartClearsThemAll) {
  const std::uint32_t expiring = Drop({20, 0, 20}, 1);
  m.Steps(78, 0.25);  // 19.5 s
  EXPECT_NE(Pack(kServer, expiring), nullptr);
  // Four more quarter seconds make 20.5 s, past the 20 s lifetime that had half a second left.
  m.Steps(4, 0.25);
  ASSERT_TRUE(m.d.RunUntil([&] { return EverywhereGone(expiring); }, 30));

  // One pack for each team, so the restart is seen to clear them regardless of who can see them.
  const std::uint32_t a = Drop({20, 0, -20}, 1);
  const std::uint32_t b = Drop({-20, 0, 20}, 2);
  m.In(kServer, [] { Korvane::GameManager::instance()->SetGameState(Korvane::GameState::Restarting); });
  ASSERT_TRUE(m.d.RunUntil([&] { return EverywhereGone(a) && EverywhereGone(b); }, 30));
}

}  // namespace

namespace {

TEST_F(Drops, AFloodOfDropsStopsAtTheBoundOfPacksLyingAbout) {
  engine::NetworkWriter drop;
  for (float v : {1.0f, 0.5f, 1.0f}) drop.Write(v);
  drop.Write(std::uint8_t{1});
  for (std::uint32_t v : {1u, 1u, 0u}) drop.WritePackedUInt32(v);
  // 300 valid requests against a bound of 256: the last 44 are refused, and no older pack is lost
  // to make room below the bound.
  for (int i = 0; i < 300; ++i) SendRaw(2, DroppedAmmoManager::kDropMsgType, drop.ToArray());
  m.Steps(10);
  m.In(kServer, [] { EXPECT_EQ(DroppedAmmoManager::instance()->droppedAmmos().size(), 256u); });
}

}  // namespace
