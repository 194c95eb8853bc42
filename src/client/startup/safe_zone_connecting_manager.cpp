/*
 * Asks for safe-zone matching and leads each failure to one place, LoadFailedScene, while Update
 * fades the background in. Awake subscribes to matching events before Start sends the request, so
 * an early answer is not missed. Success needs no action here.
 */
#include "client/startup/safe_zone_connecting_manager.h"

#include <algorithm>
#include <cmath>

#include "client/session/korvane_game_manager.h"
#include "client/startup/scene_loading_manager.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "playerdata/matching_packets.h"

namespace Korvane {

void SafeZoneConnectingManager::Awake() { KorvaneGameManager::RegisterMatchingEventListener(this); }

void SafeZoneConnectingManager::OnDestroy() { KorvaneGameManager::UnregisterMatchingEventListener(this); }

void SafeZoneConnectingManager::Start() {
  if (!KorvaneGameManager::StartSafeZoneMatching()) LoadFailedScene();
}

// The clock runs even without a background. With a delay of 2 and a fade of 1, alpha is 0 until 2
// s, 0.5 at 2.5 s and 1 from 3 s on; the clamp holds both ends.
void SafeZoneConnectingManager::Update() {
  currentTime += engine::Time::deltaTime();
  engine::CanvasGroup* background = backgroundCanvasGroup.Get();
  if (!background) return;
  // A zero fade shows the background at once when its delay has passed.
  const float shown = currentTime - backgroundShowDelay;
  // The test also keeps a zero fade time from becoming a divisor.
  const float alpha = backgroundFadeInTime > 0 ? shown / backgroundFadeInTime : (shown >= 0 ? 1.0f : 0.0f);
  background->SetAlpha(std::clamp(alpha, 0.0f, 1.0f));
}

void SafeZoneConnectingManager::OnTryMatchingFailed() { LoadFailedScene(); }

void SafeZoneConnectingManager::OnRefreshMatchingRoomData(const MatchingRoomInfo& info) {
  // Raised for each report that says Busy, not just the first, so listeners must accept repeats.
  if (info.status == static_cast<std::uint8_t>(MatchingRoomStatus::Busy)) onBusy.Invoke();
}

void SafeZoneConnectingManager::OnStopMatching(bool endedSuccessfully) {
  if (!endedSuccessfully) LoadFailedScene();
}

void SafeZoneConnectingManager::LoadFailedScene() {
  // With no scene set, a failure leaves the player in this scene.
  if (!sceneToLoadWhenFailed.IsSet()) return;
  // The first way passes through the loading scene and the bundle table, and is ignored while
  // another load is in progress; the second asks the engine directly and has neither.
  if (useSceneLoadingManagerForLoadingFailedScene) {
    SceneLoadingManager::LoadScene(sceneToLoadWhenFailed.SceneName());
  } else {
    engine::SceneManager::LoadScene(sceneToLoadWhenFailed.SceneName());
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZoneConnectingManager)
