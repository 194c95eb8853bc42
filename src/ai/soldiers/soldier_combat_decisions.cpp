// The commander's combat behaviours, once per decision step: each ends by setting or clearing
// an intent of the motor or by a request to the controller.

#include <cstddef>

#include "ai/soldiers/soldier_commander.h"
#include "ai/soldiers/soldier_controller.h"
#include "combat/character_weapon.h"
#include "combat/weapon_motor.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"

namespace Korvane {

using engine::Vector3;

namespace {

// A burst whose aim stays off the target ends early once no more than this remains.
constexpr float kBurstEndSlack = 0.5f;
// Length of the probe to each side before an evade; an obstacle further away does not influence
// the side chosen.
constexpr float kEvadeRayLength = 2;

}  // namespace

// A burst runs Idle, Shooting, Delay and back to Idle, at most one change per decision step. The
// step that starts a burst sets no intent: firing begins with the next step, in the Shooting
// branch.
void AISoldierCommander::UpdateShootingBehaviour() {
  AISoldierController* c = controller_.Get();
  // The intents are cleared before any return, so a step that decides nothing leaves the soldier
  // holding its fire.
  c->tryingToShoot = c->tryingToCoverRightEdgeShoot = c->tryingToCoverLeftEdgeShoot = false;
  IUnitTarget* target = currentTarget();
  // shootingState is left as it is here, so an interrupted burst goes on with a later target
  // unless its duration has run out meanwhile.
  if (!target || target->IsDead() || throwGrenadePending) return;
  if (shootingState == AISoldierShootingState::Delay) {
    if (shootingDelayTimer.IsCooldownFinish()) shootingState = AISoldierShootingState::Idle;
    return;
  }
  const Vector3 a = targetInfo_.currentTargetAimablePoint;
  const Vector3 vision = c->GetVisionPosition(currentTarget());
  const bool clear = LineClear(vision, a, c->visionObstacleLayer);
  bool leftEdge = false, rightEdge = false;
  CharacterAnimatorStateCheck& check = c->animator.animatorStateCheck;
  if ((check.Covering() && !check.CrouchCovering()) || check.CoverEdgeAiming()) {
    // The edge tests look from where the eye would be after leaning out, since a soldier behind
    // cover may see nothing from its present place.
    const engine::Quaternion q = engine::Quaternion::LookRotation(-c->coveringForward());
    const bool facingLeft = check.IsCoveringFacingLeft();
    if (facingLeft && c->reachedLeftCoverEdge())
      leftEdge = LineClear(vision + q * c->rightCoverEdgeAimingPositionOffset, a, c->visionObstacleLayer);
    if (!facingLeft && c->reachedRightCoverEdge())
      rightEdge = LineClear(vision + q * c->leftCoverEdgeAimingPositionOffset, a, c->visionObstacleLayer);
  }
  const Vector3 origin = c->GetShootOrigin();
  const float distance = (origin - a).magnitude();
  const bool canHit = clear && Vector3::Angle(c->aimTarget - origin, a - origin) <= maxShootingAngleMagrin;
  if (shootingState == AISoldierShootingState::Shooting) {
    // The tolerance lets a running burst survive a target that steps slightly past the maximum
    // distance.
    if (shootingDurationTimer.IsCooldownFinish() || !(distance < maxShootingDistance + maxShootingDistanceTolerance)) {
      shootingState = AISoldierShootingState::Delay;
      shootingDelayTimer.Trigger();
      return;
    }
    if (rightEdge)
      c->tryingToCoverRightEdgeShoot = true;
    else if (leftEdge)
      c->tryingToCoverLeftEdgeShoot = true;
    // With the aim off the target the burst keeps running without fire; zeroing its timer near the
    // end makes the next step move on to Delay.
    if (canHit)
      c->tryingToShoot = true;
    else if (shootingDurationTimer.GetRemainingTime() <= kBurstEndSlack)
      shootingDurationTimer.SetCooldown(0);
    return;
  }
  if ((canHit || leftEdge || rightEdge) && shootingCooldownTimer.IsCooldownFinish() &&
      (c->CanShoot(true) || c->CanCoverShoot() || (c->CanCoverEdgeShoot() && distance < maxShootingDistance))) {
    // Both timers start together, so the cooldown counts from the start of one burst to the start
    // of the next and includes the firing time.
    shootingDurationTimer.Trigger();
    shootingCooldownTimer.Trigger();
    shootingState = AISoldierShootingState::Shooting;
  }
}

void AISoldierCommander::UpdateReloadingBehaviour() {
  AISoldierController* c = controller_.Get();
  if (throwGrenadePending || evadePending) return;
  CharacterWeapon* weapon = c->currentWeapon();
  WeaponMotor* motor = weapon ? weapon->weaponMotor() : nullptr;
  if (!motor) return;
  const std::int32_t rounds = motor->currentClipCapacity;
  // Between bursts the soldier tops up below a fifth of the clip, under fire only when it is
  // empty: with a clip of 30 it reloads at 5 rounds but not at 6.
  if (!c->shooting && static_cast<float>(rounds) < 0.2f * static_cast<float>(motor->maxClipCapacity()))
    c->TryReloading();
  else if (rounds <= 0)
    c->TryReloading();
}

void AISoldierCommander::UpdateThrowingGrenadeBehaviour() {
  if (!enableThrowGrenade) return;
  AISoldierController* c = controller_.Get();
  if (!c->grenadeItem && !reportedNoGrenade_ && c->hasAuthority()) {
    // A fill-in's loadout or an enemy's template without a grenade: it fights on with its gun.
    reportedNoGrenade_ = true;
    engine::Debug::Log("Soldier " + gameObject()->name() + " has no grenade item; it throws none");
  }
  // One roll per cooldown, won or lost, because the timer restarts outside the probability test. A
  // won roll only marks the throw as pending; it still has to wait for a live target in clear
  // view.
  if (!evadePending && tryToThrowGrenadeCooldownTimer.IsCooldownFinish() &&
      throwingGrenadeCooldownTimer.IsCooldownFinish()) {
    if (engine::Random::value() < throwingGrenadeProbaility) {
      throwGrenadePending = true;
      resetThrowGrenadeTime = engine::Time::time() + resetThrowGrenadeTolerance;
    }
    tryToThrowGrenadeCooldownTimer.Trigger();
  }
  IUnitTarget* target = currentTarget();
  if (throwGrenadePending && target && !target->IsDead() && c->CanThrowGrenade() &&
      LineClear(c->GetVisionPosition(currentTarget()), targetInfo_.currentTargetAimablePoint, c->visionObstacleLayer)) {
    c->TryThrowingGrenade();
    throwGrenadePending = false;
    throwingGrenadeCooldownTimer.Trigger();
  }
  // A pending throw holds back shooting, reloading, sprinting and new evades, so it must expire
  // when no chance comes.
  if (throwGrenadePending && engine::Time::time() > resetThrowGrenadeTime) throwGrenadePending = false;
}

void AISoldierCommander::UpdateSprintingBehaviour() {
  AISoldierController* c = controller_.Get();
  const bool wasSprinting = c->tryingToSprint;
  c->tryingToSprint = false;
  if (throwGrenadePending || !allowToSprint) return;
  // Restarted in each step with shooting, so the wait before a sprint counts from the last such
  // step. In a full decision step UpdateShootingBehaviour has already refreshed tryingToShoot.
  if (c->shooting || c->tryingToShoot) sprintingCooldownForShooting.Trigger();
  engine::NavAgent* a = agent();
  if (c->shooting || c->tryingToShoot || c->tryingToReload || c->tryingEvadeDirection ||
      !sprintingCooldownForShooting.IsCooldownFinish() || !sprintingCooldownForAvoiding.IsCooldownFinish() || !a ||
      !a->enabled() || a->isStopped || !a->hasPath())
    return;
  // Starting needs a straight distance above leastSprintingDistance, while going on needs only
  // enough path left. Two thresholds keep the soldier from flickering between run and sprint.
  if (wasSprinting && a->remainingDistance() > stopSprintingDistance)
    c->tryingToSprint = true;
  else if ((a->nextPosition() - a->destination()).magnitude() > leastSprintingDistance)
    c->tryingToSprint = true;
}

void AISoldierCommander::UpdateEvadingBehaviour() {
  if (!enableEvade) return;
  AISoldierController* c = controller_.Get();
  const float now = engine::Time::time();
  // The roll comes last, so it is made only in steps that follow damage, once however many hits
  // landed. A lost roll does not start the cooldown, and the next damage rolls again.
  if (!throwGrenadePending && !evadePending && tookDamage && tryEvadeCooldownTimer.IsCooldownFinish() &&
      engine::Random::value() < tryEvadeProbability) {
    evadePending = true;
    // With now at 10, a delay of 0.3 and a tolerance of 1, the evade may start after 10.3 and is
    // given up after 11.3.
    evadeTime = now + tryEvadeDelay.GetRandom();
    resetEvadeTime = evadeTime + resetEvadeTolerance;
  }
  engine::NavAgent* a = agent();
  IDamageDealer* lastDealer = lastDamageDealer.Get();
  engine::Transform* dealer = lastDealer ? lastDealer->GetTransform() : nullptr;
  if (evadePending && now > evadeTime && dealer && a && c->CanEvade()) {
    const Vector3 next = a->nextPosition();
    Vector3 d = dealer->position() - next;
    d.y = 0;
    // A dealer on the soldier's own spot (or right above it) gives no side to step to: the
    // soldier steps across its own facing instead.
    if (d.sqrMagnitude() < 1e-8f) {
      d = transform()->forward();
      d.y = 0;
    }
    // Still zero when the soldier faces straight up or down; it then stays put and the request
    // waits for a later step or its expiry.
    if (d.sqrMagnitude() >= 1e-8f) {
      d = d.normalized();
      // The cross product gives the sideways direction: a dealer along (0, 0, 1) yields (-1, 0,
      // 0), which the random angle then turns about the vertical.
      const Vector3 e =
          engine::Quaternion::AngleAxis(tryEvadeAngleRange.GetRandom(), Vector3::up) * Vector3::Cross(d, Vector3::up);
      const Vector3 from = next + Vector3::up;
      const bool blocked = engine::Physics::Raycast(from, e, kEvadeRayLength, environmentObstacleLayer,
                                                    engine::TriggerMode::Ignore);
      const bool blockedBack = engine::Physics::Raycast(from, -e, kEvadeRayLength, environmentObstacleLayer,
                                                        engine::TriggerMode::Ignore);
      Vector3 direction;
      // One blocked side sends the soldier to the other; with both blocked or both open a coin
      // decides.
      if (blocked != blockedBack)
        direction = blocked ? -e : e;
      else
        direction = engine::Random::value() > 0.5f ? e : -e;
      // A refused evade stays pending, so the next step tries again with a newly drawn angle.
      if (c->TryEvading(direction)) {
        evadePending = false;
        tryEvadeCooldownTimer.Trigger();
      }
    }
  }
  if (evadePending && now > resetEvadeTime) evadePending = false;
}

void AISoldierCommander::UpdateMeleeAttackBehaviour() {
  IUnitTarget* target = currentTarget();
  engine::NavAgent* a = agent();
  if (!target || target->IsDead() || meleeAttackSkills.empty() || !a) return;
  // Measured from the agent's position on the navigation mesh, and compared as a full distance
  // with height included.
  if ((target->GetPosition() - a->nextPosition()).magnitude() > distanceToMeleeAttack) return;
  const int pick = engine::Random::Range(0, static_cast<int>(meleeAttackSkills.size()));
  controller_.Get()->TryUsingSkill(meleeAttackSkills[static_cast<std::size_t>(pick)]);
}

void AISoldierCommander::TryUsingSkills(float deltaTime) {
  AISoldierController* c = controller_.Get();
  IUnitTarget* target = currentTarget();
  engine::NavAgent* a = agent();
  if (!target || target->IsDead() || !a) return;
  // Sight for skills is tested against the exact position, unlike shooting, which uses the inexact
  // aimable point kept in targetInfo_.
  const Vector3 exactAim = target->GetPosition(c, true) + Vector3::up * target->GetAimablePointOffset(true);
  if (!LineClear(c->GetVisionPosition(currentTarget()), exactAim, c->visionObstacleLayer)) return;
  if (!c->animator.animatorStateCheck.CanUseSkill() || target->IsDead()) return;
  skillTriggerConditions.TryUsingSkill((target->GetPosition() - a->nextPosition()).magnitude(), deltaTime);
}

}  // namespace Korvane
