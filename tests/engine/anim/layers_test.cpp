// Layers: layer 0's weight, lookups by name, synced layers, sub-machines and entry.

#include <gtest/gtest.h>

#include "engine/anim/anim_test_support.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::LoadController;
using anim_testing::MakeAnimator;

constexpr const char* kLayers = R"({
  "clips": [{"name": "c", "length": 1, "loop": true}],
  "parameters": [{"name": "Low", "type": "Bool"}, {"name": "Enter", "type": "Trigger"}],
  "layers": [
    {"name": "Base", "stateMachine": {"defaultState": "Idle", "states": [
       {"name": "Idle", "motion": "c",
        "transitions": [{"destination": "Cover", "conditions": [{"parameter": "Enter", "mode": "If"}], "duration": 0}]}],
     "stateMachines": [{"name": "Cover", "defaultState": "High", "states": [
       {"name": "High", "tag": "CoverIdle", "motion": "c",
        "transitions": [{"exit": true, "conditions": [{"parameter": "Enter", "mode": "If"}], "duration": 0}]},
       {"name": "Crouch", "tag": "CoverIdle", "motion": "c"}],
       "entryTransitions": [{"destination": "Cover.Crouch", "conditions": [{"parameter": "Low", "mode": "If"}]}]}]}},
    {"name": "Weapon", "weight": 0.25, "stateMachine": {"defaultState": "Hold", "states": [
       {"name": "Hold", "motion": "c"}, {"name": "Reload", "tag": "Reload", "motion": "c"}]}},
    {"name": "WeaponSynced", "weight": 0.75, "syncedLayerIndex": 1}]
})";

TEST(AnimatorLayers, LayerZeroWeighsOneAndMissingNamesGiveMinusOne) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kLayers));
  struct Case {
    int layer;
    float set;
    float expected;
  } cases[] = {{0, 0.3f, 1}, {0, 0, 1}, {1, 0.3f, 0.3f}, {1, 2, 1}, {2, 0.5f, 0.5f}, {7, 0.5f, 0}, {-1, 0.5f, 0}};
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.25f);
  for (const Case& c : cases) {
    a->SetLayerWeight(c.layer, c.set);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(c.layer), c.expected) << c.layer << " " << c.set;
  }
  EXPECT_EQ(a->layerCount(), 3);
  EXPECT_EQ(a->GetLayerIndex("Base"), 0);
  EXPECT_EQ(a->GetLayerIndex("WeaponSynced"), 2);
  EXPECT_EQ(a->GetLayerIndex("Nope"), -1);
  EXPECT_EQ(a->GetLayerIndex(""), -1);
}

TEST(AnimatorLayers, SyncedLayerMirrorsItsSourceAndKeepsItsOwnWeight) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kLayers));
  a->Update(0.1f);
  a->CrossFadeInFixedTime("Reload", 0.5f, 1);
  a->Update(0.2f);
  for (int layer : {1, 2}) {
    EXPECT_TRUE(a->IsInTransition(layer)) << layer;
    EXPECT_EQ(a->GetCurrentStateSnapshot(layer).fullPathHash, StringHash("Weapon.Hold")) << layer;
    EXPECT_EQ(a->GetNextStateSnapshot(layer).fullPathHash, StringHash("Weapon.Reload")) << layer;
    EXPECT_NEAR(a->GetTransitionSnapshot(layer).normalizedTime, 0.4f, 1e-4f) << layer;
  }
  EXPECT_FLOAT_EQ(a->GetLayerWeight(2), 0.75f);
  EXPECT_TRUE(a->HasState(2, StringHash("Weapon.Reload")));
  EXPECT_FALSE(a->HasState(2, StringHash("Base.Idle")));
}

TEST(AnimatorLayers, SubMachinesEnterByTheirEntryTransitionsAndExitToTheLayersEntry) {
  struct Case {
    bool low;
    const char* expected;
  } cases[] = {{false, "Base.Cover.High"}, {true, "Base.Cover.Crouch"}};
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kLayers));
    a->SetBool("Low", c.low);
    a->SetTrigger("Enter");
    a->Update(0.1f);
    const StateSnapshot s = a->GetCurrentStateSnapshot(0);
    EXPECT_EQ(s.fullPathHash, StringHash(c.expected)) << c.expected;
    EXPECT_EQ(s.tagHash, StringHash("CoverIdle"));
    EXPECT_TRUE(a->HasState(0, StringHash(c.expected)));
  }
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kLayers));
  a->SetTrigger("Enter");
  a->Update(0.1f);
  a->SetTrigger("Enter");
  a->Update(0.1f);
  EXPECT_EQ(a->GetCurrentStateSnapshot(0).fullPathHash, StringHash("Base.Idle")) << "exit leads to the layer's entry";
  EXPECT_EQ(a->GetCurrentStateSnapshot(0).shortNameHash, StringHash("Idle"));
}

}  // namespace
}  // namespace engine
