// Zone control in a headless match: players' colliders placed in a zone's trigger pull its
// weight on the game server. Capture times for a neutral and an enemy zone, the capturer's
// bonus and its client's event, the team point per period, the grace at the start, a
// contested zone that stands still, and the weights reaching the client.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "match/control.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/score_data.h"
#include "match/spawn_points.h"

namespace {

using Korvane::Control;
using Korvane::ControlMotor;
using Korvane::ControlZone;
using Korvane::GameManager;
using Korvane::GameState;
using Korvane::PlayerProperties;
using match_test::MatchWorlds;

using match_test::kServer;
constexpr int kClient = 1;
constexpr double kStep = 0.02;  // one physics step a frame
const engine::Vector3 kZoneAt{0, 0, 0};
// Outside both triggers: the zones stand at x 0 and 50 with a box size of 4, so a player parked at
// x 100 counts in neither.
const engine::Vector3 kAway{100, 0, 0};

// The motor with two zones, as each side's scene holds it.
void MakeZones() {
  // Builds into whichever world is current, so a caller with several worlds must run it inside
  // each. The tests take the zone at x 0 as zone 0 and the one at x 50 as zone 1, so the order of
  // the positions matters.
  auto* motor = engine::GameObject::Create("Zones");
  motor->AddComponent<ControlMotor>();
  for (float x : {0.0f, 50.0f}) {
    auto* zone = engine::GameObject::Create("Zone");
    zone->transform()->SetParent(motor->transform());
    zone->transform()->SetPosition({x, 0, 0});
    zone->AddComponent<ControlZone>();
    auto* trigger = zone->AddComponent<engine::BoxCollider>();
    trigger->size = {4, 4, 4};
    trigger->isTrigger = true;
  }
}

// Drives a server and one client. A test moves the server's player objects, steps the match so
// that physics reports the overlaps, then reads the result from the server's rule and, where it
// checks replication, from the client's.
class Zones : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i : {kServer, kClient}) m.In(i, [] {
      // The fixed step equals the frame step given to m.Steps, so counted steps can be turned into
      // seconds of capture.
      engine::Time::SetFixedDeltaTime(kStep);
      MakeZones();
    });
    auto rule = std::make_shared<Control>();
    rule->minPlayerCountToStart = 99;  // the test starts play itself
    m.StartServer(rule);
    m.Join(kClient, "alpha");
    // The lines below dereference alpha's server properties. If the join never completes, the
    // failed assertion ends SetUp and the test body does not run.
    ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(kServer, "alpha") && m.Props(kClient, "alpha"); }));
    // Subscribed inside the client's world, so the counter shows what that client hears and not
    // what the server raises.
    m.In(kClient, [&] { Control::onZoneCaptured().Subscribe([this](std::uint32_t) { ++captureEvents; }); });
    players["alpha"] = m.Props(kServer, "alpha");
    players["alpha"]->SetTeamID(1);
    Collide(players["alpha"]);
  }
  // The cast is unchecked; it holds because SetUp starts the server with a Control rule.
  Control& Rule() { return *static_cast<Control*>(m.Manager(kServer)->gameRule()); }
  Control& ClientRule() { return *static_cast<Control*>(m.Manager(kClient)->gameRule()); }
  static void Collide(PlayerProperties* props) {
    auto* body = props->gameObject()->AddComponent<engine::Rigidbody>();
    // A kinematic body is not moved by gravity or contacts, so a player stays exactly where Place
    // puts it.
    body->isKinematic = true;
    props->gameObject()->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    props->transform()->SetPosition(kAway);
  }
  // A fill-in-like player without a client, with a collider.
  void Add(const std::string& name, std::uint8_t team) {
    auto* props = m.SpawnBare(name, team);
    Collide(props);
    players[name] = props;
  }
  // Moves only the server's object. The name must be alpha or one passed to Add, since `at` throws
  // for an unknown key.
  void Place(const std::string& name, bool inZone) {
    players.at(name)->transform()->SetPosition(inZone ? kZoneAt : kAway);
  }
  // Play with the start time set `graceLeft` seconds ago... or long enough ago.
  void Play(bool pastGrace = true) {
    GameManager* manager = m.Manager(kServer);
    manager->SetGameState(GameState::Playing);
    // The grace counts from this moment, so it is passed by stepping about 5.1 seconds of play,
    // just over its 5. Players should still be away during those steps, or they would begin to
    // pull as soon as it ends.
    manager->SetGameStartTime();
    if (pastGrace) m.Steps(static_cast<int>(5.1 / kStep), kStep);
  }
  // Seconds until `done` holds, in physics steps.
  double SecondsUntil(const std::function<bool()>& done, double limit = 30) {
    // The condition is tested before each step, so one that already holds gives 0. On a timeout
    // the result is the limit itself: 1500 steps of 0.02 give 30, which is why a caller that must
    // not go on after a timeout asserts a value below 30.
    int steps = 0;
    while (!done() && steps * kStep < limit) {
      m.Steps(1, kStep);
      ++steps;
    }
    return steps * kStep;
  }
  std::uint32_t Score(const std::string& name) { return players.at(name)->scoreData()->score; }

  MatchWorlds m{1};
  // Plain pointers to objects that live in the server's world. A test that destroys a player must
  // erase its entry too.
  std::map<std::string, PlayerProperties*> players;
  int captureEvents = 0;
};

TEST_F(Zones, OneCapturerTakesANeutralZoneInFiveSecondsEarnsTheBonusAndHearsTheEvent) {
  m.In(kServer, [] {
    auto* crate = engine::GameObject::Create("Crate");  // no player: ignored
    crate->AddComponent<engine::Rigidbody>()->isKinematic = true;
    crate->AddComponent<engine::SphereCollider>();
    crate->transform()->SetPosition(kZoneAt);
  });
  Play();
  Place("alpha", true);
  const double seconds = SecondsUntil([&] { return Rule().GetZoneOwnerTeam(0) == 1; });
  // One capturer pulls 20 a second, so a weight of 100 takes 5 seconds. The tolerance of three
  // steps, 0.06 seconds, covers the delay before the trigger reports the player.
  EXPECT_NEAR(seconds, 5.0, 3 * kStep);
  // Team 1 pulls the weight down and team 2 pulls it up, so -100 is a zone fully held by team 1.
  EXPECT_FLOAT_EQ(Rule().GetZoneWeight(0), -100);
  EXPECT_EQ(Rule().GetZoneOwnerTeam(1), 0) << "the other zone is untouched";
  EXPECT_EQ(Score("alpha"), 200u);
  // Time for the event to reach the client, and for a repeated payment or event to show while
  // alpha still stands in the zone.
  m.Steps(10, kStep);
  EXPECT_EQ(captureEvents, 1);
  EXPECT_EQ(Score("alpha"), 200u) << "a held zone pays once";
}

TEST_F(Zones, AHeldZoneIsWhereTheZoneSpawnHandlerSpawnsItsHolders) {
  Korvane::ControlSpawnPointHandler* handler = m.In(kServer, [] {
    auto* own = engine::GameObject::Create("Own point");
    own->transform()->SetPosition({-5, 0, 0});
    auto* zoneHandler = engine::GameObject::Create("Zone handler")->AddComponent<Korvane::ControlSpawnPointHandler>();
    zoneHandler->neutralSpawnPoints = own->transform();
    zoneHandler->floorLayer = 0;
    zoneHandler->BuildPointLists();
    for (ControlZone* zone : ControlMotor::instance()->controlZones()) {
      auto* point = engine::GameObject::Create("Zone point");
      // Each zone gets one point, 3 along z from its centre. With a single point the random
      // handler has no choice to make, so the expected position is exact.
      point->transform()->SetPosition(zone->transform()->position() + engine::Vector3{0, 0, 3});
      auto* atZone = engine::GameObject::Create("Zone points")->AddComponent<Korvane::RandomSpawnPointHandler>();
      atZone->neutralSpawnPoints = point->transform();
      atZone->floorLayer = 0;
      atZone->BuildPointLists();
      zone->spawnPointHandler = atZone;
      zoneHandler->controlZones.push_back(zone);
    }
    return zoneHandler;
  });
  // Asks inside the server's world and returns the position alone; the rotation is not checked.
  auto choose = [&](std::uint8_t team) {
    return m.In(kServer, [&] {
      engine::Vector3 position;
      engine::Quaternion rotation;
      handler->GetSpawnPoint(team, position, rotation);
      return position;
    });
  };
  EXPECT_EQ(choose(1), (engine::Vector3{-5, 0, 0})) << "no zone held yet";
  Play();
  Place("alpha", true);
  ASSERT_LT(SecondsUntil([&] { return Rule().GetZoneOwnerTeam(0) == 1; }), 30);
  EXPECT_EQ(choose(1), (engine::Vector3{0, 0, 3})) << "the holder spawns at its zone";
  EXPECT_EQ(choose(2), (engine::Vector3{-5, 0, 0})) << "the other team holds none";
}

TEST_F(Zones, AnEnemyZoneTurnsNeutralAfterFiveSecondsAndIsTakenAfterTen) {
  Add("bravo", 2);
  Add("charlie", 2);
  Play();
  Place("alpha", true);
  SecondsUntil([&] { return Rule().GetZoneOwnerTeam(0) == 1; });
  // The weight stands at -100 here. Bravo alone raises it by 20 a second, reaching 0 after 5
  // seconds, when the zone loses its owner, and 100 after 10, when team 2 takes it.
  Place("alpha", false);
  Place("bravo", true);
  const double neutral = SecondsUntil([&] { return Rule().GetZoneOwnerTeam(0) == 0; });
  EXPECT_NEAR(neutral, 5.0, 3 * kStep);
  // The second wait starts where the first one stopped, so the two are added to get the time since
  // bravo entered.
  const double taken = neutral + SecondsUntil([&] { return Rule().GetZoneOwnerTeam(0) == 2; });
  EXPECT_NEAR(taken, 10.0, 3 * kStep);
  EXPECT_EQ(Score("bravo"), 200u);
  EXPECT_EQ(Score("charlie"), 0u) << "only capturers in the zone are paid";
  EXPECT_EQ(captureEvents, 1) << "bravo has no client; alpha heard only its own capture";
}

TEST_F(Zones, APlayerWhoLeavesWhileInTheZoneStopsCounting) {
  Add("bravo", 2);
  Play();
  Place("alpha", true);
  Place("bravo", true);
  // Both teams have one player inside, so the weight barely moves before bravo goes.
  m.Steps(10, kStep);
  m.In(kServer, [&] { engine::Object::Destroy(players["bravo"]->gameObject()); });
  // The object is being destroyed, so its pointer must not stay in the map.
  players.erase("bravo");
  m.Steps(static_cast<int>(1.0 / kStep), kStep);
  // A full second alone would give -20; the margin allows for the steps before the zone notices
  // that bravo is gone. Were bravo still counted, the weight would stay near 0.
  EXPECT_LT(Rule().GetZoneWeight(0), -15) << "alpha alone pulls again";
}

TEST_F(Zones, MorePlayersCaptureFasterAndAnEvenZoneStandsStill) {
  Add("b1", 2);
  Add("b2", 2);
  Add("b3", 2);
  Play();
  for (const char* name : {"alpha", "b1", "b2", "b3"}) Place(name, true);
  // The trigger reports a player from its second step in the zone, and the zone counts
  // what the previous step reported: changes show a few steps late.
  constexpr int kSettle = 5;
  m.Steps(kSettle, kStep);
  // Measured after the settling steps, so the entry delay is not part of the difference. The next
  // 50 steps add 0.56 each, 28 in all, and the tolerance is far smaller than one step's share.
  const float start = Rule().GetZoneWeight(0);
  m.Steps(static_cast<int>(1.0 / kStep), kStep);
  EXPECT_NEAR(Rule().GetZoneWeight(0) - start, 28, 0.01) << "three against one: 20 x 1.4 a second";
  Place("b2", false);
  Place("b3", false);
  m.Steps(kSettle, kStep);
  const float held = Rule().GetZoneWeight(0);
  m.Steps(100, kStep);
  // Compared exactly: a contested zone must not drift even by a rounding error over 100 steps.
  EXPECT_EQ(Rule().GetZoneWeight(0), held) << "one against one";
  Place("b1", false);
  Place("alpha", false);
  m.Steps(kSettle, kStep);
  m.Steps(100, kStep);
  EXPECT_EQ(Rule().GetZoneWeight(0), held) << "a half-captured zone keeps its weight";
  // Three against one lasted about 60 steps, roughly 34 of the 100 needed, so the zone never
  // changed hands.
  EXPECT_EQ(Rule().GetZoneOwnerTeam(0), 0);
}

TEST_F(Zones, NothingMovesInTheFirstFiveSecondsOfPlay) {
  Play(false);
  Place("alpha", true);
  // Stops 0.2 seconds before the grace ends. Alpha is already inside and does not have to enter
  // again for the weight to start moving afterwards.
  m.Steps(static_cast<int>(4.8 / kStep), kStep);
  EXPECT_EQ(Rule().GetZoneWeight(0), 0);
  m.Steps(static_cast<int>(1.0 / kStep), kStep);
  EXPECT_LT(Rule().GetZoneWeight(0), 0) << "after the grace it moves";
}

TEST_F(Zones, AHeldZoneGivesItsTeamAPointEveryTwoSecondsAndTheClientSeesTheWeights) {
  Play();
  Place("alpha", true);
  SecondsUntil([&] { return Rule().GetZoneOwnerTeam(0) == 1; });
  // Nobody has to stay in a held zone for it to keep paying.
  Place("alpha", false);
  m.Steps(static_cast<int>(1.0 / kStep), kStep);
  const std::int16_t before = Rule().GetTeamAScore();
  m.Steps(static_cast<int>(10.0 / kStep), kStep);
  // Ten seconds at a point every two make 5. The window may open anywhere within a period, so one
  // more or one fewer is accepted.
  EXPECT_NEAR(Rule().GetTeamAScore() - before, 5, 1);
  EXPECT_EQ(Rule().GetTeamBScore(), 0);
  EXPECT_EQ(ClientRule().GetZoneOwnerTeam(0), 1);
  EXPECT_NEAR(ClientRule().GetZoneWeight(0), -100, 0.01) << "the smoothed weight settles on the server's";
  EXPECT_EQ(ClientRule().GetTeamAScore(), Rule().GetTeamAScore());
}

TEST(ZoneActivation, ZonesAreOffInOtherModesAndOnUnderZoneControlWhateverRunsFirst) {
  engine::testing::Driver d;
  MakeZones();
  // The zones get a step with no rule present, which switches them off. The rule initialised
  // afterwards must switch them on again, so the order of start-up does not matter.
  d.Step();
  for (ControlZone* zone : ControlMotor::instance()->controlZones())
    EXPECT_FALSE(zone->gameObject()->activeSelf()) << "no zone-control rule bound them";
  GameManager* manager = engine::GameObject::Create("Match")->AddComponent<GameManager>();
  Control late;
  late.Initialize(*manager);
  d.Step();
  for (ControlZone* zone : ControlMotor::instance()->controlZones()) EXPECT_TRUE(zone->gameObject()->activeSelf());
}

TEST(ZoneRuleData, AChangeCarriesTheZonesOnlyWhenTheyMoved) {
  engine::testing::Driver d;
  MakeZones();
  GameManager* manager = engine::GameObject::Create("Match")->AddComponent<GameManager>();
  Control rule;
  rule.Initialize(*manager);
  ASSERT_EQ(rule.zoneCount(), 2u);
  engine::NetworkWriter full;
  rule.OnSerializeGameRuleData(full, true);
  // 4 + 2 x 5 = 14 bytes for the two zones.
  EXPECT_EQ(full.ToArray().size(), 4u + 2 * 5) << "team scores, then owner and weight per zone";
  engine::NetworkWriter quiet;
  rule.OnSerializeGameRuleData(quiet, false);
  EXPECT_EQ(quiet.ToArray(), (std::vector<std::uint8_t>{0x00, 0x00})) << "no team mask, no zone flag";
}

}  // namespace
