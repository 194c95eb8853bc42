// The formula table of the item records: statistics by level, attachment order and
// unlocks, equipment levels, stamina and rewards by player level, ladder ranks, season
// dates, reward scaling, the packed currency form and lootbox draws.

#include <gtest/gtest.h>

#include <deque>

#include "content/items/databases.h"
#include "engine/core/debug.h"
#include "item_test_support.h"

namespace Korvane {
namespace {

using testing::Add;
using testing::RefTo;

// A draw that answers from a script and records the range it was asked for.
struct ScriptedDraw {
  explicit ScriptedDraw(std::initializer_list<int> script = {}) : answers(script) {}
  std::deque<int> answers;
  std::vector<int> asked;
  // The returned function keeps a pointer to this object, so the object must outlive it. Each call
  // uses up one answer, and the script needs one for every expected draw because front on an empty
  // deque is undefined.
  RandomValueSource source() {
    return [this](int maxValue) {
      asked.push_back(maxValue);
      const int v = answers.front();
      answers.pop_front();
      return v;
    };
  }
};

// ---- guns --------------------------------------------------------------------------------------

class GunFormulas : public ::testing::Test {
 protected:
  // Builds a gun with base damage 30, scope and skin as defaults, and three upgrades that each add
  // 1 damage and 2 PvE levels and unlock one attachment. The database keeps the records, and the
  // raw pointers stay usable while more are added. OnLoaded comes last so that it sees the
  // finished record.
  GunFormulas() {
    gun = &Add<GenericWeaponItem>(db, 1);
    scope = &Add<WeaponScopeItem>(db, 10);
    muzzle = &Add<WeaponMuzzleItem>(db, 11);
    skin = &Add<WeaponSkinItem>(db, 12);
    rail = &Add<WeaponRailItem>(db, 13);
    side = &Add<WeaponSideRailItem>(db, 14);
    unlockA = &Add<WeaponMuzzleItem>(db, 20);
    unlockB = &Add<WeaponRailItem>(db, 21);
    unlockC = &Add<WeaponSideRailItem>(db, 22);
    enhancedX = &Add<WeaponScopeItem>(db, 30);
    enhancedY = &Add<WeaponSkinItem>(db, 31);
    e1 = &Add<EnhancementItem>(db, 40);
    e2 = &Add<EnhancementItem>(db, 41);
    gun->weaponInfo.maxDamage = 30;
    gun->weaponInfo.minDamage = 20;
    gun->weaponInfo.fireRate = 10;
    gun->defaultScope = RefTo(*scope);
    gun->defaultSkin = RefTo(*skin);
    gun->pveLevel = 10;
    // The three unlocks have different classes, and the casts give the braced list a single
    // element type.
    for (auto* unlock : {static_cast<WeaponAttachmentItem*>(unlockA), static_cast<WeaponAttachmentItem*>(unlockB),
                         static_cast<WeaponAttachmentItem*>(unlockC)}) {
      GenericWeaponItem::GenericWeaponUpgradeInfo up;
      up.additionalPveLevel = 2;
      up.accumulatedModifier.delta.damage = 1;
      up.weaponAttachmentItemUnlocks = {RefTo(*unlock), {}};  // an empty unlock slot is skipped
      gun->upgradeInfos.push_back(up);
    }
    // The last two rows are edge cases: a second row for e2 that brings no attachments, and a row
    // without an enhancement. The rail of that last row is allowed only when no enhancement list
    // is passed at all.
    gun->enhancementItemToWeaponAttachments = {
        {RefTo(*e1), {RefTo<WeaponAttachmentItem>(*enhancedX)}},
        {RefTo(*e2), {RefTo<WeaponAttachmentItem>(*enhancedY)}},
        {RefTo(*e2), {}},
        {{}, {RefTo<WeaponAttachmentItem>(*rail)}}};
    gun->OnLoaded();
  }
  // Returns the weapon part and drops the recoil. The attachments are passed as a pointer because
  // the calculation reorders the caller's vector.
  GenericWeaponInfo Info(int level, std::vector<const WeaponAttachmentItem*>* attachments = nullptr) {
    GenericWeaponInfo info;
    WeaponRecoilInfo recoil;
    gun->CalculateGenericWeaponInfo(level, attachments, info, recoil);
    return info;
  }

  ItemDatabase db;
  GenericWeaponItem* gun;
  WeaponScopeItem *scope, *enhancedX;
  WeaponMuzzleItem *muzzle, *unlockA;
  WeaponSkinItem *skin, *enhancedY;
  WeaponRailItem *rail, *unlockB;
  WeaponSideRailItem *side, *unlockC;
  EnhancementItem *e1, *e2;
};

TEST_F(GunFormulas, DamageAndFireRateGrowByTheirFactorPerLevelUpToTheLastUpgrade) {
  // Two empty entries replace the fixture's three, so the +1 damage of each does not mix with the
  // factors. Level 2 then gives 30 * 1.1 * 1.1 = 36.3 damage and 10 * 1.05 * 1.05 = 11.025 fire
  // rate.
  gun->upgradeInfos.assign(2, {});  // two levels that change nothing else
  gun->upgradeDamageMultiplier = 1.1f;
  gun->upgradeFireRateMultiplier = 1.05f;
  const auto info = Info(2);
  EXPECT_NEAR(info.maxDamage, 36.3f, 1e-4);
  EXPECT_NEAR(info.minDamage, 24.2f, 1e-4);
  EXPECT_NEAR(info.fireRate, 11.025f, 1e-4);
  EXPECT_FLOAT_EQ(Info(0).maxDamage, 30);
  // A level the gun has no upgrades for counts as its last one, and a negative one as none.
  EXPECT_NEAR(Info(1000000).maxDamage, 36.3f, 1e-4);
  EXPECT_NEAR(Info(50).fireRate, 11.025f, 1e-4);
  EXPECT_FLOAT_EQ(Info(-3).maxDamage, 30);
  // With no entries the last upgrade is level 0, so even a huge level leaves the base damage of
  // 30.
  gun->upgradeInfos.clear();
  EXPECT_FLOAT_EQ(Info(1000000).maxDamage, 30);
}

TEST_F(GunFormulas, LevelsPastTheLastUpgradeApplyEveryEntryOnce) {
  // Entries add up from the first to the requested level: level 2 gives 30 + 1 + 1 = 32 damage and
  // 10 + 2 + 2 = 14 PvE. Level 5 stops at the third entry with 33 and 16, and upgrading ends at
  // level 3, the number of entries.
  const struct {
    int level;
    float maxDamage;
    int pve;
    bool canUpgrade;
  } cases[] = {{0, 30, 10, true}, {1, 31, 12, true}, {2, 32, 14, true}, {3, 33, 16, false}, {5, 33, 16, false}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(Info(c.level).maxDamage, c.maxDamage) << c.level;
    EXPECT_EQ(gun->GetPveLevel(c.level), c.pve) << c.level;
    EXPECT_EQ(gun->CanUpgrade(c.level), c.canUpgrade) << c.level;
  }
  // Level 5 lies past the last entry too, and the unlocks of all three entries are collected, not
  // only those of the last.
  const auto& allowed = gun->GetAllowedWeaponAttachmentItems(5, nullptr);
  for (const WeaponAttachmentItem* a : {static_cast<const WeaponAttachmentItem*>(unlockA),
                                        static_cast<const WeaponAttachmentItem*>(unlockB),
                                        static_cast<const WeaponAttachmentItem*>(unlockC)})
    EXPECT_TRUE(allowed.contains(a));
}

TEST_F(GunFormulas, AttachmentsContributeInPriorityOrderWhateverOrderTheyCome) {
  // A multiplier is an addition to 1, so 1 doubles and 0.5 gives one and a half times the value.
  // In priority order the damage runs 30, 60, 70, 105; in the order given below it would be 45,
  // 55, 110, so the sort decides the result.
  scope->genericWeaponModifier.multiplier.damage = 1;   // x2
  muzzle->genericWeaponModifier.delta.damage = 10;      // +10
  skin->genericWeaponModifier.multiplier.damage = 0.5;  // x1.5
  std::vector<const WeaponAttachmentItem*> given = {skin, muzzle, nullptr, scope};
  EXPECT_FLOAT_EQ(Info(0, &given).maxDamage, ((30 * 2) + 10) * 1.5f);
  // The caller's own vector has been sorted, with the empty entry moved to the front. Code that
  // depends on the order of its list has to pass a copy.
  EXPECT_EQ(given, (std::vector<const WeaponAttachmentItem*>{nullptr, scope, muzzle, skin}));
}

TEST_F(GunFormulas, ModifiersScaleFirstAndAddRecoilDeltaToRotationsOnly) {
  // The range becomes 10 * 2 + 5 = 25. The end of the damage drop-off has no field of its own here
  // and follows the range modifier: 4 * 2 + 5 = 13.
  GenericWeaponInfoModifier m;
  m.multiplier.recoil = 1;
  m.delta.recoil = 0.5f;
  m.multiplier.fireRange = 1;
  m.delta.fireRange = 5;
  m.multiplier.maxClipCapacity = 7;  // integers are never scaled
  m.delta.maxClipCapacity = 3;
  GenericWeaponInfo info;
  info.fireRange = 10;
  info.damageDropOffEnd = 4;
  info.maxClipCapacity = 30;
  WeaponRecoilInfo recoil;
  recoil.cameraKickUpPosRange = 1;
  recoil.cameraKickUpRot = 1;
  recoil.cameraKickFrontPosRange = 1;
  m.Apply(info, recoil);
  EXPECT_FLOAT_EQ(info.fireRange, 25);
  EXPECT_FLOAT_EQ(info.damageDropOffEnd, 13);
  EXPECT_EQ(info.maxClipCapacity, 33);
  // Position recoil is only scaled, 1 * 2 = 2, while rotation also takes the delta, 1 * 2 + 0.5 =
  // 2.5. The front kick is left out of both and stays 1.
  EXPECT_FLOAT_EQ(recoil.cameraKickUpPosRange, 2);
  EXPECT_FLOAT_EQ(recoil.cameraKickUpRot, 2.5f);
  EXPECT_FLOAT_EQ(recoil.cameraKickFrontPosRange, 1);
}

TEST_F(GunFormulas, AnAbsentEnhancementListAllowsEveryEnhancementAndAnEmptyOneNone) {
  using Set = std::unordered_set<const WeaponAttachmentItem*>;
  // A null pointer means no restriction, an empty list means no enhancements, and a list with a
  // null entry matches nothing, not even the row without an enhancement. Defaults and level
  // unlocks do not depend on this list.
  const std::vector<const EnhancementItem*> none, first = {e1}, unknown = {nullptr};
  EXPECT_EQ(gun->GetAllowedWeaponAttachmentItems(0, nullptr), (Set{scope, skin, enhancedX, enhancedY, rail}));
  EXPECT_EQ(gun->GetAllowedWeaponAttachmentItems(0, &none), (Set{scope, skin}));
  EXPECT_EQ(gun->GetAllowedWeaponAttachmentItems(0, &first), (Set{scope, skin, enhancedX}));
  EXPECT_EQ(gun->GetAllowedWeaponAttachmentItems(1, &unknown), (Set{scope, skin, unlockA}));
  // The same set object every time: a kept result shows the latest call.
  EXPECT_EQ(&gun->GetAllowedWeaponAttachmentItems(0, nullptr), &gun->GetAllowedWeaponAttachmentItems(2, &none));

  // At level 2 the first two unlocks are available, so unlockB stays, and e1 brings enhancedX. The
  // side rail is neither a default nor unlocked nor tied to e1, so it is removed in place while
  // the others keep their order.
  std::vector<const WeaponAttachmentItem*> equipped = {scope, unlockB, enhancedX, side};
  gun->FilterAllowedWeaponAttachments(2, &first, equipped);
  EXPECT_EQ(equipped, (std::vector<const WeaponAttachmentItem*>{scope, unlockB, enhancedX}));
  EXPECT_EQ(gun->GetDefaultWeaponAttachmentItems(), (std::vector<const WeaponAttachmentItem*>{scope, skin}));
}

// ---- equipment --------------------------------------------------------------------------------

TEST(EquipmentFormulas, UpgradesReplaceTheModifierFromLevelOneOn) {
  ItemDatabase db;
  auto& vest = Add<VestItem>(db, 1);
  vest.originalPveLevel = 3;
  vest.originalCharacterAttributesModifier = {0.1f, 5, ""};
  // Entry i holds the state at level i, with armor 10 * i and PvE level 3 + i. An entry replaces
  // the one before it, so level 3 has armor 30 and not the sum of the steps, and level 7 stays at
  // the last entry.
  for (int i = 1; i <= 3; ++i) vest.upgradeInfos.push_back({3 + i, {0.1f, 10 * i, ""}, {}});
  const struct {
    int level, armor, pve;
  } cases[] = {{0, 5, 3}, {1, 10, 4}, {3, 30, 6}, {7, 30, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(vest.GetCharacterAttributesModifier(c.level).armor, c.armor) << c.level;
    EXPECT_EQ(vest.GetPveLevel(c.level), c.pve) << c.level;
  }
  EXPECT_TRUE(vest.CanUpgrade(2));
  EXPECT_FALSE(vest.CanUpgrade(3));
  CharacterAttributes attributes{1, 2};
  // Contribute adds to what is already there: armor 2 plus the 20 of level 2 gives 22.
  vest.Contribute(2, attributes);
  EXPECT_FLOAT_EQ(attributes.movementSpeed, 1.1f);
  EXPECT_EQ(attributes.armor, 22);

  auto& bare = Add<HelmetItem>(db, 2);
  bare.originalCharacterAttributesModifier.armor = 4;
  EXPECT_EQ(bare.GetCharacterAttributesModifier(5).armor, 4);  // no entries: the original
  EXPECT_LT(vest.CompareTo(&bare), 0);
  // A missing partner compares as equal, so a sort gets no defined place for empty entries from
  // this method.
  EXPECT_EQ(vest.CompareTo(nullptr), 0);
}

TEST(EquipmentFormulas, AbilityListsShowPercentagesAndBagExtras) {
  ItemDatabase db;
  auto& bag = Add<BagItem>(db, 1);
  bag.originalPveLevel = 2;
  bag.originalCharacterAttributesModifier = {-0.03f, 7, ""};
  bag.additionalAmmoFactor = 1.5f;
  bag.additionalGrenadeAmount = 2;
  EXPECT_EQ(bag.GetAbilityTitleList(),
            (std::vector<std::string>{"Anti-Infected Strength", "Armor", "Speed", "ExtraAmmo", "ExtraGrenade"}));
  // The three lists run in parallel, so an index means the same ability in each of them. Fractions
  // are shown as percentages, -0.03 as -3 and 1.5 as 150, and their % sign comes from the unit
  // list.
  EXPECT_EQ(bag.GetAbilityValueList(0), (std::vector<std::string>{"2", "7", "-3", "150", "2"}));
  EXPECT_EQ(bag.GetAbilityValueUnitList(), (std::vector<std::string>{"", "", "%", "%", ""}));
  // The two extra lines belong to bags; other equipment shows the three common ones.
  EXPECT_EQ(Add<SkinItem>(db, 2).GetAbilityTitleList().size(), 3u);
}

// ---- levels ----------------------------------------------------------------------------------

TEST(LevelFormulas, StaminaCostFallsWithPlayerLevelAndRoundsHalfToEven) {
  GameLevelDatabase db;
  auto& level = Add<GameLevel>(db, 1);
  // The default cost of 6 falls evenly from player level 1 to level 10, where half of it remains,
  // and stays there for higher levels.
  EXPECT_EQ(level.GetBaseStaminaUsage(1), 6);
  EXPECT_EQ(level.GetBaseStaminaUsage(5), 5);   // 6 * (1 - 0.5 * 4/9) = 4.67
  EXPECT_EQ(level.GetBaseStaminaUsage(10), 3);
  EXPECT_EQ(level.GetBaseStaminaUsage(40), 3);
  level.baseStaminaUsage = 5;
  EXPECT_EQ(level.GetBaseStaminaUsage(10), 2);  // 2.5 to the even 2
  level.baseStaminaUsage = 7;
  EXPECT_EQ(level.GetBaseStaminaUsage(10), 4);  // 3.5 to the even 4

  level.baseStaminaUsage = 6;
  level.staminaUsagePerMinute = 2;
  EXPECT_EQ(level.GetStaminaUsage(1, 600), 26);    // 6 + floor(2 * 10 minutes)
  // The level discount is applied to the sum of base and time cost: half of 6 + 20 is 13.
  EXPECT_EQ(level.GetStaminaUsage(10, 600), 13);   // half of each
  EXPECT_EQ(level.GetStaminaUsage(10, 89), 4);     // 0.5 * (6 + floor(2.97)) = 4
  EXPECT_EQ(level.GetStaminaUsage(1, -60), 6);     // no negative time cost
}

TEST(LevelFormulas, ExperienceAndCurrencyScaleWithStaminaAndLevel) {
  GameLevelDatabase db;
  auto& level = Add<GameLevel>(db, 1);
  level.rewards.expReward = 100;
  level.rewards.battleExpReward = 40;
  level.rewards.currencyReward = {0, 100, 10, 0, 0, 0};
  // The last two arguments are the stamina cost and the stamina actually paid. Paying all of it
  // adds 30 percent, paying 3 of 6 adds 15 percent, and paying nothing leaves the plain 100.
  EXPECT_EQ(level.GetPlayerExperienceGain(1, 6, 6), 130u);  // full stamina bonus
  EXPECT_EQ(level.GetPlayerExperienceGain(1, 6, 3), 115u);
  EXPECT_EQ(level.GetPlayerExperienceGain(1, 6, 0), 100u);
  // At player level 10 a fifth of the reward remains, so 100 becomes 20.
  EXPECT_EQ(level.GetPlayerExperienceGain(10, 6, 0), 20u);  // full degradation
  EXPECT_EQ(level.GetPlayerBattleExperienceGain(1), 40u);
  EXPECT_EQ(level.GetPlayerBattleExperienceGain(2), 0u);

  CurrencyReward r;
  ASSERT_TRUE(level.GetPlayerCurrencyGain(1, 6, 3, r));
  EXPECT_EQ(r.CoinReward, 115u);
  EXPECT_EQ(r.MedalReward, 12u);  // 11.5 to the even 12
  ASSERT_TRUE(level.GetPlayerCurrencyGain(10, 6, 0, r));
  EXPECT_EQ(r.CoinReward, 20u);
  EXPECT_EQ(r.MedalReward, 0u);  // no medals past the degradation end
  // With the flag off, medals are reduced like coins: 10 * 0.2 = 2.
  level.rewards.noMedalWhenLevelExceedDegradation = false;
  ASSERT_TRUE(level.GetPlayerCurrencyGain(10, 6, 0, r));
  EXPECT_EQ(r.MedalReward, 2u);
}

TEST(LevelFormulas, AvailabilityAndLootboxPicks) {
  GameLevelDatabase db;
  StageDatabase stages;
  LootboxDatabase boxes;
  auto& level = Add<GameLevel>(db, 1);
  auto& stage = Add<Stage>(stages, 5);
  auto& box = Add<LootboxPVE>(boxes, 9);
  auto yes = [](const BaseStage&) { return true; };
  auto no = [](const BaseStage&) { return false; };
  EXPECT_TRUE(level.IsAvailable(false, no));  // no triggering stages
  // The empty slot does not count as a completed stage, so the answer still depends on the real
  // one.
  level.triggeringStages = {{}, RefTo<BaseStage>(stage)};
  EXPECT_FALSE(level.IsAvailable(false, no));
  EXPECT_TRUE(level.IsAvailable(false, yes));
  EXPECT_TRUE(level.IsAvailable(true, no));  // a game server plays whatever it is given
  // The game server flag skips the stage check but not this switch, which closes the level for
  // everyone.
  level.available = false;
  EXPECT_FALSE(level.IsAvailable(true, yes));

  // The first pick finds no lootboxes and must return without drawing. The single answer is then
  // still there for the second pick, and the only range recorded is 2, the number of boxes.
  ScriptedDraw draw{0};
  EXPECT_EQ(level.PickLootboxRandomly(draw.source()), nullptr);
  level.rewards.lootboxes = {RefTo(box), RefTo(box)};
  EXPECT_EQ(level.PickLootboxRandomly(draw.source()), &box);
  EXPECT_EQ(draw.asked, std::vector<int>{2});
}

TEST(LevelDatabase, FindsLevelsBySceneAndDifficultyWithFallback) {
  GameLevelDatabase db;
  auto& easy = Add<GameDifficulty>(db, 1, "Easy");
  auto& hard = Add<GameDifficulty>(db, 2, "hard");
  auto& unknown = Add<GameDifficulty>(db, 3, "Extreme");
  // The scene name has to be set before OnLoaded, which cuts it down to the last path component.
  // The index is built from that short name, so Assets/Scenes/Metro and Other/Metro share the key
  // Metro.
  auto level = [&](uint32_t id, const char* scene, GameDifficulty* difficulty) -> GameLevel& {
    auto& l = Add<GameLevel>(db, id);
    l.scene.sceneName = scene;
    if (difficulty) l.gameDifficulty = RefTo(*difficulty);
    l.OnLoaded();
    return l;
  };
  auto& metroEasy = level(10, "Assets/Scenes/Metro", &easy);
  level(11, "Assets/Scenes/Metro", &hard);
  auto& metroHard2 = level(12, "Other/Metro", &hard);  // same key: replaces 11 in its place
  auto& harbor = level(20, "Harbor", nullptr);
  // Built after the last level is added, since the lookups below read the finished index.
  db.BuildLevelIndex();
  EXPECT_EQ(metroEasy.scenePath, "Metro");
  EXPECT_EQ(db.GetGameLevel("Metro"), &metroEasy);
  EXPECT_EQ(db.GetGameLevel("Metro", &hard), &metroHard2);
  EXPECT_EQ(db.GetGameLevel("Metro", &unknown), &metroEasy);  // unknown difficulty: the first
  EXPECT_EQ(db.GetGameLevel("Harbor", nullptr), &harbor);
  EXPECT_EQ(db.GetGameLevel("Nowhere"), nullptr);
  // Record 11 is gone from the scene's list, and its replacement stands in second place rather
  // than at the end.
  EXPECT_EQ(db.GetGameLevels("Metro"), (std::vector<const GameLevel*>{&metroEasy, &metroHard2}));

  // The name key decides the difficulty without regard to case, so both Easy and hard are
  // recognised. Any other name gives an empty result, not a default.
  EXPECT_EQ(easy.GetDifficulty(), Difficulty::EASY);
  EXPECT_EQ(hard.GetDifficulty(), Difficulty::HARD);
  EXPECT_EQ(unknown.GetDifficulty(), std::nullopt);
}

// ---- seasons and ranks ---------------------------------------------------------------------------

TEST(RankedSeason, LadderRanksFor10And100Players) {
  BattleRewardDatabase db;
  auto& season = Add<RankedBattleSeason>(db, 1);
  season.OnLoaded();
  EXPECT_EQ(season.proportionCountThreshold, 14);
  using R = LadderRank;
  // Ten players are below the threshold of 14, so the first seven places get one rank each and the
  // rest are Private. With 100 players a rank covers a share of the field: places 1 to 8 are
  // General, 9 to 15 Colonel, and Private starts at 71.
  const struct {
    uint32_t place, players;
    R rank;
  } cases[] = {
      {1, 10, R::General},   {0, 10, R::General},  {2, 10, R::Colonel},  {3, 10, R::Major},   {4, 10, R::Captain},
      {5, 10, R::Lieutenant}, {6, 10, R::Sergeant}, {7, 10, R::Corporal}, {8, 10, R::Private}, {10, 10, R::Private},
      {1, 100, R::General},  {8, 100, R::General}, {9, 100, R::Colonel}, {15, 100, R::Colonel}, {16, 100, R::Major},
      {70, 100, R::Corporal}, {71, 100, R::Private}, {100, 100, R::Private},
      {0, 100, R::Private},  // place 0 wraps round to the last place
  };
  for (const auto& c : cases) EXPECT_EQ(season.GetLadderRank(c.place, c.players), c.rank) << c.place << "/" << c.players;
  EXPECT_EQ(season.GetLadderRankReward(R::General), &season.generalRankReward);
  EXPECT_EQ(season.GetLadderRankReward(R::Private), &season.privateRankReward);
  EXPECT_EQ(season.GetLadderRankReward(R::Undetermined), nullptr);
  // A number outside the enumeration, such as one read from stored data, gives null instead of
  // some reward.
  EXPECT_EQ(season.GetLadderRankReward(static_cast<R>(42)), nullptr);
}

DateTime At(int y, unsigned m, unsigned d, int hour = 0) {
  return DateTime(std::chrono::sys_days(std::chrono::year(y) / m / d)) + std::chrono::hours(hour);
}

TEST(RankedSeason, SeasonNumbersAndTheirDates) {
  BattleRewardDatabase db;
  auto& season = Add<RankedBattleSeason>(db, 1);
  season.baseSeasonIdentifier = "Ranked";
  season.startTime = {2026, 3, 1};
  // A value the function never returns here, so the check below proves that the output was
  // written.
  int32_t n = 99;
  ASSERT_TRUE(season.GetSeasonNumber(At(2026, 3, 10, 12), n));
  // Seasons count from 0 and last 7 days. March 10 at noon is 9.5 days after the start, so it
  // falls in season 1, which runs from March 8 to March 15.
  EXPECT_EQ(n, 1);
  DateTime start, end;
  season.GetSeasonStartEndTime(1, start, end);
  EXPECT_EQ(start, At(2026, 3, 8));
  EXPECT_EQ(end, At(2026, 3, 15));
  EXPECT_TRUE(season.IsSeasonRunning(At(2026, 3, 10, 12)));
  EXPECT_EQ(season.GetSeasonIdentifier(n), "Ranked_1");
  EXPECT_FALSE(season.GetSeasonNumber(At(2026, 2, 28, 23), n));
  // A time before the first season also overwrites the number, with -1, so callers cannot go on
  // with an old value.
  EXPECT_EQ(n, -1);
  EXPECT_FALSE(season.IsSeasonRunning(At(2026, 2, 28)));

  // A full period is now 9 days. March 9 at 6:00 is 8.25 days in, so the number is still 0
  // although the 7 playing days are over; March 10 begins season 1. A season number alone does not
  // mean that the season is running.
  season.dayInterval = 2;  // 7 days on, 2 off
  ASSERT_TRUE(season.GetSeasonNumber(At(2026, 3, 9, 6), n));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(season.IsSeasonRunning(At(2026, 3, 9, 6)));  // in the gap
  EXPECT_TRUE(season.IsSeasonRunning(At(2026, 3, 10)));
  // A duration of zero gives no season number at all, even though the two days of interval would
  // still make a period.
  season.dayDuration = 0;
  EXPECT_FALSE(season.GetSeasonNumber(At(2026, 3, 10), n));
}

TEST(Dates, InvalidDatesLogAndGiveTheFallbackAndPeriodsClamp) {
  engine::LogCapture logs;
  const DateTime now = At(2030, 1, 2, 3);
  EXPECT_EQ(YearMonthDay(2026, 2, 28).GetDateTime(now), At(2026, 2, 28));
  EXPECT_EQ(YearMonthDay(2026, 2, 30).GetDateTime(now), now);
  EXPECT_TRUE(logs.Contains(engine::LogSeverity::Error, "Failed DateTime: (2026,2,30)"));
  EXPECT_EQ(YearMonthDay(2026, 13, 1).GetDateTime(now), now);

  // The start is raised to the minimum and both hours are kept within 0 to 24. An end before the
  // start is pulled up to it: 8 to 5 becomes 8 to 8, an empty period. A minimum of 30 is itself
  // cut to 24.
  const struct {
    int start, end, min, wantStart, wantEnd;
  } cases[] = {{3, 10, 6, 6, 10}, {8, 5, 6, 8, 8}, {20, 30, 6, 20, 24}, {-2, 4, 0, 0, 4}, {10, 12, 30, 24, 24}};
  for (const auto& c : cases) {
    TimePeriod p{c.start, c.end};
    p.LimitStartHour(c.min);
    EXPECT_EQ(p.startHr, c.wantStart);
    EXPECT_EQ(p.endHr, c.wantEnd);
  }
}

TEST(BattlePasses, LevelRewardsCountFromOneAndPassesResolveByIdentifier) {
  BattleRewardDatabase db;
  auto& pass = Add<BattlePass>(db, 1);
  pass.identifier = "free";
  pass.battleLevelRewards.resize(3);
  auto& later = Add<BattlePass>(db, 2);
  later.identifier = "free";
  auto& season = Add<BattlePassSeason>(db, 3);
  season.seasonIdentifier = "S1";
  season.battlePasses = {RefTo(pass), RefTo(later)};
  season.battleLevelRewards.resize(2);
  season.OnLoaded();
  db.SetupRankedBattleSeasons();
  // Levels count from 1, so level n reads entry n - 1. Level 0 and level 4 of three entries give
  // null instead of reading outside the list.
  EXPECT_EQ(pass.GetBattleLevelReward(0), nullptr);
  EXPECT_EQ(pass.GetBattleLevelReward(1), &pass.battleLevelRewards[0]);
  EXPECT_EQ(pass.GetBattleLevelReward(3), &pass.battleLevelRewards[2]);
  EXPECT_EQ(pass.GetBattleLevelReward(4), nullptr);
  EXPECT_EQ(season.GetBattleLevelReward(-1), nullptr);
  EXPECT_EQ(season.GetBattleLevelReward(2), &season.battleLevelRewards[1]);
  // Both passes are called free, and the one listed later in the season wins.
  EXPECT_EQ(season.GetBattlePass("free"), &later);
  EXPECT_EQ(season.GetBattlePass("charge"), nullptr);
  EXPECT_EQ(db.GetBattlePassSeason("S1"), &season);
  EXPECT_EQ(db.GetBattlePassSeason("S2"), nullptr);
}

// ---- currencies ------------------------------------------------------------------------------

TEST(Currency, RewardsScaleWithHalvesToEvenAndNeverBelowZero) {
  const CurrencyReward r{5, 3, 0, 7, 1, 2};
  EXPECT_EQ(r * 0.5f, (CurrencyReward{2, 2, 0, 4, 0, 1}));  // 2.5, 1.5, 3.5, 0.5, 1
  // The fields are unsigned, so a negative factor has to stop at zero; otherwise it would wrap
  // into huge amounts.
  EXPECT_EQ(r * -1.0f, CurrencyReward{});
  EXPECT_EQ(r * 2.0f, (CurrencyReward{10, 6, 0, 14, 2, 4}));
  EXPECT_EQ(r + r, (CurrencyReward{10, 6, 0, 14, 2, 4}));
  EXPECT_TRUE(CurrencyReward{}.IsZero());
  EXPECT_FALSE(r.IsZero());
  const CurrencyAmount max{0xFFFFFFFFu, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ((max + CurrencyAmount{2, 0, 0, 0, 0, 0, 0}).diamondAmount, 1u);  // wraps
}

TEST(Currency, StaminaShowsAsAPercentageOfTheOfflineMaximum) {
  const CurrencyAmount a{0, 1500, 0, 0, 0, 30, 2};
  EXPECT_EQ(a.GetStaminaPercentage(120), 25);
  // A maximum of 0 gives 0 percent instead of a division by zero.
  EXPECT_EQ(a.GetStaminaPercentage(0), 0);
  // The list carries three of the seven fields, and stamina appears in it as the percentage, 30 of
  // 120, not as the raw amount.
  EXPECT_EQ(a.GetAllAmount(120), (std::vector<std::string>{"1500", "25", "2"}));
  EXPECT_TRUE(CurrencyAmount{}.IsZero());
}

TEST(Currency, PackedFormPutsEachFieldInFieldOrder) {
  engine::NetworkWriter w;
  CurrencyAmount{0, 300, 0, 0, 0, 0, 0}.Serialize(w);
  // A value up to 240 takes one byte. For 300 the first byte is 241 + (300 - 240) / 256 = 241 and
  // the second is the remainder, 60.
  EXPECT_EQ(w.ToArray(), (std::vector<uint8_t>{0, 241, 60, 0, 0, 0, 0, 0}));

  // The values sit on the edges of the length steps: 240 is the last in one byte, 2287 the last in
  // two, 2288 and 67823 the first and last in three. From 67824 on, the first byte gives the
  // length and the value follows with its lowest byte first.
  const CurrencyAmount amount{240, 2287, 2288, 67823, 67824, 16777216, 4294967295u};
  w.SeekZero();
  amount.Serialize(w);
  EXPECT_EQ(w.ToArray(), (std::vector<uint8_t>{240, 248, 255, 249, 0, 0, 249, 255, 255, 250, 0xF0, 0x08, 0x01, 251, 0, 0,
                                               0, 1, 251, 255, 255, 255, 255}));
  const auto bytes = w.ToArray();
  engine::NetworkReader r(bytes);
  EXPECT_EQ(CurrencyAmount::Deserialize(r), amount);
  EXPECT_FALSE(r.Failed());

  const CurrencyReward reward{1, 2, 3, 4, 5, 300};
  // The writer is used again from the start. The 7 bytes of the reward replace the 23 of the
  // amount, and the check shows that nothing of the longer form is left behind.
  w.SeekZero();
  reward.Serialize(w);
  EXPECT_EQ(w.ToArray(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 241, 60}));
  const auto rewardBytes = w.ToArray();
  engine::NetworkReader rr(rewardBytes);
  EXPECT_EQ(CurrencyReward::Deserialize(rr), reward);

  // A truncated form fails the reader instead of reading past it.
  const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 10);
  // Ten bytes end just after the 250 that opens the fifth field, so its three value bytes are
  // missing.
  engine::NetworkReader tr(truncated);
  CurrencyAmount::Deserialize(tr);
  EXPECT_TRUE(tr.Failed());
}

// ---- lootboxes -------------------------------------------------------------------------------

TEST(Lootboxes, PveDrawsCoverZeroToTheSumWithTheFirstTakingZero) {
  ItemDatabase items;
  LootboxDatabase db;
  auto& box = Add<LootboxPVE>(db, 1);
  // The fourth value is the weight, here 1 for each entry. The sum is 3 and the draw is asked for
  // 4 values. The first entry whose running sum reaches the drawn number is taken: 0 and 1 give
  // the first, 2 the second, 3 the third.
  box.items = {{LootBoxRewardType::SilverCoin, {}, 10, 1, 0},
               {LootBoxRewardType::Steel, {}, 2, 1, 0},
               {LootBoxRewardType::Copper, {}, 3, 1, 0}};
  const struct {
    int draw, index;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
  for (const auto& c : cases) {
    ScriptedDraw draw{c.draw};
    const LootboxPVEItem* picked = nullptr;
    EXPECT_EQ(box.PickRandomly(draw.source(), nullptr, picked), c.index);
    EXPECT_EQ(picked, &box.items[static_cast<std::size_t>(c.index)]);
    EXPECT_EQ(draw.asked, std::vector<int>{4});  // 0 .. 3, both ends
  }
}

TEST(Lootboxes, PveExclusionsRemoveOwnedItemsOnly) {
  ItemDatabase items;
  auto& skinA = Add<WeaponSkinItem>(items, 50);
  auto& skinB = Add<WeaponSkinItem>(items, 51);
  LootboxDatabase db;
  auto& box = Add<LootboxPVE>(db, 1);
  box.items = {{LootBoxRewardType::Item, RefTo<ItemSystem::Item>(skinA), 1, 3, 0},
               {LootBoxRewardType::Item, RefTo<ItemSystem::Item>(skinB), 1, 3, 0}};
  // Starts out non-null so that the check for null shows the failed pick clearing it.
  const LootboxPVEItem* picked = &box.items[0];
  ScriptedDraw unused;
  const std::vector<uint32_t> all = {50, 51}, first = {50}, empty;
  // With both items owned no candidate is left, and the method returns -1 before it draws, which
  // is why the empty script is enough.
  EXPECT_EQ(box.PickRandomly(unused.source(), &all, picked), -1);
  EXPECT_EQ(picked, nullptr);
  EXPECT_TRUE(unused.asked.empty());
  ScriptedDraw draw{0, 6};
  // Without item 50 one candidate of weight 3 remains, so the range is 4. The returned index 0
  // counts candidates and not box entries, while the pointer names entry 1 of the box; use the
  // pointer to find the reward.
  EXPECT_EQ(box.PickRandomly(draw.source(), &first, picked), 0);  // index among the candidates
  EXPECT_EQ(picked, &box.items[1]);
  EXPECT_EQ(box.PickRandomly(draw.source(), &empty, picked), 1);
  EXPECT_EQ(draw.asked, (std::vector<int>{4, 7}));
  LootboxPVE emptyBox;
  // The script is used up by now, so this also relies on an empty box not drawing.
  EXPECT_EQ(emptyBox.PickRandomly(draw.source(), nullptr, picked), -1);
}

TEST(Lootboxes, AdsDrawsCoverZeroToBelowTheSumAmongEligibleRecords) {
  ItemDatabase items;
  auto& skin = Add<WeaponSkinItem>(items, 50);
  LootboxDatabase db;
  auto& a = Add<LootboxAds>(db, 1);
  a.chance = 5;
  auto& excluded = Add<LootboxAds>(db, 2);
  excluded.chance = 100;
  // The flag takes the record out before the weights are added up. Its 100 would otherwise make
  // the range 110 instead of 10.
  excluded.excludedFromRandomAdsReward = true;
  auto& b = Add<LootboxAds>(db, 3);
  b.chance = 5;
  b.rewardType = LootBoxRewardType::Item;
  b.item = RefTo<ItemSystem::Item>(skin);
  for (int r = 0; r < 10; ++r) {
    ScriptedDraw draw{r};
    // Unlike the PvE box, the range here is the sum itself, so the draws run from 0 to 9. The
    // running sum is compared in the same way: a takes 0 to 5 and b takes 6 to 9, although their
    // weights are equal.
    EXPECT_EQ(db.GetRandomLootboxAds(nullptr, draw.source()), r <= 5 ? &a : &b) << r;
    EXPECT_EQ(draw.asked, std::vector<int>{10});
  }
  const std::vector<uint32_t> owned = {50};
  ScriptedDraw draw{4};
  // Owning item 50 removes b, so only the weight 5 of a is left as the range.
  EXPECT_EQ(db.GetRandomLootboxAds(&owned, draw.source()), &a);
  EXPECT_EQ(draw.asked, std::vector<int>{5});
  a.excludedFromRandomAdsReward = true;
  // Now b is owned and the others are flagged, so no record is eligible. The result is null and no
  // answer is taken from the used-up script.
  EXPECT_EQ(db.GetRandomLootboxAds(&owned, draw.source()), nullptr);
  // The database's own source draws in range.
  a.excludedFromRandomAdsReward = false;
  // The draws are random here, so the test checks only that each of them lands on a record.
  for (int i = 0; i < 20; ++i) EXPECT_NE(db.GetRandomLootboxAds(nullptr), nullptr);
}

// ---- effects ---------------------------------------------------------------------------------

TEST(Sounds, EntryIndexesClampIntoTheList) {
  EffectDatabase db;
  auto& sound = Add<SoundItem>(db, 1);
  EXPECT_EQ(sound.GetAudio(0), nullptr);
  // Once the list has entries, an index below 0 gives the first and one past the end gives the
  // last. Null is left for the empty list, so callers still have to check for it.
  sound.audioList.resize(3);
  EXPECT_EQ(sound.GetAudioCount(), 3);
  EXPECT_EQ(sound.GetAudio(-3), &sound.audioList[0]);
  EXPECT_EQ(sound.GetAudio(1), &sound.audioList[1]);
  EXPECT_EQ(sound.GetAudio(7), &sound.audioList[2]);
}

}  // namespace
}  // namespace Korvane
