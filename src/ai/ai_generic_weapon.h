#pragma once
// The gun of a computer-driven soldier: a player's gun whose shots start at the soldier's
// shoot origin and fly towards its aim target, decided only where the soldier has
// authority; elsewhere a single shot is only seen (a visual shot towards the aim target).
// A spray shot hits every receiver in a cone once: never the shooter, a team-mate (a team
// of 0 is no team) or anyone behind the environment.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "combat/character_generic_weapon.h"
#include "combat/generic_weapon_motor.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"

namespace Korvane {

class IDamageReceiver;

// What a soldier's gun reads of its soldier (the soldier's motor implements it).
class IAIGunner {
 public:
  virtual ~IAIGunner() = default;
  virtual engine::Vector3 GetShootOrigin() const = 0;
  virtual engine::Vector3 GetShootAimTarget() const = 0;
  virtual bool HasShootingAuthority() const = 0;
  // The soldier's own receiver and team, which its spray spares.
  virtual IDamageReceiver* GetShooterReceiver() = 0;
  virtual std::int8_t GetShooterTeamID() const = 0;
};

class AIGenericWeaponMotor final : public GenericWeaponMotor {
 public:
  using GenericWeaponMotor::GenericWeaponMotor;
  static constexpr int kSprayHits = 128;

  void SetupSolider(IAIGunner* soldier) { soldier_ = soldier; }
  void FireShoot(float distance, float inaccuracy, int layerMask) override;
  void FireSprayShoot(float distance, float detectionRadius, float spreadAngle, int targetLayer,
                      int environmentLayer) override;

 private:
  bool FireRaycast(engine::Vector3 origin, engine::Vector3 direction, float distance, engine::RaycastHit& hit,
                   int layerMask);

  IAIGunner* soldier_ = nullptr;
  // Made on the first spray shot and reused.
  std::unique_ptr<std::vector<engine::RaycastHit>> sprayRaycastHits_;
  std::unique_ptr<std::unordered_set<IDamageReceiver*>> sprayDamageReceivers_;
};

class AIGenericWeapon : public CharacterGenericWeapon {
  KORVANE_DECLARE_TYPE(AIGenericWeapon, CharacterGenericWeapon, "Korvane.AIGenericWeapon")

 public:
  void SetupSolider(IAIGunner* soldier);
  IAIGunner* soldier() const { return soldier_; }

 protected:
  std::unique_ptr<GenericWeaponMotor> CreateGenericWeaponMotor() override;

 private:
  IAIGunner* soldier_ = nullptr;
};

// A player's gun handed to a computer-driven soldier (a fill-in's loadout), before the gun's
// set-up: from then on it shoots as the soldier's own guns do, from the soldier towards its
// aim target. Any other weapon is left as it is.
void SetupForAISolider(CharacterWeaponModel* weapon, IAIGunner* soldier);

}  // namespace Korvane
