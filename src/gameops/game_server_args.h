#pragma once
// The command line of a game server the master starts. It is made from typed values only:
// nothing a client sends (room properties, names, filters, passwords) is copied into it, and
// every value goes as an argument of its own, quoted so that the spawner's splitting gives
// back exactly these arguments. A text value that is not plain (empty, a leading '-', a
// quote, a control character, longer than 64 bytes) is refused, so no value can
// read as an option of the game server.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/settings/content_set.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane::GameOps {

struct GameServerArgs {
  // Either a level, or a game mode and one of its maps.
  std::optional<std::uint32_t> gameLevelId;
  std::optional<std::uint8_t> gameModeIndex;
  std::optional<std::uint8_t> mapIndex;
  bool isRanked = false;
  std::string rankedBattleSeasonIdentifier;
  bool isCustomGame = false;
  bool isTutorial = false;
  // The players the match is made for (the rules fill the rest with computer players).
  std::optional<std::uint8_t> mapPlayers;
  // Ticks (100 ns since year 1, UTC) of the match's start.
  std::optional<std::int64_t> startTime;
  // The master's own name for the room, not a player's text.
  std::string roomName;
  std::optional<std::uint16_t> maxPlayers;
  std::optional<std::uint8_t> mapType;

  // The arguments in order; none when a text value is not plain.
  std::optional<std::vector<std::string>> Arguments() const;
  // The same as one text for a spawn task's custom arguments.
  std::optional<std::string> CustomArgs() const;

  // Whether a text may be a value: 1 to 64 bytes of letters, digits, blanks and "_.:",
  // starting with a letter or digit.
  static bool IsPlainValue(const std::string& text);
  // One argument in double quotes, with backslashes and quotes escaped as the spawner's
  // splitting reads them.
  static std::string Quote(const std::string& argument);

  // A spawn the master did not make itself (a phone's room creation, a lobby's game): the
  // keys the phone sends, each of its form, become typed values; any other key or form
  // refuses the spawn. With the content, the level, mode and map must be in its tables;
  // without it (a master that serves no game operations) the game server checks them.
  static std::optional<GameServerArgs> FromClientOptions(const Vessik::Networking::StringMap& options,
                                                         const ContentSet* content);
  // Whether a spawn's custom arguments already name the match.
  static bool NamesMatch(const std::string& customArgs);
};

}  // namespace Korvane::GameOps
