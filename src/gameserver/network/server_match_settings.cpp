/*
 * Keeps the match parameters per world and passes what each setter receives on to GameManager in
 * the same call. The two agree only while values go through the setters: the fields are public,
 * and writing one directly leaves GameManager with the earlier value. Current returns a reference
 * to the world's own instance, so changes made through it stay.
 */
#include "gameserver/network/server_match_settings.h"

#include "engine/core/world_local.h"
#include "match/game_manager.h"
#include "match/game_rule.h"

namespace Korvane {
namespace {

engine::WorldLocal<ServerMatchSettings> current;

}  // namespace

// The field is optional, so a level id of 0 that was set here differs from one never given; the
// map and mode indices start at 0 and cannot show that difference.
void ServerMatchSettings::SetServerGameLevelId(std::uint32_t gameLevelId) {
  serverGameLevelId = gameLevelId;
  GameManager::SetServerGameLevelId(gameLevelId);
}

void ServerMatchSettings::SetServerGameModeIndex(std::uint8_t index) {
  serverGameModeIndex = index;
  GameManager::SetServerGameModeIndex(index);
}

void ServerMatchSettings::SetServerMapIndex(std::uint8_t index) {
  serverMapIndex = index;
  GameManager::SetServerMapIndex(index);
}

void ServerMatchSettings::SetServerIsTutorial(bool value) {
  serverIsTutorial = value;
  GameManager::SetServerIsTutorial(value);
}

void ServerMatchSettings::SetServerIsRankedBattle(bool value) {
  serverIsRankedBattle = value;
  GameManager::SetServerIsRankedBattle(value);
}

void ServerMatchSettings::SetServerIsCustomGame(bool value) {
  serverIsCustomGame = value;
  GameManager::SetServerIsCustomGame(value);
}

void ServerMatchSettings::SetServerRankedBattleSeason(const std::string& season) {
  serverRankedBattleSeason = season;
  GameManager::SetServerRankedBattleSeason(season);
}

void ServerMatchSettings::SetProcessStartTime(std::int64_t ticks) {
  processStartTicks = ticks;
  GameManager::SetProcessStartTime(ticks);
}

void ServerMatchSettings::SetServerScenePath(const std::string& path) {
  serverScenePath = path;
  GameManager::SetServerScenePath(path);
}

ServerMatchSettings& ServerMatchSettings::Current() { return current.Get(); }

}  // namespace Korvane
