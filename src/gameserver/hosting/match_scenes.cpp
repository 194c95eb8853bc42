/*
 * Reads the match-scene table from JSON, refuses a document with a mode table of its own, and
 * looks up level scenes in the result. LoadFile adds the path to the errors of FromText, and
 * Current holds one table per world.
 */
#include "gameserver/hosting/match_scenes.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/world_local.h"

namespace Korvane {
namespace {

engine::WorldLocal<MatchScenes> currentScenes;

}  // namespace

std::optional<std::string> MatchScenes::GameLevelScenePath(std::uint32_t gameLevelId) const {
  for (const GameLevelScene& level : gameLevels) {
    // With duplicate identifiers the first entry in the file wins.
    if (level.id == gameLevelId) return level.scenePath;
  }
  return std::nullopt;
}

bool MatchScenes::FromText(std::string_view text, MatchScenes& scenes, std::string& error) {
  // Parsing goes into a local table, so the caller's `scenes` is unchanged on failure.
  MatchScenes read;
  if (!engine::FromJson(text, read)) {
    error = "not a JSON object";
    return false;
  }
  // A table of modes of its own would give a mode index another meaning than on the phones.
  if (nlohmann::json::parse(text, nullptr, false).contains("gameModes")) {
    error = "gameModes: the game modes are the game settings' (settings/networking/KorvaneGameSettings)";
    return false;
  }
  scenes = std::move(read);
  return true;
}

bool MatchScenes::LoadFile(const std::string& path, MatchScenes& scenes, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  if (!FromText(text.str(), scenes, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

MatchScenes& MatchScenes::Current() { return currentScenes.Get(); }

}  // namespace Korvane
