#pragma once
// The weapon hand's kick after each shot, and the per-state offsets of the secondary hand and
// the magazine during weapon-handling animations (reloads and the like).
//
// RecoilHandler: each shot restarts the weight curve of the gun's RecoilControl; a shot
// inside a running kick blends from that kick to the new one over blendTimeBetweenShots and
// carries part of the last hand offset over (recoilAdditivity, at most
// maxAdditiveOffsetMagnitude). Random parts come from the world's seeded generator. The arm
// placement reads the kick once per frame; past the curve's last key it is zero and the
// carried offsets are forgotten.
//
// WeaponHandlingAnimationCorrections: for one animator state, offsets keyed by the state's
// normalized time (used as given: it exceeds 1 in looping states), interpolated between
// neighbouring keys; before the first key and from the last one on, the last key holds.

#include <optional>
#include <vector>

#include "character/animation/animator_state_sets.h"
#include "content/items/weapons.h"
#include "engine/core/fields.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace Korvane {

class RecoilHandler {
 public:
  RecoilControl currentRecoilControl;
  float magnitudeMultiplier = 1;
  float endTime = -1;
  float length = 1;
  float blendWeight = 0;
  float currentWeight = 0;
  engine::Vector3 localPositionAdditiveOffset{0, 0, 0};
  engine::Vector3 currentHandPositionOffsetRandom{0, 0, 0};
  engine::Vector3 currentHandRotationOffsetRandom{0, 0, 0};
  engine::Quaternion currentLookRotationRandom = engine::Quaternion::identity;
  std::optional<engine::Vector3> lastLocalPositionOffset;
  std::optional<engine::Vector3> lastLocalRotationOffset;

  // A shot; ignored when the control has no weight curve.
  void AddRecoil(float magnitude, const RecoilControl& recoilControl);
  // The kick of this frame in the frame of lookRotation: a position offset and a rotation.
  void GetCurrentRecoil(engine::Quaternion lookRotation, engine::Vector3& positionOffset,
                        engine::Quaternion& rotationOffset);
  bool isFinished() const;
  // Each component times its own uniform random number in -1..1.
  static engine::Vector3 Randomize(engine::Vector3 v);
};

struct MagazineMounting {
  engine::Vector3 positionOffset{0, 0, 0};
  engine::Vector3 rotationOffset{0, 0, 0};
  static void DeclareFields(engine::Fields<MagazineMounting>& f) {
    f.Field("positionOffset", &MagazineMounting::positionOffset).Field("rotationOffset", &MagazineMounting::rotationOffset);
  }
};

struct WeaponHandlingAnimationCorrection {
  float normalizedTime = 0;
  engine::Vector3 secondaryHandPositionOffset{0, 0, 0};
  MagazineMounting magazineMountingOnSecondaryHand;

  // Every field linearly (t clamped to 0..1).
  static WeaponHandlingAnimationCorrection Lerp(const WeaponHandlingAnimationCorrection& from,
                                                const WeaponHandlingAnimationCorrection& to, float t);
  friend bool operator<(const WeaponHandlingAnimationCorrection& a, const WeaponHandlingAnimationCorrection& b) {
    return a.normalizedTime < b.normalizedTime;
  }
  static void DeclareFields(engine::Fields<WeaponHandlingAnimationCorrection>& f) {
    using T = WeaponHandlingAnimationCorrection;
    f.Field("normalizedTime", &T::normalizedTime)
        .Field("secondaryHandPositionOffset", &T::secondaryHandPositionOffset)
        .Field("magazineMountingOnSecondaryHand", &T::magazineMountingOnSecondaryHand);
  }
};

class WeaponHandlingAnimationCorrections {
 public:
  AnimatorState animatorState;
  std::vector<WeaponHandlingAnimationCorrection> corrections;
  // corrections sorted by normalizedTime; built after loading.
  std::vector<WeaponHandlingAnimationCorrection> correctionList;

  void OnBeforeSerialize() {}
  void OnAfterDeserialize();
  // Set-up: sorts the stored corrections themselves.
  void Sort();
  WeaponHandlingAnimationCorrection GetCorrection(float normalizedTime) const;

  static void DeclareFields(engine::Fields<WeaponHandlingAnimationCorrections>& f) {
    f.Field("animatorState", &WeaponHandlingAnimationCorrections::animatorState)
        .Field("corrections", &WeaponHandlingAnimationCorrections::corrections);
  }
};

}  // namespace Korvane
