// The soldier's own judgement: the damage of its shots (a share of what its gun computes, with
// the stage level's factor and the adjustment against players), which cover points it accepts
// (safe from the target, a wall in front, a spot to shoot from) and where a unit that lost
// sight of it believes it is.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_unit_health.h"
#include "ai/environment_query_system.h"
#include "ai/soldiers/soldier_damage_dealing_handler.h"
#include "ai/soldiers/soldier_motor.h"
#include "combat/character_weapon.h"
#include "combat/level_damage.h"
#include "combat/match_hook.h"
#include "combat/damage_interfaces.h"
#include "combat/body_part.h"
#include "content/items/progression.h"
#include "combat/weapon_motor.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"

namespace soldier_judgement_test {

using engine::Vector3;
using Korvane::CoverPointInfo;

// A gun whose hit is worth a fixed amount.
class FixedMotor final : public Korvane::WeaponMotor {
 public:
  explicit FixedMotor(Korvane::CharacterWeapon* weapon) : WeaponMotor(weapon, nullptr, {}, {}) {}
  float damage = 50;
  float CalculateDamage(Korvane::IDamageReceiver*, std::uint8_t bodyPart, bool, bool& isCritical) override {
    isCritical = bodyPart == Korvane::BodyPart::Head;
    return damage;
  }
};

class FixedGun final : public Korvane::CharacterWeapon {
  KORVANE_TYPE(FixedGun, Korvane::CharacterWeapon, "SoldierJudgementTest.FixedGun")
 public:
  FixedMotor motor{this};
  Korvane::WeaponMotor* weaponMotor() override { return &motor; }
};

// The motor with the test's gun in hand (or none).
class ArmedSoldier final : public Korvane::AISoldierMotor {
  KORVANE_TYPE(ArmedSoldier, Korvane::AISoldierMotor, "SoldierJudgementTest.ArmedSoldier")
 public:
  Korvane::CharacterWeapon* gun = nullptr;
  Korvane::CharacterWeapon* currentWeapon() const override { return gun; }
  float GetAimablePointOffset(bool) const override { return aimablePointOffset; }
};

class Receiver final : public engine::Behaviour, public virtual Korvane::IDamageReceiver {
  KORVANE_TYPE(Receiver, engine::Behaviour, "SoldierJudgementTest.Receiver")
 public:
  Korvane::UnitType type = Korvane::UnitType::Player;
  std::int32_t pveLevel = 10;
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return type == Korvane::UnitType::Player; }
  std::int8_t GetTeamID() const override { return 1; }
  std::int32_t GetDamageReceivingPveLevel() const override { return pveLevel; }
  Korvane::UnitType GetUnitType() const override { return type; }
  Vector3 GetPosition() const override { return transform()->position(); }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  std::uint8_t GetLifeId() const override { return 0; }
  bool TakeDamage(float, Korvane::IDamageDealer*) override { return true; }
  bool TakeDamage(float, Korvane::IDamageDealer*, std::uint8_t) override { return true; }
  bool TakeExplosionDamage(float, Korvane::IDamageDealer*) override { return true; }
  bool TakeMeleeDamage(float, Korvane::DamageLevel, Korvane::IDamageDealer*) override { return true; }
  bool TakeRegionalDamage(float, Korvane::IDamageDealer*) override { return true; }
  bool IsDead() const override { return false; }
};

class Match final : public Korvane::ICombatMatch {
 public:
  const Korvane::GameLevel* level = nullptr;
  const Korvane::GameLevel* GetGameLevel() const override { return level; }
};

struct Soldier {
  engine::GameObject* go = nullptr;
  ArmedSoldier* motor = nullptr;
  Korvane::AISoldierDamageDealingHandler* damage = nullptr;
  FixedGun* gun = nullptr;
  explicit Soldier(Vector3 at = {}) {
    go = engine::GameObject::Create("Soldier");
    go->transform()->SetPosition(at);
    go->AddComponent<engine::NavAgent>();
    go->AddComponent<Korvane::AIUnitHealth>();
    motor = go->AddComponent<ArmedSoldier>();
    motor->visionObstacleLayer = 1 << 8;
    damage = go->AddComponent<Korvane::AISoldierDamageDealingHandler>();
    gun = engine::GameObject::Create("Gun")->AddComponent<FixedGun>();
    motor->gun = gun;
  }
};

TEST(SoldierShotDamage, IsTheGunsHitTimesShareTimesLevelFactorThenAdjustedAgainstPlayers) {
  engine::testing::Driver d;
  Match match;
  Korvane::SetCombatMatch(&match);
  Korvane::GameLevel level;
  level.trashPveLevel = 10;
  level.trashDamageFactor = 1.5f;
  level.maxDefenceAdvantageLevel = 4;
  level.damageReceivingAdvantageMultiplier = 0.5f;
  level.maxDefenceDisadvantageLevel = 4;
  level.damageReceivingDisadvantageMultiplier = 2;
  struct Case {
    const char* name;
    bool withLevel;
    bool armed;
    Korvane::UnitType receiver;
    std::int32_t receiverPve;
    float want;
  };
  const Case cases[] = {
      {"factor 1, weapon 50", false, true, Korvane::UnitType::Player, 10, 10},
      {"no gun", false, false, Korvane::UnitType::Player, 10, 0},
      {"level factor 1.5, even levels", true, true, Korvane::UnitType::Player, 10, 15},
      {"a player 4 levels above the stage", true, true, Korvane::UnitType::Player, 14,
       15 * Korvane::DefenceDamageFactor(level, 10, 14)},
      {"a computer unit is not adjusted", true, true, Korvane::UnitType::Trash, 14, 15},
  };
  for (const Case& c : cases) {
    match.level = c.withLevel ? &level : nullptr;
    Soldier s;  // a new dealer takes the level's factor at its first hit
    if (!c.armed) s.motor->gun = nullptr;
    d.Step();
    auto* r = engine::GameObject::Create("Receiver")->AddComponent<Receiver>();
    r->type = c.receiver;
    r->pveLevel = c.receiverPve;
    bool critical = true;
    EXPECT_FLOAT_EQ(s.damage->PreviewShootDamage(r, Korvane::BodyPart::Chest, false, critical), c.want) << c.name;
    EXPECT_FALSE(critical) << c.name;
    s.damage->PreviewShootDamage(r, Korvane::BodyPart::Head, false, critical);
    EXPECT_EQ(critical, c.armed) << c.name;  // the gun's critical roll comes through
  }
  EXPECT_NE(15 * Korvane::DefenceDamageFactor(level, 10, 14), 15.0f);
  Korvane::SetCombatMatch(nullptr);
}

constexpr int kWalls = 8;

engine::GameObject* Box(Vector3 centre, Vector3 size) {
  auto* go = engine::GameObject::Create("Wall");
  go->transform()->SetPosition(centre);
  go->SetLayer(kWalls);
  go->AddComponent<engine::BoxCollider>()->size = size;
  return go;
}

// The target stands at z 10 straight in front of each point (the points lie along z 0 facing
// +z). A low wall (1.2 m)
// at z 0.5 covers a crouch head (1 m) but not a standing one (1.5 m); a tall wall (3 m)
// hides a standing soldier and leaves its edges open or closed.
TEST(SoldierCoverJudgement, ValidateCoverPointTable) {
  engine::testing::Driver d;
  Soldier s({0, 0, -20});
  // Crouch points behind low walls, x = 0 and x = 20 (no wall in front at 20: it sits 3 m back).
  Box({0, 0.6f, 0.5f}, {1.2f, 1.2f, 0.2f});
  Box({20, 0.6f, 3.5f}, {1.2f, 1.2f, 0.2f});
  // A tall wall 1 m wide in front of standing points at x = 5; its edges at x 4.5 and 5.5
  // are open. Blockers beside x = 10's wall close its left edge; x = 15's wall closes both.
  Box({5, 1.5f, 0.5f}, {1, 3, 0.2f});
  Box({10, 1.5f, 0.5f}, {1, 3, 0.2f});
  Box({9.45f, 1.5f, 1.5f}, {0.3f, 3, 0.2f});  // across the left edge spot's line
  Box({15, 1.5f, 0.5f}, {3, 3, 0.2f});
  engine::Physics::SyncTransforms();

  auto point = [](float x, bool crouch, bool left, bool right) {
    CoverPointInfo p;
    p.coveringPosition = {x, 0, 0};
    p.coveringForward = {0, 0, 1};
    p.crouchCovering = crouch;
    p.leftEdgeCovering = left;
    p.rightEdgeCovering = right;
    return p;
  };
  struct Case {
    const char* name;
    CoverPointInfo p;
    bool validForCoverShooting;
    bool armed;
    bool want;
  };
  std::vector<Case> cases = {
      {"crouch behind a low wall: stands up to shoot", point(0, true, false, false), true, true, true},
      {"crouch with the wall 3 m away: nothing in front", point(20, true, false, false), true, true, false},
      {"standing, low wall: the head shows", point(0, false, true, true), true, true, false},
      {"standing behind a tall wall with no edge", point(5, false, false, false), true, true, false},
      {"standing, open left edge", point(5, false, true, false), true, true, true},
      {"standing, left edge blocked, right edge open", point(10, false, true, true), true, true, true},
      {"standing, left edge blocked, no right edge", point(10, false, true, false), true, true, false},
      {"standing, both edges behind the wide wall", point(15, false, true, true), true, true, false},
      {"in the open, only hiding asked", point(30, false, false, false), false, true, true},
      {"in the open without a gun", point(30, false, false, false), true, false, true},
  };
  // The left edge spot of a point facing +z lies at -0.65 m on x, 0.3 m behind it.
  const Vector3 leftSpot = s.motor->CoverEdgeSpot(point(10, false, true, true), false);
  EXPECT_NEAR(leftSpot.x, 9.35f, 1e-4f);
  EXPECT_NEAR(leftSpot.z, -0.3f, 1e-4f);
  for (Case& c : cases) {
    s.motor->gun = c.armed ? s.gun : nullptr;
    const Vector3 target = c.p.coveringPosition + Vector3{0, 1.5f, 10};
    EXPECT_EQ(s.motor->ValidateCoverPoint(c.validForCoverShooting, target, target, &c.p), c.want) << c.name;
  }
  // The point held now is never valid, even a perfect one.
  auto* system = engine::GameObject::Create("EnvironmentQuerySystem")->AddComponent<Korvane::EnvironmentQuerySystem>();
  system->coverPointInfos.push_back(point(0, true, false, false));
  system->Initialize();
  CoverPointInfo* held = system->GetCoverPointInfo(0);
  s.motor->gun = s.gun;
  const Vector3 targetVision{0, 1.5f, 10}, targetAim{0, 1.5f, 10};
  s.go->transform()->SetPosition(held->coveringPosition);
  s.motor->SetTargetCoverPoint(held);
  ASSERT_TRUE(s.motor->EnterCoverPoint());
  EXPECT_FALSE(s.motor->ValidateCoverPoint(false, targetVision, targetAim, held));
  EXPECT_FALSE(s.motor->ValidateCoverPoint(true, targetVision, targetAim, held));
  EXPECT_TRUE(s.motor->CheckForCoverPointSafty(targetVision, *held));
}

// A tracker that looks from a fixed eye.
class Tracker final : public Korvane::IUnitTracker {
 public:
  Vector3 position{}, eye{};
  Vector3 GetPosition() const override { return position; }
  Vector3 GetVisionPosition(const Korvane::IUnitTarget*) const override { return eye; }
  int GetVisionObstacleLayer() const override { return 1 << kWalls; }
};

TEST(SoldierSuspectedPosition, Table) {
  engine::testing::Driver d;
  // The soldier crouches at the origin behind a low wall; the tracker looks from z 10.
  Soldier s({0, 0, 0});
  Box({0, 0.6f, 0.6f}, {6, 1.6f, 0.2f});  // hides heads up to 1.6 m along x -3..3
  engine::Physics::SyncTransforms();
  auto* system = engine::GameObject::Create("EnvironmentQuerySystem")->AddComponent<Korvane::EnvironmentQuerySystem>();
  auto add = [&](Vector3 at, Vector3 forward, bool crouch, bool left, bool right) {
    CoverPointInfo p;
    p.id = static_cast<std::int16_t>(system->coverPointInfos.size());
    p.coveringPosition = at;
    p.coveringForward = forward;
    p.crouchCovering = crouch;
    p.leftEdgeCovering = left;
    p.rightEdgeCovering = right;
    system->coverPointInfos.push_back(p);
  };
  add({1.5f, 0, 0}, {0, 0, -1}, true, false, false);  // 0: faces away from the tracker
  add({1, 0, 0}, {0, 0, 1}, true, false, false);      // 1: crouch, faces the tracker
  add({-1.2f, 0, 0}, {0, 0, 1}, false, true, true);   // 2: standing with a left edge
  add({9, 0, 0}, {0, 0, 1}, true, false, false);      // 3: out of reach of the query
  system->Initialize();
  Tracker tracker;
  tracker.position = {0, 0, 10};
  tracker.eye = {0, 1.5f, 10};

  // Hidden behind the wall: the nearest facing point whose head the tracker cannot see.
  s.motor->aimablePointOffset = 1.0f;  // crouched
  EXPECT_EQ(s.motor->GetPosition(&tracker, false), (Vector3{1, 0, 0}));
  EXPECT_EQ(s.motor->GetPosition(&tracker, true), (Vector3{0, 0, 0}));  // the exact position
  // Suspected near the standing point: its left edge spot.
  const Vector3 edge = s.motor->CoverEdgeSpot(system->coverPointInfos[2], false);
  EXPECT_EQ(s.motor->GetPosition(&tracker, Vector3{-1.3f, 0, 0}), edge);
  // Nothing within 2 m of the suspected place faces the tracker: the real position.
  EXPECT_EQ(s.motor->GetPosition(&tracker, Vector3{9, 0, 3}), (Vector3{0, 0, 0}));
  // In plain sight: the real position whatever points lie near.
  s.motor->aimablePointOffset = 1.8f;
  EXPECT_EQ(s.motor->GetPosition(&tracker, false), (Vector3{0, 0, 0}));
}

// Of twelve candidate points only the ten nearest are considered: the two farthest would
// qualify, the ten nearest all face away.
TEST(SoldierSuspectedPosition, OnlyTheTenNearestPointsAreTested) {
  engine::testing::Driver d;
  Soldier s({0, 0, 0});
  Box({0, 0.6f, 0.6f}, {6, 1.6f, 0.2f});
  engine::Physics::SyncTransforms();
  auto* system = engine::GameObject::Create("EnvironmentQuerySystem")->AddComponent<Korvane::EnvironmentQuerySystem>();
  for (int i = 0; i < 12; ++i) {
    CoverPointInfo p;
    p.id = static_cast<std::int16_t>(i);
    p.coveringPosition = {0.1f * static_cast<float>(i), 0, 0};
    p.coveringForward = i < 10 ? Vector3{0, 0, -1} : Vector3{0, 0, 1};
    p.crouchCovering = true;
    system->coverPointInfos.push_back(p);
  }
  system->Initialize();
  Tracker tracker;
  tracker.position = {0, 0, 10};
  tracker.eye = {0, 1.5f, 10};
  s.motor->aimablePointOffset = 1.0f;
  EXPECT_EQ(s.motor->GetPosition(&tracker, false), (Vector3{0, 0, 0}));
  // With the tenth point facing the tracker it is taken.
  system->GetCoverPointInfo(9)->coveringForward = {0, 0, 1};
  EXPECT_NEAR(s.motor->GetPosition(&tracker, false).x, 0.9f, 1e-5f);
}

}  // namespace soldier_judgement_test
