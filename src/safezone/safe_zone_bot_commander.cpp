/*
 * Moves a bot around the hub: the server picks where it goes, and other peers repeat the course
 * with their own navigation agents. Each frame first applies a pending spawn destination, then
 * handles arrival, and only a server with authority goes on to decide. Decisions reach the agent
 * through the course-change methods, which send an RPC and, on a dedicated server, also act
 * directly. pathDistrubed means the agent is heading for a detour point while pathEndPosition
 * holds the end to resume afterwards. The leave timer runs beside the move cooldown and finally
 * destroys the bot.
 */
#include "safezone/safe_zone_bot_commander.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_mesh.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/physics/physics.h"
#include "safezone/safe_zone_bot_controller.h"
#include "safezone/safe_zone_bot_destination_handler.h"

namespace Korvane {

namespace {

constexpr std::string_view kRpcSetDestination = "SafeZoneBotCommander.RpcSetDestination";
constexpr std::string_view kRpcSetDisturbedDestination = "SafeZoneBotCommander.RpcSetDisturbedDestination";
constexpr std::string_view kRpcResetPathInternal = "SafeZoneBotCommander.RpcResetPathInternal";

engine::Vector3 Flat(engine::Vector3 v) { return {v.x, 0, v.z}; }

}  // namespace

// Without a handler, or when it has no point for the identifier, the answer is the player's own
// position, so the bot stays about where it is; without a player it is the origin.
engine::Vector3 SafeZoneBotMoveDecision::GetDestination(const Player* player) const {
  engine::Vector3 point;
  SafeZoneBotDestinationHandler* handler = SafeZoneBotDestinationHandler::instance();
  if (handler && handler->GetDestination(destinationPointIdentifier, player, point)) return point;
  return player ? player->transform()->position() : engine::Vector3{0, 0, 0};
}

// Each handler must read its arguments in the order the matching Rpc method writes them; the
// detour point comes before the final position.
SafeZoneBotCommander::SafeZoneBotCommander() {
  RegisterRpc<engine::Vector3>(kRpcSetDestination,
                               [this](const engine::Vector3& position) { SetDestinationInternal(position); });
  RegisterRpc<engine::Vector3, engine::Vector3>(
      kRpcSetDisturbedDestination, [this](const engine::Vector3& disturbed, const engine::Vector3& position) {
        SetDisturbedDestinationInternal(disturbed, position);
      });
  RegisterRpc(kRpcResetPathInternal, [this](engine::NetworkReader&) { ResetPathInternal(); });
}

SafeZoneBotController* SafeZoneBotCommander::controller() const { return controller_.Get(); }

void SafeZoneBotCommander::Awake() {
  controller_ = engine::Ref<SafeZoneBotController>(GetComponent<SafeZoneBotController>());
  agent_ = engine::Ref<engine::NavAgent>(GetComponent<engine::NavAgent>());
}

void SafeZoneBotCommander::Start() {
  leaveTimer.Trigger();
  // The first decision waits a random startDelay, so bots spawned together need not set off
  // together.
  moveCooldown_.SetCooldown(startDelay.GetRandom());
}

bool SafeZoneBotCommander::DedicatedServer() {
  return engine::NetworkServer::active() && !engine::NetworkClient::active();
}

// ---- course changes

void SafeZoneBotCommander::SetDestination(engine::Vector3 position) {
  // Applied directly only when no client runs in this process. With a local client the change is
  // left to the RPC's handler, so it is not made twice.
  if (DedicatedServer()) SetDestinationInternal(position);
  if (hasAuthority() && engine::NetworkServer::active()) RpcSetDestination(position);
}

void SafeZoneBotCommander::SetDisturbedDestination(engine::Vector3 disturbedPosition, engine::Vector3 position) {
  if (DedicatedServer()) SetDisturbedDestinationInternal(disturbedPosition, position);
  if (hasAuthority() && engine::NetworkServer::active()) RpcSetDisturbedDestination(disturbedPosition, position);
}

void SafeZoneBotCommander::ResetPath() {
  if (DedicatedServer()) ResetPathInternal();
  if (hasAuthority() && engine::NetworkServer::active()) RpcResetPathInternal();
}

void SafeZoneBotCommander::RpcSetDestination(engine::Vector3 position) {
  CallArguments().Write(position);
  SendRpc(kRpcSetDestination);
}

void SafeZoneBotCommander::RpcSetDisturbedDestination(engine::Vector3 disturbedPosition, engine::Vector3 position) {
  engine::NetworkWriter& args = CallArguments();
  args.Write(disturbedPosition);
  args.Write(position);
  SendRpc(kRpcSetDisturbedDestination);
}

void SafeZoneBotCommander::RpcResetPathInternal() {
  CallArguments();
  SendRpc(kRpcResetPathInternal);
}

bool SafeZoneBotCommander::AgentWalks() const {
  // A phone without the hub's navigation mesh keeps its copy where the server put it.
  const engine::NavAgent* a = agent();
  return a && a->isActiveAndEnabled() && a->isOnNavMesh();
}

void SafeZoneBotCommander::SetDestinationInternal(engine::Vector3 position) {
  if (AgentWalks()) agent()->SetDestination(position);
  // Recorded even when the agent cannot walk. UpdateAI compares it with the end of the path the
  // agent really got.
  pathEndPosition = position;
  pathDistrubed = false;
}

void SafeZoneBotCommander::SetDisturbedDestinationInternal(engine::Vector3 disturbedPosition,
                                                           engine::Vector3 position) {
  if (AgentWalks()) agent()->SetDestination(disturbedPosition);
  pathEndPosition = position;
  pathDistrubed = true;
}

void SafeZoneBotCommander::ResetPathInternal() {
  if (engine::NavAgent* a = agent()) a->ResetPath();
  // Cleared so that UpdateArrival does not send the agent on to the end of an abandoned course.
  pathDistrubed = false;
}

// ---- every frame

void SafeZoneBotCommander::Update() {
  ApplySpawnDestination();
  UpdateArrival();
  if (engine::NetworkServer::active() && hasAuthority()) UpdateAI();
}

void SafeZoneBotCommander::UpdateArrival() {
  engine::NavAgent* a = agent();
  if (!a || !a->isActiveAndEnabled() || a->pathPending() || !a->hasPath()) return;
  if (a->remainingDistance() >= a->stoppingDistance) return;
  // This resets the agent alone: the class's own ResetPath would also send an RPC and could clear
  // pathDistrubed before it is tested below. No message is needed to resume, since each peer
  // notices its own arrival.
  a->ResetPath();
  if (pathDistrubed) {
    a->SetDestination(pathEndPosition);
    pathDistrubed = false;
  }
}

// Leaving takes several frames: the finished leave timer starts destroyDelay, its end sets
// destroy, and the next frame clears the path and destroys the object. No new course is chosen
// meanwhile, though the agent may finish its current one.
void SafeZoneBotCommander::UpdateAI() {
  if (destroy) {
    ResetPath();
    engine::NetworkServer::Destroy(gameObject());
    return;
  }
  if (leaveTimer.IsCooldownFinish()) {
    if (!isDestroying) {
      destroyDelay.Trigger();
      isDestroying = true;
    } else if (destroyDelay.IsCooldownFinish()) {
      destroy = true;
    }
    return;
  }
  if (moveCooldown_.IsCooldownFinish()) {
    bool wanderedNow = false;
    // A wander is tried only if the last move was not one, so two never follow each other. If it
    // fails, a decision is taken in the same frame.
    if (!wandered && engine::Random::value() < wanderProbability) wanderedNow = Wander();
    if (!wanderedNow) {
      currentMoveDecision_ = ChooseNextMoveDecision();
      OnSetMoveDecision(currentMoveDecision_);
      wandered = false;
    } else {
      wandered = true;
    }
    pathDistrubed = false;
  }
  engine::NavAgent* a = agent();
  if (!a || !a->hasPath() || a->pathPending()) return;
  if (pathDistrubed) return;
  // DisturbPath stores the path's real end in pathEndPosition, so the same path is not considered
  // for a detour again next frame.
  if (!(a->pathEndPosition() == pathEndPosition)) DisturbPath();
}

// Needs an agent with a finished path, which UpdateAI checks first. A detour is taken only if its
// direction, seen from above, is within kDetourAngle of the direction to the point d along the
// path.
void SafeZoneBotCommander::DisturbPath() {
  engine::NavAgent* a = agent();
  pathEndPosition = a->pathEndPosition();
  const float d = pathDisturbDistance.GetRandom();
  if (!(a->remainingDistance() > d)) return;
  engine::NavMeshHit along;
  // Stopping short of d (the path's end, an area outside the mask) gives up the detour.
  if (a->SamplePathPosition(engine::NavMesh::AllAreas, d, along)) return;
  engine::Vector3 wander;
  if (!GetWanderDestination(along.position, wander)) return;
  const engine::Vector3 from = a->nextPosition();
  if (engine::Vector3::Angle(Flat(along.position - from), Flat(wander - from)) < kDetourAngle)
    SetDisturbedDestination(wander, a->pathEndPosition());
}

bool SafeZoneBotCommander::Wander() {
  engine::NavAgent* a = agent();
  if (!a) return false;
  engine::Vector3 point;
  if (!GetWanderDestination(a->nextPosition(), point)) return false;
  if (onlyWanderForward &&
      !(engine::Vector3::Angle(Flat(transform()->forward()), Flat(point - a->nextPosition())) < kDetourAngle))
    return false;
  SetDestination(point);
  moveCooldown_.SetCooldown(wanderTime.GetRandom());
  // The forward restriction lasts for one successful wander; a failed attempt keeps it.
  onlyWanderForward = false;
  return true;
}

// Tries random points around the agent. With wanderMaxDistance 10, an offset of (0.6, 0.5, -0.2)
// is flattened and gives a candidate 6 along x and -2 along z. A candidate with no mesh nearby
// costs one attempt, but a blocked line of sight ends the search. The output is written even on
// failure, so callers must test the result.
bool SafeZoneBotCommander::GetWanderDestination(engine::Vector3 destination, engine::Vector3& wanderDestination) {
  wanderDestination = destination;
  engine::NavAgent* a = agent();
  if (!a) return false;
  const engine::Vector3 from = a->nextPosition();
  for (int attempt = 0; attempt < wanderMaxAttempt; ++attempt) {
    engine::Vector3 offset = engine::Random::insideUnitSphere();
    offset.y = 0;
    const engine::Vector3 candidate = from + offset * wanderMaxDistance;
    wanderDestination = candidate;
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(candidate, hit, kWanderSampleDistance, engine::NavMesh::AllAreas)) continue;
    const engine::Vector3 lift{0, wanderVisCheckOffset, 0};
    if (engine::Physics::Linecast(from + lift, hit.position + lift, wanderVisCheckLayer)) return false;
    wanderDestination = hit.position;
    return true;
  }
  return false;
}

// Weighted choice that leaves out the current decision, recognised by address, so the list's
// elements must not move. With chances 50 (current), 30 and 20 the sum is 50; for r = 40 the
// running total goes 30, then 50, and the last one is chosen. Null means there is no other
// decision.
const SafeZoneBotMoveDecision* SafeZoneBotCommander::ChooseNextMoveDecision() {
  std::int64_t sum = 0;
  for (const SafeZoneBotMoveDecision& decision : safeZoneBotMoveDecisions)
    if (&decision != currentMoveDecision_) sum += decision.chance;
  const int r = sum > 0 ? engine::Random::Range(0, static_cast<int>(sum)) : 0;
  std::int64_t total = 0;
  for (const SafeZoneBotMoveDecision& decision : safeZoneBotMoveDecisions) {
    if (&decision == currentMoveDecision_) continue;
    total += decision.chance;
    if (total >= r) return &decision;
  }
  return nullptr;
}

void SafeZoneBotCommander::OnSetMoveDecision(const SafeZoneBotMoveDecision* decision) {
  // After null the move cooldown is not set here and no decision is current, so the next choice
  // may take any entry.
  if (!decision) return;
  moveCooldown_.SetCooldown(decision->persistTimer.GetRandom());
  const engine::Vector3 destination = decision->GetDestination(controller());
  if (!decision->isWander) {
    SetDestination(destination);
  } else {
    engine::Vector3 wander;
    if (GetWanderDestination(destination, wander)) SetDestination(wander);
  }
  if (isLeaving) return;
  // One decision may prolong the stay, and only if its time exceeds what remains: with 20 left, a
  // draw of 45 sets the timer to 45, while a draw of 10 changes nothing and leaves the chance to a
  // later decision.
  if (!avoidedLeaveOnce) {
    const float t = decision->avoidLeaveTimer.GetRandom();
    if (t > leaveTimer.GetRemainingTime()) {
      leaveTimer.SetCooldown(t);
      avoidedLeaveOnce = true;
    }
  }
  // A leave decision sets the timer whether that is longer or shorter. From then on isLeaving
  // keeps later decisions from postponing the departure.
  if (decision->isLeaveDecision) {
    leaveTimer.SetCooldown(decision->avoidLeaveTimer.GetRandom());
    isLeaving = true;
  }
}

// ---- spawn state

bool SafeZoneBotCommander::OnSerialize(engine::NetworkWriter& writer, bool initialState) {
  // Only the spawn state is written here; later course changes travel as RPCs.
  if (!initialState) return false;
  writer.Write(transform()->position());
  writer.Write(transform()->eulerAngles().y);
  const engine::NavAgent* a = agent();
  // An agent that was never sent anywhere heads for where it stands.
  writer.Write(a && (a->hasPath() || a->pathPending()) ? a->destination() : transform()->position());
  return true;
}

void SafeZoneBotCommander::OnDeserialize(engine::NetworkReader& reader, bool initialState) {
  if (!initialState) return;
  const engine::Vector3 position = reader.ReadVector3();
  const float yaw = reader.ReadSingle();
  const engine::Vector3 destination = reader.ReadVector3();
  // All values are read before any is used, so a state cut short changes nothing.
  if (reader.Failed()) return;
  transform()->SetPosition(position);
  transform()->SetRotation(engine::Quaternion::Euler(0, yaw, 0));
  if (AgentWalks()) agent()->Warp(position);
  // The agent may wake after the spawn state: it takes the destination at its first frame.
  spawnDestination_ = destination;
  ApplySpawnDestination();
}

// Called on arrival of the spawn state and again each frame, it waits until the agent is on the
// mesh, then clears the stored value so the destination is applied once.
void SafeZoneBotCommander::ApplySpawnDestination() {
  if (!spawnDestination_ || !AgentWalks()) return;
  agent()->SetDestination(*spawnDestination_);
  pathEndPosition = *spawnDestination_;
  spawnDestination_.reset();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZoneBotCommander)
