#pragma once
// A mode's rule asset as the content holds it: a JSON document naming the rule's kind and
// the settings that differ from the kind's defaults.
//
//   {"type": "Korvane.PvpGameRule",
//    "fields": {"minPlayerCountToStart": 2, "gameStartDelay": 3, "terminateDelay": 10}}
//
// Unknown fields are refused, so that a misspelt setting does not go unnoticed.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Korvane {

class GameRule;
struct GameModeSetting;

class PlayerInventoryDataList;

// One setting of a rule kind: false for a value of the wrong kind; a deeper refusal throws
// GameRuleSettingError.
using GameRuleSetter = std::function<bool(GameRule&, const nlohmann::json&)>;
struct GameRuleSettingError {
  std::string path;  // below the setting, ".a[0].b"; empty for the setting itself
  std::string why;
};

// A rule kind of a layer above the match (the hub's): its maker and its own settings, read
// after the base rule's. Registered at start-up, before any asset is read; a later
// registration of the same type replaces the earlier one.
void RegisterGameRuleKind(const std::string& type, std::function<std::shared_ptr<GameRule>()> make,
                          std::map<std::string, GameRuleSetter> fields);

// The readers the kinds share: a list of names, and the fill-ins' preset loadouts (every item
// named by its identifier in the item database; throws GameRuleSettingError).
bool ReadGameRuleNameList(const nlohmann::json& value, std::vector<std::string>& names);
std::shared_ptr<const PlayerInventoryDataList> ReadGameRuleLoadoutList(const nlohmann::json& value);

// The asset, or null with the reason in `error` (the source and the field named).
std::shared_ptr<GameRule> LoadGameRuleAsset(std::string_view json, const std::string& source, std::string* error);

// The rule of a game mode of the game settings' mode table: the asset its `gameRule` names,
// read from that bundle among the world's open ones (AssetBundleManager). The phone and the
// game server both read a mode's rule through this, from the same table. Null with `error`
// empty when the mode names no rule; null with `error` ("TeamDeathmatch@match is not in an
// open bundle: ...", "... does not read: ...") when it cannot be had.
std::shared_ptr<GameRule> LoadGameModeRule(const GameModeSetting& mode, std::string& error);

}  // namespace Korvane
