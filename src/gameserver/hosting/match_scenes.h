#pragma once
// Which scene a game server loads for its match, by what its arguments name: a game level by
// its item identifier, or map number m of game mode number g. Until the content databases
// serve the game levels and the game modes' map settings, a content file fills this table:
//
//   {"gameModes": [{"maps": [{"scenePath": "Scenes/TestMatch"}],
//                   "gameRule": {"bundleName": "match", "assetName": "PvpTestMatchRule"}}],
//    "gameLevels": [{"id": 1, "scenePath": "Scenes/TestMatch"}],
//    "bundles": ["match"]}
//
// A mode's rule asset is a document of a bundle (see match/game_rule_asset.h); a mode without
// one leaves its match without a rule. "bundles" names the bundles a match scene takes its
// assets from (the rules, the player templates), opened before the first scene loads.
//
// Per world; empty until filled.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"

namespace Korvane {

struct MatchSceneMap {
  std::string scenePath;
  static void DeclareFields(engine::Fields<MatchSceneMap>& f) { f.Field("scenePath", &MatchSceneMap::scenePath); }
};

// An asset of a bundle, by the bundle's and the asset's names; empty: none.
struct MatchBundleAsset {
  std::string bundleName;
  std::string assetName;
  bool assigned() const { return !bundleName.empty() && !assetName.empty(); }
  static void DeclareFields(engine::Fields<MatchBundleAsset>& f) {
    f.Field("bundleName", &MatchBundleAsset::bundleName).Field("assetName", &MatchBundleAsset::assetName);
  }
};

struct MatchSceneMode {
  std::vector<MatchSceneMap> gameMapSettings;
  MatchBundleAsset gameRule;
  static void DeclareFields(engine::Fields<MatchSceneMode>& f) {
    f.Field("maps", &MatchSceneMode::gameMapSettings).Field("gameRule", &MatchSceneMode::gameRule);
  }
};

struct GameLevelScene {
  std::uint32_t id = 0;
  std::string scenePath;
  static void DeclareFields(engine::Fields<GameLevelScene>& f) {
    f.Field("id", &GameLevelScene::id).Field("scenePath", &GameLevelScene::scenePath);
  }
};

struct MatchScenes {
  std::vector<MatchSceneMode> gameModeSettings;
  std::vector<GameLevelScene> gameLevels;
  std::vector<std::string> bundles;

  static void DeclareFields(engine::Fields<MatchScenes>& f) {
    f.Field("gameModes", &MatchScenes::gameModeSettings)
        .Field("gameLevels", &MatchScenes::gameLevels)
        .Field("bundles", &MatchScenes::bundles);
  }

  // The scene path of the game level with that identifier; none when there is no such level.
  std::optional<std::string> GameLevelScenePath(std::uint32_t gameLevelId) const;
  // Throws std::out_of_range when either index is outside the table.
  const std::string& MapScenePath(std::uint8_t gameModeIndex, std::uint8_t mapIndex) const;

  // False (with `error`) when the text is not such a document.
  static bool FromText(std::string_view text, MatchScenes& scenes, std::string& error);
  static bool LoadFile(const std::string& path, MatchScenes& scenes, std::string& error);

  static MatchScenes& Current();
};

}  // namespace Korvane
