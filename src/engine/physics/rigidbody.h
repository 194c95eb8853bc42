#pragma once
// Rigidbody: makes the first collider on its object a simulated body. Dynamic bodies move
// their transform after each physics step; kinematic ones follow their transform (or
// MovePosition) and push dynamic ones. Colliders on the body's children follow their
// transforms and are not part of the body's mass.
//
// `mass`, `isKinematic`, `useGravity`, `drag` and `angularDrag` are read at every physics
// step. Forces added through AddForce/AddTorque act in the next step.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {

namespace detail {
struct BodyEntry;
class PhysicsWorld;
}  // namespace detail

// Force: mass·length/s² over the step; Acceleration: length/s² whatever the mass;
// Impulse: mass·length/s at once; VelocityChange: length/s at once, whatever the mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody final : public Component {
  KORVANE_DECLARE_TYPE(Rigidbody, Component, "Rigidbody")

 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass = 1.0f;
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0.0f;         // per second, damps the velocity
  float angularDrag = 0.05f;  // per second, damps the angular velocity

  Vector3 velocity() const;
  void SetVelocity(Vector3 velocity);
  Vector3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(Vector3 velocity);
  // The centre of mass in the object's space, and in the world.
  Vector3 centerOfMass() const;
  Vector3 worldCenterOfMass() const;
  Vector3 position() const;
  Quaternion rotation() const;

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  // Moves the body to `position` in the next physics step (a kinematic body pushes what it
  // meets on the way).
  void MovePosition(Vector3 position);

  static void DeclareFields(Fields<Rigidbody>& f) {
    f.Field("mass", &Rigidbody::mass)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag);
  }

 private:
  friend class detail::PhysicsWorld;
  void BeforeRelease() override;
  detail::PhysicsWorld* physics_ = nullptr;
  detail::BodyEntry* entry_ = nullptr;
};

// A ragdoll joint: a cone-twist constraint between this object's body and `connectedBody`
// (the world when null), at `anchor` in this object's space. `axis` is the twist axis and
// `swingAxis` the first swing axis, both in this object's space; limits are degrees.
class CharacterJoint final : public Component {
  KORVANE_DECLARE_TYPE(CharacterJoint, Component, "CharacterJoint")

 public:
  CharacterJoint();
  ~CharacterJoint() override;

  Ref<Rigidbody> connectedBody;
  Vector3 anchor{0, 0, 0};
  Vector3 axis{1, 0, 0};
  Vector3 swingAxis{0, 1, 0};
  float lowTwistLimit = -20.0f;
  float highTwistLimit = 70.0f;
  float swing1Limit = 40.0f;
  float swing2Limit = 40.0f;

  static void DeclareFields(Fields<CharacterJoint>& f) {
    f.Field("connectedBody", &CharacterJoint::connectedBody)
        .Field("anchor", &CharacterJoint::anchor)
        .Field("axis", &CharacterJoint::axis)
        .Field("swingAxis", &CharacterJoint::swingAxis)
        .Field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
        .Field("highTwistLimit", &CharacterJoint::highTwistLimit)
        .Field("swing1Limit", &CharacterJoint::swing1Limit)
        .Field("swing2Limit", &CharacterJoint::swing2Limit);
  }

 private:
  friend class detail::PhysicsWorld;
  void BeforeRelease() override;
  detail::PhysicsWorld* physics_ = nullptr;
};

}  // namespace engine
