// Damaging projectiles on a game server's world: the path swept in pieces, each unit on it
// hit once, teammates never, nothing behind the wall it bursts on, its explosion where it
// burst, and a networked one that only a server may make. Tracers stopping short of their
// target.

#include <gtest/gtest.h>

#include <vector>

#include "combat/gun_effects.h"
#include "combat/projectiles.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// Serves both as a layer number for SetLayer and as a bit position in targetLayer, where 1 << 8
// gives the mask 256. The walls are never given this layer, and the shots look for them through
// environmentLayer = 1, the bit of layer 0.
constexpr int kUnitLayer = 8;

// A unit that is both dealer and receiver and keeps a record instead of losing health. Only
// TakeMeleeDamage writes to blows and accepts the hit; the other damage calls return false and
// leave no trace, so an expected {40} also pins down which call the projectile uses.
class ProjUnit : public engine::Behaviour, public IDamageable, public IDamageDealer, public IDamageReceiver {
  KORVANE_TYPE(ProjUnit, engine::Behaviour, "CombatTest.ProjUnit")

 public:
  std::int8_t team = 0;
  // Read through IsDead; a test sets it on the shooter, not on the target, to see what a dead
  // dealer's shot does.
  bool dead = false;
  std::vector<float> blows;

  // The interface asks for a mutable receiver from a const method, hence the cast.
  IDamageReceiver* GetDamageReceiver() const override { return const_cast<ProjUnit*>(this); }
  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return true; }
  std::int8_t GetTeamID() const override { return team; }
  UnitType GetUnitType() const override { return UnitType::Player; }
  // There is no health component behind this unit, so code under test that asks for one gets null.
  Health* GetHealthComp() override { return nullptr; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return name(); }
  engine::Vector3 GetPosition() const override { return transform()->position(); }
  std::uint8_t GetLifeId() const override { return 0; }
  bool TakeDamage(float, IDamageDealer*) override { return false; }
  bool TakeDamage(float, IDamageDealer*, std::uint8_t) override { return false; }
  bool TakeExplosionDamage(float, IDamageDealer*) override { return false; }
  bool TakeMeleeDamage(float damage, DamageLevel, IDamageDealer*) override {
    blows.push_back(damage);
    return true;
  }
  bool TakeRegionalDamage(float, IDamageDealer*) override { return false; }
  bool IsDead() const override { return dead; }
};

// Keeps what each explosion made and where.
class ProjWatched : public DamageDealerProjectile {
  KORVANE_TYPE(ProjWatched, DamageDealerProjectile, "CombatTest.ProjWatched")

 public:
  std::vector<engine::Vector3> explodedAt;
  std::vector<engine::GameObject*> made;
  // Takes the place of the base class's handling, so a test can count bursts and see where they
  // were. SpawnExplosion's result is stored as it comes, null included, which keeps made and
  // explodedAt the same length. EnableContent(false) is what the wall test later reads from the
  // content object.
  void OnExplode(engine::Vector3 position, engine::Quaternion rotation) override {
    explodedAt.push_back(position);
    made.push_back(SpawnExplosion(position, rotation));
    EnableContent(false);
  }
};

// The box is centred on the unit and 1 deep, so a unit at z = 3 fills 2.5 to 3.5 on the line the
// shots fly along. Shooters are put at -50, well behind the shots' start at the origin.
ProjUnit* MakeUnit(const char* name, float z, std::int8_t team) {
  auto* go = engine::GameObject::Create(name);
  go->SetLayer(kUnitLayer);
  go->transform()->SetPosition({0, 0, z});
  go->AddComponent<engine::NetworkIdentity>();
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->size = {1, 2, 1};
  auto* unit = go->AddComponent<ProjUnit>();
  unit->team = team;
  return unit;
}

// The driver member is built before the constructor body runs and destroyed after the destructor
// body, so the server starts and shuts down while the driver exists.
struct ServerWorld {
  ServerWorld() { engine::NetworkServer::ListenLocalOnly(); }
  ~ServerWorld() { engine::NetworkServer::Shutdown(); }
  engine::testing::Driver d;
};

// Makes a shot at the origin without a network identity. The masks are set before Setup;
// explosion, content and lifeTime may still be set by the caller afterwards, because nothing moves
// until the driver steps.
ProjWatched* Fire(IDamageDealer* dealer, engine::Vector3 velocity, float damage = 40) {
  auto* go = engine::GameObject::Create("Spray");
  auto* p = go->AddComponent<ProjWatched>();
  p->targetLayer = 1 << kUnitLayer;
  p->environmentLayer = 1;
  p->Setup(dealer, damage, velocity, {0, 0, 0});
  return p;
}

// At 10 units a second a 0.02 s step covers 0.2. After two steps the 0.4 covered is not yet
// enough, after three the 0.6 is, so nine steps give three sweeps.
TEST(DamageDealerProjectile, AnUnhurriedShotIsSweptOnceItHasCoveredMoreThanTheThreshold) {
  ServerWorld w;
  ProjUnit* shooter = MakeUnit("Shooter", -50, 1);
  ProjWatched* p = Fire(shooter, {0, 0, 10});  // 0.2 each step
  std::vector<float> sweptTo;
  for (int step = 0; step < 9; ++step) {
    const float before = p->lastPosition.z;
    w.d.Step(0.02);
    // The exact comparison is intended: a step without a sweep leaves lastPosition untouched, so
    // any difference marks a sweep.
    if (p->lastPosition.z != before) sweptTo.push_back(p->lastPosition.z);
  }
  // Stops the test here on a wrong count, since the next lines index three entries.
  ASSERT_EQ(sweptTo.size(), 3u);
  EXPECT_NEAR(sweptTo[0], 0.6f, 1e-4);
  EXPECT_NEAR(sweptTo[1], 1.2f, 1e-4);
  EXPECT_NEAR(sweptTo[2], 1.8f, 1e-4);
}

// The first step's path runs from 0 to 10 and meets First at 2.5, Mate at 3.5, Second at 4.5, the
// wall at 6.75 and Behind at 8.5. With all of them in one sweep, Behind is spared only if hits
// beyond the wall are dropped.
TEST(DamageDealerProjectile, HitsEachUnitOnItsPathOnceAndNothingBehindTheWallItBurstsOn) {
  ServerWorld w;
  ProjUnit* shooter = MakeUnit("Shooter", -50, 1);
  ProjUnit* first = MakeUnit("First", 3, 2);
  ProjUnit* second = MakeUnit("Second", 5, 0);  // no team: can be hit
  ProjUnit* mate = MakeUnit("Mate", 4, 1);
  auto* wall = engine::GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 0, 7});
  wall->AddComponent<engine::BoxCollider>()->size = {10, 10, 0.5f};
  ProjUnit* behind = MakeUnit("Behind", 9, 2);
  auto* boom = engine::GameObject::Create("Boom");
  auto* content = engine::GameObject::Create("Content");

  ProjWatched* p = Fire(shooter, {0, 0, 500});  // 10 each step: one sweep holds all
  p->explosion = boom;
  p->content = content;
  // One step is enough to burst; the other nine would show a second hit or a second explosion.
  w.d.Steps(10, 0.02);
  EXPECT_EQ(first->blows, (std::vector<float>{40}));
  EXPECT_EQ(second->blows, (std::vector<float>{40}));
  EXPECT_TRUE(mate->blows.empty());
  EXPECT_TRUE(behind->blows.empty());
  EXPECT_EQ(p->hitCount(), 2u);
  ASSERT_EQ(p->explodedAt.size(), 1u);
  EXPECT_NEAR(p->explodedAt[0].z, 6.75f, 0.01f);  // the wall's near face
  ASSERT_NE(p->made[0], nullptr);
  // The explosion has to be a new object, not the template itself.
  EXPECT_NE(p->made[0], boom);
  EXPECT_FALSE(content->activeSelf());
}

TEST(DamageDealerProjectile, AUnitTouchedBySeveralSweepsIsHitOnce) {
  ServerWorld w;
  ProjUnit* shooter = MakeUnit("Shooter", -50, 1);
  ProjUnit* deep = MakeUnit("Deep", 4, 2);
  // Five deep around z = 4, the box fills 1.5 to 6.5. Sweeps of 1 unit touch it six times, from
  // the one over 1 to 2 up to the one over 6 to 7, and only the first may count.
  deep->GetComponent<engine::BoxCollider>()->size = {1, 2, 5};
  Fire(shooter, {0, 0, 50});  // 1 each step
  w.d.Steps(12, 0.02);
  EXPECT_EQ(deep->blows.size(), 1u);
}

TEST(DamageDealerProjectile, ADeadOrMissingDealerHitsNothingButTheShotFliesUntilItsLifeEnds) {
  ServerWorld w;
  ProjUnit* shooter = MakeUnit("Shooter", -50, 1);
  ProjUnit* target = MakeUnit("Target", 3, 2);
  shooter->dead = true;
  // 2 units a step: ten steps reach about z = 20, well past the target at 3, after 0.2 s of the
  // 0.5 s life. The thirty steps that follow bring the time to 0.8 s.
  ProjWatched* p = Fire(shooter, {0, 0, 100});
  p->lifeTime = 0.5f;
  // The Ref reads as null once the object is destroyed, where the plain pointer p would dangle.
  engine::Ref<engine::GameObject> shot = p->gameObject();
  w.d.Steps(10, 0.02);
  EXPECT_TRUE(target->blows.empty());
  EXPECT_GT(p->transform()->position().z, 5);
  w.d.Steps(30, 0.02);
  EXPECT_EQ(shot.Get(), nullptr);
}

// Fire is not used, because this shot needs a NetworkIdentity and networkSpawn set before its
// first step. An explosion is supplied and a wall stands in the path, so an empty explodedAt is
// not for want of either. A netId other than 0 shows that the shot was spawned on the network.
TEST(DamageDealerProjectile, ANetworkedShotOnAHeadlessServerHitsAndAnnouncesButShowsNoExplosion) {
  ServerWorld w;
  ProjUnit* shooter = MakeUnit("Shooter", -50, 1);
  ProjUnit* target = MakeUnit("Target", 3, 2);
  auto* wall = engine::GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 0, 7});
  wall->AddComponent<engine::BoxCollider>()->size = {10, 10, 0.5f};
  auto* go = engine::GameObject::Create("Spray");
  go->AddComponent<engine::NetworkIdentity>();
  auto* p = go->AddComponent<ProjWatched>();
  p->networkSpawn = true;
  p->targetLayer = 1 << kUnitLayer;
  p->environmentLayer = 1;
  p->explosion = engine::GameObject::Create("Boom");
  p->Setup(shooter, 40, {0, 0, 500}, {0, 0, 0});
  w.d.Steps(5, 0.02);
  EXPECT_EQ(target->blows, (std::vector<float>{40}));
  EXPECT_TRUE(p->explodedAt.empty());
  EXPECT_NE(go->GetComponent<engine::NetworkIdentity>()->netId(), 0u);
}

TEST(DamageDealerProjectile, ANetworkedShotMadeWithoutAServerRemovesItself) {
  // A bare Driver instead of ServerWorld: no server listens, which is the condition under test.
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Spray");
  go->AddComponent<engine::NetworkIdentity>();
  auto* p = go->AddComponent<DamageDealerProjectile>();
  p->networkSpawn = true;
  engine::Ref<engine::GameObject> shot = go;
  d.Steps(2, 0.02);
  EXPECT_EQ(shot.Get(), nullptr);
}

TEST(Projectile, ATracerGoesBackShortOfItsTargetOrAtTheEndOfItsLife) {
  engine::testing::Driver d;
  struct Case {
    float distance;
    float initialAdvance;
    int framesActive;  // frames it still flies after set-up
  };
  // At 6 units a frame the 14-unit tracer is still active at 6 and 12 and gone in the third frame.
  // For 1000 units the life of 2 s decides: 2 / 0.02 = 100 frames. The 1.5-unit cases end in Setup
  // or in the first frame, and both count as 0.
  for (const Case c : {Case{1.5f, 1, 0}, Case{1.5f, 0, 0}, Case{14, 0, 2}, Case{1000, 0, 100}}) {
    auto* go = engine::GameObject::Create("Tracer");
    auto* tracer = go->AddComponent<Projectile>();
    tracer->lifeTime = 2;
    // Called by hand before Setup, as no pool hands out this tracer; its return then shows only as
    // the object turning inactive.
    tracer->OnSpawned(nullptr);
    tracer->Setup({0, 0, c.distance}, c.initialAdvance);
    int frames = 0;
    // The cap of 200 ends the loop if a tracer never goes back, so the test fails on the count
    // instead of hanging.
    while (go->activeSelf() && frames < 200) {
      d.Step(0.02);  // 6 units a frame
      if (go->activeSelf()) ++frames;
    }
    EXPECT_EQ(frames, c.framesActive) << c.distance << " " << c.initialAdvance;
  }
}

}  // namespace
}  // namespace Korvane


namespace Korvane {
namespace {

TEST(GunEffects, ATracerFliesFromItsPoolTowardsTheHitPoint) {
  engine::testing::Driver d;
  auto* tracerTemplate = engine::GameObject::Create("Tracer template");
  // Kept inactive so that the template does not fly as a tracer itself.
  tracerTemplate->SetActive(false);
  tracerTemplate->AddComponent<Projectile>();
  ObjectPooling::PoolObjectPrefabData prefab;
  prefab.prefab = tracerTemplate;
  prefab.preloadAmount = 1;
  ObjectPooling::PoolObjectDatabase pools;
  // The prefab's name "Tracer" is what the rifle's prefabID has to match; "Bullets" is the pool it
  // is then looked up in.
  pools.spawnPoolPrefabs = {{"Bullets", {ObjectPooling::PoolObjectPrefab("Tracer", prefab)}}};
  ObjectPooling::PoolObjectDatabase::SetInstance(&pools);
  ObjectPooling::PoolManager::Initialize();

  GenericWeaponItem rifle;
  rifle.fakeBulletProjectile.prefabID = "Tracer";
  rifle.fakeBulletProjectileInitialAdvance = 1;
  GunEffects effects;
  effects.FireFakeBullet(rifle, {0, 1, 0}, {10, 1, 0});
  ObjectPooling::SpawnPool* pool = ObjectPooling::PoolManager::GetPool("Bullets");
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->prefabPools()[0]->spawnedObjects.size(), 1u);
  engine::GameObject* tracer = pool->prefabPools()[0]->spawnedObjects[0].Get();
  EXPECT_LT((tracer->transform()->position() - engine::Vector3{1, 1, 0}).magnitude(), 1e-4f);  // advanced 1 at once
  EXPECT_LT((tracer->transform()->forward() - engine::Vector3{1, 0, 0}).magnitude(), 1e-4f);
  d.Step(0.02);  // 6 more: past the 8 it may fly
  d.Step(0.02);
  // An empty list means the tracer was given back to its pool.
  EXPECT_TRUE(pool->prefabPools()[0]->spawnedObjects.empty());

  // No check follows: with an ID that no pool knows, the call only has to return.
  rifle.fakeBulletProjectile.prefabID = "Unknown";
  effects.FireFakeBullet(rifle, {0, 1, 0}, {10, 1, 0});  // shows nothing
  // The instance is a pointer to the local database above, so it is cleared before that goes out
  // of scope.
  ObjectPooling::PoolObjectDatabase::SetInstance(nullptr);
}

}  // namespace
}  // namespace Korvane
