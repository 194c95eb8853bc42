#pragma once
// The magazine's trip during reload animations and the per-animation handling corrections a
// gun carries. The mounting state follows the character's animation events on each client
// (it is not replicated): the magazine sits at its home pose on the gun, or in a pose
// relative to the left hand (mirrored to the right for left-handed holds), or moves between
// the two over a smooth time. Cosmetic only: nothing of it runs where the character is not
// drawn.

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

namespace Korvane {

enum class MagazineMountingState : std::int32_t {
  MountedToWeapon = 0,
  MountingToWeapon = 1,
  MountedToSecondaryHand = 2,
  MountingToSecondaryHand = 3,
};

struct MagazineMounting {
  engine::Vector3 positionOffset{0, 0, 0};  // in the left hand's space
  engine::Vector3 rotationOffset{0, 0, 0};  // Euler degrees
};

struct WeaponHandlingAnimationCorrection {
  float normalizedTime = 0;
  engine::Vector3 secondaryHandPositionOffset{0, 0, 0};
  MagazineMounting magazineMountingOnSecondaryHand;
};

// The corrections of one animator state (its full-path hash), by normalized time.
struct WeaponHandlingAnimationCorrections {
  std::int32_t animatorState = 0;
  std::vector<WeaponHandlingAnimationCorrection> corrections;
  // Blended linearly between the two keys around the time, held before the first and after
  // the last; all zero without keys. Expects the keys sorted.
  WeaponHandlingAnimationCorrection GetCorrection(float normalizedTime) const;
  void Sort();
};

struct WeaponHandlingAnimationCorrectionsSetting {
  std::vector<WeaponHandlingAnimationCorrections> weaponHandlingAnimationCorrectionsList;
};

}  // namespace Korvane
