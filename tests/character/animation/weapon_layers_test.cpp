// Weapon layers fading with the weapon in hand, scaled by the layer they follow, and the
// optimizer switching resting layers off and on.

#include "character/animation/weapon_layers.h"

#include <gtest/gtest.h>

#include <limits>

#include "character/animation/soldier_support.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

class FamilyWeapon : public ISoldierWeapon {
 public:
  explicit FamilyWeapon(int id) : id_(id) {}
  int weaponAnimationID() const override { return id_; }

 private:
  int id_;
};

// The test controller's layers: 0 Base, 1 SwitchingWeapon, 2 Reloading, 3 ThrowingGrenade,
// 4 BaseSynced; the Reloading layer plays the part of a weapon family here.
struct LayerRig {
  engine::testing::Driver driver;
  testing_support::Soldier soldier = testing_support::MakeSoldier();
  WeaponLayerHandler* handler = nullptr;

  explicit LayerRig(const char* syncLayer = "Base Layer") {
    auto* go = engine::GameObject::Create("Layers");
    go->SetActive(false);
    handler = go->AddComponent<WeaponLayerHandler>();
    handler->animator = soldier.animator;
    WeaponLayer rifle;
    rifle.layerName = "Reloading";
    rifle.syncLayerName = syncLayer;
    rifle.weaponAnimationIDs = {3, 4};
    WeaponLayer missing;
    missing.layerName = "NoSuchLayer";
    missing.weaponAnimationIDs = {3};
    handler->weaponLayers = {rifle, missing};
    go->SetActive(true);
  }
  float weight() const { return soldier.animator->GetLayerWeight(2); }
};

TEST(WeaponLayers, FadeAtTheirRateTowardsTheWeaponsFamily) {
  LayerRig rig;
  FamilyWeapon rifle(4), pistol(7);
  const float inf = std::numeric_limits<float>::infinity();
  struct Step {
    const ISoldierWeapon* weapon;
    float dt;
    float raw;
  } steps[] = {
      {&rifle, inf, 1},      // set-up: a jump to the target
      {&pistol, 0.05f, 0.5f},  // another family: back at 10 per second
      {&pistol, 0.05f, 0},
      {&rifle, 0.05f, 0.5f},
      {&rifle, 0.05f, 1},
      {&rifle, 0.05f, 1},      // never past the target
      {nullptr, 0.02f, 0.8f},  // no weapon fades out too
      {nullptr, -1, 0.8f},     // a negative step changes nothing
      {nullptr, inf, 0},
  };
  ASSERT_TRUE(rig.handler->initialized());
  EXPECT_EQ(rig.handler->weaponLayers[1].layerIndex(), -1);
  for (const Step& s : steps) {
    rig.handler->UpdateLayer(s.weapon, s.dt);
    EXPECT_NEAR(rig.handler->weaponLayers[0].rawWeight(), s.raw, 1e-5f);
    EXPECT_NEAR(rig.weight(), s.raw, 1e-5f) << "the base layer counts as weight 1";
  }
}

TEST(WeaponLayers, ScaledByTheLayerTheyFollow) {
  struct Case {
    const char* syncLayer;
    float syncWeight;
    float weight;
  } cases[] = {
      {"BaseSynced", 0.5f, 0.5f},       // index 4 at half weight
      {"BaseSynced", 0, 0},
      {"", 0.5f, 1},                    // none: 1
      {"NoSuchLayer", 0.5f, 1},         // missing: 1
  };
  for (const Case& c : cases) {
    LayerRig rig(c.syncLayer);
    rig.soldier.animator->SetLayerWeight(4, c.syncWeight);
    FamilyWeapon rifle(3);
    rig.handler->UpdateLayer(&rifle, std::numeric_limits<float>::infinity());
    EXPECT_NEAR(rig.weight(), c.weight, 1e-5f) << c.syncLayer << " at " << c.syncWeight;
  }
}

TEST(AnimatorLayerOptimizer, OffWhileFullyInItsRestingStatesOnOtherwise) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Soldier");
  go->SetActive(false);
  auto* a = go->AddComponent<engine::Animator>();
  a->SetController(testing_support::SoldierController());
  auto* optimizer = go->AddComponent<AnimatorLayerOptimizer>();
  LayerDisablingInfo info;
  info.layerIndex = 2;
  info.disableStates = testing_support::Set({"Reloading.Empty"});
  LayerDisablingInfo outside;
  outside.layerIndex = 42;  // no such layer: skipped
  optimizer->layerDisablingInfos = {info, outside};
  go->SetActive(true);
  a->SetEnabled(false);
  a->Update(0);

  optimizer->Optimize();
  EXPECT_EQ(a->GetLayerWeight(2), 0) << "resting in Empty";
  a->SetTrigger("Reload");
  a->Update(0.01f);  // 0.1 s fade into the reload begins
  ASSERT_TRUE(a->IsInTransition(2));
  optimizer->Optimize();
  EXPECT_EQ(a->GetLayerWeight(2), 1) << "on at once as it leaves the resting state";
  a->Update(0.5f);
  optimizer->Optimize();
  EXPECT_EQ(a->GetLayerWeight(2), 1);
  a->Update(0.55f);  // the reload ends and fades back to its resting state
  a->Update(0.2f);
  optimizer->Optimize();
  EXPECT_EQ(a->GetLayerWeight(2), 0);
}

}  // namespace
}  // namespace Korvane
