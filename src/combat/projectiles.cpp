/*
 * Moves damaging projectiles and visual tracers and decides when they end. A damaging one takes
 * its dealer and motion from Setup or, on a remote copy, from OnDeserialize; Start then fixes its
 * sweep origin and end time, and FixedUpdate moves it, sweeps the path since lastPosition, passes
 * unit hits to HandleCollision and lets the first environment hit drop an area and explode. The
 * explosion runs locally or through an RPC, and both ways end in OnExplode. A tracer goes from
 * OnSpawned through Setup to repeated Advance calls until distance or time sends it to Despawn.
 */
#include "combat/projectiles.h"

#include <algorithm>

#include "combat/health.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/net/network_writer.h"

namespace Korvane {

namespace {
constexpr const char* kRpcExplode = "DamageDealerProjectile.RpcExplode";

// One buffer for the target sweeps of every projectile: one sweep runs at a time.
std::array<engine::RaycastHit, DamageDealerProjectile::kHitBufferSize>& HitBuffer() {
  // The contents last only until the next sweep on the same thread, so a caller must finish with
  // them or copy them first.
  static thread_local std::array<engine::RaycastHit, DamageDealerProjectile::kHitBufferSize> buffer;
  return buffer;
}

// A dealer that is neither a unit target nor a damage receiver has no death to ask about and
// counts as alive.
bool IsGoneOrDead(IDamageDealer* dealer) {
  if (!dealer) return true;
  if (auto* target = dynamic_cast<IUnitTarget*>(dealer)) return target->IsDead();
  if (auto* receiver = dynamic_cast<IDamageReceiver*>(dealer)) return receiver->IsDead();
  return false;
}
}  // namespace

DamageDealerProjectile::DamageDealerProjectile() {
  // Reads position, then rotation, the order in which Explode writes them; a message that is too
  // short is dropped whole.
  RegisterRpc(kRpcExplode, [this](engine::NetworkReader& r) {
    const engine::Vector3 position = r.ReadVector3();
    const engine::Quaternion rotation = r.ReadQuaternion();
    if (r.Failed()) return;
    OnExplode(position, rotation);
  });
}

void DamageDealerProjectile::Setup(IDamageDealer* dealer, float dmg, engine::Vector3 v, engine::Vector3 a) {
  damageDealer_ = dealer;
  damage = dmg;
  velocity = v;
  acceleration = a;
  // Faces the flight direction at once, while FixedUpdate turns at a limited rate. A zero velocity
  // gives no direction, so the rotation is then left alone.
  if (rotateTowardVelocityDirectionSpeed > 0 && v.sqrMagnitude() > 0)
    transform()->SetRotation(engine::Quaternion::LookRotation(v));
}

bool DamageDealerProjectile::IsServerProcess() const { return engine::NetworkServer::active(); }

void DamageDealerProjectile::Start() {
  started_ = true;
  hittedDamageReceivers_.clear();
  // The first sweep starts at the spawn point; a stale value would stretch it across unrelated
  // space.
  lastPosition = transform()->position();
  if (networkSpawn) {
    engine::NetworkIdentity* identity = netIdentity();
    if (IsServerProcess()) {
      engine::NetworkServer::Spawn(gameObject());
    } else if (!identity || identity->netId() == 0) {
      // Only the server makes networked projectiles; a copy made anywhere else is dropped.
      engine::Debug::LogWarning("DamageDealerProjectile: a networked projectile made without a server is removed");
      engine::Object::Destroy(gameObject());
      return;
    }
  }
  destroyTime = engine::Time::time() + lifeTime;
}

void DamageDealerProjectile::EnableContent(bool enable) {
  if (engine::GameObject* c = content.Get()) c->SetActive(enable);
}

void DamageDealerProjectile::FixedUpdate() {
  if (!started_) return;
  const float now = engine::Time::time();
  // A networked copy outside the server just hides its content here, since removing the object is
  // left to the server.
  if (now > destroyTime) {
    if (!networkSpawn)
      engine::Object::Destroy(gameObject());
    else if (IsServerProcess())
      engine::NetworkServer::Destroy(gameObject());
    EnableContent(false);
    return;
  }
  const float dt = engine::Time::fixedDeltaTime();
  // Velocity changes before position, so a step uses the new speed: 10 units per second with
  // acceleration -10 and a 0.02 s step becomes 9.8 and moves 0.196.
  velocity += acceleration * dt;
  engine::Transform* t = transform();
  t->SetPosition(t->position() + velocity * dt);
  if (rotateTowardVelocityDirectionSpeed > 0 && velocity.sqrMagnitude() > 0)
    t->SetRotation(engine::Quaternion::RotateTowards(t->rotation(), engine::Quaternion::LookRotation(velocity),
                                                     rotateTowardVelocityDirectionSpeed * dt));

  // Movement above goes on regardless; a burst projectile or one whose dealer is gone or dead just
  // stops testing for hits.
  if (burst_ || IsGoneOrDead(damageDealer_.Get())) return;
  if (!IsServerProcess() && !damageReceiverAuthoritative) return;

  const engine::Vector3 position = t->position();
  const engine::Vector3 d = position - lastPosition;
  const float length = d.magnitude();
  // lastPosition stays put until the piece is long enough, so short steps add up instead of being
  // skipped. At 0.2 units per step and a threshold of 0.5, the third step sweeps 0.6.
  if (length <= movementThreshold) return;
  const engine::Vector3 direction = d / length;

  engine::RaycastHit environmentHit;
  const bool hitEnvironment = engine::Physics::SphereCast(lastPosition, envHitRadius, direction, environmentHit,
                                                          length, environmentLayer, engine::TriggerMode::Include);
  auto& buffer = HitBuffer();
  // The sweep for units ends where the environment was hit, which keeps units behind a wall out of
  // it. It reports at most kHitBufferSize hits.
  const int hits = engine::Physics::SphereCastNonAlloc(lastPosition, targetHitRadius, direction, buffer,
                                                       hitEnvironment ? environmentHit.distance : length, targetLayer,
                                                       engine::TriggerMode::Include);
  // Copied out: a hit's damage may run code that sweeps again.
  const std::vector<engine::RaycastHit> found(buffer.begin(), buffer.begin() + hits);
  for (const engine::RaycastHit& hit : found) {
    HandleCollision(hit);
  }
  lastPosition = position;
  if (hitEnvironment) {
    // Set even when explodeOnHitEnvironment is off: the projectile then stays visible and flies
    // on, but without sweeping.
    burst_ = true;
    DropDot(environmentHit.point);
    Explode(environmentHit.point, environmentHit.normal);
  }
}

void DamageDealerProjectile::HandleCollision(const engine::RaycastHit& hit) {
  if (!hit.collider) return;
  auto* damageable = hit.collider->gameObject()->GetComponent<IDamageable>();
  if (!damageable) return;
  IDamageReceiver* receiver = damageable->GetDamageReceiver();
  if (!receiver || receiver->IsDead()) return;
  engine::NetworkIdentity* identity = receiver->networkIdentity();
  if (!identity) return;
  // In this mode every process sweeps, and this test leaves the damage to the one that controls
  // the unit.
  if (damageReceiverAuthoritative && !identity->hasAuthority()) return;
  IDamageDealer* dealer = damageDealer_.Get();
  if (!dealer) return;
  const std::int8_t team = receiver->GetTeamID();
  // Team 0 never counts as friendly, so a team 0 dealer can hurt a team 0 receiver.
  if (team != 0 && team == dealer->GetTeamID()) return;
  const InterfaceRef<IDamageReceiver> key(receiver);
  if (std::find(hittedDamageReceivers_.begin(), hittedDamageReceivers_.end(), key) != hittedDamageReceivers_.end())
    return;
  // Recorded before the damage and whatever its result, so a unit with several colliders, or one
  // that refuses the hit, is not tried again by this projectile.
  hittedDamageReceivers_.push_back(key);
  receiver->TakeMeleeDamage(damage, damageLevel, dealer);
}

void DamageDealerProjectile::Explode(engine::Vector3 point, engine::Vector3 normal) {
  if (!explodeOnHitEnvironment) return;
  const engine::Quaternion rotation = engine::Quaternion::LookRotation(normal);
  // The offset is in the surface's frame, with z along the normal: point (0, 0, 5), normal (0, 0,
  // -1) and offset (0, 0, 0.2) give (0, 0, 4.8).
  const engine::Vector3 position = point + rotation * explosionOffset;
  if (networkSpawn && IsServerProcess()) {
    engine::NetworkWriter& w = CallArguments();
    w.Write(position);
    w.Write(rotation);
    SendRpc(kRpcExplode);
  } else {
    OnExplode(position, rotation);
  }
}

void DamageDealerProjectile::OnExplode(engine::Vector3 position, engine::Quaternion rotation) {
  SpawnExplosion(position, rotation);
  // Hides the body only; the object itself lasts until destroyTime.
  EnableContent(false);
}

engine::GameObject* DamageDealerProjectile::SpawnExplosion(engine::Vector3 position, engine::Quaternion rotation) {
  // A set template wins over the pool; with neither available the result is null.
  if (const engine::GameObject* made = explosion.Get()) return engine::Object::Instantiate(made, position, rotation);
  if (ObjectPooling::SpawnPool* pool = ObjectPooling::PoolManager::GetPool(spawnPoolName))
    return pool->Spawn(spawnIdentifier, position, rotation);
  return nullptr;
}

void DamageDealerProjectile::DropDot(engine::Vector3 point) {
  const engine::GameObject* area = dotTemplate.Get();
  if (!dropDot || !area) return;
  // An area with a network identity is left to the server, so clients do not make copies of their
  // own.
  if (!IsServerProcess() && area->GetComponent<engine::NetworkIdentity>()) return;
  engine::RaycastHit ground;
  // With the default offset 1 and distance 1.5, the ray finds ground down to 0.5 below the impact.
  // Without ground no area is made.
  if (!engine::Physics::Raycast(point + engine::Vector3::up * dotDropTestOffset, engine::Vector3::down, ground,
                                dotDropTestDistance, dotDropLayer, engine::TriggerMode::Ignore))
    return;
  // Height is removed so the area lies level; a purely vertical flight leaves no heading and uses
  // the identity rotation.
  engine::Vector3 facing{velocity.x, 0, velocity.z};
  const engine::Quaternion rotation =
      facing.sqrMagnitude() > 0 ? engine::Quaternion::LookRotation(facing) : engine::Quaternion::identity;
  engine::GameObject* made = engine::Object::Instantiate(area, ground.point, rotation);
  if (!made) return;
  if (auto* dot = made->GetComponent<IDamageOverTimeArea>())
    dot->Setup(damageDealer_.Get(), damage * dotDamageMultiplier, dotDamageInterval, dotLifeTime);
}

bool DamageDealerProjectile::OnSerialize(engine::NetworkWriter& w, bool initialState) {
  if (!initialState) return false;
  IDamageDealer* dealer = damageDealer_.Get();
  engine::NetworkIdentity* identity = dealer ? dealer->networkIdentity() : nullptr;
  // Receivers need the dealer's identity, so a projectile without one is destroyed instead of
  // being sent.
  if (!identity) {
    engine::NetworkServer::Destroy(gameObject());
    return false;
  }
  w.Write(identity);
  w.Write(damage);
  w.Write(velocity);
  w.Write(acceleration);
  return true;
}

void DamageDealerProjectile::OnDeserialize(engine::NetworkReader& r, bool initialState) {
  if (!initialState) return;
  engine::NetworkIdentity* identity = r.ReadNetworkIdentity();
  if (r.Failed() || !identity) return;  // flies without a dealer and waits for the server
  // Read into locals in OnSerialize's order and assigned only once all reads succeeded, so a
  // broken message changes nothing.
  const float d = r.ReadSingle();
  const engine::Vector3 v = r.ReadVector3();
  const engine::Vector3 a = r.ReadVector3();
  if (r.Failed()) return;
  damageDealer_ = identity->GetComponent<IDamageDealer>();
  damage = d;
  velocity = v;
  acceleration = a;
}

// ---- tracer

void Projectile::OnSpawned(ObjectPooling::SpawnPool* pool) {
  pool_ = pool;
  despawnTime = engine::Time::time() + lifeTime;
}

void Projectile::Setup(engine::Vector3 hitPoint, float initialAdvance) {
  // A hit 51 units away with bulletAdvance 2 gives 49. A hit nearer than bulletAdvance gives a
  // negative distance, and the first advance ends the tracer.
  targetDistance = (hitPoint - transform()->position()).magnitude() - bulletAdvance;
  advancedDistance = 0;
  if (initialAdvance > 0) Advance(initialAdvance);
}

void Projectile::Advance(float distance) {
  engine::Transform* t = transform();
  // Moves along the transform's own forward, not towards the hit point, so the tracer must already
  // be turned that way. The distance is tested after the move.
  t->SetPosition(t->position() + t->forward() * distance);
  advancedDistance += distance;
  if (advancedDistance > targetDistance) Despawn();
}

void Projectile::Despawn() {
  // A tracer that has no pool is switched off instead, and Update then ignores it.
  if (ObjectPooling::SpawnPool* pool = pool_.Get())
    pool->Despawn(gameObject());
  else
    gameObject()->SetActive(false);
}

void Projectile::Update() {
  if (!gameObject()->activeInHierarchy()) return;
  if (engine::Time::time() > despawnTime)
    Despawn();
  else
    Advance(engine::Time::deltaTime() * velocity);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::DamageDealerProjectile)
KORVANE_DEFINE_TYPE(Korvane::Projectile)
