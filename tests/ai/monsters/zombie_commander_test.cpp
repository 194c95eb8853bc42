// The zombie's commander on a headless game server, with the shipped zombie template and skill
// set of data/: the melee state by horizontal distance, the avoidance priority by the distance
// to the target, the skills' distance bands (both ends excluded), the custom conditions (dodge
// room, the spawn-unit limit of the current checkpoint's process), the skill documents
// refused with their file and field, and the bite that reaches a target beside the zombie
// through the template's hit window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/monsters/zombie_commander_stage.h"
#include "engine/anim/animator.h"
#include "engine/anim/string_hash.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/check_point_process.h"

namespace zombie_commander_test {

using engine::Vector3;
using Korvane::ZombieState;

using zombie_stage::Dummy;
using zombie_stage::Read;
using zombie_stage::ZombieStage;

// Checks the zombie's decisions mostly one call at a time: a test spawns the shipped zombie, hands
// the detector a target directly, calls a single commander or condition method and reads the
// result. Spawn fills the fixture's zombie, commander and detector, so it comes first in each
// fixture test. Distances are set by placing a target relative to the body or the agent, and that
// target is destroyed before the next case. The last test instead lets frames run until the
// animator and the hit window have produced a bite. The document test needs no world and loads
// text straight into a condition set.
TEST_F(ZombieStage, TheShippedZombieCarriesItsCommanderAndTheNamedSkillSet) {
  ASSERT_TRUE(Spawn({2, 0, 2}));
  ASSERT_NE(commander, nullptr);
  EXPECT_EQ(commander->controller.Get(), zombie);
  EXPECT_EQ(commander->selfObstacle(), static_cast<Korvane::IUnitObstacle*>(zombie));
  ASSERT_EQ(commander->skillTriggerConditions.conditions.size(), 1u);
  EXPECT_EQ(commander->skillTriggerConditions.conditions[0].condition.controller(), zombie);
  EXPECT_EQ(commander->meleeAttackSkills, std::vector<std::string>{"Bite"});
  EXPECT_EQ(commander->currentState, ZombieState::Idle);
}

TEST_F(ZombieStage, TheMeleeStateStartsStrictlyInsideTheHorizontalDistance) {
  ASSERT_TRUE(Spawn({2, 0, 2}));
  d.Step();
  commander->Step(0);
  EXPECT_EQ(commander->currentState, ZombieState::Idle) << "no target: it stays idle";
  struct Case {
    float horizontal;
    ZombieState expected;
  };
  // One metre higher: a straight-line distance would put both past the threshold.
  for (const Case& c : {Case{5.5f, ZombieState::ChaseForMelee}, Case{5.49f, ZombieState::MeleeAttack},
                        Case{5.5f, ZombieState::ChaseForMelee}}) {
    // At 5.49 m across and 1 m up the straight line is about 5.58 m, so MeleeAttack there shows
    // that height is left out. The third case goes back to 5.5 m to show that an attacking zombie
    // returns to the chase at the same threshold.
    Dummy* target = Target(zombie->GetPosition() + Vector3{c.horizontal, 1, 0});
    detector->SetCurrentTarget(target);
    commander->SelectAIState();
    EXPECT_EQ(commander->currentState, c.expected) << c.horizontal;
    // Losing the target keeps the state.
    detector->SetCurrentTarget(nullptr);
    commander->SelectAIState();
    EXPECT_EQ(commander->currentState, c.expected) << c.horizontal;
    engine::Object::DestroyImmediate(target->gameObject());
  }
}

TEST_F(ZombieStage, TheAvoidancePriorityFallsTowardTheTargetAndIsZeroWithoutOne) {
  ASSERT_TRUE(Spawn({2, 0, 2}));
  d.Step();
  engine::NavAgent* agent = commander->agent();
  ASSERT_NE(agent, nullptr);
  commander->Step(0);
  EXPECT_EQ(agent->avoidancePriority, 0);
  const Vector3 at = agent->nextPosition();
  struct Case {
    float distance;
    int priority;
  };
  // The values fit a line from 10 at 0 m to 99 at 10 m, held at 99 beyond. At 5 m the line gives
  // 10 + 89 * 0.5 = 54.5, which comes out as 54.
  for (const Case& c : {Case{5, 54}, Case{10, 99}, Case{20, 99}, Case{0, 10}}) {
    Dummy* target = Target(at + Vector3{0, 0, c.distance});
    detector->SetCurrentTarget(target);
    EXPECT_EQ(commander->AvoidancePriority(), c.priority) << c.distance;
    engine::Object::DestroyImmediate(target->gameObject());
  }
  detector->SetCurrentTarget(nullptr);
  EXPECT_EQ(commander->AvoidancePriority(), 0);
}

TEST_F(ZombieStage, ASkillIsTriedOnlyStrictlyInsideItsBandAndTheFirstByOrderWins) {
  ASSERT_TRUE(Spawn({2, 0, 2}));
  Korvane::ZombieSkillTriggerConditions set;
  // Order 5 goes in before order 1, so the check after Setup fails unless the set is sorted.
  for (int order : {5, 1}) {
    Korvane::ZombieSkillTriggerCondition& c = set.conditions.emplace_back();
    c.order = order;
    c.distanceRange = order == 1 ? Korvane::Range{0, 3} : Korvane::Range{0, 10};
    // A chance of 1 and no custom condition leave only the band and the cool-down to decide.
    c.condition.skills.push_back({"Bite", 1, nullptr});
  }
  set.Setup(zombie);
  ASSERT_EQ(set.conditions[0].order, 1) << "sorted by order, ascending";
  set.conditions[0].condition.skillCooldown.cooldownRange = {100, 100};  // from its first use on
  struct Case {
    float distance;
    bool first;
  };
  // The two ends come first because a refused try leaves the cool-down unstarted, while the
  // success at 1.5 m starts it and blocks later tries.
  for (const Case& c : {Case{3, false}, Case{0, false}, Case{1.5f, true}}) {
    EXPECT_EQ(set.conditions[0].TryUseSkill(c.distance, false, 0), c.first) << c.distance;
  }
  // The first one is cooling down now; the next in order takes its turn.
  EXPECT_FALSE(set.conditions[0].TryUseSkill(1.5f, false, 0));
  // At 1.5 m the first condition is in its band but cooling down, so the set passes on to order 5,
  // whose band of 0 to 10 also holds 1.5.
  EXPECT_TRUE(set.TryUseSkill(1.5f, false, 0));
  EXPECT_FALSE(set.TryUseSkill(20, false, 0)) << "outside every band";
}

// The limit applies only when a manager exists, its current checkpoint has started and that
// checkpoint has a current process; without one of these the condition is fulfilled. The test
// checks it with each of the three lacking.
TEST_F(ZombieStage, TheSpawnUnitLimitCountsTheCurrentCheckpointsProcessOnly) {
  ASSERT_TRUE(Spawn({2, 0, 2}));
  Korvane::ZombieSpawnUnitCondition limit;
  EXPECT_TRUE(limit.IsFulfilled(*zombie, false, 0)) << "no checkpoint manager";
  auto* stage = engine::GameObject::Create("Stage");
  auto* manager = stage->AddComponent<Korvane::CheckPointManager>();
  auto* checkPoint = engine::GameObject::Create("CheckPoint")->AddComponent<Korvane::CheckPoint>();
  auto* process = checkPoint->gameObject()->AddComponent<Korvane::CheckPointProcess>();
  manager->checkPoints.push_back(engine::Ref<Korvane::CheckPoint>(checkPoint));
  manager->SetCurrentCheckPointIndex(0);
  checkPoint->SetCurrentProcess(process);
  std::vector<Dummy*> spawned;
  for (int i = 0; i < 6; ++i) {
    spawned.push_back(Target({1, 0, 1}));
    process->RegisterCustomSpawnUnit(*spawned.back());
  }
  EXPECT_TRUE(limit.IsFulfilled(*zombie, false, 0)) << "the checkpoint has not started";
  checkPoint->SetStatus(Korvane::CheckPointStatus::Started);
  EXPECT_FALSE(limit.IsFulfilled(*zombie, false, 0)) << "six held, six allowed";
  process->UnregisterCustomSpawnUnit(*spawned.back());
  EXPECT_TRUE(limit.IsFulfilled(*zombie, false, 0));
  checkPoint->SetCurrentProcess(nullptr);
  // The process is back at six units, so it is the lack of a current process and not the count
  // that lets the condition through.
  process->RegisterCustomSpawnUnit(*spawned.back());
  EXPECT_TRUE(limit.IsFulfilled(*zombie, false, 0)) << "no current process";
}

TEST_F(ZombieStage, ADodgeNeedsRoomOnItsSideAndTheEmptyMaskAlwaysHasIt) {
  ASSERT_TRUE(Spawn({5, 0, 5}));
  auto* wall = engine::GameObject::Create("Wall");
  // Once placed, the wall spans x 3.4 to 3.6 and z 3.5 to 6.5, right across the left side of a
  // zombie at x 5 that faces +z.
  wall->AddComponent<engine::BoxCollider>()->size = {0.2f, 3, 3};
  wall->transform()->SetPosition({3.5f, 1, 5});  // 1.5 m to the zombie's left
  engine::Physics::SyncTransforms();
  Korvane::ZombieDodgeCondition dodge;
  EXPECT_TRUE(dodge.IsFulfilled(*zombie, false, 0)) << "the empty mask hits nothing";
  dodge.checkLayer = 1 << wall->layer();
  EXPECT_FALSE(dodge.IsFulfilled(*zombie, false, 0));
  // The default direction met the wall on the left. The floor is on the same layer as the wall, so
  // a free right side also shows that the check does not strike the ground.
  dodge.dodgeDirection = Korvane::ZombieDodgeCondition::DodgeDirection::Right;
  EXPECT_TRUE(dodge.IsFulfilled(*zombie, false, 0));
}

TEST(ZombieSkillDocument, ABadDocumentIsRefusedWithItsFileAndFieldAndKeepsNothing) {
  const std::string good = Read("monsters/zombies/ZombieSkills.json");
  struct Case {
    std::string text;
    std::string field;
  };
  // Each document is aimed at one field, at differing depths: an unknown kind, a negative range
  // end, a negative limit inside a skill and a missing range. The expected field is the full path
  // with its array indexes.
  const std::vector<Case> cases = {
      {R"({"conditions": [{"order": 0, "distanceRange": {"min": 0, "max": 3},
           "condition": {"customCondition": {"kind": "Korvane.NoSuchCondition"}}}]})",
       "conditions[0].condition.customCondition.kind"},
      {R"({"conditions": [{"order": 0, "distanceRange": {"min": -1, "max": 3}, "condition": {}}]})",
       "conditions[0].distanceRange.min"},
      {R"({"conditions": [{"order": 0, "distanceRange": {"min": 0, "max": 3}, "condition": {"skills": [
           {"skillIdentifier": "Bite", "chance": 1, "customCondition":
             {"kind": "Korvane.ZombieSpawnUnitCondition", "maxExistingCustomSpawnUnits": -1}}]}}]})",
       "conditions[0].condition.skills[0].customCondition.maxExistingCustomSpawnUnits"},
      {R"({"conditions": [{"order": 0, "condition": {}}]})", "conditions[0].distanceRange"},
  };
  for (const Case& c : cases) {
    Korvane::ZombieSkillTriggerConditions out;
    // Two conditions are there beforehand, so a loader that cleared or filled the output before
    // failing would change the count.
    out.conditions.resize(2);
    const auto errors = Korvane::LoadZombieSkillTriggerConditions("Broken.json", c.text, out);
    ASSERT_FALSE(errors.empty()) << c.field;
    EXPECT_EQ(errors.front().file, "Broken.json");
    EXPECT_EQ(errors.front().field, c.field);
    EXPECT_EQ(out.conditions.size(), 2u) << "nothing kept";
  }
  Korvane::ZombieSkillTriggerConditions shipped;
  EXPECT_TRUE(Korvane::LoadZombieSkillTriggerConditions("ZombieSkills.json", good, shipped).empty());
  ASSERT_EQ(shipped.conditions.size(), 1u);
  EXPECT_FLOAT_EQ(shipped.conditions[0].distanceRange.max, 2.5f);
}

}  // namespace zombie_commander_test

namespace zombie_commander_test {

TEST_F(ZombieStage, ASprintStartsPastFourMetresAndAnOngoingOneKeepsOnDownToOne) {
  ASSERT_TRUE(Spawn({2, 0, 2}));
  d.Step();
  commander->enableSprint = true;
  zombie->NavigateToPosition({8, 0, 8});
  d.Step();
  engine::NavAgent* agent = commander->agent();
  ASSERT_TRUE(agent->hasPath());
  engine::Animator* animator = zombie->cAnimator();
  const auto inState = [&](const char* state) {
    // Play takes effect at the next update, and an update of 0 s enters the state without
    // advancing it.
    animator->Play(engine::StringHash(state), 0, 0);
    animator->Update(0);
  };
  struct Case {
    const char* state;
    float distance;
    bool sprint;
  };
  // The same 3 m gives no sprint from Locomotion but keeps one going from Sprint: starting needs
  // more than 4 m, carrying on needs more than 1 m. The gap keeps a zombie near 4 m from
  // flickering between the two.
  for (const Case& c : {Case{"Base Layer.Locomotion", 3, false}, Case{"Base Layer.Locomotion", 4.5f, true},
                        Case{"Base Layer.Sprint", 3, true}, Case{"Base Layer.Sprint", 1.5f, true},
                        Case{"Base Layer.Sprint", 0.9f, false}}) {
    inState(c.state);
    Dummy* target = Target(agent->nextPosition() + Vector3{c.distance, 0, 0});
    detector->SetCurrentTarget(target);
    commander->UpdateSprintingBehaviour();
    EXPECT_EQ(zombie->tryingToSprint, c.sprint) << c.state << " " << c.distance;
    engine::Object::DestroyImmediate(target->gameObject());
  }
  commander->enableSprint = false;
  commander->UpdateSprintingBehaviour();
  EXPECT_FALSE(zombie->tryingToSprint);
}

// A player's stand-in: a body the zombie's sensor sees, counting the bites it takes.
class Bitten final : public Korvane::Unit, public Korvane::IDamageReceiver {
  KORVANE_TYPE(Bitten, Korvane::Unit, "ZombieCommanderTest.Bitten")
 public:
  int bites = 0;
  float taken = 0;
  engine::NetworkIdentity* networkIdentity() override { return Unit::networkIdentity(); }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return 1; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return false; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1.5f; }
  float GetVisionOffset(bool) const override { return 1.5f; }
  Vector3 GetPosition() const override { return Unit::GetPosition(); }
  using Unit::GetPosition;
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  std::uint8_t GetLifeId() const override { return 0; }
  // Other kinds of damage are refused and not counted, so bites and taken come from melee hits
  // alone.
  bool TakeDamage(float, Korvane::IDamageDealer*) override { return false; }
  bool TakeDamage(float, Korvane::IDamageDealer*, std::uint8_t) override { return false; }
  bool TakeExplosionDamage(float, Korvane::IDamageDealer*) override { return false; }
  bool TakeMeleeDamage(float damage, Korvane::DamageLevel, Korvane::IDamageDealer*) override {
    ++bites;
    taken += damage;
    return true;
  }
  bool TakeRegionalDamage(float, Korvane::IDamageDealer*) override { return false; }
};

TEST_F(ZombieStage, ATargetBesideTheZombieIsBittenForTheTemplatesMeleeDamage) {
  ASSERT_TRUE(Spawn({5, 0, 4}));
  auto* go = engine::GameObject::Create("Player");
  go->SetLayer(10);
  // This is 1 m in front of the zombie, which spawns facing +z: inside the 2.5 m end of the
  // shipped skill's band and within the melee distance of 5.5 m.
  go->transform()->SetPosition({5, 0, 5});
  auto* body = go->AddComponent<engine::CharacterController>();
  body->height = 1.8f;
  body->radius = 0.3f;
  body->center = {0, 0.9f, 0};
  go->AddComponent<engine::NetworkIdentity>();
  auto* bitten = go->AddComponent<Bitten>();
  engine::NetworkServer::Spawn(go);
  engine::Physics::SyncTransforms();
  detector->SetCurrentTarget(bitten);
  const auto attacking = [&] {
    return zombie->cAnimator()->GetCurrentStateSnapshot(0).fullPathHash == engine::StringHash("Base Layer.Attack");
  };
  // Stops on the first frame with a bite, so the state checked next is the one that bite came
  // from.
  ASSERT_TRUE(d.RunUntil([&] { return bitten->bites > 0; }, 600)) << "state " << static_cast<int>(commander->currentState);
  EXPECT_TRUE(attacking()) << "in the bite's state";
  // Runs on to the end of the attack before counting, so a second hit in the same window would
  // show as 2.
  ASSERT_TRUE(d.RunUntil([&] { return !attacking(); }, 600));
  EXPECT_EQ(bitten->bites, 1) << "one bite per hit window";
  EXPECT_GT(bitten->taken, 0);
}

}  // namespace zombie_commander_test
