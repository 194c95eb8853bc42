#pragma once
// SafeZoneBotCommander: the brain of a hub visitor. The game server alone decides; it sends
// destinations, not positions: every peer walks its own navigation agent toward the last
// destination it was given. A new observer gets position, facing and destination once, at
// spawn; after that only the three remote calls (RpcSetDestination, RpcSetDisturbedDestination,
// RpcResetPathInternal) change the course.
//
// A visitor waits startDelay, then alternates decisions (a weighted draw of the template's
// places, never the current one twice in a row) with at most one wander step near where it
// stands; on long walks it takes a detour first. After its leave timer (30 to 90 s, or a
// leave decision's own time) it stands 3 to 6 s more and is removed on every peer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/net/network_behaviour.h"
#include "engine/nav/nav_agent.h"
#include "foundation/cooldown_timer.h"
#include "foundation/range.h"

namespace Korvane {

class Player;
class SafeZoneBotController;

struct SafeZoneBotMoveDecision {
  std::int32_t chance = 1;
  std::string destinationPointIdentifier;
  Range persistTimer{5, 10};
  Range avoidLeaveTimer{0, 0};
  bool isLeaveDecision = false;
  bool isWander = false;

  // The scene's place for `player`, or the player's own position when there is none.
  engine::Vector3 GetDestination(const Player* player) const;

  static void DeclareFields(engine::Fields<SafeZoneBotMoveDecision>& f) {
    f.Field("chance", &SafeZoneBotMoveDecision::chance)
        .Field("destinationPointIdentifier", &SafeZoneBotMoveDecision::destinationPointIdentifier)
        .Field("persistTimer", &SafeZoneBotMoveDecision::persistTimer)
        .Field("avoidLeaveTimer", &SafeZoneBotMoveDecision::avoidLeaveTimer)
        .Field("isLeaveDecision", &SafeZoneBotMoveDecision::isLeaveDecision)
        .Field("isWander", &SafeZoneBotMoveDecision::isWander);
  }
};

struct SafeZoneBotCommand {
  engine::Vector3 destination{0, 0, 0};
};

class SafeZoneBotCommander : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(SafeZoneBotCommander, engine::NetworkBehaviour, "Korvane.SafeZoneBotCommander")

 public:
  static constexpr float kDetourAngle = 70;
  static constexpr float kWanderSampleDistance = 2;

  SafeZoneBotCommander();

  // ---- settings
  Range startDelay{3, 6};
  Range pathDisturbDistance{4, 8};
  RandomCooldownTimer leaveTimer{30, 90};
  RandomCooldownTimer destroyDelay{3, 6};
  std::vector<SafeZoneBotMoveDecision> safeZoneBotMoveDecisions;
  Range wanderTime{4, 8};
  float wanderProbability = 0.7f;
  float wanderMaxDistance = 5;
  std::int32_t wanderMaxAttempt = 2;
  float wanderVisCheckOffset = 2.3f;
  std::int32_t wanderVisCheckLayer = 1;

  // ---- run-time state
  SafeZoneBotController* controller() const;
  engine::NavAgent* agent() const { return agent_.Get(); }
  const FixedCooldownTimer& moveCooldown() const { return moveCooldown_; }
  const SafeZoneBotMoveDecision* currentMoveDecision() const { return currentMoveDecision_; }
  bool avoidedLeaveOnce = false;
  bool isLeaving = false;
  bool isDestroying = false;
  bool destroy = false;
  bool wandered = false;
  bool onlyWanderForward = true;
  engine::Vector3 pathEndPosition{0, 0, 0};
  bool pathDistrubed = false;

  // One decision step; the game server runs it every frame for a visitor it has authority over.
  virtual void UpdateAI();
  // Marks the visitor for removal; the next UpdateAI removes it.
  void Destroy() { destroy = true; }

  // Course changes on every peer: at once on a dedicated server, through the remote call on
  // the clients (a phone hosting its own hub takes them when its client receives the call).
  void SetDestination(engine::Vector3 position);
  void SetDisturbedDestination(engine::Vector3 disturbedPosition, engine::Vector3 position);
  void ResetPath();

  // The remote calls; without an active server they log the misuse and send nothing.
  void RpcSetDestination(engine::Vector3 position);
  void RpcSetDisturbedDestination(engine::Vector3 disturbedPosition, engine::Vector3 position);
  void RpcResetPathInternal();

  // A navigation point near the visitor (never beyond wanderMaxDistance across, seen clear of
  // wanderVisCheckLayer); false when none. `destination` only fills the out value.
  bool GetWanderDestination(engine::Vector3 destination, engine::Vector3& wanderDestination);
  // The weighted draw among the decisions other than the current one; null when none.
  const SafeZoneBotMoveDecision* ChooseNextMoveDecision();
  void OnSetMoveDecision(const SafeZoneBotMoveDecision* decision);
  bool Wander();

  // ---- spawn state: position, yaw, destination (written for new observers only)
  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;

  static void DeclareFields(engine::Fields<SafeZoneBotCommander>& f) {
    f.Field("startDelay", &SafeZoneBotCommander::startDelay)
        .Field("pathDisturbDistance", &SafeZoneBotCommander::pathDisturbDistance)
        .Field("leaveTimer", &SafeZoneBotCommander::leaveTimer)
        .Field("destroyDelay", &SafeZoneBotCommander::destroyDelay)
        .Field("safeZoneBotMoveDecisions", &SafeZoneBotCommander::safeZoneBotMoveDecisions)
        .Field("wanderTime", &SafeZoneBotCommander::wanderTime)
        .Field("wanderProbability", &SafeZoneBotCommander::wanderProbability)
        .Field("wanderMaxDistance", &SafeZoneBotCommander::wanderMaxDistance)
        .Field("wanderMaxAttempt", &SafeZoneBotCommander::wanderMaxAttempt)
        .Field("wanderVisCheckOffset", &SafeZoneBotCommander::wanderVisCheckOffset)
        .Field("wanderVisCheckLayer", &SafeZoneBotCommander::wanderVisCheckLayer);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void SetDestinationInternal(engine::Vector3 position);
  void SetDisturbedDestinationInternal(engine::Vector3 disturbedPosition, engine::Vector3 position);
  void ResetPathInternal();
  // Arrival, on every peer: the path is cleared, a detour goes on to the true end.
  void UpdateArrival();
  // A new path: a detour point pathDisturbDistance along it, when one lies ahead.
  void DisturbPath();
  static bool DedicatedServer();
  void ApplySpawnDestination();
  bool AgentWalks() const;

  engine::Ref<SafeZoneBotController> controller_;
  engine::Ref<engine::NavAgent> agent_;
  FixedCooldownTimer moveCooldown_{0};
  const SafeZoneBotMoveDecision* currentMoveDecision_ = nullptr;
  std::optional<engine::Vector3> spawnDestination_;
};

}  // namespace Korvane
