/*
 * Reads the character's animator and tells the world's camera controller which named state to head
 * for. The choice is made afresh on each call and nothing is remembered; with no camera controller
 * the calls do nothing. Awake has to run first, since it finds the animator and prepares the state
 * sets.
 */
#include "character/player/player_camera_state_controller.h"

#include "character/player/player_camera_controller.h"
#include "engine/core/game_object.h"

namespace Korvane {

void PlayerCameraStateController::Awake() {
  cAnimator = gameObject()->GetComponentInChildren<engine::Animator>(true);
  for (CameraStateSetup& s : cameraStateSetups) s.animatorStates.Init();
}

PlayerCameraController* PlayerCameraStateController::playerCameraController() {
  return PlayerCameraController::instance();
}

void PlayerCameraStateController::ResetCamera(engine::Vector3 forwardDirection) {
  if (auto* camera = playerCameraController()) camera->Reset(forwardDirection, deafultCameraState);
}

const std::string& PlayerCameraStateController::ChooseCameraState() const {
  const engine::Animator* animator = cAnimator.Get();
  if (animator) {
    // Setups form the outer loop, so an earlier setup matching on the last layer beats a later one
    // matching on layer 0.
    for (const CameraStateSetup& setup : cameraStateSetups) {
      for (int layer = 0; layer < animator->layerCount(); ++layer) {
        // A fading layer counts for the state it is entering, not the one it is leaving.
        if (!animator->IsInTransition(layer) &&
            setup.animatorStates.Contains(animator->GetCurrentStateSnapshot(layer).fullPathHash))
          return setup.cameraState;
        const int32_t next = animator->GetNextStateSnapshot(layer).fullPathHash;
        if (next != 0 && setup.animatorStates.Contains(next)) return setup.cameraState;
      }
    }
  }
  return deafultCameraState;
}

void PlayerCameraStateController::UpdateCameraState() {
  if (auto* camera = playerCameraController()) camera->SetCameraState(ChooseCameraState(), false);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerCameraStateController)
