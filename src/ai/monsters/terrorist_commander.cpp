/*
 * Turns the detector's current target into a command for the motor, switching between idle and
 * battle as that target appears and disappears. The navigation agent only plans: its desired
 * velocity becomes the move vector and its next corner the fallback view direction, while the
 * body's real position has to be handed back to it. Two cooldowns pace the battle, one for
 * choosing a new firing position and one for holding the decision to aim at the target.
 */
#include "ai/monsters/terrorist_commander.h"

#include "ai/ai_utility.h"
#include "engine/core/game_object.h"
#include "match/team_manager.h"

namespace Korvane {

using engine::Vector3;

void TerroristCommander::DeclareFields(engine::Fields<TerroristCommander>& f) {
  f.Field("samplingDestinationCooldown", &TerroristCommander::samplingDestinationCooldown)
      .Field("switchAimingCooldown", &TerroristCommander::switchAimingCooldown)
      .Field("sampledPosDistanceToTarget", &TerroristCommander::sampledPosDistanceToTarget)
      .Field("sampledPosAngleSpread", &TerroristCommander::sampledPosAngleSpread)
      .Field("posSamplingResolution", &TerroristCommander::posSamplingResolution)
      .Field("checkForPosAvailablityOffset", &TerroristCommander::checkForPosAvailablityOffset)
      .Field("environmentObstacleLayer", &TerroristCommander::environmentObstacleLayer);
}

void TerroristCommander::Awake() {
  controller_ = GetComponent<TerroristMotor>();
  targetDetector_ = GetComponent<AITargetDetector>();
  agent_ = GetComponent<engine::NavAgent>();
  if (engine::NavAgent* a = agent_.Get()) {
    // With either update left on, the agent would write to the same transform that the motion step
    // moves and the motor turns.
    a->updatePosition = false;
    a->updateRotation = false;
  }
  state = TerroristState::Idle;
  obstacles.clear();
  command = TerroristCommand{};
  aimingTarget = false;
  // The first firing position comes 5 to 10 s after the battle starts at the earliest.
  samplingDestinationCooldown.Trigger();
}

Vector3 TerroristCommander::BodyPosition() const {
  TerroristMotor* c = controller_.Get();
  return c ? c->GetPosition() : transform()->position();
}

// Without a path the agent's own position stands in, so a terrorist with nowhere to go claims the
// spot it is on. The motor reports this value as its obstacle position.
Vector3 TerroristCommander::GetDestination() const {
  engine::NavAgent* a = agent_.Get();
  if (!a) return BodyPosition();
  return a->hasPath() ? a->destination() : a->nextPosition();
}

// Puts the agent's simulation back on the body after it has moved; otherwise the two drift apart
// and the desired velocity is planned from the wrong place.
void TerroristCommander::UpdatePosition(Vector3 position) {
  if (engine::NavAgent* a = agent_.Get()) a->SetNextPosition(position);
}

// The move vector is rewritten on each call, but face and aim keep their last values unless battle
// sets them. Finding a target while idle only changes the state, so the first battle step runs on
// the next call.
void TerroristCommander::UpdateCommand() {
  engine::NavAgent* a = agent_.Get();
  command.moveVector = a ? a->desiredVelocity() : Vector3::zero;
  AITargetDetector* detector = targetDetector_.Get();
  if (state == TerroristState::Battle) {
    InBattleBehaviour();
  } else if (detector && detector->currentTarget()) {
    state = TerroristState::Battle;
  }
}

void TerroristCommander::InBattleBehaviour() {
  AITargetDetector* detector = targetDetector_.Get();
  IUnitTarget* target = detector ? detector->currentTarget() : nullptr;
  if (!target) {
    state = TerroristState::Idle;
    return;
  }
  if (samplingDestinationCooldown.IsCooldownFinish()) {
    SampleDestination();
    samplingDestinationCooldown.Trigger();
  }
  // While this cooldown runs, aimingTarget is not looked at again, so a target that slips out of
  // sight is still followed until the time is up.
  if (switchAimingCooldown.IsCooldownFinish()) {
    // Without sight the decision is made again next frame; with it, it stands 3 to 5 s.
    aimingTarget = detector->CanObserverCurrentTarget();
    if (aimingTarget) switchAimingCooldown.Trigger();
  }
  const Vector3 body = BodyPosition();
  if (aimingTarget) {
    const Vector3 seen = target->GetPosition(controller_.Get(), false);
    command.faceDirection = seen - body;
    command.aimTarget = seen + Vector3::up * target->GetAimablePointOffset(true);
    return;
  }
  engine::NavAgent* a = agent_.Get();
  if (a && a->hasPath()) {
    const Vector3 steering = a->steeringTarget();
    // A corner within one unit gives a direction that swings wildly as the body passes it, so the
    // last face and aim are kept. At 0.8 units the square is 0.64 and nothing changes.
    if ((steering - body).sqrMagnitude() > 1) {
      command.faceDirection = steering - body;
      command.aimTarget = steering + Vector3::up * 1.5f;
    }
  }
}

void TerroristCommander::SampleDestination() {
  AITargetDetector* detector = targetDetector_.Get();
  IUnitTarget* target = detector ? detector->currentTarget() : nullptr;
  TerroristMotor* self = controller_.Get();
  if (!target || !self) return;
  const Vector3 point = target->GetPosition(self, false) + Vector3::up * target->GetAimablePointOffset(true);
  // The list is rebuilt for each sampling, with only the teammates that are after the same target;
  // the terrorist itself is left out here and also named as the ignored obstacle.
  obstacles.clear();
  if (TeamManager* teams = TeamManager::instance()) {
    for (Unit* unit : teams->GetTeam(static_cast<std::uint8_t>(self->GetTeamID())).teammateList)
      if (unit && unit != self && unit->GetTarget() == target) obstacles.push_back(unit);
  }
  const Vector3 away = BodyPosition() - point;
  SamplePositionParam param;
  param.targetPosition = point;
  // Points from the target toward the body, flattened, so the search is centred on the side where
  // the terrorist already is.
  param.centralDirection = Vector3{away.x, 0, away.z};
  param.preferredDistanceToTarget = sampledPosDistanceToTarget.GetRandom();
  param.spreadAngle = sampledPosAngleSpread.GetRandom();
  param.resolution = posSamplingResolution;
  param.obstacles = &obstacles;
  param.ignoredObstacle = self;
  if (engine::NavAgent* a = agent_.Get()) param.areaMask = a->areaMask;
  param.checkForNavMeshObstacle = false;
  param.checkForPosAvailablityOffset = checkForPosAvailablityOffset;
  param.environmentObstacleLayer = environmentObstacleLayer;
  Vector3 sampled;
  // When no position is found the agent keeps its old destination. The caller restarts the
  // cooldown either way, so the next try is a full interval later.
  if (AIUtility::SamplePosition(param, sampled, false))
    if (engine::NavAgent* a = agent_.Get()) a->SetDestination(sampled);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::TerroristCommander)
