// The zombie's special attacks with the shipped template's definitions: a state fires its
// attack once per entry (a first update past the trigger time too, a looping state once), the
// auto-direct window, the acid dropped on the ground under the zombie, a teleport cut back
// where the mesh ray from the target stops (facing the target), summoned units counted by
// the current checkpoint's process until they die, and a grenade thrown in an arc that lands
// at the target (or ahead of a zombie without one).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ai/monsters/damage_area.h"
#include "ai/monsters/special_attack.h"
#include "ai/monsters/zombie_commander_stage.h"
#include "combat/grenade.h"
#include "combat/grenade_manager.h"
#include "content/items/weapons.h"
#include "engine/physics/rigidbody.h"
#include "engine/anim/string_hash.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/check_point_process.h"

namespace special_attack_test {

using engine::Vector3;
using Korvane::SpecialAttackType;
using zombie_stage::ZombieStage;

// Records the attacks and the auto-direct calls it is asked for.
class Recorder final : public engine::Behaviour,
                       public Korvane::ISpecialAttackBehaviour,
                       public Korvane::IAutoDirectBehaviour {
  KORVANE_TYPE(Recorder, engine::Behaviour, "SpecialAttackTest.Recorder")
 public:
  // One list serves both interfaces, so a test can check the order of calls across them as well as
  // their number. The attack calls that are recorded carry the hash they were given, never the
  // readable identifier.
  std::vector<std::string> calls;
  void DropDOT(int id) override { calls.push_back("dot " + std::to_string(id)); }
  void TeleportToTarget(int id) override { calls.push_back("teleport " + std::to_string(id)); }
  void ThrowGrenade(int id) override { calls.push_back("grenade " + std::to_string(id)); }
  // Refuses and leaves no entry in the list, so a jump attack would go unseen by a test that reads
  // only the calls.
  bool JumpAttack(int) override { return false; }
  void SpawnUnit(int id) override { calls.push_back("spawn " + std::to_string(id)); }
  void Dead() override { calls.push_back("dead"); }
  void StartAutoTargeting() override { calls.push_back("start"); }
  void StopAutoTargeting() override { calls.push_back("stop"); }
  // Both floats are cut to whole numbers to keep the expected text exact: 5.9 would be recorded as
  // 5.
  void SelectAutoDirectTarget(float r, float a) override {
    calls.push_back("select " + std::to_string(static_cast<int>(r)) + " " + std::to_string(static_cast<int>(a)));
  }
};

TEST(SpecialAttackState, FiresOncePerEntryEvenWhenTheFirstUpdateIsPastTheTriggerOrTheStateLoops) {
  engine::testing::Driver d;
  auto* recorder = engine::GameObject::Create("Unit")->AddComponent<Recorder>();
  Korvane::SpecialAttackSMB smb;
  smb.type = SpecialAttackType::TeleportToTarget;
  smb.triggerTime = 0.4f;
  smb.identifier = "Blink";
  // The state hands the unit the hash of its identifier, so the expected entry is built from the
  // same hash.
  const std::string fired = "teleport " + std::to_string(engine::StringHash("Blink"));
  // Entered and updated past the trigger before any Setup: the state must bear having no unit.
  // Each case below enters again, so this early update does not use up its shot.
  smb.Enter();
  smb.Update(0.6f);
  EXPECT_EQ(recorder->calls.size(), 0u) << "no unit set up: nothing";
  smb.Setup(recorder);
  struct Case {
    std::vector<float> times;
    std::size_t fires;
  };
  // The trigger is at 0.4. The first case starts beyond it at 0.6 and still fires, then stays
  // quiet at 0.7. In the second, times above 1 are further loops: 1.5 is halfway through the
  // second one, past the trigger again, yet the count stays 1. The third stops at 0.3 and never
  // fires.
  for (const Case& c : {Case{{0.6f, 0.7f}, 1}, Case{{0.1f, 0.39f, 0.4f, 0.9f, 1.2f, 1.5f, 2.4f}, 1}, Case{{0.1f, 0.3f}, 0}}) {
    // The same state object runs all the cases, so Enter has to arm it again; the cleared list
    // makes each count belong to one case.
    recorder->calls.clear();
    smb.Enter();
    for (float t : c.times) smb.Update(t);
    EXPECT_EQ(recorder->calls.size(), c.fires) << c.times.size();
    if (c.fires) {
      EXPECT_EQ(recorder->calls.front(), fired);
    }
  }
}

TEST(SpecialAttackState, TheAutoDirectWindowTurnsOnAndOffOnlyWithAuthority) {
  engine::testing::Driver d;
  auto* recorder = engine::GameObject::Create("Unit")->AddComponent<Recorder>();
  Korvane::AutoDirectSMB smb;
  smb.autoDirect = {0.2f, 0.6f};
  smb.Setup(recorder);
  smb.Enter();
  // The window is 0.2 to 0.6: 0.1 is before it, 0.3 opens it, 0.5 is still inside and must not
  // start a second time, 0.7 closes it.
  for (float t : {0.1f, 0.3f, 0.5f, 0.7f}) smb.Update(t, true);
  smb.Exit(true);
  // The 5 and 90 are the state's defaults, as the test sets neither. The stop appears twice, once
  // for the window closing at 0.7 and once for the exit, so a receiver must bear a repeated stop.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"select 5 90", "start", "stop", "stop"}));
  recorder->calls.clear();
  // With selection switched off, the empty list below speaks for start and stop alone: crossing
  // both edges of the window without authority must call neither.
  smb.selectTargetOnStart = false;
  smb.Enter();
  for (float t : {0.3f, 0.7f}) smb.Update(t, false);
  smb.Exit(false);
  EXPECT_TRUE(recorder->calls.empty());
}

class SpecialAttackStage : public ZombieStage {
 protected:
  void SetUp() override {
    ZombieStage::SetUp();
    ASSERT_TRUE(Korvane::LoadUnitTemplate("Damage area", "AcidPool", zombie_stage::Read("monsters/zombies/AcidPool.prefab"),
                                          "AcidPool.prefab", [](const engine::GameObject*) { return std::string(); }));
  }
  // Attacks are looked up by the hash of their identifier, so tests go through this to name one in
  // plain text.
  static int Id(const char* identifier) { return engine::StringHash(identifier); }
};

TEST_F(SpecialAttackStage, AcidIsDroppedOnTheGroundUnderTheZombieAndAnUnknownDropDoesNothing) {
  ASSERT_TRUE(Spawn({5, 0, 5}));
  d.Step();
  // The unknown drop goes first, while no area exists yet, so that a null search proves it made
  // nothing.
  zombie->DropDOT(Id("NoSuchDrop"));
  EXPECT_EQ(engine::GameObject::FindObjectOfType<Korvane::DamageDealerDOT>(), nullptr);
  zombie->DropDOT(Id("Acid"));
  auto* area = engine::GameObject::FindObjectOfType<Korvane::DamageDealerDOT>();
  ASSERT_NE(area, nullptr);
  EXPECT_LT((area->transform()->position() - Vector3{5, 0, 5}).magnitude(), 0.05f) << "on the floor's top";
  EXPECT_EQ(area->damageDealer(), static_cast<Korvane::IDamageDealer*>(zombie));
  // Neither number is set in this test: both come from the loaded data, so a change to the shipped
  // values shows up here.
  EXPECT_FLOAT_EQ(area->damage(), 5);
  EXPECT_FLOAT_EQ(area->damageInterval(), 0.5f);
}

TEST_F(SpecialAttackStage, ATeleportPastAWallLandsWhereTheRayFromTheTargetStopsFacingTheTarget) {
  // Room B (floor y 2) with its wall at x 18.8..19.2 for z below 6.
  ASSERT_TRUE(Spawn({18.2f, 2, 3}));
  auto* floor = engine::GameObject::Create("FloorB");
  // The block is 1 high and centred at y 1.5, so its top is at y 2. It spans x 13 to 25, on both
  // sides of the wall, so a landing behind the wall would have ground under it too.
  floor->transform()->SetPosition({19, 1.5f, 5});
  floor->AddComponent<engine::BoxCollider>()->size = {12, 1, 12};
  engine::Physics::SyncTransforms();
  auto* handler = zombie->GetComponent<Korvane::SpecialAttackHandler>();
  ASSERT_NE(handler, nullptr);
  // With equal ends and no spread the wanted spot is fixed: the target at x 17.5 plus 2.5 toward
  // the zombie's side gives x 20, beyond the wall at 18.8 to 19.2.
  handler->teleportDefinitions[0].distanceOffset = {2.5f, 2.5f};
  handler->teleportDefinitions[0].angleSpread = 0;
  // Attacks are found through the dictionaries, so they are rebuilt after a definition is edited
  // and before the next attack.
  handler->BuildDictionaries();
  zombie->TeleportToTarget(Id("Blink"));
  EXPECT_LT((zombie->GetPosition() - Vector3{18.2f, 2, 3}).magnitude(), 1e-3f) << "no target: it stays";
  detector->SetCurrentTarget(Target({17.5f, 2, 3}));
  zombie->TeleportToTarget(Id("Blink"));
  const Vector3 at = zombie->GetPosition();
  EXPECT_LT(at.x, 18.8f) << "cut back before the wall, not behind it at x 20";
  EXPECT_GT(at.x, 17.6f);
  EXPECT_NEAR(at.z, 3, 0.05f);
  // The target is at the smaller x, so facing it means looking along negative x.
  EXPECT_LT(zombie->transform()->forward().x, -0.99f) << "facing the target";
}

TEST_F(SpecialAttackStage, SummonedUnitsCountInTheStartedCheckpointsProcessUntilTheyDie) {
  ASSERT_TRUE(Spawn({3, 0, 3}));
  auto* manager = engine::GameObject::Create("Stage")->AddComponent<Korvane::CheckPointManager>();
  auto* checkPoint = engine::GameObject::Create("CheckPoint")->AddComponent<Korvane::CheckPoint>();
  auto* process = checkPoint->gameObject()->AddComponent<Korvane::CheckPointProcess>();
  manager->checkPoints.push_back(engine::Ref<Korvane::CheckPoint>(checkPoint));
  // The summon is counted through the manager's current checkpoint and that checkpoint's current
  // process, so the index, the process and the Started status are all in place before the first
  // spawn.
  manager->SetCurrentCheckPointIndex(0);
  checkPoint->SetCurrentProcess(process);
  checkPoint->SetStatus(Korvane::CheckPointStatus::Started);
  Korvane::ZombieSpawnUnitCondition limit;
  for (int i = 0; i < 6; ++i) {
    // Asked before each spawn, so it must allow the summon with 0 to 5 units held; the check after
    // the loop sees 6 and must be refused.
    EXPECT_TRUE(limit.IsFulfilled(*zombie, false, 0)) << i;
    zombie->SpawnUnit(Id("Summon"));
  }
  ASSERT_EQ(process->existingCustomSpawnUnits().size(), 6u);
  EXPECT_FALSE(limit.IsFulfilled(*zombie, false, 0)) << "the process holds six";
  auto* summoned = dynamic_cast<Korvane::ZombieController*>(process->existingCustomSpawnUnits()[0].Get());
  ASSERT_NE(summoned, nullptr);
  EXPECT_NEAR(summoned->GetPosition().x, 3, 0.05f);
  EXPECT_NEAR(summoned->GetPosition().z, 4.5f, 0.05f) << "1.5 m ahead of the zombie, on the mesh";
  // The checkpoint moves on; the dead one still leaves the process that counted it.
  auto* next = checkPoint->gameObject()->AddComponent<Korvane::CheckPointProcess>();
  checkPoint->SetCurrentProcess(next);
  summoned->Dead();
  // Six less the dead one. Its death must be taken off the process that counted it, although the
  // checkpoint's current process is now another.
  EXPECT_EQ(process->existingCustomSpawnUnits().size(), 5u);
  const auto logs = d.logs();
  // Exactly one entry, so the death of a summoned unit is handled once and not repeated.
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [](const auto& l) { return l.text == "SpawnedUnit Dead"; }), 1);
  zombie->SpawnUnit(Id("NoSuchUnit"));
  // The unknown summon is looked for in the new process, as that is the current one by now.
  EXPECT_EQ(next->existingCustomSpawnUnits().size(), 0u);
}

class GrenadeStage : public SpecialAttackStage {
 protected:
  void SetUp() override {
    SpecialAttackStage::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // setup would go on with a stage that is half built.
    if (HasFatalFailure()) return;
    item.Setup("Grenade_Frag", 310);
    // The template lives in a scene of its own, out of reach of FindObjectOfType: the tests expect
    // that search to give null until a grenade is thrown.
    engine::Scene sleeping = engine::World::Current().CreateScene("grenade templates", {}, -1, false);
    auto* grenade = engine::GameObject::Create("Grenade", sleeping);
    grenade->AddComponent<engine::SphereCollider>()->radius = 0.1f;
    grenade->AddComponent<engine::Rigidbody>();
    grenade->AddComponent<Korvane::Grenade>()->groundLayer = 1 << 0;
    // Registered under the item's prefabID, so the item must be set up before this line.
    Korvane::SpawnablePrefabManager::AddSpawnablePrefab(item.prefabID, grenade);
    auto* manager = engine::GameObject::Create("GrenadeManager");
    manager->AddComponent<engine::NetworkIdentity>();
    manager->AddComponent<Korvane::GrenadeManager>();
    engine::NetworkServer::Spawn(manager);
  }
  // The zombie's "Toss", thrown from 1.5 m up and half a metre ahead of it.
  Korvane::SpecialAttackHandler* Arm() {
    // Needs a spawned zombie. The list is replaced, not extended, so "Toss" is the only throw
    // left, and the definition points at the fixture's item, which outlives the test body.
    auto* handler = zombie->GetComponent<Korvane::SpecialAttackHandler>();
    Korvane::ThrowGrenadeDefinition toss;
    toss.identifier = "Toss";
    toss.grenadeItem = &item;
    toss.throwGrenadeOriginOffset = {0, 1.5f, 0.5f};
    toss.throwPositionWithoutTarget = {0, 0, 6};
    handler->throwGrenadeDefinitions = {toss};
    handler->BuildDictionaries();
    return handler;
  }
  // Where the thrown grenade first touches the floor; none when it never does.
  std::optional<Vector3> Landing(Korvane::Grenade* grenade) {
    std::optional<Vector3> at;
    d.RunUntil([&] {
      const Vector3 p = grenade->transform()->position();
      // The sphere's radius is 0.1, so at rest on a floor at y 0 its centre is at 0.1; 0.15
      // catches the first touch with a little room. The position is read before the explosion is
      // asked about, so a grenade that lands and explodes in the same step still has a landing
      // point, while one that explodes in the air has none.
      if (p.y < 0.15f) at = p;
      return at.has_value() || grenade->exploded();
    }, 300);
    return at;
  }
  // Leaves out the height, since the landing point is taken slightly above the floor.
  static float Flat(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

  Korvane::GrenadeItem item;
};

TEST_F(GrenadeStage, TheGrenadeFliesAtTheThrowSpeedFromTheHandAndLandsAtTheTarget) {
  ASSERT_TRUE(Spawn({5, 0, 2}));
  Arm();
  d.Step();
  detector->SetCurrentTarget(Target({5, 0, 7}));
  // The offset is added unrotated, which holds only because the target is straight ahead along z:
  // (5, 0, 2) gives a hand at (5, 1.5, 2.5).
  const Vector3 hand = zombie->GetPosition() + Vector3{0, 1.5f, 0.5f};
  zombie->ThrowGrenade(Id("Toss"));
  auto* grenade = engine::GameObject::FindObjectOfType<Korvane::Grenade>();
  ASSERT_NE(grenade, nullptr);
  EXPECT_EQ(grenade->damageDealer(), static_cast<Korvane::IDamageDealer*>(zombie));
  EXPECT_LT((grenade->transform()->position() - hand).magnitude(), 1e-3f) << "from the hand, turned to the target";
  const Vector3 v = grenade->rigidbody()->velocity();
  // Read before any step is run, as gravity would change the speed at once.
  EXPECT_NEAR(v.magnitude(), item.throwVelocity, 0.01f);
  EXPECT_GT(v.z, 0) << "toward the target";
  EXPECT_NEAR(v.x, 0, 0.01f);
  EXPECT_EQ(Korvane::GrenadeManager::instance()->globalGrenadeCount(), 1u) << "made official by the server";
  const auto landed = Landing(grenade);
  ASSERT_TRUE(landed.has_value());
  EXPECT_LT(Flat(*landed, {5, 0, 7}), 0.5f) << landed->x << " " << landed->z;
}

TEST_F(GrenadeStage, WithoutATargetItLandsAheadOfTheZombieAndAnUnknownOrUnarmedThrowMakesNone) {
  ASSERT_TRUE(Spawn({5, 0, 2}));
  Korvane::SpecialAttackHandler* handler = Arm();
  d.Step();
  zombie->ThrowGrenade(Id("NoSuchThrow"));
  EXPECT_EQ(engine::GameObject::FindObjectOfType<Korvane::Grenade>(), nullptr);
  zombie->ThrowGrenade(Id("Toss"));
  auto* grenade = engine::GameObject::FindObjectOfType<Korvane::Grenade>();
  ASSERT_NE(grenade, nullptr);
  const auto landed = Landing(grenade);
  ASSERT_TRUE(landed.has_value());
  // The zombie stands at z 2 and the throw without a target is set to 6 ahead, hence z 8.
  EXPECT_LT(Flat(*landed, {5, 0, 8}), 0.5f) << "6 m ahead: " << landed->x << " " << landed->z;
  // Removed at once, or the last search would find this grenade instead of proving that none was
  // made.
  engine::Object::DestroyImmediate(grenade->gameObject());
  // A definition whose grenade item was never given throws nothing.
  handler->throwGrenadeDefinitions[0].grenadeItem = nullptr;
  handler->BuildDictionaries();
  zombie->ThrowGrenade(Id("Toss"));
  EXPECT_EQ(engine::GameObject::FindObjectOfType<Korvane::Grenade>(), nullptr);
}

}  // namespace special_attack_test

namespace special_attack_test {

// The zombie's stand-in on a process without the server role (a phone that plays the state).
class Dealer final : public Korvane::Unit, public Korvane::IDamageDealer {
  KORVANE_TYPE(Dealer, Korvane::Unit, "SpecialAttackTest.Dealer")
 public:
  // The qualified name reaches the base's own identity; an unqualified call would call this
  // override again without end.
  engine::NetworkIdentity* networkIdentity() override { return Unit::networkIdentity(); }
  bool IsPlayer() const override { return false; }
  std::int8_t GetTeamID() const override { return 3; }
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Trash; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return "Dealer"; }
  bool IsDead() const override { return false; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1; }
  float GetVisionOffset(bool) const override { return 1; }
};

TEST(SpecialAttackDrop, OnAPhoneANetworkedAreaIsNotMadeWhileALocalOneIs) {
  engine::testing::Driver d;
  ASSERT_TRUE(Korvane::LoadUnitTemplate("Damage area", "AcidPool", zombie_stage::Read("monsters/zombies/AcidPool.prefab"),
                                        "AcidPool.prefab", [](const engine::GameObject*) { return std::string(); }));
  auto* floor = engine::GameObject::Create("Floor");
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->size = {10, 1, 10};
  auto* go = engine::GameObject::Create("Zombie");
  // Kept inactive until the handler has its definition, so it wakes with "Acid" already in the
  // list. That is why this test has no BuildDictionaries call, unlike those that edit a live
  // handler.
  go->SetActive(false);
  go->AddComponent<Dealer>();
  auto* handler = go->AddComponent<Korvane::SpecialAttackHandler>();
  Korvane::DotDropDefinition acid;
  acid.identifier = "Acid";
  acid.dotPrefab = "AcidPool";
  // The floor's top is at y 0. The test starts 0.5 above the unit and reaches 2, enough to meet
  // the floor with length to spare.
  acid.dropTestOffsetOffset = {0, 0.5f, 0};
  acid.dropTestDistance = 2;
  acid.dropLayer = 1;
  handler->dotDropDefinitions.push_back(acid);
  go->SetActive(true);
  engine::Physics::SyncTransforms();
  d.Step();
  handler->DropDOT(engine::StringHash("Acid"));
  EXPECT_NE(engine::GameObject::FindObjectOfType<Korvane::DamageDealerDOT>(), nullptr) << "a local area: made here";
  engine::Object::DestroyImmediate(engine::GameObject::FindObjectOfType<Korvane::DamageDealerDOT>()->gameObject());
  // The flag is set on the registered template, not on an area already made, so the next drop is
  // the one that takes it. The earlier area was destroyed first, so the null below can only mean
  // that the second drop made nothing.
  Korvane::SpawnablePrefabManager::GetSpawnablePrefab("AcidPool")->GetComponent<Korvane::DamageDealerDOT>()->networkSpawn = true;
  handler->DropDOT(engine::StringHash("Acid"));
  EXPECT_EQ(engine::GameObject::FindObjectOfType<Korvane::DamageDealerDOT>(), nullptr) << "only the server makes it";
}

}  // namespace special_attack_test
