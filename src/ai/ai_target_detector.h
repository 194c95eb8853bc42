#pragma once
// AITargetDetector: whom a computer-driven unit fights. Where the unit has authority it keeps
// an ordered list of observed targets, refreshed every targetDetectIntervalWhenNoTarget
// seconds without a current target and every targetDetectInterval with one, from one of
// three sources: the colliders in a sphere around the unit (with an optional sight test),
// every player record of the match, or every enabled unit. It takes the closest valid target
// (the earliest observed among equal distances) and changes its mind only once the random
// change cool-down (5 to 7 s) has run out; a current target that died, turned invulnerable
// or joined the unit's team stays current for keepDeadTargetTime (2 to 3 s) before the
// detector turns to the next. The unit's health offers every attacker, in sight or not.
//
// A target is valid when it exists, is not dead and is not on the unit's own team (team 0
// is no team and hostile to all). Nothing happens without authority or while the unit is
// dead; the list and the target survive death and respawn. Main thread only.

#include <array>
#include <vector>

#include "character/player/unit.h"
#include "combat/damage_interfaces.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "foundation/cooldown_timer.h"
#include "foundation/range.h"

namespace engine {
class Collider;
class Transform;
}  // namespace engine

namespace Korvane {

class AITargetDetector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AITargetDetector, engine::Behaviour, "Korvane.AITargetDetector")

 public:
  static constexpr int kTargetColliderCapacity = 32;

  // ---- set on the object template
  bool alwaysDetectAllPossibleTargets = true;
  bool alwaysDetectAllPlayersOnly = true;
  bool checkForSight = false;
  int targetLayer = 0;
  int obstacleLayer = 0;
  engine::Ref<engine::Transform> targetObserver;
  float targetDetectionRange = 30;
  float targetDetectIntervalWhenNoTarget = 0.5f;
  float targetDetectInterval = 1.5f;
  bool canObserveInvulnerableTarget = false;
  RandomCooldownTimer allowToChangeTargetCooldown{5, 7};
  Range keepDeadTargetTime{2, 3};

  // ---- run-time state
  Unit* unit() const { return unit_.Get(); }
  IUnitTracker* unitTracker() const { return unit_.Get() ? unitTracker_ : nullptr; }
  IUnitTarget* currentTarget() const { return currentTarget_.Get(); }
  const std::vector<InterfaceRef<IUnitTarget>>& observedTargets() const { return observedTargets_; }
  float lastTargetDetectionTime() const { return lastTargetDetectionTime_; }
  float keepDeadTargetTimer() const { return keepDeadTargetTimer_; }
  int targetCollidersCount() const { return targetCollidersCount_; }

  bool hasAuthority() const;
  virtual bool CanObserveTarget(IUnitTarget* target);
  bool CanObserverCurrentTarget() { return CanObserveTarget(currentTarget()); }
  bool TryAddObservedTarget(IUnitTarget* target, bool checkForSight);
  void RemoveObservedTarget(IUnitTarget* target);
  void RemoveAllObservedTargets() { observedTargets_.clear(); }
  void SetCurrentTarget(IUnitTarget* target);

  // One physics step of detection (what FixedUpdate runs).
  void Step(float deltaTime);

  static void DeclareFields(engine::Fields<AITargetDetector>& f);

 protected:
  void Awake() override;
  void FixedUpdate() override;
  virtual void TrySwitchTarget(float deltaTime);
  virtual void TryObserveTargets();
  virtual void OnObservedTargetsUpdate(const std::vector<InterfaceRef<IUnitTarget>>& observed);
  IUnitTarget* PickClosestTarget(const std::vector<InterfaceRef<IUnitTarget>>& list) const;

 private:
  // Exists, not dead, and not on the unit's own non-zero team.
  bool IsValid(IUnitTarget* target) const;
  bool IsOwnTeam(IUnitTarget* target) const;
  engine::Vector3 DetectorPosition() const;
  engine::Transform* TargetTransform(IUnitTarget* target) const;

  engine::Ref<Unit> unit_;
  IUnitTracker* unitTracker_ = nullptr;
  InterfaceRef<IUnitTarget> currentTarget_;
  std::vector<InterfaceRef<IUnitTarget>> observedTargets_;
  std::array<engine::Collider*, kTargetColliderCapacity> targetColliders_{};
  int targetCollidersCount_ = 0;
  float lastTargetDetectionTime_ = 0;
  float keepDeadTargetTimer_ = 0;
};

}  // namespace Korvane
