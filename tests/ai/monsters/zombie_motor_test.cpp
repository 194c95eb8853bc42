// The zombie's own decisions on one process that holds it: the melee target among what its
// detector holds (the radius and angle limit inclusive, the first on a tie, team 0 counted,
// its own team, the dead and what a wall hides left out), the auto-direct target, the playback
// of received keyframes (each once, in order; first seen dead, no health bar), and the body's
// turn toward the face direction or a melee target.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit_health.h"
#include "ai/monsters/zombie_controller.h"
#include "combat/damage_interfaces.h"
#include "combat/detector.h"
#include "engine/core/game_object.h"
#include "engine/math/quaternion.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/testing/driver.h"

namespace zombie_motor_test {

using engine::Quaternion;
using engine::Vector3;
using Korvane::ZombieController;

class Dummy final : public engine::Behaviour, public Korvane::IDamageReceiver {
  KORVANE_TYPE(Dummy, engine::Behaviour, "ZombieTest.MeleeDummy")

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

// A zombie of this process's own (no network identity), at the origin facing +z.
struct ZombieRig {
  engine::testing::Driver d;
  engine::GameObject* go = nullptr;
  ZombieController* zombie = nullptr;
  Korvane::Detector* detector = nullptr;

  explicit ZombieRig(Vector3 at = {}) {
    go = engine::GameObject::Create("Zombie");
    go->SetActive(false);
    go->transform()->SetPosition(at);
    go->AddComponent<engine::CharacterController>();
    go->AddComponent<Korvane::AIUnitHealth>();
    go->AddComponent<Korvane::AITargetDetector>();
    zombie = go->AddComponent<ZombieController>();
    auto* sensor = engine::GameObject::Create("MeleeSensor");
    sensor->transform()->SetParent(go->transform(), false);
    detector = sensor->AddComponent<Korvane::Detector>();
    zombie->characterDetector = engine::Ref<Korvane::Detector>(detector);
    go->SetActive(true);
    d.Step();
    zombie->faceDirection = {0, 0, 1};
  }
  Dummy* Add(const std::string& name, Vector3 offset, std::int8_t team = 1, bool dead = false) {
    auto* other = engine::GameObject::Create(name);
    other->transform()->SetPosition(go->transform()->position() + offset);
    auto* collider = other->AddComponent<engine::SphereCollider>();
    auto* dummy = other->AddComponent<Dummy>();
    dummy->team = team;
    dummy->dead = dead;
    detector->OnTriggerEnter(collider);
    return dummy;
  }
  float Yaw() const {
    float yaw = zombie->transform()->rotation().eulerAngles().y;
    return yaw > 180 ? yaw - 360 : yaw;
  }
};

TEST(ZombieMeleeTarget, TheSmallestAngleWinsWithinTheRadiusAndLimitBothInclusive) {
  ZombieRig s;
  Dummy* far = s.Add("far", {0, 0, 3.01f});        // past the radius
  s.Add("mate", {0, 0, 1}, Korvane::kAITeamID);     // its own team
  s.Add("dead", {0.05f, 0, 1}, 1, true);
  Dummy* edge = s.Add("edge", {2.1213203f, 0, 2.1213203f});  // at the radius, 45 degrees off
  s.zombie->SelectMeleeAttackTarget(3, 45);
  EXPECT_EQ(s.zombie->meleeTarget, edge) << "at the radius and at the limit it stays a candidate";
  Dummy* left = s.Add("left", {-1, 0, 2}, 0);        // team 0 is never its own
  s.Add("right", {1, 0, 2});                         // the same angle, detected later
  s.zombie->SelectMeleeAttackTarget(3, 45);
  EXPECT_EQ(s.zombie->meleeTarget, left);
  EXPECT_NEAR(s.zombie->originalDirectionToMeleeTarget.x, -1 / std::sqrt(5.0f), 1e-4f);
  // The multiplier scales every radius handed in: the one dead ahead is in reach now.
  s.zombie->meleeAttackDetectionRadiusMultiplier = 2;
  s.zombie->SelectMeleeAttackTarget(3, 45);
  EXPECT_EQ(s.zombie->meleeTarget, far);
  // A wall on the blocking layer hides it (and the others behind it).
  auto* wall = engine::GameObject::Create("Wall");
  wall->AddComponent<engine::BoxCollider>()->size = {10, 4, 0.2f};
  wall->transform()->SetPosition({0, 1, 1.5f});
  s.zombie->meleeAttackBlockLayer = 1 << wall->layer();
  s.d.Step();
  s.zombie->SelectMeleeAttackTarget(3, 45);
  EXPECT_EQ(s.zombie->meleeTarget, nullptr);
}

TEST(ZombieAutoDirectTarget, NoTargetClearsItAndATargetJustOutsideKeepsThePreviousOne) {
  ZombieRig s;
  auto* target = engine::GameObject::Create("Target");
  target->SetActive(false);
  target->transform()->SetPosition({0, 0, 2});
  target->AddComponent<Korvane::AIUnitHealth>();
  auto* unit = target->AddComponent<ZombieController>();
  target->SetActive(true);
  s.d.Step();
  auto* detector = s.go->GetComponent<Korvane::AITargetDetector>();
  detector->SetCurrentTarget(unit);
  s.zombie->SelectAutoDirectTarget(3, 30);
  EXPECT_EQ(s.zombie->autoDirectTarget, static_cast<Korvane::IUnitTarget*>(unit));
  unit->transform()->SetPosition({0, 0, 3});  // just outside: strictly below the radius only
  s.zombie->SelectAutoDirectTarget(3, 30);
  EXPECT_EQ(s.zombie->autoDirectTarget, static_cast<Korvane::IUnitTarget*>(unit)) << "kept";
  // A target that has vanished counts as none: the choice is cleared.
  engine::Object::DestroyImmediate(target);
  s.zombie->SelectAutoDirectTarget(3, 30);
  EXPECT_EQ(s.zombie->autoDirectTarget, nullptr);
}

TEST(ZombieKeyframePlayback, EachKeyframeAppliesOnceInOrderAndAZombieFirstSeenDeadShowsNoHealth) {
  ZombieRig s;
  Korvane::ZombieKeyframe k;
  k.localKeyframeID = 5;
  k.isDead = true;
  k.faceDirection = {1, 0, 0};
  k.syncAngle = 90;
  s.zombie->ApplyKeyframePlayback(&k, nullptr, 0, 0);
  EXPECT_TRUE(s.zombie->healthInvisible);
  EXPECT_TRUE(s.zombie->syncIsDead);
  ASSERT_TRUE(s.zombie->syncRotation.has_value());
  EXPECT_NEAR(Quaternion::Angle(*s.zombie->syncRotation, Quaternion::Euler(0, 90, 0)), 0, 1e-3f);
  // The same identifier again, or an older one, changes nothing.
  Korvane::ZombieKeyframe again;
  again.localKeyframeID = 5;
  again.faceDirection = {0, 0, -1};
  s.zombie->ApplyKeyframePlayback(&again, nullptr, 0, 0);
  EXPECT_EQ(s.zombie->syncFaceDirection, (Vector3{1, 0, 0}));
  // The next one (handed as the following keyframe) applies: alive, without a body yaw.
  Korvane::ZombieKeyframe next;
  next.localKeyframeID = 6;
  next.faceDirection = {0, 0, -1};
  s.zombie->ApplyKeyframePlayback(&again, &next, 0, 0);
  EXPECT_EQ(s.zombie->currentLocalKeyframeID, 6u);
  EXPECT_FALSE(s.zombie->syncIsDead);
  EXPECT_FALSE(s.zombie->syncRotation.has_value());
  // A zombie first seen alive keeps its health bar.
  ZombieRig alive;
  Korvane::ZombieKeyframe first;
  first.localKeyframeID = 1;
  alive.zombie->ApplyKeyframePlayback(&first, nullptr, 0, 0);
  EXPECT_FALSE(alive.zombie->healthInvisible);
  EXPECT_TRUE(alive.zombie->syncInitialized);
}

TEST(ZombieBodyTurn, AStandingZombieLetsItsFaceLeadUpToTheMaximumBeforeItTurns) {
  ZombieRig s;
  Korvane::BasicAIUnitControl& c = s.zombie->currentStateGroupSetting;
  c.canRotate = 1;
  c.rotateSpeed = 5;
  c.maxAngleToForward = 90;
  c.maxAngleToForwardTriggeringTurning = 45;
  c.angleToStopTurning = 5;
  const auto face = [&](float degrees) {
    s.zombie->faceDirection = Quaternion::Euler(0, degrees, 0) * Vector3::forward;
  };
  face(30);
  s.zombie->HandleRotation(0.1f);
  EXPECT_NEAR(s.Yaw(), 0, 1e-3f) << "30 degrees off: it waits";
  face(50);
  s.zombie->HandleRotation(0.1f);
  EXPECT_GT(s.Yaw(), 0.1f) << "50 degrees off: it starts turning";
  EXPECT_TRUE(s.zombie->startedToRotate);
  for (int i = 0; i < 200 && s.zombie->startedToRotate; ++i) s.zombie->HandleRotation(0.1f);
  EXPECT_FALSE(s.zombie->startedToRotate);
  EXPECT_LT(50 - s.Yaw(), 5.0f) << "it turns until the angle drops below angleToStopTurning";

  // With a maximum of 20 the face may never lead by more: at 30 it turns by 10 at once.
  ZombieRig t;
  t.zombie->currentStateGroupSetting = c;
  t.zombie->currentStateGroupSetting.maxAngleToForward = 20;
  t.zombie->faceDirection = Quaternion::Euler(0, 30, 0) * Vector3::forward;
  t.zombie->HandleRotation(0.1f);
  EXPECT_NEAR(t.Yaw(), 10, 0.01f);
}

TEST(ZombieBodyTurn, AMeleeTargetWalkingBehindTurnsTheBodyAtMostTheLimitFromItsFirstDirection) {
  ZombieRig s;
  Dummy* victim = s.Add("victim", {0, 0, 1.5f});
  s.zombie->SelectMeleeAttackTarget(3, 60);
  ASSERT_EQ(s.zombie->meleeTarget, victim);
  s.zombie->StartAutoMeleeTargeting();
  victim->transform()->SetPosition({0, 0, -1.5f});  // behind
  for (int i = 0; i < 100; ++i) s.zombie->HandleRotation(0.1f);
  EXPECT_NEAR(std::abs(s.Yaw()), 45, 0.5f);
  s.zombie->StopAutoMeleeTargeting();
}

}  // namespace zombie_motor_test
