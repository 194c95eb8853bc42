// The preset loadouts of computer-driven players: the weighted draw, the random swaps from the
// three pools, the preset's own message form, and the savable weapon record.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "content/items/databases.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"
#include "playerdata/player_inventory_data_list.h"
#include "playerdata/test_items.h"

namespace Korvane {
namespace {

// Members are built in declaration order, so the world is entered before any record is made and
// left only after the records are gone. The item pointers below point into items.database, which
// owns the records, so they stay valid for the whole test.
class LoadoutList : public ::testing::Test {
 protected:
  engine::testing::TestWorld test;
  engine::World::Scope scope{test.world()};
  Testing::TestItems items;

  const GenericWeaponItem* rifle = items.Add<GenericWeaponItem>(200);
  const GenericWeaponItem* smg = items.Add<GenericWeaponItem>(202);
  const WeaponScopeItem* redDot = items.Add<WeaponScopeItem>(100);
  const VestItem* lightVest = items.Add<VestItem>(400);
  const VestItem* heavyVest = items.Add<VestItem>(401);
  const HelmetItem* cap = items.Add<HelmetItem>(410);
  const HelmetItem* ballistic = items.Add<HelmetItem>(411);

  // The readers turn identifiers back into records through this instance; the tests that read
  // depend on it.
  void SetUp() override { ItemDatabase::SetInstance(&items.database); }
  // Runs before the members are destroyed, so the installed pointer never outlives the database.
  void TearDown() override { ItemDatabase::SetInstance(nullptr); }

  // Sets just the weight and the primary weapon; every other slot keeps its default.
  static FakePlayerInventoryData Preset(std::int32_t chance, const WeaponItem* primary) {
    FakePlayerInventoryData data;
    data.chance = chance;
    data.primaryWeapon.weapon = primary;
    return data;
  }
};

// With weights 1 and 3 the running sums are 1 and 4. Draw 0 is below 1 and gives the first entry;
// draws 1, 2 and 3 are not, but are below 4, and give the second. An empty list gives null from
// both calls.
TEST_F(LoadoutList, TheDrawFallsOnTheFirstEntryWhoseRunningWeightExceedsIt) {
  PlayerInventoryDataList list;
  EXPECT_EQ(list.GetRandomInventoryData(), nullptr);
  EXPECT_EQ(list.PickInventoryData(0), nullptr);

  list.fakePlayerInventoryDatas = {Preset(1, rifle), Preset(3, smg)};
  EXPECT_EQ(list.TotalChance(), 4);
  EXPECT_EQ(list.PickInventoryData(0), &list.fakePlayerInventoryDatas[0]);
  for (int r : {1, 2, 3}) EXPECT_EQ(list.PickInventoryData(r), &list.fakePlayerInventoryDatas[1]) << r;

  // Over many draws the weights show: about one in four is the first.
  std::map<const FakePlayerInventoryData*, int> seen;
  // A fixed seed makes the counts repeatable. The expected count is 4000 · 1/4 = 1000 with a
  // standard deviation of about 27, so 150 leaves wide room.
  engine::Random::InitState(7);
  for (int i = 0; i < 4000; ++i) ++seen[list.GetRandomInventoryData()];
  // A null result would show up here as a third key.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[&list.fakePlayerInventoryDatas[0]], 1000, 150);
}

TEST_F(LoadoutList, AllWeightsZeroGiveTheFirstEntry) {
  PlayerInventoryDataList list;
  list.fakePlayerInventoryDatas = {Preset(0, rifle), Preset(0, smg)};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(list.GetRandomInventoryData(), &list.fakePlayerInventoryDatas[0]);
  // A negative weight counts as none.
  list.fakePlayerInventoryDatas = {Preset(-5, rifle), Preset(2, smg)};
  // The running sums are 0 and 2, so no draw can fall on the first entry. Adding -5 as it stands
  // would make the total -3.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(list.GetRandomInventoryData(), &list.fakePlayerInventoryDatas[1]);
}

TEST_F(LoadoutList, RandomizingSwapsOnlyWeaponHelmetAndVestAtTheirRates) {
  PlayerInventoryDataList list;
  WeaponWithAttachments pooled;
  pooled.weapon = smg;
  pooled.weaponAttachments = {redDot};
  list.randomWeapons = {pooled};
  list.randomHelmets = {{ballistic, 2}};
  list.randomVests = {{heavyVest, 3}};
  PlayerInventoryData base;
  base.primaryWeapon.weapon = rifle;
  base.helmet = {cap, 0};
  base.vest = {lightVest, 0};

  struct Case {
    float p;
    double weapon, helmet, vest;  // expected share of draws with the piece swapped
  };
  // Weapon: p + (1-p)·0.75p; helmet: p + (1-p)·0.5p; vest: helmet + (1-p)(1-0.5p)·0.5p.
  const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.3f, 0.3 + 0.7 * 0.225, 0.3 + 0.7 * 0.15, 0.3 + 0.7 * 0.15 + 0.7 * 0.85 * 0.15}};
  // At p = 0.3 the expected shares come to 0.4575 for the weapon, 0.405 for the helmet and about
  // 0.494 for the vest. Over 8000 draws the standard deviation is below 0.006, well inside the
  // 0.025 allowed.
  engine::Random::InitState(11);
  for (const Case& c : cases) {
    list.randomizeInventoryProbability = c.p;
    int weapons = 0, helmets = 0, vests = 0;
    const int n = 8000;
    for (int i = 0; i < n; ++i) {
      // A fresh copy for each draw, since a swap left over from an earlier one would push the
      // shares up.
      PlayerInventoryData data = base;
      list.RandomizePlayerInventoryData(data);
      if (data.primaryWeapon.weapon == smg) {
        ++weapons;
        // The swap takes the whole pooled record, so the sight arrives with the weapon.
        EXPECT_EQ(data.primaryWeapon.weaponAttachments.size(), 1u);
      }
      helmets += data.helmet.item == ballistic;
      vests += data.vest.item == heavyVest;
      EXPECT_EQ(data.secondaryWeapon.weapon, nullptr);
    }
    EXPECT_NEAR(weapons / double(n), c.weapon, 0.025) << c.p;
    EXPECT_NEAR(helmets / double(n), c.helmet, 0.025) << c.p;
    EXPECT_NEAR(vests / double(n), c.vest, 0.025) << c.p;
  }

  // Empty pools give empty pieces when they are drawn.
  PlayerInventoryDataList empty;
  // At probability 1 each of the three pieces is drawn. The base fills all three slots, so the
  // nulls below show that they were overwritten, not left alone.
  empty.randomizeInventoryProbability = 1;
  PlayerInventoryData data = base;
  empty.RandomizePlayerInventoryData(data);
  EXPECT_EQ(data.primaryWeapon.weapon, nullptr);
  EXPECT_EQ(data.helmet.item, nullptr);
  EXPECT_EQ(data.vest.item, nullptr);
}

TEST_F(LoadoutList, APresetAsAMessageCarriesOnlyItsWeight) {
  FakePlayerInventoryData preset = Preset(300, rifle);
  engine::NetworkWriter writer;
  preset.Serialize(writer);
  // The expected body is the packed weight and nothing else: 300 becomes 0xF1 0x3C, since 240 + 60
  // = 300.
  engine::NetworkWriter weightOnly;
  weightOnly.WritePackedUInt32(300);
  EXPECT_EQ(writer.ToArray(), weightOnly.ToArray());
  const auto bytes = writer.ToArray();
  FakePlayerInventoryData read;
  engine::NetworkReader reader(bytes);
  read.Deserialize(reader);
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(read.chance, 300);
  EXPECT_EQ(read.primaryWeapon.weapon, nullptr);

  // Its loadout goes through the loadout form like any other.
  engine::NetworkWriter loadout;
  // The weight is left out here: the bytes equal those of a plain loadout with the same rifle.
  preset.SerializeInventoryData(loadout);
  PlayerInventoryData plain;
  plain.primaryWeapon.weapon = rifle;
  engine::NetworkWriter plainWriter;
  plain.SerializeInventoryData(plainWriter);
  EXPECT_EQ(loadout.ToArray(), plainWriter.ToArray());
}

TEST_F(LoadoutList, TheSavableWeaponRecordKeepsIdentifiersAndResolvesThemBack) {
  PlayerWeaponData saved;
  saved.weaponItem = rifle;
  // The empty entry has no identifier to save, so the saved list holds one element, not two.
  saved.weaponAttachmentItemList = {redDot, nullptr};
  EXPECT_TRUE(saved.Serialize());
  EXPECT_EQ(saved.weaponItemID, 200u);
  EXPECT_EQ(saved.weaponAttachmentItemIDList, (std::vector<std::uint32_t>{100}));

  PlayerWeaponData read;
  read.weaponItemID = 200;
  // Dropped entries leave no gap here, unlike the loadout message, where an unknown attachment
  // stays as an empty entry.
  read.weaponAttachmentItemIDList = {100, 410, 999};  // a helmet and nothing: both dropped
  EXPECT_TRUE(read.Deserialize());
  EXPECT_EQ(read.weaponItem, rifle);
  EXPECT_EQ(read.weaponAttachmentItemList, (std::vector<const WeaponAttachmentItem*>{redDot}));

  PlayerWeaponData notAWeapon;
  // Starts with a weapon already set, so the null below proves that a failed read clears the old
  // pointer. Identifier 410 exists but names a helmet.
  notAWeapon.weaponItem = smg;
  notAWeapon.weaponItemID = 410;
  EXPECT_FALSE(notAWeapon.Deserialize());
  EXPECT_EQ(notAWeapon.weaponItem, nullptr);
}

}  // namespace
}  // namespace Korvane
