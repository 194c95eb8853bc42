#pragma once
// A mode's rule asset as the content holds it: a JSON document naming the rule's kind and
// the settings that differ from the kind's defaults.
//
//   {"type": "Korvane.PvpGameRule",
//    "fields": {"minPlayerCountToStart": 2, "gameStartDelay": 3, "terminateDelay": 10}}
//
// Unknown fields are refused, so that a misspelt setting does not go unnoticed.

#include <memory>
#include <string>
#include <string_view>

namespace Korvane {

class GameRule;
struct GameModeSetting;

// The asset, or null with the reason in `error` (the source and the field named).
std::shared_ptr<GameRule> LoadGameRuleAsset(std::string_view json, const std::string& source, std::string* error);

// The rule of a game mode of the game settings' mode table: the asset its `gameRule` names,
// read from that bundle among the world's open ones (AssetBundleManager). The phone and the
// game server both read a mode's rule through this, from the same table. Null with `error`
// empty when the mode names no rule; null with `error` ("TeamDeathmatch@match is not in an
// open bundle: ...", "... does not read: ...") when it cannot be had.
std::shared_ptr<GameRule> LoadGameModeRule(const GameModeSetting& mode, std::string& error);

}  // namespace Korvane
