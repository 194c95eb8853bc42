// The hub character's dressing on the content of data/: the worn pieces and the loadout's
// primary gun, hung on the body; the gun holder keeps its stored pose when no worn piece
// offers a mounting point for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "character/equipment/equipment_support.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/bundle_test_support.h"
#include "engine/testing/driver.h"
#include "safezone/safezone_player_equipment_handler.h"
#include "combat/install.h"

namespace Korvane {
namespace {

// SetUp packs three data folders into bundles and opens them, then Dress builds a soldier whose
// handler loads its pieces from those bundles. The order matters: items, component types and open
// bundles must all be in place before a handler starts loading.
class SafeZoneEquipment : public ::testing::Test {
 protected:
  void SetUp() override {
    equipment_test::DataContent().Install();
    Korvane::combat::RegisterTypes();  // the content's gun templates carry the weapon code's gun component
    // All three folders go into one tree, so a single packing run yields one site that holds every
    // bundle.
    std::map<std::string, std::string> tree;
    for (const char* folder : {"character/equipment", "character/weapons", "character/melee"})
      equipment_test::AddDataFolder(tree, folder);
    const auto site = bundletest::PackTree(d.dataPath() / "site", tree);
    engine::StreamingAssets::SetPath(site.parent_path().string());
    // The loading mode and the base address are set before Initialize, which starts from them. The
    // streaming path is the site's parent folder, while the address is the site itself.
    AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
    auto init = AssetBundles::AssetBundleManager::Initialize();
    // Loading finishes over several steps, so the driver is run until the operation reports that
    // it is done.
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }));
    for (const char* bundle : {"character/equipment", "character/weapons", "character/melee"}) {
      auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(bundle);
      ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }));
      ASSERT_FALSE(open->isError()) << bundle;
    }
  }

  // Every gun and melee weapon of the database gets a proxy entry of identifier, bundle and asset
  // name, so a loadout may name any of them. The callback fills in the loadout through a source
  // component on the handler's own object.
  SafeZonePlayerEquipmentHandler* Dress(const std::function<void(PlayerInventoryData&)>& loadout) {
    std::vector<equipment_test::GunProxy> guns, melee;
    for (const WeaponItem* gun : ItemDatabase::instance()->GetItemsOfType<WeaponItem>())
      guns.push_back({gun->GetID(), "character/weapons", gun->itemNameKey});
    for (const MeleeWeaponItem* item : ItemDatabase::instance()->GetItemsOfType<MeleeWeaponItem>())
      melee.push_back({item->GetID(), "character/melee", item->itemNameKey});
    return equipment_test::MakeSoldier<SafeZonePlayerEquipmentHandler>(
        rig, guns, {melee}, [&](SafeZonePlayerEquipmentHandler& h) {
          auto* source = h.gameObject()->AddComponent<equipment_test::TestEquipmentSource>();
          loadout(source->loadout);
          // The three offsets differ and the rotation is not the identity, so a swapped axis or a
          // default pose would fail the check.
          h.weaponMountingPointLocalPosition = {0.1f, 0.2f, -0.3f};
          h.weaponMountingPointLocalRotation = engine::Quaternion::Euler(0, 90, 0);
        });
  }

  // The driver is declared before the rig, so it is constructed first and destroyed last.
  engine::testing::Driver d;
  equipment_test::Rig rig;
};

TEST_F(SafeZoneEquipment, TheLoadoutsPrimaryGunHangsOnTheBodyAtTheStoredPoseWithoutAMountingPoint) {
  SafeZonePlayerEquipmentHandler* handler = Dress([](PlayerInventoryData& loadout) {
    loadout.primaryWeapon.weapon = equipment_test::DataItem<WeaponItem>(201);
    loadout.secondaryWeapon.weapon = equipment_test::DataItem<WeaponItem>(211);
    loadout.helmet = {equipment_test::DataItem<HelmetItem>(410), 0};
  });
  // Waiting for started() as well matters: the two loading flags could also read false before any
  // loading has begun.
  ASSERT_TRUE(d.RunUntil(
      [&] { return handler->started() && !handler->isLoadingEquipment() && !handler->isLoadingWeapon(); }));
  ASSERT_NE(handler->currentWeaponProxy(), nullptr);
  EXPECT_EQ(handler->currentWeaponProxy()->GetID(), 201u) << "the primary gun, not the secondary";
  // The helmet is the only worn piece; the guns are not counted among the equipment.
  EXPECT_EQ(handler->currentEquipments().size(), 1u);
  EXPECT_EQ(handler->unequippedWeaponMountingPoint(), nullptr) << "the cap offers no mounting point";

  engine::Transform* holder = handler->weaponInventoryProxyTransform();
  ASSERT_NE(holder, nullptr);
  // The holder is moved away first, so the checks below pass only if the update really writes the
  // stored pose back.
  holder->SetLocalPosition({5, 5, 5});
  handler->UpdateUnequippedWeaponMountingPoint();
  EXPECT_NEAR((holder->localPosition() - engine::Vector3{0.1f, 0.2f, -0.3f}).magnitude(), 0, 1e-5);
  EXPECT_NEAR(engine::Quaternion::Angle(holder->localRotation(), engine::Quaternion::Euler(0, 90, 0)), 0, 1e-2);
  EXPECT_EQ(holder->parent(), rig.spine) << "on the body";
}

}  // namespace
}  // namespace Korvane
