// The soldier's own judgement and decisions: the damage of its shots (a share of what its gun
// computes, with the stage level's factor and the adjustment against players), which cover
// points it accepts (safe from the target, a wall in front, a spot to shoot from) and where a
// unit that lost sight of it believes it is; the commander's combat rhythm and reloads step by step; and a
// cooperative run from a check point's spawner.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cmath>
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
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"
#include "ai/line_of_sight_detector.h"
#include "ai/soldiers/soldier_commander.h"
#include "ai/soldiers/soldier_controller.h"
#include "ai/soldiers/soldier_rig.h"
#include "character/animation/animator_info_manager.h"
#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "match/game_manager.h"
#include "ai/ai_target_detector.h"
#include "ai/ai_unit_templates.h"
#include "ai/soldiers/soldier_content.h"
#include "ai/soldiers/soldier_actor_pusher.h"
#include "ai/soldiers/soldier_spawner.h"
#include "character/player/unit_update_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_transport.h"
#include "engine/prefs/files.h"
#include "match/check_point.h"
#include "match/control.h"

namespace soldier_judgement_test {

using engine::Vector3;
using Korvane::CoverPointInfo;

// A gun whose hit is worth a fixed amount.
class FixedMotor final : public Korvane::WeaponMotor {
 public:
  explicit FixedMotor(Korvane::CharacterWeapon* weapon) : WeaponMotor(weapon, nullptr, {}, {}) {}
  float damage = 50;
  std::int32_t maxClipCapacity() const override { return 30; }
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

// The shipped controller stack with the test's gun and target: the commander's combat
// decisions run step by step every 0.3 s of game time.
class RhythmSoldier final : public Korvane::AISoldierController {
  KORVANE_TYPE(RhythmSoldier, Korvane::AISoldierController, "SoldierJudgementTest.RhythmSoldier")
 public:
  Korvane::CharacterWeapon* gun = nullptr;
  Korvane::IUnitTarget* target = nullptr;
  bool ready = true;
  bool grenadeReady = true;
  std::vector<std::string> skillsTried;  // what the commander asked for, in order
  Korvane::CharacterWeapon* currentWeapon() const override { return gun; }
  Korvane::IUnitTarget* GetTarget() const override { return target; }
  bool CanShoot(bool) override { return ready; }
  bool CanCoverShoot() override { return false; }
  bool CanCoverEdgeShoot() override { return false; }
  bool CanThrowGrenade() override { return grenadeReady; }
  bool TryUsingSkill(const std::string& skillIdentifier) override {
    skillsTried.push_back(skillIdentifier);
    return true;
  }
};

class Dummy final : public Korvane::Unit {
  KORVANE_TYPE(Dummy, Korvane::Unit, "SoldierJudgementTest.Dummy")
 public:
  bool dead = false;
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return dead; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1.5f; }
  float GetVisionOffset(bool) const override { return 1.5f; }
};

struct CombatRig {
  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  RhythmSoldier* soldier = nullptr;
  Korvane::AISoldierCommander* commander = nullptr;
  FixedGun* gun = nullptr;
  Dummy* dummy = nullptr;
  engine::Animator* animator = nullptr;
  Korvane::AISoldierActorPusher* pusher = nullptr;

  CombatRig() {
    engine::Random::InitState(76);
    engine::GameObject::Create("Match")->AddComponent<Korvane::GameManager>();
    dummy = engine::GameObject::Create("Player")->AddComponent<Dummy>();
    dummy->transform()->SetPosition({8, 0, 8});
    gun = engine::GameObject::Create("Gun")->AddComponent<FixedGun>();
    auto* go = engine::GameObject::Create("Soldier");
    go->SetActive(false);
    go->transform()->SetPosition({2, 0, 2});
    go->AddComponent<engine::NavAgent>();
    go->AddComponent<Korvane::AIUnitHealth>();
    go->AddComponent<Korvane::LineOfSightDetector>();
    engine::GameObject* model = engine::GameObject::Create("Model");
    model->transform()->SetParent(go->transform(), false);
    animator = model->AddComponent<engine::Animator>();
    model->AddComponent<Korvane::OnAnimatorMoveReceiver>();
    soldier = go->AddComponent<RhythmSoldier>();
    pusher = go->AddComponent<Korvane::AISoldierActorPusher>();
    soldier->gun = gun;
    soldier->target = dummy;
    soldier_test::FillStateSets(soldier->animator);
    auto load = Korvane::LoadAgentSoldierController(soldier_test::ReadSoldierController(), "Soldier.controller",
                                                    soldier->animator);
    EXPECT_TRUE(load) << load.error;
    animator->SetController(load.asset);
    auto cache = animator->GetBehaviour<Korvane::AnimatorInfoManager>();
    cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*load.asset);
    cache->Initialize(*animator);
    commander = go->AddComponent<Korvane::AISoldierCommander>();
    commander->aiUpdateInterval = 1e9f;  // the test runs the steps
    commander->allowToTakeCover = false;
    go->SetActive(true);
    d.Step(0.02);
  }
  // One decision step 0.3 s of game time after the last, the aim held on the target (or not).
  void Decide(bool aimOnTarget, double interval = 0.3) {
    d.Step(interval);
    const Vector3 aim = dummy->GetPosition() + Vector3::up * 1.5f;
    soldier->aimTarget = aimOnTarget ? aim : soldier->GetShootOrigin() + Vector3{-10, 0, -10};
    commander->DecisionStep();
  }
};

struct Burst {
  float start = 0, end = 0;
};

std::vector<Burst> Bursts(CombatRig& rig, float seconds, bool aimOnTarget) {
  std::vector<Burst> bursts;
  Korvane::AISoldierShootingState last = rig.commander->shootingState;
  const float until = engine::Time::time() + seconds;
  while (engine::Time::time() < until) {
    rig.Decide(aimOnTarget);
    const Korvane::AISoldierShootingState now = rig.commander->shootingState;
    if (now != last && now == Korvane::AISoldierShootingState::Shooting) bursts.push_back({engine::Time::time(), 0});
    if (now != last && last == Korvane::AISoldierShootingState::Shooting && !bursts.empty())
      bursts.back().end = engine::Time::time();
    last = now;
  }
  if (!bursts.empty() && bursts.back().end == 0) bursts.pop_back();
  return bursts;
}

TEST(SoldierCombatDecisions, BurstsLastTwoToThreeAndAHalfSecondsAndStartAtLeastFiveAndAHalfApart) {
  CombatRig rig;
  const float step = 0.3f + 1e-3f;  // the steps' granularity
  const std::vector<Burst> bursts = Bursts(rig, 90, true);
  ASSERT_GE(bursts.size(), 8u);
  EXPECT_LE(bursts.front().start, 4 + step) << "the first burst waits 0 to 4 s";
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    EXPECT_GE(bursts[i].end - bursts[i].start, 2 - 1e-3f) << i;
    EXPECT_LE(bursts[i].end - bursts[i].start, 3.5f + step) << i;
    if (i > 0) {
      EXPECT_GE(bursts[i].start - bursts[i - 1].start, 5.5f - 1e-3f) << i;
      EXPECT_LE(bursts[i].start - bursts[i - 1].start, 8.5f + 2 + 2 * step) << i;  // cool-down, or the delay after
    }
  }
  // Within a burst the soldier tries to shoot; in the pause it does not.
  rig.soldier->ready = false;
  for (int i = 0; i < 40; ++i) {
    rig.Decide(true);
    EXPECT_NE(rig.commander->shootingState, Korvane::AISoldierShootingState::Shooting) << "the weapon is not ready";
  }
}

// The aim is on the target when a burst starts and off it for the whole burst (steps of 0.1 s
// here): the burst ends once half a second is left instead of running out.
TEST(SoldierCombatDecisions, ABurstWhoseAimNeverComesOnTheTargetEndsHalfASecondEarly) {
  CombatRig rig;
  int bursts = 0;
  float plannedEnd = 0;
  Korvane::AISoldierShootingState last = rig.commander->shootingState;
  while (bursts < 4 && engine::Time::time() < 120) {
    rig.Decide(last != Korvane::AISoldierShootingState::Shooting, 0.1);
    const Korvane::AISoldierShootingState now = rig.commander->shootingState;
    if (now == Korvane::AISoldierShootingState::Shooting && last != now) {
      plannedEnd = rig.commander->shootingDurationTimer.timer;
    } else if (now == Korvane::AISoldierShootingState::Shooting) {
      EXPECT_FALSE(rig.soldier->tryingToShoot) << "the aim is off the target";
    } else if (last == Korvane::AISoldierShootingState::Shooting) {
      ++bursts;
      EXPECT_LE(engine::Time::time(), plannedEnd - 0.25f) << "burst " << bursts;
      EXPECT_GE(engine::Time::time(), plannedEnd - 0.5f) << "burst " << bursts;
    }
    last = now;
  }
  EXPECT_EQ(bursts, 4);
}

TEST(SoldierCombatDecisions, AThirtyRoundMagazineIsReloadedBelowSixWhenNotFiringAndAtZeroEvenWhileFiring) {
  CombatRig rig;
  rig.d.Steps(10, 1.0 / 30);  // the animator reaches locomotion
  struct Case {
    std::int32_t rounds;
    bool firing;
    bool reload;
  };
  const Case cases[] = {{6, false, false}, {5, false, true}, {0, false, true},
                        {5, true, false},  {0, true, true},  {30, false, false}};
  for (const Case& c : cases) {
    rig.gun->motor.currentClipCapacity = c.rounds;
    rig.soldier->shooting = c.firing;
    rig.soldier->tryingToReload = false;
    rig.commander->UpdateReloadingBehaviour();
    EXPECT_EQ(rig.soldier->tryingToReload, c.reload) << c.rounds << " rounds, firing " << c.firing;
  }
  // No reload while an evade is pending or without a gun.
  rig.gun->motor.currentClipCapacity = 0;
  rig.soldier->tryingToReload = false;
  rig.commander->evadePending = true;
  rig.commander->UpdateReloadingBehaviour();
  EXPECT_FALSE(rig.soldier->tryingToReload);
  rig.commander->evadePending = false;
  rig.soldier->gun = nullptr;
  rig.commander->UpdateReloadingBehaviour();
  EXPECT_FALSE(rig.soldier->tryingToReload);
}

// One decision step from a fresh grenade state (both cool-downs over, nothing pending): the
// throw becomes pending on the chance and goes at once when the line is clear and the soldier
// can throw; else it waits. A pending throw holds the shooting back.
TEST(SoldierCombatDecisions, AGrenadeIsThrownOnItsChanceAtOnceWhenTheLineIsClearElseItWaits) {
  CombatRig rig;
  rig.d.Steps(10, 1.0 / 30);
  Korvane::AISoldierCommander& c = *rig.commander;
  RhythmSoldier& s = *rig.soldier;
  s.visionObstacleLayer = 1 << kWalls;
  struct Case {
    const char* name;
    bool enabled = true;
    float probability = 1.01f;
    bool evadePending = false;
    bool throwCoolingDown = false;
    bool grenadeReady = true;
    bool wall = false;
    bool targetDead = false;
    bool pending = false;  // after the step
    bool thrown = false;
  };
  const Case cases[] = {
      {.name = "off", .enabled = false},
      {.name = "the chance missed", .probability = 0},
      {.name = "thrown at once", .thrown = true},
      {.name = "an evade is pending", .evadePending = true},
      {.name = "the last throw's cool-down runs", .throwCoolingDown = true},
      {.name = "the soldier cannot throw", .grenadeReady = false, .pending = true},
      {.name = "a wall hides the target", .wall = true, .pending = true},
      {.name = "the target is dead", .targetDead = true, .pending = true},
  };
  for (const Case& k : cases) {
    c.enableThrowGrenade = k.enabled;
    c.throwingGrenadeProbaility = k.probability;
    c.throwGrenadePending = false;
    c.evadePending = k.evadePending;
    c.tryToThrowGrenadeCooldownTimer.timer = 0;
    c.throwingGrenadeCooldownTimer.timer = 0;
    if (k.throwCoolingDown) c.throwingGrenadeCooldownTimer.Trigger();
    s.grenadeReady = k.grenadeReady;
    s.tryingToThrowGrenade = false;
    rig.dummy->dead = k.targetDead;
    engine::GameObject* wall = k.wall ? Box({5, 1.5f, 5}, {3, 3, 0.2f}) : nullptr;
    engine::Physics::SyncTransforms();
    rig.Decide(true);
    EXPECT_EQ(c.throwGrenadePending, k.pending) << k.name;
    EXPECT_EQ(s.tryingToThrowGrenade, k.thrown) << k.name;
    if (k.thrown) {
      EXPECT_GE(c.throwingGrenadeCooldownTimer.GetRemainingTime(), 15 - 0.01f) << k.name;
    }
    if (k.enabled && !k.evadePending && !k.throwCoolingDown) {
      EXPECT_GE(c.tryToThrowGrenadeCooldownTimer.GetRemainingTime(), 2 - 0.01f) << k.name << ": the next try waits";
    }
    if (k.pending) {
      rig.Decide(true);
      EXPECT_TRUE(c.throwGrenadePending) << k.name;
      EXPECT_FALSE(s.tryingToShoot) << k.name << ": no shooting while a throw is pending";
    }
    if (wall) engine::Object::DestroyImmediate(wall);
    rig.dummy->dead = false;
  }
  c.evadePending = false;

  // A pending throw waits for the soldier within its 2 s, then lapses (no new chance comes
  // meanwhile to renew it).
  const auto pendingWhileUnable = [&] {
    c.throwingGrenadeProbaility = 1.01f;
    c.throwGrenadePending = false;
    c.tryToThrowGrenadeCooldownTimer.timer = 0;
    c.throwingGrenadeCooldownTimer.timer = 0;
    s.grenadeReady = false;
    s.tryingToThrowGrenade = false;
    rig.Decide(true);
    EXPECT_TRUE(c.throwGrenadePending);
    c.throwingGrenadeProbaility = 0;
  };
  pendingWhileUnable();
  for (int i = 0; i < 5; ++i) rig.Decide(true);
  EXPECT_TRUE(c.throwGrenadePending) << "1.5 s on";
  s.grenadeReady = true;
  rig.Decide(true);
  EXPECT_TRUE(s.tryingToThrowGrenade) << "ready within its tolerance: thrown";
  EXPECT_FALSE(c.throwGrenadePending);
  pendingWhileUnable();
  for (int i = 0; i < 7; ++i) rig.Decide(true);
  EXPECT_FALSE(c.throwGrenadePending) << "lapsed after 2 s";
  EXPECT_FALSE(s.tryingToThrowGrenade);
}

// The melee try of a chasing soldier: a live target within 1.5 m of the agent's next position
// and at least one melee skill.
TEST(SoldierCombatDecisions, AChasingSoldierTriesAMeleeSkillOnALiveTargetWithinOneAndAHalfMetres) {
  CombatRig rig;
  rig.d.Steps(10, 1.0 / 30);
  Korvane::AISoldierCommander& c = *rig.commander;
  RhythmSoldier& s = *rig.soldier;
  const Vector3 at = s.agent()->nextPosition();
  struct Case {
    const char* name;
    float distance;
    std::vector<std::string> skills;
    bool targetDead;
    bool tried;
  };
  const Case cases[] = {
      {"within reach", 1.0f, {"Stab", "Kick"}, false, true},
      {"just within reach", 1.45f, {"Stab"}, false, true},
      {"out of reach", 2.0f, {"Stab", "Kick"}, false, false},
      {"no melee skill", 1.0f, {}, false, false},
      {"a dead target", 1.0f, {"Stab", "Kick"}, true, false},
  };
  for (const Case& k : cases) {
    c.meleeAttackSkills = k.skills;
    rig.dummy->dead = k.targetDead;
    rig.dummy->transform()->SetPosition(at + Vector3{k.distance, 0, 0});
    s.skillsTried.clear();
    c.UpdateMeleeAttackBehaviour();
    ASSERT_LE(s.skillsTried.size(), 1u) << k.name;
    EXPECT_EQ(!s.skillsTried.empty(), k.tried) << k.name;
    if (!s.skillsTried.empty()) {
      EXPECT_NE(std::find(k.skills.begin(), k.skills.end(), s.skillsTried[0]), k.skills.end()) << k.name;
    }
  }
  rig.dummy->dead = false;

  // Through the decision step of a chasing soldier, each of two skills about half the time.
  c.meleeAttackSkills = {"Stab", "Kick"};
  rig.dummy->transform()->SetPosition(at + Vector3{1.0f, 0, 0});
  s.skillsTried.clear();
  constexpr int kSteps = 200;
  for (int i = 0; i < kSteps; ++i) {
    s.agent()->Warp(at);
    rig.Decide(true);
    ASSERT_TRUE(c.currentState == Korvane::AISoldierState::ChaseForShootAttack ||
                c.currentState == Korvane::AISoldierState::ChaseForMeleeAttack);
  }
  ASSERT_EQ(s.skillsTried.size(), static_cast<std::size_t>(kSteps)) << "one try a step";
  const auto stabs = std::count(s.skillsTried.begin(), s.skillsTried.end(), "Stab");
  EXPECT_GT(stabs, kSteps * 3 / 10);
  EXPECT_LT(stabs, kSteps * 7 / 10);
}

// The skill conditions, tried in their order with the distance from the agent's next position
// to the target; both ends of a condition's range are excluded, and a condition that does not
// trigger leaves the try to the next.
TEST(SoldierCombatDecisions, TheFirstSkillConditionInOrderWhoseRangeHoldsTheTargetUsesItsSkill) {
  CombatRig rig;
  rig.d.Steps(10, 1.0 / 30);
  Korvane::AISoldierCommander& c = *rig.commander;
  RhythmSoldier& s = *rig.soldier;
  s.visionObstacleLayer = 1 << kWalls;
  const Vector3 at = s.agent()->nextPosition();
  rig.dummy->transform()->SetPosition(at + Vector3{6, 0, 0});
  const float d = (rig.dummy->GetPosition() - at).magnitude();
  using Condition = Korvane::AISoldierCommander::AISoldierSkillTriggerCondition;
  const auto condition = [](int order, Korvane::Range range, const std::string& skill, bool coolingDown = false) {
    Condition made;
    made.order = order;
    made.distanceRange = range;
    made.condition.skills = {{skill, 1, nullptr}};
    if (coolingDown) made.condition.skillCooldown = {100, 100};
    return made;
  };
  struct Case {
    const char* name;
    std::vector<Condition> conditions;
    bool wall = false;
    bool targetDead = false;
    std::vector<std::string> used = {};
  };
  const std::vector<Case> cases = {
      {.name = "in range", .conditions = {condition(0, {d - 1, d + 1}, "Rush")}, .used = {"Rush"}},
      {.name = "out of range", .conditions = {condition(0, {d + 1, d + 5}, "Rush")}},
      {.name = "on the range's lower end", .conditions = {condition(0, {d, d + 5}, "Rush")}},
      {.name = "on the range's upper end", .conditions = {condition(0, {d - 5, d}, "Rush")}},
      {.name = "the lower order first",
       .conditions = {condition(2, {d - 1, d + 1}, "Late"), condition(1, {d - 1, d + 1}, "Early")},
       .used = {"Early"}},
      {.name = "a condition cooling down leaves it to the next",
       .conditions = {condition(1, {d - 1, d + 1}, "Early", true), condition(2, {d - 1, d + 1}, "Late")},
       .used = {"Late"}},
      {.name = "a wall hides the target", .conditions = {condition(0, {d - 1, d + 1}, "Rush")}, .wall = true},
      {.name = "a dead target", .conditions = {condition(0, {d - 1, d + 1}, "Rush")}, .targetDead = true},
  };
  for (const Case& k : cases) {
    c.skillTriggerConditions.conditions = k.conditions;
    c.skillTriggerConditions.Setup(&s);
    rig.dummy->dead = k.targetDead;
    engine::GameObject* wall = k.wall ? Box(at + Vector3{3, 1.5f, 0}, {0.2f, 3, 3}) : nullptr;
    engine::Physics::SyncTransforms();
    s.skillsTried.clear();
    rig.d.Step(0.3);
    c.TryUsingSkills(0.3f);
    EXPECT_EQ(s.skillsTried, k.used) << k.name;
    if (wall) engine::Object::DestroyImmediate(wall);
    rig.dummy->dead = false;
  }
}

// Two control zones of a zone-control rule in room A, the nearer one (A) first and out of the
// 4.5 m of a direct pick, so the random re-pick among the first count - 1 zones yields A too.
TEST(SoldierZoneCapture, WithoutATargetTheSoldierHeadsIntoTheNearerZoneAndTakesCoverOnceItSeesOneFar) {
  CombatRig rig;
  auto* zones = engine::GameObject::Create("Zones");
  zones->AddComponent<Korvane::ControlMotor>();
  for (Vector3 at : {Vector3{3, 0, 7}, Vector3{8, 0, 3}}) {
    auto* zone = engine::GameObject::Create("Zone");
    zone->transform()->SetParent(zones->transform());
    zone->transform()->SetPosition(at);
    zone->AddComponent<Korvane::ControlZone>();
    auto* trigger = zone->AddComponent<engine::BoxCollider>();
    trigger->size = {4, 4, 4};
    trigger->isTrigger = true;
  }
  Korvane::Control rule;
  rule.Initialize(*Korvane::GameManager::instance());
  rig.d.Step(0.02);
  ASSERT_TRUE(Korvane::ControlMotor::instance()->isSetup());
  Korvane::AISoldierCommander& c = *rig.commander;
  c.allowToCaptureControlZone = true;
  rig.soldier->target = nullptr;
  for (int i = 0; i < 6; ++i) {
    rig.Decide(true);
    ASSERT_EQ(c.currentState, Korvane::AISoldierState::CaptureControlZone) << i;
    ASSERT_TRUE(c.targetControlZone);
    EXPECT_EQ(c.targetControlZone->transform()->position(), (Vector3{3, 0, 7})) << i;
    const Vector3 to = rig.soldier->agent()->destination() - Vector3{3, 0, 7};
    EXPECT_LE(std::sqrt(to.x * to.x + to.z * to.z), c.targetControlZone->radius() + 0.5f) << "inside the zone's disc";
  }
  // A live target in sight while the soldier is farther than the factor's zone radii: cover.
  c.forceCaptureControlZoneFactor = 0.01f;
  rig.soldier->target = rig.dummy;
  rig.Decide(true);
  EXPECT_EQ(c.currentState, Korvane::AISoldierState::CoverForShootAttack);
  EXPECT_FALSE(c.targetControlZone);
  // Capture not allowed: the target out of sight keeps it from capturing.
  c.allowToCaptureControlZone = false;
  rig.soldier->target = nullptr;
  rig.Decide(true);
  EXPECT_NE(c.currentState, Korvane::AISoldierState::CaptureControlZone);
}

// A soldier starts sprinting only toward a destination more than 4 m away and keeps sprinting
// until 1.5 m remain; shooting holds it back for 1.5 s.
TEST(SoldierCombatDecisions, SprintingStartsBeyondFourMetresAndStopsAtOneAndAHalf) {
  CombatRig rig;
  Korvane::AISoldierController& s = *rig.soldier;
  engine::NavAgent* agent = s.agent();
  auto walkTo = [&](Vector3 from, Vector3 to) {
    agent->Warp(from);
    agent->SetDestination(to);
    rig.d.Step(0.02);
  };
  struct Case {
    const char* name;
    Vector3 from, to;
    bool wasSprinting;
    bool sprint;
  };
  const Case cases[] = {
      {"3 m away: walks", {2, 0, 2}, {5, 0, 2}, false, false},
      {"6 m away: sprints", {2, 0, 2}, {8, 0, 2}, false, true},
      {"2 m left while sprinting: sprints on", {2, 0, 2}, {4, 0, 2}, true, true},
      {"1 m left while sprinting: stops", {2, 0, 2}, {3, 0, 2}, true, false},
  };
  for (const Case& c : cases) {
    walkTo(c.from, c.to);
    ASSERT_TRUE(agent->hasPath() && !agent->pathPending()) << c.name;
    s.tryingToSprint = c.wasSprinting;
    rig.commander->UpdateSprintingBehaviour();
    EXPECT_EQ(s.tryingToSprint, c.sprint) << c.name;
  }
  // Trying to shoot: no sprint now, nor for 1.5 s after.
  walkTo({2, 0, 2}, {8, 0, 8});
  s.tryingToShoot = true;
  rig.commander->UpdateSprintingBehaviour();
  EXPECT_FALSE(s.tryingToSprint);
  s.tryingToShoot = false;
  rig.d.Steps(49, 0.02);  // with the walk's step: 1 s
  walkTo({2, 0, 2}, {8, 0, 8});
  rig.commander->UpdateSprintingBehaviour();
  EXPECT_FALSE(s.tryingToSprint) << "1 s after shooting";
  rig.d.Steps(29, 0.02);
  walkTo({2, 0, 2}, {8, 0, 8});
  rig.commander->UpdateSprintingBehaviour();
  EXPECT_TRUE(s.tryingToSprint) << "1.6 s after shooting";
}

class Attacker final : public engine::Behaviour, public virtual Korvane::IDamageDealer {
  KORVANE_TYPE(Attacker, engine::Behaviour, "SoldierJudgementTest.Attacker")
 public:
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return "attacker"; }
  engine::NetworkIdentity* networkIdentity() override { return nullptr; }
  bool IsPlayer() const override { return true; }
};

// Hit from the north, the soldier evades sideways: away from the one blocked side, and to
// either side at random in a corridor.
TEST(SoldierCombatDecisions, AnEvadeAfterAHitGoesToTheOpenSideOrAtRandomInACorridor) {
  CombatRig rig;
  rig.d.Steps(10, 1.0 / 30);
  Korvane::AISoldierCommander& c = *rig.commander;
  c.enableEvade = true;
  c.tryEvadeProbability = 1.01f;
  c.tryEvadeDelay = {0, 0};
  c.tryEvadeAngleRange = {0, 0};
  c.environmentObstacleLayer = 1 << kWalls;
  auto* attacker = engine::GameObject::Create("Attacker")->AddComponent<Attacker>();
  attacker->transform()->SetPosition({2, 0, 8});
  const Vector3 at = rig.soldier->agent()->nextPosition();
  auto evade = [&]() -> float {
    rig.soldier->tryingEvadeDirection.reset();
    c.tryEvadeCooldownTimer.timer = 0;
    c.tookDamage = true;
    c.lastDamageDealer = attacker;
    c.UpdateEvadingBehaviour();
    EXPECT_TRUE(c.evadePending);
    rig.d.Step(0.05);
    c.UpdateEvadingBehaviour();
    EXPECT_FALSE(c.evadePending);
    return rig.soldier->tryingEvadeDirection ? rig.soldier->tryingEvadeDirection->x : 0;
  };
  auto* west = Box(at + Vector3{-1.1f, 1, 0}, {0.2f, 2, 2});
  engine::Physics::SyncTransforms();
  EXPECT_GT(evade(), 0.9f) << "the west is blocked";
  engine::Object::DestroyImmediate(west);
  auto* east = Box(at + Vector3{1.1f, 1, 0}, {0.2f, 2, 2});
  engine::Physics::SyncTransforms();
  EXPECT_LT(evade(), -0.9f) << "the east is blocked";
  Box(at + Vector3{-1.1f, 1, 0}, {0.2f, 2, 2});
  engine::Physics::SyncTransforms();
  int eastward = 0, westward = 0;
  for (int i = 0; i < 20; ++i) (evade() > 0 ? eastward : westward)++;
  EXPECT_GT(eastward, 0);
  EXPECT_GT(westward, 0);
  (void)east;
  // A dealer gone before the evade: it waits, then lapses.
  c.tryEvadeCooldownTimer.timer = 0;
  c.tryEvadeDelay = {0.25f, 0.25f};
  c.tookDamage = true;
  c.lastDamageDealer = attacker;
  c.UpdateEvadingBehaviour();
  ASSERT_TRUE(c.evadePending);
  engine::Object::DestroyImmediate(attacker->gameObject());
  rig.d.Steps(10, 0.1);
  c.UpdateEvadingBehaviour();
  EXPECT_TRUE(c.evadePending) << "within its tolerance";
  rig.d.Steps(20, 0.1);
  c.UpdateEvadingBehaviour();
  EXPECT_FALSE(c.evadePending) << "lapsed";
}

// A dealer standing on the soldier's own spot gives no side from the direction to it: the
// soldier evades across its own facing, and no ray is cast along a zero direction.
TEST(SoldierCombatDecisions, AnEvadeFromADealerOnTheSoldiersOwnSpotGoesAcrossItsFacing) {
  CombatRig rig;
  rig.d.Steps(10, 1.0 / 30);
  Korvane::AISoldierCommander& c = *rig.commander;
  c.enableEvade = true;
  c.tryEvadeProbability = 1.01f;
  c.tryEvadeDelay = {0, 0};
  c.tryEvadeAngleRange = {0, 0};
  c.environmentObstacleLayer = 1 << kWalls;
  auto* attacker = engine::GameObject::Create("Attacker")->AddComponent<Attacker>();
  attacker->transform()->SetPosition(rig.soldier->agent()->nextPosition() + Vector3{0, 1.5f, 0});
  engine::LogCapture logs;
  c.tryEvadeCooldownTimer.timer = 0;
  c.tookDamage = true;
  c.lastDamageDealer = attacker;
  c.UpdateEvadingBehaviour();
  rig.d.Step(0.05);
  c.UpdateEvadingBehaviour();
  ASSERT_TRUE(rig.soldier->tryingEvadeDirection.has_value());
  const Vector3 forward = c.transform()->forward();
  EXPECT_NEAR(Vector3::Dot(*rig.soldier->tryingEvadeDirection, Vector3{forward.x, 0, forward.z}.normalized()), 0,
              1e-4f) << "sideways to its facing";
  EXPECT_NEAR(rig.soldier->tryingEvadeDirection->magnitude(), 1, 1e-4f);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error), 0u);
}

// Other bodies push a walking soldier aside, never one going into or holding cover.
TEST(SoldierPusher, AWalkingSoldierIsPushedOneInCoverOrVaultingIsNot) {
  CombatRig rig;
  rig.d.Steps(10, 1.0 / 30);
  EXPECT_TRUE(rig.pusher->CanBePushed()) << "in locomotion";
  const char* still[] = {"Base Layer.GoingToCoverL", "Base Layer.CoverIdleR", "Base Layer.CrouchCoverIdleL",
                         "Base Layer.CoverEdgeAimL", "Base Layer.CrouchCoverAimUpR", "Base Layer.Vault",
                         "Base Layer.Climb", "Base Layer.LongVault"};
  for (const char* state : still) {
    rig.animator->Play(state, 0, 0);
    rig.d.Steps(2, 1.0 / 30);
    EXPECT_FALSE(rig.pusher->CanBePushed()) << state;
  }
  rig.animator->Play("Base Layer.Locomotion", 0, 0);
  rig.d.Steps(2, 1.0 / 30);
  EXPECT_TRUE(rig.pusher->CanBePushed()) << "back in locomotion";
}

// A seeded headless cooperative run: a check point's spawner (AISoldierSpawner) brings two
// soldiers of the shipped template (data/ai/AISoldier.prefab) into the navigation test room
// against a player dummy; behind a low wall lie crouch cover points, some outside the check
// point's bounds. Each soldier turns from chasing to taking cover at its first decision step,
// and the two hold distinct occupied points inside the bounds.
class CooperativeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::InitState(76);
    // A dedicated game server: the soldiers have authority there.
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    auto* network = engine::GameObject::Create("Network")->AddComponent<engine::NetworkManager>();
    network->autoCreatePlayer = false;
    network->StartServer(0, 4);
    auto* soldiers = engine::GameObject::Create("Soldiers");
    soldiers->SetActive(false);
    soldiers->AddComponent<Korvane::UnitUpdateManager>()->identifier = "soldiers";
    soldiers->SetActive(true);
    engine::GameObject::Create("Match")->AddComponent<Korvane::GameManager>();
    const auto site = soldier_test::PackSoldierAnimators("korvane-soldier-commander");
    ASSERT_FALSE(site.empty());
    soldier_test::PointBundlesAt(site);
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("character/animators");
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError());
    std::string prefab;
    ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/ai/AISoldier.prefab", prefab));
    ASSERT_TRUE(Korvane::LoadAIUnitTemplate("AISoldier", prefab, "AISoldier.prefab"));

    // A low wall (1.2 m) across room A at z 6; crouch points behind it facing the dummy.
    auto* wall = engine::GameObject::Create("Wall");
    wall->transform()->SetPosition({5, 0.6f, 6});
    wall->AddComponent<engine::BoxCollider>()->size = {9, 1.2f, 0.2f};
    auto* system = engine::GameObject::Create("EnvironmentQuerySystem")->AddComponent<Korvane::EnvironmentQuerySystem>();
    for (float x : {1.5f, 3.5f, 5.5f, 8.5f}) {
      CoverPointInfo p;
      p.id = static_cast<std::int16_t>(system->coverPointInfos.size());
      p.coveringPosition = {x, 0, 5.5f};
      p.coveringForward = {0, 0, 1};
      p.crouchCovering = true;
      system->coverPointInfos.push_back(p);
    }
    system->Initialize();
    engine::Physics::SyncTransforms();

    dummy = engine::GameObject::Create("Player")->AddComponent<Dummy>();
    dummy->transform()->SetPosition({5, 0, 9.2f});

    // The check point's area: x 0..7 (the point at 8.5 lies outside).
    checkPoint = engine::GameObject::Create("CheckPoint")->AddComponent<Korvane::CheckPoint>();
    engine::Bounds area;
    area.SetMinMax({0, -1, 0}, {7, 3, 10});
    checkPoint->bounds = {area};
    spawner = engine::GameObject::Create("Spawner")->AddComponent<Korvane::AISoldierSpawner>();
  }

  Korvane::AISoldierController* Spawn(Vector3 at) {
    Korvane::Unit* unit = spawner->Spawn(checkPoint, at, engine::Quaternion::identity, nullptr, "");
    auto* soldier = dynamic_cast<Korvane::AISoldierController*>(unit);
    if (!soldier) return nullptr;
    soldier->visionObstacleLayer = 1;
    soldier->GetComponent<Korvane::AITargetDetector>()->alwaysDetectAllPlayersOnly = false;  // the dummy is no player record
    auto* commander = soldier->GetComponent<Korvane::AISoldierCommander>();
    commander->coverMinDistanceToCurrentPosition = 0;  // the room is 10 m wide
    commander->coverMaxDistanceToCurrentPosition = 12;
    return soldier;
  }

  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  Dummy* dummy = nullptr;
  Korvane::CheckPoint* checkPoint = nullptr;
  Korvane::AISoldierSpawner* spawner = nullptr;
};

TEST_F(CooperativeRun, EachSoldierTakesCoverAtItsFirstStepOnDistinctPointsInsideTheCheckPoint) {
  Korvane::AISoldierController* a = Spawn({2, 0, 1.5f});
  Korvane::AISoldierController* b = Spawn({8, 0, 1.5f});
  ASSERT_TRUE(a && b);
  Korvane::AISoldierCommander* ca = a->GetComponent<Korvane::AISoldierCommander>();
  Korvane::AISoldierCommander* cb = b->GetComponent<Korvane::AISoldierCommander>();
  EXPECT_EQ(ca->coverBounds.size(), 1u);
  EXPECT_EQ(ca->currentState, Korvane::AISoldierState::ChaseForShootAttack);
  // Frames until both have a target and ran a decision step with it.
  std::vector<Korvane::AISoldierState> first;
  ASSERT_TRUE(d.RunUntil([&] { return a->GetTarget() && b->GetTarget(); }, 200));
  for (Korvane::AISoldierCommander* c : {ca, cb}) {
    c->DecisionStep();  // the first step with the target: the cover timer never ran
    EXPECT_EQ(c->currentState, Korvane::AISoldierState::CoverForShootAttack);
    c->DecisionStep();  // the cover search
  }
  ASSERT_TRUE(a->targetCoverPointInfo() && b->targetCoverPointInfo());
  EXPECT_NE(a->targetCoverPointInfo(), b->targetCoverPointInfo());
  for (Korvane::AISoldierController* s : {a, b}) {
    const CoverPointInfo* p = s->targetCoverPointInfo();
    EXPECT_TRUE(p->isOccupied);
    EXPECT_LT(p->coveringPosition.x, 7) << "a point outside the check point's bounds";
  }
  // The run goes on: they walk in and keep their points.
  d.Steps(300, 1.0 / 30);
  ASSERT_TRUE(a->targetCoverPointInfo() && b->targetCoverPointInfo());
  EXPECT_NE(a->targetCoverPointInfo(), b->targetCoverPointInfo());
  EXPECT_EQ(ca->currentState, Korvane::AISoldierState::CoverForShootAttack);
  EXPECT_EQ(cb->currentState, Korvane::AISoldierState::CoverForShootAttack);
}

// A soldier on no navigation mesh cannot go anywhere: it keeps its movement decision (the
// first step with a target would have turned it to cover), says so once, and sends the agent
// nowhere; its combat behaviours still run.
TEST_F(CooperativeRun, OnNoNavigationMeshASoldierKeepsItsDecisionAndSaysSoOnce) {
  engine::NavMesh::RemoveNavMeshData(mesh);
  mesh = {};
  engine::LogCapture logs;
  Korvane::AISoldierController* a = Spawn({2, 0, 1.5f});
  ASSERT_TRUE(a);
  Korvane::AISoldierCommander* c = a->GetComponent<Korvane::AISoldierCommander>();
  ASSERT_TRUE(d.RunUntil([&] { return a->GetTarget() != nullptr; }, 200));
  for (int i = 0; i < 5; ++i) c->DecisionStep();
  d.Steps(60, 1.0 / 30);
  EXPECT_EQ(c->currentState, Korvane::AISoldierState::ChaseForShootAttack);
  EXPECT_EQ(a->targetCoverPointInfo(), nullptr);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Info, "finds no navigation mesh; it keeps its last decision"), 1u);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Error, "SetDestination"), 0u);
}

// A scene without cover points: each soldier looks for cover, finds none and goes back to the
// chase, shooting from the open; the scene says it once, not once per soldier or search.
TEST_F(CooperativeRun, WithoutCoverPointsSoldiersFightInTheOpenAndTheSceneSaysSoOnce) {
  engine::Object::DestroyImmediate(Korvane::EnvironmentQuerySystem::instance()->gameObject());
  engine::LogCapture logs;
  Korvane::AISoldierController* a = Spawn({2, 0, 1.5f});
  Korvane::AISoldierController* b = Spawn({8, 0, 1.5f});
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(d.RunUntil([&] { return a->GetTarget() && b->GetTarget(); }, 200));
  // A look for cover finds none and turns the soldier back to the chase.
  std::map<Korvane::AISoldierController*, std::vector<Korvane::AISoldierState>> seen;
  for (int i = 0; i < 300; ++i) {
    d.Steps(1, 1.0 / 30);
    for (Korvane::AISoldierController* s : {a, b}) {
      const auto state = s->GetComponent<Korvane::AISoldierCommander>()->currentState;
      auto& states = seen[s];
      if (states.empty() || states.back() != state) states.push_back(state);
    }
  }
  for (auto& [s, states] : seen) {
    const auto cover = std::find(states.begin(), states.end(), Korvane::AISoldierState::CoverForShootAttack);
    ASSERT_NE(cover, states.end()) << s->gameObject()->name() << " never looked for cover";
    EXPECT_NE(std::find(cover, states.end(), Korvane::AISoldierState::ChaseForShootAttack), states.end());
  }
  EXPECT_EQ(a->targetCoverPointInfo(), nullptr);
  EXPECT_EQ(b->targetCoverPointInfo(), nullptr);
  EXPECT_EQ(logs.Count(engine::LogSeverity::Info, "has no cover points; its soldiers fight in the open"), 1u);
}

TEST_F(CooperativeRun, WithoutTheTemplateTheSpawnerCreatesNothing) {
  spawner->prefabId = "NoSuchSoldier";
  EXPECT_EQ(spawner->Spawn(checkPoint, {2, 0, 2}, engine::Quaternion::identity, nullptr, ""), nullptr);
}

}  // namespace soldier_judgement_test
