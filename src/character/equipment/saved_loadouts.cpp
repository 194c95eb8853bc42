/*
 * Keeps the player's loadouts in memory and moves them to and from a file named after the current
 * user. Save and Load build the path from the name at the moment of the call, so the name has to
 * be set before either; changing it leaves the list in memory as it is until the next Load.
 */
#include "character/equipment/saved_loadouts.h"

#include "engine/core/application.h"
#include "engine/core/world_local.h"
#include "engine/prefs/files.h"

#include <string_view>

namespace Korvane {

namespace {

struct SavedLoadoutsState {
  PlayerDataSerializationModel model;
  std::string username = "GUEST";
  bool touched = false;
};

engine::WorldLocal<SavedLoadoutsState>& state() {
  static engine::WorldLocal<SavedLoadoutsState> s;
  return s;
}

}  // namespace

void PlayerDataSerializationModel::Reset() {
  playerLoadoutList.clear();
  playerLoadoutList.emplace_back();
}

void PlayerDataSerializationModel::Serialize() {
  for (PlayerLoadout& loadout : playerLoadoutList) loadout.Serialize();
}

// Each loadout's result can be ignored, because one that fails has already reset itself. An empty
// list is topped up to one default.
void PlayerDataSerializationModel::Deserialize() {
  for (PlayerLoadout& loadout : playerLoadoutList) loadout.Deserialize();
  while (playerLoadoutList.size() < maxPlayerLoadoutCount) playerLoadoutList.emplace_back();
}

std::vector<PlayerLoadout>& SavedLoadouts::playerLoadouts() {
  SavedLoadoutsState& s = state().Get();
  if (!s.touched) {
    s.model.Reset();
    s.touched = true;
  }
  return s.model.playerLoadoutList;
}

const std::string& SavedLoadouts::username() { return state().Get().username; }
void SavedLoadouts::SetUsername(std::string username) { state().Get().username = std::move(username); }

std::string SavedLoadouts::SafeFileName(const std::string& username) {
  // The engine's rule keeps the name inside the folder; a user name may also hold what some
  // file systems refuse in a name (controls, ":*?\"<>|") or ".." runs, which become '_'.
  std::string name = engine::SafeFileName(username);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || std::string_view(":*?\"<>|").find(name[i]) != std::string_view::npos) name[i] = '_';
    else if (c == '.' && i > 0 && name[i - 1] == '.') name[i] = '_';
  }
  // Room for ".dat" within a file system's 255 bytes, cut where a UTF-8 character starts.
  constexpr std::size_t kMaxBytes = 200;
  if (name.size() > kMaxBytes) {
    // If a three-byte character fills bytes 199 to 201, byte 200 is a continuation byte, so the
    // cut steps back to 199 and drops the whole character.
    std::size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

std::string SavedLoadouts::FilePath() {
  return engine::Application::persistentDataPath() + "/" + SafeFileName(username()) + ".dat";
}

bool SavedLoadouts::Save() {
  // Called for its side effect: without it, a Save before anything was loaded would write an empty
  // list.
  playerLoadouts();
  return state().Get().model.Save(FilePath());
}

void SavedLoadouts::Load() {
  SavedLoadoutsState& s = state().Get();
  // Without this the next playerLoadouts() would reset the list just loaded.
  s.touched = true;
  s.model.Load(FilePath());
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerDataSerializationModel)
