// The gun a player's equipment mounts is the gun that fires: over a server and two clients,
// A's inventory mounts the rifle from the game's bundles, A's trigger fires it through the
// player's shooting, the server's own mounted copy computes the damage, and a reload moves
// rounds from A's carried ammunition into the magazine as the inventory counts them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "character/equipment/equipment_support.h"
#include "character/equipment/player_inventory.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/bundle_test_support.h"
#include "road_support.h"
#include "weapon_support.h"
#include "combat/install.h"

namespace Korvane::combattest {
namespace {

constexpr std::uint32_t kEquippedRifle = 200;  // an automatic rifle of data/
constexpr float kRange = 20;                     // from A to B

const GenericWeaponItem* EquippedRifle() {
  return dynamic_cast<const GenericWeaponItem*>(equipment_test::DataContent().itemDatabase.GetItemByID(kEquippedRifle));
}

using equipment_test::TestEquipmentSource;

class EquippedWeaponRoad : public CombatRoad {
 protected:
  EquippedWeaponRoad() {
    // The soldier carries the rifle's proxy in its gun holder and the player's inventory.
    dressSoldier_ = [](engine::GameObject* soldier) {
      auto* holder = engine::GameObject::Create("Weapons");
      holder->transform()->SetParent(soldier->transform(), false);
      auto* proxyObject = engine::GameObject::Create("RifleProxy");
      proxyObject->transform()->SetParent(holder->transform(), false);
      auto* proxy = proxyObject->AddComponent<CharacterWeaponProxy>();
      proxy->weaponIdentityID = kEquippedRifle;
      proxy->assetInBundle.assetBundleName = "character/weapons";
      proxy->assetInBundle.assetName = EquippedRifle()->itemNameKey;
      soldier->AddComponent<TestEquipmentSource>();
      soldier->AddComponent<CharacterAttributesHandler>();
      soldier->AddComponent<PlayerInventory>()->weaponInventoryTransform = engine::Ref<engine::Transform>(holder->transform());
      soldier->AddComponent<TestTrigger>();
    };
  }

  void SetUp() override {
    Korvane::combat::RegisterTypes();
    rifle_ = EquippedRifle();
    ASSERT_NE(rifle_, nullptr);
    CombatRoad::SetUp();
    if (HasFatalFailure()) return;
    std::map<std::string, std::string> tree;
    equipment_test::AddDataFolder(tree, "character/weapons");
    site_ = std::filesystem::temp_directory_path() / ("korvane-equipped-road-" + std::to_string(::getpid()));
    const auto site = bundletest::PackTree(site_, tree);
    for (int w : {kServer, kClientA, kClientB}) {
      In(w, [&] {
        equipment_test::DataContent().Install();
        engine::Time::SetFixedDeltaTime(kStep);
        engine::StreamingAssets::SetPath(site.parent_path().string());
        AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
        AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
      });
      auto init = In(w, [] { return AssetBundles::AssetBundleManager::Initialize(); });
      ASSERT_TRUE(Pump([&] { return init->isDone(); }));
      auto open = In(w, [] { return AssetBundles::AssetBundleManager::LoadAssetBundle("character/weapons"); });
      ASSERT_TRUE(Pump([&] { return open->isDone(); }));
      ASSERT_FALSE(open->isError());
      In(w, [&] {
        Place(On(w, NetId(kClientA)).soldier, 1, {0, 0, 0});
        Place(On(w, NetId(kClientB)).soldier, 2, {0.3f, 0, kRange});
        GiveBody(On(w, NetId(kClientB))->gameObject(), BodyPart::Chest, {8, 8, 1});
      });
    }
    // A's loadout, on the processes that run A's gun.
    for (int w : {kServer, kClientA}) {
      In(w, [&] {
        TestSoldier* a = On(w, NetId(kClientA)).soldier;
        auto* source = a->GetComponent<TestEquipmentSource>();
        source->loadout.primaryWeapon.weapon = rifle_;
        source->dealer = a;
        source->receiver = a;
        a->GetComponent<TestDealingHandler>()->useWeapon = true;
        auto* inventory = a->GetComponent<PlayerInventory>();
        inventory->ResetAmmo();
        inventory->ApplyWeaponSwitch(true);
      });
      ASSERT_TRUE(Pump([&] { return In(w, [&] { return GunOfA(w) != nullptr; }); })) << w;
    }
    In(kClientA, [&] {
      engine::NetworkIdentity* a = Own(kClientA)->networkIdentity();
      ViewDownZ(a, kRange);
    });
  }
  void TearDown() override {
    In(kClientA, [] { SetLocalShotViewSource(nullptr); });
    CombatRoad::TearDown();
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  static void Place(TestSoldier* s, std::int8_t team, engine::Vector3 at) {
    ASSERT_NE(s, nullptr);
    s->team = team;
    s->transform()->SetPosition(at);
    s->aimTarget = {0.3f, 1.5f, kRange};
  }
  CharacterWeapon* GunOfA(int w) { return CurrentWeaponOf(*On(w, NetId(kClientA)).soldier); }
  PlayerInventory* InventoryOfA(int w) { return On(w, NetId(kClientA))->GetComponent<PlayerInventory>(); }
  void HoldA(bool held) {
    for (int w : {kServer, kClientA, kClientB})
      In(w, [&] { On(w, NetId(kClientA))->GetComponent<TestTrigger>()->held = held; });
  }

  const GenericWeaponItem* rifle_ = nullptr;
  std::filesystem::path site_;
};

TEST_P(EquippedWeaponRoad, TheMountedRifleFiresAndReloadsFromTheCarriedAmmunition) {
  // The mounted gun is the player's gun of the rifle, drawing on the inventory's rounds.
  for (int w : {kServer, kClientA}) {
    In(w, [&] {
      auto* gun = dynamic_cast<PlayerGenericWeapon*>(GunOfA(w));
      ASSERT_NE(gun, nullptr) << w;
      EXPECT_EQ(gun->GetIdentity(), rifle_) << w;
      EXPECT_EQ(gun->ammoInventory(), InventoryOfA(w)) << w;
    });
  }
  const AmmoItem* ammo = rifle_->ammo.get();
  ASSERT_NE(ammo, nullptr);
  const int carried = In(kClientA, [&] { return InventoryOfA(kClientA)->GetAmmoAmount(ammo); });
  ASSERT_GT(carried, 0) << "the loadout's rifle comes with rounds";
  const std::int32_t magazine = In(kClientA, [&] { return GunOfA(kClientA)->GetMaxClipCapacity(); });
  ASSERT_EQ(In(kClientA, [&] { return GunOfA(kClientA)->GetCurrentClipCapacity(); }), magazine);

  In(kServer, [&] { ServerSoldier(kClientB).health()->SetHealth(100000); });
  Settle();
  HoldA(true);
  for (int i = 0; i < 25; ++i) d_.Step();
  HoldA(false);
  Settle(30);

  const int shots = In(kClientA, [&] { return Own(kClientA)->shotsFired; });
  ASSERT_GT(shots, 0);
  ASSERT_LT(shots, magazine);
  EXPECT_EQ(In(kClientA, [&] { return GunOfA(kClientA)->GetCurrentClipCapacity(); }), magazine - shots);
  EXPECT_EQ(In(kClientA, [&] { return InventoryOfA(kClientA)->GetAmmoAmount(ammo); }), carried)
      << "firing spends the magazine only";
  // Every traced hit reached the server, which dealt its own rifle's damage.
  const auto traced = In(kClientA, [&] { return Own(kClientA)->traced.size(); });
  EXPECT_GT(traced, 0u);
  EXPECT_LT(ServerHealth(kClientB), 100000u);
  EXPECT_EQ(BadMessages(kClientA), 0);

  // The reload moves carried rounds into the magazine (all it lacks, or one for a gun loaded
  // round by round), and the player's record counts it.
  In(kClientA, [&] { GunOfA(kClientA)->Reload(); });
  const int moved = std::min(rifle_->weaponInfo.reloadType == ReloadType::Increment ? 1 : shots, carried);
  EXPECT_EQ(In(kClientA, [&] { return GunOfA(kClientA)->GetCurrentClipCapacity(); }), magazine - shots + moved);
  EXPECT_EQ(In(kClientA, [&] { return InventoryOfA(kClientA)->GetAmmoAmount(ammo); }), carried - moved);
  EXPECT_EQ(In(kClientA, [&] { return Own(kClientA)->GetComponent<TestEquipmentSource>()->reloads; }), 1);
}

INSTANTIATE_TEST_SUITE_P(Memory, EquippedWeaponRoad, ::testing::Values(RoadCase{"Memory", false, false}), RoadName);

}  // namespace
}  // namespace Korvane::combattest
