#pragma once
// The steps the player soldier's animator and the computer-driven soldier's animator share:
// the locomotion, running and aim parameters, the turn of the body by the animator, the
// handedness weight, the reset of an action layer, and the check that a controller has the
// parameters and layers a soldier drives.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"

namespace Korvane {

class AnimatorInfoManager;
class AnimatorStates;
class CharacterAnimatorStateCheck;
class CharacterPoseHandler;

namespace SoldierAnimation {

// Advances the animator by `deltaTime` of the caller's schedule: at once when `forceEvaluate`,
// else in the engine's own pass of this frame, its speed scaled so that the pass advances it by
// exactly `deltaTime` (an update skipped by the level of detail catches up).
void AdvanceAnimator(engine::Animator& animator, float deltaTime, bool forceEvaluate);

// "MoveHorizontal" and "MoveVertical" toward their targets by at most deltaTime × speed each,
// the pair clamped to length 1; "MoveMagnitude" its length.
void SetLocomotionSpeed(engine::Animator& animator, float deltaTime, float moveHorizontal, float moveVertical,
                        float speed);
// "RunningWeight" toward 0 at or below startRunning and 1 at fullRunning of the movement
// magnitude, by at most speed × deltaTime.
void UpdateRunningWeight(engine::Animator& animator, float deltaTime, float startRunning, float fullRunning,
                         float speed);
// The same for a given movement magnitude, by at most maxDelta (the hub avatar runs on its own
// "MoveMagnitude").
void MoveRunningWeight(engine::Animator& animator, float moveMagnitude, float startRunning, float fullRunning,
                       float maxDelta);
// "AimYaw": the signed horizontal angle from the body's forward to the aim target, degrees.
void UpdateAimYaw(engine::Animator& animator, const engine::Transform& body, engine::Vector3 aimTarget);
// Turns the body by the animator's delta rotation; while the turning layer has weight, a turn
// that would pass faceDirection ends looking along it.
void RotateByAnimator(const engine::Animator& animator, engine::Transform& body, engine::Vector3 faceDirection,
                      int turningLayerIndex);
// "LeftHandedWeight": the weight of the pose handler's left-handed states on layer 0.
void UpdateLeftHandedWeight(engine::Animator& animator, CharacterPoseHandler& poseHandler);
// Cross-fades the layer to its empty state over `seconds`, unless it is in a transition or
// already there.
void ResetLayer(engine::Animator& animator, AnimatorInfoManager& cache, int layerIndex, std::int32_t emptyStateHash,
                float seconds);

// Raising the aim out of cover, as both soldiers do it: what the settings give, and the state
// that persists across updates.
struct CoverAimSettings {
  float coverAimSpeed = 7;
  float resetCoverAimSpeed = 3.5f;
  float coverAimingAngleLimitMin = 30;
  float coverAimingAngleLimitMax = 330;
  float disableCoverAimTime = 0.15f;
  float coverEdgeAimingAngleLimitWhenCoverEdgeAiming = 70;
  float crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp = 70;
  const AnimatorStates* leftCoveringStates = nullptr;
  const AnimatorStates* rightCoveringStates = nullptr;
  const AnimatorStates* keepCoverAimReloadingStates = nullptr;
  int reloadingLayerIndex = -1;
};
// The cover-aim settings of a soldier's animator, which names them alike.
template <class SoldierAnimatorSettings>
CoverAimSettings CoverAimSettingsOf(const SoldierAnimatorSettings& s, int reloadingLayerIndex) {
  return {s.coverAimSpeed,
          s.resetCoverAimSpeed,
          s.coverAimingAngleLimitMin,
          s.coverAimingAngleLimitMax,
          s.disableCoverAimTime,
          s.coverEdgeAimingAngleLimitWhenCoverEdgeAiming,
          s.crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp,
          &s.leftCoveringStates,
          &s.rightCoveringStates,
          &s.keepCoverAimReloadingStates,
          reloadingLayerIndex};
}
struct CoverAimState {
  float& coverAimWeight;
  float& disableCoverAimTimer;
  float& coverAimWeightSmoothTimer;
};
// One update of "IsCoverAimingRight", "CoverAim" and the aim weight for the full-circle
// angle `a` of the face in the cover's frame; `leanOutPossible` and `aimUpPossible` say
// whether the soldier could start those poses instead (they are preferred). True on the update
// in which the aim is newly raised.
bool HandleCoverAiming(engine::Animator& animator, CharacterAnimatorStateCheck& check, AnimatorInfoManager& cache,
                       float a, const CoverAimSettings& settings, CoverAimState state, float deltaTime,
                       bool tryCoverAiming, const std::function<bool()>& leanOutPossible,
                       const std::function<bool()>& aimUpPossible);
// One update of "CrouchCoverAimUp" for a soldier crouching behind cover (`crouchCovering`):
// raised when it tries and `aimUpPossible` allows, and once raised held `holdTime` after the pose
// is fully reached (without a hold while reloading); then lowered unless the soldier still tries
// and may (and `keepWhileTrying`), with "ExitCrouchCoverAimingUpInAlternateDirection" set when
// the face, `sideAngle` degrees toward the facing side, has turned past `endingLimit` the other
// way. Nothing while the soldier leans out at an edge. True on the update in which it rises.
bool HandleCrouchCoverAimingUp(engine::Animator& animator, CharacterAnimatorStateCheck& check, bool crouchCovering,
                               bool tryAimingUp, const std::function<bool()>& aimUpPossible, bool keepWhileTrying,
                               float sideAngle, float endingLimit, float holdTime, float& disableTimer);
// The cover-aiming layers' weights from the aim weight and "CoverAiming" (client processes).
void UpdateCoverAimingLayers(engine::Animator& animator, AnimatorInfoManager& cache, const AnimatorStates& right,
                             const AnimatorStates& left, const AnimatorStates& nonCovering, float coverAimWeight,
                             int rightLayerIndex, int leftLayerIndex);
// Whether the face, `theta` degrees from the cover's direction, asks to turn the back the
// other way (and which way).
bool ShouldForceChangingFaceDirection(float theta, float startingLimit, float endingLimit, bool& forceFacingRight);

// A layer (`setting` names the soldier's setting that holds its name) or, with `setting`
// empty, a parameter of the given type.
struct ControllerRequirement {
  std::string_view setting;
  std::string_view name;
  engine::AnimatorControllerParameterType type = engine::AnimatorControllerParameterType::Float;
};
// Empty when the controller has them all, else "<file>: <what is missing>" for the first.
std::string CheckController(const engine::AnimatorController& controller, std::string_view file,
                            std::span<const ControllerRequirement> requirements);

}  // namespace SoldierAnimation
}  // namespace Korvane
