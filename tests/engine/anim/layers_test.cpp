// Layers: layer 0's weight, lookups by name, synced layers, sub-machines and entry.

#include <gtest/gtest.h>

#include "engine/anim/anim_test_support.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::LoadController;
using anim_testing::MakeAnimator;

// Loads controllers with several layers and checks how layers, synced layers and sub-machines
// resolve states, weights and motions. The first three tests share this document and load it anew
// for each animator, so changed weights and parameters stay within one animator. The synced-layer
// tests build theirs from a function instead, because the motion of the second layer varies.
// States are driven on the source layer and read back on the layer synced to it, with paths that
// begin with the source layer's name.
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
    // Setting a weight of 2 reads back as 1, so values are clamped. Layer 0 reads 1 whatever is
    // set, even 0. Indices outside the three layers, 7 and -1, are accepted without effect and
    // read 0.
    int layer;
    float set;
    float expected;
  } cases[] = {{0, 0.3f, 1}, {0, 0, 1}, {1, 0.3f, 0.3f}, {1, 2, 1}, {2, 0.5f, 0.5f}, {7, 0.5f, 0}, {-1, 0.5f, 0}};
  // Has to come before the loop, which overwrites the 0.25 given in the document.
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
  // The cross-fade was requested on layer 1 only, yet layer 2 must report the same states and
  // progress, 0.2 s of 0.5 s = 0.4. The hashes use "Weapon." for both, since a synced layer has no
  // state paths under its own name.
  for (int layer : {1, 2}) {
    EXPECT_TRUE(a->IsInTransition(layer)) << layer;
    EXPECT_EQ(a->GetCurrentStateSnapshot(layer).fullPathHash, StringHash("Weapon.Hold")) << layer;
    EXPECT_EQ(a->GetNextStateSnapshot(layer).fullPathHash, StringHash("Weapon.Reload")) << layer;
    EXPECT_NEAR(a->GetTransitionSnapshot(layer).normalizedTime, 0.4f, 1e-4f) << layer;
  }
  EXPECT_FLOAT_EQ(a->GetLayerWeight(2), 0.75f);
  EXPECT_TRUE(a->HasState(2, StringHash("Weapon.Reload")));
  // Layer 2 looks states up in layer 1, its source, so a state of layer 0 is unknown to it.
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
    // The transition into Cover has duration 0, so one update is enough to be inside. With Low
    // true the entry transition picks Crouch; otherwise no entry condition holds and the default
    // state High is used.
    a->Update(0.1f);
    const StateSnapshot s = a->GetCurrentStateSnapshot(0);
    EXPECT_EQ(s.fullPathHash, StringHash(c.expected)) << c.expected;
    // High and Crouch carry the same tag, so only the path hash tells which of them was entered.
    EXPECT_EQ(s.tagHash, StringHash("CoverIdle"));
    EXPECT_TRUE(a->HasState(0, StringHash(c.expected)));
  }
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kLayers));
  a->SetTrigger("Enter");
  a->Update(0.1f);
  // High's exit and Idle's way into Cover wait on the same trigger. Ending in Idle therefore also
  // shows that one setting of Enter drives a single transition and does not bounce the animator
  // straight back.
  a->SetTrigger("Enter");
  a->Update(0.1f);
  EXPECT_EQ(a->GetCurrentStateSnapshot(0).fullPathHash, StringHash("Base.Idle")) << "exit leads to the layer's entry";
  EXPECT_EQ(a->GetCurrentStateSnapshot(0).shortNameHash, StringHash("Idle"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Rifle follows Base's states; in Move it plays its own motion (a clip, or a tree over X),
// elsewhere Base's. Hips: 0 in "zero", 1 in "one".
std::string RifleController(const std::string& ownMotion) {
  // The argument is pasted in as raw JSON, so a clip name has to bring its own quotes, as in
  // R"("one")", while a blend tree is passed as an object.
  return R"({
  "clips": [{"name": "zero", "length": 1, "loop": true, "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}]}]},
            {"name": "one", "length": 1, "loop": true, "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 1, 0]}]}]}],
  "parameters": [{"name": "X", "type": "Float", "default": 0.25}],
  "layers": [
    {"name": "Base", "stateMachine": {"states": [{"name": "Move", "motion": "zero"}, {"name": "Other", "motion": "zero"}]}},
    {"name": "Rifle", "syncedLayerIndex": 0, "motions": [{"state": "Move", "motion": )" + ownMotion + "}]}]}";
}

// Base plays "zero" in both states, so the height of the hips is the upper layer's share alone. At
// weight 0.5 clip "one" gives 0.5 * 1 = 0.5. In the tree, X defaults to 0.25 between thresholds 0
// and 1, giving 0.25. In Other the layer falls back to Base's "zero", so even full weight gives 0.
TEST(AnimatorSyncedLayer, PlaysItsOwnMotionForTheStatesItNames) {
  const std::string tree = R"({"blendTree": {"parameter": "X", "children": [{"motion": "zero", "threshold": 0}, {"motion": "one", "threshold": 1}]}})";
  struct Case {
    const char* name;
    std::string motion;
    const char* state;
    float weight;
    float hips;
  } cases[] = {
      {"its own clip", R"("one")", "Move", 1, 1},
      {"its own clip at half weight", R"("one")", "Move", 0.5f, 0.5f},
      {"its own blend tree", tree, "Move", 1, 0.25f},
      {"a state it names no motion for", R"("one")", "Other", 1, 0},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = anim_testing::MakeAnimator(anim_testing::LoadController(RifleController(c.motion)), true);
    a->SetLayerWeight(1, c.weight);
    a->Play(c.state, 0, 0);
    a->Update(0.1f);
    EXPECT_TRUE(a->GetCurrentStateSnapshot(1).IsName(c.state)) << c.name;
    EXPECT_NEAR(a->GetBoneTransform(HumanBodyBones::Hips)->localPosition().y, c.hips, 1e-4f) << c.name;
  }
}

// The first text is made by swapping the 15 characters of "state": "Move" for a name of the same
// length; that key occurs once, in the motions list. The error says 'Base.Nope' because the name
// is looked up in the source layer. An empty motions list on an ordinary layer is refused too.
TEST(AnimatorSyncedLayer, RefusesMotionsForUnknownStatesOrOnOtherLayers) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {RifleController(R"("one")").replace(RifleController(R"("one")").find(R"("state": "Move")"), 15, R"("state": "Nope")"),
       "m.json: layers[1].motions[0].state: unknown state 'Base.Nope'"},
      {RifleController(R"("two")"), "m.json: layers[1].motions[0].motion: unknown clip 'two'"},
      {R"({"layers": [{"name": "Base", "motions": [], "stateMachine": {"states": [{"name": "A"}]}}]})",
       "m.json: layers[0].motions: only a synced layer has motions of its own"},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    auto load = AnimatorController::Load(c.text, "m.json");
    EXPECT_EQ(load.error, c.error);
  }
}

}  // namespace
}  // namespace engine
