// The test dungeon the program ships (data/match/DungeonTestStage.json with its rule
// DungeonTestRule.json) on a game server of the in-process transport: the first checkpoint
// starts its delay after the match plays, the second only when the soldier walks into its
// trigger, its survival stream keeps its count and total, the boss comes with capped escorts,
// and the end checkpoint ends the match. And what a dungeon document refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "character/player/unit.h"
#include "combat/body_part.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/prefs/files.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_document.h"
#include "match/check_point.h"
#include "match/check_point_document.h"
#include "match/check_point_manager.h"
#include "match/dungeon_rule.h"
#include "match/dungeon_stage.h"
#include "match/dungeon_support.h"
#include "match/game_manager.h"
#include "match/game_rule_asset.h"
#include "match/match_worlds.h"
#include "combat/install.h"
#include "match/install.h"

namespace {

using Korvane::CheckPointManager;
using Korvane::CheckPointStatus;
using Korvane::GameState;
using match_test::MatchWorlds;

using match_test::kServer;

std::string DataFile(const std::string& name) {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/" + name, text)) << name;
  return text;
}

// The shipped enemy template `id` (data/match/<id>.prefab), kept in a scene that never runs.
void LoadEnemyTemplate(const std::string& id) {
  engine::SceneDocument document;
  ASSERT_TRUE(document.Parse(DataFile("match/" + id + ".prefab"), id + ".prefab"));
  auto sleeping = engine::World::Current().CreateScene("Templates " + id, {}, -1, false);
  document.Instantiate(sleeping);
  std::vector<engine::GameObject*> roots;
  sleeping.GetRootGameObjects(roots);
  ASSERT_EQ(roots.size(), 1u);
  Korvane::SpawnablePrefabManager::AddSpawnablePrefab(id, roots.front());
}

// A soldier of team 1 that deals the test's blows.
class EnemyTestDealer final : public engine::Behaviour, public Korvane::IDamageDealer {
  KORVANE_TYPE(EnemyTestDealer, engine::Behaviour, "MatchTest.EnemyTestDealer")

 public:
  Korvane::UnitType GetUnitType() const override { return Korvane::UnitType::Player; }
  Korvane::Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return "alpha"; }
  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return 1; }
};

class ShippedDungeon : public ::testing::Test {
 protected:
  ShippedDungeon()
      : m(0, nullptr, [](int, engine::GameObject&) {
          Korvane::match::RegisterTypes();
          match_test::MakeDungeonSoldier("Player");
          Korvane::combat::RegisterTypes();
          LoadEnemyTemplate("DungeonGrunt");
          LoadEnemyTemplate("DungeonBoss");
          std::string error;
          auto doc = Korvane::CheckPointDocument::Load(DataFile("match/DungeonTestStage.json"), "DungeonTestStage", error);
          ASSERT_TRUE(doc) << error;
          doc->Instantiate(40);
        }) {
    std::string error;
    auto rule = Korvane::LoadGameRuleAsset(DataFile("match/DungeonTestRule.json"), "DungeonTestRule", &error);
    EXPECT_NE(dynamic_cast<Korvane::DungeonRule*>(rule.get()), nullptr) << error;
    if (!rule) return;
    // The process of a test has no master to end for.
    rule->terminateOnGameEnded = false;
    m.StartServer(rule);
  }

  CheckPointStatus Status(size_t index) {
    return m.In(kServer, [&] { return CheckPointManager::instance()->checkPoints.at(index)->status(); });
  }
  // Every enemy of that health the server made, dead or alive.
  int Made(std::uint32_t health) {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const auto& enemy) {
      return enemy.second == health;
    }));
  }
  std::vector<Korvane::Unit*> Living(std::uint32_t health) {
    return m.In(kServer, [&] {
      std::vector<Korvane::Unit*> living;
      for (Korvane::Unit* unit : Korvane::Unit::units()) {
        auto* enemy = dynamic_cast<Korvane::DungeonEnemy*>(unit);
        if (!enemy || enemy->IsDead()) continue;
        seen.emplace(enemy, enemy->GetHealthComp()->maxHealth);
        if (enemy->GetHealthComp()->maxHealth == health) living.push_back(enemy);
      }
      return living;
    });
  }
  void KillAll(std::uint32_t health) {
    for (Korvane::Unit* unit : Living(health)) m.In(kServer, [&] { unit->GetHealthComp()->SyncDie(); });
  }
  // Kills enemies of that health as they come until the checkpoint finished; the most seen
  // alive at once.
  int ClearCheckPoint(size_t index, std::uint32_t health) {
    int most = 0;
    for (int frame = 0; frame < 2000 && Status(index) != CheckPointStatus::Finished; ++frame) {
      m.Steps(1);
      most = std::max(most, static_cast<int>(Living(health).size()));
      // Each enemy lives a second, so that the caps show.
      if (frame % 60 == 59) KillAll(health);
    }
    EXPECT_EQ(Status(index), CheckPointStatus::Finished) << "checkpoint " << index;
    return most;
  }
  float Now() {
    return m.In(kServer, [] { return engine::Time::time(); });
  }

  MatchWorlds m;
  std::set<std::pair<const Korvane::DungeonEnemy*, std::uint32_t>> seen;
};

TEST_F(ShippedDungeon, PlaysThroughItsStartsAndProcessesToTheEnd) {
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::Playing; }, 200));
  const float playing = Now();
  engine::GameObject* soldier = m.In(kServer, [&] { return m.SpawnBare("alpha", 1)->gameObject(); });

  // The gate waits its two seconds, then its two grunts come one after the other.
  ASSERT_TRUE(m.d.RunUntil([&] { return Status(0) == CheckPointStatus::Started; }, 400));
  EXPECT_GE(Now() - playing, 2.0f);
  EXPECT_LE(Now() - playing, 2.5f);
  ClearCheckPoint(0, 100);
  EXPECT_EQ(Made(100), 2);

  // The yard waits for the soldier however long it takes.
  m.Steps(600);
  EXPECT_EQ(Status(1), CheckPointStatus::NotStarted);
  m.In(kServer, [&] { soldier->transform()->SetPosition({10, 0, 0}); });
  ASSERT_TRUE(m.d.RunUntil([&] { return Status(1) == CheckPointStatus::Started; }, 20));
  EXPECT_EQ(ClearCheckPoint(1, 100), 2);
  EXPECT_EQ(Made(100), 2 + 3);

  // The hall: its boss, and escorts one at a time, two in all; its end ends the match.
  ASSERT_TRUE(m.d.RunUntil([&] { return Status(2) == CheckPointStatus::Started; }, 200));
  ASSERT_TRUE(m.d.RunUntil([&] { return Living(400).size() == 1 && !Living(100).empty(); }, 200));
  size_t mostEscorts = 0;
  for (int frame = 0; frame < 2000 && (Made(100) < 2 + 3 + 2 || !Living(100).empty()); ++frame) {
    m.Steps(1);
    mostEscorts = std::max(mostEscorts, Living(100).size());
    if (frame % 60 == 59) KillAll(100);
  }
  EXPECT_EQ(mostEscorts, 1u);
  m.Steps(100);
  EXPECT_EQ(Made(100), 2 + 3 + 2);
  EXPECT_EQ(Status(2), CheckPointStatus::Started) << "the boss still lives";
  KillAll(400);
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::GameEnded; }, 400));
  EXPECT_EQ(Status(2), CheckPointStatus::Finished);
  EXPECT_EQ(Made(400), 1);
  EXPECT_EQ(Made(100), 2 + 3 + 2);
}

TEST_F(ShippedDungeon, AnEnemyTakesHitsOnItsBodyAndDiesOnceWhenItsHealthRunsOut) {
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::Playing; }, 200));
  m.In(kServer, [&] { m.SpawnBare("alpha", 1); });
  ASSERT_TRUE(m.d.RunUntil([&] { return Status(0) == CheckPointStatus::Started && !Living(100).empty(); }, 400));
  auto* grunt = dynamic_cast<Korvane::DungeonEnemy*>(Living(100).front());
  ASSERT_NE(grunt, nullptr);
  Korvane::IDamageDealer* dealer = m.In(kServer, [] {
    auto* go = engine::GameObject::Create("Dealer");
    go->AddComponent<engine::NetworkIdentity>();
    return go->AddComponent<EnemyTestDealer>();
  });
  std::vector<Korvane::IDamageDealer*> killers;
  m.In(kServer, [&] {
    grunt->onDie.Subscribe([&](Korvane::IDamageDealer* killer) { killers.push_back(killer); });
    // A gun finds the enemy through the body part its trace struck.
    std::vector<Korvane::CharacterBodyPart*> parts;
    grunt->gameObject()->GetComponentsInChildren(parts, false);
    ASSERT_EQ(parts.size(), 2u);
    for (Korvane::CharacterBodyPart* part : parts) {
      EXPECT_EQ(part->GetDamageReceiver(), static_cast<Korvane::IDamageReceiver*>(grunt));
      EXPECT_EQ(part->GetTeamID(), 2);
    }
    EXPECT_TRUE(grunt->TakeDamage(30, dealer, Korvane::BodyPart::Chest));
  });
  EXPECT_EQ(m.In(kServer, [&] { return grunt->GetHealthComp()->health(); }), 70u);
  EXPECT_FALSE(grunt->IsDead());

  // The killing blow counts for its dealer.
  m.In(kServer, [&] { EXPECT_TRUE(grunt->TakeDamage(500, dealer)); });
  m.Steps(2);
  EXPECT_TRUE(grunt->IsDead());
  EXPECT_EQ(killers, std::vector<Korvane::IDamageDealer*>{dealer});
  // Its body no longer stops shots meant for the living.
  m.In(kServer, [&] {
    std::vector<Korvane::CharacterBodyPart*> parts;
    grunt->gameObject()->GetComponentsInChildren(parts, false);
    for (Korvane::CharacterBodyPart* part : parts) EXPECT_FALSE(part->GetComponent<engine::Collider>()->enabled);
  });
  // A dead enemy takes nothing more and does not die again.
  m.In(kServer, [&] {
    EXPECT_FALSE(grunt->TakeDamage(10, dealer));
    EXPECT_FALSE(grunt->TakeExplosionDamage(10, dealer));
  });
  m.Steps(2);
  EXPECT_EQ(killers.size(), 1u);
}

TEST(DungeonDocument, RefusesWhatItsProcessesAndStartsCannotRun) {
  match_test::MatchWorlds m(0);
  Korvane::match::RegisterTypes();
  struct Case {
    const char* process;
    const char* start;
    const char* error;
  };
  const Case cases[] = {
      {R"({"id": "p", "kind": "horde"})", "", "processes[0].kind: \"horde\" is not chain, spawns, boss or survival"},
      {R"({"id": "p", "kind": "boss"})", "", "processes[0]: is a boss process without bosses"},
      {R"({"id": "p", "kind": "survival"})", "", "processes[0]: is a survival process without randomSpawns"},
      {R"({"id": "p", "kind": "survival", "randomSpawns": [{"spawner": "s", "points": []}]})", "",
       "processes[0].randomSpawns[0].points: is empty"},
      {R"({"id": "p", "spawnInterval": {"min": 2, "max": 1}})", "",
       "processes[0].spawnInterval: is not a window of 0 <= min <= max"},
      {R"({"id": "p", "maxSpawnCount": 2.5})", "", "processes[0].maxSpawnCount: is not a whole number from 0 to 100000"},
      {R"({"id": "p", "units": [{"spawner": "s", "steps": ["Korvane.UnitHealthCheckSubCheckPointProcess"]}]})", "",
       "processes[0].units[0].steps[0]: \"Korvane.UnitHealthCheckSubCheckPointProcess\" is not a spawned-unit step type"},
      {R"({"id": "p", "units": [{"spawner": "s", "steps": [7]}]})", "", "processes[0].units[0].steps[0]: is not a string"},
      {R"({"id": "p"})", R"(, "start": {"kind": "later"})", "checkPoints[0].start.kind: \"later\" is not auto or trigger"},
      {R"({"id": "p"})", R"(, "start": {"kind": "auto", "delay": -1})", "checkPoints[0].start.delay: is negative"},
      {R"({"id": "p"})", R"(, "start": {"kind": "trigger", "size": {"x": 0, "y": 1, "z": 1}})",
       "checkPoints[0].start.size: is not positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string text = std::string(R"({"spawners": [{"id": "s", "type": "Korvane.DungeonTemplateSpawner"}],)") +
                             R"("processes": [)" + c.process + R"(], "checkPoints": [{"name": "A", "startProcess": "p")" +
                             c.start + "}]}";
    std::string error;
    EXPECT_FALSE(Korvane::CheckPointDocument::Load(text, "doc", error));
    EXPECT_EQ(error, std::string("doc: ") + c.error);
  }
}

}  // namespace
