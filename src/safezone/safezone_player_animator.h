#pragma once
// SafeZonePlayerAnimator: the middle layer of the hub avatar. It owns the avatar's animator,
// which is switched off and stepped by hand once per avatar update, and turns the motor's
// move vector into "MoveMagnitude" and "RunningWeight", emotes (EmotionActionHandler), the
// piano's parameters, and body motion: a blend of scripted velocity and the animation's root
// motion, half and half in full locomotion and pure root motion outside it. Remote copies
// take the replicated body position instead.

#include "character/animation/animator_state_check.h"
#include "character/animation/hash.h"
#include "character/player/player_animator.h"
#include "engine/anim/animator.h"
#include "gameserver/replication/body_synchronization.h"
#include "safezone/emotion_action_handler.h"
#include "safezone/safezone_player_motor.h"

namespace Korvane {

class SafeZonePlayerAnimator : public SafeZonePlayerMotor {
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

  // ---- state
  EmotionActionHandler emotionActionHandler;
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

  // The movement speed factor of the worn equipment (1 without an attributes handler).
  float MovementSpeedAttribute() const;

  void Initialize() override;
  void Setup() override;

 protected:
  virtual void PreHandleUpdate(float /*deltaTime*/, int /*lod*/) {}
  virtual void ApplyPositionSynchronization();

 private:
  engine::Ref<engine::Animator> animator_;
  engine::Ref<ActorSynchronization> actorSynchronization_;

  void LoadAnimatorController(engine::Animator& a);
  void UpdateLocomotion(float deltaTime);
  void UpdateEmotionAction();
  void UpdatePianoParameters(float deltaTime);
  void ApplyRootMotion();
};

}  // namespace Korvane
