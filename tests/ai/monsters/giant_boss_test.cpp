// The giant boss's pieces on their own: its three-byte aim keyframe, its health's factors
// fixed at spawn, the commander's action numbering and turns, over the boss animator of
// data/monsters/bosses.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_unit.h"
#include "ai/monsters/giant_boss_commander.h"
#include "ai/monsters/giant_boss_health.h"
#include "ai/monsters/giant_boss_controller.h"
#include "ai/monsters/giant_boss_keyframe.h"
#include "ai/monsters/giant_boss_spawner.h"
#include "ai/monsters/regional_attack_handler.h"
#include "ai/soldiers/soldier_content.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/anim/ik.h"
#include "engine/core/transform.h"
#include "engine/net/network_server.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "content/items/databases.h"
#include "content/items/progression.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_writer.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"
#include "match/game_manager.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "match/score_manager.h"

namespace giant_boss_test {

using engine::Vector3;
using Korvane::GiantBossKeyframe;

// Reports an unreadable file without stopping, as ASSERT is not available in a function with a
// result; the loaders called with the text then fail their own assertions.
std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + path, text)) << path;
  return text;
}

// The exact wire form of a keyframe: a byte for the states, one for the polar angle and one for
// the azimuth.
std::vector<std::uint8_t> Bytes(GiantBossKeyframe& k) {
  engine::NetworkWriter w;
  k.Serialize(w);
  return w.ToArray();
}

// A unit that stands where it is put.
class Dummy final : public Korvane::Unit {
  KORVANE_TYPE(Dummy, Korvane::Unit, "GiantBossTest.Dummy")
 public:
  // Plain fields stand in for a real unit's life and team, so a test can change them directly. The
  // height of 1.5 is what the aim test adds to the target's position to get its goal.
  bool dead = false;
  std::int8_t team = 1;
  std::int8_t GetTeamID() const override { return team; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  bool IsDead() const override { return dead; }
  bool IsInvulnerable() const override { return false; }
  float GetAimablePointOffset(bool) const override { return 1.5f; }
  float GetVisionOffset(bool) const override { return 1.5f; }
};

TEST(GiantBossKeyframeWire, AimTravelsAsWholeDegreesAndSteps) {
  struct Case {
    Vector3 local;
    std::vector<std::uint8_t> bytes;
    float theta, phi;
  };
  // Straight ahead; 30 degrees to the left and 10 down; behind (negative azimuth → 0).
  const float left = 120 * engine::Mathf::Deg2Rad, down = 100 * engine::Mathf::Deg2Rad;
  // The polar angle is measured from straight up in whole degrees, so 10 degrees down is 100. The
  // azimuth runs from the boss's right (0) over ahead (90) in steps of 1.45 degrees, rounded to
  // the nearest: 90 / 1.45 = 62.07 gives 62, read back as 89.9, and 120 / 1.45 = 82.76 gives 83,
  // read back as 120.35.
  const Case cases[] = {
      {{0, 0, 20}, {0x00, 90, 62}, 90, 89.9f},
      {{std::sin(down) * std::cos(left), std::cos(down), std::sin(down) * std::sin(left)}, {0x00, 100, 83}, 100, 120.35f},
      {{1, 0, -20}, {0x00, 90, 0}, 90, 0},
  };
  for (const Case& c : cases) {
    GiantBossKeyframe sent;
    sent.SetLocalAim(c.local);
    EXPECT_EQ(Bytes(sent), c.bytes);
    // Reads the expected bytes and not the sender's output, so an error that writer and reader
    // shared could not cancel itself out.
    engine::NetworkReader r(c.bytes);
    GiantBossKeyframe got;
    got.Deserialize(r);
    ASSERT_FALSE(r.Failed()) << r.Failure();
    // Nothing may be left over: a reader that took fewer bytes than were written would shift
    // whatever follows in the same message.
    EXPECT_EQ(r.Remaining(), 0);
    EXPECT_FLOAT_EQ(got.localAimTheta, c.theta);
    EXPECT_NEAR(got.localAimPhi, c.phi, 1e-4f);
  }
  GiantBossKeyframe ahead;
  ahead.localAimTheta = 90;
  ahead.localAimPhi = 89.9f;
  // The point lies 20 units out along the two angles. At azimuth 89.9 it is 20 × cos(89.9°) =
  // 0.035 to the right, the trace of the rounding to steps.
  const Vector3 p = ahead.LocalAimPoint();
  EXPECT_NEAR(p.x, 0.035f, 1e-3f);
  EXPECT_NEAR(p.y, 0, 1e-4f);
  EXPECT_NEAR(p.z, 20.0f, 1e-3f);

  GiantBossKeyframe dead;
  dead.isDead = true;
  EXPECT_EQ(Bytes(dead)[0], 1);
  EXPECT_TRUE(GiantBossKeyframe::DecodeStates(0xFF)) << "the reader takes bit 0 only";
  EXPECT_FALSE(GiantBossKeyframe::DecodeStates(0xFE));
}

TEST(GiantBossKeyframeWire, AShortOrOutOfRangeKeyframeIsRefusedWhole) {
  // Three are too short and two are out of range: 181 is past the 180 degrees of the polar angle,
  // and 125 × 1.45 = 181.25 is past those of the azimuth. Those with a first byte say dead, so a
  // reader that stored fields before checking the rest would flip isDead.
  const std::vector<std::vector<std::uint8_t>> bad = {{}, {0x01}, {0x01, 90}, {0x01, 181, 62}, {0x01, 90, 125}};
  for (const auto& bytes : bad) {
    engine::NetworkReader r(bytes);
    GiantBossKeyframe k;
    // Values that none of the bad keyframes carries, so any partial write shows.
    k.isDead = false;
    k.localAimTheta = 45;
    k.localAimPhi = 30;
    k.Deserialize(r);
    EXPECT_TRUE(r.Failed()) << bytes.size() << " bytes";
    EXPECT_FALSE(k.isDead);
    EXPECT_FLOAT_EQ(k.localAimTheta, 45) << "the keyframe keeps what it held";
    EXPECT_FLOAT_EQ(k.localAimPhi, 30);
  }
}

// A staged level with the default boss factors and a score board of `players`.
struct Stage {
  engine::testing::Driver d;
  std::unique_ptr<Korvane::GameLevelDatabase> database = std::make_unique<Korvane::GameLevelDatabase>();
  // Owns the records, while the score manager is given plain pointers. Holding them by unique_ptr
  // keeps their addresses fixed when the vector grows with a later Join.
  std::vector<std::unique_ptr<Korvane::ScoreData>> records;
  Korvane::ScoreManager* scores = nullptr;

  // The level is published and chosen before the match objects exist, and the players are on the
  // score board before a test creates its boss, because the boss's health reads both at creation.
  explicit Stage(int players) {
    auto level = std::make_unique<Korvane::GameLevel>();
    level->Setup("boss level", 9601);
    database->items.push_back(std::move(level));
    Korvane::GameLevelDatabase::SetInstance(database.get());
    Korvane::GameManager::SetServerGameLevelId(9601);
    engine::GameObject* match = engine::GameObject::Create("Match");
    match->AddComponent<Korvane::GameManager>();
    scores = match->AddComponent<Korvane::ScoreManager>();
    for (int i = 0; i < players; ++i) Join();
  }
  // Runs before the members are destroyed, so the global instance stops pointing at the database
  // before that is freed.
  ~Stage() { Korvane::GameLevelDatabase::SetInstance(nullptr); }
  // The record is added first, so the names count from "player 1". Its properties are set before
  // it is registered, and the score manager meets a complete record.
  void Join() {
    records.push_back(std::make_unique<Korvane::ScoreData>());
    const std::string name = "player " + std::to_string(records.size());
    auto* props = engine::GameObject::Create(name)->AddComponent<Korvane::PlayerProperties>();
    props->SetPlayerName(name);
    records.back()->SetPlayerProps(props);
    scores->RegisterPlayerScoreData(records.back().get());
  }
};

TEST(GiantBossHealthFactors, ThePlayersAtSpawnFixTheMaximumForTheBossLife) {
  struct Case {
    int players;
    std::uint32_t max;
  };
  // Each player beyond the first adds 0.6 of the base: 10000 × (1 + 0.6 × 2) = 22000 for three.
  const Case cases[] = {{1, 10000}, {2, 16000}, {3, 22000}};
  for (const Case& c : cases) {
    Stage stage(c.players);
    engine::GameObject* go = engine::GameObject::Create("Boss");
    // Kept inactive while maxHealth is set, because activation computes the factors. No step is
    // taken in between, so they have to be ready as soon as the object is active.
    go->SetActive(false);
    auto* health = go->AddComponent<Korvane::GiantBossHealth>();
    health->maxHealth = 10000;
    go->SetActive(true);
    EXPECT_TRUE(health->initializedFactors()) << "computed when the boss is created";
    EXPECT_EQ(health->GetMaxHealth(), c.max) << c.players << " players";
    stage.Join();
    EXPECT_EQ(health->GetMaxHealth(), c.max) << "a later joiner does not raise it";
  }
  Korvane::GameLevel level;
  level.bossDamageTakingMultiplierFactor = 2;
  // The level's factor of 2 comes back unchanged even for a count of zero players: 2 × 0.5 = 1.
  EXPECT_FLOAT_EQ(Korvane::GiantBossHealth::FactorsFor(&level, 0).damageTakingMultiplierFactor * 0.5f, 1);
  EXPECT_FLOAT_EQ(Korvane::GiantBossHealth::FactorsFor(nullptr, 4).maxHealthFactor, 1) << "no level: factor 1";
}

// The commander over the boss animator, a boss at the origin facing +z and a target.
struct Arena {
  // Declared first, so it is built before the objects below need an engine and destroyed after
  // them.
  engine::testing::Driver d;
  Korvane::ActionManager actions;
  engine::Animator* animator = nullptr;
  Korvane::GiantBossCommander* commander = nullptr;
  Dummy* boss = nullptr;
  Dummy* target = nullptr;
  Korvane::GiantBossCommand command;

  Arena() {
    // The turn cool-down is drawn at random between 2 and 3 s; a fixed seed makes every run draw
    // the same one.
    engine::Random::InitState(96);
    auto load = engine::AnimatorController::Load(Read("monsters/animators/GiantBoss.controller"), "GiantBoss.controller");
    EXPECT_TRUE(load.asset) << load.error;
    engine::GameObject* go = engine::GameObject::Create("Boss");
    // Inactive until the controller, the skills and their triggers are in place, so that no
    // component wakes up half configured. The actions are registered afterwards, and that is what
    // numbers them.
    go->SetActive(false);
    boss = go->AddComponent<Dummy>();
    boss->team = Korvane::kAITeamID;
    animator = go->AddComponent<engine::Animator>();
    animator->SetController(load.asset);
    commander = go->AddComponent<Korvane::GiantBossCommander>();
    commander->enableTurn = true;
    commander->normalAttackSkills.resize(2);
    commander->heavyAttackSkills.resize(2);
    for (auto* skills : {&commander->normalAttackSkills, &commander->heavyAttackSkills})
      for (auto& s : *skills) s.trigger = "Stomp";
    go->SetActive(true);
    commander->RegisterActions(actions, *animator);
    target = engine::GameObject::Create("Player")->AddComponent<Dummy>();
  }
  // Puts the target 10 units away at a bearing in degrees, 0 straight ahead (+z) and growing to
  // the right (+x): 60 gives about (8.66, 0, 5).
  void Place(float bearing) {
    const float r = bearing * engine::Mathf::Deg2Rad;
    target->transform()->SetPosition({10 * std::sin(r), 0, 10 * std::cos(r)});
  }
  // Makes one decision without advancing the driver, so the animator's parameters can be read just
  // as the commander wrote them. The 1/60 is just the time the commander is told has passed.
  void Decide() {
    Korvane::GiantBossInfo info;
    info.canTurn90 = true;
    info.tracker = boss;
    commander->UpdateCommand(command, info, 1.0f / 60);
  }
};

// Numbers run on through the normal skills, the heavy skills, the turn and the roar. Adding a
// skill therefore moves the numbers of everything after it, as the shipped boss with its shorter
// lists shows in the template test.
TEST(GiantBossCommanderActions, ActionsAreNumberedFrom65535) {
  Arena a;
  EXPECT_EQ(a.commander->normalAttackSkills[0].actionID, 65535);
  EXPECT_EQ(a.commander->normalAttackSkills[1].actionID, 65536);
  EXPECT_EQ(a.commander->heavyAttackSkills[0].actionID, 65537);
  EXPECT_EQ(a.commander->heavyAttackSkills[1].actionID, 65538);
  EXPECT_EQ(a.commander->turnID, 65539);
  EXPECT_EQ(a.commander->roarID, 65540);
}

TEST(GiantBossCommanderTurns, TurnsInStepsOfAtMostNinetyThenWaitsForTheCooldown) {
  Arena a;
  a.command.target = engine::Ref<Korvane::Unit>(a.target);
  a.Place(60);
  a.Decide();
  EXPECT_FLOAT_EQ(a.animator->GetFloat("TurnAngle"), 60) << "60 degrees to the right";
  EXPECT_TRUE(a.actions.IsBeingTaken(a.commander->turnID));
  a.actions.StopAction();

  // A fresh arena, because the turn just taken has started the first commander's cool-down.
  Arena b;
  b.command.target = engine::Ref<Korvane::Unit>(b.target);
  b.Place(170);
  b.Decide();
  // The bearing of 170 is cut to one step of 90, and turning stays set because a remainder is left
  // for another step.
  EXPECT_FLOAT_EQ(b.animator->GetFloat("TurnAngle"), 90);
  EXPECT_TRUE(b.commander->turning);
  // The animation turns the full 90 degrees: 80 is left, not above 90, so the sequence ends.
  b.actions.StopAction();
  // The animation does not play here, so its effect is applied by hand: the body turns 90, leaving
  // 170 - 90 = 80 to the target. Clearing TurnAngle makes the 0 below prove that no new turn was
  // written.
  b.boss->transform()->SetRotation(engine::Quaternion::AngleAxis(90, Vector3::up));
  b.animator->SetFloat("TurnAngle", 0);
  b.Decide();
  EXPECT_FALSE(b.commander->turning);
  EXPECT_FLOAT_EQ(b.animator->GetFloat("TurnAngle"), 0);
  // From standing, the next turn waits for the 2 to 3 s cool-down of the first.
  b.d.Steps(110, 1.0 / 60);  // about 1.8 s
  b.Decide();
  EXPECT_FALSE(b.actions.IsBeingTaken(b.commander->turnID)) << "still cooling down";
  // Together with the first wait this makes 190 / 60 = 3.17 s, beyond the longest cool-down that
  // can be drawn, while the 1.83 s before lay below the shortest.
  b.d.Steps(80, 1.0 / 60);  // past 3 s
  b.Decide();
  EXPECT_NEAR(b.animator->GetFloat("TurnAngle"), 80, 1e-3f);
  EXPECT_TRUE(b.actions.IsBeingTaken(b.commander->turnID));
}


TEST(GiantBossTemplate, TheShippedBossLoadsAndOneWithoutRegionsOrAimBonesIsRefusedByName) {
  engine::testing::Driver d;
  const std::string text = Read("monsters/bosses/GiantBoss.prefab");
  ASSERT_TRUE(Korvane::LoadGiantBossTemplate("GiantBoss", text, "GiantBoss.prefab"));
  engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("GiantBoss");
  ASSERT_TRUE(prefab);
  engine::GameObject* boss = engine::Object::Instantiate(prefab, Vector3(0, 0, 0), engine::Quaternion::identity);
  auto* controller = boss->GetComponent<Korvane::GiantBossController>();
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->GetName(), "Giant");
  EXPECT_EQ(controller->commander()->controller(), static_cast<Korvane::IGiantBossControl*>(controller));
  EXPECT_EQ(controller->commander()->normalAttackSkills[0].actionID, 65535);
  EXPECT_EQ(controller->commander()->heavyAttackSkills[0].actionID, 65536);
  EXPECT_EQ(controller->commander()->roarID, 65538) << "after the turn";
  // No level database is set up in this test, so the health falls back to the factor 1 and keeps
  // the template's own maximum.
  EXPECT_EQ(controller->health()->GetMaxHealth(), 10000u) << "no level: factor 1";
  // Explosion, melee and regional damage are turned away by the boss, and the health check after
  // them makes sure that a refused hit has not taken anything either.
  EXPECT_FALSE(controller->TakeExplosionDamage(500, nullptr));
  EXPECT_FALSE(controller->TakeMeleeDamage(500, Korvane::DamageLevel{}, nullptr));
  EXPECT_FALSE(controller->TakeRegionalDamage(500, nullptr));
  EXPECT_EQ(controller->health()->health(), 10000u);
  EXPECT_EQ(controller->GetUnitType(), Korvane::UnitType::Boss);

  const nlohmann::json shipped = nlohmann::json::parse(text);
  // One field of one component is replaced in each case, so the expected message can be traced to
  // that field and not to some other difference from the shipped template.
  struct Case {
    const char* component;
    const char* field;
    nlohmann::json value;
    const char* message;
  };
  const Case cases[] = {
      {"Korvane.GiantBossCommander", "arenaRegions", nlohmann::json::array(), "boss template \"Broken\" names no arena regions"},
      {"AimIK", "bones", nlohmann::json::array(), "boss template \"Broken\" has no aim bones"},
      {"Korvane.RegionalAttackHandler", "regionalAttackInfos",
       nlohmann::json::parse(R"([{"identifier": "Stomp", "arenaRegions": ["Roof"]}])"),
       "boss template \"Broken\" impact \"Stomp\" names the region \"Roof\" that the arena lacks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new copy for each case, so the damage done by one does not carry over into the next.
    nlohmann::json broken = shipped;
    for (auto& component : broken["objects"][0]["components"])
      if (component["type"] == c.component) component["fields"][c.field] = c.value;
    // Drops the messages of the case before, which could otherwise satisfy the search below.
    d.ClearLogs();
    EXPECT_FALSE(Korvane::LoadGiantBossTemplate("Broken", broken.dump(), "Broken.prefab"));
    // A refused template must not stay registered, or a later spawn by that name would get a
    // broken boss.
    EXPECT_EQ(Korvane::SpawnablePrefabManager::GetSpawnablePrefab("Broken"), nullptr);
    bool named = false;
    for (const auto& line : d.logs()) named = named || line.text.find(c.message) != std::string::npos;
    EXPECT_TRUE(named);
  }
}

TEST(GiantBossMotorPlayback, KeyframesApplyInOrderOnceAndAFirstDeadOneHidesTheHealth) {
  engine::testing::Driver d;
  ASSERT_TRUE(Korvane::LoadGiantBossTemplate("GiantBoss", Read("monsters/bosses/GiantBoss.prefab"), "GiantBoss.prefab"));
  engine::GameObject* go = engine::Object::Instantiate(Korvane::SpawnablePrefabManager::GetSpawnablePrefab("GiantBoss"),
                                                       Vector3(0, 0, 0), engine::Quaternion::identity);
  auto* boss = go->GetComponent<Korvane::GiantBossController>();
  d.Step();
  // Before any keyframe arrives the aim rests at eye height, 17 up, and 20 units ahead.
  EXPECT_NEAR(Vector3::Distance(boss->aimTarget, Vector3(0, 17, 20)), 0, 1e-4f) << "eyes forward 20 out";
  // Builds a keyframe as if it had been received; the id is what playback orders them by.
  auto frame = [](std::uint64_t id, bool dead, float theta, float phi) {
    Korvane::GiantBossKeyframe k;
    k.localKeyframeID = id;
    k.isDead = dead;
    k.localAimTheta = theta;
    k.localAimPhi = phi;
    return k;
  };
  auto first = frame(1, true, 90, 89.9f);
  // The first keyframe this copy sees already says dead, which is the case of a peer that meets
  // the boss after its death; its health is then hidden.
  boss->ApplyKeyframePlayback(&first, nullptr, 0, 0);
  EXPECT_TRUE(boss->healthInvisible) << "first seen dead";
  EXPECT_TRUE(boss->syncIsDead);
  auto second = frame(2, false, 90, 0);
  auto stale = frame(1, true, 10, 10);
  // Both are offered at once and the current one is old: id 1 has been applied before, so id 2 is
  // taken, with its living state and its azimuth of 0.
  boss->ApplyKeyframePlayback(&stale, &second, 0, 0);  // the next one wins
  EXPECT_FALSE(boss->syncIsDead);
  EXPECT_EQ(boss->currentLocalKeyframeID, 2u);
  // Id 1 is behind the 2 already applied. Taking it would bring back the dead state and an older
  // aim.
  boss->ApplyKeyframePlayback(&stale, nullptr, 0, 0);
  EXPECT_EQ(boss->currentLocalKeyframeID, 2u) << "out of order: ignored";
  EXPECT_NEAR(boss->syncLocalAimTarget.x, 20, 1e-3f) << "azimuth 0 is the boss's right";
  // The boss stands unrotated at the origin, so the local point (20, 0, 0) is the world point too.
  // A time step of 0.02 would cover a small part of the way if this first aim were smoothed.
  boss->SynchronizeAimTarget(0.02f);
  EXPECT_NEAR(Vector3::Distance(boss->aimTarget, Vector3(20, 0, 0)), 0, 1e-3f) << "taken over at once the first time";

  int died = 0;
  boss->onDie.Subscribe([&](Korvane::IDamageDealer*) { ++died; });
  // Called twice in a row: the first call raises onDie, the second finds the boss dead and must
  // not raise it again, or listeners would count two deaths.
  boss->Die();
  boss->Die();
  EXPECT_EQ(died, 1) << "a dead boss does not die again";
}

// The boss's own answers, as the roar asks them.
class FakeBoss final : public engine::Behaviour, public Korvane::IGiantBossControl {
  KORVANE_TYPE(FakeBoss, engine::Behaviour, "GiantBossTest.FakeBoss")
 public:
  bool dead = false;
  engine::Animator* animator = nullptr;
  bool IsDead() const override { return dead; }
  // Answers from the real animator's state, so the commander's decision follows the spawn
  // animation and the transition out of it. Without an animator the answer is no.
  bool CanAttack() override {
    return animator && !animator->IsInTransition(0) && animator->GetCurrentStateSnapshot(0).IsTag("Idle");
  }
};

TEST(GiantBossRoarStep, FinishesOnlyOnceTheBossIsIdleWithNothingPendingOrIsGone) {
  Arena a;
  auto* boss = a.boss->gameObject()->AddComponent<FakeBoss>();
  boss->animator = a.animator;
  // Must be set before the roar is asked for, as the commander learns from this object whether the
  // boss is dead or idle.
  a.commander->SetController(boss);
  auto* roar = engine::GameObject::Create("Step")->AddComponent<Korvane::GiantBossRoarSubProcess>();
  roar->OnStartProcess(nullptr, nullptr);
  EXPECT_EQ(roar->commander(), nullptr) << "no spawn step";
  roar->OnUpdateProcess();
  EXPECT_TRUE(roar->IsFinished()) << "a missing boss never blocks the checkpoint";

  // Beside a spawn step still to come, the step waits for it; a spawn that gave nothing ends it.
  auto* spawnGo = engine::GameObject::Create("Spawn");
  auto* spawn = spawnGo->AddComponent<Korvane::UnitSpawnSubCheckPointProcess>();
  // One second of delay opens a stretch in which the spawn has begun but has no result, and the
  // roar step must tell that apart from a spawn that came to nothing.
  spawn->spawnDelay = 1;
  auto* beside = spawnGo->AddComponent<Korvane::GiantBossRoarSubProcess>();
  beside->unitSpawnProcess = engine::Ref<Korvane::UnitSpawnSubCheckPointProcess>(spawn);
  spawn->OnStartProcessInternal(nullptr, nullptr);
  beside->OnStartProcess(nullptr, nullptr);
  spawn->OnUpdateProcessInternal();
  beside->OnUpdateProcess();
  EXPECT_FALSE(beside->IsFinished()) << "the spawn is still to come";
  // 70 / 60 = 1.17 s passes the delay. The spawn step is updated before the roar step, so the
  // latter sees the finished spawn in the same round.
  a.d.Steps(70, 1.0 / 60);
  spawn->OnUpdateProcessInternal();
  ASSERT_TRUE(spawn->isUnitSpawned());
  beside->OnUpdateProcess();
  EXPECT_TRUE(beside->IsFinished()) << "the spawn gave no boss";

  // The boss plays its spawn animation (2 s) and an attack trigger is pending.
  auto* step = engine::GameObject::Create("Direct")->AddComponent<Korvane::GiantBossRoarSubProcess>();
  step->OnStartProcess(nullptr, nullptr);
  step->OnUpdateProcess();
  // The commander is wired by hand here: the spawn step's unit carries it in a stage.
  EXPECT_FALSE(a.commander->CanRoar()) << "in the spawn animation";
  // 2.5 s leave half a second after the 2 s spawn animation for the transition, during which the
  // boss does not count as idle.
  a.d.Steps(150, 1.0 / 60);  // past the spawn and its transition
  ASSERT_TRUE(a.animator->GetCurrentStateSnapshot(0).IsTag("Idle"));
  // The action sets its trigger, but no step follows, so the animator has not consumed it. The
  // boss still looks idle, and the pending trigger is the reason for the refusal.
  a.actions.TakeAction(a.commander->normalAttackSkills[0].actionID);
  EXPECT_FALSE(a.commander->Roar()) << "an attack trigger is pending";
  a.actions.StopAction();
  EXPECT_TRUE(a.commander->Roar());
  EXPECT_TRUE(a.actions.IsBeingTaken(a.commander->roarID));
  boss->dead = true;
  // Clears the roar's own pending trigger, so that the death is what makes the next answer no.
  a.actions.StopAction();
  EXPECT_FALSE(a.commander->CanRoar()) << "dead";
}

}  // namespace giant_boss_test


namespace giant_boss_test {

// The boss of data/ alone: its controller from the monsters' animators bundle (baked as the
// content build does), its aim blender and aim solver from its template, on a server.
class ShippedBoss : public ::testing::Test {
 protected:
  // The order matters: the bundles are packed and located, the manifest is loaded before a bundle
  // is asked for, and the animators are open before the template that takes its controller from
  // them. The server listens before the boss is spawned on it.
  void SetUp() override {
    const auto site = soldier_test::PackAnimators("korvane-giant-boss", "monsters/animators");
    ASSERT_FALSE(site.empty());
    // The packing returns a folder two levels inside its own root; keeping the root lets TearDown
    // remove the whole tree.
    site_ = site.parent_path().parent_path();
    soldier_test::PointBundlesAt(site);
    auto init = AssetBundles::AssetBundleManager::Initialize();
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle("monsters/animators");
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError());
    engine::NetworkServer::ListenLocalOnly();
    ASSERT_TRUE(Korvane::LoadGiantBossTemplate("GiantBoss", Read("monsters/bosses/GiantBoss.prefab"), "GiantBoss.prefab"));
    engine::GameObject* go = engine::Object::Instantiate(Korvane::SpawnablePrefabManager::GetSpawnablePrefab("GiantBoss"),
                                                         Vector3(0, 0, 0), engine::Quaternion::identity);
    engine::NetworkServer::Spawn(go);
    boss = go->GetComponent<Korvane::GiantBossController>();
    ASSERT_TRUE(boss);
    ASSERT_TRUE(boss->animator()->runtimeAnimatorController()) << "the controller comes with the template";
    boss->commander()->leastAttackCooldown.SetCooldown(1000);  // no attacks of its own
  }
  // Also runs when SetUp stopped early, hence the test for an empty path. The error code keeps a
  // failed removal from throwing out of the teardown.
  void TearDown() override {
    engine::NetworkServer::Shutdown();
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  engine::testing::Driver d;
  std::filesystem::path site_;
  Korvane::GiantBossController* boss = nullptr;
};

TEST_F(ShippedBoss, TheUpperBodyAimsThroughTheBlendedWeightsOfItsState) {
  ASSERT_TRUE(boss->animator()->GetCurrentStateSnapshot(0).IsTag("Spawning"));
  engine::AimIK* ik = boss->poseHandler()->aimIK.Get();
  ASSERT_TRUE(ik);
  EXPECT_FALSE(ik->enabled()) << "the solver runs only when asked";
  d.Step();
  EXPECT_FLOAT_EQ(boss->state.aimState.aimWeight, 0) << "the spawn animation does not aim";
  // Waits for the boss to be idle and out of its transition; the step after it lets the weights of
  // that state reach the aim state and the solver.
  ASSERT_TRUE(d.RunUntil([&] { return boss->CanAttack(); }, 300));
  d.Step();
  EXPECT_FLOAT_EQ(boss->state.aimState.aimWeight, 1) << "Idle aims fully";
  EXPECT_FLOAT_EQ(boss->state.aimState.aimClampWeight, 0.2f);
  EXPECT_FLOAT_EQ(ik->positionWeight, 1);
  EXPECT_FLOAT_EQ(ik->clampWeight, 0.2f);
  // A target up and to the right: the aim closes aimSpeed × dt of the gap each frame, as
  // seen from the eyes, and the head turns toward it.
  auto* target = engine::GameObject::Create("Player")->AddComponent<Dummy>();
  target->transform()->SetPosition({15, 0, 15});
  boss->command.target = engine::Ref<Korvane::Unit>(target);
  // Headings are taken from the eyes and not from the body's origin, because that is where the aim
  // is measured from. The goal is the target's position raised by its aimable height of 1.5.
  const Vector3 eye = boss->GetVisionPosition();
  const Vector3 goal = target->GetPosition() + Vector3::up * target->GetAimablePointOffset(true);
  const Vector3 before = boss->aimTarget;
  d.Step(1.0 / 32);  // aimSpeed 8: a quarter of the way
  const float heading = [&](Vector3 p) { return std::atan2((p - eye).x, (p - eye).z) * engine::Mathf::Rad2Deg; }(boss->aimTarget);
  // 8 × 1/32 = 0.25 of the gap is closed in this step, so the heading should be near 45 × 0.25 =
  // 11.25 degrees.
  EXPECT_NEAR(heading, 45 * 0.25f, 0.5f) << "a quarter of the heading toward the target at 45 degrees";
  EXPECT_NE(Vector3::Distance(before, boss->aimTarget), 0);
  // Closing a share of the gap each frame approaches the goal without a fixed last step, so the
  // test waits for a small distance and not for equality.
  ASSERT_TRUE(d.RunUntil([&] { return Vector3::Distance(boss->aimTarget, goal) < 0.05f; }, 120));
  EXPECT_NEAR(Vector3::Distance(ik->IKPosition, boss->aimTarget), 0, 1e-3f) << "the solver aims where the boss does";
  const Vector3 head = ik->aimTransform->forward();
  EXPECT_GT(head.x, 0.1f) << "the head turned to the right";
}

TEST_F(ShippedBoss, DyingFollowsTheCommandUntilDeathAndDeathHoldsItFalse) {
  ASSERT_TRUE(d.RunUntil([&] { return boss->CanAttack(); }, 300));
  boss->commander()->isDying = true;
  boss->commander()->dyingType = 2;
  d.Step();
  EXPECT_TRUE(boss->animator()->GetBool("IsDying"));
  EXPECT_EQ(boss->animator()->GetInteger("DyingType"), 2);
  boss->commander()->RecoverFromDying();
  d.Step();
  EXPECT_FALSE(boss->animator()->GetBool("IsDying"));
  // The dying command and the death are given in the same frame, without a step between them, so
  // the animator must settle the conflict in favour of death.
  boss->commander()->isDying = true;
  boss->Die();
  d.Step();
  EXPECT_TRUE(boss->animator()->GetBool("IsDead"));
  EXPECT_FALSE(boss->animator()->GetBool("IsDying")) << "a dead boss is held not dying";
  const Vector3 aim = boss->aimTarget;
  ASSERT_TRUE(d.RunUntil([&] { return boss->animator()->GetCurrentStateSnapshot(0).IsTag("Dead"); }, 60));
  // Compared exactly, since even a small smoothing step after death would change the value.
  EXPECT_EQ(boss->aimTarget, aim) << "the late update leaves a dead boss's aim";
}

// The heading of the boss's forward, in degrees toward its right.
float Heading(const Korvane::GiantBossController& boss) {
  const Vector3 f = boss.transform()->forward();
  return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
}

TEST_F(ShippedBoss, ItTurnsByItsAnimationsRootRotationOnlyWhenItMayTurn) {
  ASSERT_TRUE(d.RunUntil([&] { return boss->CanAttack(); }, 300));
  auto* target = engine::GameObject::Create("Player")->AddComponent<Dummy>();
  const float r = 60 * engine::Mathf::Deg2Rad;
  target->transform()->SetPosition({10 * std::sin(r), 0, 10 * std::cos(r)});
  boss->command.target = engine::Ref<Korvane::Unit>(target);
  ASSERT_TRUE(d.RunUntil([&] { return boss->animator()->GetCurrentStateSnapshot(0).IsTag("Turn"); }, 30));
  EXPECT_FLOAT_EQ(boss->animator()->GetFloat("TurnAngle"), 60);
  // Idle again means the turn has played out and its whole root rotation has been applied. The
  // bounds below leave room for an animation that does not land exactly on 60.
  ASSERT_TRUE(d.RunUntil([&] { return boss->CanAttack(); }, 200));
  EXPECT_GT(Heading(*boss), 45) << "the turn animation's root rotation turned the body right";
  EXPECT_LT(Heading(*boss), 61);
  EXPECT_NEAR(boss->transform()->position().x, 0, 1e-5f) << "the animation never moves the body";
  EXPECT_NEAR(boss->transform()->position().z, 0, 1e-5f);

  // A boss that may not turn ignores the rotation and is never commanded to turn.
  const float heading = Heading(*boss);
  boss->canTurn = false;
  EXPECT_FALSE(boss->CanTurn());
  // Behind and to the left, a bearing of -135, which calls for a turn. With the cool-down cleared
  // as well, canTurn is what still holds the boss back.
  target->transform()->SetPosition({-10, 0, -10});
  boss->commander()->turnCooldown.SetCooldown(0);
  d.Steps(120);
  EXPECT_FALSE(boss->animator()->GetCurrentStateSnapshot(0).IsTag("Turn"));
  // The commander will not order this turn, so it is started by hand. The animation then plays
  // through with its rotation, and the unchanged heading shows that the body ignores it.
  boss->animator()->SetFloat("TurnAngle", 90);
  ASSERT_TRUE(boss->TakeAction(boss->commander()->turnID));
  ASSERT_TRUE(d.RunUntil([&] { return boss->animator()->GetCurrentStateSnapshot(0).IsTag("Turn"); }, 30));
  ASSERT_TRUE(d.RunUntil([&] { return boss->CanAttack(); }, 200));
  EXPECT_NEAR(Heading(*boss), heading, 1e-3f);
}

}  // namespace giant_boss_test
