/*
 * Flies a thrown grenade, times its fuse on the server and shares out the blast's damage. Setup
 * stores the thrower and the item and starts the clock, and FixedUpdate then waits for the delays
 * and calls Explode. Explode first has GrenadeManager blow up the copies, which comes back here as
 * ExplodeAndDestroy, and then deals damage from the same centre. The exploded_ flag ends the fuse
 * and keeps the effect from playing twice.
 */
#include "combat/grenade.h"

#include <array>
#include <unordered_set>

#include "character/player/player_camera_controller.h"
#include "combat/grenade_manager.h"
#include "combat/selective_cast.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "foundation/object_pool.h"

namespace Korvane {
namespace {

// One query buffer and one set of damaged units for every blast of the world: a blast
// allocates nothing for its query.
struct BlastScratch {
  // The size bounds how many colliders one blast can examine. A unit with several colliders takes
  // several places.
  std::array<engine::Collider*, 256> colliders{};
  std::unordered_set<engine::NetworkIdentity*> damaged;
};
engine::WorldLocal<BlastScratch> scratch;

// The range test comes first because shifting by a negative count, or by 32 or more, is undefined
// for a 32-bit int.
bool InMask(int layer, int mask) { return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0; }

}  // namespace

float GrenadeDamageAt(const GrenadeItem& item, float distance, bool receiverIsPlayer) {
  // With a maximum of 100, a minimum of 20 and a range of 10, a receiver at 5 gets the fraction
  // 0.5 and 60 damage. A multiplier of 1.5 and an addition of 10 make that 100 for a unit that is
  // not a player. An item without a positive range gives its minimum.
  const float fraction = item.range > 0 ? distance / item.range : 1.0f;
  float damage = engine::Mathf::Lerp(item.maxDamage, item.minDamage, fraction);
  if (!receiverIsPlayer) damage = damage * item.additionalPveDamageMultiplier + item.additionalPveDamage;
  return damage;
}

void Grenade::Awake() { rigidbody_ = GetComponent<engine::Rigidbody>(); }

void Grenade::Setup(IDamageDealer* dealer, const GrenadeItem* item, engine::Vector3 velocity, engine::Vector3 torque) {
  damageDealer_ = dealer;
  grenadeItem = item;
  spawnTime = engine::Time::time();
  groundedTime.reset();
  Throw(velocity, torque);
}

void Grenade::Throw(engine::Vector3 velocity, engine::Vector3 torque) {
  engine::Rigidbody* body = rigidbody();
  if (!body) return;
  body->AddForce(velocity, engine::ForceMode::VelocityChange);
  body->AddTorque(torque, engine::ForceMode::VelocityChange);
}

bool Grenade::IsGrounded() const {
  // The cast starts above the grenade and the same offset is added to its length. With the default
  // values the sphere starts 0.2 up, travels 0.4 and ends with its centre 0.2 below the grenade's
  // position.
  const engine::Vector3 origin = transform()->position() + engine::Vector3::up * checkGroundOffset;
  engine::RaycastHit hit;
  return engine::Physics::SphereCast(origin, checkGroundRadius, engine::Vector3::down, hit,
                                     checkGroundOffset + checkGroundDistance, groundLayer,
                                     engine::TriggerMode::Ignore);
}

void Grenade::FixedUpdate() {
  // Clients never explode grenades on their own: they wait for the server's explosion.
  if (exploded_ || !grenadeItem || !engine::NetworkServer::active()) return;
  const float now = engine::Time::time();
  // The ground is not looked at before this delay is over. With a least delay of 1 s and an
  // additional delay of 0.5 s, a grenade that landed after 0.4 s is first seen grounded at about 1
  // s and explodes at about 1.5 s.
  if (now <= spawnTime + grenadeItem->leastExplosionDelay) return;
  // A grenade that does not wait for the ground explodes as soon as the least delay is over; for
  // the others the longest lifetime is the limit, even in the air.
  if (now > spawnTime + grenadeItem->longestLifeTime || !grenadeItem->explodeWhenGrounded) return Explode();
  if (!IsGrounded()) return;
  // The first contact counts: a later bounce does not restart the delay, though the grenade must
  // be grounded again at the moment it explodes.
  if (!groundedTime) groundedTime = now;
  if (now > *groundedTime + grenadeItem->additionalExplosionDelayWhenGrounded) Explode();
}

void Grenade::Explode() {
  const engine::Vector3 centre = rigidbody() ? rigidbody()->position() : transform()->position();
  if (GrenadeManager* manager = GrenadeManager::instance()) manager->Explode(this, centre);
  // A thrower who left the match: the grenade lies where it came to rest.
  if (!damageDealer() || !grenadeItem) return;
  DealDamage(centre);
}

bool Grenade::CanDamage(engine::Collider* collider) const {
  if (!collider) return false;
  auto* damageable = collider->gameObject()->GetComponent<IDamageable>();
  // True means that the ray stops here, so a solid object that takes no damage is accepted and
  // shields what is behind it.
  if (!damageable) return !collider->isTrigger;
  IDamageReceiver* receiver = damageable->GetDamageReceiver();
  IDamageDealer* thrower = damageDealer();
  if (!receiver || !thrower) return true;
  const std::int8_t team = receiver->GetTeamID();
  // Team 0 means no team and gives no protection. For a thrower of team 2, another unit of team 2
  // is passed through, while the thrower himself can be hit.
  if (team != 0 && team == thrower->GetTeamID()) return receiver->networkIdentity() == thrower->networkIdentity();
  return true;
}

void Grenade::DealDamage(engine::Vector3 centre) {
  const GrenadeItem& item = *grenadeItem;
  BlastScratch& s = scratch.Get();
  // The set is shared between blasts, so units left from the last one would be spared in this one.
  s.damaged.clear();
  const int count = engine::Physics::OverlapSphereNonAlloc(centre, item.range, s.colliders, item.targetLayer);
  // The query finds targets alone, but the rays must also see the environment, or walls would not
  // stop them.
  const int rayMask = item.targetLayer | item.environmentLayer;
  const ColliderFilter accept = [this](engine::Collider* c) { return CanDamage(c); };
  for (int i = 0; i < count; ++i) {
    engine::Collider* target = s.colliders[static_cast<std::size_t>(i)];
    if (!target) continue;
    const engine::Vector3 towards = target->transform()->position() - centre;
    engine::RaycastHit hit;
    // A ray needs a direction, and this offset is practically zero: the squared limit stands for a
    // distance of 0.000001.
    if (towards.sqrMagnitude() < 1e-12f) {
      // The unit stands on the blast's centre: nothing lies between.
      if (!CanDamage(target)) continue;
      hit.collider = target;
      hit.distance = 0;
    } else if (!SelectiveRaycast(centre, towards, item.range, hit, rayMask, accept)) {
      continue;
    }
    // The share goes to whatever the ray met first, which may be another unit than the target it
    // was aimed at.
    auto* damageable = hit.collider->gameObject()->GetComponent<IDamageable>();
    IDamageReceiver* receiver = damageable ? damageable->GetDamageReceiver() : nullptr;
    engine::NetworkIdentity* identity = receiver ? receiver->networkIdentity() : nullptr;
    if (!identity || s.damaged.count(identity) || !InMask(hit.collider->gameObject()->layer(), item.targetLayer))
      continue;
    receiver->TakeExplosionDamage(GrenadeDamageAt(item, hit.distance, receiver->IsPlayer()), damageDealer());
    s.damaged.insert(identity);
    // The receiver's intake may have ended the thrower (a suicide ends a match).
    if (!damageDealer()) break;
  }
}

void Grenade::ExplodeAndDestroy(engine::Vector3 position) {
  if (exploded_) return;
  exploded_ = true;
  // A server without a client has nobody to show the effect to and goes straight to the
  // destruction.
  if (engine::NetworkClient::active() || engine::NetworkServer::localClientActive()) {
    if (grenadeItem && !grenadeItem->grenadeExplosion.prefabID.empty())
      ObjectPooling::PoolManager::Spawn(ObjectPooling::PoolObject{grenadeItem->grenadeExplosion.prefabID}, position,
                         engine::Quaternion::Euler(0, engine::Random::Range(0.0f, 360.0f), 0));
    PlayerCameraController* camera = PlayerCameraController::instance();
    if (camera && grenadeItem) {
      const float d = engine::Vector3::Distance(position, camera->transform()->position());
      if (d < grenadeItem->shakeMagnitudeDropOffEnd) {
        // With a drop-off from 10 to 30 and a minimum of 0.2, a camera at 20 gets t = 0.5 and a
        // shake of 0.6. From 30 on there is none.
        const float t = engine::Mathf::InverseLerp(grenadeItem->shakeMagnitudeDropOffStart,
                                                   grenadeItem->shakeMagnitudeDropOffEnd, d);
        camera->ShakeCamera(engine::Mathf::Lerp(1.0f, grenadeItem->minShakeMagnitude, t), grenadeItem->shakeOptions);
      }
    }
  }
  engine::Object::Destroy(gameObject());
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Grenade)
