// Pushers in the physics step: enemies and team-less units push each other away by at most
// maxPushedSpeed per second each, teammates pass through, remote copies and dead units are
// never pushed, a trigger whose character is gone goes too; the local player's teammates
// stop colliding with it until they change sides.

#include "character/player/actor_pusher.h"

#include <gtest/gtest.h>

#include "character/player/unit_support.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/body_support.h"

namespace {

using Korvane::ActorPusherTrigger;
using Korvane::TeamColliderHandler;
using Korvane::TeamUnitActorPusher;
using replication_test::WalkingBody;
using unit_test::TestUnit;

// The expected limits below use 5 units per second for maxPushedSpeed, so one pusher may move a
// body by at most 0.1 in one step.
constexpr double kStep = 0.02;  // one physics step per frame

// Plain pointers into the scene that own nothing. The trigger object is kept separately because it
// leaves the character's hierarchy once it starts.
struct Character {
  TestUnit* unit;
  WalkingBody* body;
  TeamUnitActorPusher* pusher;
  engine::GameObject* triggerObject;
};

class PusherTest : public ::testing::Test {
 protected:
  // The object is inactive while it is put together, so its components start only when the team,
  // the network identity and the pusher's references are set. Activating it earlier would let them
  // start half configured.
  Character Make(const char* name, std::int8_t team, engine::Vector3 at, bool remote = false) {
    auto* go = engine::GameObject::Create(name);
    go->SetActive(false);
    if (remote) go->AddComponent<engine::NetworkIdentity>();
    go->transform()->SetPosition(at);
    Character c{};
    c.unit = go->AddComponent<TestUnit>();
    c.unit->team = team;
    c.body = go->AddComponent<WalkingBody>();
    go->AddComponent<engine::CapsuleCollider>();
    c.triggerObject = engine::GameObject::Create(std::string(name) + "Trigger", go->transform());
    auto* sphere = c.triggerObject->AddComponent<engine::SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.6f;
    // Kinematic, so the trigger is moved by its transform and not by forces from the bodies it
    // touches.
    c.triggerObject->AddComponent<engine::Rigidbody>()->isKinematic = true;
    auto* trigger = c.triggerObject->AddComponent<ActorPusherTrigger>();
    c.pusher = go->AddComponent<TeamUnitActorPusher>();
    c.pusher->actor = engine::Ref<engine::Component>(c.body);
    c.pusher->trigger = engine::Ref<ActorPusherTrigger>(trigger);
    go->SetActive(true);
    return c;
  }
  void Steps(int n) { d.Steps(n, kStep); }

  engine::testing::Driver d;
};

struct PairCase {
  const char* name;
  std::int8_t teamA, teamB;
  bool pushed;
};

class PusherPairs : public PusherTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PusherPairs, EnemiesPushTeammatesPass) {
  const PairCase& c = GetParam();
  Character a = Make("A", c.teamA, {0, 0, 0});
  // Half a unit apart, within the trigger radius of 0.6, so each character stands in the other's
  // trigger from the beginning.
  Character b = Make("B", c.teamB, {0.5f, 0, 0.0f});
  // Lets the components start and the triggers detach before the baseline is taken.
  Steps(3);
  const engine::Vector3 before = a.body->extraMovement;
  Steps(10);
  const engine::Vector3 moved = a.body->extraMovement - before;
  if (!c.pushed) {
    EXPECT_EQ(moved, engine::Vector3());
    // Compared with zero instead of a baseline, so the warm-up steps must not have pushed a
    // teammate either.
    EXPECT_EQ(b.body->extraMovement, engine::Vector3());
    return;
  }
  EXPECT_LT(moved.x, 0.0f) << "away from the pusher";
  EXPECT_EQ(moved.y, 0.0f) << "horizontal only";
  // Ten steps of at most 0.1 each give 1.0, plus a small margin for float sums.
  EXPECT_LE(moved.magnitude(), 10 * 5 * kStep + 1e-4) << "maxPushedSpeed per second";
  EXPECT_GT(b.body->extraMovement.x, 0.0f);
}

// Team 0 means no team: two units with 0 push each other although their numbers are equal, while
// two units of team 3 do not.
INSTANTIATE_TEST_SUITE_P(Teams, PusherPairs,
                         ::testing::Values(PairCase{"Enemies", 1, 2, true}, PairCase{"Teammates", 3, 3, false},
                                           PairCase{"NoTeams", 0, 0, true}, PairCase{"OneWithoutTeam", 2, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The speed limit holds for each pusher and not for the body as a whole, so two pushers may add up
// to 0.2 in one step.
TEST_F(PusherTest, TwoPushersMoveABodyUpToTwiceTheStepLimit) {
  Character a = Make("A", 1, {0, 0, 0});
  Make("B", 2, {0.3f, 0, 0});
  Make("C", 2, {-0.3f, 0, 0.3f});
  Steps(2);
  const int calls = a.body->extraMovementCalls;
  const engine::Vector3 before = a.body->extraMovement;
  Steps(1);
  EXPECT_EQ(a.body->extraMovementCalls - calls, 2) << "one addition per pusher";
  EXPECT_LE((a.body->extraMovement - before).magnitude(), 2 * 5 * kStep + 1e-4);
  // More than 0.1 in a single step is beyond what one pusher may add, so both must have
  // contributed.
  EXPECT_GT((a.body->extraMovement - before).magnitude(), 5 * kStep + 1e-4);
}

// The remote copy and the corpse both stand within reach of an enemy, so their zero movement comes
// from their state and not from distance.
TEST_F(PusherTest, RemoteCopiesAndTheDeadAreNeverPushed) {
  Character remote = Make("Remote", 1, {0, 0, 0}, true);
  Character enemy = Make("Enemy", 2, {0.4f, 0, 0});
  Character corpse = Make("Corpse", 1, {0.4f, 0, 0.4f});
  corpse.unit->dead = true;
  Steps(10);
  EXPECT_EQ(remote.triggerObject->GetComponent<ActorPusherTrigger>(), nullptr) << "its trigger was removed";
  EXPECT_EQ(remote.body->extraMovement, engine::Vector3());
  EXPECT_EQ(corpse.body->extraMovement, engine::Vector3());
  EXPECT_NE(enemy.body->extraMovement, engine::Vector3()) << "a remote copy still pushes";
}

TEST_F(PusherTest, ATriggerFollowsItsCharacterAndGoesWithIt) {
  Character a = Make("A", 1, {0, 0, 0});
  Steps(1);
  EXPECT_EQ(a.triggerObject->transform()->parent(), nullptr) << "detached at its start";
  a.unit->transform()->SetPosition({4, 0, 1});
  Steps(2);
  EXPECT_EQ(a.triggerObject->transform()->position(), engine::Vector3(4, 0, 1));
  // Keeps a reference that becomes null with the object, as the raw pointer cannot be checked
  // after the destruction.
  engine::Ref<engine::GameObject> trigger(a.triggerObject);
  // The trigger no longer has a parent, so it is not destroyed along with the character's children
  // and has to notice by itself that the character is gone.
  engine::Object::Destroy(a.unit->gameObject());
  Steps(2);
  EXPECT_EQ(trigger.Get(), nullptr);
}

TEST_F(PusherTest, TeammatesOfTheLocalPlayerStopCollidingWithItUntilTheyChangeSides) {
  // Only the remote characters get a network identity; the one without it is taken as the local
  // player. As in the fixture, all fields are set before activation.
  auto make = [](const char* name, std::int8_t team, bool remote) {
    auto* go = engine::GameObject::Create(name);
    go->SetActive(false);
    if (remote) go->AddComponent<engine::NetworkIdentity>();
    auto* unit = go->AddComponent<TestUnit>();
    unit->team = team;
    auto* handler = go->AddComponent<TeamColliderHandler>();
    handler->unit = engine::Ref<Korvane::Unit>(unit);
    handler->collider = engine::Ref<engine::Collider>(go->AddComponent<engine::CapsuleCollider>());
    go->SetActive(true);
    return handler;
  };
  TeamColliderHandler* player = make("Player", 2, false);
  TeamColliderHandler* mate = make("Mate", 2, true);
  TeamColliderHandler* foe = make("Foe", 3, true);
  Steps(2);
  // The local player's handler is shared through a static accessor, which is how the other
  // handlers find the collider to ignore.
  EXPECT_EQ(TeamColliderHandler::mine(), player);
  EXPECT_TRUE(engine::Physics::GetIgnoreCollision(mate->collider.Get(), player->collider.Get()));
  EXPECT_FALSE(engine::Physics::GetIgnoreCollision(foe->collider.Get(), player->collider.Get()));
  // Nothing announces the change of side. One step is enough for the handler to compare the teams
  // again, restore the collision and clear its own flag, which has to agree with the physics
  // state.
  static_cast<TestUnit*>(mate->unit.Get())->team = 3;
  Steps(1);
  EXPECT_FALSE(engine::Physics::GetIgnoreCollision(mate->collider.Get(), player->collider.Get()));
  EXPECT_FALSE(mate->ignoredCollisionWithPlayer);
}

}  // namespace
