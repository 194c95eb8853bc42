/*
 * Two families of targets share TutorialTarget: damage takers, whose common base refuses every
 * kind of hit until a subclass overrides one, and the look target, which polls the camera each
 * physics step. The manager keeps them in typed lists per step and turns them on or off through
 * the virtual Activate. Progress travels the other way: targets record it in their own public
 * flags and counters, and the manager offers const queries over its lists. What the scene sets up
 * is named in the DeclareFields tables; progress stays out of them.
 */
#pragma once
// The training match's practice targets and destination markers. TutorialManager is the
// scene's registry: it stands up exactly the targets and markers of the current step and
// answers the rule's exit tests. The attack targets are damage receivers that never die and
// never lose health: they count the hits that qualify, lie down once done and switch their
// label off. A look target is done once the camera's sight ray meets it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "combat/damage_interfaces.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "foundation/singleton.h"

namespace Korvane {

// A road block of the scene: its objects go on and off together.
struct RoadBlocker {
  std::vector<engine::Ref<engine::GameObject>> blockers;
  void Enable(bool value);

  // The quoted name is separate from the member's C++ name, so renaming the member alone leaves
  // the name the field is declared under unchanged.
  static void DeclareFields(engine::Fields<RoadBlocker>& f) { f.Field("blockers", &RoadBlocker::blockers); }
};

class TutorialTarget : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TutorialTarget, engine::Behaviour, "Korvane.TutorialTarget")

 public:
  engine::Ref<engine::GameObject> activeLabel;
  // Virtual because calls come through base references too: TutorialManager::tutorialTargets holds
  // plain TutorialTarget entries, and each must run its own subclass's version.
  virtual void Activate(bool value);

  static void DeclareFields(engine::Fields<TutorialTarget>& f) { f.Field("activeLabel", &TutorialTarget::activeLabel); }
};

// What every damage-taking target answers the same way.
class TutorialDamageTargetBase : public TutorialTarget, public IDamageReceiver, public IDamageable {
  KORVANE_DECLARE_TYPE(TutorialDamageTargetBase, TutorialTarget, "Korvane.TutorialDamageTargetBase")

 public:
  // Run state shared by the four damage targets; it starts false and is in no DeclareFields table,
  // unlike the hit thresholds.
  bool isDamaged = false;

  std::int32_t GetDamageReceivingPveLevel() const override { return 0; }
  UnitType GetUnitType() const override { return UnitType::Trash; }
  engine::Vector3 GetPosition() const override;
  // No Health object stands behind a target, so code that goes from a receiver to its health gets
  // null here and has to test for it.
  Health* GetHealthComp() override { return nullptr; }
  std::uint8_t GetLifeId() const override { return 0; }
  bool TakeDamage(float, IDamageDealer*) override { return false; }
  // Drops the third argument and forwards to the virtual two-argument form, so a subclass
  // overrides just that one: a call with 25, a dealer and 3 on a TutorialShootTarget runs its
  // TakeDamage(25, dealer). The override hides this overload for calls made through the subclass
  // type; calls through the interface still find it.
  bool TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t) override { return TakeDamage(damage, dealer); }
  // The refusals here are the default for each kind of hit. TutorialShootTarget leaves this one as
  // it is, which is why a grenade does nothing to it.
  bool TakeExplosionDamage(float, IDamageDealer*) override { return false; }
  bool TakeMeleeDamage(float, DamageLevel, IDamageDealer*) override { return false; }
  bool TakeRegionalDamage(float, IDamageDealer*) override { return false; }
  // Stays false even when isDamaged is set, so a target that lies down still counts as alive to
  // whoever asks.
  bool IsDead() const override { return false; }
  engine::NetworkIdentity* networkIdentity() override { return networkIdentity_.Get(); }
  bool IsPlayer() const override { return false; }
  std::int8_t GetTeamID() const override { return 0; }
  // The accessor is const but hands out a mutable receiver, and the target is its own receiver,
  // hence the cast.
  IDamageReceiver* GetDamageReceiver() const override { return const_cast<TutorialDamageTargetBase*>(this); }
  // Whatever a weapon would deal, a target takes one.
  float AdjustDamage(float /*damage*/) const { return 1; }

 protected:
  // Three subclasses override this, while TutorialMeleeAttackTarget gets this version directly. An
  // override replaces it, so setup shared by all the kinds is lost in a subclass whose override
  // doesn't call it.
  void Awake() override;
  // Binds the hit colliders below the target to it, so that shots reach it.
  void SetupBodyParts();
  // "IsDown" on the target's own animator: an inactive target lies down.
  void SetDown(bool down);

 private:
  // Private: subclasses and callers reach it through networkIdentity(), which passes on whatever
  // Get() gives, null included.
  engine::Ref<engine::NetworkIdentity> networkIdentity_;
};

// Counts shots when isShootTarget, takes explosions when isGrenadeAttackTarget.
class TutorialAttackTarget : public TutorialDamageTargetBase {
  KORVANE_DECLARE_TYPE(TutorialAttackTarget, TutorialDamageTargetBase, "Korvane.TutorialAttackTarget")

 public:
  // The two flags are independent, so one target can take shots, explosions, both or neither. That
  // lets the manager use this class for its shoot, grenade and both cover lists.
  bool isShootTarget = false;
  bool isGrenadeAttackTarget = false;
  // Measured in hits, not health: AdjustDamage turns 5 and 80 alike into 1, so a threshold of 3
  // doesn't depend on the weapon.
  std::int32_t hitThresholdToBeDamaged = 3;
  std::int32_t hitted = 0;

  void Activate(bool value) override;
  bool TakeDamage(float damage, IDamageDealer* dealer) override;
  bool TakeExplosionDamage(float damage, IDamageDealer* dealer) override;

  // Lists this class's own settings only: activeLabel is in TutorialTarget's table, and hitted is
  // left out as run state.
  static void DeclareFields(engine::Fields<TutorialAttackTarget>& f) {
    f.Field("isShootTarget", &TutorialAttackTarget::isShootTarget)
        .Field("isGrenadeAttackTarget", &TutorialAttackTarget::isGrenadeAttackTarget)
        .Field("hitThresholdToBeDamaged", &TutorialAttackTarget::hitThresholdToBeDamaged);
  }

 protected:
  void Awake() override;
};

// Counts every shot; explosions never.
class TutorialShootTarget : public TutorialDamageTargetBase {
  KORVANE_DECLARE_TYPE(TutorialShootTarget, TutorialDamageTargetBase, "Korvane.TutorialShootTarget")

 public:
  // A separate member from the one in TutorialAttackTarget, since the classes are siblings:
  // changing this default leaves the other at 3.
  std::int32_t hitThresholdToBeDamaged = 3;
  std::int32_t hitted = 0;

  void Activate(bool value) override;
  bool TakeDamage(float damage, IDamageDealer* dealer) override;

  static void DeclareFields(engine::Fields<TutorialShootTarget>& f) {
    f.Field("hitThresholdToBeDamaged", &TutorialShootTarget::hitThresholdToBeDamaged);
  }

 protected:
  void Awake() override;
};

// Falls to the first explosion; shots never count.
class TutorialGrenadeAttackTarget : public TutorialDamageTargetBase {
  KORVANE_DECLARE_TYPE(TutorialGrenadeAttackTarget, TutorialDamageTargetBase, "Korvane.TutorialGrenadeAttackTarget")

 public:
  void Activate(bool value) override;
  // The sole damage override here, and with no threshold or counter beside it, as one explosion is
  // enough.
  bool TakeExplosionDamage(float damage, IDamageDealer* dealer) override;

 protected:
  void Awake() override;
};

// Falls to the first melee strike; found through IDamageable, without body parts or animator.
class TutorialMeleeAttackTarget : public TutorialDamageTargetBase {
  KORVANE_DECLARE_TYPE(TutorialMeleeAttackTarget, TutorialDamageTargetBase, "Korvane.TutorialMeleeAttackTarget")

 public:
  void Activate(bool value) override;
  bool TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) override;
};

// Takes no part in the damage interfaces: its progress comes from polling, not from a hit reported
// to it.
class TutorialLookTarget : public TutorialTarget {
  KORVANE_DECLARE_TYPE(TutorialLookTarget, TutorialTarget, "Korvane.TutorialLookTarget")

 public:
  bool keepChecking = false;
  float checkDistance = 50;
  // All bits set, which is -1 as an int: as a layer mask it leaves no layer out.
  int checkLayer = ~0;
  // This flag and the next are run state and stay out of the table below, unlike the three
  // settings above.
  bool isLooked = false;
  bool isBeingLooking = false;

  void Activate(bool value) override;
  // One sight test from the local camera (each physics step runs it).
  void CheckLook();

  static void DeclareFields(engine::Fields<TutorialLookTarget>& f) {
    f.Field("keepChecking", &TutorialLookTarget::keepChecking)
        .Field("checkDistance", &TutorialLookTarget::checkDistance)
        .Field("checkLayer", &TutorialLookTarget::checkLayer);
  }

 protected:
  // A glance that starts and ends between two physics steps goes unseen.
  void FixedUpdate() override { CheckLook(); }
};

class TutorialManager : public Singleton<TutorialManager> {
  // The base named here is engine::Behaviour, although the C++ base is the Singleton template.
  KORVANE_DECLARE_TYPE(TutorialManager, engine::Behaviour, "Korvane.TutorialManager")

 public:
  std::vector<engine::Ref<TutorialLookTarget>> lookTargets;
  float leastMoveDistance = 0.5f;
  // The marker and the place are separate references: this is an object that can be shown or
  // hidden, moveDestination a transform whose position can be measured. The melee step is split
  // the same way.
  engine::Ref<engine::GameObject> moveToDestinationPoint;
  engine::Ref<engine::Transform> moveDestination;
  float leastDistanceToDestination = 1.5f;
  // Holds TutorialAttackTarget, so a TutorialShootTarget, a sibling class, can't be entered here.
  std::vector<engine::Ref<TutorialAttackTarget>> shootTargets;
  engine::Ref<engine::GameObject> meleeAttackPoint;
  engine::Ref<engine::Transform> meleeAttackDestination;
  std::vector<engine::Ref<TutorialMeleeAttackTarget>> meleeAttackTargets;
  engine::Ref<engine::GameObject> throwGrenadePoint;
  std::vector<engine::Ref<TutorialAttackTarget>> grenadeAttackTargets;
  engine::Ref<engine::GameObject> coverPoint;
  engine::Ref<engine::GameObject> coverable;
  std::vector<engine::Ref<TutorialAttackTarget>> coverAttackTargets;
  engine::Ref<engine::GameObject> crouchCoverPoint;
  engine::Ref<engine::GameObject> crouchCoverable;
  std::vector<engine::Ref<TutorialAttackTarget>> crouchCoverAttackTargets;
  std::vector<RoadBlocker> blockers;
  // Optional so that no start taken yet differs from a start at the origin. It begins empty, and
  // IsMoved is const and can't fill it, so StartDetectingMove belongs before it.
  std::optional<engine::Vector3> startPosition;
  // Typed by the base so that look and damage targets fit in one list. Neither this list nor
  // points is in DeclareFields: both are empty until code fills them.
  std::vector<engine::Ref<TutorialTarget>> tutorialTargets;
  std::vector<engine::Ref<engine::GameObject>> points;

  void DeactivateAllTutorialTargets();
  void DisableAllPoints();
  // A template because vectors of Ref to different target types are unrelated types, even when the
  // targets share a base. Null entries are skipped, and an empty list does nothing.
  template <class T>
  static void ActivateTutorialTargets(const std::vector<engine::Ref<T>>& targets, bool value) {
    for (const auto& target : targets)
      if (T* t = target.Get()) t->Activate(value);
  }

  void SwitchToLookAroundState();
  void SwitchToMoveToDestinationState();
  void SwitchToShootState();
  void SwitchToMoveToMeleeAttackDestinationState();
  void SwitchToMoveToMeleeAttackState();
  void SwitchToThrowGrenadeState();
  void SwitchToSprintState();
  void SwitchToCoverState();
  void SwitchToCrouchCoverState();
  // Bit 0: shots count; bit 1: explosions count.
  void ActivateTutorialCoverShootTargets(int flags);
  // Same bits as for the cover targets: 1 is shots, 2 explosions, 3 both and 0 neither.
  void ActivateTutorialCrouchCoverShootTargets(int flags);

  bool AreAllLookTargetsLooked() const;
  bool AreAllShootTargetsDamaged() const;
  bool AreAllMeleeAttackTargetsDamaged() const;
  bool AreAllGrenadeAttackTargetsDamaged() const;
  bool AreAllCoverTargetsDamaged() const;
  bool AreAllCrouchCoverTargetsDamaged() const;

  void StartDetectingMove();
  bool IsMoved() const;
  bool IsMovedToDestination() const;
  bool IsMovedToMeleeAttackDestination() const;
  // The entry's position in blockers is its key, so reordering that list in the scene changes
  // which block an index names.
  void SetRoadBlocker(int openIndex);

  static void DeclareFields(engine::Fields<TutorialManager>& f) {
    f.Field("lookTargets", &TutorialManager::lookTargets)
        .Field("leastMoveDistance", &TutorialManager::leastMoveDistance)
        .Field("moveToDestinationPoint", &TutorialManager::moveToDestinationPoint)
        .Field("moveDestination", &TutorialManager::moveDestination)
        .Field("leastDistanceToDestination", &TutorialManager::leastDistanceToDestination)
        .Field("shootTargets", &TutorialManager::shootTargets)
        .Field("meleeAttackPoint", &TutorialManager::meleeAttackPoint)
        .Field("meleeAttackDestination", &TutorialManager::meleeAttackDestination)
        .Field("meleeAttackTargets", &TutorialManager::meleeAttackTargets)
        .Field("throwGrenadePoint", &TutorialManager::throwGrenadePoint)
        .Field("grenadeAttackTargets", &TutorialManager::grenadeAttackTargets)
        .Field("coverPoint", &TutorialManager::coverPoint)
        .Field("coverable", &TutorialManager::coverable)
        .Field("coverAttackTargets", &TutorialManager::coverAttackTargets)
        .Field("crouchCoverPoint", &TutorialManager::crouchCoverPoint)
        .Field("crouchCoverable", &TutorialManager::crouchCoverable)
        .Field("crouchCoverAttackTargets", &TutorialManager::crouchCoverAttackTargets)
        .Field("blockers", &TutorialManager::blockers);
  }

 protected:
  void Awake() override;

 private:
  // The list's array lives only as long as the call, so the pointers may be used here but the list
  // itself must not be kept.
  void SwitchTo(std::initializer_list<engine::GameObject*> shown);
  bool IsWithinDestination(const engine::Transform* destination) const;
};

}  // namespace Korvane
