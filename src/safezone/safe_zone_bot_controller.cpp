/*
 * Turns the navigation agent's desired velocity into animation for a hub visitor's body. Update
 * reads the agent into a world and a local move vector, then eases the animator's move and running
 * values toward it and picks idle variations while the body stands. The order matters, since the
 * animator step reads the vector stored just before it. Initialize must have gathered the
 * components first; Setup then disables the animator's own updating, so Update and the first
 * LateUpdate step it by hand.
 */
#include "safezone/safe_zone_bot_controller.h"

#include <algorithm>
#include <cmath>

#include "character/animation/animator_state_check.h"
#include "character/animation/hash.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/net/network_client.h"

namespace Korvane {

// ---- motor

void SafeZoneBotMotor::Initialize() {
  Player::Initialize();
  agent_ = engine::Ref<engine::NavAgent>(GetComponent<engine::NavAgent>());
  ragdollHandler_ = engine::Ref<RagdollHandler>(GetComponentInChildren<RagdollHandler>());
  lineOfSightDetector_ = engine::Ref<LineOfSightDetector>(GetComponentInChildren<LineOfSightDetector>());
}

// Keeps one direction in two frames: world space, and the body's own axes, where z is ahead and x
// is to the side.
void SafeZoneBotMotor::UpdateMoveVector(engine::Vector3 moveVector) {
  globalMoveVector = moveVector;
  localMoveVector = transform()->InverseTransformDirection(moveVector);
}

// The threshold is on the squared speed, so the agent must want more than about 0.32 units per
// second. Below that, or without an enabled agent and a path, the vector is zero; its length is
// therefore 0 or 1, not a real speed.
void SafeZoneBotMotor::UpdateMovement() {
  const engine::NavAgent* a = agent();
  engine::Vector3 move{0, 0, 0};
  if (a && a->isActiveAndEnabled() && a->hasPath() && a->desiredVelocity().sqrMagnitude() > 0.1f)
    move = a->desiredVelocity().normalized();
  UpdateMoveVector(move);
}

float SafeZoneBotMotor::GetAngleToForward() const {
  const engine::NavAgent* a = agent();
  if (!a || !a->isActiveAndEnabled() || !a->hasPath()) return 0;
  const engine::Vector3 local = transform()->InverseTransformDirection(a->desiredVelocity());
  // A local velocity of (1, 0, 1) gives 45 degrees to the right; a zero velocity gives 0.
  return std::atan2(local.x, local.z) * engine::Mathf::Rad2Deg;
}

// Takes a share of the remaining angle, so a turn slows as it closes, and caps the step so that a
// long frame can't overshoot. With 90 degrees and speed 5, a 0.02 s frame turns 9; a 0.3 s frame
// would give 135 and is cut to 90.
float SafeZoneBotMotor::GetNextAngle(float angle, float rotateSpeed, float deltaTime) {
  const float step = angle * rotateSpeed * deltaTime;
  return std::abs(step) > std::abs(angle) ? angle : step;
}

void SafeZoneBotMotor::UpdateRotation(float angle, float rotateSpeed, float deltaTime) {
  engine::Vector3 euler = transform()->eulerAngles();
  euler.y += GetNextAngle(angle, rotateSpeed, deltaTime);
  // Pitch and roll are written as zero, which keeps the body upright.
  transform()->SetEulerAngles({0, euler.y, 0});
}

// ---- animator

void SafeZoneBotAnimator::Initialize() {
  SafeZoneBotMotor::Initialize();
  animator_ = engine::Ref<engine::Animator>(GetComponentInChildren<engine::Animator>());
  if (engine::Animator* animator = cAnimator()) animator->feetPivotActive = 0;
  allowIdleAnimationStates.Init();
}

void SafeZoneBotAnimator::Setup() {
  SafeZoneBotMotor::Setup();
  if (hasAuthority()) SetupActionManager();
  engine::Animator* animator = cAnimator();
  if (!animator) return;
  // The body steps its animator by hand.
  animator->SetEnabled(false);
  if (animator->runtimeAnimatorController()) animator->SetBool(Hash::hasAuthorityBool, hasAuthority());
  // Full animation lasts only through the first frame; LateUpdate relaxes the culling after that.
  animator->cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
  cullTransformsNextFrame_ = true;
}

bool SafeZoneBotAnimator::InLocomotion() const {
  const engine::Animator* animator = cAnimator();
  float weight = 0;
  return animator && AnimatorStateCheck::CheckTag(*animator, 0, Hash::locomotionTag, weight);
}

void SafeZoneBotAnimator::UpdateAnimator(float deltaTime, bool evaluateAnimator) {
  lastAnimatorDeltaTime = deltaTime;
  // A body whose animator has no controller (a template without one) has nothing to drive.
  const engine::Animator* animator = cAnimator();
  if (!animator || !animator->runtimeAnimatorController()) return;
  // Locomotion goes first because HandleIdle reads the move magnitude it has just written; both
  // set their parameters before the animator is evaluated.
  HandleLocomotion(deltaTime, localMoveVector);
  HandleIdle();
  if (evaluateAnimator) cAnimator()->Update(deltaTime);
}

void SafeZoneBotAnimator::SetLocomotionSpeed(float deltaTime, float magnitude, float speed) {
  engine::Animator* animator = cAnimator();
  if (!animator) return;
  const float current = animator->GetFloat(Hash::moveMagnitudeFloat);
  animator->SetFloat(Hash::moveMagnitudeFloat,
                     std::clamp(engine::Mathf::MoveTowards(current, magnitude, deltaTime * speed), 0.0f, 1.0f));
}

void SafeZoneBotAnimator::HandleLocomotion(float deltaTime, engine::Vector3 moveVector) {
  engine::Animator* animator = cAnimator();
  if (!animator) return;
  const float length = moveVector.magnitude();
  // Outside a locomotion state the target is 0, so the magnitude eases down even while the agent
  // still wants to move.
  const float m = length >= minMoveMagnitudeToMove && InLocomotion() ? length : 0.0f;
  SetLocomotionSpeed(deltaTime, m, setMovementSpeed);
  animator->SetFloat(Hash::movementSpeedFloat, 1);
  const float magnitude = animator->GetFloat(Hash::moveMagnitudeFloat);
  float target = 0;
  // With the default limits, a magnitude of 0.45 or less gives no running, 0.625 gives (0.625 -
  // 0.45) / 0.35 = 0.5, and 0.8 or more gives 1.
  if (magnitude > movementMagnitudeToStartRunning)
    target = std::clamp(engine::Mathf::InverseLerp(movementMagnitudeToStartRunning,
                                                   maxMovementMagnitudeToAchieveMaxRunning, magnitude),
                        0.0f, 1.0f);
  const float running = animator->GetFloat(Hash::runningWeightFloat);
  animator->SetFloat(Hash::runningWeightFloat, engine::Mathf::MoveTowards(running, target, setRunningSpeed * deltaTime));
}

void SafeZoneBotAnimator::HandleIdle() {
  engine::Animator* animator = cAnimator();
  if (!animator) return;
  const float a = animator->GetFloat(Hash::moveMagnitudeFloat);
  const float w = allowIdleAnimationStates.GetWeight(*animator, 0);
  // Lowered on each call, so a request raised below stands for a single animator step.
  animator->SetBool(Hash::idleBool, false);
  animator->SetBool(Hash::resetIdleBool, w < 0.99f || a > 0.02f);
  if (!idleAnimCooldown.IsCooldownFinish()) return;
  if (w >= 0.99f && a <= 0.02f) {
    // The floor of 1 keeps the range valid when the count is zero or negative.
    animator->SetInteger(Hash::idleTypeInt, engine::Random::Range(0, std::max(1, idleAnimationCount)));
    animator->SetBool(Hash::idleBool, true);
  }
  // Restarts even if the body was not idle, so a visitor that stops just afterwards still waits
  // out a whole pause.
  idleAnimCooldown.Trigger();
}

// ---- controller

bool SafeZoneBotController::IsVisible() const {
  if (renderers.empty()) return true;
  // One active, enabled renderer is enough. Null references are skipped, so a list holding nothing
  // else gives false.
  for (const auto& r : renderers)
    if (const engine::Renderer* renderer = r.Get(); renderer && renderer->isActiveAndEnabled()) return true;
  return false;
}

void SafeZoneBotController::Update() {
  const float frameTime = engine::Time::deltaTime();
  UpdateMovement();
  UpdateAnimator(frameTime, true);
  UpdateVisibility();
  // A dedicated server has no ragdoll to keep.
  if (engine::NetworkClient::active() && updateRadollTimer.IsCooldownFinish()) {
    if (RagdollHandler* ragdoll = ragdollHandler()) ragdoll->UpdateRagdoll();
    updateRadollTimer.Trigger();
  }
  UpdateMapMarker();
}

void SafeZoneBotController::LateUpdate() {
  engine::Animator* animator = cAnimator();
  if (!updatedOnce) {
    updatedOnce = true;
    if (animator) animator->Update(engine::Time::deltaTime());
  } else if (cullTransformsNextFrame_ && animator) {
    animator->cullingMode = engine::AnimatorCullingMode::CullUpdateTransforms;
    cullTransformsNextFrame_ = false;
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZoneBotMotor)
KORVANE_DEFINE_TYPE(Korvane::SafeZoneBotAnimator)
KORVANE_DEFINE_TYPE(Korvane::SafeZoneBotController)
