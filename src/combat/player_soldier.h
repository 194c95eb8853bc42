#pragma once
// PlayerSoldier: the player soldier as the combat code completes it. It is the soldier's
// damage dealer and receiver, carries out the soldier actions the animated layer starts
// (grenade release, reload, bolt action, weapon switch), chooses and follows melee targets,
// and turns the health's decisions into the body's state: dead or alive, ragdoll or
// animated, where it stands after a respawn.
//
// The life identifier (`PlayerMotor::life`) is the soldier's own count of its lives: empty
// until the local player's first respawn (the health's identifier answers meanwhile), then
// one up per respawn, wrapping. A soldier of another process dies when its replicated health
// reaches zero (or the death notice arrives, whichever is first) and respawns only once a
// keyframe says it is alive and its health carries a new life identifier.
//
// The ragdoll and the dropped ammunition are other code's: the soldier reaches them through
// the two small interfaces below.

#include <cstdint>
#include <optional>

#include "character/animation/respawn_callbacks.h"
#include "character/equipment/player_inventory.h"
#include "character/player/player_animator.h"
#include "combat/damage_interfaces.h"
#include "combat/player_health.h"
#include "combat/detector.h"
#include "combat/melee_attack.h"
#include "engine/core/world_local.h"
#include "engine/math/quaternion.h"

namespace Korvane {

// The soldier's ragdoll (on the soldier's object).
class ISoldierRagdoll {
 public:
  virtual ~ISoldierRagdoll() = default;
  virtual bool IsRagdolled() const = 0;
  virtual void SwitchToRagdolledState() = 0;
  // Every ragdoll body takes the impulse.
  virtual void SwitchToRagdolledState(engine::Vector3 impulse) = 0;
  virtual void SwitchToAnimatedState() = 0;
  // Ragdolled: the animated rig follows the bodies; else the bodies take the animated pose.
  virtual void UpdateRagdoll() = 0;
};

// The match's dropped ammunition (its manager fills the world's slot).
class IDroppedAmmo {
 public:
  virtual ~IDroppedAmmo() = default;
  virtual void RequestDropAmmo(engine::Vector3 position, std::int8_t observableTeam, int primaryClipAmount,
                               int secondaryClipAmount, int grenadeAmount) = 0;
};
void SetDroppedAmmo(IDroppedAmmo* droppedAmmo);
// Named apart from the match's pack class, which code joining the two sees beside it.
IDroppedAmmo* InstalledDroppedAmmo();

class PlayerSoldier : public PlayerAnimator,
                      public IDamageDealer,
                      public IDamageReceiver,
                      public IMeleeAttackBehaviour,
                      public IRespawnCallbackReceiver,
                      public IRespawnLateCallbackReceiver {
  KORVANE_DECLARE_TYPE(PlayerSoldier, PlayerAnimator, "Korvane.PlayerSoldier")

 public:
  // ---- set on the template
  engine::Ref<Detector> detector;
  int meleeAttackBlockLayer = 0;
  float maxAutoTargetingAngleLimit = 45;
  float autoTargetingRotateSpeed = 10;

  // ---- melee targeting
  IDamageReceiver* meleeTarget() const { return meleeTarget_.Get(); }
  engine::Vector3 originalDirectionToMeleeTarget{0, 0, 0};
  bool allowAutoTargeting = false;

  // ---- life
  engine::Vector3 respawnPosition{0, 0, 0};
  engine::Quaternion respawnRotation = engine::Quaternion::identity;
  engine::Vector3 weaponDropPosition{0, 0, 0};
  bool ragdollUpdatePended = false;
  bool weaponDropped() const { return IsRagdolled(); }

  PlayerHealth* playerHealth() const { return health_.Get(); }
  PlayerInventory* playerInventory() const { return inventory_.Get(); }
  ISoldierRagdoll* ragdoll() const { return ragdoll_.Get(); }

  // ---- the soldier actions
  // The action states call these at their trigger times.
  void ThrowGrenade(engine::Vector3 throwGrenadeOriginOffset) override;
  virtual bool CanThrowGrenade();
  void Reload() override;
  void BoltAction() override;
  void ApplyWeaponSwitch() override;

  // ---- melee (the melee state's receiver)
  void SelectMeleeAttackTarget(float detectionRadius, float angleLimit) override;
  void StartAutoMeleeTargeting() override;
  void StopAutoMeleeTargeting() override { allowAutoTargeting = false; }
  void SetMeleeComboAvailable(bool enable) override { canMeleeCombo = enable; }

  // ---- damage entry: false when refused (invulnerable, or the match is past playing)
  bool TakeDamage(float damage, IDamageDealer* dealer) override;
  bool TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) override;
  bool TakeExplosionDamage(float damage, IDamageDealer* dealer) override;
  bool TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) override;
  // Forwards the damage like the others but answers false.
  bool TakeRegionalDamage(float damage, IDamageDealer* dealer) override;
  void PredictTakeDamage(IDamageDealer* dealer) override;
  void PredictTakeDamage(IDamageDealer* dealer, std::uint8_t bodyPart) override;
  void PredictTakeMeleeDamage(IDamageDealer* dealer) override;
  std::uint8_t GetLifeId() const override;

  // ---- death, ragdoll, respawn
  void Die();
  virtual void Die(IDamageDealer* killer, std::optional<KillInfo> killInfo, std::uint32_t deathCount);
  void OnDie(IDamageDealer* killer, std::uint32_t deathCount) override;
  void SwitchToRagdolledState() { SwitchToRagdolledState(nullptr, std::nullopt); }
  virtual void SwitchToRagdolledState(IDamageDealer* killer, std::optional<KillInfo> killInfo);
  virtual void SwitchToAnimatedState();
  bool IsRagdolled() const override;
  void RequestRespawn();
  void ResponseRespawn(engine::Vector3 position, engine::Quaternion rotation);
  void Respawn();
  void OnRespawn() override;
  void OnRespawnLate() override;
  void TeleportTo(engine::Vector3 position, engine::Quaternion rotation) override;
  void FixedUpdateRagdoll() override;
  void LateUpdateRagdoll() override;
  void HandleRespawn() override;
  void ApplyLifeSynchronization() override;

  // ---- the rest of the dealer and receiver
  engine::NetworkIdentity* networkIdentity() override { return Unit::networkIdentity(); }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return Player::GetTeamID(); }
  UnitType GetUnitType() const override { return UnitType::Player; }
  Health* GetHealthComp() override;
  engine::Vector3 GetPosition() const override { return Unit::GetPosition(); }
  bool IsDead() const override { return isDead; }
  std::string GetName() const override { return Player::GetName(); }
  engine::Transform* GetTransform() const override { return transform(); }
  engine::Vector3 GetAimTarget() const override { return aimTarget; }
  std::int32_t GetDamageReceivingPveLevel() const override { return 0; }
  const WeaponItem* GetCurrentWeaponItem() const override;
  const MeleeWeaponItem* GetCurrentMeleeWeaponItem() const override;
  const GrenadeItem* GetCurrentGrenadeItem() const override;
  void MeleeAttack(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) override;
  void Shoot(IDamageReceiver* receiver, engine::Vector3 hitPoint) override;
  void Shoot(IDamageReceiver* receiver, engine::Vector3 hitPoint, std::uint8_t bodyPart) override;

  static void DeclareFields(engine::Fields<PlayerSoldier>& f) {
    f.Field("detector", &PlayerSoldier::detector)
        .Field("meleeAttackBlockLayer", &PlayerSoldier::meleeAttackBlockLayer)
        .Field("maxAutoTargetingAngleLimit", &PlayerSoldier::maxAutoTargetingAngleLimit)
        .Field("autoTargetingRotateSpeed", &PlayerSoldier::autoTargetingRotateSpeed);
  }

  void Initialize() override;
  void Setup() override;
  // The action states, then the melee states, which take this soldier as their melee-attack
  // behaviour, and the melee handler's numbering of their attack windows.
  void InitializeSMBs() override;

 protected:
  void OnDestroy() override;
  const IWeaponDropInfo* weaponDropInfo() const override { return &dropInfo_; }

 private:
  struct DropInfo : IWeaponDropInfo {
    explicit DropInfo(const PlayerSoldier* soldier) : owner(soldier) {}
    const PlayerSoldier* owner;
    bool weaponDropped() const override { return owner->weaponDropped(); }
    engine::Vector3 weaponDropPosition() const override { return owner->weaponDropPosition; }
  };
  bool DamageAccepted() const;
  CharacterHealth* characterHealth() const;
  engine::Vector3 BodyPosition() const;
  engine::Vector3 BodyForward() const;
  void PlaceBody(engine::Vector3 position, engine::Quaternion rotation);

  engine::Ref<PlayerHealth> health_;
  engine::Ref<PlayerInventory> inventory_;
  InterfaceRef<ISoldierRagdoll> ragdoll_;
  InterfaceRef<IDamageReceiver> meleeTarget_;
  std::vector<InterfaceRef<IRespawnCallbackReceiver>> respawnCallbackReceivers_;
  std::vector<InterfaceRef<IRespawnLateCallbackReceiver>> respawnLateCallbackReceivers_;
  engine::EventToken dieToken_{}, respawnToken_{};
  DropInfo dropInfo_{this};
};

}  // namespace Korvane
