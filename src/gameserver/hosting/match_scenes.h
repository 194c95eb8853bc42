#pragma once
// What a game server reads beside the game settings' mode table for its match: the scene of a
// game level by its item identifier (until the game-level database serves the levels' scenes),
// and the bundles a match scene takes its assets from (the modes' rules, the player
// templates), opened before the first scene loads. A content file fills it:
//
//   {"gameLevels": [{"id": 1, "scenePath": "scenes/TestMatch"}],
//    "bundles": ["match"]}
//
// Map number m of game mode number g is in the game settings' mode table
// (KorvaneGameSettings::gameModeSettings), which the phones read too, so that a mode index
// names the same mode on both sides.
//
// Per world; empty until filled.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"

namespace Korvane {

struct GameLevelScene {
  std::uint32_t id = 0;
  std::string scenePath;
  static void DeclareFields(engine::Fields<GameLevelScene>& f) {
    f.Field("id", &GameLevelScene::id).Field("scenePath", &GameLevelScene::scenePath);
  }
};

struct MatchScenes {
  std::vector<GameLevelScene> gameLevels;
  std::vector<std::string> bundles;

  static void DeclareFields(engine::Fields<MatchScenes>& f) {
    f.Field("gameLevels", &MatchScenes::gameLevels)
        .Field("bundles", &MatchScenes::bundles);
  }

  // The scene path of the game level with that identifier; none when there is no such level.
  std::optional<std::string> GameLevelScenePath(std::uint32_t gameLevelId) const;

  // False (with `error`) when the text is not such a document.
  static bool FromText(std::string_view text, MatchScenes& scenes, std::string& error);
  static bool LoadFile(const std::string& path, MatchScenes& scenes, std::string& error);

  static MatchScenes& Current();
};

}  // namespace Korvane
