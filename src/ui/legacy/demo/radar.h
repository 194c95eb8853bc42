#pragma once
// The radar of the demo scene: markers of tracked objects placed around the player by
// distance and bearing, a minimap camera above the player and compass needles.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"

namespace Korvane::Demo {

// A tracked object and its marker on the radar.
struct RadarObject {
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::GameObject> owner;
};

class BinnacleScript : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BinnacleScript, engine::Behaviour, "Korvane.BinnacleScript")

 public:
  engine::Ref<engine::Transform> player;
  engine::Ref<engine::Camera> playerCamera;
  engine::Ref<engine::Camera> miniMapCamera;
  engine::Ref<engine::Image> defaulMarkerImage;
  std::string teammateMarkerSpr, opponentMarkerSpr;
  float radarRadius = 20;
  bool markerCompassing = true;
  float northModifier = 0;
  std::vector<engine::Ref<engine::GameObject>> compassingObjects;
  std::vector<engine::Ref<engine::GameObject>> reverseCompassingObjects;
  engine::Ref<engine::Transform> radarLayer;
  bool initialized = false;

  void RegisterRadarPlayer(engine::Transform* newPlayer) { player = newPlayer; }
  void RegisterRadarPlayerCamera(engine::Camera* camera) { playerCamera = camera; }

  // The markers every radar of the world draws, and the image copied for objects that bring
  // none.
  static std::vector<RadarObject>& radarMarkers();
  static engine::Ref<engine::Image>& fallbackMarkerImage();
  // A copy of `image` (of the fallback image without one) becomes the owner's marker.
  static void RegisterRadarObject(engine::GameObject* owner, engine::Image* image);
  static void RemoveRadarObject(engine::GameObject* owner);

  static constexpr const char* kWaitingText = "waiting for player or playerCamera inital";

  static void DeclareFields(engine::Fields<BinnacleScript>& f) {
    f.Field("player", &BinnacleScript::player)
        .Field("playerCamera", &BinnacleScript::playerCamera)
        .Field("miniMapCamera", &BinnacleScript::miniMapCamera)
        .Field("defaulMarkerImage", &BinnacleScript::defaulMarkerImage)
        .Field("teammateMarkerSpr", &BinnacleScript::teammateMarkerSpr)
        .Field("opponentMarkerSpr", &BinnacleScript::opponentMarkerSpr)
        .Field("radarRadius", &BinnacleScript::radarRadius)
        .Field("markerCompassing", &BinnacleScript::markerCompassing)
        .Field("northModifier", &BinnacleScript::northModifier)
        .Field("compassingObjects", &BinnacleScript::compassingObjects)
        .Field("reverseCompassingObjects", &BinnacleScript::reverseCompassingObjects);
  }

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Routine WaitForPlayer();
  void DrawRadarMarkers();
  void MiniMapPositioning();
  void Compassing(engine::GameObject* object, bool reverse);
  engine::RoutineHandle initalCor_;
  bool radiusLogged_ = false;
  bool layerLogged_ = false;
  float lastWaitingLog_ = -1;
};

// Puts its own object on every radar with its marker image.
class BinnacleTrackedObjectScript : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BinnacleTrackedObjectScript, engine::Behaviour, "Korvane.BinnacleTrackedObjectScript")

 public:
  engine::Ref<engine::Image> radarMarkerImage;
  void SetBinnacleTrackedObject(const std::string& sprite);

  static void DeclareFields(engine::Fields<BinnacleTrackedObjectScript>& f) {
    f.Field("radarMarkerImage", &BinnacleTrackedObjectScript::radarMarkerImage);
  }

 protected:
  void OnDestroy() override;
};

}  // namespace Korvane::Demo
