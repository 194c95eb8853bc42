// The armed test soldier joined to the rest of the game through the roles' wiring: its gun
// reaches the animated layer and kicks the pose, a kill leaves a pack through the match's
// dropped ammunition, its animation events sound and launch, and the match scene's grenades
// blow up and hurt.
#include <gtest/gtest.h>

#include <vector>

#include "character/animation/animator_events.h"
#include "combat/grenade.h"
#include "combat/grenade_manager.h"
#include "combat/projectiles.h"
#include "combat/soldier_weapons.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "foundation/audio_source_pool.h"
#include "match/dropped_ammo.h"
#include "match/soldier_fight.h"
#include "match/soldier_wiring.h"

namespace {

using Korvane::DroppedAmmoManager;
using Korvane::GrenadeManager;
using match_test::kRange;
using match_test::ReadData;

constexpr std::uint32_t kFragGrenade = 310;  // the frag grenade of data/
// Dress runs once in each world, so these ids come out the same on every process. They must also
// differ from each other, because the drops and the grenade manager stand in the same match scene.
constexpr std::uint64_t kDropsSceneId = 31, kGrenadesSceneId = 32;

// Adds the hooks' content to the fight through the base fixture's overrides. The base SetUp calls
// Dress for each world while it builds the worlds, then Wire once the content is installed there,
// and Outfit as each client joins.
class SoldierHooks : public match_test::SoldierFight {
 protected:
  void Dress(int, engine::GameObject&) override {
    // The templates get a scene of their own, away from the match scene, which also keeps the root
    // search below down to the packs and what the grenade prefab brings.
    auto sleeping = engine::World::Current().CreateScene("hook templates", {}, -1, false);
    for (const char* id : {"DroppedAmmo", "DroppedGrenade"}) {
      auto* pack = engine::GameObject::Create(id, sleeping);
      // The asset id is a hash of the registration name, so each world works out the same value
      // without any exchange.
      pack->AddComponent<engine::NetworkIdentity>()->SetAssetId(engine::StringHash(id));
      auto* trigger = pack->AddComponent<engine::BoxCollider>();
      trigger->isTrigger = true;
      trigger->size = {1, 2, 1};
      pack->AddComponent<Korvane::DroppedAmmo>();
      Korvane::SpawnablePrefabManager::AddSpawnablePrefab(id, pack);
    }
    // The match's own grenade template.
    grenade_.Instantiate(sleeping);
    // The instantiated grenade is looked up among the scene's roots by its name, since the two
    // pack templates are roots here too. If the prefab's root is renamed, no template gets
    // registered as "Grenade".
    std::vector<engine::GameObject*> roots;
    sleeping.GetRootGameObjects(roots);
    for (engine::GameObject* root : roots)
      if (root->name() == "TestGrenade") Korvane::SpawnablePrefabManager::AddSpawnablePrefab("Grenade", root);

    match_test::MakeFloorAndDrops(kDropsSceneId);
    auto* grenades = engine::GameObject::Create("Grenades");
    grenades->AddComponent<engine::NetworkIdentity>()->SetSceneId(kGrenadesSceneId);
    grenades->AddComponent<GrenadeManager>();
  }
  // The server is wired without effects, and that is why the first test expects its copy of the
  // shooter to show no recoil.
  void Wire(int world) override { Korvane::InstallSoldierHooks(/*showsEffects=*/world != kServer); }
  // The loadout carries the grenade the soldiers throw (the game server accepts no other).
  void Outfit(int, Korvane::PlayerInventoryData& loadout) override {
    loadout.grenade = equipment_test::DataItem<Korvane::GrenadeItem>(kFragGrenade);
  }

  // The grenade has to be parsed before the base SetUp, which builds the worlds and so runs Dress,
  // where the document is instantiated. If parsing fails, the base SetUp is not run; TearDown
  // copes with that by checking for missing worlds and an empty site path.
  void SetUp() override {
    ASSERT_TRUE(grenade_.Parse(ReadData("match/TestGrenade.prefab"), "match/TestGrenade.prefab"));
    SoldierFight::SetUp();
  }

  // The soldier must already exist in that world, as there is no null check. The base SetUp
  // ensures it by waiting until both rifles are mounted on every process.
  Korvane::SoldierWeapons* Weapons(int world, const std::string& name) {
    return m_->In(world, [&] { return Soldier(world, name)->GetComponent<Korvane::SoldierWeapons>(); });
  }
  // Returns a copy, so a kick that comes later does not show in a value read earlier. The tests
  // take an endTime below zero to mean that there has been no kick.
  Korvane::RecoilHandler Recoil(int world, const std::string& name) {
    return m_->In(world, [&] {
      return Soldier(world, name)->GetComponent<Korvane::CharacterPoseHandler>()->recoilHandler();
    });
  }
  // Asks the server's copy, where the tests also read health. HoldFire does this wait for "bravo"
  // itself, so only a test that hurts someone by other means needs to call it.
  void WaitUntilVulnerable(const std::string& name) {
    ASSERT_TRUE(m_->d.RunUntil(
        [&] { return m_->In(kServer, [&] { return !Soldier(kServer, name)->playerHealth()->isInvulnerable(); }); },
        600));
  }

  // Parsed once in SetUp and instantiated anew in each world by Dress.
  engine::SceneDocument grenade_;
};

TEST_F(SoldierHooks, TheGunInHandReachesTheAnimatedLayerAndEachShotKicksThePose) {
  // What the animated layer and the pose read is the mounted rifle's.
  for (int w : {kServer, kShooter, kTarget}) {
    Korvane::SoldierWeapons* weapons = Weapons(w, "alpha");
    ASSERT_NE(weapons, nullptr) << "world " << w;
    Korvane::CharacterWeapon* gun = Gun(w, "alpha");
    m_->In(w, [&] {
      EXPECT_TRUE(weapons->hasCurrentWeapon());
      EXPECT_FALSE(weapons->isMagazineEmpty());
      Korvane::ISoldierWeapon* held = weapons->inventory().currentWeapon();
      ASSERT_NE(held, nullptr);
      EXPECT_EQ(held->weaponAnimationID(), gun->weaponAnimationID);
      EXPECT_EQ(held->reloadType(), gun->reloadType);
      ASSERT_NE(weapons->poseWeapon(), nullptr);
      EXPECT_EQ(weapons->poseWeapon()->weaponPositionOffset(), gun->weaponPositionOffset);
      // The gun's animator has the soldier's pose to kick.
      EXPECT_EQ(gun->poseHandler(), Soldier(w, "alpha")->GetComponent<Korvane::CharacterPoseHandler>());
    });
  }
  EXPECT_LT(Recoil(kShooter, "alpha").endTime, 0) << "no kick before a shot";

  // The count is taken before the trigger is pressed, and the fire stops as soon as the clip falls
  // below it: from 30 rounds, for example, at 29 or fewer.
  const std::int32_t full = m_->In(kShooter, [&] { return Gun(kShooter, "alpha")->GetCurrentClipCapacity(); });
  const bool shot = HoldFire([&] {
    return m_->In(kShooter, [&] { return Gun(kShooter, "alpha")->GetCurrentClipCapacity(); }) < full;
  });
  ASSERT_TRUE(shot);

  const Korvane::RecoilHandler kick = Recoil(kShooter, "alpha");
  EXPECT_GT(kick.endTime, 0) << "the shot kicked the shooter's pose";
  EXPECT_FALSE(kick.currentRecoilControl.recoilWeight.empty()) << "with the rifle's own recoil";
  // A game server shows no shots: its copy of the shooter keeps still.
  EXPECT_LT(Recoil(kServer, "alpha").endTime, 0);
}

TEST_F(SoldierHooks, AKillLeavesAPackForTheKillersTeamThroughTheMatchManager) {
  const bool died = HoldFireUntilTheTargetDies();
  ASSERT_TRUE(died);

  ASSERT_TRUE(m_->d.RunUntil(
      [&] { return m_->In(kServer, [] { return DroppedAmmoManager::instance()->droppedAmmos().size(); }) == 1; }, 300))
      << "the dead soldier's process asked the server for one pack";
  // The wait above has just established that there is exactly one entry, so begin() can be
  // dereferenced. The id is copied out before the temporary collection goes away.
  const std::uint32_t netId = *m_->In(kServer, [] { return DroppedAmmoManager::instance()->droppedAmmos(); }).begin();
  m_->In(kServer, [&] {
    auto* identity = engine::NetworkServer::FindLocalObject(netId);
    ASSERT_NE(identity, nullptr);
    auto* pack = identity->GetComponent<Korvane::DroppedAmmo>();
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->observableTeam(), m_->Props(kServer, "alpha")->teamID());
    // HoldFire kept putting the target back at z = 12, so with this tolerance the pack may lie
    // between z = 10.5 and 13.5 at most.
    EXPECT_LT(engine::Vector3::Distance(identity->transform()->position(), {0, 0, kRange}), 1.5f)
        << "where the soldier fell, on the floor";
  });
  // The wait above ends at the first moment the count is one, so these further steps give a second
  // pack time to appear.
  for (int i = 0; i < 30; ++i) m_->d.Step();
  EXPECT_EQ(m_->In(kServer, [] { return DroppedAmmoManager::instance()->droppedAmmos().size(); }), 1u)
      << "one kill, one pack";
}

TEST_F(SoldierHooks, AnimationEventsPlayTheirClipAndLaunchTheirProjectile) {
  auto clip = engine::AudioClip::Create("Reload", 0.5f);
  engine::GameObject* projectile = nullptr;
  Korvane::CharacterAnimatorEventHandler* handler = nullptr;
  AudioSourcePooling::AudioSourcePoolManager* pool = nullptr;
  m_->In(kShooter, [&] {
    pool = engine::GameObject::Create("Audio")->AddComponent<AudioSourcePooling::AudioSourcePoolManager>();
    auto sleeping = engine::World::Current().CreateScene("projectile template", {}, -1, false);
    // Kept out of the active scene, whose roots are searched below, so that only the launched copy
    // is counted and not the template.
    projectile = engine::GameObject::Create("Rocket", sleeping);
    projectile->AddComponent<Korvane::DamageDealerProjectile>()->lifeTime = 60;
    handler = Soldier(kShooter, "alpha")->gameObject()->AddComponent<Korvane::CharacterAnimatorEventHandler>();
  });
  // Taken after the pool is made and before any event, as the baseline for the one source the clip
  // should take.
  const int free = m_->In(kShooter, [&] { return pool->freeCount(); });

  Korvane::CharacterAnimatorEvent sound;
  sound.eventIdentity = std::string(Korvane::CharacterAnimatorEvent::playAudio);
  sound.audioClip = clip;
  Korvane::CharacterAnimatorEvent launch;
  launch.eventIdentity = std::string(Korvane::CharacterAnimatorEvent::fireProjectile);
  launch.projectile = std::make_shared<engine::TemplateAsset>();
  launch.projectile->gameObject = engine::Ref<engine::GameObject>(projectile);
  launch.projectilePositionOffset = {0, 1.5f, 0.5f};
  launch.projectileVelocity = {0, 0, 20};
  launch.projectileDamage = 35;
  m_->In(kShooter, [&] {
    Soldier(kShooter, "alpha")->transform()->SetPosition({0, 0, 0});
    // A yaw of 90 degrees turns +z into +x. With the soldier at the origin, the offset (0, 1.5,
    // 0.5) becomes the position (0.5, 1.5, 0) and the velocity (0, 0, 20) becomes (20, 0, 0).
    Soldier(kShooter, "alpha")->transform()->SetRotation(engine::Quaternion::Euler(0, 90, 0));
    handler->TriggerEvent({}, 0, sound);
    handler->TriggerEvent({}, 0, launch);
  });

  // No step is run between the events and these checks, so the projectile is still at its launch
  // point and the clip still holds its source.
  m_->In(kShooter, [&] {
    EXPECT_EQ(pool->freeCount(), free - 1) << "the clip took a pooled source";
    std::vector<Korvane::DamageDealerProjectile*> flying;
    std::vector<engine::GameObject*> roots;
    engine::SceneManager::GetActiveScene().GetRootGameObjects(roots);
    for (engine::GameObject* root : roots)
      if (auto* p = root->GetComponent<Korvane::DamageDealerProjectile>()) flying.push_back(p);
    ASSERT_EQ(flying.size(), 1u);
    EXPECT_EQ(flying[0]->damage, 35);
    EXPECT_EQ(flying[0]->damageDealer(), static_cast<Korvane::IDamageDealer*>(Soldier(kShooter, "alpha")));
    // Launched in the soldier's frame: turned to +x, the offset and the velocity turn with it.
    EXPECT_NEAR(flying[0]->velocity.x, 20, 1e-3);
    EXPECT_NEAR(flying[0]->transform()->position().x, 0.5f, 1e-3);
    EXPECT_NEAR(flying[0]->transform()->position().y, 1.5f, 1e-3);
  });
}

TEST_F(SoldierHooks, AGrenadeThrownInTheMatchBlowsUpAndHurtsAnEnemyInRange) {
  WaitUntilVulnerable("bravo");
  const std::uint32_t full = m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); });
  // Puts both soldiers back on every process. It is repeated on each pass of the wait, so that
  // neither drifts from its distance to the grenade before the blast.
  auto place = [&] {
    for (int w : {kServer, kShooter, kTarget})
      m_->In(w, [&] {
        Soldier(w, "alpha")->transform()->SetPosition({0, 0, 0});
        Soldier(w, "bravo")->transform()->SetPosition({0, 0, 2});
      });
  };
  place();
  m_->In(kShooter, [&] {
    const auto* item = equipment_test::DataItem<Korvane::GrenadeItem>(kFragGrenade);
    // The throw is requested on the shooter's process while the damage is read on the server, so
    // the request has to cross between them. The grenade starts at z = 1.5, half a metre short of
    // the target at z = 2 and 1.5 m in front of the thrower.
    GrenadeManager::instance()->RequestThrowGrenade(Soldier(kShooter, "alpha"), item, {0, 0.5f, 1.5f},
                                                    engine::Quaternion::identity, {0, 0, 0}, {0, 0, 0});
  });
  // Only one grenade is requested, so the frame limit has to cover everything from the request to
  // the loss of health on the server.
  const bool hurt = m_->d.RunUntil(
      [&] {
        place();
        return m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health(); }) < full;
      },
      600);
  ASSERT_TRUE(hurt) << "the grenade's blast reached the enemy 0.5 m away";
}

}  // namespace
