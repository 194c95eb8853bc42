#pragma once
// The body of a hub visitor, three stacked classes: SafeZoneBotMotor (the agent's motion as
// move vectors, the unit's answers), SafeZoneBotAnimator (locomotion and idle variations on
// the soldier animator, stepped by hand) and SafeZoneBotController, the component on the
// visitor's template. The same code runs on the game server and on every phone, each with its
// own navigation agent; the commander (SafeZoneBotCommander) gives the agent its course.

#include <cstdint>
#include <vector>

#include "ai/line_of_sight_detector.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/ragdoll_handler.h"
#include "character/player/action_manager.h"
#include "character/player/player_motor.h"
#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/renderer.h"
#include "foundation/cooldown_timer.h"

namespace Korvane {

class SafeZoneBotMotor : public Player {
  KORVANE_DECLARE_TYPE(SafeZoneBotMotor, Player, "Korvane.SafeZoneBotMotor")

 public:
  engine::NavAgent* agent() const { return agent_.Get(); }
  RagdollHandler* ragdollHandler() const { return ragdollHandler_.Get(); }
  LineOfSightDetector* lineOfSightDetector() const { return lineOfSightDetector_.Get(); }
  ActionManager* actionManager() { return &actionManager_; }

  engine::Vector3 globalMoveVector{0, 0, 0};
  engine::Vector3 localMoveVector{0, 0, 0};

  // ---- unit
  bool IsPlayer() const override { return false; }
  bool ShouldBeVisible() override { return true; }
  Health* GetHealthComp() override { return nullptr; }
  bool IsObserved() const override {
    const LineOfSightDetector* sight = lineOfSightDetector();
    return sight && sight->inSight();
  }
  bool IsVisible() const override { return true; }

  // ---- offered to the unit framework (the agent itself moves and turns the body)
  virtual void SetupActionManager() {}
  virtual engine::Vector3 GetEffectiveForward() const { return transform()->forward(); }
  // The agent's desired velocity, normalized, when it has a path and wants to move.
  virtual void UpdateMovement();
  virtual void UpdateRotation(float angle, float rotateSpeed, float deltaTime);
  // Signed degrees from the body's forward to the agent's desired velocity; 0 without a path.
  virtual float GetAngleToForward() const;
  static float GetNextAngle(float angle, float rotateSpeed, float deltaTime);
  bool TakeAction(int id) { return actionManager_.TakeAction(id); }
  bool ActionHasBeenTaken() { return actionManager_.ActionHasBeenTaken(); }
  void StopAction() { actionManager_.StopAction(); }

  void Initialize() override;

 protected:
  void UpdateMoveVector(engine::Vector3 moveVector);

  FixedCooldownTimer updateRadollTimer{0.2f};

 private:
  engine::Ref<engine::NavAgent> agent_;
  engine::Ref<RagdollHandler> ragdollHandler_;
  engine::Ref<LineOfSightDetector> lineOfSightDetector_;
  ActionManager actionManager_;
};

class SafeZoneBotAnimator : public SafeZoneBotMotor {
  KORVANE_DECLARE_TYPE(SafeZoneBotAnimator, SafeZoneBotMotor, "Korvane.SafeZoneBotAnimator")

 public:
  RandomCooldownTimer idleAnimCooldown{6, 15};
  std::int32_t idleAnimationCount = 2;
  AnimatorStates allowIdleAnimationStates;
  float setMovementSpeed = 2.5f;
  float minMoveMagnitudeToMove = 0.05f;
  float movementMagnitudeToStartRunning = 0.45f;
  float maxMovementMagnitudeToAchieveMaxRunning = 0.8f;
  float setRunningSpeed = 2.5f;

  engine::Animator* cAnimator() const { return animator_.Get(); }
  float lastAnimatorDeltaTime = 0;

  void UpdateAnimator(float deltaTime, bool evaluateAnimator);
  virtual void SetLocomotionSpeed(float deltaTime, float magnitude, float speed);

  void Initialize() override;
  void Setup() override;

  static void DeclareFields(engine::Fields<SafeZoneBotAnimator>& f) {
    f.Field("idleAnimCooldown", &SafeZoneBotAnimator::idleAnimCooldown)
        .Field("idleAnimationCount", &SafeZoneBotAnimator::idleAnimationCount)
        .Field("allowIdleAnimationStates", &SafeZoneBotAnimator::allowIdleAnimationStates)
        .Field("setMovementSpeed", &SafeZoneBotAnimator::setMovementSpeed)
        .Field("minMoveMagnitudeToMove", &SafeZoneBotAnimator::minMoveMagnitudeToMove)
        .Field("movementMagnitudeToStartRunning", &SafeZoneBotAnimator::movementMagnitudeToStartRunning)
        .Field("maxMovementMagnitudeToAchieveMaxRunning", &SafeZoneBotAnimator::maxMovementMagnitudeToAchieveMaxRunning)
        .Field("setRunningSpeed", &SafeZoneBotAnimator::setRunningSpeed);
  }

 protected:
  void HandleLocomotion(float deltaTime, engine::Vector3 moveVector);
  void HandleIdle();
  // Whether layer 0 is in a state tagged as locomotion.
  bool InLocomotion() const;

 private:
  engine::Ref<engine::Animator> animator_;
  bool cullTransformsNextFrame_ = false;
  friend class SafeZoneBotController;
};

class SafeZoneBotController : public SafeZoneBotAnimator {
  KORVANE_DECLARE_TYPE(SafeZoneBotController, SafeZoneBotAnimator, "Korvane.SafeZoneBotController")

 public:
  std::vector<engine::Ref<engine::Renderer>> renderers;
  bool updatedOnce = false;

  // True without renderers, else when any of them is visible on screen.
  bool IsVisible() const override;

  static void DeclareFields(engine::Fields<SafeZoneBotController>& f) {
    f.Field("renderers", &SafeZoneBotController::renderers);
  }

 protected:
  void Update() override;
  void LateUpdate() override;
};

}  // namespace Korvane
