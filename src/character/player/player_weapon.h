#pragma once
// What the player soldier's aiming and shooting ask of the gun it holds, and how a gun tells
// its carrier that it fired. The weapons code sits above this library: it implements both
// and fills PlayerMotor::currentWeaponOf when it starts.

namespace Korvane {

class IPlayerWeapon {
 public:
  virtual ~IPlayerWeapon() = default;
  virtual bool CanShoot() = 0;
  virtual bool CanAim() = 0;
  virtual bool CanUseScope() = 0;
  virtual bool CanWeaponAim() = 0;
  virtual bool CanWeaponAutoAim() = 0;
  virtual void WhileAiming(bool aiming, bool usingScope) = 0;
  // True while the gun fires or waits for its next shot.
  virtual bool WhileShooting(bool shooting, float deltaTime) = 0;
  // How far a shot reveals the shooter on enemies' maps.
  virtual float detectionRange() const = 0;
};

// Told once for every shot the gun fired.
class IAfterSuccessfulShootingCallbackReceiver {
 public:
  virtual ~IAfterSuccessfulShootingCallbackReceiver() = default;
  virtual void AfterSuccessfulShooting() = 0;
};

}  // namespace Korvane
