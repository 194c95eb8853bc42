#pragma once
// AISoldierCommander: the decision maker of a computer-driven soldier, beside its controller,
// acting only where the soldier has authority. Once a frame it does the navigation
// housekeeping (the agent's avoidance priority by the distance to the target, stopping short
// of an occupied destination, dropping a reached forced destination); every aiUpdateInterval
// seconds of real time (the game's time scale does not slow it; every cool-down runs in game
// time) it runs one decision step: the movement state (chase the target, take cover, capture
// a control zone) and then the combat behaviours (soldier_combat_decisions.cpp): the burst
// rhythm and cover-edge shots, reloading, the pending grenade throw and evade with their
// deadlines, sprinting with its hysteresis, melee and the skill trigger conditions.
//
// It only decides: it sets navigation destinations and the motor's intent flags, or asks the
// controller (TryReloading, TryEvading, TryUsingSkill); the animator layer and the motor carry
// them out. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_skill_condition.h"
#include "ai/ai_utility.h"
#include "combat/damage_interfaces.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/bounds.h"
#include "engine/math/vector3.h"
#include "foundation/cooldown_timer.h"
#include "foundation/range.h"

namespace engine {
class NavAgent;
class Transform;
}  // namespace engine

namespace Korvane {

class AISoldierController;
class AITargetDetector;
class ControlZone;
class IDamageDealer;
class IUnitTarget;
class IUnitTracker;
class Unit;
enum class DamageLevel : std::uint8_t;

enum class AISoldierState : std::uint8_t {
  Idle = 0,
  ChaseForShootAttack = 1,
  CoverForShootAttack = 2,
  ChaseForMeleeAttack = 3,
  CaptureControlZone = 4,
};

enum class AISoldierShootingState : std::uint8_t { Idle = 0, Delay = 1, Shooting = 2 };

// Where the soldier's target is, and where this soldier believes it is, once per update.
class SoldierTargetInfo {
 public:
  engine::Vector3 currentTargetExactPosition{};
  engine::Vector3 currentTargetExactAimablePoint{};
  engine::Vector3 currentTargetPosition{};
  engine::Vector3 currentTargetAimablePoint{};
  IUnitTracker* tracker = nullptr;

  explicit SoldierTargetInfo(IUnitTracker* t = nullptr) : tracker(t) {}
  void Update(IUnitTarget* target);
};

using AISoldierSkillCondition = AISkillConditionOf<AISoldierController>;
using CustomAISoldierSkillTriggerCondition = CustomAISkillTriggerConditionOf<AISoldierController>;

class AISoldierCommander : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AISoldierCommander, engine::Behaviour, "Korvane.AISoldierCommander")

 public:
  class AISoldierSkillTriggerCondition {
   public:
    int order = 0;
    Range distanceRange;
    AISoldierSkillCondition condition;
    void Setup(AISoldierController* controller) { condition.Setup(controller); }
    // Both ends of the range excluded.
    bool TryUseSkill(float distanceToTarget, float deltaTime);
    int CompareTo(const AISoldierSkillTriggerCondition& other) const { return order - other.order; }
  };
  class AISoldierSkillTriggerConditions {
   public:
    std::vector<AISoldierSkillTriggerCondition> conditions;
    void Setup(AISoldierController* controller);
    void SortConditions();
    bool TryUsingSkill(float distanceToTarget, float deltaTime);
  };

  // ---- settings
  engine::Ref<engine::Transform> targetDestination;
  float aiUpdateInterval = 0.3f;
  float avoidingDistance = 5;
  RandomCooldownTimer avoidingCooldown{1, 2};
  bool preventSamplingDestinationWhenDestinationClosedToTarget = false;
  float destinationDistanceToPreventSamplingDestinationWhenObservingTarget = 7;
  float pushPreventDistance = 1.5f, pushPreventCheckRadius = 0.3f, pushPreventCheckOffset = 1;
  int pushPreventLayer = 0;
  float distanceToMeleeAttack = 1.5f;
  std::vector<std::string> meleeAttackSkills;
  AISoldierSkillTriggerConditions skillTriggerConditions;
  float maxShootingDistance = 100, maxShootingDistanceTolerance = 2, maxShootingAngleMagrin = 30;
  Range initialShootingCooldown{0, 4};
  RandomCooldownTimer shootingCooldownTimer{5.5f, 8.5f};
  RandomCooldownTimer shootingDelayTimer{1, 2};
  RandomCooldownTimer shootingDurationTimer{2, 3.5f};
  bool enableThrowGrenade = false;
  float throwingGrenadeProbaility = 0.1f, resetThrowGrenadeTolerance = 2;
  RandomCooldownTimer tryToThrowGrenadeCooldownTimer{2, 3};
  RandomCooldownTimer throwingGrenadeCooldownTimer{15, 30};
  bool enableEvade = false;
  float tryEvadeProbability = 0.05f, resetEvadeTolerance = 2;
  Range tryEvadeDelay{0.25f, 0.5f};
  RandomCooldownTimer tryEvadeCooldownTimer{5, 20};
  Range tryEvadeAngleRange{-70, 70};
  bool allowToSprint = true;
  FixedCooldownTimer sprintingCooldownForShooting{1.5f};
  FixedCooldownTimer sprintingCooldownForAvoiding{0.5f};
  float leastSprintingDistance = 4, stopSprintingDistance = 1.5f;
  float leastTracingDistance = 1.5f;
  float leastDestinationDifference = 1;
  Range shootingPosDistanceToTarget{8, 12};
  Range shootingPosAngleSpread{70, 120};
  int shootingPosSamplingResolution = 6;
  std::string envBaseDatasetIdentifier = "AISoldier";
  std::string envBasedShootingPosDistanceToTarget = "ShootingPosDistanceToTarget";
  std::string envBasedShootingPosAngleSpread = "ShootingPosAngleSpread";
  std::string envBasedShootingPosSamplingResolution = "ShootingPosSamplingResolution";
  bool allowToTakeCover = true;
  engine::Ref<engine::Transform> coverDefendingPoint;
  float maxDistanceToCoverDefendingPoint = 15;
  Range chaseForShootingDurationAfterNoCoverPointFound{8, 15};
  RandomCooldownTimer coveringCooldownTimerWithoutTargetCoverPoint{3.5f, 5};
  RandomCooldownTimer coveringCooldownTimerWithTargetCoverPoint{10, 15};
  float coverAngleLimitToTarget = 75, coverMinDistanceToTarget = 0, coverMaxDistanceToTarget = 20;
  float coverMinDistanceToCurrentPosition = 10, coverMaxDistanceToCurrentPosition = 25;
  float leastDistanceToForbiddenCoverPointInfo = 8;
  bool allowToCaptureControlZone = false;
  RandomCooldownTimer changeTargetControlZoneAttemptCooldown{10, 20};
  float goToNeareastControlZoneProbability = 0.5f, forceCaptureControlZoneFactor = 5;
  float maxObstacleIncludingRange = 30;
  int environmentObstacleLayer = 0;

  // ---- run-time state
  AISoldierState currentState = AISoldierState::ChaseForShootAttack;
  AISoldierState lastState = AISoldierState::ChaseForShootAttack;
  AISoldierShootingState shootingState = AISoldierShootingState::Idle;
  bool forcedGoingToDestination = false, dontResetForceDestination = false;
  bool evadePending = false, throwGrenadePending = false;
  float lastCommanderUpdateTime = 0, resetThrowGrenadeTime = 0, resetEvadeTime = 0, evadeTime = 0;
  bool tookDamage = false;
  InterfaceRef<IDamageDealer> lastDamageDealer;  // none once the dealer is gone
  std::vector<engine::Bounds> coverBounds;
  std::optional<engine::Vector3> lastTargetDestination;
  std::optional<engine::Vector3> startTracingPosition;
  engine::Ref<ControlZone> targetControlZone;
  std::vector<ControlZone*> capturableControlZone;

  AISoldierController* controller() const { return controller_.Get(); }
  engine::NavAgent* agent() const;
  IUnitTarget* currentTarget() const;
  const SoldierTargetInfo& soldierTargetInfo() const { return targetInfo_; }
  bool hasAuthority() const;

  void GoToDestination(engine::Vector3 destination, bool force, bool dontResetForce);
  void SetDestination(engine::NavAgent* agent, engine::Vector3 destination, bool considerLeastDestinationDifference);
  float GetDistanceToCurrentTarget() const;
  void OnTakeDamage(IDamageDealer* dealer);
  void OnTakeMeleeDamage(IDamageDealer* dealer, DamageLevel damageLevel);
  void OnTakeExplosionDamage(IDamageDealer* dealer);

  // One decision step now (the frame's Update runs it on its interval).
  void DecisionStep();

  // ---- combat decisions (soldier_combat_decisions.cpp)
  void UpdateShootingBehaviour();
  void UpdateReloadingBehaviour();
  void UpdateThrowingGrenadeBehaviour();
  void UpdateSprintingBehaviour();
  void UpdateEvadingBehaviour();
  void UpdateMeleeAttackBehaviour();
  void TryUsingSkills(float deltaTime);

  static void DeclareFields(engine::Fields<AISoldierCommander>& f);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ConsiderCapturingControlZone();
  void UpdateCaptureBehaviour();
  void DropTargetControlZone();
  void UpdateCoverBehaviour();
  void UpdateChaseBehaviour();
  void ChaseForShootAttack(IUnitTarget* target);
  void SampleShootingPosition();
  void FixOverlap();
  bool LineClear(engine::Vector3 from, engine::Vector3 to, int layer) const;

  engine::Ref<AISoldierController> controller_;
  SoldierTargetInfo targetInfo_;
  std::vector<IUnitObstacle*> obstacles_;
  CoverPointValidationDelegate coverPointValidationHandler_;
  bool subscribed_ = false;
  bool reportedNoTarget_ = false;
  bool reportedNoNavMesh_ = false;
  bool reportedNoGrenade_ = false;
};

}  // namespace Korvane
