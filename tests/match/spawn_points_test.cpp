// How spawn points are chosen and set down: the unseen point over a seen one, no point used
// twice within the delay while another is free, the floor found by ray or navigation mesh,
// the weighted choice of spawn set-ups with their soft limits, and the round of points.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"
#include "engine/testing/driver.h"
#include "match/match_worlds.h"
#include "match/player_properties.h"
#include "match/spawn_points.h"
#include "match/spawn_setups.h"

namespace {

using engine::Vector3;
using Korvane::RandomSpawnPointHandler;

// Handler turns this number into a bit of its sight mask and Wall puts its collider on the layer.
// If the two differed, no wall would hide a point.
constexpr int kWallLayer = 10;

// The helpers build a scene in the current driver's world, and Choose asks the handler for one
// point. Results are compared by position, so each point of a test needs a place of its own.
class SpawnPointChoice : public ::testing::Test {
 protected:
  // A handler over points at these positions (children of one parent).
  RandomSpawnPointHandler* Handler(const std::vector<Vector3>& points) {
    auto* parent = engine::GameObject::Create("Points");
    for (const Vector3& p : points) {
      auto* point = engine::GameObject::Create("Point", parent->transform());
      point->transform()->SetPosition(p);
    }
    auto* handler = engine::GameObject::Create("Handler")->AddComponent<RandomSpawnPointHandler>();
    // The children of this transform become the points, so they must be in place before
    // BuildPointLists runs. A transform without children counts as a point itself, which the zone
    // test relies on.
    handler->neutralSpawnPoints = parent->transform();
    handler->sightBlockingLayer = 1 << kWallLayer;
    handler->floorLayer = 0;  // no floor: the chosen point comes back as it is
    handler->BuildPointLists();
    return handler;
  }
  // Teams are the server's to give: the world listens on the in-process transport first.
  Korvane::PlayerProperties* Player(Vector3 at, std::uint8_t team) {
    if (!engine::NetworkServer::active()) {
      engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
      EXPECT_TRUE(engine::NetworkServer::Listen(0));
    }
    auto* go = engine::GameObject::Create("Player");
    go->transform()->SetPosition(at);
    auto* props = go->AddComponent<Korvane::PlayerProperties>();
    props->SetTeamID(team);
    return props;
  }
  void Wall(Vector3 center, Vector3 size) {
    auto* go = engine::GameObject::Create("Wall");
    go->SetLayer(kWallLayer);
    go->transform()->SetPosition(center);
    go->AddComponent<engine::BoxCollider>()->size = size;
    engine::Physics::SyncTransforms();
  }
  // A choice also marks the point as used, so calling again within the delay gives a different
  // point while one is free.
  Vector3 Choose(RandomSpawnPointHandler& handler, std::uint8_t team) {
    Vector3 position;
    engine::Quaternion rotation;
    handler.GetSpawnPoint(team, position, rotation);
    return position;
  }

  engine::testing::Driver d;
};

TEST_F(SpawnPointChoice, TheUnseenPointWinsOverOneAnEnemySees) {
  // Near is 4 m from the player, far 10 m: by distance alone far wins.
  const Vector3 far{0, 0, 0}, near{0, 0, 14};
  struct Case {
    const char* name;
    std::uint8_t askingTeam;
    std::uint8_t playerTeam;
    bool wallHidesNear;
    Vector3 expected;
  };
  const Case cases[] = {
      {"the farther of two seen points", 1, 2, false, far},
      {"a point seen only through a wall is unseen", 1, 2, true, near},
      {"a teammate does not see for the enemy", 1, 1, false, Vector3{}},
      {"without a team every player is an enemy", 0, 1, false, far},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver own;  // a fresh world per case
    auto* handler = Handler({far, near});
    Player({0, 0, 10}, c.playerTeam);
    // The wall is 0.5 thick and spans z 11.75 to 12.25, between the player at 10 and near at 14.
    // It cuts off near only; far, at 0 on the player's other side, stays in sight.
    if (c.wallHidesNear) Wall({0, 1.5f, 12}, {4, 4, 0.5f});
    std::map<bool, int> nearChosen;
    // Each seed gives another shuffle. Where sight or distance decides, all twenty picks must
    // agree; where neither does, both points must turn up.
    for (int seed = 0; seed < 20; ++seed) {
      engine::Random::InitState(seed);
      own.AdvanceRealTime(3);  // past every point's delay
      nearChosen[Choose(*handler, c.askingTeam) == near]++;
    }
    if (c.askingTeam == c.playerTeam) {
      // Nobody sees either point: the shuffle decides, and both come up.
      EXPECT_GT(nearChosen[true], 0);
      EXPECT_GT(nearChosen[false], 0);
    } else {
      // The key is true for the wall case and false for the others that get here. A count of 20
      // means that no seed gave the other point.
      EXPECT_EQ(nearChosen[c.expected == near], 20);
    }
  }
}

// The picks fall at 0, 0.5 and 1 s, each taking the farthest point that is not resting: 15, 10, 5.
// At 1.5 s even the first use is too recent, so no point is free and distance alone decides.
TEST_F(SpawnPointChoice, AUsedPointRestsForTheDelayWhileAnotherIsFree) {
  // An enemy at the origin sees all three points, at 5, 10 and 15 m.
  auto* handler = Handler({{0, 0, 5}, {0, 0, 10}, {0, 0, 15}});
  Player({0, 0, 0}, 2);
  std::vector<float> used;
  for (int i = 0; i < 3; ++i) {
    used.push_back(Choose(*handler, 1).z);
    d.AdvanceRealTime(0.5);
  }
  EXPECT_EQ(used, (std::vector<float>{15, 10, 5}));
  // Every point rests: the farthest serves again.
  EXPECT_EQ(Choose(*handler, 1).z, 15);
  // 15 was taken again at 1.5 s; after 2 s more of real time only 5 and 10 have rested.
  d.AdvanceRealTime(1.9);
  // The clock stands at 3.4 s. The points were last used at 1 s (5), 0.5 s (10) and 1.5 s (15), so
  // they have rested 2.4, 2.9 and 1.9 s. The result holds while the delay lies between 1.9 and 2.9
  // s.
  EXPECT_EQ(Choose(*handler, 1).z, 10);
}

class FloorSnap : public SpawnPointChoice {
 protected:
  void SetUp() override {
    std::string scene;
    // A failed ASSERT in SetUp keeps the test body from running, so an unreadable scene shows as
    // its own error and not as wrong heights.
    ASSERT_TRUE(engine::ReadFile(std::string(KORVANE_DATA_DIR) + "/scenes/NavTest.scene", scene));
    const engine::NavBakeResult baked = engine::BakeSceneNavigation(scene, "NavTest.scene");
    ASSERT_TRUE(baked.ok) << baked.error;
    mesh_ = engine::NavMesh::AddNavMeshData(engine::NavMeshData::FromBytes(baked.bytes, "NavTest"));
  }
  engine::NavMeshDataInstance mesh_;
};

TEST_F(FloorSnap, APointIsSetDownOnTheFloorOrTheNavigationMeshAndRaised) {
  // Room A of the navigation scene has its floor at y 0; room B at y 2; nothing at x 50.
  auto* floor = engine::GameObject::Create("Ledge");
  // Centred at 0.7 and 0.2 high, the box reaches from 0.6 to 0.8. Its top is above the point at y
  // 0, so the ray has to start over the point and not at it.
  floor->transform()->SetPosition({7, 0.7f, 8});
  floor->AddComponent<engine::BoxCollider>()->size = {1, 0.2f, 1};  // top at 0.8
  engine::Physics::SyncTransforms();
  enum class Floor { Mesh, Collider, None };
  struct Case {
    const char* name;
    Vector3 point;
    Floor floor;
  };
  const Case cases[] = {
      {"on the mesh", {2, 0, 2}, Floor::Mesh},
      {"just above the mesh", {2, 0.3f, 2}, Floor::Mesh},
      {"in the room up the ramp", {16, 2.2f, 2}, Floor::Mesh},
      {"a floor collider within the ray's band", {7, 0, 8}, Floor::Collider},
      {"far from any floor", {50, 0, 50}, Floor::None},
  };
  // floorLayer keeps its default here because the ray has to find the ledge; the other handlers in
  // these tests set it to 0 to skip the ray.
  auto* handler = engine::GameObject::Create("Handler")->AddComponent<Korvane::SpawnPointHandler>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 expected = c.point;
    engine::NavMeshHit hit;
    if (c.floor == Floor::Mesh) {
      // The expected height is sampled from the mesh because a baked mesh need not lie exactly on
      // its floor; the next check allows 0.15 between them.
      ASSERT_TRUE(engine::NavMesh::SamplePosition(c.point, hit, 0.5f, engine::NavMesh::AllAreas));
      ASSERT_NEAR(hit.position.y, c.point.y < 1 ? 0 : 2, 0.15);  // the mesh lies on the room's floor
      expected = hit.position + Vector3{0, 0.1f, 0};
    } else if (c.floor == Floor::Collider) {
      expected.y = 0.9f;  // the ledge's top, raised
    }
    Vector3 p = c.point;
    handler->SnapToFloor(p);
    EXPECT_EQ(p, expected) << p.x << " " << p.y << " " << p.z;
  }
}

// ---- set-ups

Korvane::RandomSpawnSetup SetupOf(std::int32_t chance, std::int32_t limit = 0) {
  Korvane::RandomSpawnSetup setup;
  setup.chance = chance;
  setup.deseriedMaxCoexistenceCount = limit;
  return setup;
}

// The chances sum to 10, so 5, 3 and 2 become shares of 0.5, 0.3 and 0.2. They all differ, so a
// chance also tells the setups apart. Over 10000 draws the standard deviation of a share is at
// most 0.005, a sixth of the margin.
TEST(SpawnSetups, ChancesFiveThreeAndTwoAreChosenInProportion) {
  engine::testing::Driver d;
  Korvane::RandomSpawnSetups setups;
  setups.spawns = {SetupOf(3), SetupOf(2), SetupOf(5)};
  setups.Setup(nullptr, {}, {});
  ASSERT_EQ(setups.spawns.front().chance, 5);  // highest chance first
  for (int seed : {1, 7, 42}) {
    engine::Random::InitState(seed);
    std::map<std::int32_t, int> chosen;
    constexpr int kDraws = 10000;
    for (int i = 0; i < kDraws; ++i) chosen[setups.GetRandomSpawn()->chance]++;
    EXPECT_NEAR(chosen[5] / double(kDraws), 0.5, 0.03) << "seed " << seed;
    EXPECT_NEAR(chosen[3] / double(kDraws), 0.3, 0.03) << "seed " << seed;
    EXPECT_NEAR(chosen[2] / double(kDraws), 0.2, 0.03) << "seed " << seed;
  }
}

// Without its limit the setup with chance 9 would win about nine draws in ten, so 200 in a row for
// the other cannot be put down to luck. The setups are told apart by their address in the list.
TEST(SpawnSetups, ASetupAtItsLimitGivesWayWhileAnotherIsUnderItsOwn) {
  engine::testing::Driver d;
  engine::Random::InitState(3);
  Korvane::RandomSpawnSetups setups;
  setups.spawns = {SetupOf(9, 2), SetupOf(1, 2)};
  setups.spawns[0].SetCurrentCoexistenceCount(2);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(setups.GetRandomSpawn(), &setups.spawns[1]);
  // Both full: the limit is soft, a setup still comes back.
  setups.spawns[1].SetCurrentCoexistenceCount(2);
  EXPECT_NE(setups.GetRandomSpawn(), nullptr);
  Korvane::RandomSpawnSetups none;
  EXPECT_EQ(none.GetRandomSpawn(), nullptr);
}

// The index moves on before a point is taken and wraps at one less than the count: 4 points give
// 1, 2, 0, 1 and 3 give 1, 0, 1, 0. With 1 or 2 points it stays at 0. The reshuffle is what gives
// the point in the last place its turn.
TEST(SpawnSetups, TheRoundOfPointsSkipsTheLastPlaceAndReshufflesAtZero) {
  engine::testing::Driver d;
  struct Case {
    int points;
    std::vector<std::int32_t> indices;
  };
  const Case cases[] = {
      {1, {0, 0, 0, 0}},
      {2, {0, 0, 0, 0}},
      {3, {1, 0, 1, 0}},
      {4, {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<Korvane::SpawnPointSetup> points(static_cast<size_t>(c.points));
    std::int32_t index = 0;
    std::vector<std::int32_t> seen;
    for (size_t i = 0; i < c.indices.size(); ++i) {
      const Korvane::SpawnPointSetup* point = Korvane::NextSpawnPoint(points, index);
      ASSERT_NE(point, nullptr);
      // The distance from the vector's start is the place, not the identity of the point in it, so
      // a reshuffle does not change the expected numbers.
      seen.push_back(static_cast<std::int32_t>(point - points.data()));
    }
    EXPECT_EQ(seen, c.indices) << c.points << " points";
  }
  std::vector<Korvane::SpawnPointSetup> empty;
  std::int32_t index = 0;
  EXPECT_EQ(Korvane::NextSpawnPoint(empty, index), nullptr);
}

// ---- the game manager's spawn

TEST(GameManagerSpawnPoints, APlayerAppearsAtThePointOfTheHandlerSetForTheRule) {
  // Both rules are of one type, so the type alone cannot tell their entries apart; the server is
  // started with the object of the second entry.
  auto rule = std::make_shared<Korvane::PvpGameRule>();
  auto other = std::make_shared<Korvane::PvpGameRule>();
  match_test::MatchWorlds m(1, nullptr, [&](int world, engine::GameObject& match) {
    if (world != match_test::MatchWorlds::kServer) return;
    auto handlerAt = [](Vector3 at) {
      auto* go = engine::GameObject::Create("Handler");
      go->transform()->SetPosition(at);
      auto* handler = go->AddComponent<Korvane::SpawnPointHandler>();
      handler->floorLayer = 0;
      return handler;
    };
    auto* manager = match.AddComponent<Korvane::GameRuleBasedSpawnPointManager>();
    manager->defaultSpawnPointHandler = handlerAt({1, 0, 1});
    manager->gameRuleBasedSpawnPoints = {{other, handlerAt({9, 0, 9})}, {rule, handlerAt({5, 0, 7})}};
    manager->BuildMap();
  });
  m.StartServer(rule);
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(match_test::MatchWorlds::kServer, "alpha") != nullptr; }, 200));
  const Vector3 at = m.In(match_test::MatchWorlds::kServer,
                          [&] { return m.Props(match_test::MatchWorlds::kServer, "alpha")->transform()->position(); });
  EXPECT_EQ(at, (Vector3{5, 0, 7}));
}

}  // namespace

namespace match_test {

// A zone cut down to its two answers. Both are plain fields, so a test can change the owner or the
// handler between choices.
class TestSpawnZone final : public engine::Behaviour, public Korvane::IControlZoneSpawn {
  KORVANE_TYPE(TestSpawnZone, engine::Behaviour, "MatchTest.TestSpawnZone")

 public:
  std::uint8_t owner = 0;
  engine::Ref<Korvane::SpawnPointHandler> handler;
  std::uint8_t GetOwnerTeamID() const override { return owner; }
  Korvane::SpawnPointHandler* GetZoneSpawnPointHandler() const override { return handler.Get(); }
};

}  // namespace match_test

namespace {

TEST_F(SpawnPointChoice, AZoneHandlerSpawnsAtAZoneTheTeamHoldsElseFromItsOwnPoints) {
  auto* zoneHandler = engine::GameObject::Create("Zone handler")->AddComponent<Korvane::ControlSpawnPointHandler>();
  auto* own = engine::GameObject::Create("Own point");
  own->transform()->SetPosition({-5, 0, 0});
  zoneHandler->neutralSpawnPoints = own->transform();
  zoneHandler->floorLayer = 0;
  zoneHandler->BuildPointLists();
  auto* zonePoint = engine::GameObject::Create("Zone point");
  zonePoint->transform()->SetPosition({8, 0, 8});
  auto* atZone = zonePoint->AddComponent<Korvane::SpawnPointHandler>();
  atZone->floorLayer = 0;
  auto* zone = engine::GameObject::Create("Zone")->AddComponent<match_test::TestSpawnZone>();
  zone->handler = atZone;
  zoneHandler->controlZones = {zone, own->transform()};  // the transform is no zone: skipped
  struct Case {
    const char* name;
    std::uint8_t owner;
    Korvane::SpawnPointHandler* zoneSpawns;
    Vector3 expected;
  };
  // The asking team is 1 throughout. In the last case it holds the zone, yet following the zone's
  // handler would lead back into the same handler without end, so its own point is expected.
  const Case cases[] = {
      {"the team holds no zone", 2, atZone, {-5, 0, 0}},
      {"the team holds the zone", 1, atZone, {8, 0, 8}},
      {"a zone that names the handler itself", 1, zoneHandler, {-5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zone->owner = c.owner;
    zone->handler = c.zoneSpawns;
    d.AdvanceRealTime(3);
    EXPECT_EQ(Choose(*zoneHandler, 1), c.expected);
  }
}

}  // namespace
