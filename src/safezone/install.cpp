/*
 * Turns the JSON values of a hub rule asset into fields of a SafeZoneRule, and registers the hub's
 * component types and its rule kind. RegisterTypes hands over the rule factory together with the
 * table of setters. A setter receives the rule being filled and one JSON value, and returns false
 * when it refuses that value. The small Read helpers do the shape and range checks the setters
 * share.
 */
#include "safezone/install.h"

#include <nlohmann/json.hpp>

#include "match/game_rule_asset.h"
#include "safezone/music_zones.h"
#include "safezone/area_warning.h"
#include "safezone/auto_navigation.h"
#include "safezone/safe_zone_bot_commander.h"
#include "safezone/safe_zone_bot_controller.h"
#include "safezone/safe_zone_bot_destination_handler.h"
#include "safezone/safe_zone_rule.h"
#include "safezone/safezone_inventory_update_event_handler.h"
#include "safezone/safezone_player_controller.h"

namespace Korvane {

namespace {

using Json = nlohmann::json;

// The cast is unchecked. It holds because these setters are registered only with the factory in
// RegisterTypes, which makes a SafeZoneRule.
SafeZoneRule& Hub(GameRule& rule) { return static_cast<SafeZoneRule&>(rule); }

// The target is written before the finite check, so after a false result it may hold an unusable
// number. Callers read into a local first.
bool ReadFloat(const Json& value, float& target) {
  if (!value.is_number()) return false;
  target = value.get<float>();
  return std::isfinite(target);
}

// A cooldown bound: finite and not negative.
bool ReadSeconds(const Json& value, float& target) {
  // Reading into a local keeps the rule's previous bound when the value is refused, for example
  // -1.
  float read = 0;
  if (!ReadFloat(value, read) || read < 0) return false;
  target = read;
  return true;
}

// [{"time": 0, "value": 0.5}, ...] by hour of the day; at most one key per hour.
bool ReadDensity(const Json& value, engine::AnimationCurve& curve) {
  // The curve is assigned only after the whole array has passed, so a bad key anywhere leaves the
  // old curve in place.
  if (!value.is_array() || value.empty() || value.size() > 24) return false;
  std::vector<engine::CurveKey> keys;
  for (const Json& key : value) {
    // The size test also refuses keys with additional members, so a misspelt or extra name is
    // noticed.
    if (!key.is_object() || key.size() != 2 || !key.contains("time") || !key.contains("value")) return false;
    engine::CurveKey read;
    if (!ReadFloat(key["time"], read.time) || !ReadFloat(key["value"], read.value)) return false;
    // Times must rise strictly: 0, 8, 20 passes, while 0, 8, 8 fails at the third key.
    if (!keys.empty() && read.time <= keys.back().time) return false;
    keys.push_back(read);
  }
  curve = engine::AnimationCurve(std::move(keys));
  return true;
}

std::map<std::string, GameRuleSetter> SafeZoneRuleFields() {
  return {
      {"enableSpawningBot",
       [](GameRule& r, const Json& v) {
         if (!v.is_boolean()) return false;
         Hub(r).enableSpawningBot = v.get<bool>();
         return true;
       }},
      {"desiredPlayerCount",
       [](GameRule& r, const Json& v) {
         // A hub room holds at most 50 connections.
         if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 50) return false;
         // The range was tested on the 64-bit value, so narrowing cannot wrap: 4294967297 is
         // refused instead of becoming 1.
         Hub(r).desiredPlayerCount = v.get<std::int32_t>();
         return true;
       }},
      {"spawningBotCooldownMin", [](GameRule& r, const Json& v) { return ReadSeconds(v, Hub(r).spawningBotCooldown.min); }},
      {"spawningBotCooldownMax", [](GameRule& r, const Json& v) { return ReadSeconds(v, Hub(r).spawningBotCooldown.max); }},
      {"botDensityOverTime", [](GameRule& r, const Json& v) { return ReadDensity(v, Hub(r).botDensityOverTime); }},
      {"botPrefabID",
       [](GameRule& r, const Json& v) {
         if (!v.is_string()) return false;
         Hub(r).botPrefabID = v.get<std::string>();
         return true;
       }},
      {"femaleBotPrefabID",
       [](GameRule& r, const Json& v) {
         if (!v.is_string()) return false;
         Hub(r).femaleBotPrefabID = v.get<std::string>();
         return true;
       }},
      {"nameList", [](GameRule& r, const Json& v) { return ReadGameRuleNameList(v, Hub(r).nameList); }},
      {"playerInventoryDataList",
       [](GameRule& r, const Json& v) {
         Hub(r).playerInventoryDataList = ReadGameRuleLoadoutList(v);
         return true;
       }},
  };
}

}  // namespace

namespace safezone {

void RegisterTypes() {
  SafeZonePlayerController::StaticType();
  SafeZoneInventoryUpdateEventHandler::StaticType();
  SafeZoneBotController::StaticType();
  SafeZoneBotCommander::StaticType();
  SafeZoneBotDestinationHandler::StaticType();
  PubSongManager::StaticType();
  ObjectAudioPlayer::StaticType();
  AutoNavigationController::StaticType();
  SafezoneAutoNavigation::StaticType();
  WarningAreaNotice::StaticType();
  PvEUITrigger::StaticType();
  // A field name that is to be accepted in a rule asset of this kind needs an entry in
  // SafeZoneRuleFields.
  RegisterGameRuleKind("Korvane.SafeZoneRule", [] { return std::make_shared<SafeZoneRule>(); }, SafeZoneRuleFields());
}

}  // namespace safezone

}  // namespace Korvane
