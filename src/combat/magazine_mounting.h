#pragma once
// The magazine's trip during reload animations and the per-animation handling corrections a
// gun carries. The mounting state follows the character's animation events on each client
// (it is not replicated): the magazine sits at its home pose on the gun, or in a pose
// relative to the left hand (mirrored to the right for left-handed holds), or moves between
// the two over a smooth time. Cosmetic only: nothing of it runs where the character is not
// drawn.

#include <cstdint>
#include <vector>

#include "character/animation/pose_recoil.h"
#include "engine/math/vector3.h"

namespace Korvane {

enum class MagazineMountingState : std::int32_t {
  MountedToWeapon = 0,
  MountingToWeapon = 1,
  MountedToSecondaryHand = 2,
  MountingToSecondaryHand = 3,
};

struct WeaponHandlingAnimationCorrectionsSetting {
  std::vector<WeaponHandlingAnimationCorrections> weaponHandlingAnimationCorrectionsList;
};

}  // namespace Korvane
