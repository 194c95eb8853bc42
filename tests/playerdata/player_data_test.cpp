// The player records' binary forms, byte for byte, and the rules of their parts.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "playerdata/battle_data.h"
#include "playerdata/binary_form.h"
#include "playerdata/player_data.h"
#include "content/items/progression.h"
#include "content/items/weapons.h"
#include "playerdata/test_items.h"

namespace Korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// 2026-01-01 00:00:00 UTC.
const UtcTime kNewYear = UtcTime(std::chrono::seconds(1767225600));

// The values sit on the edges of the packed form: 241 is the first to need two bytes (F1 01) and
// 2288 the first to need three (F9 00 00). The parts already exist in a new record, so they can be
// filled through their pointers at once.
PlayerData SampleRecord() {
  PlayerData record;
  record.UserId = 7;
  record.Username = "ab";
  record.CharacterType = CharacterType::Male;
  record.Country = static_cast<Country>(17);
  record.LevelingData->level = 3;
  record.LevelingData->experience = 75;
  record.InventoryData->items = {{1, 0}, {300, 2}};
  *record.CurrencyData = CurrencyData{1, 241, 2288, 0, 0, 5};
  // The pass is written as the time remaining, not as its end. The expected four zero bytes
  // therefore depend on the clock being past this moment.
  record.VIPSubscriptionData->subscriptionEndTime = kNewYear;  // long expired
  record.RestData->lastOfflineUtcTime = kNewYear;
  record.RestData->stamina = 50;
  return record;
}

TEST(PlayerDataForm, GoldenBytes) {
  const Bytes expected = {
      0x07, 0x00, 0x00, 0x00,                          // UserId
      0x02, 0x00, 'a',  'b',                           // Username
      0x01, 0x11,                                      // character, country
      0x03, 0x4B,                                      // level 3, experience 75
      0x02, 0x01, 0x00, 0xF1, 0x3C, 0x02,              // two items: 1 at 0, 300 at 2
      0x01, 0xF1, 0x01, 0xF9, 0x00, 0x00, 0x00, 0x00, 0x05,  // balances
      0x00, 0x00, 0x00, 0x00,                          // no VIP time left
      0x00, 0x00, 0xF8, 0xB4, 0xC8, 0x48, 0xDE, 0x48,  // last offline, marked UTC
      0x32, 0x00, 0x00, 0x00,                          // stamina 50
  };
  // The last-offline time is a 64-bit count of 100-nanosecond ticks since year 1, low byte first.
  // The UTC mark is added in the top byte, turning 08 into 48.
  EXPECT_EQ(SampleRecord().Serialize(), expected);
}

TEST(PlayerDataForm, ReadsBackWhatItWritesAndReplacesItsParts) {
  PlayerData read;
  const auto oldCurrency = read.CurrencyData;
  read.Deserialize(SampleRecord().Serialize());
  // Reading puts new part objects in place and leaves the old ones untouched. Code that kept a
  // pointer to a part from before the read goes on seeing the old values, here a Coin of 0, and
  // must fetch the part again.
  EXPECT_NE(read.CurrencyData, oldCurrency);
  EXPECT_EQ(oldCurrency->Coin, 0U);
  EXPECT_EQ(read.Username, "ab");
  EXPECT_EQ(read.CurrencyData->Medal, 2288U);
  EXPECT_EQ(read.InventoryData->items, (std::vector<OwnedItemInfo>{{1, 0}, {300, 2}}));
  EXPECT_EQ(read.RestData->lastOfflineUtcTime, kNewYear);
  EXPECT_LE(read.VIPSubscriptionData->GetRemainingTime(), 0s);
  EXPECT_EQ(read.Serialize(), SampleRecord().Serialize());
}

TEST(PlayerDataForm, ANullNameIsWrittenAsAnEmptyString) {
  PlayerData record;
  const Bytes bytes = record.Serialize();
  ASSERT_GE(bytes.size(), 6U);
  // Bytes 4 and 5 are the name's length, right after the four bytes of UserId. A null name is not
  // told apart on the wire, so it comes back as an empty one.
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[5], 0);
  PlayerData read;
  read.Deserialize(bytes);
  EXPECT_EQ(read.Username, "");
}

TEST(PlayerDataForm, ShortOrBrokenBodiesFailInsteadOfReadingPastTheEnd) {
  const Bytes whole = SampleRecord().Serialize();
  // Every proper prefix is tried, so the cut falls inside each field in turn and between fields as
  // well.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    PlayerData read;
    EXPECT_FALSE(read.Deserialize(std::span(whole.data(), size))) << size;
  }
  // An inventory count far beyond the body fails at once rather than reading on.
  Bytes huge = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF};
  PlayerData read;
  EXPECT_FALSE(read.Deserialize(huge));
  // The count here is FB followed by four FF bytes, 4294967295 items. It is refused before
  // anything is stored in the list.
  EXPECT_TRUE(read.InventoryData->items.empty());
}

TEST(PlayerDataForm, TimesOutsideTheClocksRangeAreHeldAtItsEdge) {
  // The smallest tick counts and the largest one that fits under the mark. None is an error: the
  // time is clamped and reading continues, which the stamina behind it confirms.
  for (const std::uint64_t ticks : {std::uint64_t{0}, kTicksMask, std::uint64_t{1}}) {
    engine::NetworkWriter writer;
    writer.Write(static_cast<std::int64_t>(ticks | kUtcKindBit));
    writer.Write(std::int32_t{5});
    engine::NetworkReader reader(writer.AsSpan());
    RestData rest;
    rest.Deserialize(reader);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(rest.stamina, 5);
    const auto year = std::chrono::floor<std::chrono::years>(rest.lastOfflineUtcTime.time_since_epoch()).count();
    // A system clock counting nanoseconds in 64 bits reaches about 292 years either side of 1970,
    // so a clamped time stays within 300 and an overflowed conversion does not pass for a valid
    // one.
    EXPECT_LE(std::abs(year), 300) << ticks;
  }
}

TEST(PlayerDataForm, PushCarriesTheMaskThenTheChosenPartsInBitOrder) {
  const PlayerData record = SampleRecord();
  // Currency (4) and rest (16), with levelling, inventory and VIP left out.
  const Bytes expected = {0x14, 0x01, 0xF1, 0x01, 0xF9, 0x00, 0x00, 0x00, 0x00, 0x05,
                          0x00, 0x00, 0xF8, 0xB4, 0xC8, 0x48, 0xDE, 0x48, 0x32, 0x00, 0x00, 0x00};
  // The first byte is the mask, 4 + 16 = 0x14. Each chosen part then has the same bytes as in the
  // full record, so a receiver needs the mask to know which parts follow.
  EXPECT_EQ(record.SerializeParts(CurrencyPart | RestPart), expected);
  EXPECT_EQ(record.SerializeParts(LevelingPart | InventoryPart),
            (Bytes{0x03, 0x03, 0x4B, 0x02, 0x01, 0x00, 0xF1, 0x3C, 0x02}));
  // An empty choice still sends its mask byte.
  EXPECT_EQ(record.SerializeParts(0), Bytes{0x00});
}

TEST(Leveling, CurveAndGains) {
  EXPECT_EQ(PlayerDefinition::GetNextLevelingExperience(0), 150U);
  EXPECT_EQ(PlayerDefinition::GetNextLevelingExperience(1), 150U);
  EXPECT_EQ(PlayerDefinition::GetNextLevelingExperience(2), 375U);
  EXPECT_EQ(PlayerDefinition::GetNextLevelingExperience(3), 675U);
  EXPECT_EQ(PlayerDefinition::GetNextLevelingExperience(4), 1050U);
  EXPECT_EQ(PlayerDefinition::GetNextLevelingExperience(7), 2100U);

  LevelingData fresh;
  // A new player is at level 1: 600 - 150 reaches level 2 with 450, and 450 - 375 reaches level 3
  // with 75 left.
  fresh.GainExperience(600);
  EXPECT_EQ(fresh.level, 3U);
  EXPECT_EQ(fresh.experience, 75U);

  LevelingData high;
  high.level = 49;
  // 14700 lifts level 49 to 50, the cap. The other 15010 would have paid for one more level, but
  // are discarded.
  high.GainExperience(14700 + 15000 + 10);
  EXPECT_EQ(high.level, 50U);
  EXPECT_EQ(high.experience, 0U);
  // At the cap even the largest gain leaves the experience at 0, so the sum cannot wrap around.
  high.GainExperience(UINT32_MAX);
  EXPECT_EQ(high.level, 50U);
  EXPECT_EQ(high.experience, 0U);
}

TEST(VipPass, ExtendFromNowOrFromTheEnd) {
  VIPSubscriptionData vip;
  vip.subscriptionEndTime = std::chrono::system_clock::now() - 5h;
  // Zero hours is refused and does not revive an expired pass.
  EXPECT_FALSE(vip.Extend(0));
  EXPECT_LE(vip.GetRemainingTime(), 0s);
  EXPECT_TRUE(vip.Extend(24));
  // An expired pass is extended from now, so the five hours since its end are not deducted from
  // the 24. A pass still running is extended from its end, hence 2 + 24 = 26 hours below. The 5
  // seconds allow for the time the test itself takes.
  EXPECT_NEAR(std::chrono::duration<double>(vip.GetRemainingTime()).count(), 24 * 3600.0, 5.0);
  vip.subscriptionEndTime = std::chrono::system_clock::now() + 2h;
  EXPECT_TRUE(vip.Extend(24));
  EXPECT_NEAR(std::chrono::duration<double>(vip.GetRemainingTime()).count(), 26 * 3600.0, 5.0);
}

TEST(VipPass, APeersNonsenseSecondsReadAsNoTime) {
  // Converting NaN or infinity to an integer duration is undefined in C++, so such values have to
  // be caught before the conversion.
  for (const float seconds : {-5.0F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    engine::NetworkWriter writer;
    writer.Write(seconds);
    engine::NetworkReader reader(writer.AsSpan());
    VIPSubscriptionData vip;
    vip.Deserialize(reader);
    EXPECT_LE(vip.GetRemainingTime(), 0s);
  }
}

TEST(Stamina, OfflineRestAndChanges) {
  // A maximum of 50 and half a point of stamina per minute offline.
  const RestRules rules{50, 0.5F};
  struct Case {
    std::int32_t stamina;
    std::chrono::minutes offline;
    std::int32_t expected;
  };
  const Case cases[] = {
      {10, 20min, 20},      // 10 stamina for 20 minutes
      {10, 1000min, 50},    // never above the maximum
      {50, 100000min, 50},  // at the maximum nothing changes
      {70, 100000min, 70},  // above it neither
      {10, -60min, 10},     // a last-offline time in the future adds nothing
      {10, 3min, 11},       // 1.5 is floored
  };
  for (const Case& c : cases) {
    RestData rest(rules);
    rest.stamina = c.stamina;
    // The clock is read again inside the call, so the elapsed time is never shorter than the case
    // states and flooring cannot lose the tenth point of the 20-minute case.
    rest.lastOfflineUtcTime = std::chrono::system_clock::now() - c.offline;
    const auto before = rest.lastOfflineUtcTime;
    rest.ObtainStaminaFromOfflineRest(rules);
    EXPECT_EQ(rest.stamina, c.expected) << c.stamina << " after " << c.offline.count();
    // The rest is granted without moving the last-offline time, so a second call would count the
    // same minutes again unless the caller updates it.
    EXPECT_EQ(rest.lastOfflineUtcTime, before);
  }
  RestData rest(rules);
  EXPECT_EQ(rest.stamina, 50);
  rest.stamina = 30;
  EXPECT_EQ(rest.ChangeStamina(-1000), 0);
  // The new value is returned. It stops at 0 going down but may pass the maximum going up: 0 + 80
  // gives 80 although the rules say 50.
  EXPECT_EQ(rest.ChangeStamina(80), 80);
}

TEST(Inventory, DefaultsAddAndLookUps) {
  InventoryData inventory({5, 6, 5});
  // The constructor takes the list as given, duplicates included, while Fix adds only identifiers
  // not yet owned.
  EXPECT_EQ(inventory.items.size(), 3U);
  InventoryData fixed;
  fixed.Fix({5, 6, 5});
  EXPECT_EQ(fixed.items, (std::vector<OwnedItemInfo>{{5, 0}, {6, 0}}));
  fixed.items[0].itemLevel = 2;
  // Adding an owned item fails and leaves its level alone, so the 2 stays and the 7 is ignored.
  EXPECT_FALSE(fixed.TryAddItem(5, 7));
  EXPECT_EQ(fixed.GetItemLevel(5), 2U);
  // An item that is not owned reads as level 0, the same as an owned one at level 0. Only
  // CheckForItem tells them apart.
  EXPECT_EQ(fixed.GetItemLevel(99), 0U);
  EXPECT_TRUE(fixed.CheckForItem(6, 0));
  EXPECT_FALSE(fixed.CheckForItem(99, 0));
}

// The owned items by kind, as the rules that make computer-driven players sort them, and the
// inventory that owns everything but missions.
TEST(Inventory, ItemListsByKindAndTheFullInventory) {
  Testing::TestItems items;
  const auto* rifle = items.Add<GenericWeaponItem>(1);
  // Add hands out const items, and the weapon type has to change before sorting, since it decides
  // between the primary and the secondary list.
  auto* pistol = const_cast<GenericWeaponItem*>(items.Add<GenericWeaponItem>(2));
  pistol->weaponType = WeaponType::SecondaryWeapon;
  const auto* grenade = items.Add<GrenadeItem>(3);
  const auto* knife = items.Add<MeleeWeaponItem>(4);
  const auto* helmet = items.Add<HelmetItem>(5);
  const auto* vest = items.Add<VestItem>(6);
  const auto* bag = items.Add<BagItem>(7);
  const auto* skin = items.Add<SkinItem>(8);
  const auto* fullSkin = items.Add<FullSkinItem>(9);
  items.Add<EmotionItem>(10);
  items.Add<MissionItem>(11);
  items.Add<MissionConditionItem>(12);
  const auto* secondRifle = items.Add<GenericWeaponItem>(13);

  InventoryData inventory;
  // Wire order, an unknown identifier and an emote among them.
  inventory.items = {{13, 0}, {9, 0}, {10, 0}, {99, 3}, {8, 0}, {7, 0}, {6, 0}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 4}};
  std::vector<const HelmetItem*> helmets;
  std::vector<const VestItem*> vests;
  std::vector<const BagItem*> bags;
  std::vector<const SkinItem*> skins;
  std::vector<const FullSkinItem*> fullSkins;
  std::vector<const WeaponItem*> primaries;
  std::vector<const WeaponItem*> secondaries;
  std::vector<const GrenadeItem*> grenades;
  std::vector<const MeleeWeaponItem*> melees;
  const auto sort = [&] {
    inventory.GetItemList(items.database, helmets, vests, bags, skins, fullSkins, primaries, secondaries, grenades, melees);
  };
  sort();
  // Items keep the inventory's order, not the database's: 13 comes before 1.
  EXPECT_EQ(primaries, (std::vector<const WeaponItem*>{secondRifle, rifle}));
  EXPECT_EQ(secondaries, std::vector<const WeaponItem*>{pistol});
  EXPECT_EQ(grenades, std::vector<const GrenadeItem*>{grenade});
  EXPECT_EQ(melees, std::vector<const MeleeWeaponItem*>{knife});
  EXPECT_EQ(helmets, std::vector<const HelmetItem*>{helmet});
  EXPECT_EQ(vests, std::vector<const VestItem*>{vest});
  EXPECT_EQ(bags, std::vector<const BagItem*>{bag});
  EXPECT_EQ(skins, std::vector<const SkinItem*>{skin});
  EXPECT_EQ(fullSkins, std::vector<const FullSkinItem*>{fullSkin});
  EXPECT_TRUE(inventory.CheckForItem(99, 3)) << "an unknown item stays owned";
  // The lists are appended to, never cleared.
  sort();
  EXPECT_EQ(primaries, (std::vector<const WeaponItem*>{secondRifle, rifle, secondRifle, rifle}));
  EXPECT_EQ(helmets.size(), 2U);

  // Replaces the list instead of extending it. The unknown 99 disappears, item 1 drops from level
  // 4 to 0, and the two mission kinds, 11 and 12, are left out.
  inventory.TempFullInventory(items.database);
  EXPECT_EQ(inventory.items, (std::vector<OwnedItemInfo>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0},
                                                         {9, 0}, {10, 0}, {13, 0}}));
}

TEST(BattleForms, GoldenBytesOfTheRecords) {
  PlayerBattleData battle;
  // An empty name, level 1, no experience, no epic pass and no rewarded levels.
  EXPECT_EQ(battle.Serialize(), (Bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
  battle.Username = "abc";
  battle.LevelingData = {241, 3};
  battle.IsEpicPass = true;
  battle.RewardedLevels = {5, 300};
  EXPECT_EQ(battle.Serialize(), (Bytes{0x03, 0x00, 'a', 'b', 'c', 0xF1, 0x01, 0x03, 0x01, 0x02, 0x05, 0xF1, 0x3C}));

  PlayerBattlePassSeasonData season;
  season.Username = "ab";
  season.LevelingData = {3, 4};
  season.BattlePasses = {{"p", true, {1, 2}}};
  const Bytes seasonBytes = {0x02, 0x00, 'a', 'b', 0x03, 0x04, 0x01, 0x01, 0x00, 'p', 0x01, 0x02, 0x01, 0x02};
  EXPECT_EQ(season.Serialize(), seasonBytes);
  PlayerBattlePassSeasonData read;
  engine::NetworkReader reader(seasonBytes);
  read.Deserialize(reader);
  // Compared through the bytes: reading and writing again must reproduce the input.
  EXPECT_EQ(read.Serialize(), seasonBytes);

  engine::NetworkWriter writer;
  RankedBattleSeasonInfo(7, "s1", 3).Serialize(writer);
  EXPECT_EQ(writer.ToArray(), (Bytes{0x07, 0x02, 0x00, 's', '1', 0x03}));
}

TEST(BattleLeveling, StepsOfTenUpToTwoHundred) {
  PlayerBattleLevelingData data;
  // Each level costs 10, so 25 takes level 1 to 3 with 5 left.
  data.GainExperience(25);
  EXPECT_EQ(data.level, 3U);
  EXPECT_EQ(data.experience, 5U);
  data = {199, 5};
  // 5 + 10 = 15 pays for level 200, and the remaining 5 are dropped because that is the cap.
  data.GainExperience(10);
  EXPECT_EQ(data.level, 200U);
  EXPECT_EQ(data.experience, 0U);
  data = {198, 0};
  data.GainExperience(1000);
  EXPECT_EQ(data.level, 200U);
  data = {199, 4};
  data.ClampBattlePassLevel();
  // Below the cap the clamp leaves the level alone; at 200 it only clears leftover experience.
  EXPECT_EQ(data.level, 199U);
  data = {200, 7};
  data.ClampBattlePassLevel();
  EXPECT_EQ(data.experience, 0U);
}

TEST(BattlePassSeason, InitializeAppendsMissingPassesOnly) {
  PlayerBattlePassSeasonData season;
  season.BattlePasses = {{"epic", true, {}}};
  season.Initialize({"free", "epic"});
  ASSERT_EQ(season.BattlePasses.size(), 2U);
  // The owned pass keeps its place and its purchase, and the missing one goes behind it, although
  // the argument names "free" first.
  EXPECT_EQ(season.BattlePasses[0].Identifier, "epic");
  EXPECT_TRUE(season.BattlePasses[0].Purchased);
  EXPECT_EQ(season.BattlePasses[1].Identifier, "free");
}

}  // namespace
}  // namespace Korvane
