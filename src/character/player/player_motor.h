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
// Aiming, grenades and melee, damage and death are further concerns of the same soldier,
// added by their own code; this class offers the hooks they override. Cover, vault and
// climb (player_cover.cpp, player_vault.cpp) are geometric queries that the animated
// layer's state machines call; keyframe replication (player_sync.cpp) carries the state
// that those layers read to the other processes.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "character/animation/soldier_interfaces.h"
#include "character/animation/vault_climb_control.h"
#include "character/player/action_manager.h"
#include "character/player/actor.h"
#include "character/player/cover_point_info.h"
#include "character/player/player_keyframe.h"
#include "character/player/player_record.h"
#include "character/player/player_input.h"
#include "character/player/player_weapon.h"
#include "character/player/unit.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace Korvane {

class PlayerCameraController;

// How often characters run their physics step on this process. The spawned game server
// fills it from its command line (-characterPhysicsFramerate) at start-up; elsewhere every
// step runs.
struct CharacterPhysicsSchedule {
  bool isSpawnedProcess = false;
  float characterPhysicsUpdateInterval = 1.0f / 30.0f;  // s; not positive or not finite: every step
  // The spacing of characters' animator updates on a spawned game server (s; not positive or
  // not finite: every frame).
  float characterUpdateInterval = 1.0f / 30.0f;
  // Whether steps are spaced by the interval rather than run every time.
  bool Throttled() const {
    return isSpawnedProcess && std::isfinite(characterPhysicsUpdateInterval) && characterPhysicsUpdateInterval > 0;
  }
  // Whether a character whose last physics step or animator update was at game time `last`
  // takes the next one now (always, outside a spawned game server).
  bool PhysicsDue(float last) const;
  bool AnimatorDue(float last) const;
  static CharacterPhysicsSchedule& Current();
};

class Player : public Unit {
  KORVANE_DECLARE_TYPE(Player, Unit, "Player")

 public:
  IPlayerProperties* playerProperties() const { return properties_; }
  int characterType() const { return properties_ ? properties_->soldierCharacterType() : 0; }
  std::int8_t GetTeamID() const override { return properties_ ? properties_->soldierTeamID() : 0; }
  std::string GetName() const override { return properties_ ? properties_->soldierName() : std::string(); }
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

class PlayerMotor : public Player,
                    public IAfterSuccessfulShootingCallbackReceiver,
                    public QeSynchronization::IKeyframeSynchronization,
                    public ISoldierMatchingInfo {
  KORVANE_DECLARE_TYPE(PlayerMotor, Player, "PlayerMotor")

 public:
  static constexpr float kObstacleSpread = 5;
  using PlayerKeyframe = Korvane::PlayerKeyframe;
  using CoveringState = Korvane::CoveringState;
  using MatchingState = Korvane::MatchingState;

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
  bool invelnerable = false;
  bool pendingToShoot = false;
  // A shot was fired since the last keyframe; the aim button was held in the last step.
  bool shouldSyncShoot = false, shouldSyncAim = false;
  // Aiming and shooting as last replicated, for a soldier this process has no authority over.
  bool syncIsAiming = false, syncIsShooting = false;
  float lastPhysicsUpdateTime = 0;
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
  // The soldier means to face `forward` made horizontal, and aims at `target` (moved by
  // CorrectAimTarget first when `correction`).
  virtual void UpdateFaceDirectionAndAimTarget(engine::Vector3 forward, engine::Vector3 target, bool correction,
                                               float deltaTime);
  // Where aim assistance may move the aim target of the local player (the animated layer's).
  virtual void CorrectAimTarget(engine::Vector3& /*aimTarget*/, float /*deltaTime*/) {}
  void UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime);
  // A stick value (x right, z forward) relative to `face` (horizontal, unit) in world space.
  static engine::Vector3 FaceRelativeToWorld(engine::Vector3 face, float x, float z);
  // Signed degrees about up from a frame's forward to `local` (a vector in that frame).
  static float YawToForward(engine::Vector3 local);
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

  // ---- cover (player_cover.cpp)
  // Positions are the feet; coveringForward points from the soldier into the wall, and the
  // wall's right is coveringForward turned +90 degrees about up.
  float aimablePointOffset = 1.5f;        // m: the point enemies aim at while standing
  float crouchAimablePointOffset = 1.0f;  // m: the same crouching in cover
  float wallOffset = 0.3f;                // m kept between the feet and the wall
  float edgeOffset = 0.495f;              // m from the cover point to where the wall's end is probed
  float edgeDetectionTolerance = 0.05f;
  float coverShootEdgeDetectionTolerance = 0.125f;
  float edgeDetectionToleranceWhenEnterCoverPoint = 0.2f;
  float minWallThickness = 0.05f;
  int additionalCheckForCoverRaysNumber = 3;
  float checkForCoverRayDeltaAngle = 15;  // degrees between search rays
  float checkForCoverOffset = 0.75f;      // m: height of the horizontal probes
  float checkForCrouchCoveringOffset = 1.3f;
  float coveringCheckGroundDistance = 1.5f;
  float checkDistance = 3.5f;
  float checkDistanceWhenCovering = 1.0f;
  int coverTrigger = 0;           // walls that give cover
  int coverBlock = 0;             // what blocks the body
  int coverEdgeAimingBlock = 0;   // what forbids leaning out at an edge
  int floorLayer = 0;
  float coverEdgePeekingPointCheckDistance = 3;
  float coverEdgePeekingPointMaxForwardDistance = 0.5f;
  // In the frame of coveringForward (x right, z into the wall); rotations are Euler degrees.
  engine::Vector3 leftCoverEdgeAimingPositionOffset{-0.65f, 0, -0.3f};
  engine::Vector3 leftCoverEdgeAimingRotationOffset{0, 0, 0};
  engine::Vector3 rightCoverEdgeAimingPositionOffset{0.65f, 0, -0.3f};
  engine::Vector3 rightCoverEdgeAimingRotationOffset{0, 0, 0};

  // The current cover point and the direction into its wall; where and facing which way the
  // soldier stands when it leans out at an edge. The animated layer reads them (and, for a
  // soldier without authority, SynchronizeCoveringInfos feeds them from keyframes).
  engine::Vector3 coveringPosition{}, coveringForward{};
  engine::Vector3 coverEdgeAimingPosition{}, coverEdgeAimingForward{};
  // faceDirection in the frame of coveringForward (z into the wall, x right).
  engine::Vector3 coveringLocalFaceDirection{};
  bool crouchCovering = false;  // the cover is a low wall
  bool preferCrouchCoverEdgeAiming = false;
  // Whether a side wall is within reach, and whether the wall ends, on each side; a side
  // with a wall never reports an edge.
  bool reachedLeftCoverWall = false, reachedRightCoverWall = false;
  bool reachedLeftCoverEdge = false, reachedRightCoverEdge = false;

  // A cover point ahead within checkDistance (the straight ray, then ±checkForCoverRayDeltaAngle
  // steps): sets coveringPosition, coveringForward and crouchCovering. False when none is
  // acceptable or when restrict() forbids that kind (the fields keep what was found).
  bool CheckForCoverPoint();
  // False when the nearest edge cover point on this wall line is a left edge.
  bool ShouldCoverFaceRight();
  // Slides the cover point along the wall. False when the wall is lost; a move that would
  // push the body into a blocker keeps the point and still reports true.
  bool CoveringMove(engine::Vector3 deltaPosition);
  bool CoveringMove(engine::Vector3 deltaPosition, bool isMovingRight);
  bool ReachedCoverWall(bool checkForRight);
  bool ReachedCoverEdge(bool checkForRight) { return ReachedCoverEdge(checkForRight, edgeDetectionTolerance); }
  bool ReachedCoverEdge(bool checkForRight, float tolerance);
  void UpdateWallEdgeReachingInfo();
  void ResetWallEdgeReachingInfo();
  // The stand point past the wall's end from which the soldier aims; on success moves the
  // cover point to that end and sets coverEdgeAimingPosition and coverEdgeAimingForward.
  bool CheckForCoverEdgeAimingPoint(bool checkForRight);
  virtual void UpdateCoveringLocalFaceDirection();
  // The sideways cover movement sent to the other processes (the animated layer's).
  virtual float GetCoverMovement() const { return 0; }
  // Cover points within this distance of the soldier count as occupied.
  float coverPointOccupationDistance() const;
  float maxSuspectedCoverPointsDistance = 4;  // m around a suspected position
  // The body position, and where a tracker believes the soldier is: the body position when
  // it sees the soldier (or forceExact); else the nearest baked cover point around the
  // suspected position that hides the soldier from it, or the body position with none.
  engine::Vector3 GetPosition() const override { return BodyPosition(); }
  engine::Vector3 GetPosition(IUnitTracker* tracker, bool forceExact) const override;
  engine::Vector3 GetPosition(IUnitTracker* tracker, engine::Vector3 suspectedPos) const override;

  // ---- vault and climb (player_vault.cpp)
  // The point in front of the obstacle, the direction across it, its top and the landing
  // point of the last vault or climb found.
  engine::Vector3 vaultingPosition{}, vaultingForward{}, vaultingRoof{}, vaultingDestination{};
  engine::Vector3 climbingPosition{}, climbingForward{}, climbingRoof{}, climbingDestination{};

  bool CheckForVaulting(engine::Vector3 checkDirection, const VaultControl& vaultControl);
  bool CheckForVaulting(const VaultControl& vaultControl, engine::Vector3 checkPosition,
                        engine::Vector3 checkDirection, engine::Vector3 hitPoint);
  bool CheckForClimbing(engine::Vector3 checkDirection, const ClimbControl& climbControl);
  bool CheckForClimbing(const ClimbControl& climbControl, engine::Vector3 checkPosition,
                        engine::Vector3 checkDirection, engine::Vector3 hitPoint);
  // A vault or climb starts: the next matchingID, 1 to 255 and round again, never 0.
  virtual void OnStartMatching();
  std::uint8_t matchingID() const override { return matchingID_; }
  void SetMatchingID(std::uint8_t id) { matchingID_ = id; }

  // ---- keyframe replication (player_sync.cpp)
  // What the owner's animated layer says it is doing; the values here are those of a
  // soldier that does none of it.
  virtual bool ShouldSynchronizeCoveringInfo() { return false; }
  virtual bool ShouldSynchronizeCoverEdgeAimingInfo() { return false; }
  virtual bool ShouldSynchronizeVaultingInfo() { return false; }
  virtual bool IsVaultingMatchingEnded() { return true; }
  virtual bool ShouldSynchronizeClimbingInfo() { return false; }
  virtual bool IsClimbingMatchingEnded() { return true; }
  virtual bool ShouldSynchronizeMeleeAttackingInfo() { return false; }
  virtual bool ShouldSynchronizeEvadeAngle(float& evadeAngle) {
    evadeAngle = 0;
    return false;
  }
  bool ShouldSynchronizeEvadeAngle() {
    float angle = 0;
    return ShouldSynchronizeEvadeAngle(angle);
  }

  // The replicated copies, taken over from each keyframe once (ApplyKeyframePlayback).
  float networkAimTargetLerpSmoothness = 1.5f;
  bool syncInitialized = false;           // a keyframe has been taken over
  bool syncRotationInitialized = false;   // the body was snapped to syncFaceDirection
  bool syncAimTargetInitialized = false;  // face and aim snapped since visible or respawned
  bool syncCoveringInitialized = false;   // the cover point was snapped once
  bool wasVisibleForSyncUpdateFaceDirectionAndAimTarget = false;
  engine::Vector3 syncFaceDirection{0, 0, 1};
  engine::Vector3 syncLocalAimTarget{};  // in the face frame, 20 m out
  bool syncIsDead = false, syncIsMeleeAttacking = false, syncIsEvading = false;
  engine::Vector3 syncCoveringPosition{}, syncCoveringForward{};
  engine::Vector3 syncCoverEdgeAimingPosition{}, syncCoverEdgeAimingForward{};
  float syncCoverMovement = 0;
  engine::Vector3 syncVaultingDestination{}, syncVaultingRoof{}, syncVaultingForward{};
  engine::Vector3 syncClimbingDestination{}, syncClimbingRoof{}, syncClimbingForward{};
  engine::Quaternion syncMeleeAttackRotation = engine::Quaternion::identity;
  float syncEvadeAngle = 0;
  std::uint64_t currentLocalKeyframeID = 0;
  bool syncIsMatching() const override { return syncIsMatching_; }
  bool syncIsMatchingEnded() const override { return syncIsMatchingEnded_; }
  std::uint8_t syncMatchingID() const override { return syncMatchingID_; }
  void SetSyncMatching(bool isMatching, bool isMatchingEnded, std::uint8_t id) {
    syncIsMatching_ = isMatching;
    syncIsMatchingEnded_ = isMatchingEnded;
    syncMatchingID_ = id;
  }
  void SynchronizeMatchingID() override { matchingID_ = syncMatchingID_; }

  QeSynchronization::KeyframeSynchronizationHandler* synchronizationHandler() const { return handler_.Get(); }
  QeSynchronization::Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override;
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* nextKeyframe,
                             float playbackTime, float deltaTime) override;
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}
  // Observer, after the animator each frame while alive: snaps, then smooths face and aim.
  void SyncUpdateFaceDirectionAndAimTarget(float deltaTime, bool isVisible);
  virtual void SynchronizeCoveringInfos(float deltaTime);
  virtual void SynchronizeVaultingInfos();
  virtual void SynchronizeClimbingInfos();
  // The fraction of one send interval since the handler's last sync, in [0, 1].
  float GetInterpolationToNextSync() const;

  void Initialize() override;
  void Setup() override;

  // The tuning the soldier's template sets.
  static void DeclareFields(engine::Fields<PlayerMotor>& f);

 protected:
  void OnDestroy() override;
  void OnApplicationQuit() override;

 private:
  static inline engine::WorldLocal<engine::Ref<PlayerMotor>> mine_;
  engine::Ref<Actor> actor_;
  engine::Ref<PlayerInputReceiver> receiver_;
  ActionManager actionManager_;
  PlayerRestrict restrict_;
  engine::Ref<QeSynchronization::KeyframeSynchronizationHandler> handler_;
  std::uint8_t matchingID_ = 0;
  bool syncIsMatching_ = false, syncIsMatchingEnded_ = false;
  std::uint8_t syncMatchingID_ = 0;
  std::vector<CoverPointInfo> coverPoints_;                    // reused by each facing search
  mutable std::vector<CoverPointInfo> sortedCoverPointInfos_;  // reused by each tracker's search

  // The body capsule's end-sphere centres standing at `at`; the lower one raised by the
  // controller's step offset when `raised`.
  void BodyCapsule(engine::Vector3 at, bool raised, engine::Vector3& lower, engine::Vector3& upper) const;
  float BodyRadius() const;
  engine::Vector3 BodyPosition() const;
  const engine::Collider* BodyCollider() const;
  // Whether the body capsule at the body, swept along `offset`, meets `mask`.
  bool BodySweepHits(engine::Vector3 from, engine::Vector3 offset, float radius, int mask) const;
};

}  // namespace Korvane
