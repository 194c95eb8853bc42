#include "match/game_rule_asset.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "match/pvp_game_rule.h"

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
  std::shared_ptr<GameRule> rule;
  if (*type == "Korvane.PvpGameRule") rule = std::make_shared<PvpGameRule>();
  if (!rule) return fail("unknown rule kind " + type->get<std::string>());
  const auto fields = document.find("fields");
  if (fields == document.end()) return rule;
  if (!fields->is_object()) return fail("\"fields\" is not an object");
  for (const auto& [name, value] : fields->items()) {
    const Setter* setter = nullptr;
    if (auto it = BaseFields().find(name); it != BaseFields().end()) setter = &it->second;
    if (auto it = PvpFields().find(name); !setter && it != PvpFields().end()) setter = &it->second;
    if (!setter) return fail("fields." + name + ": no such setting");
    if (!(*setter)(*rule, value)) return fail("fields." + name + ": a value of the wrong kind");
  }
  return rule;
}

}  // namespace Korvane
