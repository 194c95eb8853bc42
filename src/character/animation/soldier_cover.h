#pragma once
// What the soldier's cover aiming and vault and climb matching read of the player above:
// the cover the player's motor found and where on it the soldier stands, the vault and climb
// targets, and the placements that put the body on the cover while its animations play.

#include <cstdint>
#include <functional>

#include "character/animation/vault_climb_control.h"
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

}  // namespace Korvane
