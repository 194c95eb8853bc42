/*
 * Holds the arithmetic behind levels and seasons, and the readers that fill their records from
 * content. Rewards and stamina costs share one pattern: Fraction places the player's level between
 * a start and an end level, Lerp turns that into a factor, and the product is rounded once at the
 * end. Ranked seasons are counted in whole days from a start date, and ladder ranks come from a
 * place table or from proportions. ReadFields must run before OnLoaded, which derives the scene
 * path, the battle pass lookup and the rank threshold from the fields read.
 */
#include "content/items/progression.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "content/items/content_reader.h"
#include "content/items/databases.h"
#include "engine/core/debug.h"

namespace Korvane {

// ---- dates -----------------------------------------------------------------------------------

DateTime YearMonthDay::GetDateTime(DateTime now) const {
  using namespace std::chrono;
  // The chrono month and day take unsigned values, so a negative number is raised to 0, which is
  // no valid month or day, instead of wrapping to a large one.
  const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(std::max(month, 0))),
                            std::chrono::day(static_cast<unsigned>(std::max(day, 0)))};
  // The year is tested as the plain integer because chrono's year has a narrower range; date.ok()
  // catches days the month lacks, such as 30 February.
  if (year < 1 || year > 9999 || month < 1 || day < 1 || !date.ok()) {
    engine::Debug::LogError("Failed DateTime: (" + std::to_string(year) + "," + std::to_string(month) + "," +
                            std::to_string(day) + ")");
    return now;
  }
  return DateTime(sys_days(date));
}

DateTime YearMonthDay::GetDateTime() const {
  // The system clock ticks finer than a second, so its time is floored to fit DateTime.
  return GetDateTime(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// The start is moved first because the end is then held at or after it. With a limit of 8, hours 6
// to 20 become 8 to 20, and 6 to 7 shrink to the empty 8 to 8. Capping the limit at 24 keeps the
// lower bound of std::clamp from passing the upper one, which would be undefined behaviour.
void TimePeriod::LimitStartHour(int32_t minStartHr) {
  startHr = std::clamp(startHr, std::min(minStartHr, 24), 24);
  endHr = std::clamp(endHr, startHr, 24);
}

// ---- levels ----------------------------------------------------------------------------------

std::optional<Difficulty> GameDifficulty::GetDifficulty() const {
  std::string upper = itemNameKey;
  // std::toupper is undefined for negative values, so a char goes through unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The index found here is cast straight to Difficulty, so the names must keep the enumerators'
  // order.
  static constexpr const char* names[] = {"EASY", "NORMAL", "HARD"};
  for (int i = 0; i < 3; ++i)
    if (upper == names[i]) return static_cast<Difficulty>(i);
  return std::nullopt;
}

namespace {
// The position of v between a and b as a fraction in [0, 1]; 0 when v <= a.
float Fraction(double a, double b, double v) {
  if (v <= a) return 0;
  // Reached only when v lies above a. An empty or reversed range thus acts as a step from 0 to 1
  // just above a, and the division below never sees a zero width.
  if (b <= a) return 1;
  return static_cast<float>(std::clamp((v - a) / (b - a), 0.0, 1.0));
}
// y may be smaller than x, as it is for the degradation factors, which run from 1 downwards.
float Lerp(float x, float y, float t) { return x + (y - x) * std::clamp(t, 0.0f, 1.0f); }
// Nearest integer, halves to the even neighbour.
double RoundEven(double v) { return std::nearbyint(v); }
}  // namespace

// The level's own switch outranks everything, on a game server too. After it, a server or a level
// without triggering stages needs no further check. Otherwise one available stage is enough; unset
// references are passed over, and without a callback the answer is no.
bool GameLevel::IsAvailable(bool isGameServer, const std::function<bool(const BaseStage&)>& stageAvailable) const {
  if (!available) return false;
  if (isGameServer || triggeringStages.empty()) return true;
  for (const auto& stage : triggeringStages)
    if (stage && stageAvailable && stageAvailable(*stage.get())) return true;
  return false;
}

// Cost at the start of a level, before time is counted. With the default values (cost 6, levels 1
// to 10, factor 0.5) a level 1 player pays 6, a level 4 player is a third of the way and pays 5,
// and from level 10 on the cost stays at 3.
int32_t GameLevel::GetBaseStaminaUsage(uint32_t p) const {
  const float factor = Lerp(1, maxStaminaUsageDegradation,
                            Fraction(staminaUsageDegradationStartLevel, staminaUsageDegradationEndLevel, p));
  return static_cast<int32_t>(RoundEven(static_cast<double>(factor * static_cast<float>(baseStaminaUsage))));
}

int32_t GameLevel::GetStaminaUsage(uint32_t p, float timeSpent) const {
  const float factor = Lerp(1, maxStaminaUsageDegradation,
                            Fraction(staminaUsageDegradationStartLevel, staminaUsageDegradationEndLevel, p));
  // Only whole points of the time cost count, and they are floored before the degradation factor
  // applies. At 0.5 a minute, 200 seconds give 1.67, hence 1; with a base of 6 and a factor of 0.5
  // the total is 3.5, which rounds to the even 4. A negative time adds nothing.
  const float perMinute = std::floor(std::max(0.0f, staminaUsagePerMinute * timeSpent / 60.0f));
  return static_cast<int32_t>(RoundEven(static_cast<double>(factor * (static_cast<float>(baseStaminaUsage) + perMinute))));
}

// s is the stamina the level uses and k what the player has; the bonus grows with the share of s
// that k covers and stops at full cover. With a reward of 100 and the default rates, a level 10
// player holding 3 of 6 stamina gets 1.15 * 0.2 * 100 = 23. When s is 0, any positive k earns the
// full bonus.
uint32_t GameLevel::GetPlayerExperienceGain(uint32_t p, int32_t s, int32_t k) const {
  const float bonus = rewards.staminaGameEndExpExtraBonus * Fraction(0, s, k) + 1;
  const float degradation =
      Lerp(1, rewards.maxExpDegradation, Fraction(rewards.expDegradationStartLevel, rewards.expDegradationEndLevel, p));
  const double v = RoundEven(static_cast<double>(bonus * degradation * static_cast<float>(rewards.expReward)));
  // Converting a double outside the range of uint32_t is undefined, so the value is bounded on
  // both sides before the cast.
  return v <= 0 ? 0 : static_cast<uint32_t>(std::min(v, 4294967295.0));
}

// Battle experience does not fade like the other rewards: it is paid in full up to the start level
// and drops to nothing one level above it.
uint32_t GameLevel::GetPlayerBattleExperienceGain(uint32_t p) const {
  return p > rewards.expDegradationStartLevel ? 0 : rewards.battleExpReward;
}

// Uses the same level range as experience but its own bonus and end factor. The incoming content
// of reward is overwritten, and the result is true in every case.
bool GameLevel::GetPlayerCurrencyGain(uint32_t p, int32_t s, int32_t k, CurrencyReward& reward) const {
  const float bonus = rewards.staminaGameEndCurrencyExtraBonus * Fraction(0, s, k) + 1;
  const float degradation = Lerp(1, rewards.maxCoinGoldDegradtion,
                                 Fraction(rewards.expDegradationStartLevel, rewards.expDegradationEndLevel, p));
  reward = rewards.currencyReward * (bonus * degradation);
  // Must follow the scaling, which assigns the whole reward. Medals stop at the end level itself:
  // with the default 10, level 9 still gets the scaled amount and level 10 none.
  if (rewards.noMedalWhenLevelExceedDegradation && p >= rewards.expDegradationEndLevel) reward.MedalReward = 0;
  return true;
}

const LootboxPVE* GameLevel::PickLootboxRandomly(const RandomValueSource& random) const {
  if (rewards.lootboxes.empty()) return nullptr;
  const int index = random(static_cast<int>(rewards.lootboxes.size()));
  // The source comes from the caller, so an index outside the list gives null instead of a read
  // past its end.
  if (index < 0 || index >= static_cast<int>(rewards.lootboxes.size())) return nullptr;
  return rewards.lootboxes[static_cast<std::size_t>(index)].get();
}

void GameLevel::OnLoaded() {
  // "A/B/C" gives "C", a name without a slash is kept whole, and one ending in a slash gives an
  // empty path.
  const auto slash = scene.sceneName.rfind('/');
  scenePath = slash == std::string::npos ? scene.sceneName : scene.sceneName.substr(slash + 1);
}

// ---- battle passes and seasons -----------------------------------------------------------------

const BattleLevelReward* BattleLevelRewardAt(const std::vector<BattleLevelReward>& list, int32_t level) {
  // The test against 1 comes first because a negative level cast to size_t would turn into a huge
  // number. The pointer returned leads into the list, so it holds only while the list is
  // unchanged.
  if (level < 1 || static_cast<std::size_t>(level) > list.size()) return nullptr;
  return &list[static_cast<std::size_t>(level - 1)];
}

const BattlePass* BattlePassSeason::GetBattlePass(const std::string& identifier) const {
  const auto it = battlePassesDict.find(identifier);
  return it == battlePassesDict.end() ? nullptr : it->second;
}

// Rebuilds the lookup from scratch so that a second load leaves no stale entries. The passes'
// identifiers must be read by then, since they are the keys; when two passes share one, the later
// in the list wins. Until this has run, GetBattlePass finds nothing.
void BattlePassSeason::OnLoaded() {
  battlePassesDict.clear();
  for (const auto& pass : battlePasses)
    if (pass) battlePassesDict[pass->identifier] = pass.get();
}

void RankedBattleSeason::OnLoaded() {
  const float smallest = std::min({generalProportion, colonelProportion, majorProportion, captainProportion,
                                   lieutenantProportion, sergeantProportion, corporalProportion});
  // The threshold is the player count at which the smallest share amounts to at least one player:
  // for 0.075 that is 1 / 0.075 = 13.3, rounded up to 14. A smallest share of 0 or less has no
  // such count and gives 0, which also avoids dividing by zero.
  proportionCountThreshold = smallest > 0 ? static_cast<int32_t>(std::ceil(1.0 / static_cast<double>(smallest))) : 0;
}

LadderRank RankedBattleSeason::GetLadderRank(uint32_t r, uint32_t n) const {
  if (static_cast<int64_t>(n) <= proportionCountThreshold) {
    static constexpr LadderRank byPlace[] = {LadderRank::General, LadderRank::General,   LadderRank::Colonel,
                                             LadderRank::Major,   LadderRank::Captain,   LadderRank::Lieutenant,
                                             LadderRank::Sergeant, LadderRank::Corporal};
    // With few players the place alone decides: first is General, second Colonel, seventh
    // Corporal, and from the eighth on Private. The table is indexed by the 1-based place, which
    // is why General fills its first two slots.
    return r < std::size(byPlace) ? byPlace[r] : LadderRank::Private;
  }
  // Unsigned arithmetic first: place 0 wraps round and counts as the last place.
  const uint32_t place = r - 1u;
  const uint32_t last = n - 1u;
  const float x = static_cast<float>(place) / static_cast<float>(last);
  const std::pair<float, LadderRank> steps[] = {
      {generalProportion, LadderRank::General},       {colonelProportion, LadderRank::Colonel},
      {majorProportion, LadderRank::Major},           {captainProportion, LadderRank::Captain},
      {lieutenantProportion, LadderRank::Lieutenant}, {sergeantProportion, LadderRank::Sergeant},
      {corporalProportion, LadderRank::Corporal}};
  // The proportions are cumulative upper bounds and the first match wins, so they must rise from
  // General to Corporal; a rank whose bound is not above the previous one is never given. With 101
  // players and the default values, place 8 is at 0.07 and a General, place 9 at 0.08 a Colonel,
  // and place 72 at 0.71 a Private.
  for (const auto& [proportion, rank] : steps)
    if (x <= proportion) return rank;
  return LadderRank::Private;
}

// The result points into this season and lives as long as it does. A rank without a reward of its
// own gives null.
const LadderRankReward* RankedBattleSeason::GetLadderRankReward(LadderRank rank) const {
  switch (rank) {
    case LadderRank::Private: return &privateRankReward;
    case LadderRank::Corporal: return &corporalRankReward;
    case LadderRank::Sergeant: return &sergeantRankReward;
    case LadderRank::Lieutenant: return &lieutenantRankReward;
    case LadderRank::Captain: return &captainRankReward;
    case LadderRank::Major: return &majorRankReward;
    case LadderRank::Colonel: return &colonelRankReward;
    case LadderRank::General: return &generalRankReward;
    default: return nullptr;
  }
}

bool RankedBattleSeason::GetSeasonNumber(DateTime t, int32_t& n) const {
  n = -1;
  // A zero duration means there are no seasons; leaving here also keeps the divisor below from
  // being 0.
  if (dayDuration == 0) return false;
  const auto span = t - startTime.GetDateTime(t);
  if (span.count() < 0) return false;
  const int64_t days = std::chrono::floor<std::chrono::days>(span).count();
  // One cycle is the season plus the pause after it, so a day in the pause still gets the number
  // of the season just ended. With 7 days and a pause of 3, days 0 to 9 are season 0 and day 10
  // opens season 1. Widening to 64 bits first keeps the sum of the two unsigned values from
  // wrapping.
  n = static_cast<int32_t>(days / (static_cast<int64_t>(dayDuration) + dayInterval));
  return true;
}

// The inverse of GetSeasonNumber: with 7 days and a pause of 3, season 2 starts 20 days after the
// origin and ends after 27. The end is the first moment no longer in the season.
void RankedBattleSeason::GetSeasonStartEndTime(int32_t n, DateTime& start, DateTime& end) const {
  const DateTime origin = startTime.GetDateTime();
  start = origin + std::chrono::days((static_cast<int64_t>(dayDuration) + dayInterval) * n);
  end = start + std::chrono::days(dayDuration);
}

bool RankedBattleSeason::IsSeasonRunning(DateTime t) const {
  int32_t n;
  if (!GetSeasonNumber(t, n)) return false;
  DateTime start, end;
  GetSeasonStartEndTime(n, start, end);
  // The number alone does not tell a season from the pause behind it, so the time is compared with
  // the season's bounds. On day 8 of a 7 + 3 day cycle the number is 0 but the season is over.
  return start <= t && t < end;
}

// ---- reading ---------------------------------------------------------------------------------

void ReadRecord(ObjectReader& r, YearMonthDay& v) { r("year", v.year)("month", v.month)("day", v.day); }
// The strings are the keys as the content files spell them, and reading refuses unknown keys.
// Renaming a string, or leaving one out for a new field, therefore changes which files load; the
// C++ member names are free to differ.
void ReadRecord(ObjectReader& r, TimePeriod& v) { r("startHr", v.startHr)("endHr", v.endHr); }
void ReadRecord(ObjectReader& r, AvailablePeriod& v) { r("timePeriods", v.timePeriods); }
void ReadRecord(ObjectReader& r, SceneLinker& v) { r("sceneName", v.sceneName)("assetBundleName", v.assetBundleName); }
void ReadRecord(ObjectReader& r, GameLevelRewards& v) {
  r("expReward", v.expReward)("battleExpReward", v.battleExpReward)(
      "expDegradationStartLevel", v.expDegradationStartLevel)("expDegradationEndLevel", v.expDegradationEndLevel)(
      "maxExpDegradation", v.maxExpDegradation)("maxCoinGoldDegradtion", v.maxCoinGoldDegradtion)(
      "noMedalWhenLevelExceedDegradation", v.noMedalWhenLevelExceedDegradation)("currencyReward", v.currencyReward)(
      "staminaGameEndExpExtraBonus", v.staminaGameEndExpExtraBonus)(
      "staminaGameEndCurrencyExtraBonus", v.staminaGameEndCurrencyExtraBonus)("lootboxes", v.lootboxes);
}
void ReadRecord(ObjectReader& r, MissionReward& v) {
  r("experienceReward", v.experienceReward)("battleExperienceReward", v.battleExperienceReward)(
      "currencyReward", v.currencyReward);
}
void ReadRecord(ObjectReader& r, MissionTriggeringCondition& v) {
  r("missions", v.missions)("requiredMinLevel", v.requiredMinLevel)("requiredMaxLevel", v.requiredMaxLevel)(
      "requiredCompletenessOfOtherMissions", v.requiredCompletenessOfOtherMissions);
}
void ReadRecord(ObjectReader& r, MissionTriggeringConditions& v) {
  r("missionTriggeringConditions", v.missionTriggeringConditions);
}
void ReadRecord(ObjectReader& r, MissionSettings& v) { r("dailyMissionLimitPerDay", v.dailyMissionLimitPerDay); }
void ReadRecord(ObjectReader& r, BattleLevelRewardItem& v) {
  r("targetCustomer", v.targetCustomer)("item", v.item)("hidden", v.hidden)("enableCompensation", v.enableCompensation)(
      "compensation", v.compensation);
}
void ReadRecord(ObjectReader& r, BattleLevelRewardCotent& v) {
  r("maleBanner", v.maleBanner)("femaleBanner", v.femaleBanner)("items", v.items)("currencyAmount", v.currencyAmount);
}
void ReadRecord(ObjectReader& r, BattleLevelReward& v) { r("content", v.content)("rewardType", v.rewardType); }
void ReadRecord(ObjectReader& r, LadderRankRewardItem& v) {
  r("item", v.item)("enableCompensation", v.enableCompensation)("compensation", v.compensation);
}
void ReadRecord(ObjectReader& r, LadderRankRewardCotent& v) { r("items", v.items)("currencyAmount", v.currencyAmount); }
void ReadRecord(ObjectReader& r, LadderRankReward& v) { r("content", v.content); }
void ReadRecord(ObjectReader& r, BattleSettings& v) {
  r("raidGamePeriod", v.raidGamePeriod)("currentBattlePassSeason", v.currentBattlePassSeason)(
      "currentRankedBattleSeason", v.currentRankedBattleSeason)("battlePassNews", v.battlePassNews);
}

void BaseStage::ReadFields(ObjectReader& r) {
  // The base class reads its own keys from the same object; without this call they would go
  // unread. The other item kinds below follow the same pattern.
  Item::ReadFields(r);
  r("stageType", stageType)("requiredFinishedStages", requiredFinishedStages)(
      "requiredFinishedTutorialStages", requiredFinishedTutorialStages);
}

// scenePath is absent from the keys because OnLoaded derives it from the scene read here.
void GameLevel::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("available", available)("canBeTutorial", canBeTutorial)("displayName", displayName)("levelNameInUI", levelNameInUI)(
      "scene", scene)("chapter", chapter)("level", level)("isBossExist", isBossExist)("duration", duration)(
      "gameDifficulty", gameDifficulty)("trashPveLevel", trashPveLevel)("bossPveLevel", bossPveLevel)(
      "maxDamageAdvantageLevel", maxDamageAdvantageLevel)("damageAdvantageMultiplier", damageAdvantageMultiplier)(
      "maxDamageDisadvantageLevel", maxDamageDisadvantageLevel)(
      "damageDisadvantageMultiplier", damageDisadvantageMultiplier)("maxDefenceAdvantageLevel", maxDefenceAdvantageLevel)(
      "damageReceivingAdvantageMultiplier", damageReceivingAdvantageMultiplier)(
      "maxDefenceDisadvantageLevel", maxDefenceDisadvantageLevel)(
      "damageReceivingDisadvantageMultiplier", damageReceivingDisadvantageMultiplier)("allowPaidRespawn", allowPaidRespawn)(
      "paidRespawnFee", paidRespawnFee)("isRaid", isRaid)(
      "additionalTrashHealthFactorPerPlayer", additionalTrashHealthFactorPerPlayer)(
      "additionalBossHealthFactorPerPlayer", additionalBossHealthFactorPerPlayer)("trashHealthFactor", trashHealthFactor)(
      "trashDamageTakingMultiplierFactor", trashDamageTakingMultiplierFactor)("trashDamageFactor", trashDamageFactor)(
      "bossHealthFactor", bossHealthFactor)("bossDamageTakingMultiplierFactor", bossDamageTakingMultiplierFactor)(
      "bossDamageFactor", bossDamageFactor)("baseStaminaUsage", baseStaminaUsage)(
      "staminaUsagePerMinute", staminaUsagePerMinute)(
      "staminaUsageDegradationStartLevel", staminaUsageDegradationStartLevel)(
      "staminaUsageDegradationEndLevel", staminaUsageDegradationEndLevel)(
      "maxStaminaUsageDegradation", maxStaminaUsageDegradation)("rewards", rewards)("triggeringStages", triggeringStages)(
      "stageToComplete", stageToComplete)("missionToProgress", missionToProgress)("dialogStartName", dialogStartName)(
      "dialogEndName", dialogEndName)("dialogPrefabProxy", dialogPrefabProxy)(
      "playCutsceneBeforeLoad", playCutsceneBeforeLoad)("playCutsceneProbability", playCutsceneProbability)(
      "videoClipCutsceneResourcePath", videoClipCutsceneResourcePath)("playCutsceneAfterFinish", playCutsceneAfterFinish)(
      "isVideoCutsceneAfterFinish", isVideoCutsceneAfterFinish)("stageCutscene", stageCutscene);
}

void MissionConditionItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("conditionType", conditionType)("targetAmount", targetAmount);
}

std::string MissionConditionItem::description() const {
  std::string text = Item::description();
  static constexpr std::string_view kPlaceholder = "{maxProgression}";
  const std::string value = std::to_string(maxProgression());
  // The search resumes behind the inserted number, so replaced text is not scanned again and the
  // loop ends. With a target of 5, "{maxProgression} of {maxProgression}" becomes "5 of 5".
  for (std::size_t at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, at + value.size()))
    text.replace(at, kPlaceholder.size(), value);
  return text;
}

void MissionItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("missionType", missionType)("isAvailable", isAvailable)("isServerAuthoritative", isServerAuthoritative)(
      "isTutorial", isTutorial)("isCancelable", isCancelable)("isMain", isMain)("diamondNeeded", diamondNeeded)(
      "missionConditions", missionConditions)("missionRewards", missionRewards)("stagesToComplete", stagesToComplete)(
      "tutorialStagesToComplete", tutorialStagesToComplete)("stagesToClear", stagesToClear)(
      "allowImmediateCompleting", allowImmediateCompleting)("immediateCompletingCost", immediateCompletingCost)(
      "requiredMinLevel", requiredMinLevel)("requiredMaxLevel", requiredMaxLevel)(
      "requiredCompletenessOfOtherMissions", requiredCompletenessOfOtherMissions)(
      "requiredCompletenessOfStages", requiredCompletenessOfStages)(
      "requiredCompletenessOfTutorialStages", requiredCompletenessOfTutorialStages)(
      "excludedCompletenessOfStages", excludedCompletenessOfStages);
}

void HintMissionItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("targetNavigation", targetNavigation)("targetMission", targetMission)("textColor", textColor);
}

void BattlePass::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("identifier", identifier)("type", type)("battleLevelRewards", battleLevelRewards);
}

void BattlePassSeason::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("seasonIdentifier", seasonIdentifier)("showDaysLeft", showDaysLeft)("endDay", endDay)("battlePasses", battlePasses)(
      "battleLevelRewards", battleLevelRewards);
}

// proportionCountThreshold is no key of the document: OnLoaded works it out from the seven
// proportions read here.
void RankedBattleSeason::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("baseSeasonIdentifier", baseSeasonIdentifier)("arenaTicketCost", arenaTicketCost)("period", period)(
      "startTime", startTime)("dayDuration", dayDuration)("dayInterval", dayInterval)(
      "backgroundSprite", backgroundSprite)("logoSprite", logoSprite)("generalProportion", generalProportion)(
      "colonelProportion", colonelProportion)("majorProportion", majorProportion)("captainProportion", captainProportion)(
      "lieutenantProportion", lieutenantProportion)("sergeantProportion", sergeantProportion)(
      "corporalProportion", corporalProportion)("generalRankReward", generalRankReward)(
      "colonelRankReward", colonelRankReward)("majorRankReward", majorRankReward)("captainRankReward", captainRankReward)(
      "lieutenantRankReward", lieutenantRankReward)("sergeantRankReward", sergeantRankReward)(
      "corporalRankReward", corporalRankReward)("privateRankReward", privateRankReward);
}

}  // namespace Korvane
