#pragma once
// ZombieCommander: the zombie's decision maker, beside its ZombieController. Zombies fight in
// crowds and never take cover, so unlike the soldier it decides every frame, behind its own
// cool-downs: chase the target or attack it in melee (by horizontal distance), steer to a
// sampled position around the target that keeps clear of the other zombies on the same target,
// try the skills in their order within each one's distance band, ask for a sprint when far,
// and give way in local avoidance to the zombies nearer their target. It decides only where
// the zombie has authority; the avoidance priority is set everywhere.
//
// The skills of a zombie kind come from a settings document (LoadZombieSkillTriggerConditions)
// registered under a name that the commander's template names in skillTriggerConditionsName.
// Its three custom conditions (dodge room, jump launch, spawn-unit limit) are registered types
// that a document names in "kind". Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ai/ai_skill_condition.h"
#include "combat/damage_interfaces.h"
#include "content/items/content_reader.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "foundation/cooldown_timer.h"
#include "foundation/range.h"

namespace engine {
class NavAgent;
}

namespace Korvane {

class AITargetDetector;
class ZombieController;
class IUnitObstacle;
class IUnitTarget;

enum class ZombieState : std::uint8_t { Idle = 0, ChaseForMelee = 1, MeleeAttack = 2 };

using ZombieSkillCondition = AISkillConditionOf<ZombieController>;
using CustomZombieSkillTriggerCondition = CustomAISkillTriggerConditionOf<ZombieController>;

class ZombieSkillTriggerCondition {
 public:
  int order = 0;
  Range distanceRange;
  ZombieSkillCondition condition;

  void Setup(ZombieController* controller) { condition.Setup(controller); }
  // Both ends of the band excluded.
  bool TryUseSkill(float distanceToTarget, bool combo, float deltaTime);
  int CompareTo(const ZombieSkillTriggerCondition& other) const { return order - other.order; }
};

class ZombieSkillTriggerConditions {
 public:
  std::vector<ZombieSkillTriggerCondition> conditions;

  void Setup(ZombieController* controller);
  void SortConditions();
  // The first condition (by ascending order) that fires ends the walk.
  bool TryUseSkill(float distanceToTarget, bool combo, float deltaTime);
};

// {"conditions": [{"order", "distanceRange": {"min", "max"}, "condition": <skill condition>}]};
// a negative band end, an unknown custom condition or a negative spawn limit is an error of
// that field. Nothing is kept unless the whole document reads.
std::vector<LoadError> LoadZombieSkillTriggerConditions(const std::string& file, const std::string& text,
                                                        ZombieSkillTriggerConditions& out);
// The current world's named skill sets, which commanders copy when they wake.
void RegisterZombieSkillTriggerConditions(const std::string& name, const ZombieSkillTriggerConditions& conditions);
const ZombieSkillTriggerConditions* FindZombieSkillTriggerConditions(const std::string& name);

class ZombieCommander : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ZombieCommander, engine::Behaviour, "Korvane.ZombieCommander")

 public:
  // ---- settings
  engine::Ref<ZombieController> controller;  // the object's own when unset
  RandomCooldownTimer samplingDestinationCooldown{2, 5};
  float strictNavgiateToTargetDistance = 1.8f;
  float distanceToMeleeAttack = 1.5f;
  std::vector<std::string> meleeAttackSkills;
  std::string skillTriggerConditionsName;
  ZombieSkillTriggerConditions skillTriggerConditions;
  bool enableSprint = false;
  float leastSprintingDistance = 4;
  float stopSprintingDistance = 1;
  int highestPriority = 99;
  int lowestPriority = 10;
  float highestPriorityDistance = 10;
  float meleeStateDistance = 5.5f;
  Range chasePosDistanceToTarget{2, 3.5f};
  Range meleePosDistanceToTarget{1, 1.5f};
  Range meleePosAngleSpread{100, 150};
  int meleePosSamplingResolution = 6;
  float maxObstacleIncludingRange = 30;
  float checkForPosAvailablityOffset = 1;
  int environmentObstacleLayer = 0;

  // ---- run-time state
  ZombieState currentState = ZombieState::Idle;
  ZombieState lastState = ZombieState::Idle;
  bool canObserveTarget = false;

  engine::NavAgent* agent() const;
  IUnitObstacle* selfObstacle() const;
  AITargetDetector* targetDetector() const { return targetDetector_.Get(); }
  IUnitTarget* currentTarget() const;
  bool hasAuthority() const;

  // The frame's step (Update runs it).
  void Step(float deltaTime);
  void SelectAIState();
  void UpdateAIBehaviour(float deltaTime);
  void UpdateStates();
  // Horizontal; +infinity without a target.
  float GetDistanceToCurrentTarget() const;
  void TryUsingSkills(float deltaTime);
  void UpdateChaseForMeleeBehaviour();
  void UpdateMeleeAttackBehaviour();
  void UpdateSprintingBehaviour();
  void ChaseForMelee(IUnitTarget* target);
  void SetNavigationTarget(engine::Vector3 destination);
  // From the distance of the agent's next position to the target; 0 without a target.
  int AvoidancePriority() const;

  static void DeclareFields(engine::Fields<ZombieCommander>& f);

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<AITargetDetector> targetDetector_;
  std::vector<IUnitObstacle*> obstacles_;
};

// ---- the zombie's custom skill conditions

class ZombieDodgeCondition final : public CustomZombieSkillTriggerCondition {
  KORVANE_DECLARE_TYPE(ZombieDodgeCondition, CustomAISkillTriggerCondition, "Korvane.ZombieDodgeCondition")

 public:
  enum class DodgeDirection { Left = 0, Right = 1 };
  DodgeDirection dodgeDirection = DodgeDirection::Left;
  engine::Vector3 checkOrigin{0, 1, 0};
  float checkDistance = 2.5f;
  float checkRadius = 0.3f;
  int checkLayer = 0;

  bool IsFulfilled(ZombieController& controller, bool combo, float deltaTime) override;
  void ReadSettings(ObjectReader& reader) override;
};

class ZombieJumpAttackCondition final : public CustomZombieSkillTriggerCondition {
  KORVANE_DECLARE_TYPE(ZombieJumpAttackCondition, CustomAISkillTriggerCondition, "Korvane.ZombieJumpAttackCondition")

 public:
  std::string identifier;
  // Asking launches the jump: the answer is whether it started.
  bool IsFulfilled(ZombieController& controller, bool combo, float deltaTime) override;
  void ReadSettings(ObjectReader& reader) override;
};

class ZombieSpawnUnitCondition final : public CustomZombieSkillTriggerCondition {
  KORVANE_DECLARE_TYPE(ZombieSpawnUnitCondition, CustomAISkillTriggerCondition, "Korvane.ZombieSpawnUnitCondition")

 public:
  int maxExistingCustomSpawnUnits = 6;
  bool IsFulfilled(ZombieController& controller, bool combo, float deltaTime) override;
  void ReadSettings(ObjectReader& reader) override;
};

}  // namespace Korvane
