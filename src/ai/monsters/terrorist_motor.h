#pragma once
// The terrorist: a computer-driven gunman built like the player soldier. It walks with the
// character body (Actor), is animated by the soldier animator and is steered by its commander
// (TerroristCommander), which owns the navigation agent and writes one TerroristCommand a frame.
// Its stack: Unit > Terrorist > TerroristMotor > TerroristAnimator<T> > TerroristController.
//
// The motor carries the command out: the move vector in the body's terms, the face direction
// and aim, the turning, the shooting gate and the physics throttling. It replicates nothing of
// its own: a copy on a phone follows the server's body through the actor and animator
// synchronisation. No spawner makes terrorists; a scene or template places them. Main thread
// only.

#include <cstdint>
#include <string>

#include "character/equipment/character_attributes.h"
#include "character/player/action_manager.h"
#include "character/player/actor.h"
#include "character/player/unit.h"
#include "combat/character_weapon.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

class TerroristCommander;

enum class TerroristState : int { Idle = 0, Battle = 1 };

// What the commander wants this frame; the motor and animator carry it out.
struct TerroristCommand {
  engine::Vector3 moveVector{0, 0, 0};     // world velocity
  engine::Vector3 faceDirection{0, 0, 1};  // desired face direction
  engine::Vector3 aimTarget{0, 0, 0};      // desired aim point
  bool shoot = false;
};

class Terrorist : public Unit {
  KORVANE_DECLARE_TYPE(Terrorist, Unit, "Korvane.Terrorist")

 public:
  std::int8_t GetTeamID() const override;

 protected:
  Terrorist() = default;
  void Awake() override;
  void Start() override;
  virtual void Initialize() {}
  virtual void Setup() {}
};

class TerroristMotor : public Terrorist, public IUnitTracker {
  KORVANE_DECLARE_TYPE(TerroristMotor, Terrorist, "Korvane.TerroristMotor")

 public:
  // ---- settings
  engine::Ref<CharacterWeapon> currentWeapon;

  // ---- run-time state
  engine::Vector3 faceDirection{0, 0, 1};
  engine::Vector3 aimTarget{0, 0, 0};
  engine::Vector3 globalMoveVector{0, 0, 0};
  engine::Vector3 localMoveVector{0, 0, 0};
  bool isDead = false;
  bool shouldSyncShoot = false;
  bool shooting = false;
  float lastPhysicsUpdateTime = 0;
  // Slots for replicated values: the motor replicates nothing, so they keep their first values.
  engine::Vector3 syncFaceDirection{0, 0, 1};
  engine::Vector3 syncLocalAimTarget{0, 0, 0};
  bool syncShoot = false;

  static void DeclareFields(engine::Fields<TerroristMotor>& f);

  // ---- the unit's answers
  Health* GetHealthComp() override { return nullptr; }
  IUnitTarget* GetTarget() const override;
  engine::Vector3 GetObstaclePosition() const override;
  float GetObstacleSpread() const override { return 5; }
  bool IsDead() const override { return isDead; }
  // The tracker's role: only its position is answered; a terrorist sees through its detector.
  engine::Vector3 GetPosition() const override { return Unit::GetPosition(); }
  using Unit::GetPosition;
  engine::Vector3 GetVisionPosition(const IUnitTarget* target) const override;
  int GetVisionObstacleLayer() const override;

  // ---- the motor's steps
  virtual bool IsVisible() const override { return true; }
  virtual void CorrectAimTarget(engine::Vector3& /*aimTarget*/) {}
  virtual void UpdateFaceDirectionAndAimTarget(engine::Vector3 face, engine::Vector3 aim, bool correction);
  virtual bool CanShoot();
  virtual void CalculateFaceDirectionAndAimTarget(engine::Vector3 targetFaceDirection, engine::Vector3 targetAimTarget,
                                                  float deltaTime, engine::Vector3& newFaceDirection,
                                                  engine::Vector3& newAimTarget) = 0;
  virtual void OnRespawn();
  virtual void OnRespawnLate() {}
  // The after-shooting receiver's call: the shot is for the copies to replay.
  void AfterSuccessfulShooting();

  // Once a frame: the commander decides (with authority), then the move vector follows.
  void UpdateCommand();
  // Each physics step.
  void HandleShooting();
  void UpdateMoveVector();
  void UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward);
  float GetNextAngle(float angleToForward, float rotateSpeed, float maxAngleToForward) const;
  engine::Vector3 GetLocalFaceDirection() const;
  float GetAngleToForward() const;
  bool CanPhysicsUpdate() const;
  void FinalizePhysicsUpdate();
  float physicsDeltaTime() const;
  const CharacterAttributes* characterAttributes() const;
  const TerroristCommand& command() const;
  bool ragdolled() const { return false; }

  bool TakeAction(int id) { return actionManager_.TakeAction(id); }
  bool ActionHasBeenTaken() { return actionManager_.ActionHasBeenTaken(); }
  void StopAction() { actionManager_.StopAction(); }
  void StopAction(int id) { actionManager_.StopAction(id); }

  Actor* actor() const { return actor_.Get(); }
  TerroristCommander* commander() const { return commander_.Get(); }
  ActionManager& actionManager() { return actionManager_; }
  QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler() const { return synchronizationHandler_.Get(); }
  ActorSynchronization* actorSynchronization() const { return actorSynchronization_.Get(); }
  CharacterAttributesHandler* characterAttributesHandler() const { return characterAttributesHandler_.Get(); }

 protected:
  TerroristMotor() = default;
  void Initialize() override;
  void Setup() override;
  virtual void SetupActionManager() {}

 private:
  engine::Ref<Actor> actor_;
  engine::Ref<QeSynchronization::KeyframeSynchronizationHandler> synchronizationHandler_;
  engine::Ref<ActorSynchronization> actorSynchronization_;
  engine::Ref<CharacterAttributesHandler> characterAttributesHandler_;
  engine::Ref<TerroristCommander> commander_;
  ActionManager actionManager_;
  mutable bool loggedVision_ = false;
};

}  // namespace Korvane
