// Refs: null after destruction, usable until then, identity as map keys, one world's
// objects out of another's reach.

#include <gtest/gtest.h>

#include <unordered_map>
#include <unordered_set>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

using engine::GameObject;
using engine::Object;
using engine::Ref;
using engine::World;

TEST(RefTest, DestroyedObjectsStayUsableUntilTheEndOfTheFrame) {
  engine::testing::Driver d;
  GameObject* go = GameObject::Create("A");
  Ref<GameObject> goRef = go;
  Ref<Recorder> counterRef = go->AddComponent<Recorder>();
  d.Step();
  Object::Destroy(go);
  Trace().clear();
  EXPECT_EQ(goRef.Get(), go) << "still alive until the frame ends";
  EXPECT_TRUE(counterRef);
  EXPECT_EQ(GameObject::Find("A"), go);
  d.Step(0.0);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"Update A", "LateUpdate A", "OnDisable A", "OnDestroy A"}))
      << "it updates in the frame it is destroyed";
  EXPECT_EQ(goRef, nullptr);
  EXPECT_EQ(counterRef, nullptr);
  EXPECT_FALSE(counterRef);
  EXPECT_EQ(counterRef.Get(), nullptr);
  EXPECT_EQ(GameObject::Find("A"), nullptr);
}

TEST(RefTest, DelayedDestroyWaitsForGameTime) {
  struct Case {
    float delay;
    float timeScale;
    int framesAlive;  // frames of 0.1 s after which the object is still there
  };
  const std::vector<Case> cases = {
      {0.0f, 1, 0},
      {0.25f, 1, 2},  // due at 0.25: alive after frames ending at 0.1 and 0.2, gone at 0.3
      {0.3f, 1, 2},   // due at 0.3: destroyed in the frame that reaches it
      {0.25f, 0.5f, 4},  // game time 0.05 per frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    engine::testing::Driver d;
    d.SetTimeScale(c.timeScale);
    Ref<GameObject> ref = GameObject::Create("A");
    Object::Destroy(ref, c.delay);
    int alive = 0;
    while (ref && alive < 100) {
      d.Step(0.1);
      if (ref) ++alive;
    }
    EXPECT_EQ(alive, c.framesAlive);
  }
}

TEST(RefTest, DestroyImmediateNullsAtOnceAndComponentsGoWithTheirObject) {
  engine::testing::Driver d;
  GameObject* go = GameObject::Create("A");
  Ref<Counter> c = go->AddComponent<Counter>();
  Ref<engine::Transform> t = go->transform();
  Object::DestroyImmediate(go);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(t, nullptr);
  Object::DestroyImmediate(go);  // a second destroy of a destroyed object does nothing
  Object::Destroy(Ref<GameObject>());
  d.Step();
}

TEST(RefTest, RefsAreMapKeysByIdentityNotAddress) {
  engine::testing::Driver d;
  std::unordered_map<Ref<GameObject>, int> scores;
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  scores[a] = 1;
  scores[b] = 2;
  scores[a] += 10;
  EXPECT_EQ(scores.size(), 2u);
  EXPECT_EQ(scores[a], 11);

  const Ref<GameObject> oldA = a;
  Object::DestroyImmediate(a);
  d.Step();  // memory released; a new object may reuse the slot and even the address
  GameObject* c = GameObject::Create("C");
  const Ref<GameObject> refC = c;
  EXPECT_FALSE(refC == oldA);
  EXPECT_EQ(scores.count(refC), 0u);
  EXPECT_EQ(oldA, nullptr);
  EXPECT_NE(c->GetInstanceID(), b->GetInstanceID());

  std::unordered_set<Ref<engine::Component>> set;
  set.insert(b->transform());
  Ref<engine::Component> viaBase = Ref<engine::Transform>(b->transform());
  EXPECT_EQ(set.count(viaBase), 1u) << "a ref converted to a base type keeps its identity";
}

// What acts on an object acts on its own world: reached while another world is current, a
// handle reads null and a destroy is refused, so the other world's table stays whole.
TEST(RefTest, AnotherWorldNeitherResolvesNorDestroysTheObject) {
  engine::testing::MultiDriver worlds(2);
  Ref<GameObject> a = GameObject::Create("A");
  GameObject* raw = a.Get();
  Ref<GameObject> fromAFinishedWorld;
  {
    engine::testing::TestWorld finished;
    World::Scope scope(finished.world());
    fromAFinishedWorld = GameObject::Create("Gone");
  }
  worlds.MakeCurrent(1);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(fromAFinishedWorld, nullptr) << "a handle outlives its world's table";
  Object::DestroyImmediate(raw);
  Object::Destroy(raw);
  worlds.Step();
  EXPECT_EQ(worlds.logs().size(), 2u);
  worlds.MakeCurrent(0);
  EXPECT_EQ(a.Get(), raw) << "still alive in its own world";
  Object::DestroyImmediate(raw);
  EXPECT_EQ(a, nullptr);
}

TEST(RefTest, InstanceIdsAreNeverReused) {
  engine::testing::Driver d;
  std::unordered_set<int> ids;
  for (int i = 0; i < 50; ++i) {
    GameObject* go = GameObject::Create("X");
    EXPECT_TRUE(ids.insert(go->GetInstanceID()).second);
    EXPECT_TRUE(ids.insert(go->transform()->GetInstanceID()).second);
    Object::DestroyImmediate(go);
    if (i % 10 == 0) d.Step();
  }
}

}  // namespace
}  // namespace coretest
