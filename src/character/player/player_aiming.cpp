// The soldier's aiming and shooting: each physics step the one with authority turns its
// buttons into aim, scope and trigger; every other process re-checks the replicated flags
// against its own copy of the gun, so a keyframe cannot make a gun fire that may not.

#include "character/player/player_motor.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"

namespace Korvane {

IPlayerWeapon* PlayerMotor::currentWeapon() const {
  const auto& of = currentWeaponOf.Get();
  return of ? of(*this) : nullptr;
}

bool PlayerMotor::CanShoot() { return currentWeapon()->CanShoot(); }
bool PlayerMotor::CanAim() { return currentWeapon()->CanAim(); }
bool PlayerMotor::CanUseScope() { return currentWeapon()->CanUseScope(); }
bool PlayerMotor::CanAssistAim() { return currentWeapon()->CanShoot(); }

bool PlayerMotor::CanWeaponAim() {
  IPlayerWeapon* weapon = currentWeapon();
  return weapon && weapon->CanWeaponAim();
}

bool PlayerMotor::CanWeaponAutoAim() {
  IPlayerWeapon* weapon = currentWeapon();
  return weapon && !autoAimDisabled.Get() && weapon->CanWeaponAutoAim();
}

void PlayerMotor::HandleAimingAndShooting(bool ragdolled) {
  shouldSyncAim = false;
  shooting = false;
  IPlayerWeapon* weapon = currentWeapon();
  if (!weapon) return;
  const float dt = physicsDeltaTime();
  if (ragdolled) {
    weapon->WhileAiming(false, false);
    weapon->WhileShooting(false, dt);
    return;
  }
  usingScope = false;
  if (hasAuthority()) {
    PlayerInput* input = playerInput();
    const bool shootHeld = input && input->shoot.value();
    const bool aimHeld = input && input->aim.value();
    shooting = !restrict().shoot && (shootHeld || pendingToShoot) && CanShoot();
    if (restrict().aim) {
      aiming = false;
    } else {
      aiming = aimHeld && (weapon->CanUseScope() ? CanUseScope() : CanAim());
      usingScope = aimHeld && CanUseScope();
      shouldSyncAim = aimHeld;
    }
  } else {
    aiming = syncIsAiming && CanAim();
    shooting = syncIsShooting && CanShoot();
  }
  weapon->WhileAiming(aiming, usingScope);
  weapon->WhileShooting(shooting, dt);
  if (shooting) pendingToShoot = false;
}

void PlayerMotor::AfterSuccessfulShooting() {
  if (engine::NetworkServer::active() || hasAuthority()) shouldSyncShoot = true;
  if (!RunsClient()) return;
  IPlayerWeapon* weapon = currentWeapon();
  PlayerMotor* local = mine();
  if (!weapon || !local) return;
  if (engine::Vector3::Distance(local->transform()->position(), transform()->position()) < weapon->detectionRange())
    ActivateEnemyMapMarker();
}

}  // namespace Korvane
