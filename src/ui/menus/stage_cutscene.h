#pragma once
// Story pieces around cooperative stages:
// - StageCutscene, in the scene "StageCutscene", plays a level's video and then hands over
//   exactly once (skip, end of clip and a video error may all arrive): into the solo stage
//   whose access it was given, or back to the hub;
// - StageNarrativeCutscene, in a narrative scene, starts the dialogue flowchart's story of the
//   game scene the player came from, or skips to its end when it knows none;
// - SafeZoneCutscene, the hub's introduction, plays on the first hub visit after each sign-in.
// StageCompleteInfo names one finished stage.
// Main thread only.

#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "content/items/progression.h"
#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"
#include "engine/net/network_writer.h"
#include "engine/render/video_player.h"
#include "engine/ui/flowchart.h"
#include "engine/ui/ui.h"
#include "gameserver/network/local_game_access_packets.h"
#include "match/cutscene.h"

namespace Korvane::UI {

class StageCutscene : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(StageCutscene, engine::Behaviour, "Korvane.StageCutscene")

 public:
  static constexpr const char* kSceneName = "StageCutscene";

  engine::Ref<engine::VideoPlayer> videoPlayer;
  engine::Ref<engine::Button> skipButton;
  bool isFinished = false;
  std::shared_ptr<const engine::VideoClip> clip;

  // The pending solo game (none: back to the hub) and the level whose video plays.
  static std::optional<PveSoloGameAccessPacket>& stage();
  static const GameLevel*& gameLevel();

  // Before a solo stage: stores both and opens the cutscene scene.
  static void Play(const PveSoloGameAccessPacket& pveSoloGameAccess, const GameLevel* targetLevel);
  // After a finished stage: stores the level only; the way out of the game opens the scene.
  static void Play(const GameLevel* targetLevel);

  // The hand-over; only the first call counts.
  void EnterGame();

  static void DeclareFields(engine::Fields<StageCutscene>& f) {
    f.Field("videoPlayer", &StageCutscene::videoPlayer).Field("skipButton", &StageCutscene::skipButton);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void StartVideo();
};

struct GameLevelCutscene {
  std::uint32_t gamelevel = 0;  // a GameLevel of the level database
  std::string cutsceneName;     // the flowchart message that starts its story
  static void DeclareFields(engine::Fields<GameLevelCutscene>& f) {
    f.Field("gamelevel", &GameLevelCutscene::gamelevel).Field("cutsceneName", &GameLevelCutscene::cutsceneName);
  }
};

class StageNarrativeCutscene : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(StageNarrativeCutscene, engine::Behaviour, "Korvane.StageNarrativeCutscene")

 public:
  engine::Ref<engine::Flowchart> flowchart;
  std::vector<GameLevelCutscene> gameLevelCutscenes;
  std::string safeZoneConnectingScene = "SafeZoneConnectingScene";
  engine::Ref<engine::Button> skipButton;  // the scene's skip control

  // The game scene the player came from; empty once a narrative scene has read it.
  static std::string& lastGameScene();

  void SkipCutscene();
  // The flowchart calls this when the story ends.
  void LoadScene();

  static void DeclareFields(engine::Fields<StageNarrativeCutscene>& f) {
    f.Field("flowchart", &StageNarrativeCutscene::flowchart)
        .Field("gameLevelCutscenes", &StageNarrativeCutscene::gameLevelCutscenes)
        .Field("safeZoneConnectingScene", &StageNarrativeCutscene::safeZoneConnectingScene)
        .Field("skipButton", &StageNarrativeCutscene::skipButton);
  }

 protected:
  void Start() override;
};

class SafeZoneCutscene : public Cutscene {
  KORVANE_DECLARE_TYPE(SafeZoneCutscene, Cutscene, "Korvane.SafeZoneCutscene")

 public:
  // The sign-in count at the last introduction (0: none yet).
  static std::uint32_t& lastLocalLoginId();
  void TryToPlay() override;
  static void DeclareFields(engine::Fields<SafeZoneCutscene>&) {}
};

struct StageCompleteInfo {
  std::uint32_t id = 0;
  // Null when the stage database has no Stage of that identifier.
  const Stage* GetStage() const;
  void Serialize(engine::NetworkWriter& writer) const { writer.WritePackedUInt32(id); }
  static StageCompleteInfo Deserialize(engine::NetworkReader& reader) { return {reader.ReadPackedUInt32()}; }
};

// The master's grant of a solo stage opens the level's video first when the level asks for
// one before loading (with its probability); otherwise the stage starts at once.
void InstallStageCutscenes();

}  // namespace Korvane::UI
