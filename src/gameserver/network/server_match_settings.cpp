#include "gameserver/network/server_match_settings.h"

#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {

engine::WorldLocal<ServerMatchSettings> current;

std::string Flag(bool value) { return value ? "True" : "False"; }

}  // namespace

void ServerMatchSettings::SetServerGameLevelId(std::uint32_t gameLevelId) {
  engine::Debug::Log("SetServerGameLevelId: " + std::to_string(gameLevelId));
  serverGameLevelId = gameLevelId;
}

void ServerMatchSettings::SetServerGameModeIndex(std::uint8_t index) {
  engine::Debug::Log("SetServerGameModeIndex: " + std::to_string(index));
  serverGameModeIndex = index;
}

void ServerMatchSettings::SetServerMapIndex(std::uint8_t index) {
  engine::Debug::Log("SetServerMapIndex: " + std::to_string(index));
  serverMapIndex = index;
}

void ServerMatchSettings::SetServerIsTutorial(bool value) {
  engine::Debug::Log("SetServerIsTutorial: " + Flag(value));
  serverIsTutorial = value;
}

void ServerMatchSettings::SetServerIsRankedBattle(bool value) {
  engine::Debug::Log("SetServerIsRankedBattle: " + Flag(value));
  serverIsRankedBattle = value;
}

void ServerMatchSettings::SetServerIsCustomGame(bool value) {
  engine::Debug::Log("SetServerIsCustomGame: " + Flag(value));
  serverIsCustomGame = value;
}

void ServerMatchSettings::SetServerRankedBattleSeason(const std::string& season) {
  engine::Debug::Log("SetServerRankedBattleSeason: " + season);
  serverRankedBattleSeason = season;
}

void ServerMatchSettings::SetProcessStartTime(std::int64_t ticks) {
  engine::Debug::Log("SetProcessStartTime: " + std::to_string(ticks));
  processStartTicks = ticks;
}

void ServerMatchSettings::SetServerScenePath(const std::string& path) {
  engine::Debug::Log("SetServerScenePath: " + path);
  serverScenePath = path;
}

ServerMatchSettings& ServerMatchSettings::Current() { return current.Get(); }

}  // namespace Korvane
