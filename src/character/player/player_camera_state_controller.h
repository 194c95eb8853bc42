#pragma once
// Chooses the local player's camera state from its animator: the first setup (in order)
// naming a state that some layer (from layer 0 up) is in, or is fading to, wins; with none
// the default state is chosen.

#include <string>
#include <vector>

#include "character/animation/animator_state_sets.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"

namespace Korvane {

class PlayerCameraController;

struct CameraStateSetup {
  std::string cameraState;
  AnimatorStates animatorStates;
};

class PlayerCameraStateController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PlayerCameraStateController, engine::Behaviour, "PlayerCameraStateController")

 public:
  std::string deafultCameraState = "Default";
  std::vector<CameraStateSetup> cameraStateSetups;
  engine::Ref<engine::Animator> cAnimator;  // in the soldier's children, fetched when created

  static PlayerCameraController* playerCameraController();
  void ResetCamera(engine::Vector3 forwardDirection);
  void UpdateCameraState();
  // The state UpdateCameraState would choose now.
  const std::string& ChooseCameraState() const;

 protected:
  void Awake() override;
};

}  // namespace Korvane
