#pragma once

// Private storage for the few secrets the client keeps between runs (the remembered
// password and guest tokens): text values by key, as game code sees them, a static
// facade over the current world's store like PlayerPrefs.
//
// - The entries live in Application::persistentDataPath() + "/protected.bin", encrypted
//   as a whole with AES-256-GCM (a fresh 96-bit nonce per write; the tag authenticates
//   the file). The 256-bit key is drawn from the system's generator on first use and
//   kept in "protected.key" beside it, created readable and writable by the owner only.
// - Every set and delete writes the file through by atomic replace.
// - A file that fails to decrypt or parse (tampered, truncated, written under another
//   key) logs a warning and the store starts empty; the next write replaces it. Values
//   and keys never reach the log.
// - Without a usable key file (it cannot be created or read) nothing is stored: sets log
//   an error and keep the value in memory for this run only.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct ProtectedStore {
  static constexpr std::string_view kFileName = "protected.bin";
  static constexpr std::string_view kKeyFileName = "protected.key";

  // The value held under `key`, or nothing when absent.
  static std::optional<std::string> GetString(std::string_view key);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
};

}  // namespace engine
