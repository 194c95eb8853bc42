#pragma once
// The one-shot actions of a soldier, by identifier. 0 to 17 are the player soldier's, each
// set, reset and read through the animator trigger of the same name.

namespace Korvane {

enum class SoldierAction : int {
  CoverL = 0,
  CoverR = 1,
  CrouchCoverL = 2,
  CrouchCoverR = 3,
  ExitCover = 4,
  Vault = 5,
  LongVault = 6,
  Climb = 7,
  SwitchWeapon = 8,
  Reload = 9,
  BoltAction = 10,
  ThrowGrenade = 11,
  ThrowGrenadeWhenCovering = 12,
  ThrowGrenadeFromCoverLeft = 13,
  ThrowGrenadeFromCoverRight = 14,
  ThrowGrenadeFromCoverUp = 15,
  MeleeAttack = 16,
  Evade = 17,
  Wave = 18,
  Salute = 19,
  Dance = 20,
  GangnamDance = 21,
  UsePiano = 22,
};

}  // namespace Korvane
