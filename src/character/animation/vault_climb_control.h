#pragma once
// The tuning of a vault and of a climb. The soldier's animator holds one record for the
// vault, one for the long vault and one for the climb, and hands one to the motor's check
// each time the player asks to go over or onto something. Distances are metres.

#include "engine/core/fields.h"
#include "engine/math/vector3.h"

namespace Korvane {

// The matching half: the body moves from where it started to the roof (offset along the
// target's forward) and then onto the destination, by the animation's normalized time.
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
};

// What the obstacle probes of a vault and a climb share.
struct ObstacleCheckControl {
  float maxHorizontalSnapping = 0.5f;  // largest sideways correction of the start point
  float checkDistance = 1.5f;          // reach of the first probe
  float checkGroundDistance = 0.5f;
  float checkOffset = 0.3f;  // height of the first probe's lower end
  float checkRadius = 0.2f;
  float wallOffset = 0.4f;
  float edgeOffset = 0.4f;
  float edgeDetectionTolerance = 0.05f;
  float minWallThickness = 0.05f;
  float checkForInnerEdgeOffset = 0.3f;
  float roofCheckingOffset = 2.0f;  // height the roof is searched from; top of the first probe
};

// The fields the two halves share, for the records below.
template <class T>
void DeclareObstacleCheckAndMatchingFields(engine::Fields<T>& f) {
  f.Field("maxHorizontalSnapping", &T::maxHorizontalSnapping)
      .Field("checkDistance", &T::checkDistance)
      .Field("checkGroundDistance", &T::checkGroundDistance)
      .Field("checkOffset", &T::checkOffset)
      .Field("checkRadius", &T::checkRadius)
      .Field("wallOffset", &T::wallOffset)
      .Field("edgeOffset", &T::edgeOffset)
      .Field("edgeDetectionTolerance", &T::edgeDetectionTolerance)
      .Field("minWallThickness", &T::minWallThickness)
      .Field("checkForInnerEdgeOffset", &T::checkForInnerEdgeOffset)
      .Field("roofCheckingOffset", &T::roofCheckingOffset)
      .Field("outsetMatchingOffset", &T::outsetMatchingOffset)
      .Field("roofMatchingOffset", &T::roofMatchingOffset)
      .Field("rotationMatchingNormalizedTime", &T::rotationMatchingNormalizedTime)
      .Field("goingToRoofStartNormalizedTime", &T::goingToRoofStartNormalizedTime)
      .Field("goingToRoofEndNormalizedTime", &T::goingToRoofEndNormalizedTime)
      .Field("roofMatchingStartNormalizedTime", &T::roofMatchingStartNormalizedTime)
      .Field("roofMatchingEndNormalizedTime", &T::roofMatchingEndNormalizedTime)
      .Field("destinationMatchingStartNormalizedTime", &T::destinationMatchingStartNormalizedTime)
      .Field("destinationMatchingEndNormalizedTime", &T::destinationMatchingEndNormalizedTime);
}

struct VaultControl : ObstacleCheckControl, InteractionMatching {
  float minHeightToVault = 0.5f;
  float vaultingDistance = 1.0f;      // from the roof to the landing point, across the obstacle
  float vaultingAvailability = 0.3f;  // least clear distance from the landing point to the far face
  float groundCheckDistance = 1.0f;   // depth searched for ground below the landing point
  float heightOffsetIfNoGroundAtDestination = 0;
  // A normal vault lands on ground; a long vault needs a drop behind the obstacle.
  bool requireGroundAtDestination = true;
  engine::Vector3 interiaVelocityAfterVaulting{0, 0, 0};  // carried on, along the vault's forward
  int vaultableLayer = 0;
  int blockLayer = 0;
  int floorLayer = 0;

  static void DeclareFields(engine::Fields<VaultControl>& f) {
    DeclareObstacleCheckAndMatchingFields(f);
    f.Field("minHeightToVault", &VaultControl::minHeightToVault)
        .Field("vaultingDistance", &VaultControl::vaultingDistance)
        .Field("vaultingAvailability", &VaultControl::vaultingAvailability)
        .Field("groundCheckDistance", &VaultControl::groundCheckDistance)
        .Field("heightOffsetIfNoGroundAtDestination", &VaultControl::heightOffsetIfNoGroundAtDestination)
        .Field("requireGroundAtDestination", &VaultControl::requireGroundAtDestination)
        .Field("interiaVelocityAfterVaulting", &VaultControl::interiaVelocityAfterVaulting)
        .Field("vaultableLayer", &VaultControl::vaultableLayer)
        .Field("blockLayer", &VaultControl::blockLayer)
        .Field("floorLayer", &VaultControl::floorLayer);
  }
};

struct ClimbControl : ObstacleCheckControl, InteractionMatching {
  float minHeightToClimb = 1.0f;
  float climbingDistance = 0.6f;
  int climbableLayer = 0;
  int blockLayer = 0;
  int floorLayer = 0;

  static void DeclareFields(engine::Fields<ClimbControl>& f) {
    DeclareObstacleCheckAndMatchingFields(f);
    f.Field("minHeightToClimb", &ClimbControl::minHeightToClimb)
        .Field("climbingDistance", &ClimbControl::climbingDistance)
        .Field("climbableLayer", &ClimbControl::climbableLayer)
        .Field("blockLayer", &ClimbControl::blockLayer)
        .Field("floorLayer", &ClimbControl::floorLayer);
  }
};

}  // namespace Korvane
