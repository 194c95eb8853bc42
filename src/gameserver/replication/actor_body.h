#pragma once
// IActorBody: what replication and the pushers need of a character's walking body (the
// player code's Actor implements it): its pose and grounded state, the size of its
// controller and the extra displacement added to its next move.

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace Korvane {

class IActorBody {
 public:
  virtual ~IActorBody() = default;
  virtual engine::Vector3 position() const = 0;
  virtual void SetPosition(engine::Vector3 position) = 0;
  virtual engine::Quaternion rotation() const = 0;
  virtual void SetRotation(engine::Quaternion rotation) = 0;
  virtual bool isGrounded() const = 0;
  // Sets the grounded state without a ground check (a replicated copy).
  virtual void SetGroundedState(bool grounded) = 0;
  virtual float controllerRadius() const = 0;
  virtual float controllerSkinWidth() const = 0;
  // Added to the body's next move, on top of its own.
  virtual void AddExtraMovement(engine::Vector3 displacement) = 0;
};

}  // namespace Korvane
