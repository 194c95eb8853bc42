/*
 * Turns requested velocity, one-off pushes, a pull towards the ground and inertia into one
 * displacement per Move and hands it to the character controller. Move does not look for the
 * ground itself: it uses the state and distance left by the last CheckGround, which normally runs
 * on every fixed update. That state also gates inertia, which is zeroed while the body is
 * grounded, so a launch has to clear it before the next Move.
 */
#include "character/player/actor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace Korvane {
namespace {

using engine::Vector3;

// One bad component discards the whole vector, not just that component.
Vector3 FiniteOrZero(Vector3 v) { return IsFinite(v) ? v : Vector3::zero; }

// Where the ground casts below can reach: the ray down from half the height, the sphere down
// from one and a half radii, with room for the casts' contact tolerance.
engine::Bounds GroundReach(Vector3 p, float h, float r) {
  constexpr float kSlack = 0.1f;
  // The sphere's centre starts 1.5 radii up, so its top is at 2.5 radii, and after the full sweep
  // its bottom is half a radius above the position minus 50 m. With height 1.8 and radius 0.3 the
  // box runs from 1.0 above the position to 49.95 below it, and 0.4 to each side. Changing the
  // casts means changing this box too, or a cached answer could outlive a change in the ground.
  const float side = std::max(r, 0.0f) + kSlack;
  const float top = p.y + std::max({0.5f * h, 2.5f * r, 0.0f}) + kSlack;
  const float bottom = p.y + std::min(0.5f * h, 0.5f * r) - Actor::kMaxGroundDistance - kSlack;
  engine::Bounds reach{};
  reach.SetMinMax({p.x - side, bottom, p.z - side}, {p.x + side, top, p.z + side});
  return reach;
}
bool GoodStep(float dt) { return std::isfinite(dt) && dt > 0; }

}  // namespace

void Actor::Awake() { controller_ = gameObject()->GetComponent<engine::CharacterController>(); }

engine::CharacterController* Actor::Controller() {
  // Looks again when Awake found no controller or the reference has gone empty. The const getters
  // below cannot do this and give zero or false instead.
  if (!controller_) controller_ = gameObject()->GetComponent<engine::CharacterController>();
  return controller_.Get();
}

void Actor::FixedUpdate() {
  if (checkGroundOnFixedUpdate) CheckGround();
}

// ---- pose and capsule

Vector3 Actor::position() const { return transform()->position(); }
void Actor::SetPosition(Vector3 p) {
  // A push collected at the old place must not shift the body at the new one. The grounded state
  // is not refreshed here; it stays until the next CheckGround.
  extraMovement = Vector3::zero;
  if (IsFinite(p)) transform()->SetPosition(p);
}
engine::Quaternion Actor::rotation() const { return transform()->rotation(); }
void Actor::SetRotation(engine::Quaternion r) { transform()->SetRotation(r); }
Vector3 Actor::forward() const { return transform()->forward(); }
Vector3 Actor::right() const { return transform()->right(); }
Vector3 Actor::up() const { return transform()->up(); }
bool Actor::detectCollisions() const { return controller_ && controller_->detectCollisions; }
void Actor::SetDetectCollisions(bool detect) {
  if (auto* c = Controller()) c->detectCollisions = detect;
}
float Actor::height() const { return controller_ ? controller_->height : 0.0f; }
float Actor::radius() const { return controller_ ? controller_->radius : 0.0f; }
float Actor::controllerSkinWidth() const { return controller_ ? controller_->skinWidth : 0.0f; }
Vector3 Actor::center() const { return controller_ ? controller_->center : Vector3::zero; }
bool Actor::isStrictlyGrounded() const { return controller_ && controller_->isGrounded(); }

Vector3 Actor::TransformPoint(Vector3 p) const { return transform()->TransformPoint(p); }
Vector3 Actor::InverseTransformPoint(Vector3 p) const { return transform()->InverseTransformPoint(p); }
Vector3 Actor::TransformDirection(Vector3 d) const { return transform()->TransformDirection(d); }
Vector3 Actor::InverseTransformDirection(Vector3 d) const { return transform()->InverseTransformDirection(d); }
Vector3 Actor::TransformVector(Vector3 v) const { return transform()->TransformVector(v); }
Vector3 Actor::InverseTransformVector(Vector3 v) const { return transform()->InverseTransformVector(v); }

// ---- ground

void Actor::CheckGroundDistance() {
  const Vector3 p = position();
  const float h = height();
  const float r = radius();
  // A soldier stands still most frames: the same casts, where nothing solid changed within
  // their reach, find what they found before (others moving elsewhere do not count). Bad input
  // is cast again, so that it is refused every time.
  const GroundQuery query{p, h, r, groundLayer};
  const bool finite = IsFinite(p) && std::isfinite(h) && std::isfinite(r);
  const bool unchanged = engine::Physics::SolidUnchangedWithin(groundStamp_, GroundReach(p, h, r));
  if (finite && unchanged && groundQuery_ && *groundQuery_ == query) return;
  // Cleared first so that non-finite input leaves no stored query, and the next call casts again.
  groundQuery_.reset();
  if (finite) groundQuery_ = query;
  engine::RaycastHit rayHit;
  float rayDistance = engine::Mathf::Infinity;
  if (engine::Physics::Raycast(p + Vector3::up * (0.5f * h), Vector3::down, rayHit, kMaxGroundDistance, groundLayer,
                               engine::TriggerMode::Ignore))
    rayDistance = rayHit.distance - 0.5f * h;
  else
    rayHit = {};
  engine::RaycastHit sphereHit;
  bool sphere = false;
  float sphereDistance = engine::Mathf::Infinity;
  if (r > 0 && engine::Physics::SphereCast(p + Vector3::up * (1.5f * r), r, Vector3::down, sphereHit,
                                           kMaxGroundDistance, groundLayer, engine::TriggerMode::Ignore)) {
    sphere = true;
    // A sphere starting 1.5 radii up touches ground level with the position after travelling half
    // a radius, so that much is taken off: 0.15 m for a radius of 0.3.
    sphereDistance = sphereHit.distance - 0.5f * r;
  }
  // The nearer surface wins, and a tie goes to the ray. The sphere catches ground beside the
  // centre, such as a ledge the ray misses. If both miss, the distance stays infinite.
  if (sphere && sphereDistance < rayDistance) {
    groundHit_ = sphereHit;
    groundDistance_ = std::max(sphereDistance, 0.0f);
  } else {
    groundHit_ = rayHit;
    groundDistance_ = std::max(rayDistance, 0.0f);
  }
}

void Actor::CheckGround() {
  CheckGroundDistance();
  // Rising inertia overrides the distance, since a body that has just jumped is still close enough
  // to the ground to count as standing on it.
  if (inertiaVelocity.y > kAirborneInertia) {
    isGrounded_ = false;
    return;
  }
  // Between the two limits the previous state holds. With the default 0.5 m, a gap of 0.3 m keeps
  // a walking body grounded and a falling one airborne, which stops the state from flickering on
  // steps.
  if (groundDistance_ <= kGroundedDistance || isStrictlyGrounded()) {
    isGrounded_ = true;
  } else if (groundDistance_ > groundCheckDistance) {
    isGrounded_ = false;
  }
  if (isGrounded_) lastGroundedPosition_ = position();
}

void Actor::Jump(Vector3 jumpVelocity) {
  inertiaVelocity += FiniteOrZero(jumpVelocity);
  // Clears the grounded state at once; otherwise the next inertia step would zero the jump
  // velocity just added.
  CheckGround();
}

void Actor::SetInertia(Vector3 inertia) {
  inertiaVelocity = FiniteOrZero(inertia);
  if (inertiaVelocity.y != 0 && isGrounded_) CheckGround();
}

// ---- inertia

float Actor::Damp(float velocity, float damping, float deltaTime) {
  // A velocity of 2 with damping 0.1 over 0.02 s becomes 1.996. With damping 60 it would reach
  // -0.4, so it stops at 0.
  const float damped = velocity - velocity * damping * deltaTime;
  return velocity > 0 ? std::max(damped, 0.0f) : std::min(damped, 0.0f);
}

void Actor::UpdateInertiaTick(float dt) {
  if (isGrounded_) {
    inertiaVelocity = Vector3::zero;
    return;
  }
  inertiaVelocity.y += (engine::Physics::gravity().y + additonalGravity) * dt;
  inertiaVelocity.x = Damp(inertiaVelocity.x, inertiaVelocityDamping, dt);
  inertiaVelocity.y = Damp(inertiaVelocity.y, inertiaVelocityDamping, dt);
  inertiaVelocity.z = Damp(inertiaVelocity.z, inertiaVelocityDamping, dt);
}

Vector3 Actor::CaculateInertiaMovement(float dt) {
  if (isGrounded_) {
    inertiaVelocity = Vector3::zero;
    return Vector3::zero;
  }
  Vector3 result = Vector3::zero;
  const float stepLength = engine::Time::fixedDeltaTime();
  if (!GoodStep(dt) || !GoodStep(stepLength)) return result;
  // With a physics step of 0.02 s, a frame of 0.05 s is split into 0.02, 0.02 and 0.01. A frame of
  // 0.1 s is capped at three steps, so only 0.06 s of inertia is applied.
  const int n = std::min(static_cast<int>(std::ceil(dt / stepLength)), 3);
  float remaining = dt;
  for (int i = 0; i < n; ++i) {
    const float step = std::min(remaining, stepLength);
    // Rounding in the division can give one step too many, with no time left for it.
    if (step <= 0) break;
    UpdateInertiaTick(step);
    result += inertiaVelocity * step;
    remaining -= stepLength;
  }
  return result;
}

// ---- moving

void Actor::Move(Vector3 v) { Move(v, true, true, engine::Time::deltaTime()); }
void Actor::Move(Vector3 v, float dt) { Move(v, true, true, dt); }

void Actor::Move(Vector3 requested, bool updateIneria, bool stickToGround, float dt) {
  if (!GoodStep(dt)) return;
  // extraMovement is a distance, so it is divided by the step here and multiplied back below: 0.1
  // m over 0.02 s counts as 5 m/s. Clearing it afterwards makes each push act once.
  Vector3 v = FiniteOrZero(requested) + FiniteOrZero(extraMovement) / dt;
  extraMovement = Vector3::zero;
  // The pull closes the gap exactly when it can: 0.01 m over 0.02 s needs 0.5 m/s. A gap of 0.1 m
  // would need 5 m/s and is held to stickToGroundVelocity.
  if (stickToGround && isGrounded_)
    v += Vector3::down * engine::Mathf::Clamp(groundDistance_ / dt, 0.0f, stickToGroundVelocity);
  Vector3 displacement = v * dt;
  if (updateIneria) displacement += CaculateInertiaMovement(dt);
  displacement = FiniteOrZero(displacement);
  // This is the velocity asked for; what the controller does about obstacles is not read back.
  velocity_ = displacement / dt;
  engine::CharacterController* c = Controller();
  if (c && c->enabled) c->Move(displacement);
}

void Actor::StrictlyMove(Vector3 movement) { StrictlyMove(movement, engine::Time::deltaTime()); }

void Actor::StrictlyMove(Vector3 movement, float dt) {
  // Both are dropped so that a later Move adds neither an old push nor speed from before this
  // displacement.
  extraMovement = Vector3::zero;
  inertiaVelocity = Vector3::zero;
  movement = FiniteOrZero(movement);
  velocity_ = GoodStep(dt) ? movement / dt : Vector3::zero;
  if (engine::CharacterController* c = Controller()) c->Move(movement);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Actor)
