/*
 * Serves preferences from an in-memory store that is loaded from disk on first use. Each public
 * call goes through Current(), which loads the state if needed; getters then answer from memory,
 * while setters and deletes change the store and pass it to Write(). Load problems are logged and
 * leave an empty store, so callers see defaults instead of an error.
 */
#include "engine/prefs/player_prefs.h"

#include <filesystem>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/prefs/files.h"
#include "engine/prefs/prefs_store.h"

namespace engine {
namespace {

struct PrefsState {
  // Tells "not read yet" from "read and empty", which the store alone cannot show.
  bool loaded = false;
  std::filesystem::path file;
  PrefsStore store;
};

WorldLocal<PrefsState> state;

void Load(PrefsState& prefs) {
  // Set before anything can fail, so a missing or corrupt file is tried and warned about once, not
  // on each access.
  prefs.loaded = true;
  prefs.file = std::filesystem::path(Application::persistentDataPath()) / PlayerPrefs::kFileName;

  std::error_code ec;
  // If the check itself fails, ec is set and the code goes on to ReadFile, which reports the
  // reason.
  if (!std::filesystem::exists(prefs.file, ec) && !ec) return;  // first run: nothing saved yet

  std::string text;
  std::string error;
  if (!ReadFile(prefs.file, text, &error)) {
    Debug::LogWarning("PlayerPrefs: " + error + "; starting with no preferences");
    return;
  }
  std::size_t skipped = 0;
  if (!prefs.store.FromJson(text, &error, &skipped)) {
    Debug::LogWarning("PlayerPrefs: '" + prefs.file.string() + "' is corrupt (" + error +
                      "); starting with no preferences");
    return;
  }
  // Skipped keys are not in the store, so the next write drops them from the file.
  if (skipped > 0) {
    Debug::LogWarning("PlayerPrefs: ignored " + std::to_string(skipped) +
                      " key(s) holding neither an int, a float nor a string in '" +
                      prefs.file.string() + "'");
  }
}

PrefsState& Current() {
  PrefsState& prefs = state.Get();
  if (!prefs.loaded) Load(prefs);
  return prefs;
}

void Write(const PrefsState& prefs) {
  std::string error;
  if (!WriteFileAtomic(prefs.file, prefs.store.ToJson(), &error)) {
    Debug::LogError("PlayerPrefs: save failed: " + error);
  }
}

}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
  return Current().store.GetInt(key, defaultValue);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  return Current().store.GetFloat(key, defaultValue);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Current().store.GetString(key, defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) { return Current().store.HasKey(key); }

void PlayerPrefs::SetInt(std::string_view key, int value) {
  PrefsState& prefs = Current();
  prefs.store.SetInt(key, value);
  // The whole file is rewritten and flushed even if the value is unchanged: 100 calls in a loop
  // mean 100 file replacements.
  Write(prefs);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
  PrefsState& prefs = Current();
  prefs.store.SetFloat(key, value);
  Write(prefs);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  PrefsState& prefs = Current();
  prefs.store.SetString(key, value);
  Write(prefs);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  PrefsState& prefs = Current();
  // Whether the key existed is ignored, so deleting a missing key also writes the file.
  prefs.store.DeleteKey(key);
  Write(prefs);
}

void PlayerPrefs::DeleteAll() {
  PrefsState& prefs = Current();
  prefs.store.DeleteAll();
  // The file stays, holding an empty JSON object.
  Write(prefs);
}

// As a world's first call this loads before writing, so saved values are kept.
void PlayerPrefs::Save() { Write(Current()); }

}  // namespace engine
