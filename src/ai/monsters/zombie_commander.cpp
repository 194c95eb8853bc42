#include "ai/monsters/zombie_commander.h"

#include <algorithm>
#include <limits>
#include <map>

#include "ai/ai_target_detector.h"
#include "ai/ai_utility.h"
#include "ai/monsters/zombie_controller.h"
#include "engine/anim/string_hash.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/check_point_process.h"
#include "match/game_manager.h"
#include "match/game_state.h"
#include "match/team_manager.h"

namespace Korvane {

using engine::Vector3;

namespace {

Vector3 CommanderFlat(Vector3 v) { return {v.x, 0, v.z}; }

bool CommanderAlive(IUnitTarget* target) { return target && !target->IsDead(); }

engine::WorldLocal<std::map<std::string, ZombieSkillTriggerConditions>> zombieNamedSkillSets;

void ReadZombieBand(LoadContext& ctx, const Json* in, const std::string& path, Range& out) {
  if (!in) return ctx.Error(path, "missing");
  ObjectReader r(ctx, *in, path);
  if (!r.ok()) return;
  r("min", out.min)("max", out.max);
  if (out.min < 0) ctx.Error(r.FieldPath("min"), "a distance is not negative");
  if (out.max < 0) ctx.Error(r.FieldPath("max"), "a distance is not negative");
}

}  // namespace

// ---- skill trigger conditions

bool ZombieSkillTriggerCondition::TryUseSkill(float distanceToTarget, bool combo, float deltaTime) {
  if (!distanceRange.Contains(distanceToTarget)) return false;
  return condition.TryToTrigger(combo, deltaTime);
}

void ZombieSkillTriggerConditions::Setup(ZombieController* controller) {
  for (ZombieSkillTriggerCondition& c : conditions) c.Setup(controller);
  SortConditions();
}

void ZombieSkillTriggerConditions::SortConditions() {
  std::sort(conditions.begin(), conditions.end(),
            [](const ZombieSkillTriggerCondition& a, const ZombieSkillTriggerCondition& b) { return a.CompareTo(b) < 0; });
}

bool ZombieSkillTriggerConditions::TryUseSkill(float distanceToTarget, bool combo, float deltaTime) {
  for (ZombieSkillTriggerCondition& c : conditions)
    if (c.TryUseSkill(distanceToTarget, combo, deltaTime)) return true;
  return false;
}

std::vector<LoadError> LoadZombieSkillTriggerConditions(const std::string& file, const std::string& text,
                                                        ZombieSkillTriggerConditions& out) {
  LoadContext ctx;
  ctx.file = file;
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    ctx.Error("(document)", "not JSON");
    return ctx.errors;
  }
  ZombieSkillTriggerConditions read;
  {
    ObjectReader r(ctx, document, "");
    const Json* list = r.Take("conditions");
    if (!list) {
      if (r.ok()) ctx.Error("conditions", "missing");
    } else if (!list->is_array()) {
      ctx.Error("conditions", "expected an array");
    } else {
      read.conditions.resize(list->size());
      for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string at = "conditions[" + std::to_string(i) + "]";
        ObjectReader c(ctx, (*list)[i], at);
        if (!c.ok()) continue;
        ZombieSkillTriggerCondition& entry = read.conditions[i];
        c("order", entry.order);
        ReadZombieBand(ctx, c.Take("distanceRange"), c.FieldPath("distanceRange"), entry.distanceRange);
        if (const Json* condition = c.Take("condition"))
          ReadSkillCondition(ctx, *condition, c.FieldPath("condition"), entry.condition);
        else
          ctx.Error(c.FieldPath("condition"), "missing");
      }
    }
  }
  if (ctx.errors.empty()) out = std::move(read);
  return ctx.errors;
}

void RegisterZombieSkillTriggerConditions(const std::string& name, const ZombieSkillTriggerConditions& conditions) {
  zombieNamedSkillSets.Get()[name] = conditions;
}

const ZombieSkillTriggerConditions* FindZombieSkillTriggerConditions(const std::string& name) {
  auto& sets = zombieNamedSkillSets.Get();
  auto it = sets.find(name);
  return it == sets.end() ? nullptr : &it->second;
}

// ---- accessors

engine::NavAgent* ZombieCommander::agent() const {
  ZombieController* c = controller.Get();
  return c ? c->agent() : nullptr;
}

IUnitObstacle* ZombieCommander::selfObstacle() const { return controller.Get(); }

IUnitTarget* ZombieCommander::currentTarget() const {
  AITargetDetector* detector = targetDetector_.Get();
  return detector ? detector->currentTarget() : nullptr;
}

bool ZombieCommander::hasAuthority() const {
  ZombieController* c = controller.Get();
  return c && c->hasAuthority();
}

float ZombieCommander::GetDistanceToCurrentTarget() const {
  ZombieController* c = controller.Get();
  IUnitTarget* target = currentTarget();
  if (!c || !target) return std::numeric_limits<float>::infinity();
  return CommanderFlat(target->GetPosition() - c->GetPosition()).magnitude();
}

int ZombieCommander::AvoidancePriority() const {
  engine::NavAgent* a = agent();
  IUnitTarget* target = currentTarget();
  if (!a || !target) return 0;
  const float d = CommanderFlat(a->nextPosition() - target->GetPosition()).magnitude();
  return static_cast<int>(engine::Mathf::Lerp(static_cast<float>(highestPriority), static_cast<float>(lowestPriority),
                                              engine::Mathf::InverseLerp(highestPriorityDistance, 0, d)));
}

void ZombieCommander::SetNavigationTarget(Vector3 destination) {
  if (ZombieController* c = controller.Get()) c->NavigateToPosition(destination);
}

// ---- life

void ZombieCommander::Awake() {
  if (!controller) controller = engine::Ref<ZombieController>(GetComponent<ZombieController>());
  targetDetector_ = engine::Ref<AITargetDetector>(GetComponent<AITargetDetector>());
  obstacles_.clear();
  currentState = lastState = ZombieState::Idle;
  if (!skillTriggerConditionsName.empty()) {
    if (const ZombieSkillTriggerConditions* named = FindZombieSkillTriggerConditions(skillTriggerConditionsName))
      skillTriggerConditions = *named;
    else
      engine::Debug::LogWarning("Zombie commander " + gameObject()->name() + ": no skill set named \"" +
                                skillTriggerConditionsName + "\"");
  }
  if (ZombieController* c = controller.Get()) skillTriggerConditions.Setup(c);
}

void ZombieCommander::Update() { Step(engine::Time::deltaTime()); }

void ZombieCommander::Step(float deltaTime) {
  ZombieController* c = controller.Get();
  if (!c || c->IsDead()) return;
  if (GameManager* game = GameManager::instance();
      game && static_cast<int>(game->gameState()) > static_cast<int>(GameState::Playing))
    return;
  if (engine::NavAgent* a = agent()) a->avoidancePriority = AvoidancePriority();
  if (!c->hasAuthority()) return;
  SelectAIState();
  UpdateAIBehaviour(deltaTime);
  UpdateStates();
  lastState = currentState;
}

void ZombieCommander::SelectAIState() {
  if (!currentTarget()) return;
  currentState = GetDistanceToCurrentTarget() < meleeStateDistance ? ZombieState::MeleeAttack : ZombieState::ChaseForMelee;
}

void ZombieCommander::UpdateAIBehaviour(float deltaTime) {
  TryUsingSkills(deltaTime);
  if (currentState == ZombieState::MeleeAttack) UpdateMeleeAttackBehaviour();
  else if (currentState == ZombieState::ChaseForMelee) UpdateChaseForMeleeBehaviour();
  UpdateSprintingBehaviour();
}

void ZombieCommander::TryUsingSkills(float deltaTime) {
  ZombieController* c = controller.Get();
  engine::NavAgent* a = agent();
  if (!c || !a) return;
  const bool combo = c->CanCombo();
  if (!c->animatorStateCheck.CanUseSkill() && !combo) return;
  IUnitTarget* target = currentTarget();
  if (!CommanderAlive(target) || !canObserveTarget) return;
  skillTriggerConditions.TryUseSkill((target->GetPosition() - a->nextPosition()).magnitude(), combo, deltaTime);
}

void ZombieCommander::UpdateMeleeAttackBehaviour() {
  ZombieController* c = controller.Get();
  engine::NavAgent* a = agent();
  IUnitTarget* target = currentTarget();
  if (!c || !a) return;
  if (!CommanderAlive(target)) {
    a->ResetPath();
    return;
  }
  const Vector3 p = target->GetPosition();
  const float d = (p - a->nextPosition()).magnitude();
  if (d < strictNavgiateToTargetDistance) {
    samplingDestinationCooldown.SetCooldown(-1);
    // Pressing into the target keeps the swing in reach while it moves.
    const Vector3 through = CommanderFlat(p - c->GetPosition()).normalized();
    c->NavigateToPosition(p + through * (1.5f * a->radius));
  } else {
    UpdateChaseForMeleeBehaviour();
  }
  if (d < distanceToMeleeAttack && !meleeAttackSkills.empty())
    c->TryUsingSkill(meleeAttackSkills[static_cast<std::size_t>(
        engine::Random::Range(0, static_cast<int>(meleeAttackSkills.size())))]);
}

void ZombieCommander::UpdateChaseForMeleeBehaviour() {
  engine::NavAgent* a = agent();
  IUnitTarget* target = currentTarget();
  if (!a || !target) return;
  if (a->hasPath() && !a->pathPending() && a->remainingDistance() < 1.5f * a->stoppingDistance)
    samplingDestinationCooldown.SetCooldown(-1);
  if (samplingDestinationCooldown.IsCooldownFinish() || currentState != lastState) {
    ChaseForMelee(target);
    samplingDestinationCooldown.Trigger();
  }
}

void ZombieCommander::ChaseForMelee(IUnitTarget* target) {
  ZombieController* c = controller.Get();
  engine::NavAgent* a = agent();
  if (!c || !a || !CommanderAlive(target)) return;
  const Vector3 p = target->GetPosition(c, true);
  const Vector3 aim = p + Vector3::up * target->GetAimablePointOffset(true);
  obstacles_.clear();
  if (TeamManager* teams = TeamManager::instance()) {
    for (Unit* mate : teams->GetTeam(static_cast<std::uint8_t>(c->GetTeamID())).teammateList) {
      if (!mate || mate == c || mate->GetTarget() != target) continue;
      if (CommanderFlat(mate->GetObstaclePosition() - aim).magnitude() < maxObstacleIncludingRange) obstacles_.push_back(mate);
    }
  }
  SamplePositionParam param;
  param.targetPosition = p;
  param.centralDirection = CommanderFlat(c->GetPosition() - aim).normalized();
  param.preferredDistanceToTarget = currentState == ZombieState::ChaseForMelee ? chasePosDistanceToTarget.GetRandom()
                                                                               : meleePosDistanceToTarget.GetRandom();
  param.spreadAngle = meleePosAngleSpread.GetRandom();
  param.resolution = meleePosSamplingResolution;
  param.obstacles = &obstacles_;
  param.ignoredObstacle = selfObstacle();
  param.areaMask = a->areaMask;
  param.checkForNavMeshObstacle = false;
  param.checkForPosAvailablityOffset = checkForPosAvailablityOffset;
  param.environmentObstacleLayer = environmentObstacleLayer;
  Vector3 result;
  if (AIUtility::SamplePosition(param, result, true)) c->NavigateToPosition(result);
}

void ZombieCommander::UpdateSprintingBehaviour() {
  ZombieController* c = controller.Get();
  engine::NavAgent* a = agent();
  if (!c) return;
  c->tryingToSprint = false;
  if (!enableSprint || !a || !a->enabled() || a->isStopped || !a->hasPath()) return;
  IUnitTarget* target = currentTarget();
  const float d = CommanderAlive(target) ? (target->GetPosition() - a->nextPosition()).magnitude() : a->remainingDistance();
  c->tryingToSprint = c->animatorStateCheck.Sprinting() ? d > stopSprintingDistance : d > leastSprintingDistance;
}

void ZombieCommander::UpdateStates() {
  ZombieController* c = controller.Get();
  IUnitTarget* target = currentTarget();
  if (!c || !CommanderAlive(target)) {
    canObserveTarget = false;
    return;
  }
  const Vector3 to = target->GetPosition(c, true) + Vector3::up * target->GetAimablePointOffset(true);
  canObserveTarget = !engine::Physics::Linecast(c->GetVisionPosition(), to, c->visionObstacleLayer);
}

void ZombieCommander::DeclareFields(engine::Fields<ZombieCommander>& f) {
  using T = ZombieCommander;
  f.Field("controller", &T::controller)
      .Field("samplingDestinationCooldown", &T::samplingDestinationCooldown)
      .Field("strictNavgiateToTargetDistance", &T::strictNavgiateToTargetDistance)
      .Field("distanceToMeleeAttack", &T::distanceToMeleeAttack)
      .Field("meleeAttackSkills", &T::meleeAttackSkills)
      .Field("skillTriggerConditionsName", &T::skillTriggerConditionsName)
      .Field("enableSprint", &T::enableSprint)
      .Field("leastSprintingDistance", &T::leastSprintingDistance)
      .Field("stopSprintingDistance", &T::stopSprintingDistance)
      .Field("highestPriority", &T::highestPriority)
      .Field("lowestPriority", &T::lowestPriority)
      .Field("highestPriorityDistance", &T::highestPriorityDistance)
      .Field("meleeStateDistance", &T::meleeStateDistance)
      .Field("chasePosDistanceToTarget", &T::chasePosDistanceToTarget)
      .Field("meleePosDistanceToTarget", &T::meleePosDistanceToTarget)
      .Field("meleePosAngleSpread", &T::meleePosAngleSpread)
      .Field("meleePosSamplingResolution", &T::meleePosSamplingResolution)
      .Field("maxObstacleIncludingRange", &T::maxObstacleIncludingRange)
      .Field("checkForPosAvailablityOffset", &T::checkForPosAvailablityOffset)
      .Field("environmentObstacleLayer", &T::environmentObstacleLayer);
}

// ---- custom conditions

bool ZombieDodgeCondition::IsFulfilled(ZombieController& controller, bool, float) {
  const Vector3 side = dodgeDirection == DodgeDirection::Left ? Vector3{-1, 0, 0} : Vector3{1, 0, 0};
  const Vector3 direction = controller.transform()->rotation() * side;
  engine::RaycastHit hit;
  return !engine::Physics::SphereCast(controller.transform()->position() + checkOrigin, checkRadius, direction, hit,
                                      checkDistance, checkLayer);
}

void ZombieDodgeCondition::ReadSettings(ObjectReader& r) {
  int direction = static_cast<int>(dodgeDirection);
  r("dodgeDirection", direction)("checkOrigin", checkOrigin)("checkDistance", checkDistance)(
      "checkRadius", checkRadius)("checkLayer", checkLayer);
  if (direction != 0 && direction != 1) r.context().Error(r.FieldPath("dodgeDirection"), "expected 0 (left) or 1 (right)");
  dodgeDirection = direction == 1 ? DodgeDirection::Right : DodgeDirection::Left;
  if (checkDistance < 0) r.context().Error(r.FieldPath("checkDistance"), "a distance is not negative");
  if (checkRadius < 0) r.context().Error(r.FieldPath("checkRadius"), "a radius is not negative");
}

bool ZombieJumpAttackCondition::IsFulfilled(ZombieController& controller, bool, float) {
  const bool started = controller.JumpAttack(engine::StringHash(identifier));
  engine::Debug::Log("Zombie jump attack \"" + identifier + "\": " + (started ? "true" : "false"));
  return started;
}

void ZombieJumpAttackCondition::ReadSettings(ObjectReader& r) { r("identifier", identifier); }

bool ZombieSpawnUnitCondition::IsFulfilled(ZombieController&, bool, float) {
  CheckPointManager* manager = CheckPointManager::instance();
  CheckPoint* checkPoint = manager ? manager->currentCheckPoint() : nullptr;
  if (!checkPoint || checkPoint->status() != CheckPointStatus::Started) return true;
  CheckPointProcess* process = checkPoint->currentProcess();
  if (!process) return true;
  return static_cast<int>(process->existingCustomSpawnUnits().size()) < maxExistingCustomSpawnUnits;
}

void ZombieSpawnUnitCondition::ReadSettings(ObjectReader& r) {
  r("maxExistingCustomSpawnUnits", maxExistingCustomSpawnUnits);
  if (maxExistingCustomSpawnUnits < 0)
    r.context().Error(r.FieldPath("maxExistingCustomSpawnUnits"), "a limit is not negative");
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ZombieCommander)
KORVANE_DEFINE_TYPE(Korvane::ZombieDodgeCondition)
KORVANE_DEFINE_TYPE(Korvane::ZombieJumpAttackCondition)
KORVANE_DEFINE_TYPE(Korvane::ZombieSpawnUnitCondition)
