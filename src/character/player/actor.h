#pragma once
// Actor: the body every walking unit moves through. It wraps the object's
// CharacterController and adds a ground check with hysteresis (a ray and a sphere cast
// down), inertia that persists while airborne (gravity plus `additonalGravity`, damped,
// integrated in at most three physics-step sub-steps per move), and the two ways to move:
// Move (velocity with inertia, injected `extraMovement` and a pull towards the ground) and
// StrictlyMove (an exact displacement that discards inertia). Writing `position` is a
// teleport that keeps inertia.
//
// A move over a time step that is not a positive finite number moves nothing and changes
// nothing (no division by zero reaches the body); velocities and displacements that are not
// finite numbers count as zero.

#include <bit>
#include <cstdint>
#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"
#include "gameserver/replication/actor_body.h"

namespace Korvane {

// Replication and the pushers reach the body through IActorBody.
class Actor : public engine::Behaviour, public IActorBody {
  KORVANE_DECLARE_TYPE(Actor, engine::Behaviour, "Actor")

 public:
  // ---- tuning
  float inertiaVelocityDamping = 0.1f;  // 1/s
  float additonalGravity = 1.0f;        // m/s², added to gravity's vertical part while airborne
  float stickToGroundVelocity = 1.0f;   // m/s
  float groundCheckDistance = 0.5f;     // m
  int groundLayer = engine::Physics::DefaultRaycastLayers;
  bool checkGroundOnFixedUpdate = true;

  static constexpr float kMaxGroundDistance = 50.0f;
  static constexpr float kGroundedDistance = 0.05f;
  static constexpr float kAirborneInertia = 0.1f;  // upward m/s that makes the body airborne

  engine::CharacterController* characterController() const { return controller_.Get(); }

  // ---- state
  engine::Vector3 extraMovement{0, 0, 0};
  engine::Vector3 inertiaVelocity{0, 0, 0};
  bool isGrounded() const override { return isGrounded_; }
  float groundDistance() const { return groundDistance_; }
  std::optional<engine::Vector3> lastGroundedPosition() const { return lastGroundedPosition_; }
  engine::Vector3 velocity() const { return velocity_; }
  engine::RaycastHit groundHit() const { return groundHit_; }
  void SetGroundedInternal(bool grounded) { isGrounded_ = grounded; }

  // ---- pose and capsule
  engine::Vector3 position() const override;
  void SetPosition(engine::Vector3 position) override;  // clears extraMovement, keeps inertia
  engine::Quaternion rotation() const override;
  void SetRotation(engine::Quaternion rotation) override;
  // ---- what replication and the pushers ask of the body
  void SetGroundedState(bool grounded) override { isGrounded_ = grounded; }
  float controllerRadius() const override { return radius(); }
  float controllerSkinWidth() const override;
  void AddExtraMovement(engine::Vector3 displacement) override { extraMovement += displacement; }
  engine::Vector3 forward() const;
  engine::Vector3 right() const;
  engine::Vector3 up() const;
  bool detectCollisions() const;
  void SetDetectCollisions(bool detect);
  float height() const;
  float radius() const;
  engine::Vector3 center() const;
  bool isStrictlyGrounded() const;

  engine::Vector3 TransformPoint(engine::Vector3 p) const;
  engine::Vector3 InverseTransformPoint(engine::Vector3 p) const;
  engine::Vector3 TransformDirection(engine::Vector3 d) const;
  engine::Vector3 InverseTransformDirection(engine::Vector3 d) const;
  engine::Vector3 TransformVector(engine::Vector3 v) const;
  engine::Vector3 InverseTransformVector(engine::Vector3 v) const;

  // ---- moving
  void Move(engine::Vector3 velocity);  // over the frame time
  void Move(engine::Vector3 velocity, float deltaTime);
  void Move(engine::Vector3 velocity, bool updateIneria, bool stickToGround, float deltaTime);
  void StrictlyMove(engine::Vector3 movement);  // over the frame time
  void StrictlyMove(engine::Vector3 movement, float deltaTime);

  void CheckGround();
  void Jump(engine::Vector3 jumpVelocity);
  void SetInertia(engine::Vector3 inertia);
  void ResetInertia() { inertiaVelocity = engine::Vector3::zero; }
  engine::Vector3 CaculateInertiaMovement(float deltaTime);
  void UpdateInertiaTick(float deltaTime);
  // velocity − velocity × damping × deltaTime, never crossing zero.
  static float Damp(float velocity, float damping, float deltaTime);

  static void DeclareFields(engine::Fields<Actor>& f) {
    f.Field("inertiaVelocityDamping", &Actor::inertiaVelocityDamping)
        .Field("additonalGravity", &Actor::additonalGravity)
        .Field("stickToGroundVelocity", &Actor::stickToGroundVelocity)
        .Field("groundCheckDistance", &Actor::groundCheckDistance)
        .Field("groundLayer", &Actor::groundLayer)
        .Field("checkGroundOnFixedUpdate", &Actor::checkGroundOnFixedUpdate);
  }

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  void CheckGroundDistance();
  engine::CharacterController* Controller();

  engine::Ref<engine::CharacterController> controller_;
  bool isGrounded_ = false;
  float groundDistance_ = 0;
  std::optional<engine::Vector3> lastGroundedPosition_;
  engine::Vector3 velocity_{0, 0, 0};
  engine::RaycastHit groundHit_;
  // What the ground answer above was found for: the casts' input, and the world's solid stamp
  // as last seen (the answer holds while nothing solid changes in the casts' reach).
  uint64_t groundStamp_ = 0;
  struct GroundQuery {
    engine::Vector3 position{0, 0, 0};
    float height = 0, radius = 0;
    int layer = 0;
    // Bitwise: a signed zero casts from a point of its own.
    bool operator==(const GroundQuery& o) const {
      const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
      return bits(position.x) == bits(o.position.x) && bits(position.y) == bits(o.position.y) &&
             bits(position.z) == bits(o.position.z) && bits(height) == bits(o.height) &&
             bits(radius) == bits(o.radius) && layer == o.layer;
    }
  };
  std::optional<GroundQuery> groundQuery_;
};

}  // namespace Korvane
