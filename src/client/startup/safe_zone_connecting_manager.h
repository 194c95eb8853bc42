#pragma once
// The component of the scene in which the phone waits to be placed in a safe zone. At start
// it asks the session for safe-zone matching; the access itself goes to the scene's room
// connector. While it waits, the background fades in from backgroundShowDelay over
// backgroundFadeInTime. A matching room reported Busy raises onBusy; a refused request, a
// failed attempt or a matching stopped without success loads sceneToLoadWhenFailed.

#include "client/session/client_event_listener.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "masterserver/net/scene_field.h"

namespace Korvane {

class SafeZoneConnectingManager : public engine::Behaviour, public IClientMatchingEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneConnectingManager, engine::Behaviour, "Korvane.SafeZoneConnectingManager")

 public:
  Vessik::Networking::SceneField sceneToLoadWhenFailed;
  bool useSceneLoadingManagerForLoadingFailedScene = false;
  engine::Event<> onBusy;
  float backgroundShowDelay = 2;   // s
  float backgroundFadeInTime = 1;  // s
  engine::Ref<engine::CanvasGroup> backgroundCanvasGroup;
  float currentTime = 0;  // s since the scene started, summed from frame times

  static void DeclareFields(engine::Fields<SafeZoneConnectingManager>& f) {
    f.Field("sceneToLoadWhenFailed", &SafeZoneConnectingManager::sceneToLoadWhenFailed)
        .Field("useSceneLoadingManagerForLoadingFailedScene",
               &SafeZoneConnectingManager::useSceneLoadingManagerForLoadingFailedScene)
        .Field("backgroundShowDelay", &SafeZoneConnectingManager::backgroundShowDelay)
        .Field("backgroundFadeInTime", &SafeZoneConnectingManager::backgroundFadeInTime)
        .Field("backgroundCanvasGroup", &SafeZoneConnectingManager::backgroundCanvasGroup);
  }

  void OnTryMatchingFailed() override;
  void OnRefreshMatchingRoomData(const MatchingRoomInfo& info) override;
  void OnStopMatching(bool endedSuccessfully) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void LoadFailedScene();
};

}  // namespace Korvane
