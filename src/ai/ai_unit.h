#pragma once
// The shared layers of every computer-driven unit (soldiers, monsters, bosses), one component
// stack on one networked object:
// - AIUnit: team 255, the screen-edge indicator on clients, the initialise / set-up / spawned
//   / died hooks;
// - AIUnitMotorBase: the unit's action registry;
// - AIUnitMotor: navigation through the object's NavAgent (the agent decides, the transform
//   follows: the agent never moves or turns the transform itself), turning by GetNextAngle,
//   the damage entry points that hand damage to the unit's health, death with the ragdoll's
//   push by kill kind, the ammunition and grenade drop and the delayed removal, respawn, and
//   the replay of a unit's life on peers without authority.
//
// The game server (or a phone hosting its own game) has authority over every unit; the other
// peers play it back from the species' keyframes (which set syncIsDead, healthInvisible and
// syncInitialized) and from the replicated health. None of the layers replicates anything of
// its own. Main thread only.
//
// A species' contract: Initialize and Setup call the base; SetupActionManager registers its
// actions; once per update it calls HandleRespawn with authority, ApplyLifeSynchronization
// without, then UpdateVisibility (HandleUnitUpdate, below, does so with the time correction);
// with authority UpdateAgentReachingDestination every frame; FixedUpdateRagdoll and
// FinalizePhysicsUpdate at each physics step, LateUpdateRagdoll in its late update; it moves
// the transform after the agent with SetAgentVelocity and KeepTransformAgentDeltaPosition or
// TranslateToAgent, and turns with GetAngleToForward and GetNextAngle.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_unit_health.h"
#include "character/animation/ragdoll_handler.h"
#include "character/animation/respawn_callbacks.h"
#include "character/player/action_manager.h"
#include "character/player/unit.h"
#include "character/player/unit_update_manager.h"
#include "combat/damage_dealing_handler.h"
#include "combat/damage_interfaces.h"
#include "combat/damage_types.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "foundation/update_manager.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

class Detector;
class ICheckPointIndicatorCanvas;
class PlayerProperties;

// The team of every computer-driven unit (255 as an unsigned byte).
inline constexpr std::int8_t kAITeamID = static_cast<std::int8_t>(255);

class AIUnit : public Unit {
  KORVANE_DECLARE_TYPE(AIUnit, Unit, "Korvane.AIUnit")

 public:
  bool useIndicator = true;
  std::string indicatorIdentifier = "OffScreenEnemyIndicator";
  float indicatorOffset = 1.5f;

  // The HUD's indicator canvas; a client with a HUD sets it (none: no indicators).
  static void SetIndicatorCanvas(ICheckPointIndicatorCanvas* canvas);
  static ICheckPointIndicatorCanvas* indicatorCanvas();
  // The canvas's handle of this unit's indicator; 0 for none.
  std::uint32_t indicator() const { return indicator_; }

  std::int8_t GetTeamID() const override { return kAITeamID; }
  void InvokeOnRespawn() override;
  void InvokeOnDie(IDamageDealer* killer) override;

  static void DeclareFields(engine::Fields<AIUnit>& f) {
    f.Field("useIndicator", &AIUnit::useIndicator)
        .Field("indicatorIdentifier", &AIUnit::indicatorIdentifier)
        .Field("indicatorOffset", &AIUnit::indicatorOffset);
  }

 protected:
  AIUnit() = default;
  void Awake() override;
  void Start() override;
  virtual void Initialize() {}
  virtual void Setup() {}
  virtual engine::Transform* GetTrackedTransform() { return transform(); }
  virtual void OnSpawned() { CreateIndicator(); }
  virtual void OnDie() { DestroyIndicator(); }
  virtual void CreateIndicator();
  virtual void DestroyIndicator();

 private:
  std::uint32_t indicator_ = 0;
  bool indicatorLive_ = false;
  engine::Ref<engine::Transform> trackedChild_;
};

class AIUnitMotorBase : public AIUnit {
  KORVANE_DECLARE_TYPE(AIUnitMotorBase, AIUnit, "Korvane.AIUnitMotorBase")

 public:
  ActionManager* actionManager() const { return actionManager_.get(); }
  bool TakeAction(int actionID) { return actionManager_ && actionManager_->TakeAction(actionID); }
  bool ActionHasBeenTaken() { return actionManager_ && actionManager_->ActionHasBeenTaken(); }
  void StopAction() {
    if (actionManager_) actionManager_->StopAction();
  }

 protected:
  AIUnitMotorBase() = default;
  void Initialize() override { actionManager_ = std::make_unique<ActionManager>(); }
  virtual void SetupActionManager() {}
  virtual void LookAtPoint(engine::Vector3 /*point*/) {}
  virtual void LookAtTarget(IUnitTarget* /*target*/) {}
  virtual void SetPosition(engine::Vector3 /*position*/) {}
  virtual void NavigateToPosition(engine::Vector3 /*destination*/) {}

 private:
  std::unique_ptr<ActionManager> actionManager_;
};

class AIUnitMotor : public AIUnitMotorBase,
                    public IDamageDealer,
                    public IDamageReceiver,
                    public IUnitTracker,
                    public IRespawnCallbackReceiver,
                    public IRespawnLateCallbackReceiver,
                    public QeOptimization::IUpdateHandler {
  KORVANE_DECLARE_TYPE(AIUnitMotor, AIUnitMotorBase, "Korvane.AIUnitMotor")

 public:
  // ---- set on the object template
  float dropAmmoProbability = 1;
  float dropGrenadeProbability = 0.05f;
  float obstacleSpread = 5;
  float visionOffset = 1.5f;
  int visionTargetLayer = 0;
  int visionObstacleLayer = 0;
  bool switchToRagdollWhenDie = true;
  bool destroyAfterDie = true;
  float destroyDelay = 4;

  // ---- run-time state
  engine::Vector3 faceDirection{0, 0, 1};
  bool isDead = false;
  bool waitingToRespawn = false;
  bool healthInvisible = false;
  std::optional<std::uint8_t> life;
  engine::Vector3 respawnPosition{};
  engine::Quaternion respawnRotation = engine::Quaternion::identity;
  engine::Vector3 agentPositionDelta{};
  bool ragdollUpdatePended = false;
  bool syncInitialized = false;
  bool syncIsDead = false;
  float lastPhysicsUpdateTime = 0;

  engine::NavAgent* agent() const { return agent_.Get(); }
  AIUnitHealth* health() const { return health_.Get(); }
  RagdollHandler* ragdollHandler() const { return ragdollHandler_.Get(); }
  engine::Collider* aiUnitCollider() const { return collider_.Get(); }
  DamageDealingHandler* damageDealingHandler() const { return damageDealingHandler_.Get(); }
  QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler() const { return syncHandler_.Get(); }
  TransformSynchronization* transformSynchronization() const { return transformSync_.Get(); }
  bool ragdolled() const;

  // The yaw step (degrees) towards a face direction `angleToForward` away: proportional to
  // the angle, never past it, and leaving at most maxAngleToForward to go.
  static float GetNextAngle(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime);

  // ---- shared identity: a unit that carries a player record (a fill-in) answers as that
  // player: its team, its name, a player's unit type.
  PlayerProperties* playerRecord() const;
  engine::NetworkIdentity* networkIdentity() override { return Unit::networkIdentity(); }
  bool IsPlayer() const override { return playerRecord() != nullptr; }
  std::int8_t GetTeamID() const override;
  std::string GetName() const override;
  UnitType GetUnitType() const override;
  Health* GetHealthComp() override;
  bool IsDead() const override { return isDead; }
  bool IsInvulnerable() const override;
  engine::Vector3 GetPosition() const override;
  engine::Vector3 GetPosition(IUnitTracker* tracker, bool forceExact) const override;
  engine::Vector3 GetPosition(IUnitTracker* tracker, engine::Vector3 suspectedPos) const override {
    return Unit::GetPosition(tracker, suspectedPos);
  }
  float GetVisionOffset(bool) const override { return visionOffset; }
  engine::Vector3 GetObstaclePosition() const override;
  float GetObstacleSpread() const override { return obstacleSpread; }
  bool ShouldBeVisible() override;
  engine::Transform* transform() const override { return Unit::transform(); }

  // ---- dealer
  engine::Transform* GetTransform() const override { return transform(); }
  engine::Vector3 GetAimTarget() const override;
  void Shoot(IDamageReceiver* receiver, engine::Vector3 hitPoint) override;
  void Shoot(IDamageReceiver* receiver, engine::Vector3 hitPoint, std::uint8_t bodyPart) override;
  void MeleeAttack(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) override;

  // ---- receiver: every intake goes to the unit's health, which applies it on the server. An
  // amount that is not a finite non-negative number changes nothing (logged once per second
  // and peer of the dealer).
  std::int32_t GetDamageReceivingPveLevel() const override;
  std::uint8_t GetLifeId() const override;
  bool TakeDamage(float damage, IDamageDealer* dealer) override;
  bool TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) override;
  bool TakeExplosionDamage(float damage, IDamageDealer* dealer) override;
  bool TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) override;
  bool TakeRegionalDamage(float damage, IDamageDealer* dealer) override;
  void PredictTakeDamage(IDamageDealer* dealer) override;
  void PredictTakeDamage(IDamageDealer* dealer, std::uint8_t bodyPart) override;
  void PredictTakeMeleeDamage(IDamageDealer* dealer) override;

  // ---- tracker
  engine::Vector3 GetVisionPosition() const;
  engine::Vector3 GetVisionPosition(const IUnitTarget*) const override { return GetVisionPosition(); }
  int GetVisionTargetLayer() const { return visionTargetLayer; }
  int GetVisionObstacleLayer() const override { return visionObstacleLayer; }

  // ---- scheduler (the species controller does the work)
  void HandleUpdate(float /*deltaTime*/, int /*lod*/) override {}
  void HandleInterpolation(float /*startTime*/, float /*endTime*/, float /*currentTime*/) override {}

  // ---- navigation and facing
  void SetPosition(engine::Vector3 position) override;
  void NavigateToPosition(engine::Vector3 destination) override;
  void SetAgentSpeed(float speed);
  void SetAgentVelocity(engine::Vector3 velocity);
  // Moves the transform towards the agent's next position by at most deltaTime × speed.
  virtual engine::Vector3 TranslateToAgent(float speed);
  void KeepTransformAgentDeltaPosition();
  engine::Vector3 GetLocalFaceDirection() const;
  float GetAngleToForward() const;
  virtual bool AgentCanMove() const { return false; }
  virtual void TeleportTo(engine::Vector3 position, engine::Quaternion rotation);

  // ---- life
  void Die() { Die(nullptr, std::nullopt); }
  // On every peer: the body dies (once).
  virtual void Die(IDamageDealer* killer, std::optional<KillInfo> killInfo);
  virtual void OnServerTakeDamage(IDamageDealer* /*damageDealer*/, std::uint32_t /*damage*/) {}
  // From the health with authority: where the next respawn puts the unit.
  void ResponseRespawn(engine::Vector3 position, engine::Quaternion rotation);
  void OnRespawn() override;
  void OnRespawnLate() override {}
  virtual void SwitchToRagdolledState(IDamageDealer* killer, std::optional<KillInfo> killInfo);
  virtual void SwitchToAnimatedState();
  // The server removes the networked object on every peer.
  void Destroy();
  // Seconds until the dead body is removed; none while no removal is pending.
  std::optional<float> destroyTime() const { return destroyAt_; }

  // ---- melee
  struct MeleeTargetChoice {
    IDamageReceiver* receiver = nullptr;
    engine::Vector3 originalDirection{};  // flat, from the unit to the receiver
  };
  // Among the detector's colliders within `radius` of the detector (the unit's own collider
  // `own` aside): the live receiver of no team or another team whose flat direction from the
  // unit lies within angleLimit (degrees) of the face direction, nearest in that angle, whose
  // line is not blocked on blockLayer. The line starts at rayOrigin and ends at the receiver's
  // position lifted by rayEndLift. None when nobody qualifies.
  MeleeTargetChoice ChooseMeleeTarget(const Detector& detector, const engine::Collider* own, float radius,
                                      float angleLimit, engine::Vector3 rayOrigin, engine::Vector3 rayEndLift,
                                      int blockLayer) const;

  // ---- the species' per-step calls
  void FixedUpdateRagdoll();
  void LateUpdateRagdoll();
  void ApplyLifeSynchronization();
  bool CanPhysicsUpdate() const;
  void FinalizePhysicsUpdate();

  // What a species needs on its template beyond the agent and the health: empty when the
  // template (this component's object, not yet started) has it, else what is missing.
  virtual std::string CheckTemplate() const { return {}; }

  static void DeclareFields(engine::Fields<AIUnitMotor>& f);

 protected:
  AIUnitMotor() = default;
  void Initialize() override;
  void Setup() override;
  void Update() override;
  virtual void OnDie(IDamageDealer* killer);
  using AIUnit::OnDie;
  virtual void UpdateFaceDirection(engine::Vector3 direction, float deltaTime);
  virtual void UpdateAgentReachingDestination();
  virtual void HandleRespawn();

 private:
  bool AmountAccepted(float damage, IDamageDealer* dealer);
  void RespawnSequence();
  void RequestDrop(IDamageDealer* killer);

  engine::Ref<engine::NavAgent> agent_;
  engine::Ref<PlayerProperties> playerRecord_;
  engine::Ref<AIUnitHealth> health_;
  engine::Ref<RagdollHandler> ragdollHandler_;
  engine::Ref<engine::Collider> collider_;
  engine::Ref<DamageDealingHandler> damageDealingHandler_;
  engine::Ref<QeSynchronization::KeyframeSynchronizationHandler> syncHandler_;
  engine::Ref<TransformSynchronization> transformSync_;
  std::vector<IRespawnCallbackReceiver*> respawnCallbackReceivers_;
  std::vector<IRespawnLateCallbackReceiver*> respawnLateCallbackReceivers_;
  std::vector<engine::Ref<engine::Object>> respawnReceiverObjects_;
  std::vector<engine::Ref<engine::Object>> respawnLateReceiverObjects_;
  std::optional<float> destroyAt_;
};

// The opening of a species controller's scheduled update, the same for every species that
// keeps the soldier's state names (lastUpdateTime, timeCorrection, maxTimeCorrectionFactor,
// updateTimeCorrectionSpeed, updateDeltaTime, updateLod, handledUpdate, updatedOnce): the time
// lost to coarse updates folded back, the step remembered for the late update, then the
// species' pre-update, respawn with authority or the life replay without, visibility, and the
// animation step (forced at the first update and at an out-of-schedule one, lod below 0).
// Returns the corrected time step for what the species does after it.
template <class C>
float HandleUnitUpdate(C& c, float deltaTime, int lod) {
  const float now = engine::Time::time();
  deltaTime = ApplyUpdateTimeCorrection(deltaTime, lod, now, c.lastUpdateTime, c.timeCorrection,
                                        c.maxTimeCorrectionFactor, c.updateTimeCorrectionSpeed);
  c.lastUpdateTime = now;
  c.updateDeltaTime = deltaTime;
  c.updateLod = lod;
  c.handledUpdate = true;
  c.PreHandleUpdate(deltaTime, lod);
  if (c.hasAuthority()) c.HandleRespawn();
  else c.ApplyLifeSynchronization();
  c.UpdateVisibility();
  c.UpdateAnimator(deltaTime, lod, !c.updatedOnce || lod < 0);
  return deltaTime;
}

}  // namespace Korvane
