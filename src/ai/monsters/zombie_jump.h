#pragma once
// A zombie's leap at its target (ZombieAnimator::JumpAttack): after jumpDelay it flies along a
// ballistic arc to a touch-down point near the target, cross-fades into attackState there and
// slides the last bit to the landing point, its navigation agent off for the whole move. The
// landing point lies on the navigation mesh: a point past a mesh edge is cut back to where the
// mesh ray from the target's snapped position stops.

#include <string>

#include "character/animation/animator_state_sets.h"
#include "engine/core/fields.h"
#include "engine/math/vector3.h"
#include "foundation/range.h"

namespace Korvane {

struct JumpAttackDefinition {
  std::string identifier;
  Range distanceOffset{1, 2};
  float angleSpread = 0;
  int areaMask = -1;
  float jumpDelay = 0;
  float jumpVelocity = 10;
  float gravity = 9.81f;
  engine::Vector3 jumpEndPointOffset{};
  float attackSnapDuration = 0.1f;
  AnimatorState attackState;

  static void DeclareFields(engine::Fields<JumpAttackDefinition>& f) {
    using T = JumpAttackDefinition;
    f.Field("identifier", &T::identifier)
        .Field("distanceOffset", &T::distanceOffset)
        .Field("angleSpread", &T::angleSpread)
        .Field("areaMask", &T::areaMask)
        .Field("jumpDelay", &T::jumpDelay)
        .Field("jumpVelocity", &T::jumpVelocity)
        .Field("gravity", &T::gravity)
        .Field("jumpEndPointOffset", &T::jumpEndPointOffset)
        .Field("attackSnapDuration", &T::attackSnapDuration)
        .Field("attackState", &T::attackState);
  }
};

}  // namespace Korvane
