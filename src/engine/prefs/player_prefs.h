#pragma once

// The player's persistent key-value preferences (int, float and text), as game code
// sees them: a static facade over the current world's store.
//
// - The store is one JSON file per user, Application::persistentDataPath() + "/prefs.json",
//   read on the world's first use.
// - Every set and delete writes the whole file through by atomic replace, so a crash or a
//   failed write leaves the previous file; Save() writes it once more.
// - A missing key, or a key holding another type, reads as the given default (an int key
//   read with GetFloat gives the default; nothing converts).
// - Keys are kept exactly as given, case and misspellings included.
// - A corrupt or unreadable file logs a warning and the store starts empty; the file is
//   left alone until the next write replaces it. A failed write logs an error and keeps
//   the value in memory.

#include <string>
#include <string_view>

namespace engine {

struct PlayerPrefs {
  static constexpr std::string_view kFileName = "prefs.json";

  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetString(std::string_view key, std::string_view value);

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Writes the current store to disk now.
  static void Save();
};

}  // namespace engine
