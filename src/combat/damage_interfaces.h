#pragma once
// The roles a unit plays in damage: dealer (shoots, strikes) and receiver (takes the four
// kinds of damage), and what a hit collider answers (its receiver and body part). Motors and
// test stand-ins implement them as components; a receiver answers each take with whether the
// damage was accepted on this peer.

#include <cstdint>
#include <optional>
#include <string>

#include "combat/damage_types.h"
#include "character/player/unit_interfaces.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"

namespace engine {
class Transform;
}

namespace Korvane {

class Health;
class WeaponItem;
class MeleeWeaponItem;
class GrenadeItem;

class IDamageReceiver;

class IDamageDealer : public virtual ITeamIdentity {
 public:
  virtual UnitType GetUnitType() const = 0;
  virtual Health* GetHealthComp() = 0;
  // The items a kill reports (none when the dealer carries none).
  virtual const WeaponItem* GetCurrentWeaponItem() const { return nullptr; }
  virtual const MeleeWeaponItem* GetCurrentMeleeWeaponItem() const { return nullptr; }
  virtual const GrenadeItem* GetCurrentGrenadeItem() const { return nullptr; }
  virtual engine::Transform* GetTransform() const = 0;
  virtual std::string GetName() const = 0;
  // The world point the dealer aims at (observers' tracers fly towards it).
  virtual engine::Vector3 GetAimTarget() const { return engine::Vector3::zero; }
  // A traced hit of the dealer's gun: on a body part, or elsewhere on the receiver.
  virtual void Shoot(IDamageReceiver* /*receiver*/, engine::Vector3 /*hitPoint*/) {}
  virtual void Shoot(IDamageReceiver* /*receiver*/, engine::Vector3 /*hitPoint*/, std::uint8_t /*bodyPart*/) {}
  // A melee hit of the window with this identifier (the dealer's melee handler numbers them).
  virtual void MeleeAttack(IDamageReceiver* /*receiver*/, std::uint8_t /*meleeAttackInfoID*/) {}
};

class IDamageReceiver : public virtual ITeamIdentity {
 public:
  virtual std::int32_t GetDamageReceivingPveLevel() const { return 0; }
  virtual UnitType GetUnitType() const = 0;
  virtual engine::Vector3 GetPosition() const = 0;
  virtual Health* GetHealthComp() = 0;
  virtual std::uint8_t GetLifeId() const = 0;
  virtual bool TakeDamage(float damage, IDamageDealer* dealer) = 0;
  virtual bool TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) = 0;
  virtual bool TakeExplosionDamage(float damage, IDamageDealer* dealer) = 0;
  virtual bool TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) = 0;
  virtual bool TakeRegionalDamage(float damage, IDamageDealer* dealer) = 0;
  virtual bool IsDead() const = 0;
  // The receiver's own immediate reaction on the shooter's peer, before the server decides.
  virtual void PredictTakeDamage(IDamageDealer* /*dealer*/) {}
  virtual void PredictTakeDamage(IDamageDealer* /*dealer*/, std::uint8_t /*bodyPart*/) {}
  virtual void PredictTakeMeleeDamage(IDamageDealer* /*dealer*/) {}
};

// What prices a boss's regional impact by its one-byte index: a component of the dealer's
// object (the boss's regional attack handler) gives the impact's damage multiplier. Only a
// dealer that has one can deal regional damage, which is how the server tells a phone's
// honest report of a blow from one made up in another unit's name.
class IRegionalAttackPricing {
 public:
  virtual ~IRegionalAttackPricing() = default;
  virtual std::optional<float> GetRegionalAttackDamageMultiplier(std::uint8_t index) const = 0;
};

// On hit colliders.
class IDamageable {
 public:
  virtual ~IDamageable() = default;
  virtual IDamageReceiver* GetDamageReceiver() const = 0;
};

class IDamageableCharacterBodyPart {
 public:
  virtual ~IDamageableCharacterBodyPart() = default;
  virtual std::uint8_t GetBodyPart() const = 0;
};

// A weak handle to a component seen through one of its interfaces: null once the component
// is destroyed, so a dealer that died with its object counts as absent. It keeps the
// interface pointer it was given: a unit may hold an interface twice (its own team identity
// and the one its dealer and receiver roles share), and a cast back could not choose.
template <class I>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  InterfaceRef(I* p) : ref_(p ? dynamic_cast<engine::Object*>(p) : nullptr), pointer_(p) {}
  I* Get() const { return ref_.Get() ? pointer_ : nullptr; }
  friend bool operator==(const InterfaceRef& a, const InterfaceRef& b) { return a.ref_ == b.ref_; }
  std::size_t Hash() const { return ref_.Hash(); }

 private:
  engine::Ref<engine::Object> ref_;
  I* pointer_ = nullptr;
};

}  // namespace Korvane

template <class I>
struct std::hash<Korvane::InterfaceRef<I>> {
  std::size_t operator()(const Korvane::InterfaceRef<I>& r) const { return r.Hash(); }
};
