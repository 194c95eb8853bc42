#pragma once
// CharacterController: a vertical capsule (height, radius, centre) moved only by Move, with
// collide-and-slide against every non-trigger collider its layer collides with. Queries and
// triggers see it as a capsule; dynamic bodies bounce off it, it is never pushed.
//
// Move(motion):
// - raises by up to `stepOffset` (when grounded and moving sideways), slides sideways, then
//   comes down again; a climb that ends on a slope steeper than `slopeLimit` is undone,
//   and the sideways slide never climbs such a slope;
// - keeps `skinWidth` between the capsule and what it touches;
// - returns the CollisionFlags it touched (Sides, Above, Below) and moves the transform by
//   the real displacement; `isGrounded` is the last Below. A disabled controller (or one on
//   an inactive object) does not move and returns None.

#include <cstdint>

#include "engine/math/vector3.h"
#include "engine/physics/collider.h"

namespace engine {

enum CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

class CharacterController final : public Collider {
  KORVANE_DECLARE_TYPE(CharacterController, Collider, "CharacterController")

 public:
  float height = 2.0f;
  float radius = 0.5f;
  Vector3 center{0, 0, 0};
  float skinWidth = 0.08f;
  float stepOffset = 0.3f;
  float slopeLimit = 45.0f;  // degrees
  // Off: other controllers and bodies pass through it (its own Move still collides).
  bool detectCollisions = true;

  CollisionFlags Move(Vector3 motion);
  bool isGrounded() const { return (collisionFlags_ & Below) != 0; }
  CollisionFlags collisionFlags() const { return collisionFlags_; }
  // The last Move's displacement over the frame's (or step's) delta time.
  Vector3 velocity() const { return velocity_; }

  static void DeclareFields(Fields<CharacterController>& f) {
    f.Field("height", &CharacterController::height)
        .Field("radius", &CharacterController::radius)
        .Field("center", &CharacterController::center)
        .Field("skinWidth", &CharacterController::skinWidth)
        .Field("stepOffset", &CharacterController::stepOffset)
        .Field("slopeLimit", &CharacterController::slopeLimit)
        .Field("detectCollisions", &CharacterController::detectCollisions);
  }

 private:
  CollisionFlags collisionFlags_ = None;
  Vector3 velocity_{0, 0, 0};
};

}  // namespace engine
