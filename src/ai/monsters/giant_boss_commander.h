#pragma once
// GiantBossCommander: the decision maker of a boss that fights over the named arena regions
// of its arena. Called once per update where the boss has authority, it chooses a target
// among the enemies standing in its regions, starts heavy attacks by the number of enemies in
// each skill's regions and normal attacks only where a skill's region holds an enemy (behind
// a shared idle pause, per-kind and per-skill cool-downs), turns the boss toward its target
// in steps of at most maxTurnAngle, and roars when a checkpoint asks. Its decisions are
// animator triggers taken through the boss's action registry, numbered from 65535.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "character/player/action_manager.h"
#include "character/player/unit.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "foundation/cooldown_timer.h"

namespace engine {
class Animator;
}

namespace Korvane {

class ArenaRegion;

// The first action identifier of a boss (0xFFFF).
inline constexpr int kGiantBossFirstActionID = 65535;

// The boss's own answers to its commander.
class IGiantBossControl {
 public:
  virtual ~IGiantBossControl() = default;
  virtual bool IsDead() const = 0;
  virtual bool CanAttack() = 0;
};

struct GiantBossCommand {
  engine::Ref<Unit> target;
  bool isDying = false;
  int dyingType = 0;
};

struct GiantBossInfo {
  bool isDead = false;
  bool canAttack = false;
  bool canTurn90 = false;
  engine::Vector3 aimTarget{};
  Unit* tracker = nullptr;  // the boss itself
};

struct GiantBossLookCommandRequest {
  IUnitTracker* tracker = nullptr;
  const GiantBossCommand* command = nullptr;
  engine::Vector3 aimTarget{};
  engine::Vector3 viewPoint{};
  engine::Vector3 forwardDirection{0, 0, 1};
};

struct GiantBossLookCommandResponse {
  engine::Vector3 targetAimTarget{};
};

struct GiantBossSkill {
  std::string trigger;
  RandomCooldownTimer cooldown;
  std::vector<std::string> triggerRegions;
  int actionID = 0;

  // Enemies of teamID over the trigger regions that exist.
  int GetEnemiesInsideRegionCount(std::int8_t teamID) const;

  static void DeclareFields(engine::Fields<GiantBossSkill>& f) {
    f.Field("trigger", &GiantBossSkill::trigger)
        .Field("cooldown", &GiantBossSkill::cooldown)
        .Field("triggerRegions", &GiantBossSkill::triggerRegions);
  }
};

class GiantBossCommander : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GiantBossCommander, engine::Behaviour, "Korvane.GiantBossCommander")

 public:
  // ---- set on the object template
  bool enableTurn = false;
  float turnTriggerAngle = 50;
  float stopTurnTriggerAngle = 90;
  float maxTurnAngle = 90;
  std::string turnTrigger = "Turn";
  std::string turnAngleParameterName = "TurnAngle";
  RandomCooldownTimer turnCooldown{2, 3};
  RandomCooldownTimer selectTargetCooldown{8, 13};
  std::vector<std::string> arenaRegions;
  RandomCooldownTimer leastAttackCooldown{1, 2};
  std::vector<GiantBossSkill> normalAttackSkills;
  std::vector<GiantBossSkill> heavyAttackSkills;
  RandomCooldownTimer normalAttackCooldown{4, 5.5f};
  RandomCooldownTimer heavyAttackCooldown{13, 16};
  std::string roarTrigger = "Roar";

  // ---- run-time state
  bool isDying = false;
  int dyingType = 0;
  bool turning = false;
  int turnID = 0;
  int roarID = 0;

  // The boss (a component of this object answering IGiantBossControl); set on awakening.
  IGiantBossControl* controller() const;
  void SetController(engine::Behaviour* boss);
  ActionManager* actionManager() const { return actionManager_; }
  engine::Animator* animator() const { return animator_.Get(); }

  // Numbers the actions from 65535: normal skills, heavy skills, the turn (when enabled), the
  // roar; each an animator trigger.
  void RegisterActions(ActionManager& actionManager, engine::Animator& animator);
  void UpdateCommand(GiantBossCommand& command, const GiantBossInfo& info, float deltaTime);
  GiantBossLookCommandResponse GetCommandResponse(const GiantBossLookCommandRequest& request, float deltaTime) const;
  void UpdateTurningCommand(GiantBossCommand& command, const GiantBossInfo& info, float deltaTime);
  // Appends, in the order of arenaRegions, the regions that exist and count an enemy.
  void GetRegionsWithEnemies(std::vector<ArenaRegion*>& regions) const;
  ArenaRegion* GetRegionWithMostEnemies() const;

  bool CanRoar();
  bool Roar();
  void RecoverFromDying() { isDying = false; }

  static void DeclareFields(engine::Fields<GiantBossCommander>& f);

 protected:
  void Awake() override;

 private:
  bool TakeSkill(GiantBossSkill& skill);

  engine::Ref<engine::Behaviour> controllerRef_;
  ActionManager* actionManager_ = nullptr;
  engine::Ref<engine::Animator> animator_;
  std::vector<GiantBossSkill*> cachedSkillList_;
  std::vector<Unit*> tempUnits_;
  std::vector<ArenaRegion*> tempRegions_;
};

}  // namespace Korvane
