#include "match/game_rule_asset.h"

#include <functional>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "match/control.h"
#include "match/dungeon_rule.h"
#include "match/free_for_all.h"
#include "match/pvp_game_rule.h"
#include "match/team_based_game_rule.h"

namespace Korvane {

namespace {

using Json = nlohmann::json;

// Reads one setting into `target`; false when the value is of another kind.
template <class T>
bool ReadInto(const Json& value, T& target) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return false;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return false;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return false;
  } else if constexpr (std::is_unsigned_v<T>) {
    if (!value.is_number_unsigned()) return false;
  } else {
    if (!value.is_number_integer()) return false;
  }
  target = value.get<T>();
  return true;
}

using Setter = std::function<bool(GameRule&, const Json&)>;

template <class R, class T>
Setter Field(T R::*member) {
  return [member](GameRule& rule, const Json& value) { return ReadInto(value, static_cast<R&>(rule).*member); };
}

// Targets, time limits, speeds and steps: a negative one would end the match at once,
// never, or run it backwards.
template <class R, class T>
Setter NonNegative(T R::*member) {
  return Field(member);
}

bool MustNotBeNegative(const std::string& name) {
  static const std::set<std::string> names = {
      "minTimeToWait", "targetKillCount", "gameDuration", "delay", "targetBufferSize", "maxBufferSize",
      "maxDebufferSize", "capturingSpeed", "capturerSpeedUpFactor", "scoreUpdateInterval", "updateInterval",
      "targetScore", "firstRankedPlayerExp", "playerExpDecreaseStep", "firstRankedPlayerCoin",
      "playerCoinDecreaseStep", "deadFailDelay"};
  return names.count(name) != 0;
}

// [r, g, b, a], each 0 to 1.
template <class R>
Setter ColorField(engine::Color R::*member) {
  return [member](GameRule& rule, const Json& value) {
    if (!value.is_array() || value.size() != 4) return false;
    float c[4];
    for (std::size_t i = 0; i < 4; ++i) {
      if (!value[i].is_number()) return false;
      c[i] = value[i].get<float>();
      if (!(c[i] >= 0 && c[i] <= 1)) return false;
    }
    static_cast<R&>(rule).*member = engine::Color{c[0], c[1], c[2], c[3]};
    return true;
  };
}

// {"CoinReward": 30, ...}: the amounts named, the others 0.
template <class R>
Setter CurrencyField(CurrencyReward R::*member) {
  return [member](GameRule& rule, const Json& value) {
    if (!value.is_object()) return false;
    CurrencyReward read;
    const std::pair<const char*, std::uint32_t CurrencyReward::*> amounts[] = {
        {"DiamondReward", &CurrencyReward::DiamondReward}, {"CoinReward", &CurrencyReward::CoinReward},
        {"MedalReward", &CurrencyReward::MedalReward},     {"SteelReward", &CurrencyReward::SteelReward},
        {"CopperReward", &CurrencyReward::CopperReward},   {"ArenaTicketReward", &CurrencyReward::ArenaTicketReward}};
    std::size_t known = 0;
    for (const auto& [name, amount] : amounts) {
      const auto it = value.find(name);
      if (it == value.end()) continue;
      if (!ReadInto(*it, read.*amount)) return false;
      ++known;
    }
    if (known != value.size()) return false;
    static_cast<R&>(rule).*member = read;
    return true;
  };
}

const std::map<std::string, Setter>& BaseFields() {
  static const std::map<std::string, Setter> fields = {
      {"playerTemplateID", Field(&GameRule::playerTemplateID)},
      {"femalePlayerTemplateID", Field(&GameRule::femalePlayerTemplateID)},
      {"useAreaOfInterest", Field(&GameRule::useAreaOfInterest)},
      {"gameStartDelay", Field(&GameRule::gameStartDelay)},
      {"minPlayerCountToStart", Field(&GameRule::minPlayerCountToStart)},
      {"allowHealthRecovery", Field(&GameRule::allowHealthRecovery)},
      {"healthRecoveryDelay", Field(&GameRule::healthRecoveryDelay)},
      {"healthRecoveryRate", Field(&GameRule::healthRecoveryRate)},
      {"suicidePenalty", Field(&GameRule::suicidePenalty)},
      {"assistScore", Field(&GameRule::assistScore)},
      {"killScore", Field(&GameRule::killScore)},
      {"meleeKillBonusScore", Field(&GameRule::meleeKillBonusScore)},
      {"headshotBonusScore", Field(&GameRule::headshotBonusScore)},
      {"doubleKillBonusScore", Field(&GameRule::doubleKillBonusScore)},
      {"doubleKillTimeThreshold", Field(&GameRule::doubleKillTimeThreshold)},
      {"restartOnGameEnded", Field(&GameRule::restartOnGameEnded)},
      {"restartOnGameFailed", Field(&GameRule::restartOnGameFailed)},
      {"restartDelay", Field(&GameRule::restartDelay)},
      {"terminateOnGameEnded", Field(&GameRule::terminateOnGameEnded)},
      {"terminateDelay", Field(&GameRule::terminateDelay)},
  };
  return fields;
}

const std::map<std::string, Setter>& PvpFields() {
  static const std::map<std::string, Setter> fields = {
      {"enableSpawningFakePlayer", Field(&PvpGameRule::enableSpawningFakePlayer)},
      {"desiredPlayerCount", Field(&PvpGameRule::desiredPlayerCount)},
      {"fakePlayerTemplateID", Field(&PvpGameRule::fakePlayerTemplateID)},
      {"fakeFemalePlayerTemplateID", Field(&PvpGameRule::fakeFemalePlayerTemplateID)},
      {"spawningFakePlayerCooldownMin",
       [](GameRule& r, const Json& v) {
         return ReadInto(v, static_cast<PvpGameRule&>(r).spawningFakePlayerCooldown.cooldownRange.min);
       }},
      {"spawningFakePlayerCooldownMax",
       [](GameRule& r, const Json& v) {
         return ReadInto(v, static_cast<PvpGameRule&>(r).spawningFakePlayerCooldown.cooldownRange.max);
       }},
      {"nameList",
       [](GameRule& r, const Json& v) {
         if (!v.is_array()) return false;
         std::vector<std::string> names;
         for (const auto& name : v) {
           if (!name.is_string()) return false;
           names.push_back(name.get<std::string>());
         }
         static_cast<PvpGameRule&>(r).nameList = std::move(names);
         return true;
       }},
  };
  return fields;
}

const std::map<std::string, Setter>& TeamFields() {
  using T = TeamBasedGameRule;
  static const std::map<std::string, Setter> fields = {
      {"winMerits", Field(&T::winMerits)},
      {"drawMerits", Field(&T::drawMerits)},
      {"loseMerits", Field(&T::loseMerits)},
      {"minTimeToWait", NonNegative(&T::minTimeToWait)},
      {"alliedTeamColor", ColorField(&T::alliedTeamColor)},
      {"enemyTeamColor", ColorField(&T::enemyTeamColor)},
      {"winnerExp", Field(&T::winnerExp)},
      {"loserExp", Field(&T::loserExp)},
      {"baseBattleExp", Field(&T::baseBattleExp)},
      {"winnerExtraBattleExp", Field(&T::winnerExtraBattleExp)},
      {"winnerCurrencyReward", CurrencyField(&T::winnerCurrencyReward)},
      {"loserCurrencyReward", CurrencyField(&T::loserCurrencyReward)},
  };
  return fields;
}

const std::map<std::string, Setter>& TeamDeathmatchFields() {
  static const std::map<std::string, Setter> fields = {
      {"targetKillCount", NonNegative(&TeamDeathmatch::targetKillCount)},
      {"gameDuration", NonNegative(&TeamDeathmatch::gameDuration)},
  };
  return fields;
}

const std::map<std::string, Setter>& ControlFields() {
  static const std::map<std::string, Setter> fields = {
      {"delay", NonNegative(&Control::delay)},
      {"targetBufferSize", NonNegative(&Control::targetBufferSize)},
      {"maxBufferSize", NonNegative(&Control::maxBufferSize)},
      {"maxDebufferSize", NonNegative(&Control::maxDebufferSize)},
      {"capturingSpeed", NonNegative(&Control::capturingSpeed)},
      {"capturerSpeedUpFactor", NonNegative(&Control::capturerSpeedUpFactor)},
      {"scoreUpdateInterval", NonNegative(&Control::scoreUpdateInterval)},
      {"capturingZoneScore", Field(&Control::capturingZoneScore)},
      {"updateInterval", NonNegative(&Control::updateInterval)},
      {"targetScore", NonNegative(&Control::targetScore)},
      {"gameDuration", NonNegative(&Control::gameDuration)},
  };
  return fields;
}

const std::map<std::string, Setter>& FreeForAllFields() {
  using F = FreeForAll;
  static const std::map<std::string, Setter> fields = {
      {"headWinnerMerits", Field(&F::headWinnerMerits)},
      {"otherWinnerMerits", Field(&F::otherWinnerMerits)},
      {"loserMerits", Field(&F::loserMerits)},
      {"firstRankedPlayerExp", NonNegative(&F::firstRankedPlayerExp)},
      {"playerExpDecreaseStep", NonNegative(&F::playerExpDecreaseStep)},
      {"firstRankedPlayerCoin", NonNegative(&F::firstRankedPlayerCoin)},
      {"playerCoinDecreaseStep", NonNegative(&F::playerCoinDecreaseStep)},
      {"baseBattleExp", Field(&F::baseBattleExp)},
      {"winnerExtraBattleExp", Field(&F::winnerExtraBattleExp)},
      {"gameDuration", NonNegative(&F::gameDuration)},
  };
  return fields;
}

const std::map<std::string, Setter>& DungeonFields() {
  static const std::map<std::string, Setter> fields = {
      {"deadFailDelay", NonNegative(&DungeonRule::deadFailDelay)},
      {"respawnLimit", Field(&DungeonRule::respawnLimit)},
  };
  return fields;
}

using FieldTables = std::vector<const std::map<std::string, Setter>*>;

struct RuleKind {
  std::function<std::shared_ptr<GameRule>()> make;
  FieldTables fields;
};

template <class R>
std::function<std::shared_ptr<GameRule>()> Make() {
  return [] { return std::make_shared<R>(); };
}

const std::map<std::string, RuleKind>& Kinds() {
  static const std::map<std::string, RuleKind> kinds = [] {
    const FieldTables pvp = {&BaseFields(), &PvpFields()};
    FieldTables team = pvp;
    team.push_back(&TeamFields());
    FieldTables deathmatch = team;
    deathmatch.push_back(&TeamDeathmatchFields());
    FieldTables control = team;
    control.push_back(&ControlFields());
    FieldTables ffa = pvp;
    ffa.push_back(&FreeForAllFields());
    return std::map<std::string, RuleKind>{
        {"Korvane.PvpGameRule", {Make<PvpGameRule>(), pvp}},
        {"Korvane.TeamDeathmatch", {Make<TeamDeathmatch>(), deathmatch}},
        {"Korvane.RankedTeamDeathmatch", {Make<RankedTeamDeathmatch>(), deathmatch}},
        {"Korvane.Control", {Make<Control>(), control}},
        {"Korvane.FreeForAll", {Make<FreeForAll>(), ffa}},
        {"Korvane.TestRule", {Make<TestRule>(), pvp}},
        {"Korvane.DungeonRule", {Make<DungeonRule>(), {&BaseFields(), &DungeonFields()}}},
    };
  }();
  return kinds;
}

}  // namespace

std::shared_ptr<GameRule> LoadGameRuleAsset(std::string_view json, const std::string& source, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<GameRule> {
    if (error) *error = source + ": " + why;
    return nullptr;
  };
  const Json document = Json::parse(json, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return fail("not a JSON object");
  const auto type = document.find("type");
  if (type == document.end() || !type->is_string()) return fail("\"type\" names no rule kind");
  const auto kind = Kinds().find(type->get<std::string>());
  if (kind == Kinds().end()) return fail("type: unknown rule kind " + type->get<std::string>());
  std::shared_ptr<GameRule> rule = kind->second.make();
  const auto fields = document.find("fields");
  if (fields == document.end()) return rule;
  if (!fields->is_object()) return fail("\"fields\" is not an object");
  for (const auto& [name, value] : fields->items()) {
    const Setter* setter = nullptr;
    for (const auto* table : kind->second.fields) {
      if (auto it = table->find(name); it != table->end()) {
        setter = &it->second;
        break;
      }
    }
    if (!setter) return fail("fields." + name + ": no such setting");
    if (MustNotBeNegative(name) && value.is_number() && value.get<double>() < 0)
      return fail("fields." + name + ": must not be negative");
    if (!(*setter)(*rule, value)) return fail("fields." + name + ": a value of the wrong kind");
  }
  return rule;
}

}  // namespace Korvane
