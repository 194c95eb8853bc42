#pragma once
// ZombieMotor: the zombie's own layer of the computer-driven unit stack (AIUnitMotor >
// ZombieMotor > ZombieAnimator > ZombieController). It chooses the target of a melee swing
// among the colliders its detector lists and the target of an auto-directed animation, turns
// the body by yaw steps, forwards the special attacks that animation states fire to the
// object's special-attack handler (when it has one), and replicates the zombie's face
// direction, death and, in some states, its body yaw as one keyframe (zombie_keyframe.h),
// which peers without authority play back. Its name as a unit is "Zombie" and it is always an
// enemy. The jump attack is left to the layers above. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit.h"
#include "ai/line_of_sight_detector.h"
#include "ai/monsters/zombie_keyframe.h"
#include "combat/detector.h"
#include "combat/melee_attack.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/physics/character_controller.h"
#include "gameserver/replication/keyframe.h"

namespace Korvane {

// The special attacks an animation state may ask of its unit.
class ISpecialAttackBehaviour {
 public:
  virtual ~ISpecialAttackBehaviour() = default;
  virtual void DropDOT(int identifier) = 0;
  virtual void TeleportToTarget(int identifier) = 0;
  virtual void ThrowGrenade(int identifier) = 0;
  virtual bool JumpAttack(int identifier) = 0;
  virtual void SpawnUnit(int identifier) = 0;
  virtual void Dead() = 0;
};

// What executes the special attacks on a unit's object; a zombie without one ignores them.
class ISpecialAttackHandler {
 public:
  virtual ~ISpecialAttackHandler() = default;
  virtual void DropDOT(int identifier) = 0;
  virtual void TeleportToTarget(int identifier) = 0;
  virtual void ThrowGrenade(int identifier) = 0;
  virtual void SpawnUnit(int identifier) = 0;
};

// Animations that turn the body toward a chosen target while they play.
class IAutoDirectBehaviour {
 public:
  virtual ~IAutoDirectBehaviour() = default;
  virtual void StartAutoTargeting() = 0;
  virtual void StopAutoTargeting() = 0;
  virtual void SelectAutoDirectTarget(float detectionRadius, float autoTargetingAngleLimit) = 0;
};

class ZombieMotor : public AIUnitMotor,
                    public IMeleeAttackBehaviour,
                    public IAutoDirectBehaviour,
                    public ISpecialAttackBehaviour,
                    public QeSynchronization::IKeyframeSynchronization {
  KORVANE_DECLARE_TYPE(ZombieMotor, AIUnitMotor, "Korvane.ZombieMotor")

 public:
  using ZombieKeyframe = Korvane::ZombieKeyframe;

  // ---- set on the object template
  float meleeAttackDetectionRadiusMultiplier = 1;
  float aimablePointOffset = 1.5f;
  engine::Ref<AITargetDetector> targetDetector;  // the object's own when unset
  engine::Ref<Detector> characterDetector;
  int meleeAttackBlockLayer = 0;
  float maxAutoTargetingAngleLimit = 45;
  float autoTargetingRotateSpeed = 10;
  float rotationSyncSpeed = 7;
  float networkFaceDirectionLerpSmoothness = 1.5f;

  // ---- run-time state
  IDamageReceiver* meleeTarget = nullptr;
  engine::Vector3 originalDirectionToMeleeTarget{};
  bool allowAutoMeleeTargeting = false;
  bool canMeleeCombo = false;
  IUnitTarget* autoDirectTarget = nullptr;
  engine::Vector3 originalDirectionToAutoDirectTarget{};
  bool allowAutoDirectTargeting = false;
  bool tryingToSprint = false;
  std::optional<engine::Quaternion> syncRotation;
  engine::Vector3 syncFaceDirection{};
  bool appliedPositionSynchronization = false;
  std::uint64_t currentLocalKeyframeID = 0;
  bool syncFaceDirectionInitialized = false;

  engine::CharacterController* characterController() const { return characterController_.Get(); }
  LineOfSightDetector* lineOfSightDetector() const { return lineOfSightDetector_.Get(); }
  // The object's special-attack handler, or null.
  ISpecialAttackHandler* specialAttackHandler() const;

  // ---- identity
  std::string GetName() const override { return "Zombie"; }
  IUnitTarget* GetTarget() const override;
  Relationship GetRelationship() const override { return Relationship::Enemy; }
  bool IsObserved() const override;

  // ---- melee and auto-direct targets
  void StartAutoMeleeTargeting() override { allowAutoMeleeTargeting = true; }
  void StopAutoMeleeTargeting() override { allowAutoMeleeTargeting = false; }
  void SetMeleeComboAvailable(bool enable) override { canMeleeCombo = enable; }
  void SelectMeleeAttackTarget(float detectionRadius, float meleeAttackAutoTargetingAngleLimit) override;
  void StartAutoTargeting() override { allowAutoDirectTargeting = true; }
  void StopAutoTargeting() override { allowAutoDirectTargeting = false; }
  void SelectAutoDirectTarget(float detectionRadius, float autoTargetingAngleLimit) override;

  // ---- special attacks
  void DropDOT(int identifier) override;
  void TeleportToTarget(int identifier) override;
  void ThrowGrenade(int identifier) override;
  bool JumpAttack(int identifier) override = 0;
  // Where the process is the server: the unit dies (once, with no killer), then its object
  // is removed on every peer.
  void Dead() override;
  void SpawnUnit(int identifier) override;

  // ---- replicated state
  virtual void ApplyPositionSynchronization();
  virtual bool ShouldSynchronizeRotation() { return false; }
  QeSynchronization::Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override;
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* nextKeyframe,
                             float playbackTime, float deltaTime) override;
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}

  // ---- turning (the layers above call these)
  // The body becomes a pure yaw of its yaw plus GetNextAngle's step.
  void UpdateRotation(float angleToForward, float rotateSpeed, float maxAngleToForward, float deltaTime);
  // Toward the replicated body yaw, while one is present.
  void SyncRotation(float deltaTime);
  // Peers without authority: the face direction toward the replicated one.
  void SyncUpdateFaceDirection(float deltaTime);
  // The keyframe handler's send interval (0.1 s without a handler).
  float SendInterval() const;

  static void DeclareFields(engine::Fields<ZombieMotor>& f);

 protected:
  ZombieMotor() = default;
  void Initialize() override;

 private:
  engine::Ref<engine::CharacterController> characterController_;
  engine::Ref<LineOfSightDetector> lineOfSightDetector_;
};

}  // namespace Korvane
