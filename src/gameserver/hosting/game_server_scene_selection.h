#pragma once
// The boot component of a game server: once the master connection stands, it picks the match
// scene from the command line and loads it.
//
// - "-gameLevelId" naming a known game level: that level's scene (the level is kept for the
//   match); the mode and map arguments and the three flags are then not read.
// - Otherwise "-gameModeIndex" and "-mapIndex", both bytes: that map of that game mode of the
//   game settings' mode table (KorvaneGameSettings::gameModeSettings); and the switches
//   "-isTutorial", "-isRanked" and "-isCustomGame".
// - Always "-rankedBattleSeasonIdentifier" (when not empty) and "-startTime" (signed 64-bit
//   ticks of 100 ns since the start of year 1, UTC).
// No scene ("Args failed"), an index outside the tables, or a scene that is not in the
// build ends the process with an error (ServerQuit). It runs on every connection to the
// master, normally once.

#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace Korvane {

class GameServerSceneSelection : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameServerSceneSelection, engine::Behaviour, "Korvane.GameServerSceneSelection")

 public:
  static constexpr std::string_view GameLevelIdArgument = "-gameLevelId";
  static constexpr std::string_view GameModeIndexArgument = "-gameModeIndex";
  static constexpr std::string_view MapIndexArgument = "-mapIndex";
  static constexpr std::string_view IsTutorialArgument = "-isTutorial";
  static constexpr std::string_view IsRankedArgument = "-isRanked";
  static constexpr std::string_view IsCustomGameArgument = "-isCustomGame";
  static constexpr std::string_view RankedSeasonArgument = "-rankedBattleSeasonIdentifier";
  static constexpr std::string_view StartTimeArgument = "-startTime";

  // True when a scene of the build from index 1 on (index 0 is the boot scene) has a path
  // that, without its file extension, contains `scenePath`.
  static bool HasScene(const std::string& scenePath);
  // The build index of the first such scene; -1 when none.
  static int FindScene(const std::string& scenePath);

  // Picks and loads the scene (see above).
  void OnConnectedToMaster();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::EventToken listener_;
};

}  // namespace Korvane
