/*
 * Decides for a giant boss whom to target, which skill to use and when to turn. UpdateCommand runs
 * these in that order on each call: target, heavy attack, else normal attack, then turn. Actions
 * go through the ActionManager under ids given by RegisterActions; until that has run, no skill,
 * turn or roar can be taken. The turning flag carries over between calls and holds back both
 * attacks and the timed change of target.
 */
#include "ai/monsters/giant_boss_commander.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_unit.h"
#include "engine/anim/animator.h"
#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "foundation/list_extension.h"
#include "match/arena_region.h"

namespace Korvane {
namespace {

ArenaRegion* Region(const std::string& id) {
  ArenaRegionManager* manager = ArenaRegionManager::instance();
  return manager ? manager->GetArenaRegion(id) : nullptr;
}

// Team 0 is hostile to everyone, itself included.
bool Hostile(std::int8_t team, std::int8_t myTeam) { return team == 0 || team != myTeam; }

// An invulnerable unit counts as gone, so the boss drops a target that becomes invulnerable and
// won't pick it again until that ends.
bool Gone(const Unit* unit) { return !unit || unit->IsDead() || unit->IsInvulnerable(); }

}  // namespace

// Adds up the regions' counts, so a unit counted by two of them adds 2.
int GiantBossSkill::GetEnemiesInsideRegionCount(std::int8_t teamID) const {
  int count = 0;
  for (const std::string& id : triggerRegions)
    if (ArenaRegion* region = Region(id)) count += region->GetEnemiesCount(teamID);
  return count;
}

void GiantBossCommander::DeclareFields(engine::Fields<GiantBossCommander>& f) {
  using C = GiantBossCommander;
  f.Field("enableTurn", &C::enableTurn)
      .Field("turnTriggerAngle", &C::turnTriggerAngle)
      .Field("stopTurnTriggerAngle", &C::stopTurnTriggerAngle)
      .Field("maxTurnAngle", &C::maxTurnAngle)
      .Field("turnTrigger", &C::turnTrigger)
      .Field("turnAngleParameterName", &C::turnAngleParameterName)
      .Field("turnCooldown", &C::turnCooldown)
      .Field("selectTargetCooldown", &C::selectTargetCooldown)
      .Field("arenaRegions", &C::arenaRegions)
      .Field("leastAttackCooldown", &C::leastAttackCooldown)
      .Field("normalAttackSkills", &C::normalAttackSkills)
      .Field("heavyAttackSkills", &C::heavyAttackSkills)
      .Field("normalAttackCooldown", &C::normalAttackCooldown)
      .Field("heavyAttackCooldown", &C::heavyAttackCooldown)
      .Field("roarTrigger", &C::roarTrigger);
}

void GiantBossCommander::Awake() {
  // A controller set before Awake is kept.
  if (!controllerRef_) {
    if (auto* boss = gameObject()->GetComponent<IGiantBossControl>()) SetController(dynamic_cast<engine::Behaviour*>(boss));
  }
  // No heavy attack before its own cool-down has run once.
  for (GiantBossSkill& skill : heavyAttackSkills) skill.cooldown.Trigger();
}

IGiantBossControl* GiantBossCommander::controller() const {
  return dynamic_cast<IGiantBossControl*>(controllerRef_.Get());
}

void GiantBossCommander::SetController(engine::Behaviour* boss) { controllerRef_ = engine::Ref<engine::Behaviour>(boss); }

// Ids run on from kGiantBossFirstActionID: normal skills, heavy skills, the turn if enabled, the
// roar. With two normal skills, one heavy and turning on, the offsets are 0 and 1, 2, 3, 4. Settle
// the skill lists and enableTurn beforehand; a skill added or turning switched on later has no
// trigger registered for it here.
void GiantBossCommander::RegisterActions(ActionManager& actionManager, engine::Animator& animator) {
  actionManager_ = &actionManager;
  animator_ = engine::Ref<engine::Animator>(&animator);
  int next = kGiantBossFirstActionID;
  // Captures a Ref, so the animator is looked up at each use and comes back null once destroyed.
  auto animatorOf = [ref = animator_]() { return ref.Get(); };
  auto reg = [&](const std::string& trigger) {
    const int id = next++;
    actionManager.RegisterTrigger(id, animatorOf, engine::StringHash(trigger));
    return id;
  };
  for (GiantBossSkill& skill : normalAttackSkills) skill.actionID = reg(skill.trigger);
  for (GiantBossSkill& skill : heavyAttackSkills) skill.actionID = reg(skill.trigger);
  if (enableTurn) turnID = reg(turnTrigger);
  roarID = reg(roarTrigger);
}

bool GiantBossCommander::TakeSkill(GiantBossSkill& skill) {
  return actionManager_ && actionManager_->TakeAction(skill.actionID);
}

void GiantBossCommander::GetRegionsWithEnemies(std::vector<ArenaRegion*>& regions) const {
  for (const std::string& id : arenaRegions)
    if (ArenaRegion* region = Region(id); region && region->GetEnemiesCount(kAITeamID) > 0) regions.push_back(region);
}

ArenaRegion* GiantBossCommander::GetRegionWithMostEnemies() const {
  ArenaRegion* best = nullptr;
  // Starting at -1 lets the first region win even with no enemies; ties keep the earlier one, so
  // counts 0, 3, 3 give the second. An id that resolves to no region counts as 0 and can win as
  // well, so the result may be null even with ids listed.
  int bestCount = -1;
  for (const std::string& id : arenaRegions) {
    ArenaRegion* region = Region(id);
    const int count = region ? region->GetEnemiesCount(kAITeamID) : 0;
    if (count > bestCount) {
      best = region;
      bestCount = count;
    }
  }
  return best;
}

void GiantBossCommander::UpdateCommand(GiantBossCommand& command, const GiantBossInfo& info, float deltaTime) {
  command.isDying = isDying;
  command.dyingType = dyingType;
  const std::int8_t team = kAITeamID;

  // Runs before the selection so that a lost target is replaced in this same call, even during a
  // turn.
  if (Gone(command.target.Get())) {
    command.target = {};
    selectTargetCooldown.SetCooldown(0);
  }

  // A boss with a live target changes it only between turns and after the cool-down. If no
  // candidate qualifies, the old target stays and the cool-down isn't restarted, so the next call
  // searches again.
  if (!isDying && (!command.target || (!turning && selectTargetCooldown.IsCooldownFinish()))) {
    tempRegions_.clear();
    tempUnits_.clear();
    GetRegionsWithEnemies(tempRegions_);
    for (ArenaRegion* region : tempRegions_)
      for (const engine::Ref<Unit>& unit : region->units())
        if (unit) tempUnits_.push_back(unit.Get());
    // The first suitable unit of the shuffled list is taken, which makes the choice random. A unit
    // listed by two regions is in the list twice and is likelier to be picked.
    QeUtility::ListExtension::Shuffle(tempUnits_);
    for (Unit* unit : tempUnits_) {
      if (Gone(unit) || !Hostile(unit->GetTeamID(), team)) continue;
      command.target = engine::Ref<Unit>(unit);
      selectTargetCooldown.Trigger();
      break;
    }
  }

  if (!info.canAttack || isDying || turning) {
    // Restarted on every blocked call, so attacks resume only after the boss has been free to
    // attack for the whole cool-down without a break.
    leastAttackCooldown.Trigger();
  } else if (leastAttackCooldown.IsCooldownFinish()) {
    bool taken = false;
    if (heavyAttackCooldown.IsCooldownFinish()) {
      cachedSkillList_.clear();
      for (GiantBossSkill& skill : heavyAttackSkills) cachedSkillList_.push_back(&skill);
      // Shuffling before the sort randomises ties: with enemy counts 1, 3, 3 either of the two 3s
      // may come first, and the 1 comes last.
      QeUtility::ListExtension::Shuffle(cachedSkillList_);
      std::sort(cachedSkillList_.begin(), cachedSkillList_.end(), [team](GiantBossSkill* a, GiantBossSkill* b) {
        return a->GetEnemiesInsideRegionCount(team) > b->GetEnemiesInsideRegionCount(team);
      });
      for (GiantBossSkill* skill : cachedSkillList_) {
        if (!skill->cooldown.IsCooldownFinish()) continue;
        bool ok = false;
        for (std::size_t i = 0; i < skill->triggerRegions.size() && !ok; ++i) ok = TakeSkill(*skill);
        if (ok) {
          skill->cooldown.Trigger();
          heavyAttackCooldown.Trigger();
          taken = true;
          break;
        }
      }
    }
    if (!taken && normalAttackCooldown.IsCooldownFinish()) {
      cachedSkillList_.clear();
      // The list holds pointers into the skill vectors and is refilled before each use, so
      // resizing those vectors between calls is harmless.
      for (GiantBossSkill& skill : normalAttackSkills) cachedSkillList_.push_back(&skill);
      QeUtility::ListExtension::Shuffle(cachedSkillList_);
      for (GiantBossSkill* skill : cachedSkillList_) {
        if (!skill->cooldown.IsCooldownFinish()) continue;
        for (const std::string& id : skill->triggerRegions) {
          ArenaRegion* region = Region(id);
          // TakeSkill comes last in the condition because it starts the action: an empty region
          // must not set off the skill. Cool-downs restart only once the action was accepted.
          if (region && region->GetEnemiesCount(team) > 0 && TakeSkill(*skill)) {
            skill->cooldown.Trigger();
            normalAttackCooldown.Trigger();
            taken = true;
            break;
          }
        }
        if (taken) break;
      }
    }
  }

  if (!isDying) UpdateTurningCommand(command, info, deltaTime);
}

void GiantBossCommander::UpdateTurningCommand(GiantBossCommand& command, const GiantBossInfo& info, float) {
  if (!enableTurn) {
    turning = false;
    return;
  }
  // Leaves turning as it was, so a turn under way resumes its checks when turning is possible
  // again.
  if (!info.canTurn90) return;
  Unit* target = command.target.Get();
  if (!target || target->IsDead() || !info.tracker) {
    turning = false;
    return;
  }
  // The cool-down delays only a new turn, not the continuation of one. An action already taken,
  // such as an attack chosen earlier in this update, keeps the turn from being requested.
  if ((!turnCooldown.IsCooldownFinish() && !turning) || !actionManager_ || actionManager_->ActionHasBeenTaken()) return;
  engine::Transform* body = info.tracker->transform();
  engine::Vector3 toTarget = target->GetPosition() - body->position();
  // Height is dropped from both vectors so that only the heading counts, not a target standing
  // higher or lower.
  toTarget.y = 0;
  engine::Vector3 forward = body->forward();
  forward.y = 0;
  const float angle = engine::Vector3::SignedAngle(forward, toTarget, engine::Vector3::up);
  // Two limits keep the boss from wavering at the threshold: with a trigger angle of 60 and a stop
  // angle of 20, a turn starts above 60 and goes on until the angle is 20 or less.
  const float limit = turning ? stopTurnTriggerAngle : turnTriggerAngle;
  if (!(std::fabs(angle) > limit)) {
    turning = false;
    return;
  }
  turning = true;
  // The parameter is set before the turn action is taken, so the animation starts with this turn's
  // angle. The size is capped and the sign kept: with maxTurnAngle 90, -120 is sent as -90.
  if (engine::Animator* a = animator_.Get())
    a->SetFloat(turnAngleParameterName, std::copysign(std::min(std::fabs(angle), maxTurnAngle), angle));
  actionManager_->TakeAction(turnID);
  turnCooldown.Trigger();
}

GiantBossLookCommandResponse GiantBossCommander::GetCommandResponse(const GiantBossLookCommandRequest& request,
                                                                    float) const {
  const Unit* target = request.command ? request.command->target.Get() : nullptr;
  // Without a target the boss looks at a point 20 units straight ahead of its view point.
  if (!target) return {request.viewPoint + request.forwardDirection * 20.0f};
  return {target->GetPosition(request.tracker, true) + engine::Vector3::up * target->GetAimablePointOffset(true)};
}

bool GiantBossCommander::CanRoar() {
  IGiantBossControl* boss = controller();
  if (!boss || boss->IsDead() || !boss->CanAttack()) return false;
  return actionManager_ && !actionManager_->ActionHasBeenTaken();
}

// CanRoar has already checked actionManager_, so it can be used here; the result is still the
// manager's own answer.
bool GiantBossCommander::Roar() {
  if (!CanRoar()) return false;
  return actionManager_->TakeAction(roarID);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::GiantBossCommander)
