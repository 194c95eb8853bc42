#pragma once
// AISoldierMotor: the gameplay layer of a computer-driven soldier, the enemy soldier of the
// cooperative stages and the fill-in that takes an empty seat of a player-against-player
// match (a fill-in carries a player record and a FakePlayerInventory, an enemy a fixed
// characterWeapon; the operations that read isFakePlayer are the whole difference here).
//
// It holds the soldier's state: identity, weapon and grenade, aim target, the cover point it
// heads for and holds with the covering pose, the commander's intent flags, the melee and
// auto-direct target choice, the grenade throw, the shooting step of each physics step, and
// its part of the object's keyframes (AISoldierKeyframe) with the blending of received
// state on peers without authority. The animator layer above (AISoldierAnimator) overrides
// the permission checks (CanShoot, CanEnterCover, ...) and the covering-sync questions; the
// controller above that schedules the updates and calls HandleAimingAndShooting once per
// physics step.
//
// The soldier's action states (SoldierActionSMB) call Reload, BoltAction and ThrowGrenade on
// it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit.h"
#include "ai/fake_player.h"
#include "ai/line_of_sight_detector.h"
#include "ai/soldiers/soldier_keyframe.h"
#include "ai/soldiers/steady_covering_info.h"
#include "ai/ai_generic_weapon.h"
#include "character/animation/soldier_action_smb.h"
#include "character/player/cover_point_info.h"
#include "character/equipment/character_equipment_handler.h"
#include "character/player/player_weapon.h"
#include "combat/character_weapon.h"
#include "combat/detector.h"
#include "combat/melee_attack.h"
#include "engine/core/ref.h"
#include "engine/physics/character_controller.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "gameserver/replication/keyframe.h"


namespace Korvane {

class GrenadeItem;

class AISoldierMotor : public AIUnitMotor,
                       public QeSynchronization::IKeyframeSynchronization,
                       public ISoldierAction,
                       public ISteadyCoveringInfo,
                       public IMeleeAttackBehaviour,
                       public ICharacterWeaponOwner,
                       public IAfterSuccessfulShootingCallbackReceiver,
                       public IAIGunner {
  KORVANE_DECLARE_TYPE(AISoldierMotor, AIUnitMotor, "Korvane.AISoldierMotor")

 public:
  using CoveringState = Korvane::CoveringState;
  using AISoldierKeyframe = Korvane::AISoldierKeyframe;

  // ---- set on the object template
  std::uint8_t defaultCharacterType = 0;
  engine::Ref<Detector> characterDetector;
  int meleeAttackBlockLayer = 0;
  float maxAutoTargetingAngleLimit = 45;
  float autoTargetingRotateSpeed = 10;
  float aimablePointOffset = 1.5f;
  float crouchAimablePointOffset = 1;
  float maxSuspectedCoverPointsDistance = 2;
  engine::Ref<AIGenericWeapon> characterWeapon;
  // The grenade this soldier throws, named in the template by its item identifier (0: none,
  // it never throws; an identifier that names no grenade is reported at initialisation). A
  // fill-in without one takes its loadout's at set-up.
  std::uint32_t grenadeItemID = 0;
  const GrenadeItem* grenadeItem = nullptr;
  float coverCheckDistance = 1;
  float enterCoverDistance = 1;
  engine::Vector3 leftCoverEdgeAimingPositionOffset{-0.65f, 0, -0.3f};
  engine::Vector3 leftCoverEdgeAimingRotationOffset{0, 0, 0};
  engine::Vector3 rightCoverEdgeAimingPositionOffset{0.65f, 0, -0.3f};
  engine::Vector3 rightCoverEdgeAimingRotationOffset{0, 0, 0};
  float networkAimTargetLerpSmoothness = 1.5f;

  // ---- run-time state
  engine::Vector3 aimTarget{};
  engine::Vector3 coveringPositionValue{};
  engine::Vector3 coveringForwardValue{0, 0, 1};
  engine::Vector3 coverEdgeAimingPositionValue{};
  engine::Vector3 coverEdgeAimingForwardValue{0, 0, 1};
  engine::Vector3 coveringLocalFaceDirectionValue{0, 0, 1};
  bool reachedLeftCoverEdgeValue = false;
  bool reachedRightCoverEdgeValue = false;
  bool crouchCoveringValue = false;
  // Melee and auto-direct target choice, read by the animator layer's rotation.
  IDamageReceiver* meleeTarget = nullptr;
  engine::Vector3 originalDirectionToMeleeTarget{};
  bool allowAutoMeleeTargeting = false;
  IUnitTarget* autoDirectTarget = nullptr;
  engine::Vector3 originalDirectionToAutoDirectTarget{};
  bool allowAutoDirectTargeting = false;
  bool shooting = false;
  bool shouldSyncShoot = false;
  // Intent, written by the commander and the controller, read by the animator layer.
  bool tryingToShoot = false;
  bool tryingToCoverRightEdgeShoot = false;
  bool tryingToCoverLeftEdgeShoot = false;
  bool tryingToReload = false;
  bool tryingToThrowGrenade = false;
  bool tryingToSprint = false;
  std::optional<engine::Vector3> tryingEvadeDirection;
  // Received state (peers without authority).
  engine::Vector3 syncFaceDirection{0, 0, 1};
  engine::Vector3 syncLocalAimTarget{};
  bool syncIsShooting = false;
  engine::Vector3 syncCoveringPosition{};
  engine::Vector3 syncCoveringForward{0, 0, 1};
  engine::Vector3 syncCoverEdgeAimingPosition{};
  engine::Vector3 syncCoverEdgeAimingForward{0, 0, 1};
  std::uint64_t currentLocalKeyframeID = 0;
  bool syncAimTargetInitialized = false;
  bool syncCoveringInitialized = false;
  bool wasVisibleForSyncUpdateFaceDirectionAndAimTarget = false;

  AISoldierMotor() = default;

  // ---- identity
  bool isFakePlayer() const { return playerRecord() != nullptr; }
  std::uint8_t characterType() const;
  Relationship GetRelationship() const override;
  IUnitTarget* GetTarget() const override;
  bool IsObserved() const override;
  void SetVisibility(bool visible) override;
  const WeaponItem* GetCurrentWeaponItem() const override;
  const GrenadeItem* GetCurrentGrenadeItem() const override;
  engine::Vector3 GetAimTarget() const override { return aimTarget; }
  AITargetDetector* targetDetector() const { return targetDetector_.Get(); }
  LineOfSightDetector* lineOfSightDetector() const { return lineOfSightDetector_.Get(); }
  CharacterEquipmentHandler* characterEquipmentHandler() const { return equipmentHandler_.Get(); }
  FakePlayerInventory* fakePlayerInventory() const { return fakePlayerInventory_.Get(); }
  engine::CharacterController* characterController() const { return characterController_.Get(); }

  // ---- weapon
  // characterWeapon when set; else the gun the fill-in's inventory holds on the body; else none.
  virtual CharacterWeapon* currentWeapon() const;
  CharacterWeapon* GetCurrentWeapon() const override { return currentWeapon(); }
  virtual engine::Vector3 GetShootOrigin() const;
  virtual bool CanShoot(bool allowShootingWhenSprinting);
  virtual bool CanCoverShoot();
  virtual bool CanCoverEdgeShoot();
  virtual bool CanAimAtTarget() { return true; }
  virtual bool CanFaceToTarget() { return true; }
  virtual bool CanEnterCover();
  virtual bool CanExitCover() { return true; }
  virtual bool CanEvade() { return hasAuthority(); }
  virtual bool CanThrowGrenade();
  void AfterSuccessfulShooting() override;
  // Once per physics step (the controller calls it).
  void HandleAimingAndShooting(float stepTime);

  // ---- the gun's view of its soldier
  engine::Vector3 GetShootAimTarget() const override { return aimTarget; }
  bool HasShootingAuthority() const override { return const_cast<AISoldierMotor*>(this)->hasAuthority(); }
  IDamageReceiver* GetShooterReceiver() override { return this; }
  std::int8_t GetShooterTeamID() const override { return GetTeamID(); }

  // ---- action states
  void Reload() override;
  void BoltAction() override;
  void ThrowGrenade(engine::Vector3 throwGrenadeOriginOffset) override;

  // ---- melee and auto-direct targets
  void StartAutoMeleeTargeting() override { allowAutoMeleeTargeting = true; }
  void StopAutoMeleeTargeting() override { allowAutoMeleeTargeting = false; }
  void SetMeleeComboAvailable(bool) override {}
  void SelectMeleeAttackTarget(float detectionRadius, float meleeAttackAutoTargetingAngleLimit) override;
  void StartAutoTargeting() { allowAutoDirectTargeting = true; }
  void StopAutoTargeting() { allowAutoDirectTargeting = false; }
  void SelectAutoDirectTarget(float detectionRadius, float autoTargetingAngleLimit);

  // ---- facing and aiming
  void UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime);
  virtual void CorrectAimTarget(float /*deltaTime*/, engine::Vector3& /*aimTarget*/) {}
  virtual void UpdateFaceDirectionAndAimTarget(engine::Vector3 faceDirection, engine::Vector3 aimTarget,
                                               bool correction, float deltaTime);
  virtual void UpdateCoveringLocalFaceDirection();
  // Peers without authority: moves face and aim toward the received ones (the controller
  // calls it every update).
  void SyncUpdateFaceDirectionAndAimTarget(float deltaTime, bool isVisible);

  // ---- cover
  CoverPointInfo* targetCoverPointInfo() const { return targetCoverPoint_; }
  CoverPointInfo* currentCoverPointInfo() const { return currentCoverPoint_; }
  virtual void SetTargetCoverPoint(CoverPointInfo* point);
  void ApplyTargetCoverPoint();
  bool EnterCoverPoint();
  void ExitCoverPoint();
  bool TryEnterCoverEdgeAiming(bool right);
  // Cover judgement (soldier_cover_judgement.cpp). Safe: the line from the point's head to
  // the target's vision point is blocked on the vision obstacle layer. Valid: never the point
  // held now; with validForCoverShooting, a safe point with a low wall right in front from
  // which the soldier can shoot (standing up from a crouch point, from an edge of a standing
  // one, the left edge first).
  bool CheckForCoverPointSafty(engine::Vector3 targetVisionPoint, const CoverPointInfo& coverPointInfo) const;
  bool ValidateCoverPoint(bool validForCoverShooting, engine::Vector3 targetVisionPoint,
                          engine::Vector3 targetAimablePoint, CoverPointInfo* coverPointInfo) const;
  // Where a tracker believes this soldier is: its real position while the tracker sees it,
  // else the shooting spot of the nearest of at most 10 cover points around suspectedPos that
  // face the tracker and hide their head from it.
  engine::Vector3 GetPosition(IUnitTracker* tracker, engine::Vector3 suspectedPos) const override;
  using AIUnitMotor::GetPosition;
  // Cover points nearest first by their covering position's distance to suspectedPos.
  struct CoverPointInfosComparer {
    engine::Vector3 suspectedPos{};
    int Compare(const CoverPointInfo* x, const CoverPointInfo* y) const;
  };
  engine::Vector3 CoverPointHead(const CoverPointInfo& info) const;
  engine::Vector3 CoverEdgeSpot(const CoverPointInfo& info, bool right) const;

  // Peers without authority: moves the covering pose toward the received one (the animator
  // layer calls it).
  virtual void SynchronizeCoveringInfos(float deltaTime);
  virtual bool ShouldSynchronizeCoveringInfo() { return false; }
  virtual bool ShouldSynchronizeCoverEdgeAimingInfo() { return false; }

  // ---- ISteadyCoveringInfo
  engine::Vector3 coveringPosition() const override { return coveringPositionValue; }
  engine::Vector3 coveringForward() const override { return coveringForwardValue; }
  engine::Vector3 coverEdgeAimingPosition() const override { return coverEdgeAimingPositionValue; }
  engine::Vector3 coverEdgeAimingForward() const override { return coverEdgeAimingForwardValue; }
  engine::Vector3 coveringLocalFaceDirection() const override { return coveringLocalFaceDirectionValue; }
  bool reachedLeftCoverEdge() const override { return reachedLeftCoverEdgeValue; }
  bool reachedRightCoverEdge() const override { return reachedRightCoverEdgeValue; }
  bool crouchCovering() const override { return crouchCoveringValue; }

  // ---- keyframes
  QeSynchronization::Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override;
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* nextKeyframe,
                             float playbackTime, float deltaTime) override;
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}

  // ---- life
  void OnRespawn() override;

  static void DeclareFields(engine::Fields<AISoldierMotor>& f);

 protected:
  void Initialize() override;
  void Setup() override;
  void OnDestroy() override;
  // The keyframe handler's send interval (0.1 s without a handler).
  float SendInterval() const;

 private:
  void ReleaseTargetCoverPoint();

  engine::Ref<AITargetDetector> targetDetector_;
  engine::Ref<LineOfSightDetector> lineOfSightDetector_;
  engine::Ref<CharacterEquipmentHandler> equipmentHandler_;
  engine::Ref<FakePlayerInventory> fakePlayerInventory_;
  engine::Ref<engine::CharacterController> characterController_;
  mutable std::vector<CoverPointInfo*> sortedCoverPointInfos_;
  mutable CoverPointInfosComparer coverPointInfosComparer_;
  CoverPointInfo* targetCoverPoint_ = nullptr;
  CoverPointInfo* currentCoverPoint_ = nullptr;
  bool syncCoveringStarted_ = false;
};

}  // namespace Korvane
