/*
 * Checks the options of a client's spawn request against a fixed key list and a form per key.
 * AreClientOptionsAllowed picks the check for each key and the smaller functions judge the text;
 * nothing is corrected or trimmed, so one bad entry refuses the whole map.
 */
#include "masterserver/modules/spawners/spawn_option_rules.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "masterserver/net/hrx_dict_keys.h"

namespace Vessik::MasterServer::SpawnOptionRules {

namespace {
constexpr std::size_t kMaxLength = 64;

// Written as ranges, so the result does not depend on the locale and bytes beyond ASCII fail.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '/' || c == '-';
}
}  // namespace

bool IsSafeSceneName(std::string_view name) {
  if (name.empty() || name.size() > kMaxLength) return false;
  // A leading '-' would read as a flag of the game server, a leading '/' as an absolute path.
  if (name.front() == '-' || name.front() == '/') return false;
  // Refuses ".." anywhere: "a..b" fails just like "a/../b".
  if (name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), IsNameCharacter);
}

bool IsSafeText(std::string_view text) {
  if (text.size() > kMaxLength) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Without the unsigned cast, bytes of UTF-8 text could be negative where char is signed and
    // would fail as control characters. Empty text passes.
    return byte < 0x20 || byte == 0x7F;
  });
}

bool IsDecimalUpTo(std::string_view text, std::uint64_t most) {
  // Nineteen digits always fit 64 bits; longer texts are no value of ours anyway.
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // "255" builds up as 2, 25, 255. Leading zeros are accepted: "007" is 7.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value <= most;
}

bool IsPlayerCount(std::string_view text) { return IsDecimalUpTo(text, 1000); }

bool AreClientOptionsAllowed(const Networking::StringMap& options) {
  using Keys = Networking::HrxDictKeys;
  for (const auto& [key, value] : options) {
    // An unknown key refuses the request instead of being ignored. An empty map passes.
    if (std::find(ClientKeys.begin(), ClientKeys.end(), key) == ClientKeys.end()) return false;
    bool hasForm = false;
    // The shared key allows up to 1000; the game's own MaxPlayers, a different constant, is held
    // to a byte below.
    if (key == Keys::MaxPlayers) {
      hasForm = IsPlayerCount(value);
    } else if (key == MapType) {
      hasForm = IsDecimalUpTo(value, 3);
    } else if (key == GameModeIndex || key == MapIndex || key == MaxPlayers) {
      hasForm = IsDecimalUpTo(value, 255);
    } else if (key == GameLevelId) {
      hasForm = IsDecimalUpTo(value, 0xFFFFFFFFu);
    } else if (key == Keys::IsPublic) {
      // A registered room reads it in any letter case.
      std::string lower(value);
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      hasForm = lower == "true" || lower == "false";
    } else if (key == Keys::SceneName || key == Keys::MapName) {
      // An empty name fails, so a client without a scene or map has to leave the key out.
      hasForm = IsSafeSceneName(value);
    } else {
      hasForm = IsSafeText(value);  // room name, password, region
    }
    if (!hasForm) return false;
  }
  return true;
}

}  // namespace Vessik::MasterServer::SpawnOptionRules
