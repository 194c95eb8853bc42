#pragma once
// A gun in a soldier's hands on the test driver's clocks: the gun's numbers set in code, the
// trigger held or released on each physics step, and the carried rounds as the test says.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "character/equipment/inventories.h"
#include "combat/character_generic_weapon.h"
#include "combat/local_shot_view.h"
#include "combat/weapon_effects.h"
#include "engine/physics/physics.h"
#include "combat_support.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"

namespace Korvane::combattest {

inline constexpr float kStep = 0.02f;  // the driver's physics step; frames of the same length

// 600 rounds a minute (a shot each 0.1 s), 30 rounds, bursts of 3 at 0.06 s.
inline std::unique_ptr<GenericWeaponItem> MakeRifle(FireMode mode = FireMode::Auto) {
  auto item = std::make_unique<GenericWeaponItem>();
  item->id = 900;
  GenericWeaponInfo& i = item->weaponInfo;
  i.fireMode = mode;
  i.fireRate = 600;
  i.maxClipCapacity = 30;
  i.fireRange = 80;
  i.maxDamage = 30;
  i.minDamage = 18;
  i.damageDropOffStart = 20;
  i.damageDropOffEnd = 60;
  i.shotsPerBurst = 3;
  i.burstInterval = 0.06f;
  i.boltActionDelay = 0.5f;
  i.baseInaccuracy = 1;
  i.maxInaccuracy = 5;
  i.inaccuracyIncreaseTime = 0.3f;
  i.inaccuracyIncreaseOverTime = 10;
  i.inaccuracyDecreaseOverTime = 4;
  i.inaccurarcyMultiplierWhenAiming = 0.5f;
  i.inaccuracyMultiplier = 1;
  item->targetLayer = 1 << 8;
  item->environmentLayer = 1;
  item->pveLevel = 10;
  return item;
}

// Carried rounds of one kind; a reload takes from them.
class TestAmmo : public IAmmoInventory {
 public:
  int carried = 0;
  engine::GameObject* owner() override { return nullptr; }
  void ResetAmmo() override { carried = 0; }
  void SetAmmoAmount(const AmmoItem*, int amount) override { carried = amount; }
  bool AmmoAmountChange(const AmmoItem*, int changedAmount) override {
    carried += changedAmount;
    return true;
  }
  int GetAmmoAmount(const AmmoItem*) override { return carried; }
  int ReloadIncrement(const AmmoItem*, int current, int maxClip, int amount) override {
    const int n = std::min({amount, maxClip - current, carried});
    carried -= n;
    return current + n;
  }
  int ReloadFill(const AmmoItem*, int current, int maxClip) override {
    const int n = std::min(maxClip - current, carried);
    carried -= n;
    return current + n;
  }
};

// What shots showed: tracers (origin, end), hit markers and impacts.
class TestEffects : public IWeaponEffects {
 public:
  std::vector<std::pair<engine::Vector3, engine::Vector3>> tracers;
  int hitMarkers = 0;
  std::vector<engine::Collider*> impacts;
  int afterShots = 0;
  void FireFakeBullet(const WeaponItem&, engine::Vector3 origin, engine::Vector3 hitPoint) override {
    tracers.emplace_back(origin, hitPoint);
  }
  void ShowHitMarker() override { ++hitMarkers; }
  void BulletImpact(const AmmoItem*, const engine::RaycastHit& hit) override { impacts.push_back(hit.collider); }
  void AfterShot(CharacterWeapon&, const RecoilControl&) override { ++afterShots; }
};

// A body a shot can strike: a box (1 × 2 × 1 unless told) standing on the soldier's feet,
// on layer 8.
inline engine::BoxCollider* GiveBody(engine::GameObject* soldierObject, std::uint8_t part = BodyPart::Chest,
                                     engine::Vector3 size = {1, 2, 1}) {
  auto* soldier = soldierObject->GetComponent<TestSoldier>();
  auto* body = engine::GameObject::Create("Body");
  body->transform()->SetParent(soldierObject->transform(), false);
  body->SetLayer(8);
  auto* box = body->AddComponent<engine::BoxCollider>();
  box->center = {0, size.y / 2, 0};
  box->size = size;
  auto* bodyPart = body->AddComponent<CharacterBodyPart>();
  bodyPart->humanBodyPart = part;
  bodyPart->Setup(soldier, soldier);
  return box;
}

// Holds the soldier's trigger on each physics step as the test sets it.
class TestTrigger : public engine::Behaviour {
  KORVANE_TYPE(TestTrigger, engine::Behaviour, "CombatTest.TestTrigger")

 public:
  bool held = false;

 protected:
  void FixedUpdate() override {
    if (CharacterWeapon* gun = CurrentWeaponOf(*this))
      gun->WhileShooting(held, engine::Time::fixedDeltaTime());
  }
};

// Gives the soldier a gun of that item as the equipment would, and a trigger.
inline PlayerGenericWeapon* Arm(engine::GameObject* soldierObject, const GenericWeaponItem* item,
                                IAmmoInventory* ammo = nullptr,
                                std::vector<const WeaponAttachmentItem*> attachments = {}) {
  auto* soldier = soldierObject->GetComponent<TestSoldier>();
  auto* model = engine::GameObject::Create("Gun");
  model->transform()->SetParent(soldierObject->transform(), false);
  auto* gun = model->AddComponent<PlayerGenericWeapon>();
  gun->identity = item;
  gun->SetupWeapon(CharacterType::None, ammo, nullptr, soldier, soldier);
  gun->SetupWeaponAttachment(0, attachments, nullptr);
  soldier->gun = engine::Ref<CharacterWeapon>(gun);
  if (!soldierObject->GetComponent<TestTrigger>()) soldierObject->AddComponent<TestTrigger>();
  return gun;
}

// The local player's view for its shots: the unit at the origin looking down +z, the
// camera behind its right shoulder, aiming at a point `distance` ahead.
inline void ViewDownZ(engine::NetworkIdentity* unit, float distance) {
  SetLocalShotViewSource([unit, distance](LocalShotView& v) {
    v.unit = unit;
    v.viewPosition = {0, 1.5f, 0};
    v.viewForward = {0, 0, 1};
    v.cameraPosition = {0.3f, 1.6f, -2};
    v.cameraForward = {0, 0, 1};
    v.bodyPosition = {0, 1, 0};
    v.aimTarget = {0.3f, 1.5f, distance};
    return true;
  });
}

class WeaponBench : public ::testing::Test {
 protected:
  void SetUp() override { engine::Time::SetFixedDeltaTime(kStep); }

  // A soldier that owns itself (as the local player's does on its client) or not.
  PlayerGenericWeapon* Equip(const GenericWeaponItem* item, bool authority = true, IAmmoInventory* ammo = nullptr) {
    soldier_ = MakeSoldier("Shooter");
    soldier_->GetComponent<engine::NetworkIdentity>()->ForceAuthority(authority);
    return Arm(soldier_, item, ammo);
  }
  TestSoldier* soldier() const { return soldier_->GetComponent<TestSoldier>(); }
  // Holds or releases the trigger for that many physics steps.
  void Hold(bool held, int steps) {
    soldier_->GetComponent<TestTrigger>()->held = held;
    for (int i = 0; i < steps; ++i) d_.Step(kStep);
  }

  engine::testing::Driver d_;
  engine::GameObject* soldier_ = nullptr;
};

}  // namespace Korvane::combattest
