#pragma once
// The match's assets on a game server: the bundles the match-scene table names, opened into
// the world's bundle manager from a platform folder of built bundles (a match scene's
// template setups load from them), and the rule of each mode of the game settings' mode
// table read from them and handed to the game manager as the rule of that mode. The phones
// read their rules from the same table (match/game_rule_asset.h, LoadGameModeRule).
//
//   std::string error;
//   if (!Korvane::MatchBundles::Install(MatchScenes::Current(), *KorvaneGameSettings::instance(),
//                                       settings.BundlesFolder(), error)) fail(error);

#include <filesystem>
#include <string>

#include "content/settings/settings_documents.h"
#include "gameserver/hosting/match_scenes.h"

namespace Korvane {

struct MatchBundles {
  // False (with `error` naming the bundle, or the mode's entry and its rule asset) when a
  // bundle does not open or a mode's rule does not load; the bundles are closed again and the
  // game manager's rules are left as they were then.
  static bool Install(const MatchScenes& table, const KorvaneGameSettings& settings,
                      const std::filesystem::path& bundlesFolder, std::string& error);
};

}  // namespace Korvane
