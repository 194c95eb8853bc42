#pragma once
// The match's assets on a game server: the bundles the match-scene table names, opened into
// the world's bundle manager from a platform folder of built bundles (a match scene's
// template setups load from them), and each mode's rule asset read from its bundle and
// handed to the game manager as the rule of that mode.
//
//   std::string error;
//   if (!Korvane::MatchBundles::Install(MatchScenes::Current(), settings.BundlesFolder(), error)) fail(error);

#include <filesystem>
#include <string>

#include "gameserver/hosting/match_scenes.h"

namespace Korvane {

struct MatchBundles {
  // False (with `error` naming the bundle or asset) when a bundle does not open or a mode's
  // rule does not load; the game manager's rules are left as they were then.
  static bool Install(const MatchScenes& table, const std::filesystem::path& bundlesFolder, std::string& error);
};

}  // namespace Korvane
