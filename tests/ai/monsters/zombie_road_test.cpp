// The shipped zombie (data/monsters/zombies/Zombie.prefab, its controller from the monsters/animators
// bundle) between a dedicated game server and two phones over loopback sockets and the game's
// own transport: a chase on the server is seen on both phones; a hit in a state where it cannot
// die leaves it 1 health; accumulated damage past its threshold (the level's health factor
// times the template's bounds) makes it react on every peer; it dies hidden on a phone that
// does not see it and falls as a ragdoll on one that does; a lunge's root motion stops at a
// wall.

#include <gtest/gtest.h>

#include <cstdint>

#include "ai/monsters/zombie_road.h"
#include "engine/core/debug.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace zombie_road_test {

using engine::Quaternion;
using engine::Vector3;
using Korvane::ZombieController;
using zombie_test::ZombieRoad;

// Most tests here run one story across several worlds: content is opened, phones join, the server
// spawns a zombie, and the test polls until the peers agree. Code that touches a world's objects
// mostly runs inside m.In for that world, and a phone's copy is looked up with Zombie(phone),
// separately from the server's pointer. Orders go to the server's zombie, and the phones are
// expected to follow through replication. Seen has to hold before a copy is used, and the
// locomotion state is awaited before an order is given. The last test needs no network and loads
// damaged templates directly.
float FlatDistance(Vector3 a, Vector3 b) {
  a.y = b.y = 0;
  return Vector3::Distance(a, b);
}

// Hashes of full state paths, layer name included, so they compare directly with what State
// returns for a world.
const std::int32_t kLocomotion = engine::StringHash("Base Layer.Locomotion");
const std::int32_t kDamageReaction = engine::StringHash("Base Layer.DamageReaction");
const std::int32_t kAttack = engine::StringHash("Base Layer.Attack");
const std::int32_t kSprint = engine::StringHash("Base Layer.Sprint");

TEST_F(ZombieRoad, AZombieChasingOnTheServerIsSeenChasingOnBothPhones) {
  OpenContent();
  Join(1, "Ann");
  Join(2, "Bob");
  ZombieController* server = SpawnSoldier<ZombieController>("Zombie", Vector3(2, 0, 2));
  ASSERT_TRUE(server);
  // Both copies must exist before the loops below, which dereference Zombie(phone) without a null
  // check.
  ASSERT_TRUE(Wait([&] { return Seen(1) && Seen(2); }, "both phones see the zombie"));
  ASSERT_TRUE(Wait([&] { return State(kServer) == kLocomotion; }, "the zombie has risen"));

  // The walk is 6 m along x, from 2 to 8. The server is awaited past x = 5 and then each phone
  // past x = 4, which leaves a copy about 1 m of lag.
  const Vector3 goal{8, 0, 2};
  m.In(kServer, [&] { server->NavigateToPosition(goal); });
  // Halfway, the phones' copies are on their way too.
  ASSERT_TRUE(Wait([&] { return m.In(kServer, [&] { return server->transform()->position().x > 5; }); },
                   "the zombie is halfway"));
  for (int phone : {1, 2})
    ASSERT_TRUE(Wait([&] { return m.In(phone, [&] { return Zombie(phone)->transform()->position().x > 4; }); },
                     "the phone's copy follows"))
        << phone;
  // Walking on the phones: the replicated velocity drives their animators forward.
  for (int phone : {1, 2})
    ASSERT_TRUE(Wait([&] { return m.In(phone, [&] { return Zombie(phone)->cAnimator()->GetFloat("MoveVertical") > 0.3f; }); },
                     "the phone's copy walks forward"))
        << phone;
  // Height is left out of the distance, so a body resting slightly above or below the goal's y = 0
  // still counts as arrived.
  ASSERT_TRUE(Wait([&] { return m.In(kServer, [&] { return FlatDistance(server->transform()->position(), goal) < 0.3f; }); },
                   "the zombie reaches its goal"));
  Frames(60);  // the replicated position and face direction settle
  // Position and face are read from the server once, after the settling frames, so both phones are
  // measured against the same values.
  const Vector3 at = m.In(kServer, [&] { return server->transform()->position(); });
  const Vector3 face = m.In(kServer, [&] { return server->faceDirection; });
  for (int phone : {1, 2}) {
    ZombieController* copy = Zombie(phone);
    m.In(phone, [&] {
      EXPECT_LT(FlatDistance(copy->transform()->position(), at), 0.1f) << phone;
      // The face yaw travels in half precision.
      EXPECT_LT(Vector3::Angle(copy->faceDirection, face), 1.0f) << phone;
      // The copy has no authority: the movement seen on the phone comes from the server and not
      // from a decision of its own.
      EXPECT_FALSE(copy->hasAuthority());
      EXPECT_EQ(copy->cAnimator()->cullingMode, engine::AnimatorCullingMode::CullUpdateTransforms)
          << "a phone animates an unseen zombie's bones no more";
    });
  }
  // The server keeps animating without a viewer, because root motion and the animator's states
  // decide what the zombie does there, as the lunge and reaction tests show.
  m.In(kServer, [&] {
    EXPECT_EQ(server->cAnimator()->cullingMode, engine::AnimatorCullingMode::AlwaysAnimate) << "a headless server";
  });

  // A teleport on the server: the phones' model jumps with the body instead of sliding.
  const Vector3 jump{3, 0, 3};
  // The jump is about 5.1 m, from near (8, 0, 2) to (3, 0, 3), far more than the 0.05 m allowed
  // below, so a model still sliding after it would be noticed.
  m.In(kServer, [&] { server->TeleportTo(jump, Quaternion::identity); });
  ASSERT_TRUE(Wait([&] { return m.In(1, [&] { return FlatDistance(Zombie(1)->transform()->position(), jump) < 0.05f; }); },
                   "the phone's copy follows the teleport"));
  // One more step lets the interpolated model take up the body's new position before the two are
  // compared. A model that glides over several frames would still be far behind.
  m.d.Step();
  m.In(1, [&] {
    ZombieController* copy = Zombie(1);
    EXPECT_LT(Vector3::Distance(copy->interpolatedTransform->position(), copy->transform()->position()), 0.05f);
  });
}

TEST_F(ZombieRoad, AZombieAskedToSprintOnALongChaseSprintsOnEveryPeerAndRestsAfterwards) {
  OpenContent();
  Join(1, "Ann");
  ZombieController* server = SpawnSoldier<ZombieController>("Zombie", Vector3(1, 0, 1));
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1); }, "the phone sees the zombie"));
  ASSERT_TRUE(Wait([&] { return State(kServer) == kLocomotion; }, "the zombie has risen"));
  // The goal is 8 m away on each axis, about 11.3 m in a straight line, which gives the sprint
  // time to start and to be seen on the phone before the zombie arrives.
  m.In(kServer, [&] {
    server->tryingToSprint = true;
    server->NavigateToPosition({9, 0, 9});
  });
  ASSERT_TRUE(Wait([&] { return State(kServer) == kSprint; }, "the zombie sprints"));
  ASSERT_TRUE(Wait([&] { return State(1) == kSprint; }, "the phone's copy sprints"));
  // The agent's speed is compared only after layer 0 has left its transition, so the value belongs
  // to the settled sprint and not to the blend into it.
  ASSERT_TRUE(Wait([&] { return m.In(kServer, [&] { return !server->cAnimator()->IsInTransition(0); }); }, "in the sprint"));
  m.In(kServer, [&] { EXPECT_FLOAT_EQ(server->agent()->speed, server->sprintingSpeed); });
  // Asked to stop, it walks again and may not sprint before its cool-down has passed.
  m.In(kServer, [&] { server->tryingToSprint = false; });
  ASSERT_TRUE(Wait([&] { return State(kServer) == kLocomotion; }, "the zombie walks again"));
  // The cool-down must already be running when walking resumes. The new request is then made while
  // the timer is unfinished, so it has to be held back.
  m.In(kServer, [&] {
    EXPECT_FALSE(server->sprintCooldownTimer.IsFinished());
    server->tryingToSprint = true;
  });
  // These ten frames have to fit within the cool-down. If it were shorter than that, the zombie
  // could rightly sprint again and the check below would fail.
  Frames(10);
  EXPECT_EQ(State(kServer), kLocomotion) << "cooling down";
}

TEST_F(ZombieRoad, AnUnkillableZombieKeepsOneHealthAndAccumulatedDamageMakesItReactEverywhere) {
  OpenContent();
  Join(1, "Ann");
  Join(2, "Bob");
  // The callback sets the zombie's own maximum to 1000 health. With the level's factor of 2 that
  // gives the 2000 expected below, so the hits of this test do not kill it by themselves.
  ZombieController* server = SpawnSoldier<ZombieController>(
      "Zombie", Vector3(2, 0, 2), [](engine::GameObject& go) { go.GetComponent<Korvane::AIUnitHealth>()->maxHealth = 1000; });
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1) && Seen(2); }, "both phones see the zombie"));
  ASSERT_TRUE(Wait([&] { return State(kServer) == kLocomotion; }, "the zombie has risen"));

  // The level doubles trash health: the reaction threshold lies between 2 × 150 and 2 × 200.
  m.In(kServer, [&] {
    EXPECT_FLOAT_EQ(server->health()->maxHealthFactor(), 2);
    EXPECT_EQ(server->health()->GetMaxHealth(), 2000u);
    // Each reset has to give a threshold from 300 to 400. Fifty resets exercise the range instead
    // of one value, and the last one leaves the threshold that the hits below are measured
    // against.
    for (int i = 0; i < 50; ++i) {
      server->ResetDamageReactionAccumulation();
      EXPECT_GE(server->nextAccumulatedDamageToTriggerReaction, 300u);
      EXPECT_LE(server->nextAccumulatedDamageToTriggerReaction, 400u);
    }
    server->health()->SetHealth(2000);
    // 290 stays under the lowest possible threshold of 300, so whichever value is in force, this
    // hit may only be added to the count.
    server->TakeDamage(290, zombie_test::MakeHitter(false));
  });
  Frames(10);
  EXPECT_EQ(State(kServer), kLocomotion) << "290 is below any threshold";
  m.In(kServer, [&] {
    EXPECT_EQ(server->accumulatedDamage, 290u);
    // The sum becomes 290 + 120 = 410, above the highest possible threshold of 400, so the
    // reaction does not depend on the value in force. Health is still about 1590, far from death.
    server->TakeDamage(120, zombie_test::MakeHitter(false));
  });
  ASSERT_TRUE(Wait([&] { return State(kServer) == kDamageReaction; }, "the zombie reacts"));
  m.In(kServer, [&] { EXPECT_EQ(server->accumulatedDamage, 0u) << "a reaction starts the count again"; });
  ASSERT_TRUE(Wait([&] { return State(1) == kDamageReaction && State(2) == kDamageReaction; },
                   "the phones replay the reaction"));

  // Reacting, it cannot be killed: 50 against 10 health leaves 1.
  m.In(kServer, [&] {
    // Waiting for the phones took frames, so the zombie must still be in its reaction here.
    // Outside it, the hits below would kill instead of leaving some health.
    ASSERT_TRUE(server->IsInvulnerable());
    server->health()->SetHealth(10);
    server->TakeDamage(50, zombie_test::MakeHitter(false));
    EXPECT_EQ(server->health()->health(), 1u);
    EXPECT_FALSE(server->isDead);
    // Nor when its health doubles what it takes.
    server->health()->damageTakingMultiplier = 2;
    server->health()->SetHealth(10);
    server->TakeDamage(50, zombie_test::MakeHitter(false));
    // The result is 2 and not 1 because a whole amount of damage, once doubled, is even: 8 is the
    // largest such loss that leaves 10 health above zero.
    EXPECT_EQ(server->health()->health(), 2u);
    // With the multiplier back at 1, the same hit leaves 1 again. This is also the final value
    // that the phones are awaited to show below.
    server->health()->damageTakingMultiplier = 1;
    server->health()->SetHealth(10);
    server->TakeDamage(50, zombie_test::MakeHitter(false));
    EXPECT_EQ(server->health()->health(), 1u);
  });
  for (int phone : {1, 2})
    ASSERT_TRUE(Wait([&] { return m.In(phone, [&] { return Zombie(phone)->health()->health() == 1; }); },
                     "the phone's copy keeps 1 health"))
        << phone;
  Frames(10);
  // Checked ten frames later on the server and on both phones, so a death that arrives late on one
  // of them is caught too.
  for (int world : {0, 1, 2}) EXPECT_FALSE(m.In(world, [&] { return Zombie(world)->isDead; })) << world;
}

TEST_F(ZombieRoad, AZombieThatDiesOffScreenIsHiddenOnThatPhoneAndFallsWhereItIsSeen) {
  OpenContent();
  Join(1, "Ann");
  Join(2, "Bob");
  // Bob's camera looks at the spawn point; Ann has none.
  m.In(2, [] {
    auto* camera = engine::GameObject::Create("Camera");
    camera->AddComponent<engine::Camera>();
    // The camera is created in Bob's world alone and keeps its default rotation. The zombie stands
    // at the same x, 5 m further along z.
    camera->transform()->SetPosition({2, 1, -3});
  });
  ZombieController* server = SpawnSoldier<ZombieController>("Zombie", Vector3(2, 0, 2));
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1) && Seen(2); }, "both phones see the zombie"));
  ASSERT_TRUE(Wait([&] { return State(kServer) == kLocomotion; }, "the zombie has risen"));
  // Both phones must have left the rising state before visibility is compared, so that the two
  // copies differ by camera and not by animation.
  ASSERT_TRUE(Wait([&] { return State(1) == kLocomotion && State(2) == kLocomotion; }, "the phones have it risen"));
  EXPECT_FALSE(m.In(1, [&] { return Zombie(1)->IsVisible(); }));
  EXPECT_TRUE(m.In(2, [&] { return Zombie(2)->IsVisible(); }));
  // The visible field is awaited apart from IsVisible, since the copy's shown state may follow the
  // camera test some frames later. The death is sent only after that, so Bob's phone treats the
  // zombie as seen.
  ASSERT_TRUE(Wait([&] { return m.In(2, [&] { return Zombie(2)->visible; }); }, "Bob's copy is shown"));

  // A walking zombie has no floor of 1 health, and a million damage exceeds any health it can have
  // here, so one hit kills it.
  m.In(kServer, [&] { server->TakeDamage(1e6f, zombie_test::MakeHitter(false)); });
  ASSERT_TRUE(Wait([&] {
    return m.In(1, [&] { return Zombie(1)->isDead; }) && m.In(2, [&] { return Zombie(2)->isDead; });
  }, "the phones see it die"));
  m.In(kServer, [&] {
    EXPECT_TRUE(server->ragdolled()) << "the server ragdolls it";
    // Called directly, so the collider check does not depend on whether a frame has updated the
    // controller since the death.
    server->UpdateCharacterController();
    EXPECT_FALSE(server->characterController()->enabled) << "a dead zombie has no collider";
  });
  // Unlike a scripted death, a death by damage leaves the copies in place for now, so their flags
  // can still be read.
  m.In(1, [&] {
    ZombieController* copy = Zombie(1);
    EXPECT_TRUE(copy->ragdollInvisible);
    EXPECT_FALSE(copy->ragdolled()) << "hidden, not fallen";
    EXPECT_FALSE(copy->visible);
  });
  m.In(2, [&] {
    ZombieController* copy = Zombie(2);
    EXPECT_FALSE(copy->ragdollInvisible);
    EXPECT_TRUE(copy->ragdolled()) << "seen, it falls";
  });
}

TEST_F(ZombieRoad, ALungesRootMotionStopsAtAWall) {
  OpenContent();
  // Facing the wall (+z) with 1 m to go, so 0.6 m for its capsule; the lunge carries 1.5 m.
  const Vector3 start{8.5f, 0, 5.5f};
  Join(1, "Ann");
  ZombieController* server = SpawnSoldier<ZombieController>("Zombie", start);
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1); }, "the phone sees the zombie"));
  ASSERT_TRUE(Wait([&] { return State(kServer) == kLocomotion; }, "the zombie has risen"));
  // The action is given in locomotion and must be accepted at once. It leads to the attack state
  // awaited next.
  m.In(kServer, [&] { EXPECT_TRUE(server->TakeAction(engine::StringHash("Bite"))); });
  ASSERT_TRUE(Wait([&] { return State(kServer) == kAttack; }, "the zombie lunges"));
  // Lunging, its keyframes carry the body's yaw, which the phone's copy turns to.
  ASSERT_TRUE(Wait([&] { return m.In(1, [&] { return Zombie(1)->syncRotation.has_value(); }); },
                   "the phone receives the body's yaw"));
  const Quaternion body = m.In(kServer, [&] { return server->transform()->rotation(); });
  ZombieController* copy = Zombie(1);
  // The optional may be dereferenced because the wait above ended with a value in it. The yaw is
  // compared with the server's body to within one degree.
  m.In(1, [&] { EXPECT_LT(Quaternion::Angle(*copy->syncRotation, body), 1.0f); });
  ASSERT_TRUE(Wait([&] { return State(kServer) == kLocomotion; }, "the lunge ends"));
  ASSERT_TRUE(Wait([&] { return m.In(1, [&] { return !Zombie(1)->syncRotation.has_value(); }); },
                   "walking again, the yaw is no longer sent"));
  Frames(10);
  m.In(kServer, [&] {
    const float z = server->transform()->position().z;
    // From z = 5.5 the capsule can travel 0.6 m, to about 6.1. The accepted range is 5.8 to 6.15:
    // less means the lunge did not move the body, while a lunge that ignored the wall would end
    // near 7.0.
    EXPECT_GT(z, start.z + 0.3f) << "the lunge moved it";
    EXPECT_LT(z, zombie_test::kWallZ - 0.35f) << "its capsule stops at the wall";
  });
}

TEST_F(ZombieRoad, AScriptedDeathOnTheServerRemovesTheZombieEverywhereAndIsIgnoredOnAPhone) {
  OpenContent();
  Join(1, "Ann");
  ZombieController* server = SpawnSoldier<ZombieController>("Zombie", Vector3(2, 0, 2));
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(1); }, "the phone sees the zombie"));
  m.In(1, [&] { Zombie(1)->Dead(); });
  Frames(5);
  // Fatal on failure, because the next line dereferences the copy. The five frames before it give
  // a wrongly accepted death time to show.
  ASSERT_NE(Zombie(1), nullptr) << "a phone's copy does not remove itself";
  EXPECT_FALSE(m.In(1, [&] { return Zombie(1)->isDead; }));
  int deaths = 0;
  m.In(kServer, [&] {
    // The handler counts through a reference to a local, and the count is read straight after Dead
    // returns, so the event has to be raised during that call and exactly once.
    server->onDie.Subscribe([&](Korvane::IDamageDealer*) { ++deaths; });
    server->Dead();
  });
  EXPECT_EQ(deaths, 1);
  // Removal is checked by looking the zombie up again in each world. The server pointer must not
  // be used from here on, as its object is gone.
  ASSERT_TRUE(Wait([&] { return Zombie(kServer) == nullptr && Zombie(1) == nullptr; }, "the zombie is gone everywhere"));
}

TEST(ZombieTemplates, ATemplateWithoutItsAgentAnimatorOrHealthIsRefusedWithItsName) {
  engine::testing::Driver d;
  const std::string full = zombie_test::ReadData("monsters/zombies/Zombie.prefab");
  // Swaps the first component of the given type for another known type, so the document stays
  // valid JSON and lacks just that component. The npos guard matters because EXPECT_NE does not
  // stop the lambda, and replace would throw on such a position.
  auto without = [&](const std::string& type) {
    std::string text = full;
    const std::string key = "\"type\": \"" + type + "\"";
    const auto at = text.find(key);
    EXPECT_NE(at, std::string::npos) << type;
    if (at != std::string::npos) text.replace(at, key.size(), "\"type\": \"Korvane.KillHandler\"");
    return text;
  };
  struct Case {
    std::string id, type, error;
  };
  for (const Case& c : {Case{"NoAgent", "NavAgent", "AI unit template \"NoAgent\" has no navigation agent"},
                        Case{"NoAnimator", "Animator", "AI unit template \"NoAnimator\" has no animator"},
                        Case{"NoHealth", "Korvane.AIUnitHealth", "AI unit template \"NoHealth\" has no AI unit health"}}) {
    // A fresh capture for each case keeps the counts apart, so exactly one error has to come from
    // this load.
    engine::LogCapture log;
    EXPECT_FALSE(Korvane::LoadAIUnitTemplate(c.id, without(c.type), c.id + ".prefab"));
    EXPECT_EQ(log.Count(engine::LogSeverity::Error, c.error), 1u) << c.id;
    EXPECT_EQ(Korvane::SpawnablePrefabManager::GetSpawnablePrefab(c.id), nullptr);
  }
  // The undamaged text loads, which ties the refusals above to the replaced component and not to
  // the rest of the document.
  EXPECT_TRUE(Korvane::LoadAIUnitTemplate("Zombie", full, "Zombie.prefab"));
}

}  // namespace zombie_road_test
