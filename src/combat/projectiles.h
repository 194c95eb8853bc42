#pragma once
// Moving shots.
// - DamageDealerProjectile: a damaging body under constant acceleration (sprayed attacks,
//   shots fired by animation events). It sweeps its path in pieces longer than
//   `movementThreshold`, hits each unit once with melee-type damage (never the dealer's
//   teammates) and explodes where its path meets the environment, where it may leave a
//   damage-over-time area. A networked one is made only by the server, which alone deals
//   its damage and announces its explosions; nothing a client sends makes one, and one a
//   client made by itself removes itself at once. With `damageReceiverAuthoritative` every
//   process tests the units it controls instead.
//   Its first environment hit ends its part in the fight: it explodes there and flies on
//   hidden until its life ends, sweeping no more, so nothing behind the wall it burst on is
//   hit.
// - Projectile: the purely visual tracer of a bullet, handed out by a pool and flying
//   straight towards the hit point; it goes back `bulletAdvance` short of it, at the latest
//   after `lifeTime`.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "combat/damage_interfaces.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/net/network_behaviour.h"
#include "engine/physics/physics.h"
#include "foundation/object_pool.h"

namespace Korvane {

// An area that damages what stands in it for a while (the monsters' code makes them).
class IDamageOverTimeArea {
 public:
  virtual ~IDamageOverTimeArea() = default;
  virtual void Setup(IDamageDealer* dealer, float damage, float interval, float lifeTime) = 0;
};

class DamageDealerProjectile : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(DamageDealerProjectile, engine::NetworkBehaviour, "Korvane.DamageDealerProjectile")

 public:
  static constexpr int kHitBufferSize = 32;

  engine::Ref<engine::GameObject> content;
  bool networkSpawn = false;
  bool damageReceiverAuthoritative = false;
  float lifeTime = 4;
  float movementThreshold = 0.5f;
  float envHitRadius = 0.25f;
  float targetHitRadius = 0.5f;
  float rotateTowardVelocityDirectionSpeed = 0;  // degrees per second
  DamageLevel damageLevel = DamageLevel::Low;
  int targetLayer = 0;
  int environmentLayer = 0;
  std::string spawnPoolName;
  std::string spawnIdentifier;
  engine::Ref<engine::GameObject> explosion;  // a template
  bool explodeOnHitEnvironment = true;
  engine::Vector3 explosionOffset{0, 0, 0};
  bool dropDot = false;
  engine::Ref<engine::GameObject> dotTemplate;  // its root implements IDamageOverTimeArea
  float dotDamageMultiplier = 0.5f;
  float dotDamageInterval = 0.2f;
  float dotDropTestOffset = 1;
  float dotDropTestDistance = 1.5f;
  float dotLifeTime = 4;
  int dotDropLayer = 0;

  engine::Vector3 velocity{0, 0, 0};
  engine::Vector3 acceleration{0, 0, 0};
  float damage = 0;
  engine::Vector3 lastPosition{0, 0, 0};
  float destroyTime = 0;

  DamageDealerProjectile();
  virtual void Setup(IDamageDealer* dealer, float damage, engine::Vector3 velocity, engine::Vector3 acceleration);
  IDamageDealer* damageDealer() const { return damageDealer_.Get(); }
  void EnableContent(bool enable);
  virtual void OnExplode(engine::Vector3 position, engine::Quaternion rotation);
  virtual void HandleCollision(const engine::RaycastHit& hit);
  engine::GameObject* SpawnExplosion(engine::Vector3 position, engine::Quaternion rotation);
  std::size_t hitCount() const { return hittedDamageReceivers_.size(); }

  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;
  float GetNetworkSendInterval() const override { return 0; }

  static void DeclareFields(engine::Fields<DamageDealerProjectile>& f) {
    f.Field("content", &DamageDealerProjectile::content)
        .Field("networkSpawn", &DamageDealerProjectile::networkSpawn)
        .Field("damageReceiverAuthoritative", &DamageDealerProjectile::damageReceiverAuthoritative)
        .Field("lifeTime", &DamageDealerProjectile::lifeTime)
        .Field("movementThreshold", &DamageDealerProjectile::movementThreshold)
        .Field("envHitRadius", &DamageDealerProjectile::envHitRadius)
        .Field("targetHitRadius", &DamageDealerProjectile::targetHitRadius)
        .Field("rotateTowardVelocityDirectionSpeed", &DamageDealerProjectile::rotateTowardVelocityDirectionSpeed)
        .Field("targetLayer", &DamageDealerProjectile::targetLayer)
        .Field("environmentLayer", &DamageDealerProjectile::environmentLayer)
        .Field("spawnPoolName", &DamageDealerProjectile::spawnPoolName)
        .Field("spawnIdentifier", &DamageDealerProjectile::spawnIdentifier)
        .Field("explosion", &DamageDealerProjectile::explosion)
        .Field("explodeOnHitEnvironment", &DamageDealerProjectile::explodeOnHitEnvironment)
        .Field("explosionOffset", &DamageDealerProjectile::explosionOffset)
        .Field("dropDot", &DamageDealerProjectile::dropDot)
        .Field("dotTemplate", &DamageDealerProjectile::dotTemplate)
        .Field("dotDamageMultiplier", &DamageDealerProjectile::dotDamageMultiplier)
        .Field("dotDamageInterval", &DamageDealerProjectile::dotDamageInterval)
        .Field("dotDropTestOffset", &DamageDealerProjectile::dotDropTestOffset)
        .Field("dotDropTestDistance", &DamageDealerProjectile::dotDropTestDistance)
        .Field("dotLifeTime", &DamageDealerProjectile::dotLifeTime)
        .Field("dotDropLayer", &DamageDealerProjectile::dotDropLayer);
  }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  bool IsServerProcess() const;
  void Explode(engine::Vector3 point, engine::Vector3 normal);
  void DropDot(engine::Vector3 point);

  InterfaceRef<IDamageDealer> damageDealer_;
  std::vector<InterfaceRef<IDamageReceiver>> hittedDamageReceivers_;
  bool started_ = false;
  bool burst_ = false;
};

class Projectile : public engine::Behaviour, public ObjectPooling::IPoolObjectCallback {
  KORVANE_DECLARE_TYPE(Projectile, engine::Behaviour, "Korvane.Projectile")

 public:
  float lifeTime = 2;
  float velocity = 300;  // units per second
  float bulletAdvance = 2;
  float despawnTime = 0;
  float advancedDistance = 0;
  float targetDistance = 0;

  void OnSpawned(ObjectPooling::SpawnPool* pool) override;
  void OnDespawned() override {}
  void Setup(engine::Vector3 hitPoint, float initialAdvance);
  void Advance(float distance);
  void Despawn();

  static void DeclareFields(engine::Fields<Projectile>& f) {
    f.Field("lifeTime", &Projectile::lifeTime)
        .Field("velocity", &Projectile::velocity)
        .Field("bulletAdvance", &Projectile::bulletAdvance);
  }

 protected:
  void Update() override;

 private:
  engine::Ref<ObjectPooling::SpawnPool> pool_;
};

}  // namespace Korvane
