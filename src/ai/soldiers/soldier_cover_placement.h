#pragma once
// Where a computer-driven soldier's body stands while it goes into cover, sits in it, leans
// out at an edge or rises to aim up from a crouching cover: it is placed exactly on the
// cover (not moved by the agent or by root motion) and turned with the animation's
// progress. The soldier's animator layer runs these placements from its root-motion step.
//
// Progress comes from the tagged states of layer 0: for a tag and a window (i, f) of
// normalized time it is the inverse interpolation of the state's normalized time between i
// and f; the next state is asked before the current one; exits use the window reversed, so
// their progress runs from 1 down to 0. Turns are about the vertical only, one way round:
// clockwise unless a state of forcedRotatingAntiCloswiselyStates has weight on layer 0.

#include <cstdint>
#include <optional>

#include "character/animation/animator_state_sets.h"
#include "engine/anim/anim_types.h"
#include "engine/anim/animation_curve.h"
#include "engine/core/fields.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace Korvane {

class AnimatorInfoManager;

// A window of normalized time.
struct SoldierCoverTiming {
  float initialTime = 0;
  float finalTime = 0.3f;

  static void DeclareFields(engine::Fields<SoldierCoverTiming>& f) {
    f.Field("initialTime", &SoldierCoverTiming::initialTime).Field("finalTime", &SoldierCoverTiming::finalTime);
  }
};

// Layer 0 of the soldier's animator as the placement reads it.
struct CoverPlacementLayer {
  engine::StateSnapshot current, next;
  bool inTransition = false;

  // Nothing tagged when there is no cache or it has no layer.
  static CoverPlacementLayer Read(const AnimatorInfoManager* cache);
  // Progress through (initial, final) of the state carrying the tag, the next state first;
  // none when neither carries it.
  std::optional<float> Progress(int32_t tag, float initial, float final) const;
};

// The settings of the placement, carried by the soldier's animator layer (template values).
struct SoldierCoverPlacementSettings {
  SoldierCoverTiming goingToCoverTiming;
  // Linear unless code sets another (templates carry no curves).
  engine::AnimationCurve goingToCoverRotationWeightMapping{{{0, 0, 1, 1}, {1, 1, 1, 1}}};
  AnimatorStates forcedRotatingAntiCloswiselyStates;
  float initialNormalizedTimeOfGoingToCoverEdgeAim = 0.1f;
  float finalNormalizedTimeOfGoingToCoverEdgeAim = 1;
  float initialNormalizedTimeOfExitingCoverEdgeAim = 0.1f;
  float finalNormalizedTimeOfExitingCoverEdgeAim = 1;
  float initialNormalizedTimeOfGoingToCrouchCoverAimUp = 0.4f;
  float finalNormalizedTimeOfGoingToCrouchCoverAimUp = 1;
  float initialNormalizedTimeOfExitingCrouchCoverAimUp = 0;
  float finalNormalizedTimeOfExitingCrouchCoverAimUp = 0.75f;
  float initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection = 0.1f;
  float finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection = 0.75f;

  // The component that carries these declares them among its own fields.
  template <class T>
  static void DeclareCoverPlacementFields(engine::Fields<T>& f) {
    using S = SoldierCoverPlacementSettings;
    f.Field("goingToCoverTiming", &S::goingToCoverTiming)
        .Field("forcedRotatingAntiCloswiselyStates", &S::forcedRotatingAntiCloswiselyStates)
        .Field("initialNormalizedTimeOfGoingToCoverEdgeAim", &S::initialNormalizedTimeOfGoingToCoverEdgeAim)
        .Field("finalNormalizedTimeOfGoingToCoverEdgeAim", &S::finalNormalizedTimeOfGoingToCoverEdgeAim)
        .Field("initialNormalizedTimeOfExitingCoverEdgeAim", &S::initialNormalizedTimeOfExitingCoverEdgeAim)
        .Field("finalNormalizedTimeOfExitingCoverEdgeAim", &S::finalNormalizedTimeOfExitingCoverEdgeAim)
        .Field("initialNormalizedTimeOfGoingToCrouchCoverAimUp", &S::initialNormalizedTimeOfGoingToCrouchCoverAimUp)
        .Field("finalNormalizedTimeOfGoingToCrouchCoverAimUp", &S::finalNormalizedTimeOfGoingToCrouchCoverAimUp)
        .Field("initialNormalizedTimeOfExitingCrouchCoverAimUp", &S::initialNormalizedTimeOfExitingCrouchCoverAimUp)
        .Field("finalNormalizedTimeOfExitingCrouchCoverAimUp", &S::finalNormalizedTimeOfExitingCrouchCoverAimUp)
        .Field("initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection",
               &S::initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection)
        .Field("finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection",
               &S::finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection);
  }
};

struct CoverPose {
  engine::Vector3 position{};
  engine::Quaternion rotation = engine::Quaternion::identity;
};

// What a placement reads of the soldier.
struct CoverPlacementInput {
  CoverPlacementLayer layer;
  bool rotateClockwisely = true;
  engine::Quaternion bodyRotation = engine::Quaternion::identity;
  // The body where it last was not covering.
  engine::Vector3 coveringStartPos{};
  engine::Quaternion coveringStartRot = engine::Quaternion::identity;
  engine::Vector3 coveringPosition{}, coveringForward{0, 0, 1};
  engine::Vector3 coverEdgeAimingPosition{}, coverEdgeAimingForward{0, 0, 1};
};

struct SoldierCoverPlacementMath {
  // The rotation's angle about the vertical, degrees in 0..360.
  static float Yaw(engine::Quaternion rotation);
  // Looking along the horizontal part of the direction (identity when it has none).
  static engine::Quaternion LookAlong(engine::Vector3 direction);
  // From yaw a to yaw b by t (clamped), turning one way only; a rotation about the vertical.
  static engine::Quaternion DirectedYaw(float a, float b, float t, bool clockwise);

  // Into cover: from the start pose to the cover point, facing away from the wall.
  static CoverPose IntoCover(const SoldierCoverPlacementSettings& s, const CoverPlacementInput& in);
  // Leaning out at an edge and back.
  static CoverPose CoverEdgeAiming(const SoldierCoverPlacementSettings& s, const CoverPlacementInput& in);
  // Rising from a crouching cover to aim over it (a half turn) and back.
  static CoverPose CrouchCoverAimingUp(const SoldierCoverPlacementSettings& s, const CoverPlacementInput& in);
};

}  // namespace Korvane
