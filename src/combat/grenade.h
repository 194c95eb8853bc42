#pragma once
// A thrown grenade: a physics body with a fuse. Every process flies its own copy; only the
// game server burns the fuse, explodes it and deals the blast's damage, and every copy is
// blown up where the server's exploded (GrenadeManager carries the throws and explosions).
//
// The blast reaches a unit along a ray from the grenade to it: walls and other solid
// environment stop the ray, triggers and the thrower's teammates let it through, and the
// first other unit on the way takes the share. A unit takes at most one share per blast.

#include <optional>

#include "combat/damage_interfaces.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"

namespace Korvane {

class GrenadeItem;

// How much of the blast a receiver takes at `distance` from the centre: from the item's
// maximum at the centre down to its minimum at its range; units other than players take
// the cooperative modes' extra share on top.
float GrenadeDamageAt(const GrenadeItem& item, float distance, bool receiverIsPlayer);

class Grenade : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Grenade, engine::Behaviour, "Korvane.Grenade")

 public:
  // ---- set on the template
  float checkGroundOffset = 0.2f;
  float checkGroundDistance = 0.2f;
  float checkGroundRadius = 0.15f;
  int groundLayer = engine::Physics::DefaultRaycastLayers;

  const GrenadeItem* grenadeItem = nullptr;
  float spawnTime = 0;
  std::optional<float> groundedTime;

  engine::Rigidbody* rigidbody() const { return rigidbody_.Get(); }
  IDamageDealer* damageDealer() const { return damageDealer_.Get(); }
  bool exploded() const { return exploded_; }

  void Setup(IDamageDealer* dealer, const GrenadeItem* item, engine::Vector3 velocity, engine::Vector3 torque);
  // Instant changes of velocity and angular velocity, whatever the mass.
  void Throw(engine::Vector3 velocity, engine::Vector3 torque);
  // Server: the fuse has burnt down.
  void Explode();
  bool IsGrounded() const;
  // The acceptance test of the blast's rays.
  bool CanDamage(engine::Collider* collider) const;
  // The effect and the camera shake where the server's copy exploded; the object goes.
  void ExplodeAndDestroy(engine::Vector3 position);

  static void DeclareFields(engine::Fields<Grenade>& f) {
    f.Field("checkGroundOffset", &Grenade::checkGroundOffset)
        .Field("checkGroundDistance", &Grenade::checkGroundDistance)
        .Field("checkGroundRadius", &Grenade::checkGroundRadius)
        .Field("groundLayer", &Grenade::groundLayer);
  }

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  void DealDamage(engine::Vector3 centre);

  engine::Ref<engine::Rigidbody> rigidbody_;
  InterfaceRef<IDamageDealer> damageDealer_;
  bool exploded_ = false;
};

}  // namespace Korvane
