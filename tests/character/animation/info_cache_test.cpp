// The animator info cache: one refresh per animator update, equal to the live animator.

#include <gtest/gtest.h>

#include "character/animation/animator_descriptions.h"
#include "character/animation/animator_info_manager.h"
#include "character/animation/hash.h"
#include "character/animation/soldier_support.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using testing_support::MakeSoldier;
using testing_support::Pose;

// Compares the animator info cache with the animator it copies from, over a long scripted run and
// call by call. The cache is a behaviour of the controller: the animator's state callbacks refresh
// it, and it raises onPostAnimatorUpdate once it has taken in an update. Other tests look up its
// stored state descriptions, its entry in the registry that maps an animator to its cache, and the
// replication descriptions built from it. ExpectSameRecords is the field-by-field comparison
// behind the scripted run.
void ExpectSameRecords(const engine::StateSnapshot& a, const engine::StateSnapshot& b, const std::string& where) {
  EXPECT_EQ(a.fullPathHash, b.fullPathHash) << where;
  EXPECT_EQ(a.tagHash, b.tagHash) << where;
  EXPECT_FLOAT_EQ(a.normalizedTime, b.normalizedTime) << where;
  EXPECT_FLOAT_EQ(a.length, b.length) << where;
}

TEST(AnimatorInfoCache, SixtyFramesASecondTheCacheEqualsTheLiveAnimator) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  engine::Animator* a = soldier.animator;
  // Counts the raises within a single frame and is set back to 0 before each step. More than one
  // would mean that listeners run twice for one animator update.
  int raises = 0;
  soldier.cache->onPostAnimatorUpdate.Subscribe([&] { ++raises; });
  AnimatorStates cover;
  // The set spans two animator layers, so the weights compared below cover a single layer as well
  // as the set as a whole. OnBeforeSerialize derives the layer names from these paths and Init
  // readies the set for lookups; both are called by hand because nothing loads this set.
  cover.fullPaths = {"Base.GoingToCover", "Base.CoverIdle", "Reloading.Reload"};
  cover.OnBeforeSerialize();
  cover.Init();
  struct Cue {
    int frame;
    void (*act)(engine::Animator*);
  } cues[] = {
      {10, [](engine::Animator* x) { x->SetFloat(Hash::moveMagnitudeFloat, 0.5f); }},
      {30, [](engine::Animator* x) { x->SetBool(Hash::sprintBool, true); }},
      {60, [](engine::Animator* x) { x->SetBool(Hash::sprintBool, false); }},
      {90, [](engine::Animator* x) { x->SetTrigger(Hash::coverLTrigger); }},
      {160, [](engine::Animator* x) { x->SetTrigger(Hash::reloadTrigger); }},
      {200, [](engine::Animator* x) { x->SetTrigger(Hash::exitCoverTrigger); }},
      {240, [](engine::Animator* x) { x->SetTrigger(Hash::switchWeaponTrigger); }},
      {300, [](engine::Animator* x) { x->SetTrigger(Hash::throwGrenadeTrigger); }},
      {360, [](engine::Animator* x) { x->SetTrigger(Hash::vaultTrigger); }},
      {450, [](engine::Animator* x) { x->SetTrigger(Hash::meleeAttackTrigger); }},
  };
  int framesInTransition = 0, framesCovered = 0;
  for (int frame = 0; frame < 540; ++frame) {
    // A cue acts before the step of its frame, so its effect falls inside the update that is then
    // compared. At 60 frames a second the run lasts 9 seconds, with the cover trigger at 1.5.
    for (const Cue& c : cues)
      if (c.frame == frame) c.act(a);
    raises = 0;
    d.Step(1.0 / 60);
    EXPECT_EQ(raises, 1) << "frame " << frame;
    // Stops the test on a mismatch, because the loop below uses the animator's layer count to
    // index the cache.
    ASSERT_EQ(soldier.cache->layerCount(), a->layerCount());
    for (int layer = 0; layer < a->layerCount(); ++layer) {
      const std::string where = "frame " + std::to_string(frame) + " layer " + std::to_string(layer);
      EXPECT_EQ(soldier.cache->IsInTransition(layer), a->IsInTransition(layer)) << where;
      EXPECT_FLOAT_EQ(soldier.cache->GetLayerWeight(layer), a->GetLayerWeight(layer)) << where;
      ExpectSameRecords(soldier.cache->GetCurrentStateSnapshot(layer), a->GetCurrentStateSnapshot(layer), where);
      ExpectSameRecords(soldier.cache->GetNextStateSnapshot(layer), a->GetNextStateSnapshot(layer), where);
      EXPECT_FLOAT_EQ(soldier.cache->GetTransitionSnapshot(layer).normalizedTime,
                      a->GetTransitionSnapshot(layer).normalizedTime) << where;
      EXPECT_FLOAT_EQ(cover.GetWeight(*soldier.cache, layer), cover.GetWeight(*a, layer)) << where;
    }
    EXPECT_FLOAT_EQ(cover.GetWeight(*soldier.cache, true), cover.GetWeight(*a, true)) << frame;
    // These two counters guard against an empty success: cache and animator would also agree if
    // the cues did nothing and the soldier just stood there.
    framesInTransition += a->IsInTransition(0);
    framesCovered += cover.GetWeight(*soldier.cache, 0) > 0.99f;
  }
  EXPECT_GT(framesInTransition, 20) << "the run crosses many transitions";
  EXPECT_GT(framesCovered, 20) << "the run takes cover";
}

TEST(AnimatorInfoCache, RefreshesOnLayerZeroEntryAndOnTheCurrentStatesUpdateOnly) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  engine::Animator* a = soldier.animator;
  // A cache the animator does not call: its callbacks are driven by hand.
  AnimatorInfoManager manual;
  // It borrows the state tables of the soldier's own cache, as Initialize gets only the animator
  // from the test.
  manual.animatorLayerInfos = soldier.cache->animatorLayerInfos;
  manual.Initialize(*a);
  int raises = 0;
  manual.onPostAnimatorUpdate.Subscribe([&] { ++raises; });
  // Posed after Initialize, so the manual cache knows nothing of this transition until one of the
  // callbacks refreshes it.
  Pose(a, 0, "Locomotion", "Sprint", 0.25f);
  const engine::StateSnapshot current = a->GetCurrentStateSnapshot(0), next = a->GetNextStateSnapshot(0);
  // During a transition the animator updates both the current and the next state, on each layer.
  // Only the current state's update on layer 0 counts, which is what keeps it to one raise per
  // animator update. Entering a state on layer 0 refreshes the data early but does not raise,
  // since the update itself is still to come.
  struct Step {
    const char* name;
    void (*call)(AnimatorInfoManager&, engine::Animator&, const engine::StateSnapshot&, const engine::StateSnapshot&);
    bool refreshed;
    int raises;
  } steps[] = {
      {"entered, another layer", [](AnimatorInfoManager& m, engine::Animator& x, const auto& c, const auto&) { m.OnStateEnter(x, c, 1); }, false, 0},
      {"updated, the next state", [](AnimatorInfoManager& m, engine::Animator& x, const auto&, const auto& n) { m.OnStateUpdate(x, n, 0); }, false, 0},
      {"updated, another layer", [](AnimatorInfoManager& m, engine::Animator& x, const auto& c, const auto&) { m.OnStateUpdate(x, c, 2); }, false, 0},
      {"entered, layer 0", [](AnimatorInfoManager& m, engine::Animator& x, const auto&, const auto& n) { m.OnStateEnter(x, n, 0); }, true, 0},
      {"updated, the current state", [](AnimatorInfoManager& m, engine::Animator& x, const auto& c, const auto&) { m.OnStateUpdate(x, c, 0); }, true, 1},
  };
  for (const Step& s : steps) {
    manual.Initialize(*a);      // a second Initialize changes nothing
    raises = 0;
    // Read just before the call, so a callback that should be ignored is checked for leaving the
    // cached value as it was.
    const bool wasInTransition = manual.IsInTransition(0);
    s.call(manual, *a, current, next);
    EXPECT_EQ(raises, s.raises) << s.name;
    if (s.refreshed) {
      EXPECT_TRUE(manual.IsInTransition(0)) << s.name;
      EXPECT_EQ(manual.GetNextStateSnapshot(0).fullPathHash, next.fullPathHash) << s.name;
    } else {
      EXPECT_EQ(manual.IsInTransition(0), wasInTransition) << s.name;
    }
  }
}

TEST(AnimatorInfoCache, SyncLayersStateDescriptionsAndLiveStateTests) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  AnimatorInfoManager& cache = *soldier.cache;
  struct SyncCase {
    int layer;
    bool sync;
  } syncCases[] = {{-1, false}, {0, false}, {3, false}, {4, true}, {5, false}};
  // An index of -1 is answered with false and does not fail, so callers may pass the result of a
  // failed layer search.
  for (const SyncCase& c : syncCases) EXPECT_EQ(cache.IsSyncLayer(c.layer), c.sync) << c.layer;

  DetailedAnimatorStateInfo info;
  ASSERT_TRUE(cache.GetAnimatorStateInfo(0, engine::StringHash("Base.CoverIdle"), info));
  EXPECT_EQ(info.tagHash, Hash::coverIdleTag);
  EXPECT_EQ(info.parentStateMachineFullPath, "Base");
  EXPECT_FLOAT_EQ(info.averageDuration, 1);
  ASSERT_EQ(info.animatorStateTransitionInfos.size(), 2u);
  EXPECT_EQ(info.animatorStateTransitionInfos[0].destinationStateFullPathHash, engine::StringHash("Base.Locomotion"));
  EXPECT_EQ(info.animatorStateTransitionInfos[0].destinationStateTagHash, Hash::locomotionTag);
  EXPECT_FLOAT_EQ(info.animatorStateTransitionInfos[0].duration, 0.25f);
  ASSERT_TRUE(cache.GetAnimatorStateInfo(0, engine::StringHash("Base.Locomotion"), info));
  EXPECT_FLOAT_EQ(info.averageDuration, 0.9f) << "a blend tree's average child length";
  EXPECT_FALSE(cache.GetAnimatorStateInfo(0, engine::StringHash("Base.Nope"), info));
  // `info` still held Locomotion from the lookup before. A failed lookup clears it, so no caller
  // can mistake old data for an answer.
  EXPECT_TRUE(info.fullPath.empty() && info.animatorStateTransitionInfos.empty());
  // The same hash was found on layer 0 above: a state is looked up within its own layer only.
  EXPECT_FALSE(cache.GetAnimatorStateInfo(1, engine::StringHash("Base.CoverIdle"), info)) << "another layer";
  DetailedAnimatorStateMachineInfo machine;
  EXPECT_TRUE(cache.GetAnimatorStateMachineInfo(2, engine::StringHash("Reloading"), machine));
  EXPECT_FALSE(cache.GetAnimatorStateMachineInfo(9, engine::StringHash("Reloading"), machine));

  engine::Animator* a = soldier.animator;
  const AnimatorState from("Base.Locomotion"), to("Base.Sprint"), other("Base.Vault");
  struct Case {
    const char* to;
    const AnimatorState* asked;
    bool in;
    float weight;
  } cases[] = {{"Sprint", &from, true, 0.75f}, {"Sprint", &to, true, 0.25f}, {"Sprint", &other, false, 0},
               {"Locomotion", &from, true, 1}};
  for (const Case& c : cases) {
    Pose(a, 0, "Locomotion", c.to, 0.25f);
    float w = -1;
    EXPECT_EQ(AnimatorExtensions::IsInState(*a, 0, *c.asked, w), c.in) << c.asked->fullPath();
    EXPECT_NEAR(w, c.weight, 1e-4f) << c.asked->fullPath() << " to " << c.to;
    // CheckTag writes its own weight into w, so it has to come after the check of the IsInState
    // weight.
    EXPECT_EQ(AnimatorExtensions::CheckTag(*a, 0, Hash::sprintTag, w), std::string(c.to) == "Sprint");
  }
}

TEST(AnimatorInfoCache, RegistryIsEmptiedAtSceneUnloadAndRefilledOnLookup) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  engine::Animator* a = soldier.animator;
  EXPECT_EQ(AnimatorExtensionForAnimatorInfoManager::GetAnimatorInfoManager(a), soldier.cache);
  EXPECT_TRUE(AnimatorExtensionForAnimatorInfoManager::IsRegistered(a));
  // The soldier is not in this scene: unloading any scene empties the whole registry, so
  // registration must not be taken as lasting.
  d.world().CreateScene("Extra");
  engine::SceneManager::UnloadScene("Extra");
  d.Step();  // scene changes take effect at the end of the frame
  EXPECT_FALSE(AnimatorExtensionForAnimatorInfoManager::IsRegistered(a));
  auto again = AnimatorExtensionForAnimatorInfoManager::GetAnimatorInfoManager(a);
  // Emptying the registry drops only the entry. The lookup finds the same cache on the animator
  // and registers it again, with its tables intact.
  EXPECT_EQ(again, soldier.cache);
  EXPECT_TRUE(again->initialized());
  DetailedAnimatorStateInfo info;
  EXPECT_TRUE(again->GetAnimatorStateInfo(0, engine::StringHash("Base.Vault"), info)) << "keeps its tables";

  // A reset gives the animator a new cache: the destroyed one is replaced on lookup.
  a->Rebind();
  // soldier.cache still points to the old object after the reset, so code that keeps a cache
  // across a Rebind has to look it up again.
  EXPECT_TRUE(soldier.cache->destroyed());
  auto replaced = AnimatorExtensionForAnimatorInfoManager::GetAnimatorInfoManager(a);
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, soldier.cache);
  EXPECT_TRUE(replaced->initialized());

  EXPECT_EQ(AnimatorExtensionForAnimatorInfoManager::GetAnimatorInfoManager(nullptr), nullptr);
  auto* bare = engine::GameObject::Create("Bare")->AddComponent<engine::Animator>();
  EXPECT_EQ(AnimatorExtensionForAnimatorInfoManager::GetAnimatorInfoManager(bare), nullptr);
  // An animator without a cache gives null and leaves no entry behind, so a failed lookup is not
  // remembered.
  EXPECT_FALSE(AnimatorExtensionForAnimatorInfoManager::IsRegistered(bare));
}

}  // namespace
TEST(AnimatorDescriptionsForReplication, AnAnimatorIsDescribedFromItsInfoCache) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  // Puts the lookup function in place that `find` refers to below; replication reaches the cache
  // through it without knowing the cache's type.
  InstallAnimatorDescriptions();
  const auto& find = QeSynchronization::AnimatorDescriptions::Current().find;
  ASSERT_TRUE(find);
  const auto description = find(soldier.animator);
  ASSERT_NE(description, nullptr);
  DetailedAnimatorStateInfo cached;
  // The cache's own record serves as the expected value, so the description is checked for passing
  // on the same hash, duration and number of transitions.
  ASSERT_TRUE(soldier.cache->GetAnimatorStateInfo(0, engine::StringHash("Base.Vault"), cached));
  QeSynchronization::AnimatorStateDescription state;
  ASSERT_TRUE(description->GetState(0, engine::StringHash("Base.Vault"), state));
  EXPECT_EQ(state.fullPathHash, cached.fullPathHash);
  EXPECT_FLOAT_EQ(state.averageDuration, cached.averageDuration);
  EXPECT_EQ(state.transitions.size(), cached.animatorStateTransitionInfos.size());
  EXPECT_FALSE(description->GetState(0, engine::StringHash("Base.Nowhere"), state));
  // A layer far out of range is answered with false, just like an unknown state.
  EXPECT_FALSE(description->GetState(99, engine::StringHash("Base.Vault"), state));
  auto* bare = engine::GameObject::Create("Bare")->AddComponent<engine::Animator>();
  EXPECT_EQ(find(bare), nullptr) << "no cache, no description";
}

}  // namespace Korvane
