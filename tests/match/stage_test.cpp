// The test stage (data/stages/TestStage.checkpoints.json) played by clients over the
// in-process transport: checkpoint statuses progress as the spawned units die, the clients
// mirror them and run the hooks (a late joiner included), a player who walks out of the
// running checkpoint is faded and brought back; and the replicated update's form.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/files.h"
#include "match/check_point.h"
#include "match/check_point_document.h"
#include "match/check_point_manager.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"
#include "match/stage_units.h"

namespace {

using Korvane::CheckPointManager;
using Korvane::CheckPointStatus;
using match_test::MatchWorlds;

using match_test::kServer;
// Every peer instantiates the stage under this one scene id, so that the manager on a client
// corresponds to the server's.
constexpr std::uint32_t kStageSceneId = 2;

// A function that returns a value cannot use ASSERT, so a failed read is only reported here and
// the caller goes on with whatever text there is.
std::string StageText() {
  std::string text;
  EXPECT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/stages/TestStage.checkpoints.json", text));
  return text;
}

// Gives a player template a soldier's motor and a body that triggers the areas.
void MakeSoldier(const std::string& templateId) {
  // This changes the template itself, so it has to run before a player is made from it; a copy
  // made earlier would lack the motor and the body.
  engine::GameObject* player = Korvane::SpawnablePrefabManager::GetSpawnablePrefab(templateId);
  ASSERT_NE(player, nullptr);
  player->AddComponent<Korvane::PlayerMotor>();
  player->AddComponent<engine::CapsuleCollider>();
  player->AddComponent<engine::Rigidbody>()->isKinematic = true;
}

// Sets up the same stage on the server and on each client, with recorders in place of the banner
// and the fader. The server starts in SetUp, so a test only has to Join; kServer names the
// server's world, and 1 and up are the clients. State is read through m.In, because instance() and
// the recorders answer for the world that is current.
class Stage : public ::testing::Test {
 protected:
  explicit Stage(int clients = 1)
      : m(clients, nullptr, [this](int, engine::GameObject&) {
          // The clients' worlds need the template too, since a unit the server spawns is made
          // there from the local one.
          match_test::MakeStageUnitTemplate();
          MakeSoldier("Player");
          MakeSoldier("FemalePlayer");
          std::string error;
          auto doc = Korvane::CheckPointDocument::Load(StageText(), "TestStage.checkpoints.json", error);
          ASSERT_TRUE(doc) << error;
          doc->Instantiate(kStageSceneId);
          Korvane::CheckPointManager::SetEmergencyBanner([] { ++banners.Get(); });
          // Records the fade and runs the action at once, so the player is moved back within the
          // same call. A fader that dropped the action would leave him outside.
          Korvane::CheckPoint::SetFader([](const std::string& id, std::function<void()> action) {
            fades.Get().push_back(id);
            action();
          });
        }) {}

  void SetUp() override {
    auto rule = std::make_shared<Korvane::PveGameRule>();
    rule->minPlayerCountToStart = 1;
    rule->gameStartDelay = 0.1f;
    m.StartServer(rule);
  }

  CheckPointStatus Status(int world, int index) {
    return m.In(world, [&] { return CheckPointManager::instance()->checkPoints.at(index)->status(); });
  }
  int CurrentIndex(int world) {
    return m.In(world, [] { return CheckPointManager::instance()->currentCheckPointIndex(); });
  }
  bool StatusIs(int world, int index, CheckPointStatus status) { return Status(world, index) == status; }
  std::vector<match_test::StageUnit*> LivingUnits() { return m.In(kServer, match_test::LivingStageUnits); }
  // Kills the living units on the server once `count` of them are up.
  void KillWhenUp(size_t count) {
    // Waits for exactly this number, so units that come one after another are not killed before
    // the last is up. Dead units no longer count, which lets calls follow each other: 1, then 2,
    // then 1.
    ASSERT_TRUE(m.d.RunUntil([&] { return LivingUnits().size() == count; }, 400));
    m.In(kServer, [&] {
      // LivingUnits returns a list of its own, so a death does not disturb the loop. SyncDie leads
      // to StageHealth::Die, which marks the unit dead and calls InvokeOnDie; the stage moves on
      // from these deaths.
      for (auto* unit : LivingUnits()) unit->GetHealthComp()->SyncDie();
    });
  }
  std::vector<std::string> Hooks(int world) {
    return m.In(world, [] { return match_test::checkPointHooks.Get(); });
  }
  Korvane::PlayerMotor* LocalPlayer(int world) {
    return m.In(world, [] { return Korvane::PlayerMotor::mine(); });
  }

  // Static, so that callbacks without captures can reach them; world-local, so that each peer
  // keeps its own record.
  static inline engine::WorldLocal<int> banners;
  static inline engine::WorldLocal<std::vector<std::string>> fades;
  MatchWorlds m;
};

// Gate has two processes, of one unit and then two; Yard and Hall bring one unit each. Most waits
// watch client 1, which learns a status only from the server, so a status seen there has been
// reached on the server and has travelled.
TEST_F(Stage, CheckpointsRunInTurnAndEndAsTheirSpawnedUnitsDie) {
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(1, 0, CheckPointStatus::Started); }, 400));
  EXPECT_EQ(CurrentIndex(1), 0);
  EXPECT_TRUE(StatusIs(kServer, 1, CheckPointStatus::NotStarted));

  KillWhenUp(1);  // the gate's first process
  // The second process waits out its start delay, then brings two more.
  KillWhenUp(2);
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(1, 1, CheckPointStatus::Started); }, 400));
  EXPECT_TRUE(StatusIs(kServer, 0, CheckPointStatus::Finished));
  EXPECT_EQ(CurrentIndex(1), 1);

  // The yard keeps finishing for its end delay of 2 s.
  KillWhenUp(1);
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(kServer, 1, CheckPointStatus::Finishing); }, 10));
  // At 60 steps a second, 90 steps fall short of the 2 s delay, so the yard must still be
  // finishing. About 30 more end it, well inside the limit of 120.
  m.Steps(90);  // 1.5 s
  EXPECT_TRUE(StatusIs(kServer, 1, CheckPointStatus::Finishing));
  EXPECT_TRUE(StatusIs(kServer, 2, CheckPointStatus::NotStarted));
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(1, 2, CheckPointStatus::Started); }, 120));
  EXPECT_EQ(m.In(1, [] { return banners.Get(); }), 1);  // the hall's process shows the emergency

  KillWhenUp(1);
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(1, 2, CheckPointStatus::Finished); }, 400));
  const std::vector<std::string> expected = {"start Gate", "finish Gate", "start Yard",
                                             "finish Yard", "start Hall", "finish Hall"};
  // Comparing the whole list shows that each hook ran once and in order, on the client just as on
  // the server.
  EXPECT_EQ(Hooks(kServer), expected);
  EXPECT_EQ(Hooks(1), expected);
  // A finished checkpoint never starts again: nothing more happens.
  m.Steps(60);
  EXPECT_EQ(Hooks(kServer), expected);
  EXPECT_TRUE(LivingUnits().empty());
}

TEST_F(Stage, ACustomSpawnBringsAUnitThatTheProcessKeepsUntilItDies) {
  m.Join(1, "alpha");
  KillWhenUp(1);
  KillWhenUp(2);
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(kServer, 1, CheckPointStatus::Started); }, 400));
  m.In(kServer, [&] {
    Korvane::CheckPointProcess* yard = CheckPointManager::instance()->currentCheckPoint()->currentProcess();
    ASSERT_NE(yard, nullptr);
    EXPECT_FALSE(yard->SpawnCustom("nobody"));
    EXPECT_TRUE(yard->SpawnCustom("reinforcement"));
    ASSERT_EQ(yard->existingCustomSpawnUnits().size(), 1u);
    const engine::Vector3 at = yard->existingCustomSpawnUnits()[0]->transform()->position();
    EXPECT_EQ(at.x, 18);
    // The unit leaves the process's list while SyncDie is still running, so element 0 must not be
    // read again after this call.
    yard->existingCustomSpawnUnits()[0]->GetHealthComp()->SyncDie();
    EXPECT_TRUE(yard->existingCustomSpawnUnits().empty());
  });
}

TEST_F(Stage, ACutscenePlaysOnTheClientsAndAnIdentifierOutsideTheListIsIgnored) {
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(1, 0, CheckPointStatus::Started); }, 400));
  // Each peer's scene lists the same cutscenes; the server sends only the identifier.
  std::vector<Korvane::CheckPointCutscene*> onClient;
  for (int world : {kServer, 1})
    m.In(world, [&] {
      for (std::uint32_t id : {0u, 1u}) {
        auto* cutscene = engine::GameObject::Create("Cutscene")->AddComponent<Korvane::CheckPointCutscene>();
        cutscene->cutsceneID = id;
        CheckPointManager::instance()->checkPointCutscenes.push_back(cutscene);
        if (world == 1) onClient.push_back(cutscene);
      }
    });
  std::vector<std::uint32_t> played;
  m.In(1, [&] {
    for (auto* cutscene : onClient) cutscene->onPlay.Subscribe([&played, cutscene] { played.push_back(cutscene->cutsceneID); });
  });
  m.In(kServer, [&] {
    auto* manager = CheckPointManager::instance();
    Korvane::CheckPointCutscene* second = manager->checkPointCutscenes[1].Get();
    manager->ServerPlayCutscene(*second, 2);
    second->cutsceneID = 2;  // the list's length: no cutscene of the client's
    manager->ServerPlayCutscene(*second, 2);
  });
  m.Steps(10);
  // There is one entry because the first call played cutscene 1, cutscene 0 was not asked for, and
  // identifier 2 found nothing. The new cutsceneID was set on the server's object only; the
  // client's keeps 1.
  EXPECT_EQ(played, (std::vector<std::uint32_t>{1}));
}

class LateStage : public Stage {
 protected:
  LateStage() : Stage(2) {}
};

TEST_F(LateStage, AClientThatJoinsLateRunsTheHooksOfWhatAlreadyHappened) {
  m.Join(1, "alpha");
  KillWhenUp(1);
  KillWhenUp(2);
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(1, 1, CheckPointStatus::Started); }, 400));
  m.Join(2, "bravo");
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(2, 1, CheckPointStatus::Started); }, 400));
  EXPECT_EQ(CurrentIndex(2), 1);
  // The late client meets Gate already finished and Yard started, and runs one hook for each
  // status it finds. The start of Gate is missing because this client never saw that status.
  EXPECT_EQ(Hooks(2), (std::vector<std::string>{"finish Gate", "start Yard"}));
  EXPECT_TRUE(StatusIs(2, 2, CheckPointStatus::NotStarted));
}

TEST_F(Stage, APlayerWhoWalksOutOfTheRunningCheckpointIsFadedAndBroughtBack) {
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(1, 0, CheckPointStatus::Started) && LocalPlayer(1); }, 400));
  // The area reports the new player from its first overlap on.
  ASSERT_TRUE(m.d.RunUntil(
      [&] { return m.In(1, [] { return CheckPointManager::instance()->checkPoints[0]->isPlayerInside(); }); }, 30));
  // A fade may have been recorded before the area first reported the player, so the count starts
  // afresh here.
  m.In(1, [] { fades.Get().clear(); });
  m.Steps(5);
  EXPECT_TRUE(m.In(1, [] { return fades.Get().empty(); }));  // inside: nothing happens

  m.In(1, [&] { LocalPlayer(1)->transform()->SetPosition({30, 0, 30}); });
  ASSERT_TRUE(m.d.RunUntil([&] { return !m.In(1, [] { return fades.Get().empty(); }); }, 30));
  EXPECT_EQ(m.In(1, [] { return fades.Get(); }), (std::vector<std::string>{"EventFader"}));
  EXPECT_EQ(m.In(1, [&] { return LocalPlayer(1)->transform()->position(); }), (engine::Vector3{2, 0, -2}));
  m.Steps(10);
  EXPECT_EQ(m.In(1, [] { return fades.Get().size(); }), 1u);  // back inside, it stays

  // A dead player is left where he fell.
  m.In(1, [&] {
    // He is marked dead before he is moved, within one visit to the world, so no step finds him
    // alive and outside.
    LocalPlayer(1)->isDead = true;
    LocalPlayer(1)->transform()->SetPosition({30, 0, 30});
  });
  m.Steps(20);
  EXPECT_EQ(m.In(1, [] { return fades.Get().size(); }), 1u);
  EXPECT_EQ(m.In(1, [&] { return LocalPlayer(1)->transform()->position(); }), (engine::Vector3{30, 0, 30}));
}

// ---- the update's form

constexpr const char* kFourAreas = R"({"checkPoints": [
  {"name": "A", "type": "MatchTest.RecordingCheckPoint"}, {"name": "B", "type": "MatchTest.RecordingCheckPoint"},
  {"name": "C", "type": "MatchTest.RecordingCheckPoint"}, {"name": "D", "type": "MatchTest.RecordingCheckPoint"}]})";

// An update is one byte for the current index, four for the mask with the lowest first, then one
// status for each bit set. 0xFF is index -1, no checkpoint being current yet. A change to
// checkPoints[3] sets bit 3, which is 1 << 3 = 8, and the last 1 is Started.
TEST(CheckPointUpdate, OnlyTheChangedCheckpointTravelsUnderItsBitOfTheMask) {
  engine::testing::Driver d;
  std::string error;
  auto doc = Korvane::CheckPointDocument::Load(kFourAreas, "four.json", error);
  ASSERT_TRUE(doc) << error;
  CheckPointManager* sender = doc->Instantiate(3);
  CheckPointManager* receiver = doc->Instantiate(4);
  engine::NetworkWriter initial;
  sender->OnSerialize(initial, true);
  EXPECT_EQ(initial.ToArray(), (std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0}));

  sender->checkPoints[3]->SetStatus(CheckPointStatus::Started);
  sender->checkPoints[3]->SetDirty();
  engine::NetworkWriter update;
  EXPECT_TRUE(sender->OnSerialize(update, false));
  EXPECT_EQ(update.ToArray(), (std::vector<std::uint8_t>{0xFF, 8, 0, 0, 0, 1}));
  EXPECT_FALSE(sender->checkPoints[3]->IsDirty());

  engine::NetworkReader reader(update.AsSpan());
  receiver->OnDeserialize(reader, false);
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(receiver->checkPoints[3]->status(), CheckPointStatus::Started);
  EXPECT_EQ(receiver->checkPoints[0]->status(), CheckPointStatus::NotStarted);
  // Sender and receiver live in one world and so share one hook list. A single entry shows that
  // SetStatus on the sender ran no hook, and that reading the update ran it on the receiver.
  EXPECT_EQ(match_test::checkPointHooks.Get(), (std::vector<std::string>{"start D"}));
}

// An update counts as a whole or not at all. Each case opens with index 1, and some also hold a
// good status, yet the receiver must stay at index -1 with nothing started. The same receiver
// serves all cases, so a change left by one would show in the next.
TEST(CheckPointUpdate, AnUpdateThatDoesNotReadChangesNothing) {
  engine::testing::Driver d;
  std::string error;
  auto doc = Korvane::CheckPointDocument::Load(kFourAreas, "four.json", error);
  ASSERT_TRUE(doc) << error;
  CheckPointManager* receiver = doc->Instantiate(3);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The mask takes four bytes, so the first case ends two short. 0x11 sets bits 0 and 4, but four
  // checkpoints use only bits 0 to 3. Mask 3 calls for two statuses and one follows.
  const Case cases[] = {
      {"cut short in the mask", {0x01, 8, 0}},
      {"a status that does not exist", {0x01, 1, 0, 0, 0, 7}},
      {"a bit beyond the scene's checkpoints", {0x01, 0x11, 0, 0, 0, 1, 1}},
      {"fewer statuses than bits", {0x01, 3, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::NetworkReader reader(c.bytes);
    receiver->OnDeserialize(reader, false);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(receiver->currentCheckPointIndex(), -1);
    for (const auto& checkPoint : receiver->checkPoints) EXPECT_EQ(checkPoint->status(), CheckPointStatus::NotStarted);
  }
  EXPECT_TRUE(match_test::checkPointHooks.Get().empty());
}

// ---- the document

TEST(CheckPointDocumentLoad, ADocumentThatCannotRunIsRefusedNamingFileAndField) {
  // An error gives the file, the field and the reason, and is compared word for word, so new
  // wording has to be carried over here.
  engine::testing::Driver d;
  const std::string spawner = R"("spawners": [{"id": "grunt", "type": "MatchTest.StageUnitSpawner"}])";
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // A cycle is reported at the process its chain starts from: a, b, c and back to a gives
  // processes[0], while b naming itself gives processes[1]. Indices count from 0, so units[1] is
  // the second unit, the first having found its spawner.
  const Case cases[] = {
      {"a cycle of processes",
       "{" + spawner + R"(, "processes": [{"id": "a", "next": "b"}, {"id": "b", "next": "c"}, {"id": "c", "next": "a"}]})",
       R"(stage.json: processes[0].next: the chain from "a" comes back to "a")"},
      {"a process that names itself", R"({"processes": [{"id": "a"}, {"id": "b", "next": "b"}]})",
       R"(stage.json: processes[1].next: the chain from "b" comes back to "b")"},
      {"an unknown next process", R"({"processes": [{"id": "a", "next": "zz"}]})",
       R"(stage.json: processes[0].next: names no process "zz")"},
      {"an unknown start process", R"({"checkPoints": [{"name": "Gate", "startProcess": "zz"}]})",
       R"(stage.json: checkPoints[0].startProcess: names no process "zz")"},
      {"a unit of a missing spawner",
       "{" + spawner + R"(, "processes": [{"id": "a", "units": [{"spawner": "grunt"}, {"spawner": "sniper"}]}]})",
       R"(stage.json: processes[0].units[1].spawner: names no spawner "sniper")"},
      {"a custom spawn of a missing spawner",
       R"({"processes": [{"id": "a", "customSpawns": [{"identifier": "x", "spawner": "grunt"}]}]})",
       R"(stage.json: processes[0].customSpawns[0].spawner: names no spawner "grunt")"},
      {"a spawner type that is no spawner", R"({"spawners": [{"id": "g", "type": "MatchTest.StageUnit"}]})",
       R"(stage.json: spawners[0].type: "MatchTest.StageUnit" is not a spawner type)"},
      {"a unit without its spawner", R"({"processes": [{"id": "a", "units": [{"delay": 1}]}]})",
       R"(stage.json: processes[0].units[0].spawner: is missing)"},
      {"a delay that is not a number", R"({"processes": [{"id": "a", "startDelay": "soon"}]})",
       R"(stage.json: processes[0].startDelay: is not a number)"},
      {"text that is not JSON", R"({"processes": [)", R"(stage.json: (document): is not JSON)"},
      {"a negative spawn count", R"({"processes": [{"id": "a", "kind": "survival", "maxSpawnCount": -3}]})",
       R"(stage.json: processes[0].maxSpawnCount: is not a whole number from 0 to 100000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Korvane::CheckPointDocument::Load(c.text, "stage.json", error));
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_TRUE(Korvane::CheckPointDocument::Load(StageText(), "TestStage.checkpoints.json", error)) << error;
}

// What only the scene can tell: the templates its spawners make and the objects they show.
TEST(CheckPointDocumentInstantiate, ASpawnerGivenATemplateOrABarItCannotHaveIsRefusedNamingFileAndField) {
  engine::testing::Driver d;
  engine::GameObject::Create("Sign");  // an object of the scene that holds no health bar
  const auto known = [](const std::string& id) { return id == "DungeonGrunt"; };
  // The spawner under test comes second, behind one with nothing to refuse, so its errors name
  // spawners[1] and a refusal comes with a good spawner already in the list.
  const auto spawner = [](const std::string& fields) {
    return R"({"spawners": [{"id": "ok", "type": "Korvane.DungeonTemplateSpawner", "template": "DungeonGrunt"}, )"
           R"({"id": "s", )" + fields + "}]}";
  };
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"a template the scene lacks", spawner(R"("type": "Korvane.DungeonTemplateSpawner", "template": "Ghost")"),
       R"(stage.json: spawners[1].template: names no template "Ghost" of the scene)"},
      {"a template spawner without its template", spawner(R"("type": "Korvane.DungeonTemplateSpawner")"),
       R"(stage.json: spawners[1].template: names no template "" of the scene)"},
      {"a template for a spawner that takes none", spawner(R"("type": "MatchTest.StageUnitSpawner", "template": "X")"),
       R"(stage.json: spawners[1].template: a MatchTest.StageUnitSpawner makes no named template)"},
      {"a health bar the scene lacks",
       spawner(R"("type": "Korvane.DungeonTemplateSpawner", "template": "DungeonGrunt", "healthBar": "Bar")"),
       R"(stage.json: spawners[1].healthBar: names no object "Bar" of the scene)"},
      {"an object that is no health bar this spawner shows",
       spawner(R"("type": "Korvane.DungeonTemplateSpawner", "template": "DungeonGrunt", "healthBar": "Sign")"),
       R"(stage.json: spawners[1].healthBar: "Sign" holds no health bar a Korvane.DungeonTemplateSpawner shows)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto doc = Korvane::CheckPointDocument::Load(c.text, "stage.json", error);
    // Load accepts these documents, as it is given no scene; only Instantiate can hold the names
    // against known and the scene's objects.
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->Instantiate(5, {}, known, &error), nullptr);
    EXPECT_EQ(error, c.error);
    // The cases share one world, so a manager left behind by one refusal would make the following
    // cases fail as well.
    EXPECT_EQ(engine::GameObject::FindObjectOfType<CheckPointManager>(true), nullptr) << "nothing of a refused stage stays";
  }
  std::string error;
  const auto doc = Korvane::CheckPointDocument::Load(spawner(R"("type": "MatchTest.StageUnitSpawner")"), "stage.json", error);
  ASSERT_TRUE(doc) << error;
  EXPECT_NE(doc->Instantiate(5, {}, known, &error), nullptr) << error;
}

}  // namespace
