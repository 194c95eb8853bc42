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

// The asset, or null with the reason in `error` (the source and the field named).
std::shared_ptr<GameRule> LoadGameRuleAsset(std::string_view json, const std::string& source, std::string* error);

}  // namespace Korvane
