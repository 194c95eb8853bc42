/*
 * Describes the progression content as item classes and plain records whose default values apply
 * where a document leaves a field out of the object's setup. Items refer to one another through
 * typed references: levels to stages and lootboxes, missions to conditions and stages, seasons to
 * passes, and the battle settings to the current seasons. Loading fills the fields through
 * ReadFields, and OnLoaded then derives lookup data from them. The rule methods are const and take
 * the player's level, stamina or the time as arguments, so no player state is kept here.
 */
#pragma once
// Where and when players fight and what they earn: levels with their balance factors and
// rewards, difficulties, stages, missions and hints, battle passes and their seasons,
// ranked seasons with ladder ranks, and the documents naming the current seasons and the
// mission limits.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "content/items/currency.h"
#include "content/items/item.h"
#include "content/items/lootbox.h"
#include "engine/math/color.h"
#include "masterserver/net/ladder_rank.h"

namespace Korvane {

// ---- dates -----------------------------------------------------------------------------------

// A point in time to the second, in the time kind the caller works in (the season rules
// compare dates of one kind only).
using DateTime = std::chrono::sys_seconds;

struct YearMonthDay {
  int32_t year = 2019;
  int32_t month = 1;
  int32_t day = 1;
  YearMonthDay() = default;
  YearMonthDay(int32_t y, int32_t m, int32_t d) : year(y), month(m), day(d) {}
  // Midnight of the date; an invalid date logs "Failed DateTime: (y,m,d)" and gives `now`.
  DateTime GetDateTime(DateTime now) const;
  // The same, with the system clock's present as the fallback.
  DateTime GetDateTime() const;
};

// Hours of a day, with 24 as its end; the default covers the whole day.
struct TimePeriod {
  int32_t startHr = 0;
  int32_t endHr = 24;
  // Changes the period in place and never lets it end before it starts; a limit behind the end
  // leaves a period of no length.
  void LimitStartHour(int32_t minStartHr);
};

struct AvailablePeriod {
  std::vector<TimePeriod> timePeriods;
};

// ---- stages ----------------------------------------------------------------------------------

class Stage;
// Declared ahead because BaseStage holds references to both of its own subclasses.
class TutorialStage;

enum class StageType { OneTime, Repeatable };

class BaseStage : public ItemSystem::Item {
  KORVANE_ITEM_KIND(BaseStage, "Korvane.BaseStage")
  StageType stageType = StageType::OneTime;
  std::vector<ItemSystem::ItemRef<Stage>> requiredFinishedStages;
  std::vector<ItemSystem::ItemRef<TutorialStage>> requiredFinishedTutorialStages;
  void ReadFields(ObjectReader& r) override;
};
class Stage final : public BaseStage {
  KORVANE_ITEM_KIND(Stage, "Korvane.Stage")
};
// Adds no field to BaseStage. Its separate kind keeps references to tutorial stages apart from
// references to ordinary ones, as in the two lists of BaseStage.
class TutorialStage final : public BaseStage {
  KORVANE_ITEM_KIND(TutorialStage, "Korvane.TutorialStage")
};

// ---- levels ----------------------------------------------------------------------------------

enum class Difficulty { EASY, NORMAL, HARD };

class GameDifficulty final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(GameDifficulty, "Korvane.GameDifficulty")
  // The Difficulty whose name is the upper-cased name term; none when it names none.
  std::optional<Difficulty> GetDifficulty() const;
};

struct SceneLinker {
  std::string sceneName;
  std::string assetBundleName;
};

// What a finished level pays before the player's level and stamina are taken into account. One
// pair of start and end levels governs experience, currency and medals alike, so moving it shifts
// them all; battle experience looks at the start level alone.
struct GameLevelRewards {
  uint32_t expReward = 0;
  uint32_t battleExpReward = 0;
  uint32_t expDegradationStartLevel = 1;
  uint32_t expDegradationEndLevel = 10;
  // The factor left at the end level, not the part taken away: 0.2 means a fifth of the reward
  // remains. Between the two levels the factor falls in a straight line from 1. The same holds for
  // the currency factor below.
  float maxExpDegradation = 0.2f;
  float maxCoinGoldDegradtion = 0.2f;
  bool noMedalWhenLevelExceedDegradation = true;
  CurrencyReward currencyReward;
  // The extra share at full stamina cover: 0.3 raises the reward by up to 30 percent, and by 15
  // percent when the player has half the stamina the level uses.
  float staminaGameEndExpExtraBonus = 0.3f;
  float staminaGameEndCurrencyExtraBonus = 0.3f;
  // The draw is by position, so listing a lootbox twice doubles its chance.
  std::vector<ItemSystem::ItemRef<LootboxPVE>> lootboxes;
};

// One playable level: where it takes place, who may enter, what it costs and what it pays. The
// methods read the fields without changing them; only loading writes them. GetStaminaUsage gives
// the cost, and the gain methods take a stamina usage as an argument instead of working it out, so
// the caller decides which cost the bonus is measured against.
class GameLevel final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(GameLevel, "Korvane.GameLevel")
  bool available = true;
  bool canBeTutorial = false;
  std::string displayName;
  std::string levelNameInUI;
  std::string scenePath;  // derived: the scene name after its last "/"
  SceneLinker scene;
  int32_t chapter = 0;
  int32_t level = 0;
  bool isBossExist = false;
  int32_t duration = 600;
  ItemSystem::ItemRef<GameDifficulty> gameDifficulty;
  // The level and factor fields from here to bossDamageFactor are carried as plain values; no
  // method of this class combines them.
  int32_t trashPveLevel = 0;
  int32_t bossPveLevel = 0;
  int32_t maxDamageAdvantageLevel = 5;
  float damageAdvantageMultiplier = 1.25f;
  int32_t maxDamageDisadvantageLevel = 5;
  float damageDisadvantageMultiplier = 0.5f;
  int32_t maxDefenceAdvantageLevel = 5;
  float damageReceivingAdvantageMultiplier = 0.75f;
  int32_t maxDefenceDisadvantageLevel = 5;
  float damageReceivingDisadvantageMultiplier = 1.25f;
  bool allowPaidRespawn = true;
  CurrencyAmount paidRespawnFee{10, 0, 0, 0, 0, 0, 0};
  bool isRaid = false;
  float additionalTrashHealthFactorPerPlayer = 0.4f;
  float additionalBossHealthFactorPerPlayer = 0.6f;
  float trashHealthFactor = 1;
  float trashDamageTakingMultiplierFactor = 1;
  float trashDamageFactor = 1;
  float bossHealthFactor = 1;
  float bossDamageTakingMultiplierFactor = 1;
  float bossDamageFactor = 1;
  int32_t baseStaminaUsage = 6;
  // Added per minute played, counted in whole points; 0 makes the cost independent of time.
  float staminaUsagePerMinute = 0;
  // Up to this level the full cost applies, and from the end level on the reduced one. This range
  // is separate from the one in rewards, so cost and reward can fade over different levels.
  uint32_t staminaUsageDegradationStartLevel = 1;
  uint32_t staminaUsageDegradationEndLevel = 10;
  // The share of the cost that remains at the end level: 0.5 halves it.
  float maxStaminaUsageDegradation = 0.5f;
  GameLevelRewards rewards;
  // Any one available stage opens the level, and an empty list leaves it open to everyone. Game
  // servers do not consult the list.
  std::vector<ItemSystem::ItemRef<BaseStage>> triggeringStages;
  ItemSystem::ItemRef<BaseStage> stageToComplete;
  std::vector<std::string> missionToProgress;
  std::string dialogStartName;
  std::string dialogEndName;
  ItemSystem::BundleAssetReference dialogPrefabProxy;
  bool playCutsceneBeforeLoad = false;
  float playCutsceneProbability = 1;
  std::string videoClipCutsceneResourcePath;
  bool playCutsceneAfterFinish = false;
  bool isVideoCutsceneAfterFinish = false;
  std::string stageCutscene;

  // isGameServer: the process is a spawned game server. stageAvailable: the client's stage
  // manager's answer for one triggering stage.
  bool IsAvailable(bool isGameServer, const std::function<bool(const BaseStage&)>& stageAvailable) const;
  // Equals GetStaminaUsage with no time spent.
  int32_t GetBaseStaminaUsage(uint32_t playerLevel) const;
  // timeSpent in seconds.
  int32_t GetStaminaUsage(uint32_t playerLevel, float timeSpent) const;
  // playerStamina counts only in relation to staminaUsage: having more than the level uses earns
  // no further bonus. The result stays within 0 and the largest uint32_t.
  uint32_t GetPlayerExperienceGain(uint32_t playerLevel, int32_t staminaUsage, int32_t playerStamina) const;
  uint32_t GetPlayerBattleExperienceGain(uint32_t playerLevel) const;
  // Replaces the content of reward rather than adding to it, so a caller that sums several gains
  // needs a fresh object for each.
  bool GetPlayerCurrencyGain(uint32_t playerLevel, int32_t staminaUsage, int32_t playerStamina,
                             CurrencyReward& reward) const;
  // Null when there are no lootboxes, else one at a uniform index.
  const LootboxPVE* PickLootboxRandomly(const RandomValueSource& random) const;

  void ReadFields(ObjectReader& r) override;
  // Derives scenePath, so it must run after scene has been read, and again whenever scene changes.
  void OnLoaded() override;
};

// ---- missions --------------------------------------------------------------------------------

// A condition a mission asks of the player; the player's mission state (filled by the
// player-data services) says how far each one is.
class MissionConditionItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(MissionConditionItem, "Korvane.MissionConditionItem")
  // The event name that advances the condition, and how many of them fulfil it.
  std::string conditionType;
  int32_t targetAmount = 1;
  void ReadFields(ObjectReader& r) override;
  // The target as a count; a negative one is 0.
  uint32_t maxProgression() const { return targetAmount > 0 ? static_cast<uint32_t>(targetAmount) : 0; }
  // The item's description with every "{maxProgression}" replaced by the target.
  std::string description() const override;
};

enum class MissionType { Daily, OneTime, Repeatable };

struct MissionReward {
  uint32_t experienceReward = 0;
  uint32_t battleExperienceReward = 0;
  CurrencyReward currencyReward;
};

class MissionItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(MissionItem, "Korvane.MissionItem")
  MissionType missionType = MissionType::Daily;
  bool isAvailable = true;
  bool isServerAuthoritative = true;
  bool isTutorial = false;
  bool isCancelable = true;
  bool isMain = false;
  uint32_t diamondNeeded = 0;
  std::vector<ItemSystem::ItemRef<MissionConditionItem>> missionConditions;
  std::vector<MissionReward> missionRewards;
  std::vector<ItemSystem::ItemRef<Stage>> stagesToComplete;
  std::vector<ItemSystem::ItemRef<TutorialStage>> tutorialStagesToComplete;
  std::vector<ItemSystem::ItemRef<Stage>> stagesToClear;
  bool allowImmediateCompleting = false;
  CurrencyAmount immediateCompletingCost;
  // Signed, unlike the player levels passed to GameLevel. Comparing the default -1 directly with a
  // uint32_t would turn it into 4294967295, so convert the level before comparing.
  int32_t requiredMinLevel = -1;
  int32_t requiredMaxLevel = -1;
  std::vector<ItemSystem::ItemRef<MissionItem>> requiredCompletenessOfOtherMissions;
  std::vector<ItemSystem::ItemRef<Stage>> requiredCompletenessOfStages;
  std::vector<ItemSystem::ItemRef<TutorialStage>> requiredCompletenessOfTutorialStages;
  std::vector<ItemSystem::ItemRef<Stage>> excludedCompletenessOfStages;
  void ReadFields(ObjectReader& r) override;
};

enum class SafeZoneTargetId { Mission, Clan, PVP, PVE, Gear, None, PVE_RAID };

class HintMissionItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(HintMissionItem, "Korvane.HintMissionItem")
  SafeZoneTargetId targetNavigation = SafeZoneTargetId::Mission;
  ItemSystem::ItemRef<MissionItem> targetMission;
  engine::Color textColor{0, 1, 0, 1};
  void ReadFields(ObjectReader& r) override;
};

struct MissionTriggeringCondition {
  std::vector<ItemSystem::ItemRef<MissionItem>> missions;
  int32_t requiredMinLevel = -1;
  int32_t requiredMaxLevel = -1;
  std::vector<ItemSystem::ItemRef<MissionItem>> requiredCompletenessOfOtherMissions;
};

struct MissionTriggeringConditions : SettingsDocument<MissionTriggeringConditions> {
  std::vector<MissionTriggeringCondition> missionTriggeringConditions;
};

struct MissionSettings : SettingsDocument<MissionSettings> {
  int32_t dailyMissionLimitPerDay = 8;
};

// ---- battle passes and seasons -----------------------------------------------------------------

enum class BattlePassType { Free, Charge };
enum class BattleRewardType { Military, Epic };
// Shared with the market document, whose items use it as well; a change to the values reaches
// both.
enum class TargetCustomer { BothMaleAndFemale, MaleOnly, FemaleOnly };

struct BattleLevelRewardItem {
  TargetCustomer targetCustomer = TargetCustomer::BothMaleAndFemale;
  ItemSystem::ItemRef<ItemSystem::Item> item;
  bool hidden = false;
  bool enableCompensation = false;
  CurrencyAmount compensation;
};

struct BattleLevelRewardCotent {
  ItemSystem::BundleAssetReference maleBanner;
  ItemSystem::BundleAssetReference femaleBanner;
  std::vector<BattleLevelRewardItem> items;
  CurrencyAmount currencyAmount;
};

struct BattleLevelReward {
  BattleLevelRewardCotent content;
  BattleRewardType rewardType = BattleRewardType::Military;
};

// Entry level - 1 of the list; null below 1 or past the list.
const BattleLevelReward* BattleLevelRewardAt(const std::vector<BattleLevelReward>& list, int32_t level);

class BattlePass final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(BattlePass, "Korvane.BattlePass")
  std::string identifier;
  BattlePassType type = BattlePassType::Free;
  std::vector<BattleLevelReward> battleLevelRewards;
  // Levels count from 1, so level 1 is the first entry. The pointer leads into battleLevelRewards
  // and holds until that list changes.
  const BattleLevelReward* GetBattleLevelReward(int32_t level) const { return BattleLevelRewardAt(battleLevelRewards, level); }
  void ReadFields(ObjectReader& r) override;
};

class BattlePassSeason final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(BattlePassSeason, "Korvane.BattlePassSeason")
  std::string seasonIdentifier;
  bool showDaysLeft = false;
  YearMonthDay endDay;
  std::vector<ItemSystem::ItemRef<BattlePass>> battlePasses;
  // The season's own rewards, separate from the lists of its passes; both are looked up by level
  // in the same way.
  std::vector<BattleLevelReward> battleLevelRewards;

  const BattleLevelReward* GetBattleLevelReward(int32_t level) const { return BattleLevelRewardAt(battleLevelRewards, level); }
  // Null when no pass of this season carries the identifier, or before OnLoaded has filled the
  // lookup.
  const BattlePass* GetBattlePass(const std::string& identifier) const;
  void ReadFields(ObjectReader& r) override;
  void OnLoaded() override;

 private:
  // Does not own the passes; the pointers come from the references in battlePasses. A change to
  // that list, or to a pass's identifier, needs OnLoaded again before the lookup agrees with it.
  std::unordered_map<std::string, const BattlePass*> battlePassesDict;
};

using LadderRank = Vessik::MasterServer::LadderRank;

struct LadderRankRewardItem {
  ItemSystem::ItemRef<ItemSystem::Item> item;
  bool enableCompensation = false;
  CurrencyAmount compensation;
};
struct LadderRankRewardCotent {
  std::vector<LadderRankRewardItem> items;
  CurrencyAmount currencyAmount;
};
struct LadderRankReward {
  LadderRankRewardCotent content;
};

// A ranked season that repeats in a fixed cycle of dayDuration days of play and dayInterval days
// of pause, counted from startTime with number 0 first. A time is turned into a number, the number
// into bounds and an identifier, so one record describes the whole series. The ladder part maps a
// player's place to a rank and the rank to its reward.
class RankedBattleSeason final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(RankedBattleSeason, "Korvane.RankedBattleSeason")
  std::string baseSeasonIdentifier;
  uint32_t arenaTicketCost = 0;
  // Plays no part in GetSeasonNumber or IsSeasonRunning, which work with whole days and the
  // season's bounds.
  AvailablePeriod period;
  YearMonthDay startTime;
  // 0 switches the seasons off: GetSeasonNumber then fails and none is running.
  uint32_t dayDuration = 7;
  // Days of pause after a season; with 0 the next one starts the moment the last one ends.
  uint32_t dayInterval = 0;
  ItemSystem::BundleAssetReference backgroundSprite;
  ItemSystem::BundleAssetReference logoSprite;
  // These seven are cumulative limits on a player's relative place, from 0 for the first to 1 for
  // the last, and not the size of each rank. With the default values Colonel reaches from above
  // 0.075 to 0.15, and a place beyond 0.7 is Private. Keep them rising from General to Corporal,
  // since they are tried in that order.
  float generalProportion = 0.075f;
  float colonelProportion = 0.15f;
  float majorProportion = 0.3f;
  float captainProportion = 0.4f;
  float lieutenantProportion = 0.5f;
  float sergeantProportion = 0.6f;
  float corporalProportion = 0.7f;
  LadderRankReward generalRankReward;
  LadderRankReward colonelRankReward;
  LadderRankReward majorRankReward;
  LadderRankReward captainRankReward;
  LadderRankReward lieutenantRankReward;
  LadderRankReward sergeantRankReward;
  LadderRankReward corporalRankReward;
  LadderRankReward privateRankReward;
  // Up to this many players the rank follows from the place alone. It stems from the smallest
  // proportion, so a change to the proportions in code needs OnLoaded again.
  int32_t proportionCountThreshold = 0;  // derived when loaded

  // playerRank is the 1-based place among totalPlayersCount players.
  LadderRank GetLadderRank(uint32_t playerRank, uint32_t totalPlayersCount) const;
  const LadderRankReward* GetLadderRankReward(LadderRank rank) const;
  // On false seasonNumber is -1: the time lies before the start date or the duration is 0. True
  // does not mean a season is running, as the time may fall in a pause.
  bool GetSeasonNumber(DateTime dateTime, int32_t& seasonNumber) const;
  // The start belongs to the season and the end does not. The number is taken as given, so even
  // one not yet reached gives its dates.
  void GetSeasonStartEndTime(int32_t seasonNumber, DateTime& start, DateTime& end) const;
  bool IsSeasonRunning(DateTime dateTime) const;
  // Base "S" and number 3 give "S_3". Use a number from a successful GetSeasonNumber, as the -1 of
  // a failed one would be written into the text too.
  std::string GetSeasonIdentifier(int32_t seasonNumber) const {
    return baseSeasonIdentifier + "_" + std::to_string(seasonNumber);
  }
  void ReadFields(ObjectReader& r) override;
  void OnLoaded() override;
};

struct BattleSettings : SettingsDocument<BattleSettings> {
  AvailablePeriod raidGamePeriod;
  ItemSystem::ItemRef<BattlePassSeason> currentBattlePassSeason;
  ItemSystem::ItemRef<RankedBattleSeason> currentRankedBattleSeason;
  ItemSystem::BundleAssetReference battlePassNews;
};

// The readers other sources can call from here. Those of the nested records, such as
// GameLevelRewards or BattleLevelReward, are defined in the source file without a declaration in
// this header.
void ReadRecord(ObjectReader& r, YearMonthDay& v);
void ReadRecord(ObjectReader& r, TimePeriod& v);
void ReadRecord(ObjectReader& r, AvailablePeriod& v);
void ReadRecord(ObjectReader& r, MissionTriggeringConditions& v);
void ReadRecord(ObjectReader& r, MissionSettings& v);
void ReadRecord(ObjectReader& r, BattleSettings& v);

// In this and the following tables a name stands at the position of its enumerator's value,
// PVE_RAID for instance at 6. A new enumerator needs its name at the same position, and since the
// names are the spelling used for content, renaming one affects existing documents.
template <>
struct EnumNames<StageType> {
  static constexpr const char* names[] = {"OneTime", "Repeatable"};
};
template <>
struct EnumNames<MissionType> {
  static constexpr const char* names[] = {"Daily", "OneTime", "Repeatable"};
};
template <>
struct EnumNames<SafeZoneTargetId> {
  static constexpr const char* names[] = {"Mission", "Clan", "PVP", "PVE", "Gear", "None", "PVE_RAID"};
};
template <>
struct EnumNames<BattlePassType> {
  static constexpr const char* names[] = {"Free", "Charge"};
};
template <>
struct EnumNames<BattleRewardType> {
  static constexpr const char* names[] = {"Military", "Epic"};
};
template <>
struct EnumNames<TargetCustomer> {
  static constexpr const char* names[] = {"BothMaleAndFemale", "MaleOnly", "FemaleOnly"};
};

}  // namespace Korvane
