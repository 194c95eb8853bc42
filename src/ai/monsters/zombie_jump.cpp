// ZombieAnimator's leap (declared in zombie_animator.h; the definition in zombie_jump.h).

#include <algorithm>

#include "ai/ai_target_detector.h"
#include "ai/monsters/zombie_animator.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh.h"
#include "foundation/math_helper.h"

namespace Korvane {

using engine::Quaternion;
using engine::Vector3;

namespace {

Vector3 JumpFlat(Vector3 v) { return {v.x, 0, v.z}; }

}  // namespace

// Plans the whole leap up front and stores it in the currentJump fields, which HandleJumpAttack
// then plays. Every refusal returns before the first of them is written, so a failed attempt
// leaves no half-set leap. A leap already under way also refuses a new one.
bool ZombieAnimator::JumpAttack(int identifier) {
  if (!hasAuthority() || currentJumpAttackDef) return false;
  auto found = jumpAttackDefinitionsDict.find(identifier);
  if (found == jumpAttackDefinitionsDict.end()) return false;
  const JumpAttackDefinition& jump = found->second;
  IUnitTarget* target = GetTarget();
  if (!target) return false;
  const Vector3 position = transform()->position();
  const Vector3 t = target->GetPosition();
  const float distance = jump.distanceOffset.GetRandom();
  const float angle = engine::Random::Range(-jump.angleSpread, jump.angleSpread);
  // The offset points from the target back toward the zombie, turned by the random angle. With the
  // target at the origin, the zombie at z = 10, distance 1.5 and angle 0, the wanted landing point
  // is z = 1.5, on the near side.
  const Vector3 offset = Quaternion::Euler(0, angle, 0) * JumpFlat(position - t).normalized() * distance;
  engine::NavMeshHit onTarget, landing, blocked;
  if (!engine::NavMesh::SamplePosition(t, onTarget, 2, jump.areaMask)) return false;
  if (!engine::NavMesh::SamplePosition(t + offset, landing, 4, jump.areaMask)) return false;
  const Vector3 l = engine::NavMesh::Raycast(onTarget.position, landing.position, blocked, jump.areaMask)
                        ? blocked.position
                        : landing.position;
  const Vector3 towards = JumpFlat(l - position);
  const Quaternion f = towards.sqrMagnitude() > 0 ? Quaternion::LookRotation(towards) : transform()->rotation();
  // The end point offset is given in the leap's own frame, so it is turned to face the landing
  // point before it is added.
  const Vector3 e = l + f * jump.jumpEndPointOffset;
  float launch = 0, flight = 0;
  // No launch angle reaches the end point at this speed and gravity, so the leap is refused.
  if (!MathHelper::GetThrowingAngle(position, e, jump.jumpVelocity, jump.gravity, launch, flight)) return false;
  currentJumpStartPoint = position;
  currentJumpEndPoint = e;
  currentJumpAttackPoint = l;
  currentJumpStartVelocity = f * Quaternion::Euler(-launch, 0, 0) * Vector3::forward * jump.jumpVelocity;
  currentJumpStartTime = engine::Time::time() + jump.jumpDelay;
  currentJumpEndTime = currentJumpStartTime + flight;
  // Points into jumpAttackDefinitionsDict, so that entry must stay in place until the landing
  // clears the pointer.
  currentJumpAttackDef = &jump;
  jumpAttacking = false;
  return true;
}

bool ZombieAnimator::LeapMovesBody() const {
  // False during the jump delay, although a leap is already set.
  return currentJumpAttackDef && (jumpAttacking || engine::Time::time() >= currentJumpStartTime);
}

void ZombieAnimator::HandleJumpAttack(float deltaTime) {
  const JumpAttackDefinition* jump = currentJumpAttackDef;
  if (!jump) return;
  engine::NavAgent* a = agent();
  const float now = engine::Time::time();
  if (jumpAttacking) {
    if (a) a->SetEnabled(false);
    // This is a share of the remaining way, not a fixed speed: with 0.1 s and a frame of 0.02 s
    // each call covers a fifth of what is left. A duration of zero gives 1 and lands at once.
    const float k = jump->attackSnapDuration > 0 ? deltaTime / jump->attackSnapDuration : 1;
    transform()->SetPosition(Vector3::Lerp(transform()->position(), currentJumpAttackPoint, k));
    // The slide only nears its goal, so it ends within about 0.22 units (the root of 0.05) and the
    // rest is set exactly.
    if ((transform()->position() - currentJumpAttackPoint).sqrMagnitude() < 0.05f) {
      if (a) {
        a->SetEnabled(true);
        a->Warp(currentJumpAttackPoint);
      }
      agentPositionDelta = {};
      transform()->SetPosition(currentJumpAttackPoint);
      currentJumpAttackDef = nullptr;
    }
    ResetInterpolation();
    return;
  }
  if (now < currentJumpStartTime) return;  // the take-off is the skill's own animation
  if (now < currentJumpEndTime) {
    if (a) a->SetEnabled(false);
    const float t = std::min(now - currentJumpStartTime, currentJumpEndTime - currentJumpStartTime);
    const Vector3 v = currentJumpStartVelocity;
    // Computed from the start point each time, so errors do not add up over frames. With v.y = 5,
    // gravity 9.81 and t = 0.5 the height is 2.5 - 1.23 = 1.27 above the start.
    transform()->SetPosition(currentJumpStartPoint + JumpFlat(v) * t + Vector3::up * (v.y * t - 0.5f * jump->gravity * t * t));
  } else {
    // The first call past the end time only puts the body on the touch-down point; the slide
    // starts with the next call.
    transform()->SetPosition(currentJumpEndPoint);
    jumpAttacking = true;
    if (engine::Animator* animator = cAnimator(); animator && jump->attackState.fullPathHash() != 0)
      animator->CrossFadeInFixedTime(jump->attackState.fullPathHash(), 0.2f);
  }
  ResetInterpolation();
}

}  // namespace Korvane
