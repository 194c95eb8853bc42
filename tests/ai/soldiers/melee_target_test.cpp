// The soldier's melee target choice among what its detector holds: the smallest angle from its
// face within the limit and the radius, the first detected on a tie, never its team, the dead
// or what a wall hides.

#include <gtest/gtest.h>

#include <string>

#include "ai/soldiers/soldier_rig.h"
#include "combat/damage_interfaces.h"
#include "combat/detector.h"
#include "engine/core/behaviour.h"
#include "engine/physics/collider.h"

namespace melee_target_test {

using engine::Vector3;
using soldier_test::SoldierRig;

class Dummy final : public engine::Behaviour, public Korvane::IDamageReceiver {
  KORVANE_TYPE(Dummy, engine::Behaviour, "SoldierTest.MeleeDummy")

 public:
  std::int8_t team = 1;
  bool dead = false;
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return team; }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  Vector3 GetPosition() const override { return transform()->position(); }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  std::uint8_t GetLifeId() const override { return 0; }
  bool TakeDamage(float, Korvane::IDamageDealer*) override { return false; }
  bool TakeDamage(float, Korvane::IDamageDealer*, std::uint8_t) override { return false; }
  bool TakeExplosionDamage(float, Korvane::IDamageDealer*) override { return false; }
  bool TakeMeleeDamage(float, Korvane::DamageLevel, Korvane::IDamageDealer*) override { return false; }
  bool TakeRegionalDamage(float, Korvane::IDamageDealer*) override { return false; }
  bool IsDead() const override { return dead; }
};

struct MeleeScene {
  SoldierRig rig;
  Korvane::Detector* detector = nullptr;

  MeleeScene() {
    auto* sensor = engine::GameObject::Create("MeleeSensor");
    sensor->transform()->SetParent(rig.go->transform(), false);
    detector = sensor->AddComponent<Korvane::Detector>();
    rig.motor->characterDetector = engine::Ref<Korvane::Detector>(detector);
    rig.motor->faceDirection = {0, 0, 1};
  }
  Dummy* Add(const std::string& name, Vector3 offset, std::int8_t team = 1, bool dead = false) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(rig.go->transform()->position() + offset);
    auto* collider = go->AddComponent<engine::SphereCollider>();
    auto* dummy = go->AddComponent<Dummy>();
    dummy->team = team;
    dummy->dead = dead;
    detector->OnTriggerEnter(collider);
    return dummy;
  }
};

TEST(SoldierMeleeTarget, SmallestAngleWinsAndTheFirstDetectedKeepsATie) {
  MeleeScene s;
  s.Add("far", {0, 0, 5});                         // outside the radius
  s.Add("mate", {0, 0, 1}, Korvane::kAITeamID);   // its own team
  s.Add("dead", {0.1f, 0, 1}, 1, true);
  Dummy* left = s.Add("left", {-1, 0, 2});
  s.Add("right", {1, 0, 2});                       // the same angle, detected later
  s.Add("behind", {0, 0, -1});                     // past the angle limit
  s.rig.motor->SelectMeleeAttackTarget(3, 60);
  EXPECT_EQ(s.rig.motor->meleeTarget, left);
  EXPECT_NEAR(s.rig.motor->originalDirectionToMeleeTarget.x, -1 / std::sqrt(5.0f), 1e-4f);

  Dummy* ahead = s.Add("ahead", {0.2f, 0, 2});
  s.rig.motor->SelectMeleeAttackTarget(3, 60);
  EXPECT_EQ(s.rig.motor->meleeTarget, ahead);
  // A narrower limit than any candidate's angle leaves none.
  s.rig.motor->SelectMeleeAttackTarget(3, 1);
  EXPECT_EQ(s.rig.motor->meleeTarget, nullptr);
}

}  // namespace melee_target_test
