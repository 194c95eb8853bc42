/*
 * Plays a video or a dialogue story between scenes and then moves the player on. For a video, the
 * pending access and level are stored first. The cutscene scene's Awake then reads them, starts
 * the clip, and every ending leads to EnterGame, which picks the solo stage or the hub from
 * whether an access is pending. The narrative scene instead matches the last game scene's path
 * against its level list and sends the flowchart a message. The pending values live outside the
 * components because they are written before the scene that reads them exists.
 */
#include "ui/menus/stage_cutscene.h"

#include <exception>

#include "client/session/korvane_game_manager.h"
#include "client/session/room_connectors.h"
#include "client/startup/scene_loading_manager.h"
#include "content/items/databases.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world_local.h"
#include "engine/routines/routine.h"
#include "engine/routines/routine_waits.h"
#include "engine/scene/scene_manager.h"

KORVANE_DEFINE_TYPE(Korvane::UI::StageCutscene)
KORVANE_DEFINE_TYPE(Korvane::UI::StageNarrativeCutscene)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneCutscene)

namespace Korvane::UI {
namespace {

// An absent access means the hand-over goes to the hub. The level is a plain pointer that this
// struct does not own.
struct PendingCutscene {
  std::optional<PveSoloGameAccessPacket> access;
  const GameLevel* level = nullptr;
};
engine::WorldLocal<PendingCutscene> pendingCutscene;
engine::WorldLocal<std::string> narrativeLastGameScene;
engine::WorldLocal<std::uint32_t> introductionLoginId;

constexpr const char* kSafeZoneConnectingScene = "SafeZoneConnectingScene";

// The scene that loaded the cutscene goes; when it is not there, there is nothing to remove.
void UnloadLoadingSceneOfCutscene() {
  try {
    engine::SceneManager::UnloadScene(SceneLoadingManager::LoadingSceneName);
  } catch (const std::invalid_argument&) {
    engine::Debug::LogWarning("unloading scene LoadingScene failed");
  }
}

// Takes a Ref instead of a raw pointer because the component can be destroyed while the routine
// waits.
engine::Routine PlayNarrative(engine::Ref<StageNarrativeCutscene> self) {
  UnloadLoadingSceneOfCutscene();
  // Get() gives a reference, so the name has to be copied before the next line clears it. Clearing
  // keeps a later narrative scene from replaying this story.
  const std::string cameFrom = narrativeLastGameScene.Get();
  narrativeLastGameScene.Get().clear();
  engine::Flowchart::SetLanguageOfAll(LocalizationTable::instance().currentLanguage());
  co_await engine::WaitForSeconds(1);
  // Resolved only after the wait, since a pointer taken earlier could have gone stale during that
  // second.
  StageNarrativeCutscene* scene = self.Get();
  if (!scene) co_return;
  const GameLevelDatabase* levels = GameLevelDatabase::instance();
  for (const GameLevelCutscene& entry : scene->gameLevelCutscenes) {
    const auto* level = levels ? dynamic_cast<const GameLevel*>(levels->GetItemByID(entry.gamelevel)) : nullptr;
    // The first entry whose level has the same scene path wins. The routine then ends, so a later
    // duplicate entry is not played.
    if (level && level->scenePath == cameFrom) {
      if (engine::Flowchart* flowchart = scene->flowchart.Get()) flowchart->SendFlowchartMessage(entry.cutsceneName);
      co_return;
    }
  }
  // Reached when no entry matches or there is no level database, so the player is not left in a
  // scene without a story.
  scene->SkipCutscene();
}

}  // namespace

// ---- StageCutscene

std::optional<PveSoloGameAccessPacket>& StageCutscene::stage() { return pendingCutscene.Get().access; }
const GameLevel*& StageCutscene::gameLevel() { return pendingCutscene.Get().level; }

// Both values must be stored before the scene loads, because StartVideo and EnterGame read them
// from there.
void StageCutscene::Play(const PveSoloGameAccessPacket& pveSoloGameAccess, const GameLevel* targetLevel) {
  stage() = pveSoloGameAccess;
  gameLevel() = targetLevel;
  SceneLoadingManager::LoadScene(kSceneName);
}

void StageCutscene::Play(const GameLevel* targetLevel) {
  gameLevel() = targetLevel;
  // Dropping any earlier access makes EnterGame choose the hub.
  stage().reset();
}

// Any standard exception from StartVideo is logged and turned into the hand-over, so a broken
// cutscene costs the video and not the way onward.
void StageCutscene::Awake() {
  try {
    StartVideo();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("StageCutscene: ") + e.what());
    EnterGame();
  }
}

void StageCutscene::StartVideo() {
  if (!videoPlayer) videoPlayer = gameObject()->GetComponentInChildren<engine::VideoPlayer>(true);
  const GameLevel* level = gameLevel();
  // A level without a video path, or a path that yields no clip below, goes straight to the
  // hand-over.
  if (!level || level->videoClipCutsceneResourcePath.empty()) return EnterGame();
  clip = engine::BuiltInVideoClips::Load(level->videoClipCutsceneResourcePath);
  if (!clip) return EnterGame();
  engine::VideoPlayer* player = videoPlayer.Get();
  if (!player) throw std::runtime_error("the cutscene has no video player");
  // The callbacks hold a Ref and resolve it on each call, so one that fires after this component
  // is gone does nothing.
  const engine::Ref<StageCutscene> self(this);
  // Both listeners are attached before Play(), so an error or end raised while playback starts is
  // still heard.
  player->errorReceived.Subscribe([self](engine::VideoPlayer*, const std::string& message) {
    engine::Debug::LogError("VideoPlayer error: " + message);
    if (StageCutscene* cutscene = self.Get()) cutscene->EnterGame();
  });
  player->loopPointReached.Subscribe([self](engine::VideoPlayer*) {
    if (StageCutscene* cutscene = self.Get()) cutscene->EnterGame();
  });
  player->clip = clip;
  player->Play();
  engine::Button* skip = skipButton.Get();
  // Playback has already begun here. The throw reaches Awake, which hands over at once instead of
  // showing a video that cannot be skipped.
  if (!skip) throw std::runtime_error("the cutscene has no skip button");
  skip->onClick.Subscribe([self] {
    if (StageCutscene* cutscene = self.Get()) cutscene->EnterGame();
  });
  // Shown only once its listener is attached, so a visible button already works.
  skip->gameObject()->SetActive(true);
}

void StageCutscene::EnterGame() {
  if (isFinished) return;
  // Set before the scene change starts, so a skip click followed by the end of the clip loads the
  // next scene once.
  isFinished = true;
  // Works on a copy, so the access stays valid through the call even if stage() is reset
  // meanwhile.
  if (const std::optional<PveSoloGameAccessPacket> access = stage())
    KorvaneRoomConnector::AccessPveSoloGmae(*access);
  else
    SceneLoadingManager::LoadScene(kSafeZoneConnectingScene);
}

void StageCutscene::Start() { UnloadLoadingSceneOfCutscene(); }

void StageCutscene::OnDestroy() {
  if (!clip) return;
  // Unload needs the raw pointer, so it comes before the reset that drops this component's share.
  // The player's own share is dropped after that.
  engine::BuiltInVideoClips::Unload(clip.get());
  clip.reset();
  if (engine::VideoPlayer* player = videoPlayer.Get()) player->clip.reset();
  stage().reset();
}

// ---- StageNarrativeCutscene

std::string& StageNarrativeCutscene::lastGameScene() { return narrativeLastGameScene.Get(); }

void StageNarrativeCutscene::Start() {
  const engine::Ref<StageNarrativeCutscene> self(this);
  if (engine::Button* skip = skipButton.Get())
    skip->onClick.Subscribe([self] {
      if (StageNarrativeCutscene* scene = self.Get()) scene->SkipCutscene();
    });
  // Started after the skip listener is attached, so the button already responds during the
  // routine's one-second wait.
  StartCoroutine(PlayNarrative(self));
}

void StageNarrativeCutscene::SkipCutscene() {
  if (engine::Flowchart* f = flowchart.Get()) f->SendFlowchartMessage("Skip");
}

void StageNarrativeCutscene::LoadScene() { SceneLoadingManager::LoadScene(safeZoneConnectingScene); }

// ---- SafeZoneCutscene

std::uint32_t& SafeZoneCutscene::lastLocalLoginId() { return introductionLoginId.Get(); }

// Compares the current sign-in number with the one stored at the last introduction. With 1 stored,
// a hub visit under sign-in 1 only ends the avoiding, while sign-in 2 plays the introduction and
// stores 2.
void SafeZoneCutscene::TryToPlay() {
  const std::uint32_t login = KorvaneGameManager::state().localLoginNo;
  if (login == lastLocalLoginId()) {
    CutsceneAvoider::StopAvoiding();
    return;
  }
  Play();
  lastLocalLoginId() = login;
}

// ---- StageCompleteInfo

const Stage* StageCompleteInfo::GetStage() const {
  const StageDatabase* stages = StageDatabase::instance();
  return stages ? dynamic_cast<const Stage*>(stages->GetItemByID(id)) : nullptr;
}

// ---- the solo stage's grant

void InstallStageCutscenes() {
  KorvaneGameManager::SetLocalGameHandlers(
      [](const std::string& username, std::uint32_t gameLevelId) {
        PveSoloGameAccessPacket access;
        access.username = username;
        access.gameLevelId = gameLevelId;
        const GameLevelDatabase* levels = GameLevelDatabase::instance();
        const auto* level = levels ? dynamic_cast<const GameLevel*>(levels->GetItemByID(gameLevelId)) : nullptr;
        // The conditions run left to right, so a random number is drawn only for a known level
        // that wants a video. With a probability of 0.25, a draw of 0.2 plays it and 0.6 goes
        // directly to the stage.
        if (level && level->playCutsceneBeforeLoad && engine::Random::value() <= level->playCutsceneProbability)
          return StageCutscene::Play(access, level);
        KorvaneRoomConnector::AccessPveSoloGmae(access);
      },
      {});
}

}  // namespace Korvane::UI
