/*
 * Most interface questions are answered inline from the public state fields, so whatever writes
 * isDead, aimTarget or command changes the next answer at once. Component references are private
 * and handed out as raw pointers through accessors. The action manager is owned outright, and the
 * action methods forward to it once it exists. Behaviour is varied through virtual hooks such as
 * CanTurn, PreHandleUpdate and OnDie, whose defaults here permit everything or do nothing.
 */
#pragma once
// The giant boss's unit layers: GiantBossUnit (its branch under AIUnit) and GiantBossMotor.
// The boss has no navigation agent and no ragdoll: it stands in its arena, turns on the spot
// by its animation, aims its upper body at an aim target and attacks through animator states.
// The motor answers the game's roles (tracker, target, dealer, receiver, keyframe source),
// dies once, replays life and aim on peers without authority, and sends its aim as the
// three-byte GiantBossKeyframe. Shots go to its health; it takes no explosion, melee or
// regional damage. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_unit.h"
#include "ai/monsters/giant_boss_commander.h"
#include "ai/monsters/giant_boss_health.h"
#include "character/animation/respawn_callbacks.h"
#include "character/player/action_manager.h"
#include "combat/damage_interfaces.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "gameserver/replication/keyframe.h"

namespace engine {
class Animator;
}
namespace QeSynchronization {
class KeyframeSynchronizationHandler;
}

namespace Korvane {

class GiantBossUnit : public AIUnit {
  KORVANE_DECLARE_TYPE(GiantBossUnit, AIUnit, "Korvane.GiantBossUnit")

 protected:
  // Protected, so outside code cannot construct the bare branch type directly.
  GiantBossUnit() = default;
};

// Several bases ask for the same thing under one name, such as the position or the network
// identity. Overrides here settle those with an explicit call to Unit's version. A new base that
// repeats a name needs the same treatment, or calls through the motor can become ambiguous.
class GiantBossMotor : public GiantBossUnit,
                       public IUnitTracker,
                       public IDamageDealer,
                       public IDamageReceiver,
                       public QeSynchronization::IKeyframeSynchronization,
                       public IRespawnCallbackReceiver,
                       public IRespawnLateCallbackReceiver,
                       public IGiantBossControl,
                       public IGiantBossLife {
  KORVANE_DECLARE_TYPE(GiantBossMotor, GiantBossUnit, "Korvane.GiantBossMotor")

 public:
  // ---- set on the object template
  std::string bossName;
  float aimablePointOffset = 25;
  float visionOffset = 17;
  int visionTargetLayer = 0;
  int visionObstacleLayer = 0;

  // ---- run-time state
  engine::Vector3 aimTarget{};
  // GetTarget reads command.target on each call, so replacing the command also changes what the
  // boss is seen to target.
  GiantBossCommand command;
  // Empty means that no life byte is held, which is different from holding a life of 0. Test for a
  // value before reading it.
  std::optional<std::uint8_t> life;
  bool waitingToRespawn = false;
  bool healthInvisible = false;
  // IsDead returns this flag alone. It does not look at the health component or at syncIsDead.
  bool isDead = false;
  bool syncInitialized = false;
  bool syncAimTargetInitialized = false;
  bool syncIsDead = false;
  engine::Vector3 syncLocalAimTarget{};
  std::uint64_t currentLocalKeyframeID = 0;

  // These accessors can return null, so check the result before use, as the spawner does with the
  // animator and the health.
  engine::Animator* animator() const { return animator_.Get(); }
  GiantBossHealth* health() const { return health_.Get(); }
  GiantBossCommander* commander() const { return commander_.Get(); }
  // The motor keeps ownership. The pointer is null until the manager has been created and must not
  // outlive the motor.
  ActionManager* actionManager() const { return actionManager_.get(); }
  QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler() const { return syncHandler_.Get(); }

  // ---- unit, target, tracker
  engine::NetworkIdentity* networkIdentity() override { return Unit::networkIdentity(); }
  bool IsPlayer() const override { return false; }
  std::string GetName() const override { return bossName; }
  IUnitTarget* GetTarget() const override { return command.target.Get(); }
  Relationship GetRelationship() const override { return Relationship::Enemy; }
  bool IsObserved() const override { return true; }
  Health* GetHealthComp() override;
  bool IsDead() const override { return isDead; }
  // Constant, so it stays false even while waitingToRespawn or healthInvisible is set. Callers
  // that care about those states must read them separately.
  bool IsInvulnerable() const override { return false; }
  // Qualified for the same reason as networkIdentity. Declaring this override hides Unit's other
  // overloads of the name, and the using line below makes them visible again.
  engine::Vector3 GetPosition() const override { return Unit::GetPosition(); }
  using Unit::GetPosition;
  // The flag argument is ignored: with the default, both true and false give 25.
  float GetAimablePointOffset(bool) const override { return aimablePointOffset; }
  float GetVisionOffset(bool) const override { return visionOffset; }
  engine::Vector3 GetVisionPosition() const;
  // The target is ignored, so the boss looks from one and the same point whichever unit it is
  // checking.
  engine::Vector3 GetVisionPosition(const IUnitTarget*) const override { return GetVisionPosition(); }
  int GetVisionTargetLayer() const { return visionTargetLayer; }
  int GetVisionObstacleLayer() const override { return visionObstacleLayer; }
  UnitType GetUnitType() const override { return UnitType::Boss; }

  // ---- dealer: the boss deals its damage through its attack handlers
  engine::Transform* GetTransform() const override { return transform(); }
  engine::Vector3 GetAimTarget() const override { return aimTarget; }

  // ---- receiver
  std::int32_t GetDamageReceivingPveLevel() const override;
  // The id stays 0 across respawns, so it cannot tell a hit on an earlier life from one on the
  // current life.
  std::uint8_t GetLifeId() const override { return 0; }
  bool TakeDamage(float damage, IDamageDealer* dealer) override;
  bool TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) override;
  bool TakeExplosionDamage(float, IDamageDealer*) override { return false; }
  bool TakeMeleeDamage(float, DamageLevel, IDamageDealer*) override { return false; }
  bool TakeRegionalDamage(float, IDamageDealer*) override { return false; }

  // ---- keyframes
  QeSynchronization::Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override;
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* nextKeyframe,
                             float playbackTime, float deltaTime) override;
  // Correction leaves the boss's state as it is: this step and the two hooks around it are empty.
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}

  // ---- the boss's own steps
  virtual engine::Vector3 GetForward() const;
  virtual void PreHandleUpdate(float /*deltaTime*/) {}
  bool CanAttack() override { return true; }
  virtual bool CanTurn() { return true; }
  virtual void RegisterActions();
  void Die(IDamageDealer* killer) override;
  // A death without a killer takes the same virtual path with a null dealer, so each override of
  // Die must accept null.
  void Die() { Die(nullptr); }
  // Declaring this overload would hide the inherited OnDie, so the using line below brings that
  // one back into scope.
  virtual void OnDie(IDamageDealer* /*killer*/) {}
  using AIUnit::OnDie;
  // Permits death without consulting isDead, so it cannot serve as the guard against dying twice.
  bool CanDie(IDamageDealer* /*damageDealer*/) override { return true; }
  virtual void HandleRespawn();
  void OnRespawn() override;
  void OnRespawnLate() override {}

  // False means either that the manager does not exist yet or that it turned the action down. The
  // null test comes first, so calling this before set-up is harmless.
  bool TakeAction(int actionID) { return actionManager_ && actionManager_->TakeAction(actionID); }
  bool ActionHasBeenTaken() { return actionManager_ && actionManager_->ActionHasBeenTaken(); }
  void StopAction() {
    if (actionManager_) actionManager_->StopAction();
  }
  // Stores the point as given, with no clamping or smoothing. syncLocalAimTarget is left
  // untouched.
  void SetAimTarget(engine::Vector3 point) { aimTarget = point; }
  void ApplyLifeSynchronization();
  void SynchronizeAimTarget(float deltaTime);

  static void DeclareFields(engine::Fields<GiantBossMotor>& f);

 protected:
  GiantBossMotor() = default;
  void Initialize() override;
  void Setup() override;

 private:
  void RespawnSequence();

  engine::Ref<engine::Animator> animator_;
  engine::Ref<GiantBossHealth> health_;
  engine::Ref<GiantBossCommander> commander_;
  engine::Ref<QeSynchronization::KeyframeSynchronizationHandler> syncHandler_;
  std::unique_ptr<ActionManager> actionManager_;
  // Raw interface pointers cannot tell that their object has been destroyed, so they must not be
  // called after that.
  std::vector<IRespawnCallbackReceiver*> respawnCallbackReceivers_;
  std::vector<IRespawnLateCallbackReceiver*> respawnLateCallbackReceivers_;
  // Unlike the raw pointers above, a Ref can be asked through Get() whether there is still an
  // object behind it.
  std::vector<engine::Ref<engine::Object>> respawnReceiverObjects_;
  std::vector<engine::Ref<engine::Object>> respawnLateReceiverObjects_;
};

}  // namespace Korvane
