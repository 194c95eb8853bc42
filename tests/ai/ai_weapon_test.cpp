// The gun of a computer-driven soldier: a spray strikes every receiver in its cone once,
// sparing the shooter, its team-mates and anyone behind a wall or outside the spread; only
// the soldier with authority sprays.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/ai_generic_weapon.h"
#include "combat/damage_interfaces.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/driver.h"

namespace ai_weapon_test {

using namespace Korvane;
using engine::Vector3;

// Fires the computer-driven gun's spray at a hand-placed group of targets and compares the names
// of those struck. Bodies and walls sit on separate layers, so the spray gets one mask for what it
// may hit and another for what blocks it. Each body box leads through its Part to one Target, and
// the gun reports a hit by calling Shoot on the Soldier, which notes the target's name. The
// targets themselves record nothing.
constexpr int kBodies = 8, kWalls = 9;

class Target final : public engine::Behaviour, public virtual IDamageReceiver {
  KORVANE_TYPE(Target, engine::Behaviour, "AIWeaponTest.Target")

 public:
  std::int8_t team = 1;
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return team; }
  UnitType GetUnitType() const override { return UnitType::Player; }
  Vector3 GetPosition() const override { return transform()->position(); }
  Health* GetHealthComp() override { return nullptr; }
  std::uint8_t GetLifeId() const override { return 0; }
  bool TakeDamage(float, IDamageDealer*) override { return true; }
  bool TakeDamage(float, IDamageDealer*, std::uint8_t) override { return true; }
  bool TakeExplosionDamage(float, IDamageDealer*) override { return true; }
  bool TakeMeleeDamage(float, DamageLevel, IDamageDealer*) override { return true; }
  bool TakeRegionalDamage(float, IDamageDealer*) override { return true; }
  bool IsDead() const override { return false; }
};

// A body box of a target, on a kinematic rigid body.
class Part final : public engine::Behaviour, public IDamageable {
  KORVANE_TYPE(Part, engine::Behaviour, "AIWeaponTest.Part")

 public:
  IDamageReceiver* receiver = nullptr;
  IDamageReceiver* GetDamageReceiver() const override { return receiver; }
};

// Acts as both the damage dealer and the gunner that the weapon is set up with. It fires from (0,
// 1, 0) towards (0, 1, 10), straight along +z at the height of the targets' centres.
class Soldier final : public engine::Behaviour, public virtual IDamageDealer, public IAIGunner {
  KORVANE_TYPE(Soldier, engine::Behaviour, "AIWeaponTest.Soldier")

 public:
  bool authority = true;
  Target* self = nullptr;
  std::vector<std::string> shot;
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return false; }
  std::int8_t GetTeamID() const override { return 7; }
  UnitType GetUnitType() const override { return UnitType::Trash; }
  Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return "soldier"; }
  // Target inherits IDamageReceiver virtually, so a static_cast down to it would not compile. The
  // result is used unchecked, which holds because MakeTarget creates every receiver in this test.
  // Each call adds a name, so a receiver struck twice would be listed twice.
  void Shoot(IDamageReceiver* r, Vector3) override { shot.push_back(dynamic_cast<Target*>(r)->gameObject()->name()); }
  // Forwards to the other overload, so a hit lands in the same list whichever of the two the gun
  // calls.
  void Shoot(IDamageReceiver* r, Vector3 p, std::uint8_t) override { Shoot(r, p); }
  Vector3 GetShootOrigin() const override { return {0, 1, 0}; }
  Vector3 GetShootAimTarget() const override { return {0, 1, 10}; }
  bool HasShootingAuthority() const override { return authority; }
  IDamageReceiver* GetShooterReceiver() override { return self; }
  std::int8_t GetShooterTeamID() const override { return 7; }
};

// Stacks the boxes upwards from the target's position, each 0.4 m high and 0.4 m above the last,
// so they touch without a gap. Three boxes on a target at height 1 reach from y 0.8 to 2.0. All of
// them name the same receiver.
Target* MakeTarget(const char* name, Vector3 at, std::int8_t team, int boxes = 1) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(at);
  auto* target = go->AddComponent<Target>();
  target->team = team;
  for (int i = 0; i < boxes; ++i) {
    auto* part = engine::GameObject::Create("Part");
    part->transform()->SetParent(go->transform(), false);
    part->transform()->SetLocalPosition({0, 0.4f * static_cast<float>(i), 0});
    part->SetLayer(kBodies);
    part->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.4f, 0.5f};
    // Kinematic, so gravity and contacts do not move the box from where it was placed.
    part->AddComponent<engine::Rigidbody>()->isKinematic = true;
    part->AddComponent<Part>()->receiver = target;
  }
  return target;
}

TEST(AIWeapon, ASprayHitsEachReceiverInItsConeOnceAndSparesShooterMatesAndTheHidden) {
  engine::testing::Driver d;
  GenericWeaponItem item;
  item.targetLayer = 1 << kBodies;
  item.environmentLayer = 1 << kWalls;
  auto* soldierObject = engine::GameObject::Create("Soldier");
  auto* soldier = soldierObject->AddComponent<Soldier>();
  // Stands 0.6 m in front of the muzzle on the aim line, where a spray that did not spare its
  // shooter would be sure to strike it.
  soldier->self = MakeTarget("Self", {0, 1, 0.6f}, 7);
  auto* gunObject = engine::GameObject::Create("Gun");
  auto* gun = gunObject->AddComponent<AIGenericWeapon>();
  gun->identity = &item;
  gun->SetupWeapon(CharacterType::None, nullptr, nullptr, soldier, nullptr);
  gun->SetupSolider(soldier);
  auto* motor = dynamic_cast<AIGenericWeaponMotor*>(gun->genericWeaponMotor());
  ASSERT_NE(motor, nullptr);

  MakeTarget("Foe", {0, 1, 5}, 1, 3);          // three boxes, one receiver
  // Only 4.1 degrees off the aim, so it stays in the cone of the 20 degree case.
  MakeTarget("NoTeamFoe", {0.5f, 1, 7}, 0);     // team 0 is no team
  MakeTarget("Mate", {-0.5f, 1, 4}, 7);
  MakeTarget("Hidden", {0.4f, 1, 9}, 1);
  auto* wall = engine::GameObject::Create("Wall");
  // The wall spans x 0.2 to 0.6 and starts at z 8.4. The line from the muzzle to Hidden passes x
  // 0.37 there, so it is blocked, while NoTeamFoe at z 7 stands in front of the wall.
  wall->transform()->SetPosition({0.4f, 1, 8.5f});
  wall->SetLayer(kWalls);
  wall->AddComponent<engine::BoxCollider>()->size = {0.4f, 2, 0.2f};
  MakeTarget("Wide", {1.5f, 1, 3}, 1);          // 26.6 degrees off the aim
  // No step runs between placing the objects and firing, so the new positions must be handed to
  // the physics here or its queries could miss them.
  engine::Physics::SyncTransforms();

  struct Case {
    float spreadAngle;
    std::vector<std::string> shot;
  };
  const Case cases[] = {
      {0, {"Wide", "Foe", "NoTeamFoe"}},   // no angle limit: everything with a clear line
      {20, {"Foe", "NoTeamFoe"}},
  };
  for (const Case& c : cases) {
    soldier->shot.clear();
    motor->FireSprayShoot(20, 2, c.spreadAngle, item.targetLayer, item.environmentLayer);
    std::vector<std::string> got = soldier->shot, want = c.shot;
    // Sorting takes the order of the hits out of the comparison but keeps duplicates, so Foe
    // listed once per box would still fail.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.spreadAngle;
  }
  soldier->authority = false;
  soldier->shot.clear();
  // Repeats the case without an angle limit, which struck three targets above, so the empty list
  // can only come from the missing authority.
  motor->FireSprayShoot(20, 2, 0, item.targetLayer, item.environmentLayer);
  EXPECT_TRUE(soldier->shot.empty());
}

}  // namespace ai_weapon_test
