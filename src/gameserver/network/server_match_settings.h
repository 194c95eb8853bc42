#pragma once
// The match parameters a game server takes from its command line, kept for the match manager
// of the scene it loads: the level or the game mode and map, the tutorial, ranked and custom
// flags, the ranked season, the process start time and the scene path. Each setter hands its
// value on to the match manager's own settings (GameManager, which logs it). Per world.

#include <cstdint>
#include <optional>
#include <string>

namespace Korvane {

struct ServerMatchSettings {
  std::string serverScenePath;
  std::optional<std::uint32_t> serverGameLevelId;
  std::uint8_t serverMapIndex = 0;
  std::uint8_t serverGameModeIndex = 0;
  bool serverIsTutorial = false;
  bool serverIsRankedBattle = false;
  bool serverIsCustomGame = false;
  std::string serverRankedBattleSeason;
  // UTC, as 100-nanosecond ticks since the start of year 1.
  std::optional<std::int64_t> processStartTicks;

  void SetServerGameLevelId(std::uint32_t gameLevelId);
  void SetServerGameModeIndex(std::uint8_t index);
  void SetServerMapIndex(std::uint8_t index);
  void SetServerIsTutorial(bool value);
  void SetServerIsRankedBattle(bool value);
  void SetServerIsCustomGame(bool value);
  void SetServerRankedBattleSeason(const std::string& season);
  void SetProcessStartTime(std::int64_t ticks);
  void SetServerScenePath(const std::string& path);

  static ServerMatchSettings& Current();
};

}  // namespace Korvane
