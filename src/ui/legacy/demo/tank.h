#pragma once
// The tracked tank of the demo scene: support rollers on raycast wheels that drive and brake
// the hull, follow the ground with their bones, spin with their side's mean rpm and scroll
// their side's track.
//
// A roller's ground contact is a ray along the hull's down direction from the wheel's
// centre, as long as the suspension's travel plus the radius; a grounded wheel pushes the
// hull up by its spring and damper, drives it by its motor torque over the radius, brakes it
// and holds it against sliding sideways in proportion to its sideways stiffness, and turns
// with the ground under it; a wheel in the air spins up by its motor torque and slows by its
// brake over its own inertia (half mass × radius²).

#include <array>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace Korvane::Demo {

struct WheelSpring {
  float spring = 35000;
  float damper = 4500;
  float targetPosition = 0.5f;
  static void DeclareFields(engine::Fields<WheelSpring>& f) {
    f.Field("spring", &WheelSpring::spring).Field("damper", &WheelSpring::damper).Field("targetPosition", &WheelSpring::targetPosition);
  }
};

struct WheelFriction {
  float extremumSlip = 0.4f;
  float extremumValue = 1;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1;
  static void DeclareFields(engine::Fields<WheelFriction>& f) {
    f.Field("extremumSlip", &WheelFriction::extremumSlip)
        .Field("extremumValue", &WheelFriction::extremumValue)
        .Field("asymptoteSlip", &WheelFriction::asymptoteSlip)
        .Field("asymptoteValue", &WheelFriction::asymptoteValue)
        .Field("stiffness", &WheelFriction::stiffness);
  }
};

class RaycastWheel : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RaycastWheel, engine::Behaviour, "Korvane.RaycastWheel")

 public:
  float mass = 20;
  engine::Vector3 center{0, 0, 0};
  float radius = 0.5f;
  float suspensionDistance = 0.3f;
  WheelSpring suspensionSpring;
  WheelFriction forwardFriction;
  WheelFriction sidewaysFriction;
  float motorTorque = 0;
  float brakeTorque = 0;
  float rpm = 0;

  bool isGrounded() const { return grounded_; }
  // The contact of the last sense, false in the air.
  bool GetGroundHit(engine::RaycastHit& hit) const;

  void CopySettings(const RaycastWheel& from);
  // The contact under the wheel now (bodies of `self` aside).
  void Sense(const engine::Rigidbody* self);
  // Applies this step's forces to the hull (share: the wheel's part of the hull's mass) and
  // updates the spin.
  void Apply(engine::Rigidbody* body, float share, float step);

  static void DeclareFields(engine::Fields<RaycastWheel>& f) {
    f.Field("mass", &RaycastWheel::mass)
        .Field("center", &RaycastWheel::center)
        .Field("radius", &RaycastWheel::radius)
        .Field("suspensionDistance", &RaycastWheel::suspensionDistance)
        .Field("suspensionSpring", &RaycastWheel::suspensionSpring)
        .Field("forwardFriction", &RaycastWheel::forwardFriction)
        .Field("sidewaysFriction", &RaycastWheel::sidewaysFriction);
  }

 private:
  bool grounded_ = false;
  engine::RaycastHit hit_;
  float lastCompression_ = 0;
};

struct RollerData {
  engine::Ref<engine::Transform> RollerTransform;
  engine::Ref<engine::Transform> BoneTransform;
  engine::Ref<RaycastWheel> RollerCollider;
  engine::Vector3 RollerStartPosition{0, 0, 0};
  engine::Vector3 BoneStartPosition{0, 0, 0};
  float Rotation = 0;
  engine::Quaternion StartRollerAngle = engine::Quaternion::identity;
};

class TankController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TankController, engine::Behaviour, "Korvane.TankController")

 public:
  engine::Ref<engine::GameObject> RollerCollider;  // carries the RaycastWheel every roller copies
  float TrackTextureSpeed = 2.5f;
  engine::Ref<engine::GameObject> LeftTrack, RightTrack;
  std::vector<engine::Ref<engine::Transform>> LeftUpperRollers, LeftSupportRollers, LeftBones;
  std::vector<engine::Ref<engine::Transform>> RightUpperRollers, RightSupportRollers, RightBones;
  float MoveTorque = 60;
  float MoveBrakeTorque = 5;
  float MoveMultiplier = 1.3f;
  float MoveStiffness = 0.05f;
  float RotateTorque = 60;
  float RotateBrakeTorque = 30;
  float RotateMultiplier = 1.3f;
  float RotateStiffness = 0.06f;
  float StayBrakeTorque = 1000;
  float MinBrakeTorque = 0;

  std::vector<RollerData> LeftTrackRollerData, RightTrackRollerData;
  float LeftTrackTextureOffset = 0, RightTrackTextureOffset = 0;

  // The mean rpm of the side's grounded rollers; of all of them when none is grounded.
  static float CalcRpm(const std::vector<RollerData>& rollers);
  void CalcForce(RaycastWheel& collider, float accel, float steer) const;

  static void DeclareFields(engine::Fields<TankController>& f) {
    f.Field("RollerCollider", &TankController::RollerCollider)
        .Field("TrackTextureSpeed", &TankController::TrackTextureSpeed)
        .Field("LeftTrack", &TankController::LeftTrack)
        .Field("RightTrack", &TankController::RightTrack)
        .Field("LeftUpperRollers", &TankController::LeftUpperRollers)
        .Field("LeftSupportRollers", &TankController::LeftSupportRollers)
        .Field("LeftBones", &TankController::LeftBones)
        .Field("RightUpperRollers", &TankController::RightUpperRollers)
        .Field("RightSupportRollers", &TankController::RightSupportRollers)
        .Field("RightBones", &TankController::RightBones)
        .Field("MoveTorque", &TankController::MoveTorque)
        .Field("MoveBrakeTorque", &TankController::MoveBrakeTorque)
        .Field("MoveMultiplier", &TankController::MoveMultiplier)
        .Field("MoveStiffness", &TankController::MoveStiffness)
        .Field("RotateTorque", &TankController::RotateTorque)
        .Field("RotateBrakeTorque", &TankController::RotateBrakeTorque)
        .Field("RotateMultiplier", &TankController::RotateMultiplier)
        .Field("RotateStiffness", &TankController::RotateStiffness)
        .Field("StayBrakeTorque", &TankController::StayBrakeTorque)
        .Field("MinBrakeTorque", &TankController::MinBrakeTorque);
  }

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  RollerData SetupRollers(engine::Transform* roller, engine::Transform* bone, const RaycastWheel& settings);
  void UpdateRollers(float accel, float steer);
  void UpdateSide(std::vector<RollerData>& side, std::vector<engine::Ref<engine::Transform>>& upper, float& offset,
                  float accel, float steer);
  void CalcRollerPosition(engine::Transform* roller, const RaycastWheel& collider, engine::Vector3 start) const;
  bool setUp_ = false;
};

}  // namespace Korvane::Demo
