/*
 * A tank hull is driven from two input axes, with a ray per support roller doing the work of a
 * wheel. Awake gives each roller a wheel copied from one settings object, and without that object
 * FixedUpdate does nothing. Each physics step has three passes whose order matters: all wheels
 * sense the ground, then both sides pose their rollers and set torques, then the wheels turn those
 * torques into forces on the hull. The last pass also writes each wheel's rpm, so the rpm used for
 * spin, track scroll and reversing is that of the step before.
 */
#include "ui/legacy/demo/tank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"

KORVANE_DEFINE_TYPE(Korvane::Demo::RaycastWheel)
KORVANE_DEFINE_TYPE(Korvane::Demo::TankController)

namespace Korvane::Demo {
namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Zero counts as positive; the callers multiply by a magnitude that is then zero too, or use it
// only for a nonzero spin.
float Sign(float value) { return value < 0 ? -1.0f : 1.0f; }

}  // namespace

// ---- the raycast wheel

void RaycastWheel::CopySettings(const RaycastWheel& from) {
  // Only settings are copied. Torques, rpm and the contact stay the wheel's own, so a new wheel
  // starts at rest.
  mass = from.mass;
  center = from.center;
  radius = from.radius;
  suspensionDistance = from.suspensionDistance;
  suspensionSpring = from.suspensionSpring;
  forwardFriction = from.forwardFriction;
  sidewaysFriction = from.sidewaysFriction;
}

bool RaycastWheel::GetGroundHit(engine::RaycastHit& hit) const {
  // In the air `hit` is left untouched, so callers must look at the result first.
  if (grounded_) hit = hit_;
  return grounded_;
}

void RaycastWheel::Sense(const engine::Rigidbody* self) {
  engine::Transform* t = transform();
  const Vector3 origin = t->TransformPoint(center);
  // The flag also means "nothing found yet" in the loop: the first accepted hit replaces last
  // step's contact whatever its distance, and later ones must be nearer.
  grounded_ = false;
  for (const auto& hit : engine::Physics::RaycastAll(origin, -t->up(), suspensionDistance + radius)) {
    // The ray starts at the hull, so the hull's own colliders must not count as ground.
    if (self && hit.rigidbody() == self) continue;
    if (!grounded_ || hit.distance < hit_.distance) hit_ = hit;
    grounded_ = true;
  }
}

void RaycastWheel::Apply(engine::Rigidbody* body, float share, float step) {
  // Both values are divisors below; written as negations, the tests turn away NaN as well.
  if (!(step > 0) || !(radius > 0)) return;
  if (!grounded_ || !body) {
    // In the air the wheel only spins: its motor speeds it up, its brake slows it to a stop.
    const float inertia = std::max(0.5f * mass * radius * radius, 1e-4f);
    float spin = rpm * kTwoPi / 60;
    spin += motorTorque / inertia * step;
    // With mass 20 and radius 0.5 the inertia is 2.5, so a brake of 1000 takes 8 rad/s, about 76
    // rpm, off the spin in 0.02 s. A smaller spin ends at exactly zero instead of swinging back
    // and forth.
    const float slowing = brakeTorque / inertia * step;
    spin = std::fabs(spin) <= slowing ? 0 : spin - Sign(spin) * slowing;
    rpm = spin * 60 / kTwoPi;
    // On landing the damper then measures from an unloaded spring, not from the compression before
    // take-off.
    lastCompression_ = 0;
    return;
  }
  engine::Transform* t = transform();
  const Vector3 up = t->up(), forward = t->forward(), right = t->right();
  const Vector3 arm = hit_.point - body->worldCenterOfMass();
  // Drive, brake and grip act at the height of the centre of mass: applied at the contact,
  // below it, they would rock the hull on its springs step after step.
  const Vector3 level = arm - up * Vector3::Dot(arm, up);
  const Vector3 velocity = body->velocity() + Vector3::Cross(body->angularVelocity(), level);

  // A hit at 0.7 on a ray of 0.3 + 0.5 gives a compression of 0.1, and a spring of 35000 pushes
  // with 3500. The clamp below keeps a fast rebound from making the damper pull the hull down.
  const float compression = suspensionDistance + radius - hit_.distance;
  const float push = std::max(0.0f, suspensionSpring.spring * compression +
                                        suspensionSpring.damper * (compression - lastCompression_) / step);
  lastCompression_ = compression;

  const float along = Vector3::Dot(velocity, forward);
  const float across = Vector3::Dot(velocity, right);
  // The brake stops at most this wheel's share of the hull in one step, never reverses it.
  const float braking = -Sign(along) * std::min(brakeTorque / radius, std::fabs(along) * share / step);
  const float drive = motorTorque / radius * forwardFriction.stiffness;
  // Stiffness 1 cancels this wheel's share of the sideways speed in one step, 0.5 half of it.
  // Above 1 the hull would be thrown back the other way, hence the clamp.
  const float grip = -across * std::clamp(sidewaysFriction.stiffness, 0.0f, 1.0f) * share / step;

  const Vector3 lift = up * push;
  const Vector3 traction = forward * (drive + braking) + right * grip;
  body->AddForce(lift + traction);
  // Two levers are used: the lift acts at the real contact, so it can pitch and roll the hull,
  // while traction acts level with the centre of mass.
  body->AddTorque(Vector3::Cross(arm, lift) + Vector3::Cross(level, traction));
  // On the ground the wheel rolls without slip, so its rpm comes from the hull's speed and not
  // from the motor torque.
  rpm = along / (kTwoPi * radius) * 60;
}

// ---- the tank

void TankController::Awake() {
  const RaycastWheel* settings = RollerCollider ? RollerCollider->GetComponent<RaycastWheel>() : nullptr;
  if (!settings) {
    engine::Debug::LogWarning("TankController: its RollerCollider carries no RaycastWheel; the tank stands still");
    return;
  }
  // The index pairs a roller with its bone; a roller without one gets null. Empty roller slots are
  // skipped, so the data list can be shorter than this one.
  for (std::size_t i = 0; i < LeftSupportRollers.size(); ++i)
    if (LeftSupportRollers[i])
      LeftTrackRollerData.push_back(SetupRollers(LeftSupportRollers[i].Get(), i < LeftBones.size() ? LeftBones[i].Get() : nullptr, *settings));
  for (std::size_t i = 0; i < RightSupportRollers.size(); ++i)
    if (RightSupportRollers[i])
      RightTrackRollerData.push_back(SetupRollers(RightSupportRollers[i].Get(), i < RightBones.size() ? RightBones[i].Get() : nullptr, *settings));
  transform()->Translate(Vector3::forward * 0.01f, engine::Space::World);
  setUp_ = true;
}

RollerData TankController::SetupRollers(engine::Transform* roller, engine::Transform* bone, const RaycastWheel& settings) {
  // The wheel hangs from the hull, not from the roller: the roller is spun and shifted every step
  // and would carry the ray along with it.
  engine::GameObject* holder = engine::GameObject::Create(roller->gameObject()->name() + "_Collider", transform());
  holder->transform()->SetPosition(roller->position());
  // Only the yaw is taken over, so the ray keeps to the hull's down direction and the drive
  // follows the roller's heading.
  holder->transform()->SetLocalRotation(Quaternion::Euler(0, roller->localEulerAngles().y, 0));
  auto* wheel = holder->AddComponent<RaycastWheel>();
  wheel->CopySettings(settings);
  RollerData data;
  data.RollerTransform = roller;
  data.BoneTransform = bone;
  data.RollerCollider = wheel;
  data.RollerStartPosition = roller->localPosition();
  data.BoneStartPosition = bone ? bone->localPosition() : Vector3::zero;
  data.StartRollerAngle = roller->localRotation();
  return data;
}

void TankController::FixedUpdate() {
  if (!setUp_) return;
  auto* body = gameObject()->GetComponent<engine::Rigidbody>();
  const std::size_t wheels = LeftTrackRollerData.size() + RightTrackRollerData.size();
  for (auto* side : {&LeftTrackRollerData, &RightTrackRollerData})
    for (auto& roller : *side)
      if (roller.RollerCollider) roller.RollerCollider->Sense(body);
  UpdateRollers(engine::Input::GetAxis("Vertical"), engine::Input::GetAxis("Horizontal"));
  // Without a body the share is 0, and Apply then treats the wheels as airborne.
  const float share = body && wheels > 0 ? body->mass / static_cast<float>(wheels) : 0;
  for (auto* side : {&LeftTrackRollerData, &RightTrackRollerData})
    for (auto& roller : *side)
      if (roller.RollerCollider) roller.RollerCollider->Apply(body, share, engine::Time::fixedDeltaTime());
}

void TankController::UpdateRollers(float accel, float steer) {
  UpdateSide(LeftTrackRollerData, LeftUpperRollers, LeftTrackTextureOffset, accel, steer);
  // The opposite steer sign makes the two tracks pull against each other, which turns the hull.
  UpdateSide(RightTrackRollerData, RightUpperRollers, RightTrackTextureOffset, accel, -steer);
}

void TankController::UpdateSide(std::vector<RollerData>& side, std::vector<engine::Ref<engine::Transform>>& upper,
                                float& offset, float accel, float steer) {
  const float step = engine::Time::fixedDeltaTime();
  // One rpm for the whole side keeps the rollers under a track turning together, even those off
  // the ground.
  const float rpm = CalcRpm(side);
  for (auto& roller : side) {
    if (!roller.RollerTransform || !roller.RollerCollider) continue;
    CalcRollerPosition(roller.RollerTransform.Get(), *roller.RollerCollider, roller.RollerStartPosition);
    if (roller.BoneTransform) CalcRollerPosition(roller.BoneTransform.Get(), *roller.RollerCollider, roller.BoneStartPosition);
    // One rpm is 6 degrees a second: 60 rpm over 0.02 s adds 7.2 degrees. Wrapping at 360 keeps
    // the float from growing and losing precision.
    roller.Rotation = Mathf::Repeat(roller.Rotation + step * rpm * 360 / 60, 360);
    const Vector3 start = roller.StartRollerAngle.eulerAngles();
    roller.RollerTransform->SetLocalRotation(Quaternion::Euler(roller.Rotation, start.y, start.z));
    CalcForce(*roller.RollerCollider, accel, steer);
  }
  offset = Mathf::Repeat(offset + step * rpm * TrackTextureSpeed / 60, 1);
  if (side.empty() || !side.front().RollerTransform) return;
  const Quaternion turn = side.front().RollerTransform->localRotation();
  for (auto& roller : upper)
    if (roller) roller->SetLocalRotation(turn);
}

float TankController::CalcRpm(const std::vector<RollerData>& rollers) {
  float grounded = 0, all = 0;
  int groundedCount = 0, count = 0;
  for (const auto& roller : rollers) {
    if (!roller.RollerCollider) continue;
    all += roller.RollerCollider->rpm;
    ++count;
    if (roller.RollerCollider->isGrounded()) {
      grounded += roller.RollerCollider->rpm;
      ++groundedCount;
    }
  }
  // Airborne wheels spin freely under the motor, so they would distort the mean while others touch
  // the ground.
  if (groundedCount > 0) return grounded / static_cast<float>(groundedCount);
  return count > 0 ? all / static_cast<float>(count) : 0;
}

void TankController::CalcRollerPosition(engine::Transform* roller, const RaycastWheel& collider, Vector3 start) const {
  Vector3 local = roller->localPosition();
  engine::RaycastHit hit;
  if (collider.GetGroundHit(hit)) {
    const float above = Vector3::Dot(roller->position() - hit.point, transform()->up());
    // This puts the roller's centre one radius above the contact: at 0.7 above it with radius 0.5,
    // it drops by 0.2.
    local.y -= above - collider.radius;
  } else {
    // In the air the roller hangs at the full suspension travel below its start.
    local.y = start.y - collider.suspensionDistance;
  }
  roller->SetLocalPosition(local);
}

void TankController::CalcForce(RaycastWheel& collider, float accel, float steer) const {
  WheelFriction curve = collider.sidewaysFriction;
  if (accel != 0) {
    collider.brakeTorque = 0;
    collider.motorTorque = MoveTorque * accel;
    if (steer != 0) {
      collider.brakeTorque = MoveBrakeTorque;
      // While steering, only the sign of `accel` counts and `steer` sets the size: with the
      // defaults and full steer, one side gets 78 and the other -78.
      collider.motorTorque = (accel > 0 ? 1.0f : -1.0f) * MoveTorque * steer * MoveMultiplier;
      // More steer means less sideways grip, so the hull can swing round: half steer leaves 0.55,
      // full steer 0.05.
      curve.stiffness = MoveStiffness + 1 - std::fabs(steer);
    }
  } else if (steer != 0) {
    collider.brakeTorque = RotateBrakeTorque;
    collider.motorTorque = RotateTorque * steer * RotateMultiplier;
    curve.stiffness = RotateStiffness + 1 - std::fabs(steer);
  } else {
    // Standing still: braked, and no torque left over from the last input.
    collider.brakeTorque = StayBrakeTorque;
    collider.motorTorque = 0;
  }
  // Slight steering would exceed full grip: 0.06 + 1 - 0.02 is 1.04 and becomes 1.
  curve.stiffness = std::min(curve.stiffness, 1.0f);
  collider.sidewaysFriction = curve;
  // This must come last, as it overrides the brake chosen above: input against the wheel's roll
  // brakes hard until the roll has stopped or turned.
  if ((accel < 0 && collider.rpm > 0) || (accel > 0 && collider.rpm < 0)) collider.brakeTorque = StayBrakeTorque;
}

}  // namespace Korvane::Demo
