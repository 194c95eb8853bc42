#pragma once
// SafeZonePlayerAnimator: the middle layer of the hub avatar. It owns the avatar's animator,
// which is switched off and stepped by hand once per avatar update, and turns the motor's
// move vector into "MoveMagnitude" and "RunningWeight", emotes (EmotionActionHandler), the
// piano's parameters, and body motion: a blend of scripted velocity and the animation's root
// motion, half and half in full locomotion and pure root motion outside it. Remote copies
// take the replicated body position instead.

#include "character/animation/animator_state_check.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/footsteps.h"
#include "character/animation/hash.h"
#include "character/player/player_animator.h"
#include "ai/soldiers/soldier_interpolation.h"
#include "engine/anim/animator.h"
#include "foundation/cooldown_timer.h"
#include "gameserver/replication/animator_synchronization.h"
#include "gameserver/replication/body_synchronization.h"
#include "safezone/emotion_action_handler.h"
#include "safezone/safezone_player_motor.h"

namespace Korvane {

// The windows of the sit-down state, in its normalized time, over which the body is drawn onto
// the piano's seat: position and rotation each from no pull at the start to exactly on the
// seat at the end.
struct UsingPianoControl {
  float positionMatchingStartNormalizedTime = 0;
  float positionMatchingEndNormalizedTime = 1;
  float rotationMatchingStartNormalizedTime = 0;
  float rotationMatchingEndNormalizedTime = 0.7f;
  static void DeclareFields(engine::Fields<UsingPianoControl>& f) {
    f.Field("positionMatchingStartNormalizedTime", &UsingPianoControl::positionMatchingStartNormalizedTime)
        .Field("positionMatchingEndNormalizedTime", &UsingPianoControl::positionMatchingEndNormalizedTime)
        .Field("rotationMatchingStartNormalizedTime", &UsingPianoControl::rotationMatchingStartNormalizedTime)
        .Field("rotationMatchingEndNormalizedTime", &UsingPianoControl::rotationMatchingEndNormalizedTime);
  }
};

// The footstep triggers and their loudness settings are the shared FootstepTriggerGroup.
class SafeZonePlayerAnimator : public SafeZonePlayerMotor, public FootstepTriggerGroup {
  KORVANE_DECLARE_TYPE(SafeZonePlayerAnimator, SafeZonePlayerMotor, "SafeZonePlayerAnimator")

 public:
  // ---- settings
  // The controller the avatar's animator plays, by bundle and asset name; when set, loaded
  // when the avatar wakes and refused (the avatar is then not animated) when the bundle lacks
  // it or it lacks a parameter the avatar drives.
  PlayerAnimator::ControllerReference animatorController;
  float setMovementSpeed = 2.5f;
  float minMoveMagnitudeToMove = 0.05f;
  float moveBlendSpeed = 7;
  float moveSpeed = 3.5f;
  float rootMotionWeight = 0.5f;
  float movementMagnitudeToStartRunning = 0.45f;
  float maxMovementMagnitudeToAchieveMaxRunning = 0.8f;
  float setRunningSpeed = 2.5f;
  float rotateSpeedWhenMoving = 7;
  // Idle variations: after a random pause, while standing in one of the allowed states, one of
  // idleAnimationCount variations ("IdleType") is asked for with "Idle".
  RandomCooldownTimer idleAnimCooldown{6, 15};
  int idleAnimationCount = 2;
  AnimatorStates allowIdleAnimationStates;

  // The visible model root, moved between sparse updates of a remote copy (none: the body
  // alone shows).
  engine::Ref<engine::Transform> interpolatedTransform;

  // ---- state
  EmotionActionHandler emotionActionHandler;
  // Remote copies: the window the visible model is blended over between two updates.
  SoldierInterpolationWindow interpolation;
  // Set for good once this copy has taken the replicated body position.
  bool appliedPositionSynchronization = false;
  // Game time of the last frame the body was drawn onto a piano seat.
  float lastMatchingTime = 0;
  UsingPianoControl usingPianoControl;
  // Set while seat matching moves the body; a copy then glides back from the seat when the
  // replicated position takes over again.
  bool wasMatching = false;
  // Local avatar: set while it is in the piano's states.
  bool wasUsingPiano = false;
  engine::Vector3 moveVelocity{0, 0, 0};
  float lastAnimatorDeltaTime = 0;

  engine::Animator* cAnimator() const { return animator_.Get(); }

  // One animation step of the avatar (parameters, emotes, then the animator and root motion
  // when evaluateAnimator).
  void UpdateAnimator(float deltaTime, bool evaluateAnimator);
  // Turning toward the movement.
  virtual void HandleRotation(float deltaTime);
  // Local avatar: the camera's forward and aim target to the motor.
  void UpdateFaceDirectionAndAimTarget();

  // The replicated animator states on a copy without authority: a state played at once, or
  // cross-faded while the avatar is visible; either asks the keyframe handler to send soon.
  void SyncPlayAnimation(std::int32_t fullPathHash, int layer, float normalizedTime);
  void SyncCrossfadeAnimation(std::int32_t fullPathHash, int layer, float normalizedTime, float transitionDuration);

  // Remote interpolation. The window of the update that just ran (at its end) ...
  void PrepareInterpolation(float deltaTime, int lod);
  // ... and each frame the visible model placed within it.
  void InterpolateVisible(float startTime, float endTime, float currentTime);

  // Layer 0's tag tests.
  bool CheckTag(std::int32_t tagHash, float& weight) const;
  bool InLocomotion(float& weight) const { return CheckTag(Hash::locomotionTag, weight); }
  bool InLocomotion() const {
    float w;
    return InLocomotion(w);
  }
  bool InEmotionAction() const {
    float w;
    return CheckTag(Hash::emotionActionTag, w);
  }
  bool UsingPiano() const;
  bool CanUsePiano() override;
  bool ShouldSynchronizeUsingPianoInfo() override { return pianoToUse.Get() && UsingPiano(); }
  bool IsUsingPianoMatching() override;
  // Seat matching: while the avatar sits down at (or sits at) its piano, the body is drawn
  // onto the piano's seat pose; true when it took the body this step.
  bool UsingPianoMatch();

  // The movement speed factor of the worn equipment (1 without an attributes handler).
  float MovementSpeedAttribute() const;

  void Initialize() override;
  void Setup() override;

 protected:
  // At the start of an avatar update: the body's pose before it starts the next window.
  virtual void PreHandleUpdate(float deltaTime, int lod);
  virtual void ApplyPositionSynchronization();

 private:
  engine::Ref<engine::Animator> animator_;
  engine::Ref<ActorSynchronization> actorSynchronization_;
  engine::Ref<QeSynchronization::AnimatorSynchronizationBase> animatorSynchronization_;

  void LoadAnimatorController(engine::Animator& a);
  void UpdateLocomotion(float deltaTime);
  void UpdateEmotionAction();
  void UpdatePianoParameters(float deltaTime);
  void ApplyRootMotion();
  void AfterSync();
  void UpdateIdleAnimation();
  void UpdateFootsteps(float deltaTime);
  // A copy without authority takes the replicated position once a keyframe newer than the
  // last seat-matching frame came, and not while that keyframe says it is still matching.
  bool ShouldApplyActorSynchronization();
  void GlideBackFromTheSeat();
};

}  // namespace Korvane
