#pragma once
// What the computer-driven soldier's cover aiming and cover placement read of the cover it
// holds: where it covers and the direction toward the wall, the pose for aiming around an
// edge, the wanted face direction in the cover's frame, and the cover point's edge and
// crouch flags as they were when it entered. The soldier's motor implements it.

#include <functional>

#include "engine/math/vector3.h"

namespace engine {
class Animator;
}

namespace Korvane {

class CharacterAnimatorStateCheck;

class ISteadyCoveringInfo {
 public:
  virtual ~ISteadyCoveringInfo() = default;
  virtual engine::Vector3 coveringPosition() const = 0;
  virtual engine::Vector3 coveringForward() const = 0;
  virtual engine::Vector3 coverEdgeAimingPosition() const = 0;
  virtual engine::Vector3 coverEdgeAimingForward() const = 0;
  // The face direction in the frame that looks along coveringForward.
  virtual engine::Vector3 coveringLocalFaceDirection() const = 0;
  virtual bool reachedLeftCoverEdge() const = 0;
  virtual bool reachedRightCoverEdge() const = 0;
  virtual bool crouchCovering() const = 0;
};

// A placement of the body on the cover, run from the root-motion step while a cover
// animation plays: (animator, its state check, deltaTime).
using SoldierCoverPlacement = std::function<void(engine::Animator&, CharacterAnimatorStateCheck&, float)>;

}  // namespace Korvane
