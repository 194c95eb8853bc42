#pragma once
// The player soldier's gameplay layer: Player (the Unit of human-like players: team and name
// from the object's player properties) and PlayerMotor, its state and rules independent of
// how the body is animated: input to move vector relative to where the soldier means to
// face, the body's yaw step, the camera hand-over, the physics-step bookkeeping (a spawned
// game server throttles character physics), visibility and relationship.
//
// One motor exists on every process for every player soldier; only the one with authority
// (the local player's own soldier on its client) reads input and drives the camera.
//
// Aiming, cover, vault and climb, grenades and melee, damage and death, and keyframe
// replication are further concerns of the same soldier, added by their own code; this
// class offers the hooks they override.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "character/player/action_manager.h"
#include "character/player/actor.h"
#include "character/player/player_input.h"
#include "character/player/player_weapon.h"
#include "character/player/unit.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/vector3.h"

namespace Korvane {

class PlayerCameraController;

// What a player soldier knows of its player record (the match's player properties
// implement it on the soldier's object).
class IPlayerProperties {
 public:
  virtual ~IPlayerProperties() = default;
  virtual std::int8_t teamID() const = 0;
  virtual std::string playerName() const = 0;
  virtual int characterType() const = 0;
};

// How often characters run their physics step on this process. The spawned game server
// fills it from its command line (-characterPhysicsFramerate) at start-up; elsewhere every
// step runs.
struct CharacterPhysicsSchedule {
  bool isSpawnedProcess = false;
  float characterPhysicsUpdateInterval = 1.0f / 30.0f;  // s; not positive or not finite: every step
  static CharacterPhysicsSchedule& Current();
};

class Player : public Unit {
  KORVANE_TYPE(Player, Unit, "Player")

 public:
  IPlayerProperties* playerProperties() const { return properties_; }
  int characterType() const { return properties_ ? properties_->characterType() : 0; }
  std::int8_t GetTeamID() const override { return properties_ ? properties_->teamID() : 0; }
  std::string GetName() const override { return properties_ ? properties_->playerName() : std::string(); }
  bool IsPlayer() const override { return true; }

  virtual void Initialize() {}
  virtual void Setup() {}

 protected:
  void Awake() override;  // Unit's, the properties, then Initialize
  void Start() override;  // Unit's, then Setup

 private:
  IPlayerProperties* properties_ = nullptr;
};

// Seventeen switches the tutorial uses to block parts of the soldier's control.
struct PlayerRestrict {
  bool move = false, look = false, shoot = false, aim = false, evade = false, enterCover = false,
       enterCrouchCover = false, coverPeek = false, exitCover = false, vault = false, climb = false,
       sprint = false, meleeAttack = false, throwGrenade = false, throwGrenadeFromCover = false,
       switchWeapon = false, reload = false;
};

class PlayerMotor : public Player, public IAfterSuccessfulShootingCallbackReceiver {
  KORVANE_TYPE(PlayerMotor, Player, "PlayerMotor")

 public:
  static constexpr float kObstacleSpread = 5;

  // The local player's motor: null before it is set up.
  static PlayerMotor* mine() { return mine_.Get().Get(); }

  // ---- bound components
  Actor* actor() const { return actor_.Get(); }
  PlayerInputReceiver* playerInputReceiver() const { return receiver_.Get(); }
  PlayerInput* playerInput() const;
  PlayerCameraController* playerCameraController() const;
  ActionManager* actionManager() { return &actionManager_; }

  // ---- state
  engine::Vector3 faceDirection{0, 0, 1};
  engine::Vector3 aimTarget{0, 0, 0};
  engine::Vector3 globalMoveVector{0, 0, 0};
  engine::Vector3 rawGlobalMoveVector{0, 0, 0};
  engine::Vector3 localMoveVector{0, 0, 0};
  bool aiming = false, usingScope = false, shooting = false;
  bool healthInvisible = false;
  bool waitingToRespawn = false;
  bool isDead = false;
  // The life this soldier believes current (damage aimed at it carries it); empty until the
  // local player's first respawn. Keyframes carry it with the dead flag, which lands in
  // `syncIsDead` on the other processes.
  std::optional<std::uint8_t> life;
  bool syncIsDead = false;
  bool invelnerable = false;
  bool pendingToShoot = false;
  // A shot was fired since the last keyframe; the aim button was held in the last step.
  bool shouldSyncShoot = false, shouldSyncAim = false;
  // Aiming and shooting as last replicated, for a soldier this process has no authority over.
  bool syncIsAiming = false, syncIsShooting = false;
  float lastPhysicsUpdateTime = 0;
  // Keyframe replication's flags (set by the replication code).
  bool syncInitialized = false;
  bool syncRotationInitialized = false;
  engine::Vector3 syncFaceDirection{0, 0, 1};
  // Set by the health code: whether invulnerability hides this soldier now.
  std::function<bool()> isInvulnerableInvisible;
  // Set by the sight code: whether the local camera has a line of sight to the soldier.
  std::function<bool()> lineOfSightInSight;

  const PlayerRestrict& restrict() const { return restrict_; }
  void SetPlayerRestrict(const PlayerRestrict& r) { restrict_ = r; }

  // ---- per frame
  virtual void UpdateInput();
  void UpdateCameraInput();
  void UpdateMoveVector();
  void UpdateCamera();
  virtual engine::Vector3 GetEffectiveForward() const;
  // The stand-in of aiming's face-direction rule: the soldier means to face the camera's
  // horizontal forward, and aims at the camera's target.
  virtual void UpdateFaceDirectionAndAimTarget(engine::Vector3 forward, engine::Vector3 target, bool updateAim,
                                               float deltaTime);
  // Where aim assistance may move the aim target of the local player (the animated layer's).
  virtual void CorrectAimTarget(engine::Vector3& /*aimTarget*/, float /*deltaTime*/) {}
  void UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime);
  static float GetNextAngle(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime);
  engine::Vector3 GetLocalFaceDirection() const;
  float GetAngleToForward() const;

  // True on a process that runs a server and no client.
  static bool IsHeadlessServer();

  // ---- physics step
  virtual void FixedUpdateMotor() {}
  bool CanPhysicsUpdate() const;
  void FinalizePhysicsUpdate();
  float physicsDeltaTime() const;

  // ---- aiming and shooting
  // The gun the soldier holds now (none unarmed); the weapons code fills it.
  static inline engine::WorldLocal<std::function<IPlayerWeapon*(const PlayerMotor&)>> currentWeaponOf;
  // The player's control setting that lets the gun zoom in by itself, switched off; the
  // settings code fills it.
  static inline engine::WorldLocal<bool> autoAimDisabled;
  IPlayerWeapon* currentWeapon() const;
  // Once per physics step: decides aiming, scope and trigger, and tells the gun.
  void HandleAimingAndShooting(bool ragdolled);
  virtual bool CanShoot();
  virtual bool CanAim();
  virtual bool CanUseScope();
  virtual bool CanAssistAim();
  bool CanWeaponAim();
  bool CanWeaponAutoAim();
  engine::Vector3 GetAimTarget() const { return aimTarget; }
  void AfterSuccessfulShooting() override;

  // ---- actions
  bool TakeAction(int actionID) { return actionManager_.TakeAction(actionID); }
  void StopAction(int actionID) { actionManager_.StopAction(actionID); }
  void StopAction() { actionManager_.StopAction(); }
  bool ActionHasBeenTaken() { return actionManager_.ActionHasBeenTaken(); }
  virtual void SetupActionManager() {}
  virtual void ApplyWeaponSwitch() {}

  // ---- visibility, relationship, obstacle
  bool ShouldBeVisible() override;
  bool IsVisible() const override { return true; }
  bool IsObserved() const override { return lineOfSightInSight && lineOfSightInSight(); }
  Relationship GetRelationship() const override;
  engine::Vector3 GetObstaclePosition() const override;
  float GetObstacleSpread() const override { return kObstacleSpread; }
  bool IsDead() const override { return isDead; }
  bool IsInvulnerable() const override { return invelnerable; }
  Health* GetHealthComp() override { return nullptr; }  // the health code's soldier health overrides

  // ---- hooks of the animated layers
  virtual void OnCoverPeek() {}
  virtual void OnEvade() {}
  virtual void OnEnterCover() {}
  virtual void OnEnterCrouchCover() {}
  virtual void OnExitCover() {}
  virtual void OnVault() {}
  virtual void OnClimb() {}
  virtual void OnSprint() {}
  virtual void OnMeleeAttack() {}
  virtual void OnThrowGrenadeFromCover() {}
  virtual void OnThrowGrenade() {}
  virtual void OnSwitchWeapon() {}
  virtual void OnReload() {}
  virtual void OnModifyCameraFOV(float&) {}
  virtual void TeleportTo(engine::Vector3 position, engine::Quaternion rotation);

  void Initialize() override;
  void Setup() override;

 protected:
  void OnDestroy() override;
  void OnApplicationQuit() override;

 private:
  static inline engine::WorldLocal<engine::Ref<PlayerMotor>> mine_;
  engine::Ref<Actor> actor_;
  engine::Ref<PlayerInputReceiver> receiver_;
  ActionManager actionManager_;
  PlayerRestrict restrict_;
};

}  // namespace Korvane
