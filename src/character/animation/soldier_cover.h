#pragma once
// What the soldier's cover aiming and vault and climb matching read of the player above:
// the cover the player's motor found and where on it the soldier stands, the vault and climb
// targets, and the placements that put the body on the cover while its animations play.
// Also the vault and climb settings, whose detection part the motor reads and whose
// matching part the soldier animator reads.

#include <cstdint>
#include <functional>

#include "engine/core/fields.h"
#include "engine/math/vector3.h"

namespace engine {
class Animator;
}

namespace Korvane {

class CharacterAnimatorStateCheck;

// The cover the soldier is in (or about to take), as the motor keeps it.
class ISoldierCoveringInfo {
 public:
  virtual ~ISoldierCoveringInfo() = default;
  virtual bool reachedLeftCoverWall() const = 0;
  virtual bool reachedRightCoverWall() const = 0;
  virtual bool reachedLeftCoverEdge() const = 0;
  virtual bool reachedRightCoverEdge() const = 0;
  virtual bool preferCrouchCoverEdgeAiming() const = 0;
  virtual bool crouchCovering() const = 0;
  // The cover's reference direction: the soldier in cover faces its opposite.
  virtual engine::Vector3 coveringPosition() const = 0;
  virtual engine::Vector3 coveringForward() const = 0;
  virtual engine::Vector3 coverEdgeAimingPosition() const = 0;
  virtual engine::Vector3 coverEdgeAimingForward() const = 0;
  // The face direction in the frame that looks along coveringForward.
  virtual engine::Vector3 coveringLocalFaceDirection() const = 0;
};

// A vault's or climb's target: the top the body passes over and where it lands.
struct InteractionTarget {
  engine::Vector3 forward{0, 0, 1};
  engine::Vector3 roof{0, 0, 0};
  engine::Vector3 destination{0, 0, 0};
};

class ISoldierVaultingInfo {
 public:
  virtual ~ISoldierVaultingInfo() = default;
  virtual InteractionTarget vaultingTarget() const = 0;
};

class ISoldierClimbingInfo {
 public:
  virtual ~ISoldierClimbingInfo() = default;
  virtual InteractionTarget climbingTarget() const = 0;
};

// A placement on the cover, run from the root-motion step while a cover animation plays.
using CoverPlacement = std::function<void(engine::Animator&, CharacterAnimatorStateCheck&)>;
// Whether an edge-aiming point exists on that side of the cover (setting it when it does).
using CoverEdgeAimingPointCheck = std::function<bool(bool checkForRight)>;

// The matching half of a vault or climb: the body moves from where it started to the roof
// (offset along the target's forward) and then onto the destination, by the animation's
// normalized time.
struct InteractionMatching {
  engine::Vector3 outsetMatchingOffset{0, 0, 0};
  engine::Vector3 roofMatchingOffset{0, 0, 0};
  float rotationMatchingNormalizedTime = 0;
  float goingToRoofStartNormalizedTime = 0;
  float goingToRoofEndNormalizedTime = 0;
  float roofMatchingStartNormalizedTime = 0;
  float roofMatchingEndNormalizedTime = 0;
  float destinationMatchingStartNormalizedTime = 0;
  float destinationMatchingEndNormalizedTime = 0;

  template <class T>
  static void DeclareMatching(engine::Fields<T>& f) {
    f.Field("outsetMatchingOffset", &T::outsetMatchingOffset)
        .Field("roofMatchingOffset", &T::roofMatchingOffset)
        .Field("rotationMatchingNormalizedTime", &T::rotationMatchingNormalizedTime)
        .Field("goingToRoofStartNormalizedTime", &T::goingToRoofStartNormalizedTime)
        .Field("goingToRoofEndNormalizedTime", &T::goingToRoofEndNormalizedTime)
        .Field("roofMatchingStartNormalizedTime", &T::roofMatchingStartNormalizedTime)
        .Field("roofMatchingEndNormalizedTime", &T::roofMatchingEndNormalizedTime)
        .Field("destinationMatchingStartNormalizedTime", &T::destinationMatchingStartNormalizedTime)
        .Field("destinationMatchingEndNormalizedTime", &T::destinationMatchingEndNormalizedTime);
  }
};

// The detection fields up to the layer masks are the motor's; the rest is the matching's.
// Every value comes from the content.
struct VaultControl : InteractionMatching {
  float maxHorizontalSnapping = 0, checkDistance = 0, checkGroundDistance = 0, checkOffset = 0,
        checkRadius = 0, wallOffset = 0, edgeOffset = 0, edgeDetectionTolerance = 0,
        minWallThickness = 0, checkForInnerEdgeOffset = 0, roofCheckingOffset = 0, minHeightToVault = 0,
        vaultingDistance = 0, vaultingAvailability = 0, groundCheckDistance = 0, heightOffsetIfNoGroundAtDestination = 0;
  bool requireGroundAtDestination = false;
  engine::Vector3 interiaVelocityAfterVaulting{0, 0, 0};
  int32_t vaultableLayer = 0, blockLayer = 0, floorLayer = 0;

  static void DeclareFields(engine::Fields<VaultControl>& f) {
    f.Field("maxHorizontalSnapping", &VaultControl::maxHorizontalSnapping)
        .Field("checkDistance", &VaultControl::checkDistance)
        .Field("checkGroundDistance", &VaultControl::checkGroundDistance)
        .Field("checkOffset", &VaultControl::checkOffset)
        .Field("checkRadius", &VaultControl::checkRadius)
        .Field("wallOffset", &VaultControl::wallOffset)
        .Field("edgeOffset", &VaultControl::edgeOffset)
        .Field("edgeDetectionTolerance", &VaultControl::edgeDetectionTolerance)
        .Field("minWallThickness", &VaultControl::minWallThickness)
        .Field("checkForInnerEdgeOffset", &VaultControl::checkForInnerEdgeOffset)
        .Field("roofCheckingOffset", &VaultControl::roofCheckingOffset)
        .Field("minHeightToVault", &VaultControl::minHeightToVault)
        .Field("vaultingDistance", &VaultControl::vaultingDistance)
        .Field("vaultingAvailability", &VaultControl::vaultingAvailability)
        .Field("groundCheckDistance", &VaultControl::groundCheckDistance)
        .Field("heightOffsetIfNoGroundAtDestination", &VaultControl::heightOffsetIfNoGroundAtDestination)
        .Field("requireGroundAtDestination", &VaultControl::requireGroundAtDestination)
        .Field("interiaVelocityAfterVaulting", &VaultControl::interiaVelocityAfterVaulting)
        .Field("vaultableLayer", &VaultControl::vaultableLayer)
        .Field("blockLayer", &VaultControl::blockLayer)
        .Field("floorLayer", &VaultControl::floorLayer);
    DeclareMatching(f);
  }
};

struct ClimbControl : InteractionMatching {
  float maxHorizontalSnapping = 0, checkDistance = 0, checkGroundDistance = 0, checkOffset = 0,
        checkRadius = 0, wallOffset = 0, edgeOffset = 0, edgeDetectionTolerance = 0,
        minWallThickness = 0, checkForInnerEdgeOffset = 0, roofCheckingOffset = 0, minHeightToClimb = 0,
        climbingDistance = 0;
  int32_t climbableLayer = 0, blockLayer = 0, floorLayer = 0;

  static void DeclareFields(engine::Fields<ClimbControl>& f) {
    f.Field("maxHorizontalSnapping", &ClimbControl::maxHorizontalSnapping)
        .Field("checkDistance", &ClimbControl::checkDistance)
        .Field("checkGroundDistance", &ClimbControl::checkGroundDistance)
        .Field("checkOffset", &ClimbControl::checkOffset)
        .Field("checkRadius", &ClimbControl::checkRadius)
        .Field("wallOffset", &ClimbControl::wallOffset)
        .Field("edgeOffset", &ClimbControl::edgeOffset)
        .Field("edgeDetectionTolerance", &ClimbControl::edgeDetectionTolerance)
        .Field("minWallThickness", &ClimbControl::minWallThickness)
        .Field("checkForInnerEdgeOffset", &ClimbControl::checkForInnerEdgeOffset)
        .Field("roofCheckingOffset", &ClimbControl::roofCheckingOffset)
        .Field("minHeightToClimb", &ClimbControl::minHeightToClimb)
        .Field("climbingDistance", &ClimbControl::climbingDistance)
        .Field("climbableLayer", &ClimbControl::climbableLayer)
        .Field("blockLayer", &ClimbControl::blockLayer)
        .Field("floorLayer", &ClimbControl::floorLayer);
    DeclareMatching(f);
  }
};

}  // namespace Korvane
