// Object pools: preloading, the instance limit with and without first-in-first-out
// recycling, despawning, the spawn callbacks, AutoDespawn and its cancel, pools built from
// the pool object database, and the plain pools.

#include "foundation/object_pool.h"

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"

namespace ObjectPooling {
namespace {

using engine::GameObject;

// Records the spawn and despawn callbacks on the object that carries it. The counters run over the
// whole life of an instance, so a recycled object shows how often it has gone out and come back.
class CountingCallback : public engine::Behaviour, public IPoolObjectCallback {
  KORVANE_TYPE(CountingCallback, engine::Behaviour, "Tests.PoolCountingCallback")
 public:
  int spawned = 0;
  int despawned = 0;
  SpawnPool* lastPool = nullptr;
  void OnSpawned(SpawnPool* pool) override {
    ++spawned;
    lastPool = pool;
  }
  void OnDespawned() override { ++despawned; }
};

// Provides an inactive bullet as the template, plus helpers that describe and build a pool around
// it. Spawned instances are expected to be active even though the template is not.
class ObjectPools : public ::testing::Test {
 protected:
  ObjectPools() {
    bullet = GameObject::Create("Bullet");
    bullet->AddComponent<CountingCallback>();
    bullet->SetActive(false);
  }
  SpawnPool* MakePool(PoolObjectPrefabData data, const std::string& name = "Effects") {
    auto* object = GameObject::Create(name);
    auto* pool = object->AddComponent<SpawnPool>();
    // The prefab list must be filled before Initialize, which builds the prefab pools and preloads
    // their instances from it.
    pool->prefabs = {std::move(data)};
    pool->Initialize(name, false);
    return pool;
  }
  PoolObjectPrefabData Data(int preload, bool limit, int amount, bool fifo) {
    PoolObjectPrefabData data;
    // Reads the fixture's current template, so a test that replaces bullet must do so before
    // calling Data.
    data.prefab = bullet;
    data.optionalIdentifier = "bullet";
    data.preloadAmount = preload;
    data.limitInstance = limit;
    data.limitAmount = amount;
    data.limitFIFO = fifo;
    return data;
  }
  static CountingCallback* Callback(GameObject* o) { return o->GetComponent<CountingCallback>(); }

  engine::testing::Driver d;
  GameObject* bullet;
};

TEST_F(ObjectPools, PreloadIgnoresTheLimitAndFifoRecyclesTheOldestSpawned) {
  // Three are preloaded although the limit is two. All three can then go out, because handing out
  // an idle instance does not test the limit; it matters once the idle list is empty.
  SpawnPool* pool = MakePool(Data(3, true, 2, true));
  auto& sub = *pool->prefabPools().at(0);
  ASSERT_EQ(sub.inPoolObjects.size(), 3u);
  for (const auto& idle : sub.inPoolObjects) {
    EXPECT_FALSE(idle->activeSelf());
    EXPECT_EQ(idle->transform()->parent(), pool->transform());
  }
  std::vector<GameObject*> spawned;
  for (int i = 0; i < 3; ++i) spawned.push_back(pool->Spawn(bullet, engine::Vector3(1, 2, 3), engine::Quaternion::identity));
  EXPECT_EQ(sub.inPoolObjects.size(), 0u);
  EXPECT_EQ(sub.spawnedObjects.size(), 3u);
  EXPECT_TRUE(spawned[0]->activeSelf());
  EXPECT_EQ(spawned[0]->transform()->position(), engine::Vector3(1, 2, 3));
  // Idle instances sit under the pool's transform, but a spawned one is detached from it.
  EXPECT_EQ(spawned[0]->transform()->parent(), nullptr);
  EXPECT_EQ(Callback(spawned[0])->lastPool, pool);

  GameObject* fourth = pool->Spawn("bullet");
  EXPECT_EQ(fourth, spawned[0]);  // the oldest went back and came out again
  EXPECT_EQ(Callback(fourth)->despawned, 1);
  EXPECT_EQ(Callback(fourth)->spawned, 2);
  EXPECT_EQ(sub.spawnedObjects.size(), 3u);
  // The spawned list runs from oldest to newest. A recycled instance goes to the back, so the next
  // one to be recycled would be spawned[1].
  EXPECT_EQ(sub.spawnedObjects.back().Get(), fourth);
}

TEST_F(ObjectPools, AtTheLimitWithoutFifoNothingSpawnsAndNothingIsLogged) {
  SpawnPool* pool = MakePool(Data(1, true, 2, false));
  ASSERT_NE(pool->Spawn(bullet), nullptr);
  ASSERT_NE(pool->Spawn(bullet), nullptr);  // made: under the limit
  // Messages from building the pool and from the first two spawns must not count against the
  // refused one.
  d.ClearLogs();
  EXPECT_EQ(pool->Spawn(bullet), nullptr);
  EXPECT_TRUE(d.logs().empty());
}

TEST_F(ObjectPools, WithoutALimitSpawnsKeepMakingInstances) {
  // With the limit switched off, the amount of 1 and the first-in-first-out flag have no effect;
  // recycling would have held the spawned list at one entry.
  SpawnPool* pool = MakePool(Data(1, false, 1, true));
  for (int i = 0; i < 25; ++i) ASSERT_NE(pool->Spawn(bullet), nullptr);
  EXPECT_EQ(pool->prefabPools()[0]->spawnedObjects.size(), 25u);
}

TEST_F(ObjectPools, DespawnAllReturnsEveryInstanceAndADoubleDespawnDoesNothing) {
  SpawnPool* pool = MakePool(Data(2, false, 1, true));
  std::vector<GameObject*> out;
  // Two of the five come from the preload and three are made on demand; all five must end up idle.
  for (int i = 0; i < 5; ++i) out.push_back(pool->Spawn(bullet));
  auto& sub = *pool->prefabPools()[0];
  pool->DespawnAll();
  EXPECT_TRUE(sub.spawnedObjects.empty());
  EXPECT_EQ(sub.inPoolObjects.size(), 5u);
  for (GameObject* o : out) {
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(Callback(o)->despawned, 1);
    EXPECT_FALSE(pool->IsSpawned(o));
  }
  // An instance that is already idle is refused. Adding it to the idle list a second time would
  // let two later spawns hand out the same object.
  EXPECT_FALSE(sub.Despawn(out[0]));
  pool->Despawn(out[0]);
  EXPECT_EQ(Callback(out[0])->despawned, 1);
  pool->Despawn(bullet);  // the template itself is not out
  pool->Despawn(GameObject::Create("Stranger"));
  // Neither the template nor the stranger entered the idle list.
  EXPECT_EQ(sub.inPoolObjects.size(), 5u);
}

TEST_F(ObjectPools, RefusalsLogWhatWentWrong) {
  SpawnPool* pool = MakePool(Data(0, true, 1, true));
  EXPECT_EQ(pool->Spawn("rocket"), nullptr);
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "rocket is not registered"));
  EXPECT_FALSE(pool->IsSpawnable(""));
  EXPECT_TRUE(pool->IsSpawnable("bullet"));
  EXPECT_TRUE(pool->IsSpawnable(bullet));
  pool->AddPrefabPool(Data(0, true, 1, true));
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "Bullet (GameObject) is already registered in the SpawnPool"));
  // Default data has no prefab, so it is refused before any pool is made for it.
  pool->AddPrefabPool(PoolObjectPrefabData{});
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "Prefab cannot be null"));
  auto* unnamed = GameObject::Create("Unnamed")->AddComponent<SpawnPool>();
  unnamed->Initialize("", false);
  EXPECT_FALSE(unnamed->initialized());
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "Pool Name Cannot Be Empty"));
  // The duplicate and the null prefab each logged an error and added nothing.
  EXPECT_EQ(pool->prefabPools().size(), 1u);
}

TEST_F(ObjectPools, AnInstanceDestroyedOutsideIsDroppedAtTheNextSpawnThatNeedsRoom) {
  SpawnPool* pool = MakePool(Data(1, true, 2, true));
  GameObject* first = pool->Spawn(bullet);
  GameObject* second = pool->Spawn(bullet);
  // The spawned list still holds an entry for the destroyed object. The next spawn finds no idle
  // instance and two entries at a limit of two, so it has to drop the dead entry before it can
  // judge the room left.
  engine::Object::DestroyImmediate(first);
  GameObject* third = pool->Spawn(bullet);  // room again: a new instance
  ASSERT_NE(third, nullptr);
  // Getting the second instance back would mean that recycling ran although a place was free.
  EXPECT_NE(third, second);
  EXPECT_EQ(pool->prefabPools()[0]->spawnedObjects.size(), 2u);
}

TEST_F(ObjectPools, ASecondPoolOfOneNameReplacesTheFirst) {
  SpawnPool* first = MakePool(Data(0, true, 1, true), "Shared");
  d.ClearLogs();
  SpawnPool* second = MakePool(Data(0, true, 1, true), "Shared");
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Info, "A pool with the name Shared already exists"));
  EXPECT_EQ(PoolManager::GetPool("Shared"), second);
  EXPECT_EQ(PoolManager::CreatePool("Shared", false), nullptr);
  // Destroying a pool may clear its name just when that pool is the registered one; otherwise the
  // late end of the replaced pool would unregister its successor.
  engine::Object::DestroyImmediate(first->gameObject());  // not the registered one: no change
  EXPECT_EQ(PoolManager::GetPool("Shared"), second);
  engine::Object::DestroyImmediate(second->gameObject());
  EXPECT_EQ(PoolManager::GetPool("Shared"), nullptr);
}

TEST_F(ObjectPools, AutoDespawnReturnsAfterItsDelayAndItsTimerEndsWithAnEarlyDespawn) {
  // Must be on the template before the pool is built, since the preloaded instance is made from
  // it.
  bullet->AddComponent<AutoDespawn>();
  SpawnPool* pool = MakePool(Data(1, true, 1, true));
  GameObject* shot = pool->Spawn(bullet);
  // 0.9 s have passed here and 1.1 s after the next steps. The delay falls between the two, with a
  // margin for the rounding of summed steps.
  d.Steps(9, 0.1);
  EXPECT_TRUE(pool->IsSpawned(shot));
  d.Steps(2, 0.1);
  EXPECT_FALSE(pool->IsSpawned(shot));
  EXPECT_EQ(Callback(shot)->despawned, 1);

  // Despawned early, then spawned again: only the new timer counts.
  ASSERT_EQ(pool->Spawn(bullet), shot);
  d.Steps(5, 0.1);
  pool->Despawn(shot);
  ASSERT_EQ(pool->Spawn(bullet), shot);
  d.Steps(7, 0.1);  // 1.2 s after the first of these spawns, 0.7 s after the second
  EXPECT_TRUE(pool->IsSpawned(shot));
  d.Steps(4, 0.1);
  EXPECT_FALSE(pool->IsSpawned(shot));
  // One return by the first timer, one by hand and one by the last timer. A timer left over from
  // the early despawn would have brought the object back too soon.
  EXPECT_EQ(Callback(shot)->despawned, 3);
}

TEST_F(ObjectPools, SceneUnloadsReturnInstancesOfPoolsThatAskForIt) {
  engine::SceneRegistry::Register("PoolTestArena", [] {});
  engine::SceneRegistry::Register("PoolTestHub", [] {});
  engine::SceneManager::LoadScene("PoolTestArena");
  d.Step();
  bullet = GameObject::Create("Bullet");  // the first template left with the first scene
  bullet->AddComponent<CountingCallback>();
  // Data copies the template pointer, so this comes after the new bullet is created; the prefab is
  // replaced further down.
  auto kept = Data(0, false, 1, true);
  kept.despawnAllOnSceneUnload = false;
  kept.optionalIdentifier = "kept";
  SpawnPool* pool = MakePool(Data(0, false, 1, true));
  // The pool must outlive the arena, or there would be nothing left to ask about its instances.
  engine::Object::DontDestroyOnLoad(pool->gameObject());
  auto* other = GameObject::Create("Other");
  other->AddComponent<CountingCallback>();
  kept.prefab = other;
  pool->AddPrefabPool(kept);
  GameObject* a = pool->Spawn(bullet);
  GameObject* b = pool->Spawn("kept");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both instances are kept through the scene change, so whether each is still out depends on its
  // despawnAllOnSceneUnload setting and not on having been destroyed with the arena.
  engine::Object::DontDestroyOnLoad(a);
  engine::Object::DontDestroyOnLoad(b);
  engine::SceneManager::LoadScene("PoolTestHub");  // the arena is unloaded
  d.Step();
  EXPECT_FALSE(pool->IsSpawned(a));
  EXPECT_TRUE(pool->IsSpawned(b));
}

TEST_F(ObjectPools, ChildOfFollowsItsParentWithoutBeingItsChild) {
  auto* anchor = GameObject::Create("Anchor");
  anchor->transform()->SetPosition(engine::Vector3(10, 0, 0));
  auto* impact = GameObject::Create("Impact");
  auto* follow = impact->AddComponent<ChildOf>();
  // The position is set before SetParent, which records the offset from the anchor: 11 - 10 = 1
  // along x.
  impact->transform()->SetPosition(engine::Vector3(11, 0, 0));
  follow->SetParent(anchor->transform());
  // Turning by 90 degrees about y carries the offset (1, 0, 0) to (0, 0, -1), and adding the
  // anchor's (0, 5, 0) gives the expected (0, 5, -1).
  anchor->transform()->SetPositionAndRotation(engine::Vector3(0, 5, 0), engine::Quaternion::Euler(0, 90, 0));
  d.Step();
  EXPECT_NEAR(impact->transform()->position().x, 0, 1e-4);
  EXPECT_NEAR(impact->transform()->position().y, 5, 1e-4);
  EXPECT_NEAR(impact->transform()->position().z, -1, 1e-4);
  EXPECT_EQ(impact->transform()->parent(), nullptr);
  follow->OnDespawned();
  anchor->transform()->SetPosition(engine::Vector3(100, 0, 0));
  d.Step();
  // The anchor is back at y = 0, so a height of 5 shows that OnDespawned ended the following.
  EXPECT_NEAR(impact->transform()->position().y, 5, 1e-4);
}

TEST_F(ObjectPools, ManagerBuildsTheDatabasePoolsOnceAndSpawnsByIdentifier) {
  auto* grenade = GameObject::Create("Grenade");
  PoolObjectDatabase db;
  PoolObjectPrefab shot("3f2c", Data(2, true, 4, true));
  PoolObjectPrefab boom("9a1b", Data(1, true, 1, true));
  boom.data.prefab = grenade;
  // Without the optional identifier, this prefab can be found just by its id.
  boom.data.optionalIdentifier.clear();
  db.spawnPoolPrefabs = {{"Projectiles", {shot}}, {"Explosions", {boom}}};
  PoolObjectDatabase::SetInstance(&db);
  EXPECT_FALSE(PoolManager::initialized());
  // The id is unknown, yet the call still builds every pool in the database before the lookup
  // fails.
  EXPECT_EQ(PoolManager::Spawn(PoolObject{"nope"}), nullptr);  // first use builds the pools
  EXPECT_TRUE(PoolManager::initialized());
  SpawnPool* projectiles = PoolManager::GetPool("Projectiles");
  ASSERT_NE(projectiles, nullptr);
  ASSERT_NE(PoolManager::GetPool("Explosions"), nullptr);
  GameObject* b = PoolManager::Spawn(PoolObject{"3f2c"}, engine::Vector3(0, 1, 0), engine::Quaternion::identity);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(projectiles->IsSpawned(b));
  PoolObjectInfo info;
  ASSERT_TRUE(PoolManager::GetPoolObjectInfo(PoolObject{"9a1b"}, info));
  EXPECT_EQ(info.poolName, "Explosions");
  EXPECT_EQ(info.prefab.Get(), grenade);
  EXPECT_FALSE(PoolManager::GetPoolObjectInfo(PoolObject{"missing"}, info));
  // A failed lookup clears the result, so the "Explosions" left by the previous call does not
  // linger.
  EXPECT_EQ(info.poolName, "");
  PoolManager::Initialize(db.spawnPoolPrefabs);  // once only
  EXPECT_EQ(projectiles->prefabPools().size(), 1u);
  EXPECT_EQ(PoolObjectPrefab().id().size(), 36u);
  // The database is a local of this test, so the global pointer to it must be reset before it goes
  // out of scope.
  PoolObjectDatabase::SetInstance(nullptr);
}

// ---- plain pools ---------------------------------------------------------------------------------

struct Record : QeUtility::IAutoPoolableObject {
  int obtained = 0, released = 0;
  void OnObtain() override { ++obtained; }
  void OnRelease() override { ++released; }
};
// Derives from Record to get the same counters under a different type. Pools are keyed by exact
// type, so pooled Records do not make room for it.
struct Stranger : Record {};

TEST(PlainPools, AutoPoolReusesByTypeAndDropsTypesItNeverMade) {
  engine::testing::Driver d;
  auto first = QeUtility::AutoObjectPool::Obtain<Record>();
  // Ownership moves away with Release, so the plain pointer is kept to recognise the object when
  // it returns.
  Record* raw = first.get();
  QeUtility::AutoObjectPool::Release(std::move(first));
  EXPECT_EQ(QeUtility::AutoObjectPool::PooledCount(typeid(Record)), 1u);
  auto again = QeUtility::AutoObjectPool::Obtain<Record>();
  EXPECT_EQ(again.get(), raw);
  EXPECT_EQ(again->obtained, 2);
  EXPECT_EQ(again->released, 1);

  auto stranger = std::make_unique<Stranger>();
  Stranger* s = stranger.get();
  // Read before Release, because the object is not kept and s must not be used afterwards.
  int releasedBefore = s->released;
  QeUtility::AutoObjectPool::Release(std::move(stranger));  // OnRelease runs, nothing is kept
  EXPECT_EQ(releasedBefore, 0);
  EXPECT_EQ(QeUtility::AutoObjectPool::PooledCount(typeid(Stranger)), 0u);
}

TEST(PlainPools, TypedPoolsAndPoolablesHandOutWhatTheyWereGiven) {
  engine::testing::Driver d;
  auto a = QeUtility::ObjectPool<std::string>::Obtain();
  *a = "kept";
  QeUtility::ObjectPool<std::string>::Release(std::move(a));
  // Contents are not reset between uses. The string obtained here is never given back, which is
  // why the count below is 0.
  EXPECT_EQ(*QeUtility::ObjectPool<std::string>::Obtain(), "kept");
  EXPECT_EQ(QeUtility::ObjectPool<std::string>::Count(), 0u);

  // The first argument is how many to make in advance; the others are passed to each vector's
  // constructor, so (3, 7) builds three sevens.
  Utilities::Poolable<std::vector<int>, std::size_t, int> vectors(2, 3, 7);
  EXPECT_EQ(vectors.Count(), 2u);
  auto v1 = vectors.Obtain();
  auto v2 = vectors.Obtain();
  auto v3 = vectors.Obtain();  // made on demand
  EXPECT_EQ(*v3, (std::vector<int>{7, 7, 7}));
  vectors.Release(std::move(v1));
  // Just idle objects are counted: v2 and v3 are still out.
  EXPECT_EQ(vectors.Count(), 1u);
}

}  // namespace
}  // namespace ObjectPooling
