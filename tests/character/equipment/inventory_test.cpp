// The soldier's carried counts (ammunition and grenades with the bag's extras), reloads,
// and the gun choice that observers receive as one keyframe byte.

#include <gtest/gtest.h>

#include "character/equipment/equipment_support.h"
#include "character/equipment/player_inventory.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/net_worlds.h"
#include "playerdata/test_items.h"

namespace {

using namespace Korvane;

using equipment_test::TestEquipmentSource;

// These tests check what a soldier carries and which gun it has chosen, both on one machine and
// between networked worlds. The fixture keeps one set of item records, and each test may alter
// them and then create a soldier whose starting counts come from them. Amounts are changed through
// the inventory's own calls and read back, so clamping, refusals and reload bookkeeping show up as
// plain numbers. The later tests turn the gun choice into a keyframe byte, apply keyframes in and
// out of order, and finally let a server's choice travel to a client's copy.
class InventoryCounts : public ::testing::Test {
 protected:
  // The records are kept through non-const pointers so that a test can alter a limit or a factor
  // between soldiers. The base figures, 90 rounds of at most 200 and 2 grenades of at most 3, are
  // what the expected values in the case tables are worked out from.
  InventoryCounts() {
    ammo = const_cast<AmmoItem*>(items.Add<AmmoItem>(1));
    ammo->maxAmount = 200;
    gun = const_cast<GenericWeaponItem*>(items.Add<GenericWeaponItem>(2));
    gun->initialAmmoAmount = 90;
    gun->ammo = {1, ammo};
    grenade = const_cast<GrenadeItem*>(items.Add<GrenadeItem>(3));
    grenade->defaultAmount = 2;
    grenade->maxAmount = 3;
    bag = const_cast<BagItem*>(items.Add<BagItem>(4));
  }
  // A soldier under this process's authority carrying the gun, the grenade and, when
  // withBag, the bag; started (its counts reset) after one frame.
  PlayerInventory* Soldier(bool withBag) {
    auto* go = engine::GameObject::Create("Soldier");
    // Each call points source at the newest soldier's record, so a reload count read after the
    // call starts from zero and belongs to that soldier alone.
    source = go->AddComponent<TestEquipmentSource>();
    // The loadout has to be complete before the frame below runs, because the starting counts are
    // taken from it then.
    source->loadout.primaryWeapon.weapon = gun;
    source->loadout.grenade = grenade;
    if (withBag) source->loadout.bag = {bag, 0};
    auto* inventory = go->AddComponent<PlayerInventory>();
    d.Step();
    return inventory;
  }
  engine::testing::Driver d;
  Testing::TestItems items;
  AmmoItem* ammo = nullptr;
  GenericWeaponItem* gun = nullptr;
  GrenadeItem* grenade = nullptr;
  BagItem* bag = nullptr;
  TestEquipmentSource* source = nullptr;
};

TEST_F(InventoryCounts, BagRaisesStartingAmmunitionAndCapacity) {
  struct Case {
    bool withBag;
    float ammoFactor;
    int maxAmount;
    int start;
    int capacity;
  };
  // A bag multiplies both figures by one plus its factor: with 0.5, 90 rounds become 135 and the
  // limit of 200 becomes 300; with 1.2 they become 198 and 440. A maxAmount of zero or below means
  // no limit of its own, which leaves 32767, the largest signed 16-bit value, with or without a
  // bag.
  const Case cases[] = {
      {false, 0, 200, 90, 200}, {true, 0.5f, 200, 135, 300}, {true, 1.2f, 200, 198, 440},
      {true, 0.5f, 0, 135, 32767}, {false, 0, -1, 90, 32767},
  };
  for (const Case& c : cases) {
    // The shared records are altered before the soldier is made, since its starting counts are
    // worked out from them in its first frame.
    bag->additionalAmmoFactor = c.ammoFactor;
    ammo->maxAmount = c.maxAmount;
    PlayerInventory* inventory = Soldier(c.withBag);
    EXPECT_EQ(inventory->GetAmmoAmount(ammo), c.start) << c.ammoFactor;
    // The amount is far above every capacity in the table, so the value read back is the clamp
    // itself.
    inventory->SetAmmoAmount(ammo, 1000000);
    EXPECT_EQ(inventory->GetAmmoAmount(ammo), c.capacity) << c.ammoFactor;
    EXPECT_FALSE(inventory->AmmoAmountChange(ammo, 1)) << "full: a pick-up is refused";
    // Taking one round from a full stock succeeds, which shows that the refusal above comes from
    // the limit and not from the kind of ammunition.
    EXPECT_TRUE(inventory->AmmoAmountChange(ammo, -1));
  }
}

TEST_F(InventoryCounts, BagAddsGrenadesToTheStartAndMultipliesTheCapacity) {
  struct Case {
    bool withBag;
    int extra;
    int maxAmount;
    int start;
    int capacity;
  };
  // The bag's extra is added to the start but multiplies the limit by one plus itself: with an
  // extra of 2, the start is 2 + 2 = 4 and the limit is 3 * 3 = 9. A maxAmount of 0 again gives
  // 32767.
  const Case cases[] = {
      {false, 0, 3, 2, 3}, {true, 1, 3, 3, 6}, {true, 2, 3, 4, 9}, {true, 1, 0, 3, 32767},
  };
  for (const Case& c : cases) {
    bag->additionalGrenadeAmount = c.extra;
    grenade->maxAmount = c.maxAmount;
    PlayerInventory* inventory = Soldier(c.withBag);
    EXPECT_EQ(inventory->GetCurrentGrenadeAmount(), c.start) << c.extra;
    // Grenades are added one at a time until one is refused, so the final amount is the capacity.
    // The bound of 40000 lies above 32767 and ends the loop even if no refusal comes.
    while (inventory->GrenadeAmountChange(grenade, 1) && inventory->GetGrenadeAmount(grenade) < 40000) {
    }
    EXPECT_EQ(inventory->GetGrenadeAmount(grenade), c.capacity) << c.extra;
  }
}

TEST_F(InventoryCounts, ReloadsTakeWhatIsCarried) {
  struct Case {
    const char* name;
    int carried;
    int current;
    int max;
    int increment;  // below 0: fill
    int magazine;
    int carriedAfter;
    int reloads;
  };
  // A fill moves the smaller of the free space and the carried rounds: 5 of 30 with 100 carried
  // takes 25 and leaves 75, while with 10 carried it stops at 15. An increment is also held to the
  // free space, so 5 into a magazine at 4 of 6 moves only 2. With nothing carried no reload is
  // recorded, yet a reload that moves no rounds is recorded as long as some are carried.
  const Case cases[] = {
      {"nothing carried", 0, 5, 30, -1, 5, 0, 0},
      {"fill from plenty", 100, 5, 30, -1, 30, 75, 1},
      {"fill short", 10, 5, 30, -1, 15, 0, 1},
      {"fill exactly", 25, 5, 30, -1, 30, 0, 1},
      {"fill a full magazine", 50, 30, 30, -1, 30, 50, 1},
      {"increment one", 10, 4, 6, 1, 5, 9, 1},
      {"increment beyond the space", 10, 4, 6, 5, 6, 8, 1},
      {"increment nothing", 10, 4, 6, 0, 4, 10, 1},
  };
  for (const Case& c : cases) {
    PlayerInventory* inventory = Soldier(false);
    inventory->SetAmmoAmount(ammo, c.carried);
    // Both calls return the new magazine count and take the moved rounds from the carried amount
    // themselves.
    const int magazine = c.increment < 0 ? inventory->ReloadFill(ammo, c.current, c.max)
                                         : inventory->ReloadIncrement(ammo, c.current, c.max, c.increment);
    EXPECT_EQ(magazine, c.magazine) << c.name;
    EXPECT_EQ(inventory->GetAmmoAmount(ammo), c.carriedAfter) << c.name;
    EXPECT_EQ(source->reloads, c.reloads) << c.name;
  }
}

TEST_F(InventoryCounts, ChangesWithoutAKindOrAnEntry) {
  PlayerInventory* inventory = Soldier(false);
  const auto* other = items.Add<AmmoItem>(10);
  EXPECT_FALSE(inventory->AmmoAmountChange(nullptr, 5));
  EXPECT_FALSE(inventory->AmmoAmountChange(ammo, 0));
  // A kind the soldier has no entry for counts as zero, and taking from it is accepted but stays
  // at zero instead of going negative.
  EXPECT_TRUE(inventory->AmmoAmountChange(other, -5));
  EXPECT_EQ(inventory->GetAmmoAmount(other), 0);
  const auto* otherGrenade = items.Add<GrenadeItem>(11);
  EXPECT_TRUE(inventory->GrenadeAmountChange(otherGrenade, 1)) << "no entry: accepted, nothing stored";
  EXPECT_EQ(inventory->GetGrenadeAmount(otherGrenade), 0);
  EXPECT_FALSE(inventory->GrenadeAmountChange(nullptr, 1));
  // Taking 10 from the 2 carried is accepted and stops at zero.
  EXPECT_TRUE(inventory->GrenadeAmountChange(grenade, -10));
  EXPECT_EQ(inventory->GetGrenadeAmount(grenade), 0);
}

TEST_F(InventoryCounts, WithoutAGrenadeEveryGrenadeQueryIsZero) {
  grenade = nullptr;
  // This soldier gets no equipment source, so the inventory has no loadout to find a grenade in.
  auto* go = engine::GameObject::Create("Soldier");
  auto* inventory = go->AddComponent<PlayerInventory>();
  d.Step();
  EXPECT_EQ(inventory->GetCurrentGrenadeItem(), nullptr);
  EXPECT_EQ(inventory->GetCurrentGrenadeAmount(), 0);
}

TEST_F(InventoryCounts, RespawnRestoresTheStartingCounts) {
  PlayerInventory* inventory = Soldier(false);
  inventory->SetAmmoAmount(ammo, 3);
  // Ammunition, grenades and the chosen gun are all moved off their starting values first, so that
  // each check below depends on the respawn.
  inventory->GrenadeAmountChange(grenade, -2);
  inventory->targetWeaponType = WeaponType::SecondaryWeapon;
  inventory->OnRespawn();
  EXPECT_EQ(inventory->GetAmmoAmount(ammo), 90);
  EXPECT_EQ(inventory->GetCurrentGrenadeAmount(), 2);
  EXPECT_EQ(inventory->targetWeaponType, WeaponType::PrimaryWeapon);
}

// ---- the weapon choice on the wire -----------------------------------------------------------

std::vector<std::uint8_t> KeyframeBytes(WeaponType current, WeaponType target) {
  PlayerInventoryKeyframe keyframe;
  keyframe.currentWeaponType = current;
  keyframe.targetWeaponType = target;
  engine::NetworkWriter writer;
  keyframe.Serialize(writer);
  return writer.ToArray();
}

TEST(InventoryKeyframe, OneByteOfTwoBits) {
  using W = WeaponType;
  // Bit 0 holds the current gun and bit 1 the target gun, and a set bit means the secondary one.
  EXPECT_EQ(KeyframeBytes(W::PrimaryWeapon, W::PrimaryWeapon), std::vector<std::uint8_t>{0x00});
  EXPECT_EQ(KeyframeBytes(W::SecondaryWeapon, W::PrimaryWeapon), std::vector<std::uint8_t>{0x01});
  EXPECT_EQ(KeyframeBytes(W::PrimaryWeapon, W::SecondaryWeapon), std::vector<std::uint8_t>{0x02});
  EXPECT_EQ(KeyframeBytes(W::SecondaryWeapon, W::SecondaryWeapon), std::vector<std::uint8_t>{0x03});
  // All three bytes have bit 1 set, so the target is the secondary gun each time while bit 0
  // decides the current one. 0xFE also sets the six upper bits, which must not affect the result.
  for (std::uint8_t byte : {0x02, 0x03, 0xFE}) {
    std::vector<std::uint8_t> bytes{byte};
    engine::NetworkReader reader(bytes);
    PlayerInventoryKeyframe keyframe;
    keyframe.Deserialize(reader);
    EXPECT_EQ(keyframe.currentWeaponType, (byte & 1) ? W::SecondaryWeapon : W::PrimaryWeapon) << int(byte);
    EXPECT_EQ(keyframe.targetWeaponType, W::SecondaryWeapon) << int(byte);
  }
}

TEST(InventoryKeyframe, OnlyANewerKeyframeIsApplied) {
  engine::testing::Driver d;
  auto* inventory = engine::GameObject::Create("Soldier")->AddComponent<PlayerInventory>();
  PlayerInventoryKeyframe newer, older, next;
  newer.localKeyframeID = 5;
  newer.targetWeaponType = WeaponType::SecondaryWeapon;
  older.localKeyframeID = 3;
  older.currentWeaponType = WeaponType::SecondaryWeapon;
  inventory->ApplyKeyframePlayback(&newer, nullptr, 0, 0);
  // Keyframe 3 arrives after 5 and must be dropped; had it been applied, the current gun would
  // read as secondary below.
  inventory->ApplyKeyframePlayback(&older, nullptr, 0, 0);
  inventory->ApplyKeyframePlayback(&newer, nullptr, 0, 0);
  EXPECT_EQ(inventory->currentLocalKeyframeID(), 5u);
  EXPECT_EQ(inventory->syncCurrentWeaponType, WeaponType::PrimaryWeapon);
  EXPECT_EQ(inventory->syncTargetWeaponType, WeaponType::SecondaryWeapon);
  next.localKeyframeID = 6;
  next.currentWeaponType = WeaponType::SecondaryWeapon;
  next.targetWeaponType = WeaponType::SecondaryWeapon;
  // The second keyframe is judged by its own ID: 3 is stale and skipped, but 6 is newer than 5 and
  // takes effect in the same call.
  inventory->ApplyKeyframePlayback(&older, &next, 0, 0);
  EXPECT_EQ(inventory->currentLocalKeyframeID(), 6u);
  EXPECT_EQ(inventory->syncCurrentWeaponType, WeaponType::SecondaryWeapon);
}

// Plays an observer's copy back, as the soldier's motor does.
class InventoryPlaybackStandIn final : public engine::Behaviour {
  KORVANE_TYPE(InventoryPlaybackStandIn, engine::Behaviour, "EquipmentTestInventoryPlayback")

 protected:
  void Update() override {
    auto* handler = GetComponent<QeSynchronization::KeyframeSynchronizationHandler>();
    // Only a copy without authority is played back; the side with authority is where the choice is
    // made, so it has nothing to replay.
    if (handler && !handler->hasAuthority()) handler->UpdatePlayback(engine::Time::deltaTime(), false);
  }
};

TEST(InventoryReplication, ObserversReceiveTheWeaponChoice) {
  replication_test::NetWorlds net{1, [](int) {
                                     auto* go = engine::GameObject::Create("Soldier");
                                     go->AddComponent<engine::NetworkIdentity>();
                                     go->AddComponent<PlayerInventory>();
                                     go->AddComponent<QeSynchronization::KeyframeSynchronizationHandler>();
                                     go->AddComponent<InventoryPlaybackStandIn>();
                                     return go;
                                   },
                                  false};
  ASSERT_TRUE(net.StartServer());
  net.Connect(1);
  ASSERT_TRUE(net.WaitReady(1));
  engine::GameObject* soldier = net.Spawn();
  const std::uint32_t netId = soldier->GetComponent<engine::NetworkIdentity>()->netId();
  auto* owner = soldier->GetComponent<PlayerInventory>();
  net.Steps(1);  // the start step picks the primary gun
  // Set only after the start step, which would otherwise put the choice back to the primary gun.
  owner->targetWeaponType = WeaponType::SecondaryWeapon;
  // Delivery and playback take a number of frames, so the worlds are stepped until the client's
  // copy exists and shows the new target.
  ASSERT_TRUE(net.d.RunUntil([&] {
    auto* copy = net.On<PlayerInventory>(1, netId);
    return copy && copy->syncTargetWeaponType == WeaponType::SecondaryWeapon;
  }));
  auto* copy = net.On<PlayerInventory>(1, netId);
  // Only the target was changed on the server, so the current gun must still be the primary one:
  // the two travel independently.
  EXPECT_EQ(copy->syncCurrentWeaponType, WeaponType::PrimaryWeapon);
  EXPECT_GT(copy->currentLocalKeyframeID(), 0u);
  // Authority is asked with the client's world current, and world 0 is made current again before
  // the server's soldier is changed.
  net.d.MakeCurrent(1);
  EXPECT_FALSE(copy->hasAuthority());
  net.d.MakeCurrent(0);
  owner->currentWeaponType = WeaponType::SecondaryWeapon;
  ASSERT_TRUE(net.d.RunUntil([&] { return copy->syncCurrentWeaponType == WeaponType::SecondaryWeapon; }));
}

}  // namespace
