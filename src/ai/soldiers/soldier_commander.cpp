/*
 * Decides where a computer-driven soldier goes and what it attempts, on the peer with authority
 * and while it lives. Update refreshes the target's points and the agent's avoidance each frame,
 * and runs DecisionStep at a slower pace. The step first lets currentState choose a movement
 * behaviour (cover, chase or capture), then runs the combat behaviours, which leave intents on the
 * controller. Cooldown timers carry the soldier between cover and chase. Damage events only leave
 * a note, which the evading behaviour reads in the following step before it is cleared.
 */
#include "ai/soldiers/soldier_commander.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "ai/ai_unit_health.h"
#include "ai/environment_data.h"
#include "ai/environment_query_system.h"
#include "ai/soldiers/soldier_controller.h"
#include "combat/damage_types.h"
#include "engine/core/game_object.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"
#include "match/control.h"
#include "match/game_manager.h"
#include "match/game_state.h"

namespace Korvane {

using engine::Vector3;

namespace {

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

// The scene whose lack of cover points was last reported: said once a scene, not once a
// soldier.
engine::WorldLocal<std::string> sceneReportedWithoutCover;

// Whether the scene gives cover at all; a scene without says so once, and its soldiers keep
// fighting in the open (every search for a point finds none).
void ReportMissingCover(engine::GameObject* soldier) {
  // A missing query system counts as a scene without cover, just like an empty list.
  const EnvironmentQuerySystem* system = EnvironmentQuerySystem::instance();
  if (system && !system->coverPointInfos.empty()) return;
  const std::string scene = soldier->scene().name();
  std::string& reported = sceneReportedWithoutCover.Get();
  // Only the latest reported scene is remembered, so returning to an earlier one after another
  // report logs it again.
  if (reported == scene) return;
  reported = scene;
  engine::Debug::Log("The scene \"" + scene + "\" has no cover points; its soldiers fight in the open");
}

}  // namespace

// ---- the target as this soldier sees it

void SoldierTargetInfo::Update(IUnitTarget* target) {
  // Without a target the points fall to the origin, which is also a valid place, so users must
  // check the target before reading them.
  if (!target) {
    currentTargetExactPosition = currentTargetExactAimablePoint = currentTargetPosition = currentTargetAimablePoint = {};
    return;
  }
  // Position and offset are asked with the same flag, so the exact and the inexact points stay
  // consistent pairs: an exact height of 2 with an exact offset of 1.5 gives an aimable height of
  // 3.5.
  currentTargetExactPosition = target->GetPosition(tracker, true);
  currentTargetExactAimablePoint = currentTargetExactPosition + Vector3::up * target->GetAimablePointOffset(true);
  currentTargetPosition = target->GetPosition(tracker, false);
  currentTargetAimablePoint = currentTargetPosition + Vector3::up * target->GetAimablePointOffset(false);
}

// ---- skill trigger conditions

bool AISoldierCommander::AISoldierSkillTriggerCondition::TryUseSkill(float distanceToTarget, float deltaTime) {
  // Both bounds are exclusive: with a range of 5 to 10, a target at exactly 5 is refused. Out of
  // range the condition is not asked, so it receives no time for that step.
  if (!(distanceRange.min < distanceToTarget && distanceToTarget < distanceRange.max)) return false;
  return condition.TryToTrigger(false, deltaTime);
}

void AISoldierCommander::AISoldierSkillTriggerConditions::Setup(AISoldierController* controller) {
  for (AISoldierSkillTriggerCondition& c : conditions) c.Setup(controller);
  SortConditions();
}

void AISoldierCommander::AISoldierSkillTriggerConditions::SortConditions() {
  // The sorted order is the priority in which TryUsingSkill asks. std::sort is not stable, so
  // conditions that compare equal may end up in either order.
  std::sort(conditions.begin(), conditions.end(),
            [](const AISoldierSkillTriggerCondition& a, const AISoldierSkillTriggerCondition& b) {
              return a.CompareTo(b) < 0;
            });
}

bool AISoldierCommander::AISoldierSkillTriggerConditions::TryUsingSkill(float distanceToTarget, float deltaTime) {
  // The first condition that triggers ends the search, so one call uses at most one skill, and the
  // conditions after it are not asked.
  for (AISoldierSkillTriggerCondition& c : conditions)
    if (c.TryUseSkill(distanceToTarget, deltaTime)) return true;
  return false;
}

// ---- accessors and requests

engine::NavAgent* AISoldierCommander::agent() const {
  AISoldierController* c = controller_.Get();
  return c ? c->agent() : nullptr;
}

IUnitTarget* AISoldierCommander::currentTarget() const {
  AISoldierController* c = controller_.Get();
  return c ? c->GetTarget() : nullptr;
}

bool AISoldierCommander::hasAuthority() const {
  AISoldierController* c = controller_.Get();
  return c && c->hasAuthority();
}

// A forced journey suspends the movement behaviours and control zone decisions in DecisionStep,
// while the combat behaviours go on. With dontResetForce the suspension also outlasts the stop
// that would otherwise end it in Update.
void AISoldierCommander::GoToDestination(Vector3 destination, bool force, bool dontResetForce) {
  if (AISoldierController* c = controller_.Get()) c->SetNavigationTarget(destination);
  forcedGoingToDestination = force;
  dontResetForceDestination = dontResetForce;
}

void AISoldierCommander::SetDestination(engine::NavAgent* a, Vector3 destination,
                                        bool considerLeastDestinationDifference) {
  if (!a) return;
  // Keeps small shifts from requesting a new path: with a least difference of 0.5, a destination
  // 0.4 away (0.16 against 0.25 squared) is ignored.
  if (considerLeastDestinationDifference &&
      (a->destination() - destination).sqrMagnitude() < leastDestinationDifference * leastDestinationDifference)
    return;
  a->SetDestination(destination);
}

float AISoldierCommander::GetDistanceToCurrentTarget() const {
  AISoldierController* c = controller_.Get();
  // Infinity makes any "closer than" test fail when there is no target. Otherwise the distance is
  // to the position stored at the last update of targetInfo_.
  if (!c || !currentTarget()) return std::numeric_limits<float>::infinity();
  return Vector3::Distance(c->GetPosition(), targetInfo_.currentTargetPosition);
}

void AISoldierCommander::OnTakeDamage(IDamageDealer* dealer) {
  // Nothing is decided here, since a hit may land between steps. The flag is spent by the next
  // full decision step, while the dealer is kept until another one replaces it.
  tookDamage = true;
  lastDamageDealer = dealer;
}
void AISoldierCommander::OnTakeMeleeDamage(IDamageDealer* dealer, DamageLevel) { OnTakeDamage(dealer); }
void AISoldierCommander::OnTakeExplosionDamage(IDamageDealer* dealer) { OnTakeDamage(dealer); }

bool AISoldierCommander::LineClear(Vector3 from, Vector3 to, int layer) const {
  // Only the layers passed in can block the line; callers choose between what blocks sight and
  // what blocks movement.
  return !engine::Physics::Linecast(from, to, layer);
}

// ---- life

void AISoldierCommander::Awake() {
  controller_ = engine::Ref<AISoldierController>(GetComponent<AISoldierController>());
  AISoldierController* c = controller_.Get();
  targetInfo_ = SoldierTargetInfo(c);
  currentState = AISoldierState::ChaseForShootAttack;
  shootingState = AISoldierShootingState::Idle;
  if (c) {
    // Built once and reused for each cover search. It holds the controller by plain pointer, so it
    // must not be called after the controller is gone.
    coverPointValidationHandler_ = [c](bool validForCoverShooting, Vector3 targetVisionPoint,
                                       Vector3 targetAimablePoint, CoverPointInfo* info) {
      return c->ValidateCoverPoint(validForCoverShooting, targetVisionPoint, targetAimablePoint, info);
    };
    skillTriggerConditions.Setup(c);
  }
}

void AISoldierCommander::Start() {
  // A random first cooldown keeps soldiers that start together from all opening fire at the same
  // moment.
  shootingCooldownTimer.SetCooldown(initialShootingCooldown.GetRandom());
  AISoldierController* c = controller_.Get();
  if (c && c->hasAuthority()) {
    if (AIUnitHealth* h = c->health()) {
      h->onTakeDamage.Add(this, &AISoldierCommander::OnTakeDamage);
      h->onTakeMeleeDamage.Add(this, &AISoldierCommander::OnTakeMeleeDamage);
      h->onTakeExplosionDamage.Add(this, &AISoldierCommander::OnTakeExplosionDamage);
      // Remembers that the handlers were added, so that OnDestroy removes them only where Start
      // put them, whatever the authority is by then.
      subscribed_ = true;
    }
  }
}

void AISoldierCommander::OnDestroy() {
  AISoldierController* c = controller_.Get();
  if (!subscribed_ || !c) return;
  if (AIUnitHealth* h = c->health()) {
    h->onTakeDamage.Remove(this, &AISoldierCommander::OnTakeDamage);
    h->onTakeMeleeDamage.Remove(this, &AISoldierCommander::OnTakeMeleeDamage);
    h->onTakeExplosionDamage.Remove(this, &AISoldierCommander::OnTakeExplosionDamage);
  }
}

// ---- once a frame

void AISoldierCommander::Update() {
  GameManager* game = GameManager::instance();
  AISoldierController* c = controller_.Get();
  // The states are compared by their order: one that comes after Playing halts the soldier, while
  // those before it do not.
  if (!game || static_cast<int>(game->gameState()) > static_cast<int>(GameState::Playing) || !c || !c->hasAuthority() ||
      c->IsDead())
    return;
  // Needed on every frame because avoidance below reads the position; DecisionStep refreshes it
  // again for its own use.
  targetInfo_.Update(currentTarget());
  engine::NavAgent* a = agent();
  if (a && a->enabled()) {
    // Avoidance: a soldier in cover or without a target gives way to nobody (0 wins).
    if (c->animator.animatorStateCheck.Covering() || !currentTarget()) {
      a->avoidancePriority = 0;
    } else {
      const float d = Flat(a->nextPosition() - targetInfo_.currentTargetPosition).magnitude();
      // The closer the target, the lower the number and the less the soldier gives way: 99 at a
      // distance of 10, 54 at 5, 10 at 0.
      a->avoidancePriority = static_cast<int>(engine::Mathf::Lerp(99, 10, engine::Mathf::InverseLerp(10, 0, d)));
    }
    // Stop short of a destination someone stands on.
    if (a->hasPath() && !a->pathPending()) {
      // Evaluated anew each frame while there is a path, so the soldier walks on as soon as the
      // spot is free or the destination moves away.
      a->isStopped = a->remainingDistance() < pushPreventDistance &&
                     engine::Physics::CheckSphere(a->destination() + Vector3::up * pushPreventCheckOffset,
                                                  pushPreventCheckRadius, pushPreventLayer);
    }
    // Ends a forced journey once the agent is stopped with no path still being computed, and hands
    // movement back to the state's behaviour.
    if (!dontResetForceDestination && forcedGoingToDestination && !a->pathPending() && a->isStopped)
      forcedGoingToDestination = false;
  }
  const float now = engine::Time::realtimeSinceStartup();
  // Real time keeps the pace independent of the game's time scale. Counting restarts from the
  // actual step, so delays are not made up: with an interval of 0.2 and a step at 1.22, the next
  // comes after 1.42.
  if (now > lastCommanderUpdateTime + aiUpdateInterval) {
    DecisionStep();
    lastState = currentState;
    lastCommanderUpdateTime = now;
  }
}

// ---- the decision step

void AISoldierCommander::DecisionStep() {
  AISoldierController* c = controller_.Get();
  if (!c) return;
  targetInfo_.Update(currentTarget());
  // A fixed destination replaces the whole decision except sprinting: no cover, chase, shooting or
  // evading is considered while it is set.
  if (engine::Transform* fixed = targetDestination.Get()) {
    const Vector3 p = fixed->position();
    // Navigation is asked again only when the destination has moved, not on each step.
    if (!lastTargetDestination || *lastTargetDestination != p) {
      lastTargetDestination = p;
      c->SetNavigationTarget(p);
    }
    UpdateSprintingBehaviour();
    return;
  }
  // The flag limits the log to one line per loss of a target; finding one arms it again.
  if (!currentTarget() && !reportedNoTarget_) {
    reportedNoTarget_ = true;
    engine::Debug::Log("Soldier " + gameObject()->name() + " has no target; it keeps its last decision");
  } else if (currentTarget()) {
    reportedNoTarget_ = false;
  }
  // Without a navigation mesh under it the soldier cannot go anywhere: it keeps its movement
  // decision and fights from where it stands.
  engine::NavAgent* a = agent();
  // A soldier without an agent counts as being on the mesh, so the movement behaviours still have
  // to test the agent for null.
  const bool onMesh = !a || a->isOnNavMesh();
  if (!onMesh && !reportedNoNavMesh_) {
    reportedNoNavMesh_ = true;
    engine::Debug::Log("Soldier " + gameObject()->name() + " finds no navigation mesh; it keeps its last decision");
  } else if (onMesh) {
    reportedNoNavMesh_ = false;
  }
  if (!forcedGoingToDestination && onMesh) {
    // Runs before the switch, so a change to capturing already takes effect in this step.
    ConsiderCapturingControlZone();
    switch (currentState) {
      case AISoldierState::CoverForShootAttack:
        UpdateCoverBehaviour();
        break;
      case AISoldierState::ChaseForShootAttack:
      case AISoldierState::ChaseForMeleeAttack:
        // Skills and melee are tried before chasing because UpdateChaseBehaviour may leave this
        // state.
        TryUsingSkills(engine::Time::deltaTime());
        UpdateMeleeAttackBehaviour();
        UpdateChaseBehaviour();
        break;
      case AISoldierState::CaptureControlZone:
        UpdateCaptureBehaviour();
        break;
      case AISoldierState::Idle:
        break;
    }
  }
  // The order matters: shooting sets the intents that sprinting reads, and a throw or evade left
  // pending by an earlier step holds back the behaviours that test for it.
  UpdateShootingBehaviour();
  UpdateReloadingBehaviour();
  UpdateThrowingGrenadeBehaviour();
  UpdateSprintingBehaviour();
  UpdateEvadingBehaviour();
  if (onMesh) FixOverlap();
  // Cleared only after evading has looked at it; clearing it earlier would lose the hits taken
  // since the previous step.
  tookDamage = false;
}

// ---- control zones

namespace {

ControlMotor* SetUpZones() {
  // Folds three conditions into one null test, so callers that get a motor know that it is set up
  // and has zones.
  ControlMotor* motor = ControlMotor::instance();
  return motor && motor->isSetup() && !motor->controlZones().empty() ? motor : nullptr;
}

}  // namespace

void AISoldierCommander::ConsiderCapturingControlZone() {
  if (currentState == AISoldierState::CaptureControlZone || !allowToCaptureControlZone || !SetUpZones()) return;
  AISoldierController* c = controller_.Get();
  IUnitTarget* target = currentTarget();
  // A live target in clear view keeps the soldier fighting; it turns to the zones only when it has
  // nobody to shoot at.
  if (target && !target->IsDead() &&
      LineClear(c->GetVisionPosition(target), targetInfo_.currentTargetAimablePoint, c->visionObstacleLayer))
    return;
  c->SetTargetCoverPoint(nullptr);
  currentState = AISoldierState::CaptureControlZone;
}

void AISoldierCommander::DropTargetControlZone() {
  targetControlZone = {};
  // Cover is the way back to fighting. If cover is not allowed, UpdateCoverBehaviour passes the
  // soldier on to the chase.
  currentState = AISoldierState::CoverForShootAttack;
}

void AISoldierCommander::UpdateCaptureBehaviour() {
  AISoldierController* c = controller_.Get();
  ControlMotor* motor = allowToCaptureControlZone ? SetUpZones() : nullptr;
  if (!motor) return DropTargetControlZone();
  const auto team = static_cast<std::uint8_t>(c->GetTeamID());
  capturableControlZone.clear();
  for (ControlZone* zone : motor->controlZones())
    if (zone && !zone->IsFullyCaptured(team)) capturableControlZone.push_back(zone);
  if (capturableControlZone.empty()) return DropTargetControlZone();
  engine::NavAgent* a = agent();
  const Vector3 here = a ? a->nextPosition() : c->GetPosition();
  ControlZone* zone = targetControlZone.Get();
  // The chosen zone is kept until it is fully captured or the cooldown ends, so the soldier does
  // not change its mind at every step.
  if (!zone || zone->IsFullyCaptured(team) || changeTargetControlZoneAttemptCooldown.IsCooldownFinish()) {
    ControlZone* nearest = nullptr;
    float best = 0;
    for (ControlZone* z : capturableControlZone) {
      const float d2 = (z->transform()->position() - here).sqrMagnitude();
      if (!nearest || d2 < best) nearest = z, best = d2;
    }
    zone = nearest;
    // The list is not empty, so nearest is set. best is a squared distance, so 20 stands for about
    // 4.5 units. When the nearest zone is further than that or already owned by the team, a
    // probability of 0.7 leaves a 30% chance of a random draw instead.
    if ((best > 20 || nearest->GetZoneOwnerTeam() == team) && engine::Random::value() > goToNeareastControlZoneProbability) {
      const int count = static_cast<int>(capturableControlZone.size());
      zone = capturableControlZone[static_cast<std::size_t>(engine::Random::Range(0, count - 1))];
    }
    targetControlZone = engine::Ref<ControlZone>(zone);
    changeTargetControlZoneAttemptCooldown.Trigger();
  }
  const Vector3 centre = zone->transform()->position();
  IUnitTarget* target = currentTarget();
  // The soldier stays on the zone while no live target is in sight, or when it is already near the
  // centre: with a factor of 0.5 and a radius of 8, within 4 units it stays even facing an enemy.
  const bool keep =
      !target || target->IsDead() || Flat(c->GetPosition() - centre).magnitude() <= forceCaptureControlZoneFactor * zone->radius() ||
      !LineClear(c->GetVisionPosition(target),
                 target->GetPosition(c, false) + Vector3::up * target->GetAimablePointOffset(true), c->visionObstacleLayer);
  if (!keep) return DropTargetControlZone();
  // A new spot is drawn only when the present destination lies outside the zone, which prevents
  // constant wandering. The random vector is no longer than 1, so the new spot falls within the
  // radius.
  if (a && !a->pathPending() && Flat(a->destination() - centre).magnitude() > zone->radius())
    SetDestination(a, centre + Flat(engine::Random::insideUnitSphere()) * zone->radius(), true);
}

void AISoldierCommander::UpdateCoverBehaviour() {
  AISoldierController* c = controller_.Get();
  if (!allowToTakeCover) {
    c->SetTargetCoverPoint(nullptr);
    currentState = AISoldierState::ChaseForShootAttack;
    return;
  }
  ReportMissingCover(gameObject());
  IUnitTarget* target = currentTarget();
  if (!target) return;
  const bool hasPoint = c->targetCoverPointInfo() != nullptr;
  // Separate timers pace the search: one applies while the soldier has no point, the other sets
  // how long it keeps a point before looking for a new one.
  if ((!hasPoint && coveringCooldownTimerWithoutTargetCoverPoint.IsCooldownFinish()) ||
      (hasPoint && coveringCooldownTimerWithTargetCoverPoint.IsCooldownFinish())) {
    coveringCooldownTimerWithoutTargetCoverPoint.Trigger();
    SampleCoverPointParam param;
    param.tracker = c;
    param.target = target;
    param.minDistanceToTarget = coverMinDistanceToTarget;
    param.maxDistanceToTarget = coverMaxDistanceToTarget;
    param.minDistanceToCurrentPosition = coverMinDistanceToCurrentPosition;
    param.maxDistanceToCurrentPosition = coverMaxDistanceToCurrentPosition;
    // Excluding the point it now holds makes the soldier move on instead of choosing the same
    // cover again.
    param.forbiddenCoverPointInfo = c->currentCoverPointInfo();
    param.leastDistanceToForbiddenCoverPointInfo = leastDistanceToForbiddenCoverPointInfo;
    param.angleLimitToTarget = coverAngleLimitToTarget;
    param.validForCoverShooting = true;
    if (engine::Transform* defending = coverDefendingPoint.Get()) {
      param.coverDefendingPoint = defending->position();
      param.maxDistanceToDefendingPoint = maxDistanceToCoverDefendingPoint;
    }
    param.coverBounds = coverBounds.empty() ? nullptr : &coverBounds;
    param.maxConsideredCandidatesCount = 15;
    CoverPointInfo* found = nullptr;
    if (!AIUtility::SampleCoverPoint(param, coverPointValidationHandler_, found) || !found) {
      // This line must come first, as the next one overwrites the timer it reads. The random
      // duration set there is how long the chase lasts, because UpdateChaseBehaviour returns to
      // cover when that timer finishes.
      coveringCooldownTimerWithTargetCoverPoint.SetCooldown(coveringCooldownTimerWithoutTargetCoverPoint);
      coveringCooldownTimerWithoutTargetCoverPoint.SetCooldown(chaseForShootingDurationAfterNoCoverPointFound.GetRandom());
      currentState = AISoldierState::ChaseForShootAttack;
      return;
    }
    c->SetTargetCoverPoint(found);
    c->SetNavigationTarget(found->coveringPosition);
    coveringCooldownTimerWithTargetCoverPoint.Trigger();
  }
  // Checked on each step, including for a point just chosen, because the target moves. Once the
  // point is dropped, a new search waits for the timer without a point.
  if (CoverPointInfo* point = c->targetCoverPointInfo();
      point && !c->CheckForCoverPointSafty(targetInfo_.currentTargetAimablePoint, *point))
    c->SetTargetCoverPoint(nullptr);
}

void AISoldierCommander::UpdateChaseBehaviour() {
  AISoldierController* c = controller_.Get();
  // A chasing soldier holds no cover point, so a later return to cover starts with a new search.
  c->SetTargetCoverPoint(nullptr);
  if (allowToTakeCover && coveringCooldownTimerWithoutTargetCoverPoint.IsCooldownFinish()) {
    currentState = AISoldierState::CoverForShootAttack;
    return;
  }
  IUnitTarget* target = currentTarget();
  if (!target) return;
  engine::NavAgent* a = agent();
  if (!a) return;
  const Vector3 p = targetInfo_.currentTargetPosition;
  if (a->enabled() && !a->pathPending() && avoidingCooldown.IsCooldownFinish()) {
    const Vector3 next = a->nextPosition(), steering = a->steeringTarget();
    const float r2 = avoidingDistance * avoidingDistance;
    // Looks at the next corner of the path as well as the present position, so the soldier reacts
    // before it walks into the target.
    const bool near = (p - next).sqrMagnitude() < r2 || (p - steering).sqrMagnitude() < r2;
    // A soldier already heading away from the target is left alone; one without a path is standing
    // too close and needs a new place.
    if (near && (!a->hasPath() || Vector3::Dot(steering - next, p - next) > 0)) {
      SampleShootingPosition();
      avoidingCooldown.Trigger();
      sprintingCooldownForAvoiding.Trigger();
    }
  }
  // Also true right after the trigger above: the sampled position must not be overwritten by the
  // chase until the cooldown ends.
  if (!avoidingCooldown.IsCooldownFinish()) return;
  if (preventSamplingDestinationWhenDestinationClosedToTarget &&
      (a->destination() - p).sqrMagnitude() <
          destinationDistanceToPreventSamplingDestinationWhenObservingTarget *
              destinationDistanceToPreventSamplingDestinationWhenObservingTarget)
    return;
  ChaseForShootAttack(target);
}

void AISoldierCommander::SampleShootingPosition() {
  AISoldierController* c = controller_.Get();
  IUnitTarget* target = currentTarget();
  obstacles_.clear();
  const Vector3 aim = targetInfo_.currentTargetAimablePoint;
  // Teammates after the same target and near it count as obstacles, so that the group spreads
  // around the target instead of sharing one spot. The caller has made sure that there is a
  // target.
  for (Unit* u : Unit::units()) {
    auto* mate = dynamic_cast<AISoldierController*>(u);
    if (!mate || mate == c || mate->GetTeamID() != c->GetTeamID() || mate->GetTarget() != target) continue;
    if (Flat(mate->GetObstaclePosition() - aim).magnitude() <= maxObstacleIncludingRange) obstacles_.push_back(mate);
  }
  Range distance = shootingPosDistanceToTarget, spread = shootingPosAngleSpread;
  int resolution = shootingPosSamplingResolution;
  // The target's surroundings may replace the soldier's own distance, spread and resolution; the
  // present values are handed in as the defaults.
  if (EnvDataset* data = target->GetEnvironmentDataset(envBaseDatasetIdentifier)) {
    distance = data->GetRange(envBasedShootingPosDistanceToTarget, distance);
    spread = data->GetRange(envBasedShootingPosAngleSpread, spread);
    resolution = static_cast<int>(data->GetFloat(envBasedShootingPosSamplingResolution, static_cast<float>(resolution)));
  }
  SamplePositionParam param;
  param.targetPosition = targetInfo_.currentTargetPosition;
  // Points from the target toward the soldier, so the sampling is centred on the soldier's own
  // side and does not send it past the target.
  param.centralDirection = Flat(c->GetPosition() - aim);
  param.preferredDistanceToTarget = distance.GetRandom();
  param.spreadAngle = spread.GetRandom();
  param.resolution = resolution;
  param.obstacles = &obstacles_;
  param.ignoredObstacle = c;
  param.areaMask = agent() ? agent()->areaMask : -1;
  param.checkForNavMeshObstacle = false;
  param.checkForPosAvailablityOffset = target->GetAimablePointOffset(false);
  param.environmentObstacleLayer = environmentObstacleLayer;
  Vector3 result;
  // When no position is found the previous destination stays in force.
  if (AIUtility::SamplePosition(param, result, false)) c->SetNavigationTarget(result);
}

void AISoldierCommander::ChaseForShootAttack(IUnitTarget* target) {
  AISoldierController* c = controller_.Get();
  engine::NavAgent* a = agent();
  const Vector3 s = c->GetPosition();
  const Vector3 p = targetInfo_.currentTargetPosition;
  const bool walking = a->hasPath() && !a->pathPending();
  const float d2 = (s - target->GetPosition()).sqrMagnitude();
  // The margin stops the walk before the avoiding distance is reached: with 3 units it stops
  // inside 3.9, compared squared as 15.21.
  const float stop = 1.3f * avoidingDistance;
  if (target->IsDead() || (walking && d2 < stop * stop)) {
    a->ResetPath();
    startTracingPosition.reset();
    return;
  }
  const bool far = d2 > shootingPosDistanceToTarget.max * shootingPosDistanceToTarget.max;
  // Out of range or out of sight the soldier walks at the target. When far, small movements of the
  // target are ignored; when close but without sight, each step updates the destination. The start
  // point moves along with it.
  if (far || !LineClear(c->GetVisionPosition(currentTarget()), targetInfo_.currentTargetAimablePoint, environmentObstacleLayer)) {
    SetDestination(a, p, far);
    startTracingPosition = s;
    return;
  }
  // In range and in sight the soldier still walks leastTracingDistance from where it last lacked
  // either, so that it does not stop right at the corner where the target came into view.
  if (walking && startTracingPosition && (s - *startTracingPosition).magnitude() > leastTracingDistance) {
    a->ResetPath();
    startTracingPosition.reset();
  }
}

void AISoldierCommander::FixOverlap() {
  IUnitTarget* target = currentTarget();
  engine::NavAgent* a = agent();
  if (!target || !a || a->pathPending() || a->hasPath()) return;
  // The limit is squared, so it means about 0.32 units. Only a soldier without a path is moved, to
  // a random point at most one unit away.
  if ((a->nextPosition() - target->GetPosition()).sqrMagnitude() < 0.1f)
    a->SetDestination(a->nextPosition() + engine::Random::insideUnitSphere());
}

void AISoldierCommander::DeclareFields(engine::Fields<AISoldierCommander>& f) {
  // The strings are the keys under which templates store these settings, so renaming one cuts it
  // off from existing content.
  f.Field("aiUpdateInterval", &AISoldierCommander::aiUpdateInterval)
      .Field("avoidingDistance", &AISoldierCommander::avoidingDistance)
      .Field("pushPreventDistance", &AISoldierCommander::pushPreventDistance)
      .Field("pushPreventLayer", &AISoldierCommander::pushPreventLayer)
      .Field("meleeAttackSkills", &AISoldierCommander::meleeAttackSkills)
      .Field("maxShootingDistance", &AISoldierCommander::maxShootingDistance)
      .Field("enableThrowGrenade", &AISoldierCommander::enableThrowGrenade)
      .Field("enableEvade", &AISoldierCommander::enableEvade)
      .Field("allowToSprint", &AISoldierCommander::allowToSprint)
      .Field("allowToTakeCover", &AISoldierCommander::allowToTakeCover)
      .Field("coverDefendingPoint", &AISoldierCommander::coverDefendingPoint)
      .Field("maxDistanceToCoverDefendingPoint", &AISoldierCommander::maxDistanceToCoverDefendingPoint)
      .Field("coverMinDistanceToCurrentPosition", &AISoldierCommander::coverMinDistanceToCurrentPosition)
      .Field("coverMaxDistanceToCurrentPosition", &AISoldierCommander::coverMaxDistanceToCurrentPosition)
      .Field("coverMaxDistanceToTarget", &AISoldierCommander::coverMaxDistanceToTarget)
      .Field("allowToCaptureControlZone", &AISoldierCommander::allowToCaptureControlZone)
      .Field("environmentObstacleLayer", &AISoldierCommander::environmentObstacleLayer);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AISoldierCommander)
