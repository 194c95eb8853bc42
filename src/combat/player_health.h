#pragma once
// The player soldier's two damage components. PlayerHealth binds the player's life to its
// motor (the object's team identity and damage receiver): armour lowers the damage taken,
// the match grants spawn protection and allows or charges respawns, health recovers when the
// rule allows it, and the local player hears, sees and feels being hit.
// PlayerDamageDealingHandler computes the player's shot damage with the gun in hand (the
// object's weapon owner) and melee damage from the melee weapon, and counts reloads on the
// server.

#include <cstdint>
#include <functional>

#include "character/equipment/character_attributes.h"
#include "combat/character_health.h"
#include "combat/damage_dealing_handler.h"
#include "content/items/weapons.h"
#include "engine/core/event.h"

namespace Korvane {

// The multiplier of damage taken with armour `armour`: against a player
// (1 − a / (|a| + 300)) × 0.6 + 0.1, against anyone else 1 − a / (|a| + 200).
float CalculateDamageMultiplier(std::int32_t armour, const IDamageDealer* dealer);

// What the local player's hit feedback drives (the HUD's damage-direction indicators, the
// sound player and the camera fill it); absent, the feedback is skipped.
class IPlayerHitFeedback {
 public:
  virtual ~IPlayerHitFeedback() = default;
  virtual void ShowDamageDirection(engine::Transform* towards) = 0;
  virtual void RemoveDamageDirections() = 0;
  // A sound item of the effect database, two-dimensional, at the sound-effect volume.
  virtual void PlaySound2D(std::int64_t soundItemID) = 0;
  virtual void ShakeCamera(float magnitude, const ShakeOptions& options) = 0;
};
IPlayerHitFeedback* PlayerHitFeedback();
void SetPlayerHitFeedback(IPlayerHitFeedback* feedback);

class PlayerHealth : public CharacterHealth {
  KORVANE_DECLARE_TYPE(PlayerHealth, CharacterHealth, "Korvane.PlayerHealth")

 public:
  float takeDamageSoundCooldown = 0.15f;
  std::int64_t takeShootDamageSound = -1;  // sound item identifiers; negative for none
  std::int64_t takeMeleeDamageSound = -1;
  ShakeOptions lowMeleeShake{1, {1, 1, 1}, {1, 1, 1}, 0.01f, 50, 0.2f, true};
  ShakeOptions mediumMeleeShake{1, {1, 1, 1}, {1, 1, 1}, 0.015f, 50, 0.2f, true};
  ShakeOptions highMeleeShake{2, {1, 1, 1}, {1, 1, 1}, 0.015f, 50, 0.2f, true};

  // The motor's side of death and respawn (it subscribes when it is set up).
  engine::Event<IDamageDealer*, const KillInfo&, std::uint32_t> onPlayerDie;
  engine::Event<const engine::Vector3&, const engine::Quaternion&> onPlayerResponseRespawn;

  std::uint32_t totalRespawnCount() const { return totalRespawnCount_; }
  float lastTakeDamageTime() const { return lastTakeDamageTime_; }

  ITeamIdentity* teamIdentity() const override { return receiver_.Get(); }
  IDamageReceiver* damageReceiver() const override { return receiver_.Get(); }
  float GetInvulnerableDurationAfterRespawn() const override;
  float GetDamageTakingMultiplier(IDamageDealer* dealer) const override;

  // The player's respawn callback (the motor calls it among its respawn receivers).
  virtual void OnRespawn();

 protected:
  void Initialization() override;
  void FixedStep() override;
  void Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) override;
  void ResponseRespawn(const engine::Vector3& position, const engine::Quaternion& rotation) override;
  bool IsAllowedToRespawn(bool& isPaidRespawn) override;
  void ServerRequestPaidRespawn(std::function<void(bool)> callback) override;
  std::uint32_t GetDeathCount() const override;
  void OnServerTakeDamage(IDamageDealer* dealer, std::uint32_t damage) override;
  void OnTakeDamage(IDamageDealer* dealer) override;
  void OnTakeMeleeDamage(IDamageDealer* dealer, DamageLevel level) override;

 private:
  InterfaceRef<IDamageReceiver> receiver_;
  // The armour summed from the worn equipment; without one the soldier wears none.
  engine::Ref<CharacterAttributesHandler> attributes_;
  std::uint32_t totalRespawnCount_ = 0;
  float takeDamageSoundCooldownTime_ = 0;
  float lastTakeDamageTime_ = 0;
  bool requestingPaidRespawn_ = false;
};

class PlayerDamageDealingHandler : public DamageDealingHandler {
  KORVANE_DECLARE_TYPE(PlayerDamageDealingHandler, DamageDealingHandler, "Korvane.PlayerDamageDealingHandler")

 public:
  PlayerDamageDealingHandler();
  // A completed reload: counted on the server; the owner's client tells the server.
  void RecordReload();
  void OnReload() { ++totalReloadCount_; }
  std::uint32_t totalReloadCount() const { return totalReloadCount_; }

 protected:
  float CalculateShootDamage(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming, bool& isCritical) override;
  float GetMeleeAttackDamage(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) override;

 private:
  std::uint32_t totalReloadCount_ = 0;
};

}  // namespace Korvane
