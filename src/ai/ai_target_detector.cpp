/*
 * Runs target selection once per physics step. Step first lets TryObserveTargets prune the
 * observed list and, when the interval has passed, add to it from the configured source;
 * TrySwitchTarget then decides whether the closest valid entry may become current. Two clocks
 * steer that choice: the change cool-down gates a replacement, and keepDeadTargetTimer_ holds off
 * both giving up a target for none and cutting the cool-down short. SetCurrentTarget restarts
 * them.
 */
#include "ai/ai_target_detector.h"

#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "match/player_properties.h"

namespace Korvane {

void AITargetDetector::DeclareFields(engine::Fields<AITargetDetector>& f) {
  f.Field("alwaysDetectAllPossibleTargets", &AITargetDetector::alwaysDetectAllPossibleTargets)
      .Field("alwaysDetectAllPlayersOnly", &AITargetDetector::alwaysDetectAllPlayersOnly)
      .Field("checkForSight", &AITargetDetector::checkForSight)
      .Field("targetLayer", &AITargetDetector::targetLayer)
      .Field("obstacleLayer", &AITargetDetector::obstacleLayer)
      .Field("targetObserver", &AITargetDetector::targetObserver)
      .Field("targetDetectionRange", &AITargetDetector::targetDetectionRange)
      .Field("targetDetectIntervalWhenNoTarget", &AITargetDetector::targetDetectIntervalWhenNoTarget)
      .Field("targetDetectInterval", &AITargetDetector::targetDetectInterval)
      .Field("canObserveInvulnerableTarget", &AITargetDetector::canObserveInvulnerableTarget)
      .Field("allowToChangeTargetCooldown", &AITargetDetector::allowToChangeTargetCooldown)
      .Field("keepDeadTargetTime", &AITargetDetector::keepDeadTargetTime);
}

void AITargetDetector::Awake() {
  unit_ = engine::Ref<Unit>(GetComponent<Unit>());
  unitTracker_ = GetComponent<IUnitTracker>();
}

bool AITargetDetector::hasAuthority() const {
  Unit* u = unit_.Get();
  return u && u->hasAuthority();
}

void AITargetDetector::FixedUpdate() { Step(engine::Time::fixedDeltaTime()); }

void AITargetDetector::Step(float deltaTime) {
  Unit* u = unit_.Get();
  if (!u || !u->hasAuthority() || u->IsDead()) return;
  TryObserveTargets();
  TrySwitchTarget(deltaTime);
}

// A target need not be a component. One that is not yields null here, and PickClosestTarget then
// falls back on GetPosition.
engine::Transform* AITargetDetector::TargetTransform(IUnitTarget* target) const {
  auto* component = dynamic_cast<engine::Component*>(target);
  return component ? component->transform() : nullptr;
}

bool AITargetDetector::IsOwnTeam(IUnitTarget* target) const {
  auto* team = dynamic_cast<ITeamIdentity*>(target);
  Unit* u = unit_.Get();
  if (!team || !u) return false;
  const std::int8_t id = team->GetTeamID();
  return id != 0 && id == u->GetTeamID();
}

bool AITargetDetector::IsValid(IUnitTarget* target) const { return target && !target->IsDead() && !IsOwnTeam(target); }

engine::Vector3 AITargetDetector::DetectorPosition() const { return transform()->position(); }

bool AITargetDetector::TryAddObservedTarget(IUnitTarget* target, bool sight) {
  if (!target || target->IsDead()) return false;
  // Several colliders can lead to one target through its parents, so duplicates are refused here.
  for (const auto& observed : observedTargets_)
    if (observed.Get() == target) return false;
  // Keeps the unit from observing itself, which a sphere around it or the unit registry may offer.
  if (TargetTransform(target) == transform()) return false;
  if (IsOwnTeam(target)) return false;
  // Tested last, so that the physics line is cast just for targets that pass the other tests.
  if (sight && !CanObserveTarget(target)) return false;
  observedTargets_.emplace_back(target);
  return true;
}

void AITargetDetector::RemoveObservedTarget(IUnitTarget* target) {
  std::erase_if(observedTargets_, [&](const InterfaceRef<IUnitTarget>& t) { return t.Get() == target; });
}

bool AITargetDetector::CanObserveTarget(IUnitTarget* target) {
  if (!target) return false;
  const engine::Vector3 point =
      target->GetPosition(unitTracker(), false) + engine::Vector3::up * target->GetAimablePointOffset(true);
  // The line starts at targetObserver when one is set, otherwise at the unit's own transform;
  // triggers do not block it.
  engine::Transform* eye = targetObserver.Get() ? targetObserver.Get() : transform();
  return !engine::Physics::Linecast(eye->position(), point, obstacleLayer, engine::TriggerMode::Ignore);
}

void AITargetDetector::TryObserveTargets() {
  // Runs ahead of the interval test, so dead or destroyed entries are gone on every call and
  // before the list is judged empty.
  std::erase_if(observedTargets_, [](const InterfaceRef<IUnitTarget>& t) { return !t.Get() || t.Get()->IsDead(); });
  const bool noTarget = observedTargets_.empty() || !currentTarget();
  const float interval = noTarget ? targetDetectIntervalWhenNoTarget : targetDetectInterval;
  const float now = engine::Time::time();
  // Strictly greater, and the last time starts at 0: with an interval of 0.5 the first scan falls
  // after 0.5 s of game time.
  if (!(now > lastTargetDetectionTime_ + interval)) return;
  bool added = false;
  if (!alwaysDetectAllPossibleTargets) {
    // The fixed buffer caps one scan at kTargetColliderCapacity colliders, and one body can take
    // up several of its slots.
    targetCollidersCount_ = engine::Physics::OverlapSphereNonAlloc(DetectorPosition(), targetDetectionRange,
                                                                   targetColliders_, targetLayer);
    for (int i = 0; i < targetCollidersCount_; ++i) {
      engine::Collider* c = targetColliders_[i];
      IUnitTarget* target = c ? c->gameObject()->GetComponentInParent<IUnitTarget>() : nullptr;
      if (target && TryAddObservedTarget(target, checkForSight)) added = true;
    }
  } else if (alwaysDetectAllPlayersOnly) {
    for (PlayerProperties* props : PlayerProperties::playerPropertiesList()) {
      engine::NetworkIdentity* identity = props ? props->networkIdentity() : nullptr;
      IUnitTarget* target = identity ? identity->GetComponent<IUnitTarget>() : nullptr;
      if (target && TryAddObservedTarget(target, false)) added = true;
    }
  } else {
    // A copy: nothing here enables units, but the registry is the world's.
    const std::vector<Unit*> units = Unit::units();
    for (Unit* u : units)
      if (u && TryAddObservedTarget(u, false)) added = true;
  }
  if (added) OnObservedTargetsUpdate(observedTargets_);
  lastTargetDetectionTime_ = now;
}

void AITargetDetector::OnObservedTargetsUpdate(const std::vector<InterfaceRef<IUnitTarget>>& observed) {
  // Having no target bypasses the cool-down, so a unit with nothing to fight reacts in the same
  // scan that finds something.
  if (!currentTarget() || allowToChangeTargetCooldown.IsCooldownFinish()) SetCurrentTarget(PickClosestTarget(observed));
}

void AITargetDetector::TrySwitchTarget(float deltaTime) {
  IUnitTarget* current = currentTarget();
  if (!current || current->IsDead() || current->IsInvulnerable() || IsOwnTeam(current)) {
    // This also counts down while there is no target. Below zero it clears the change cool-down,
    // so that the next pick need not wait it out.
    keepDeadTargetTimer_ -= deltaTime;
    if (keepDeadTargetTimer_ < 0) allowToChangeTargetCooldown.timer = 0;
  }
  if (allowToChangeTargetCooldown.IsCooldownFinish()) SetCurrentTarget(PickClosestTarget(observedTargets_));
}

IUnitTarget* AITargetDetector::PickClosestTarget(const std::vector<InterfaceRef<IUnitTarget>>& list) const {
  IUnitTarget* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  const engine::Vector3 here = DetectorPosition();
  for (const auto& entry : list) {
    IUnitTarget* t = entry.Get();
    if (!IsValid(t) || (t->IsInvulnerable() && !canObserveInvulnerableTarget)) continue;
    engine::Transform* tt = TargetTransform(t);
    const engine::Vector3 d = (tt ? tt->position() : t->GetPosition()) - here;
    // Squared distances order the same way as true ones, so no root is taken.
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    if (squared < bestDistance) {
      bestDistance = squared;
      best = t;
    }
  }
  return best;
}

void AITargetDetector::SetCurrentTarget(IUnitTarget* target) {
  // A null is refused until the hold timer is below zero, which keeps a dead target current for a
  // while; a non-null target is accepted at once.
  if (!target && !(keepDeadTargetTimer_ < 0)) return;
  // Picking the same target again leaves the hold timer alone but still restarts the change
  // cool-down below.
  if (target != currentTarget()) keepDeadTargetTimer_ = keepDeadTargetTime.GetRandom();
  currentTarget_ = InterfaceRef<IUnitTarget>(target);
  allowToChangeTargetCooldown.Trigger();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AITargetDetector)
