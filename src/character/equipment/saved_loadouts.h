#pragma once
// The loadouts a player saved on this phone: one JSON file per user name in the app's
// persistent data folder, "<folder>/<user name>.dat", holding {"version":0,
// "playerLoadoutList":[...]}. The master never sees it; a match gets the loadout as a
// message.
//
// Loading falls back to one default loadout when the file is missing, unreadable or of
// another version; only a read failure is logged. A loadout in the file that does not
// resolve falls back alone. Main thread only.

#include <string>
#include <vector>

#include "character/equipment/player_loadout.h"
#include "foundation/json_saver.h"

namespace Korvane {

class PlayerDataSerializationModel : public Utilities::JsonSaver {
  KORVANE_DECLARE_TYPE(PlayerDataSerializationModel, Utilities::JsonSaver, "Korvane.PlayerDataSerializationModel")

 public:
  static constexpr std::size_t maxPlayerLoadoutCount = 1;

  std::vector<PlayerLoadout> playerLoadoutList;
  static void DeclareFields(engine::Fields<PlayerDataSerializationModel>& f) {
    f.Field("playerLoadoutList", &PlayerDataSerializationModel::playerLoadoutList);
  }

  int currentVersion() const override { return 0; }
  // One default loadout.
  void Reset() override;

 protected:
  void Serialize() override;
  void Deserialize() override;
};

class SavedLoadouts {
 public:
  // The loaded loadouts (the model's own list); one default before anything is loaded.
  static std::vector<PlayerLoadout>& playerLoadouts();
  // "GUEST" before sign-in.
  static const std::string& username();
  static void SetUsername(std::string username);
  // A name that addresses one file in the folder whatever the user name holds: no separator,
  // no ".." run, no control or other character a file name cannot hold (each becomes '_'),
  // at most 200 bytes; other names stay as they are.
  static std::string SafeFileName(const std::string& username);
  static std::string FilePath();

  // False when the file could not be written; the previous file stays.
  static bool Save();
  static void Load();
};

}  // namespace Korvane
