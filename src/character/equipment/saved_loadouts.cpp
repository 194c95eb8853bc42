#include "character/equipment/saved_loadouts.h"

#include "engine/core/application.h"
#include "engine/core/world_local.h"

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
  std::string name = username;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

std::string SavedLoadouts::FilePath() {
  return engine::Application::persistentDataPath() + "/" + SafeFileName(username()) + ".dat";
}

void SavedLoadouts::Save() {
  playerLoadouts();
  state().Get().model.Save(FilePath());
}

void SavedLoadouts::Load() {
  SavedLoadoutsState& s = state().Get();
  s.touched = true;
  s.model.Load(FilePath());
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerDataSerializationModel)
