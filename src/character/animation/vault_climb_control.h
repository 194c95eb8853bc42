#pragma once
// The tuning of a vault and of a climb. The soldier's animator holds one record for the
// vault, one for the long vault and one for the climb, and hands one to the motor's check
// each time the player asks to go over or onto something. Distances are metres.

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
};

struct ClimbControl : ObstacleCheckControl, InteractionMatching {
  float minHeightToClimb = 1.0f;
  float climbingDistance = 0.6f;
  int climbableLayer = 0;
  int blockLayer = 0;
  int floorLayer = 0;
};

}  // namespace Korvane
