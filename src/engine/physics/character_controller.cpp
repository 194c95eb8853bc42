// Collide-and-slide over Bullet's sweeps: an up pass (rising and the step), a sideways
// pass and a down pass, each sliding along what it meets for a few iterations.

#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"

namespace engine {

using detail::PhysicsEntry;
using detail::PhysicsWorld;
using detail::SweepHit;

namespace {

constexpr int kIterations = 4;
constexpr float kTiny = 1e-5f;

enum class Pass { Up, Side, Down };

struct Mover {
  PhysicsWorld& world;
  const PhysicsEntry* self;
  const btConvexShape& shape;
  btQuaternion rotation;
  float skin;
  float walkable;  // cosine of the slope limit
  int flags = 0;
  bool hit = false;
  btVector3 lastNormal{0, 0, 0};

  bool Accept(const PhysicsEntry* o) const {
    if (o == self || !PhysicsWorld::Live(o) || o->collider->isTrigger) return false;
    if (!world.LayersMeet(self->collider->gameObject()->layer(), o->collider->gameObject()->layer())) return false;
    if (o->isController && !static_cast<const CharacterController*>(o->collider)->detectCollisions) return false;
    return !world.Ignored(self, o);
  }

  void Slide(btVector3& p, btVector3 delta, Pass pass) {
    hit = false;
    for (int i = 0; i < kIterations; ++i) {
      const float length = delta.length();
      if (length < kTiny) return;
      const btVector3 dir = delta / length;
      const btTransform from(rotation, p), to(rotation, p + dir * (length + skin));
      SweepHit h;
      if (!world.SweepClosest(shape, from, to, [this](const PhysicsEntry* o) { return Accept(o); }, h)) {
        p += delta;
        return;
      }
      const float travel = std::clamp(h.fraction * (length + skin) - skin, 0.0f, length);
      p += dir * travel;
      btVector3 n = h.normal;
      if (n.length2() < 1e-12f) n = -dir;
      n.normalize();
      hit = true;
      lastNormal = n;
      const bool ground = n.y() > walkable;
      if (pass == Pass::Up && n.y() < 0) flags |= Above;
      if (pass == Pass::Down && n.y() > 0) flags |= Below;
      if (pass == Pass::Side) {
        if (n.y() < -0.7f) flags |= Above;
        else if (!ground) flags |= Sides;
        // A slope too steep to walk (or a wall) is met as upright: sliding along it never
        // climbs it.
        if (!ground) {
          n.setY(0);
          if (n.length2() < 1e-12f) return;
          n.normalize();
        }
      }
      btVector3 rest = delta - dir * travel;
      rest -= n * rest.dot(n);
      if (pass != Pass::Side) rest = btVector3(0, rest.y(), 0) * (rest.y() * delta.y() > 0 ? 1.0f : 0.0f);
      delta = rest;
    }
  }
};

}  // namespace

CollisionFlags CharacterController::Move(Vector3 motion) {
  if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) {
    Debug::LogError("CharacterController.Move refused on '" + name() + "': the motion is NaN or infinite");
    return None;
  }
  if (!enabled || !gameObject()->activeInHierarchy()) return None;
  PhysicsWorld* w = PhysicsWorld::Of(this);
  if (!w) return None;
  // Other transforms' moves reach physics here only with autoSyncTransforms; its own pose
  // always does, since the move starts from it.
  w->SyncForQuery();
  PhysicsEntry* e = PhysicsWorld::EntryOf(this);
  if (e) w->SyncOne(*e);
  Transform* t = transform();
  if (!e || !e->inWorld) {  // a refused shape: no collision to resolve
    t->SetPosition(t->position() + motion);
    return None;
  }
  const btTransform start = e->object->getWorldTransform();
  const float skin = std::max(0.0f, std::isfinite(skinWidth) ? skinWidth : 0.0f);
  PhysicsEntry::StillMove& still = e->still;
  const uint64_t since = still.stamp;
  still.stamp = 0;
  // Pressed straight down onto what it stands on, it stays for any length of the press (the
  // gravity of each frame's own delta time): what holds it lies within the skin.
  const bool pressedDown = motion.x == 0 && motion.z == 0 && motion.y < 0;
  const bool sameMove = still.motion == detail::ToBt(motion) || (pressedDown && still.pressedDown);
  if (since != 0 && sameMove && still.start == start && still.skin == skin && still.slopeLimit == slopeLimit &&
      still.stepOffset == stepOffset && still.grounded == isGrounded()) {
    // The passes sweep from the start no farther than the motion, twice the step and a skin each.
    btVector3 lo, hi;
    e->object->getCollisionShape()->getAabb(start, lo, hi);
    const float reach = std::abs(motion.x) + std::abs(motion.y) + std::abs(motion.z) +
                        2 * std::max(0.0f, std::isfinite(stepOffset) ? stepOffset : 0.0f) + 3 * skin + 0.01f;
    const btVector3 around(reach, reach, reach);
    const uint64_t now = w->SolidStamp();
    if (w->SolidUnchangedWithin(since, lo - around, hi + around)) {
      still.stamp = now;
      collisionFlags_ = static_cast<CollisionFlags>(still.flags);
      velocity_ = Vector3{0, 0, 0};
      return collisionFlags_;
    }
  }
  Mover m{*w, e, static_cast<const btConvexShape&>(*e->shape), start.getRotation(), skin,
          std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * SIMD_RADS_PER_DEG)};

  const float up = std::max(0.0f, motion.y);
  const float down = std::min(0.0f, motion.y);
  const btVector3 side(motion.x, 0, motion.z);
  const bool stepping = isGrounded() && side.length2() > kTiny * kTiny && stepOffset > 0;

  auto run = [&](float step) {
    m.flags = 0;
    btVector3 p = start.getOrigin();
    m.Slide(p, btVector3(0, up + step, 0), Pass::Up);
    const float raised = std::max(0.0f, p.y() - start.getOrigin().y() - up);
    m.Slide(p, side, Pass::Side);
    m.Slide(p, btVector3(0, down - raised, 0), Pass::Down);
    return p;
  };
  btVector3 p = run(stepping ? stepOffset : 0);
  // A step that lands on ground too steep to stand on, or on nothing it could stand on
  // below the start, is taken back.
  if (stepping && ((m.hit && m.lastNormal.y() <= m.walkable && p.y() > start.getOrigin().y() + kTiny) ||
                   (!m.hit && p.y() < start.getOrigin().y() - kTiny)))
    p = run(0);

  const btVector3 displacement = p - start.getOrigin();
  if (displacement != btVector3(0, 0, 0)) {
    // The move reaches physics here, not through Sync (the pose is recorded below).
    btTransform x = start;
    x.setOrigin(p);
    const btBroadphaseProxy* proxy = e->object->getBroadphaseHandle();
    const btVector3 wasLo = proxy ? proxy->m_aabbMin : p, wasHi = proxy ? proxy->m_aabbMax : p;
    e->object->setWorldTransform(x);
    w->bullet().updateSingleAabb(e->object.get());
    w->NoteSolidMoved(*e->object, wasLo, wasHi);
    t->SetPosition(t->position() + detail::FromBt(displacement));
  } else {
    // Held still (a standing soldier's gravity into the floor): nothing moved, and the answer
    // is kept for the same move from here (the sweeps changed nothing the count follows).
    still = {w->SolidStamp(), start, detail::ToBt(motion), skin, slopeLimit, stepOffset, isGrounded(),
             pressedDown && m.flags == Below, static_cast<uint8_t>(m.flags)};
  }
  e->pose = t->localToWorldMatrix();

  collisionFlags_ = static_cast<CollisionFlags>(m.flags);
  const float dt = Time::deltaTime();
  velocity_ = dt > 0 ? detail::FromBt(displacement) / dt : Vector3{0, 0, 0};
  return collisionFlags_;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::CharacterController)
