/*
 * Turns a client's room options into the match arguments of a game server process and writes them
 * as one command line string. Options pass the spawn rules and, when content is given, a check
 * against its levels, modes and maps before they fill the fields. Arguments lists the fields that
 * are set, and CustomArgs quotes and joins that list. A refusal at either stage comes back as an
 * empty optional, so callers must test it before use.
 */
#include "gameops/game_server_args.h"

#include <algorithm>
#include <charconv>

#include "engine/os/process.h"

#include "masterserver/modules/spawners/spawn_option_rules.h"
#include "masterserver/net/hrx_dict_keys.h"

namespace Korvane::GameOps {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::HrxDictKeys;

namespace {

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The text is checked against `most` before it is parsed, so the result of from_chars needs no
// test. The cast loses nothing only while `most` fits T, as 255 does in a uint8_t.
template <typename T>
std::optional<T> Decimal(const std::string& text, std::uint64_t most) {
  if (!ms::SpawnOptionRules::IsDecimalUpTo(text, most)) return std::nullopt;
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return static_cast<T>(value);
}

}  // namespace

// The first character must be a letter or digit, so a value such as "-isRanked" can't pass for a
// switch. Quotes, backslashes and control characters are refused anywhere.
bool GameServerArgs::IsPlainValue(const std::string& text) {
  if (text.empty() || text.size() > 64 || !IsAlnum(text.front())) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return IsAlnum(c) || c == ' ' || c == '_' || c == '.' || c == ':'; });
}

// Backslashes are counted and held back until the next character shows whether they precede a
// quote. With a\"b, the one backslash becomes 1 * 2 + 1 = 3 ahead of the quote; in a\b it stays
// single. An empty argument gives a pair of quotes.
std::string GameServerArgs::Quote(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote double, and the quote gets one of its own.
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // Before the closing quote they double as well.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::optional<std::vector<std::string>> GameServerArgs::Arguments() const {
  std::vector<std::string> out;
  const auto pair = [&out](const char* name, std::string value) {
    out.emplace_back(name);
    out.push_back(std::move(value));
  };
  // A level id wins over mode and map, and a mode without a map index writes neither.
  if (gameLevelId) {
    pair("-gameLevelId", std::to_string(*gameLevelId));
  } else if (gameModeIndex && mapIndex) {
    pair("-gameModeIndex", std::to_string(*gameModeIndex));
    pair("-mapIndex", std::to_string(*mapIndex));
  }
  if (isRanked) out.emplace_back("-isRanked");
  if (!rankedBattleSeasonIdentifier.empty()) {
    // One bad value refuses the whole list instead of dropping the argument.
    if (!IsPlainValue(rankedBattleSeasonIdentifier)) return std::nullopt;
    pair("-rankedBattleSeasonIdentifier", rankedBattleSeasonIdentifier);
  }
  if (isCustomGame) out.emplace_back("-isCustomGame");
  if (isTutorial) out.emplace_back("-isTutorial");
  if (mapPlayers) pair("-mapPlayers", std::to_string(*mapPlayers));
  if (startTime) pair("-startTime", std::to_string(*startTime));
  if (!roomName.empty()) {
    if (!IsPlainValue(roomName)) return std::nullopt;
    pair(HrxDictKeys::RoomName.data(), roomName);
  }
  if (maxPlayers) pair(HrxDictKeys::MaxPlayers.data(), std::to_string(*maxPlayers));
  if (mapType) pair("mapType", std::to_string(*mapType));
  return out;
}

std::optional<std::string> GameServerArgs::CustomArgs() const {
  const auto arguments = Arguments();
  if (!arguments) return std::nullopt;
  std::string text;
  for (const std::string& argument : *arguments) {
    // A quoted argument has at least its two quotes, so the text is empty only before the first
    // one.
    if (!text.empty()) text.push_back(' ');
    text += Quote(argument);
  }
  return text;
}

std::optional<GameServerArgs> GameServerArgs::FromClientOptions(const Vessik::Networking::StringMap& options,
                                                                const ContentSet* content) {
  namespace rules = ms::SpawnOptionRules;
  if (!rules::AreClientOptionsAllowed(options)) return std::nullopt;
  const auto get = [&options](std::string_view key) -> const std::string* {
    const auto it = options.find(std::string(key));
    return it == options.end() ? nullptr : &it->second;
  };
  GameServerArgs args;
  if (const std::string* type = get(rules::MapType)) args.mapType = Decimal<std::uint8_t>(*type, 3);
  if (const std::string* level = get(rules::GameLevelId)) {
    args.gameLevelId = Decimal<std::uint32_t>(*level, 0xFFFFFFFFu);
    if (content) {
      // The cast gives null for an unknown id and for an item that is no GameLevel, so both are
      // refused.
      const auto* found = dynamic_cast<const GameLevel*>(content->gameLevelDatabase.GetItemByID(*args.gameLevelId));
      if (!found || !found->available) return std::nullopt;
    }
  } else if (const std::string* mode = get(rules::GameModeIndex)) {
    const auto index = Decimal<std::uint8_t>(*mode, 255);
    const auto* modes = content ? &content->gameSettings.gameModeSettings : nullptr;
    // A mode without maps is refused too, since map 0, the default below, would not exist in it.
    if (modes && (*index >= modes->size() || (*modes)[*index].gameMapSettings.empty())) return std::nullopt;
    args.gameModeIndex = index;
    std::uint8_t map = 0;
    if (const std::string* chosen = get(rules::MapIndex)) {
      const auto mapIndex = Decimal<std::uint8_t>(*chosen, 255);
      if (modes && *mapIndex >= (*modes)[*index].gameMapSettings.size()) return std::nullopt;
      map = *mapIndex;
    }
    args.mapIndex = map;
  }
  if (const std::string* players = get(rules::MaxPlayers)) args.maxPlayers = Decimal<std::uint16_t>(*players, 255);
  // A name that is not plain text stays off the command line; the room keeps it in its options.
  if (const std::string* name = get(HrxDictKeys::RoomName); name && IsPlainValue(*name)) args.roomName = *name;
  return args;
}

bool GameServerArgs::NamesMatch(const std::string& customArgs) {
  // Whole arguments are compared, so a longer value containing a switch name does not count.
  for (const std::string& argument : engine::SplitArguments(customArgs)) {
    if (argument == "-gameLevelId" || argument == "-gameModeIndex") return true;
  }
  return false;
}

}  // namespace Korvane::GameOps
