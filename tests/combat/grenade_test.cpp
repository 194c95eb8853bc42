// Grenades: the fuse, the blast's fall-off and what stops it, and the identifiers that tie
// every process's copy to the server's explosion.

#include "grenade_support.h"

namespace Korvane::combattest {
namespace {

using engine::Vector3;

TEST(GrenadeDamage, FallsOffLinearlyFromTheCentreToTheRangeAndScalesForOtherUnits) {
  GrenadeItem item;  // 400 at the centre, 50 at 3.25 m
  item.additionalPveDamageMultiplier = 2;
  item.additionalPveDamage = 10;
  // Damage is 400 - 350 * distance / 3.25, so half the range gives 225, and 10 m keeps the edge
  // value of 50. For a non-player the multiplier goes first, then the addition: 225 * 2 + 10 =
  // 460.
  struct Case {
    float distance;
    bool player;
    float damage;
  } cases[] = {{0, true, 400}, {3.25f, true, 50}, {1.625f, true, 225}, {10, true, 50}, {1.625f, false, 460}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GrenadeDamageAt(item, c.distance, c.player), c.damage) << c.distance << " " << c.player;
}

// The damage the intake makes of a blast's raw share: rounded halves to even, then the
// armour-free multiplier against a player's blast, truncated.
std::uint32_t GrenadeIntake(float raw) { return static_cast<std::uint32_t>(std::nearbyint(raw) * 0.7f); }

TEST_P(GrenadeRoad, TheBlastFallsOffWithTheDistanceAndEveryCopyGoesAtTheServersPosition) {
  Place(ServerSoldier(kClientA), {-1.5f, 1, 0});
  Place(ServerSoldier(kClientB), {2, 1, 0});
  const std::uint32_t before = ServerHealth(kClientB);
  Drop(kClientA, {0, 0.3f, 0});

  // The thrower's own copy becomes the official one; the other client makes its own.
  ASSERT_TRUE(Pump([&] { return In(kClientB, [&] { return Manager(kClientB)->GetGlobalGrenade(0) != nullptr; }); }));
  ASSERT_TRUE(Pump([&] { return In(kClientA, [&] { return Manager(kClientA)->GetGlobalGrenade(0) != nullptr; }); }));
  // Once the server's number arrives, the local and the global lookup must give one object, or the
  // thrower would have two copies of one grenade.
  In(kClientA, [&] { EXPECT_EQ(Manager(kClientA)->GetGlobalGrenade(0), Manager(kClientA)->GetLocalGrenade(0)); });

  ASSERT_TRUE(Pump([&] { return NoGrenadeLeft(kServer); }));
  const Vector3 centre = In(kServer, [&] {
    return Manager(kServer)->GetLastExplodedGrenadePosition(ServerSoldier(kClientA).soldier).value();
  });
  const float distance = In(kServer, [&] {
    engine::RaycastHit hit;
    const Vector3 to = ServerSoldier(kClientB)->transform()->position();
    // The expected damage depends on the distance to the near surface of the capsule, not to the
    // soldier's position, so the test casts a ray: the position is about 2.2 m away, the surface
    // about 1.9 m.
    EXPECT_TRUE(engine::Physics::Raycast(centre, to - centre, hit, 4, 1 << kTargetLayer));
    return hit.distance;
  });
  EXPECT_EQ(before - ServerHealth(kClientB), GrenadeIntake(GrenadeDamageAt(*items_[kServer], distance, true)));
  EXPECT_GT(distance, 1.5f);

  for (int client : {kClientA, kClientB}) {
    ASSERT_TRUE(Pump([&] { return NoGrenadeLeft(client); })) << client;
    const std::optional<Vector3> seen = In(client, [&] {
      return Manager(client)->GetLastExplodedGrenadePosition(On(client, NetId(kClientA)).soldier);
    });
    ASSERT_TRUE(seen.has_value());
    // The match is exact because a client takes the server's position; its own simulated fall
    // could end a little elsewhere.
    EXPECT_EQ(*seen, centre);
  }
}

TEST_P(GrenadeRoad, ATeammateLetsTheBlastThroughUnhurtAndAWallStopsIt) {
  Place(ServerSoldier(kClientA), {-1.5f, 1, 0});
  Place(ServerSoldier(kClientB), {2, 1, 0});
  // The teammate stands on the line from the blast to B, so an unhurt B would mean the teammate
  // had stopped it. The sheltered enemy is 2.4 m off, within the 3.25 m range, so it is the wall
  // that has to spare it.
  Soldier teammate = SpawnBodyBot(1, {1, 1, 0});
  Soldier sheltered = SpawnBodyBot(2, {0, 1, -2.4f});
  In(kServer, [&] {
    auto* wall = engine::GameObject::Create("wall");
    wall->transform()->SetPosition({0, 1, -1.2f});
    // The wall keeps the default layer 0, which the item's environmentLayer names. It covers the
    // whole sheltered body and leaves the line to B open.
    wall->AddComponent<engine::BoxCollider>()->size = {4, 3, 0.2f};
  });
  // Both bots are compared with this one figure, which relies on them starting with equal health.
  const std::uint32_t full = In(kServer, [&] { return teammate.health()->health(); });
  const std::uint32_t before = ServerHealth(kClientB);
  ASSERT_TRUE(Blast(kClientA, {0, 0.3f, 0}));

  In(kServer, [&] {
    EXPECT_EQ(teammate.health()->health(), full);
    EXPECT_EQ(sheltered.health()->health(), full);
  });
  // B must lose something, but no more than a body at 1.5 m would: 400 - 350 * 1.5 / 3.25 is about
  // 238.5, rounded to 238, and 238 * 0.7 truncates to 166.
  EXPECT_LT(ServerHealth(kClientB), before);
  // B, two metres off, takes a share of the fall-off as if the teammate were not there.
  EXPECT_LE(before - ServerHealth(kClientB), GrenadeIntake(GrenadeDamageAt(*items_[kServer], 1.5f, true)));
}

TEST_P(GrenadeRoad, TwoThrowersLocalIdentifiersNeverMeetOnTheServer) {
  // The soldiers stand 40 m apart and the grenades fall a metre from their throwers, so neither
  // blast reaches the other player.
  Place(ServerSoldier(kClientA), {-20, 1, 0});
  Place(ServerSoldier(kClientB), {20, 1, 0});
  Drop(kClientA, {-19, 0.3f, 0});
  Drop(kClientB, {19, 0.3f, 0});
  ASSERT_TRUE(Pump([&] { return Manager(kServer)->nextGlobalGrenadeID() == 2; }));
  // Both used local identifier 0; each binds its own copy and makes the other's.
  for (int client : {kClientA, kClientB}) {
    ASSERT_TRUE(Pump([&] {
      return In(client, [&] { return Manager(client)->GetGlobalGrenade(0) && Manager(client)->GetGlobalGrenade(1); });
    }));
    In(client, [&] {
      GrenadeManager* m = Manager(client);
      Grenade* own = m->GetLocalGrenade(0);
      ASSERT_NE(own, nullptr);
      // Which throw the server numbers 0 depends on the order of arrival, so a client's own copy
      // may be under either number.
      EXPECT_TRUE(own == m->GetGlobalGrenade(0) || own == m->GetGlobalGrenade(1));
      EXPECT_NE(m->GetGlobalGrenade(0), m->GetGlobalGrenade(1));
      EXPECT_EQ(own->damageDealer(), Own(client).soldier);
    });
  }
  for (int world : {kServer, kClientA, kClientB}) ASSERT_TRUE(Pump([&] { return NoGrenadeLeft(world); })) << world;
}

TEST_P(GrenadeRoad, TheServerFuseBurnsTheLeastDelayThenWaitsOnTheGroundOrTheLongestLife) {
  struct Case {
    const char* name;
    bool explodeWhenGrounded;
    int groundLayer;
    float delay;  // after the throw
  } cases[] = {{"grounded", true, 1 << 0, 1.25f + 0.25f}, {"never grounded", true, 0, 4}, {"at once", false, 1 << 0, 1.25f}};
  Soldier bot = SpawnBodyBot(2, {30, 1, 30});
  for (const Case& c : cases) {
    In(kServer, [&] { items_[kServer]->explodeWhenGrounded = c.explodeWhenGrounded; });
    const std::uint32_t id = Manager(kServer)->nextGlobalGrenadeID();
    // A fall from 0.3 m ends well within the least delay of 1.25 s, so the grounded case explodes
    // 0.25 s after that delay, not 0.25 s after landing.
    const float thrown = In(kServer, [&] {
      Manager(kServer)->RequestThrowGrenade(bot.soldier, items_[kServer], {30, 0.3f, 20}, engine::Quaternion::identity,
                                            Vector3::zero, Vector3::zero);
      return engine::Time::time();
    });
    ASSERT_TRUE(Pump([&] { return In(kServer, [&] { return Manager(kServer)->GetGlobalGrenade(id) != nullptr; }); }));
    // The mask is changed on the live grenade, which must happen before the least delay runs out.
    // A mask of 0 matches no layer, so that grenade never counts as grounded and lasts its full 4
    // s.
    In(kServer, [&] { Manager(kServer)->GetGlobalGrenade(id)->groundLayer = c.groundLayer; });
    ASSERT_TRUE(Pump([&] { return In(kServer, [&] { return Manager(kServer)->GetGlobalGrenade(id) == nullptr; }); }));
    const float exploded = In(kServer, [] { return engine::Time::time(); });
    EXPECT_GT(exploded - thrown, c.delay) << c.name;
    EXPECT_LE(exploded - thrown, c.delay + 0.1f) << c.name;
  }
}

// Client B's raw throw requests.
struct ThrowRequest {
  const char* name;
  // The defaults describe a well-formed request by B for its own soldier. A case spoils one part
  // of it, so a failure points to that part.
  bool othersThrower = false;
  std::uint32_t item = kGrenadeItemID;
  std::uint32_t localID = 0;
  float velocityX = 0;
  bool cutShort = false;
  bool refused = true;
};

TEST_P(GrenadeRoad, AThrowThatNoHonestClientSendsIsRefusedAndChangesNothing) {
  const ThrowRequest cases[] = {
      {"another's soldier", true},
      {"unknown item", false, 999},
      {"local identifier past a byte", false, kGrenadeItemID, 256},
      {"velocity not a number", false, kGrenadeItemID, 0, std::nanf("")},
      {"cut short", false, kGrenadeItemID, 0, 0, true},
  };
  for (const ThrowRequest& c : cases) {
    const int bad = BadMessages(kClientB);
    In(kClientB, [&] {
      // The request is written by hand in the order thrower, item, local identifier, origin,
      // rotation and two vectors. A change to the message layout has to be repeated here and in
      // the next test.
      engine::NetworkWriter w;
      w.StartMessage(GrenadeManager::throwGrenadeRequestMsgType);
      w.Write(On(kClientB, NetId(c.othersThrower ? kClientA : kClientB))->networkIdentity());
      w.WritePackedUInt32(c.item);
      w.WritePackedUInt32(c.localID);
      w.Write(Vector3{0, 1, 0});
      if (!c.cutShort) {
        w.Write(engine::Quaternion::identity);
        w.Write(Vector3{c.velocityX, 0, 0});
        w.Write(Vector3::zero);
      }
      w.FinishMessage();
      engine::ClientScene::readyConnection()->SendBytes(w.AsSpan(), 0);
    });
    Settle();
    EXPECT_EQ(BadMessages(kClientB), bad + (c.refused ? 1 : 0)) << c.name;
    EXPECT_EQ(Manager(kServer)->nextGlobalGrenadeID(), 0u) << c.name;
  }
}

// Throws an honest client never sends, judged against the server's own figures: where the
// thrower stands there, the grenade of its loadout and how fast that grenade flies.
TEST_P(GrenadeRoad, AThrowFromAwayTooFastOrOfAnotherGrenadeIsRefusedAndCountedWhileOneFromTheHandGoes) {
  // The server's B stands at (20, 1, 20), far from A and from the origin both clients see.
  Place(ServerSoldier(kClientB), {20, 1, 20});
  Place(ServerSoldier(kClientA), {-20, 1, -20});
  const float speed = items_[kServer]->throwVelocity;
  struct Case {
    const char* name;
    Vector3 origin;
    Vector3 velocity;
    std::uint32_t item = kGrenadeItemID;
    bool refused = true;
  };
  // The last case is the control: its origin is about 0.8 m from B and its velocity is a unit
  // vector times the throw speed, so a throw at the full speed has to pass.
  const Case cases[] = {
      {"36 m from the thrower", {20, 1, 56}, {0, 0, speed}},
      {"at the other soldier", {-20, 1.5f, -20}, {0, 0, speed}},
      {"origin and velocity of 1e30", {1e30f, 1e30f, 1e30f}, {1e30f, 0, 0}},
      {"faster than the throw", {20, 1.5f, 20.5f}, {0, 0, speed * 2}},
      {"a grenade the thrower does not carry", {20, 1.5f, 20.5f}, {0, 0, speed}, kOtherGrenadeItemID},
      {"from the hand", {20.3f, 1.5f, 20.5f}, Vector3{0, 0.15f, 1}.normalized() * speed, kGrenadeItemID, false},
  };
  // A's health is a second check: the throw placed at A starts about 57 m from B and would hurt A
  // if the server let it through.
  const std::uint32_t health = ServerHealth(kClientA);
  for (const Case& c : cases) {
    const int bad = BadMessages(kClientB);
    const std::uint32_t thrown = Manager(kServer)->nextGlobalGrenadeID();
    In(kClientB, [&] {
      engine::NetworkWriter w;
      w.StartMessage(GrenadeManager::throwGrenadeRequestMsgType);
      w.Write(Own(kClientB)->networkIdentity());
      w.WritePackedUInt32(c.item);
      w.WritePackedUInt32(0);
      w.Write(c.origin);
      w.Write(engine::Quaternion::identity);
      w.Write(c.velocity);
      w.Write(Vector3::zero);
      w.FinishMessage();
      engine::ClientScene::readyConnection()->SendBytes(w.AsSpan(), 0);
    });
    Settle();
    EXPECT_EQ(BadMessages(kClientB), bad + (c.refused ? 1 : 0)) << c.name;
    // The client counts of 0 or 1 below hold because the accepted throw is the last case; placed
    // earlier, its grenade could still be in flight during the next one. Settle must also end
    // before that grenade explodes.
    EXPECT_EQ(Manager(kServer)->nextGlobalGrenadeID(), thrown + (c.refused ? 0 : 1)) << c.name;
    // Nothing of a refused throw reaches a client.
    for (int client : {kClientA, kClientB})
      EXPECT_EQ(In(client, [&] { return Manager(client)->globalGrenadeCount(); }), c.refused ? 0u : 1u)
          << c.name << " " << client;
  }
  for (int world : {kServer, kClientA, kClientB}) ASSERT_TRUE(Pump([&] { return NoGrenadeLeft(world); })) << world;
  EXPECT_EQ(ServerHealth(kClientA), health) << "no refused grenade reached the other soldier";
}

TEST_P(GrenadeRoad, AThrowerFloodingTheServerHasNoMoreGrenadesInFlightThanTheBound) {
  Place(ServerSoldier(kClientB), {20, 1, 20});
  const std::size_t bound = GrenadeManager::kMaxGrenadesInFlightPerThrower;
  // The loop includes the bound itself, so it sends one throw too many. No steps run in between,
  // so no grenade can explode and make room before the last request.
  for (std::size_t i = 0; i <= bound; ++i) Drop(kClientB, {20, 0.3f, 19 + 0.1f * static_cast<float>(i)});
  Settle();
  EXPECT_EQ(Manager(kServer)->nextGlobalGrenadeID(), bound);
  EXPECT_EQ(BadMessages(kClientB), 1);
}

TEST_P(GrenadeRoad, AThrowThatRacedTheThrowersDeathIsDroppedQuietly) {
  In(kServer, [&] { ServerSoldier(kClientB).health()->SetHealth(0); });
  ASSERT_TRUE(ClientsAgree(kClientB));
  Drop(kClientB, {0, 0.3f, 0});
  Settle();
  // A client can ask for a throw before it hears of its soldier's death, so the server uses up no
  // number for it and does not count it as a bad message.
  EXPECT_EQ(Manager(kServer)->nextGlobalGrenadeID(), 0u);
  EXPECT_EQ(BadMessages(kClientB), 0);
}

// The suite runs twice in memory, the second time with a host, whose own soldier SetUp moves out
// of reach of the blasts.
INSTANTIATE_TEST_SUITE_P(Memory, GrenadeRoad,
                         ::testing::Values(RoadCase{"Memory", false, false}, RoadCase{"Memory", false, true}), RoadName);

// Googletest ties an instantiation to one fixture, so this subclass lets a single test run over
// UDP; giving GrenadeRoad the UDP case would run its whole suite that way.
class GrenadeRoadUdp : public GrenadeRoad {};

TEST_P(GrenadeRoadUdp, AThrowReachesTheServerAndBothClientsDestroyTheirCopies) {
  Place(ServerSoldier(kClientA), {-1.5f, 1, 0});
  Place(ServerSoldier(kClientB), {2, 1, 0});
  const std::uint32_t before = ServerHealth(kClientB);
  // Blast returns when the server's copy is gone. The clients may still lag behind, so they get
  // their own wait below.
  ASSERT_TRUE(Blast(kClientA, {0, 0.3f, 0}));
  EXPECT_LT(ServerHealth(kClientB), before);
  for (int client : {kClientA, kClientB}) ASSERT_TRUE(Pump([&] { return NoGrenadeLeft(client); })) << client;
}

INSTANTIATE_TEST_SUITE_P(Udp, GrenadeRoadUdp, ::testing::Values(RoadCase{"Udp", true, false}), RoadName);

}  // namespace
}  // namespace Korvane::combattest
