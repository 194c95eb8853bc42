/*
 * Gathers nearby characters during physics steps and turns them into horizontal movement of the
 * owning body in LateUpdate. The trigger filters contacts by team and hands the other pusher to
 * OnPushed, which fills otherActorPushers; FixedUpdate empties that list, so frames drawn between
 * two physics steps reuse the same entries. ActorPusher::Start must link the trigger through
 * Setup, since a trigger without a pusher reports nothing. Team collider switching runs
 * separately, around one handler kept per world.
 */
#include "character/player/actor_pusher.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

namespace Korvane {

namespace {

engine::WorldLocal<engine::Ref<TeamColliderHandler>> mineHandler;

engine::Vector3 Horizontal(engine::Vector3 v) { return {v.x, 0, v.z}; }

// Shortens v to the given length and keeps its direction: (3, 0, 4) with a limit of 1 becomes
// (0.6, 0, 0.8). The test for m > 0 keeps a zero vector out of the division.
engine::Vector3 ClampMagnitude(engine::Vector3 v, float length) {
  const float m = v.magnitude();
  return m > length && m > 0 ? v * (length / m) : v;
}

}  // namespace

// ---- pusher

void ActorPusher::DeclareFields(engine::Fields<ActorPusher>& f) {
  f.Field("actor", &ActorPusher::actor)
      .Field("trigger", &ActorPusher::trigger)
      .Field("pushRadius", &ActorPusher::pushRadius)
      .Field("priority", &ActorPusher::priority)
      .Field("maxPushedSpeed", &ActorPusher::maxPushedSpeed)
      .Field("canPushOther", &ActorPusher::canPushOther)
      .Field("canBePushed", &ActorPusher::canBePushed);
}

void ActorPusher::Awake() {
  otherActorPushers.clear();
  teamIdentity = GetComponent<ITeamIdentity>();
}

void ActorPusher::Start() {
  if (ActorPusherTrigger* t = trigger.Get()) t->Setup(this);
}

bool ActorPusher::CanPushOther(ActorPusher*) { return canPushOther; }
bool ActorPusher::CanBePushed() { return canBePushed; }

// Squared distances sort the same way as real ones, so no root is taken. Both arguments are
// dereferenced unchecked; LateUpdate removes empty references before it sorts.
int ActorPusher::Compare(const ActorPusher* x, const ActorPusher* y) const {
  const IActorBody* b = body();
  const engine::Vector3 here = b ? b->position() : transform()->position();
  const float dx = (x->transform()->position() - here).sqrMagnitude();
  const float dy = (y->transform()->position() - here).sqrMagnitude();
  return dx < dy ? -1 : (dx > dy ? 1 : 0);
}

void ActorPusher::OnPushed(ActorPusher* pusher) {
  if (!pusher || !body() || !CanBePushed()) return;
  if (!pusher->CanPushOther(pusher) || priority >= pusher->priority)
    otherActorPushers.emplace_back(pusher);
}

void ActorPusher::LateUpdate() {
  IActorBody* b = body();
  if (!b || !CanBePushed()) return;
  // Speed times frame time: at 5 units a second and a frame of 0.02 s, the limit is 0.1 units.
  const float stepLimit = maxPushedSpeed * engine::Time::deltaTime();
  engine::Vector3 total{};
  engine::Vector3 probe = b->position();
  // Pushers may have gone since the physics step that recorded them. Walking backwards keeps the
  // remaining indices valid after an erase.
  for (std::size_t i = otherActorPushers.size(); i-- > 0;)
    if (!otherActorPushers[i].Get()) otherActorPushers.erase(otherActorPushers.begin() + static_cast<std::ptrdiff_t>(i));
  std::sort(otherActorPushers.begin(), otherActorPushers.end(),
            [this](const engine::Ref<ActorPusher>& x, const engine::Ref<ActorPusher>& y) {
              return Compare(x.Get(), y.Get()) < 0;
            });
  const float radius = b->controllerRadius();
  const engine::Vector3 own = transform()->position();
  for (const auto& ref : otherActorPushers) {
    if (ActorPusher* other = ref.Get()) {
      const engine::Vector3 at = other->transform()->position();
      if (Horizontal(probe - at).magnitude() < radius + other->pushRadius) {
        // Depth of the overlap, less the controller's skin. With radius 0.3, skin 0.05, pushRadius
        // 0.4 and a distance of 0.6 it is 0.05; between 0.65 and 0.7 the test above passes but the
        // depth is clamped to 0.
        const float overlap =
            std::max(0.0f, radius - b->controllerSkinWidth() + other->pushRadius - Horizontal(own - at).magnitude());
        const engine::Vector3 push = Horizontal(probe - at).normalized() * std::min(overlap, stepLimit);
        total = total + push;
        probe = probe + total;
      }
    }
    total = ClampMagnitude(total, stepLimit);
    b->AddExtraMovement(Horizontal(total));
  }
}

// ---- team unit pusher

void TeamUnitActorPusher::Awake() {
  ActorPusher::Awake();
  unit_ = engine::Ref<Unit>(GetComponent<Unit>());
}

// Without a unit, or without authority over it, the base Start is skipped, so the trigger is never
// linked to this pusher and is destroyed instead.
void TeamUnitActorPusher::Start() {
  Unit* u = unit();
  if (u && u->hasAuthority()) {
    ActorPusher::Start();
  } else if (ActorPusherTrigger* t = trigger.Get()) {
    engine::Object::Destroy(t);
  }
}

// Asked again on each call because death and authority can change during play; a missing unit
// counts as not pushable.
bool TeamUnitActorPusher::CanBePushed() {
  Unit* u = unit();
  return ActorPusher::CanBePushed() && u && u->hasAuthority() && !u->IsDead();
}

bool TeamUnitActorPusher::CanPushOther(ActorPusher* other) {
  if (!ActorPusher::CanPushOther(other)) return false;
  auto* teamOther = dynamic_cast<TeamUnitActorPusher*>(other);
  if (!teamOther) return true;
  Unit* mine = unit();
  Unit* theirs = teamOther->unit();
  if (!theirs || theirs->IsDead()) return false;
  // Team 0 means no team, so it blocks nothing: 0 against 0 may push, 2 against 2 may not, 2
  // against 3 may.
  const std::int8_t team = mine ? mine->GetTeamID() : 0;
  return team == 0 || team != theirs->GetTeamID();
}

// ---- trigger

void ActorPusherTrigger::Setup(ActorPusher* pusher) {
  actorPusher_ = engine::Ref<ActorPusher>(pusher);
  auto* own = GetComponent<engine::Collider>();
  auto* theirs = pusher ? pusher->GetComponent<engine::Collider>() : nullptr;
  if (own && theirs) engine::Physics::IgnoreCollision(own, theirs, true);
}

void ActorPusherTrigger::Start() {
  rigidbody_ = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
  // The parent and the local offset must be read before SetParent(nullptr), which would leave
  // neither to read.
  parent_ = engine::Ref<engine::Transform>(transform()->parent());
  localPosition = transform()->localPosition();
  transform()->SetParent(nullptr);
}

void ActorPusherTrigger::FixedUpdate() {
  engine::Transform* p = parent_.Get();
  // Once detached, the trigger no longer goes away with its former parent, so it has to destroy
  // its own object when the parent is gone.
  if (!p) {
    engine::Object::Destroy(gameObject());
    return;
  }
  // The offset is added in world axes, so a parent that turns does not swing the volume around.
  const engine::Vector3 target = p->position() + localPosition;
  if (engine::Rigidbody* rb = rigidbody_.Get()) rb->MovePosition(target);
  else transform()->SetPosition(target);
}

void ActorPusherTrigger::OnTriggerStay(engine::Collider* other) {
  ActorPusher* pusher = actorPusher();
  if (!pusher || !other) return;
  auto* theirs = other->gameObject()->GetComponent<ActorPusher>();
  if (!theirs) return;
  // First team filter: equal non-zero teams are dropped here, before OnPushed applies its own
  // conditions.
  if (pusher->GetTeamID() != theirs->GetTeamID() || theirs->GetTeamID() == 0) pusher->OnPushed(theirs);
}

// ---- team colliders

TeamColliderHandler* TeamColliderHandler::mine() { return mineHandler.Get().Get(); }
void TeamColliderHandler::SetMine(TeamColliderHandler* handler) {
  mineHandler.Get() = engine::Ref<TeamColliderHandler>(handler);
}

void TeamColliderHandler::Start() {
  Unit* u = unit.Get();
  if (u && u->hasAuthority()) SetMine(this);
}

void TeamColliderHandler::FixedUpdate() {
  TeamColliderHandler* player = mine();
  Unit* u = unit.Get();
  if (!player || player == this || !u || u->hasAuthority()) return;
  Unit* playerUnit = player->unit.Get();
  engine::Collider* own = collider.Get();
  engine::Collider* theirs = player->collider.Get();
  if (!playerUnit || !own || !theirs) return;
  const std::int8_t team = u->GetTeamID();
  // Compared again each physics step, so a change of team restores the collision. The flag limits
  // IgnoreCollision to the steps where the answer changes.
  if (team != 0 && team == playerUnit->GetTeamID()) {
    if (!ignoredCollisionWithPlayer) {
      engine::Physics::IgnoreCollision(own, theirs, true);
      ignoredCollisionWithPlayer = true;
    }
  } else if (ignoredCollisionWithPlayer) {
    engine::Physics::IgnoreCollision(own, theirs, false);
    ignoredCollisionWithPlayer = false;
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ActorPusher)
KORVANE_DEFINE_TYPE(Korvane::TeamUnitActorPusher)
KORVANE_DEFINE_TYPE(Korvane::ActorPusherTrigger)
KORVANE_DEFINE_TYPE(Korvane::TeamColliderHandler)
