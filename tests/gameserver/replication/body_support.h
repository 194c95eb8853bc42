/*
 * Gives tests an actor body whose state they can set and inspect directly. Position and rotation
 * pass straight through to the transform, so a change made on either side is seen by the other,
 * while grounding and the controller's dimensions are fields a test may overwrite. Extra movement
 * is only recorded and never moves the body.
 */
#pragma once
// A walking body for the replication and pusher tests: the pose lives on the object's
// transform, the rest in plain fields.

#include "engine/core/behaviour.h"
#include "engine/core/transform.h"
#include "gameserver/replication/actor_body.h"

namespace replication_test {

class WalkingBody final : public engine::Behaviour, public Korvane::IActorBody {
  KORVANE_TYPE(WalkingBody, engine::Behaviour, "ReplicationTestWalkingBody")

 public:
  bool grounded = false;
  float radius = 0.3f;
  float skinWidth = 0.05f;
  engine::Vector3 extraMovement{};
  int extraMovementCalls = 0;

  engine::Vector3 position() const override { return transform()->position(); }
  void SetPosition(engine::Vector3 p) override { transform()->SetPosition(p); }
  engine::Quaternion rotation() const override { return transform()->rotation(); }
  void SetRotation(engine::Quaternion r) override { transform()->SetRotation(r); }
  bool isGrounded() const override { return grounded; }
  void SetGroundedState(bool g) override { grounded = g; }
  float controllerRadius() const override { return radius; }
  float controllerSkinWidth() const override { return skinWidth; }
  // Requests add up until a test clears them: two calls with (1, 0, 0) leave (2, 0, 0) and a count
  // of 2.
  void AddExtraMovement(engine::Vector3 d) override {
    extraMovement = extraMovement + d;
    ++extraMovementCalls;
  }
};

}  // namespace replication_test
