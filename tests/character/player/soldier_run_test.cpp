// Ten seconds of a soldier at 60 frames a second: a commander takes actions through the
// action manager when the state checks allow them, while the group blender follows the
// animator through the cache.

#include <gtest/gtest.h>

#include <string>

#include "character/animation/animator_state_check.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/hash.h"
#include "character/animation/soldier_support.h"
#include "character/player/action_manager.h"
#include "character/player/soldier_action.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

// Builds a state set in code: the paths go in first, because OnBeforeSerialize and Init then run
// on the filled list, in that order. A set returned from here is ready for weight queries.
AnimatorStates Set(std::vector<std::string> paths) {
  AnimatorStates s;
  s.fullPaths = std::move(paths);
  s.OnBeforeSerialize();
  s.Init();
  return s;
}

// Fills just the three fields that the frame loop compares; the rest of the setting keeps its
// defaults.
CharacterStateGroupSetting Turning(int canRotate, float rotateSpeed, float aimWeight) {
  CharacterStateGroupSetting s;
  s.characterBasicControl.canRotate = canRotate;
  s.characterBasicControl.rotateSpeed = rotateSpeed;
  s.characterBasicControl.aimWeight = aimWeight;
  return s;
}

// Binds an action to an animator trigger, with the trigger itself as the record of whether the
// action is being taken: it counts as pending for as long as GetBool reads true. The lambdas copy
// the raw animator pointer, so the animator must outlive any use of the manager.
void RegisterTrigger(ActionManager& m, engine::Animator* a, SoldierAction id, int32_t trigger) {
  m.Register(
      static_cast<int>(id), [a, trigger] { a->SetTrigger(trigger); }, [a, trigger] { a->ResetTrigger(trigger); },
      [a, trigger] { return a->GetBool(trigger); });
}

TEST(SoldierRun, ActionsGatesAndBlendingFollowTheAnimatorFrameByFrame) {
  engine::testing::Driver d;
  auto soldier = testing_support::MakeSoldier();
  engine::Animator* a = soldier.animator;

  CharacterAnimatorStateCheck check;
  // The same two paths make up the blender's cover group below, so the gates and the blend weight
  // refer to the same states.
  check.coveringStates = Set({"Base.GoingToCover", "Base.CoverIdle"});
  check.Setup(a);

  ActionManager actions;
  RegisterTrigger(actions, a, SoldierAction::CoverL, Hash::coverLTrigger);
  RegisterTrigger(actions, a, SoldierAction::ExitCover, Hash::exitCoverTrigger);
  RegisterTrigger(actions, a, SoldierAction::Vault, Hash::vaultTrigger);
  RegisterTrigger(actions, a, SoldierAction::Reload, Hash::reloadTrigger);

  engine::GameObject* blenderObject = engine::GameObject::Create("Blender");
  // Kept inactive while the fields are filled, so that activation finds the animator and the
  // groups in place.
  blenderObject->SetActive(false);
  auto* blender = blenderObject->AddComponent<CharacterStateGroupBlender>();
  blender->targetAnimator = a;
  blender->defaultGroup.groupSetting = Turning(1, 360, 0);
  Group<CharacterStateGroupSetting> cover;
  cover.animatorStateGroup.animatorStates = Set({"Base.GoingToCover", "Base.CoverIdle"});
  cover.groupSetting = Turning(0, 0, 1);
  // The vector stores a copy. The local cover stays behind as an independent source for the
  // expected values in the loop.
  blender->groups = {cover};
  blenderObject->SetActive(true);

  // Each row is tried before its frame's step, so the gate sees the animator as the previous frame
  // left it. Frames convert to time at 60 a second: the vault taken at 240 is 295 frames old at
  // 535, about 4.9 s, and 310 frames old at 550, past 5 s.
  struct Attempt {
    int frame;
    SoldierAction action;
    bool (CharacterAnimatorStateCheck::*gate)();
    bool taken;
  } attempts[] = {
      {30, SoldierAction::Reload, &CharacterAnimatorStateCheck::CanReload, true},
      {40, SoldierAction::Reload, &CharacterAnimatorStateCheck::CanReload, false},  // reloading
      {120, SoldierAction::CoverL, &CharacterAnimatorStateCheck::CanEnterCover, true},
      {240, SoldierAction::Vault, &CharacterAnimatorStateCheck::CanVault, true},    // cover keeps it pending
      {300, SoldierAction::Reload, &CharacterAnimatorStateCheck::CanReload, false},  // blocked by the vault
      {535, SoldierAction::Reload, &CharacterAnimatorStateCheck::CanReload, false},  // 4.9 s later: still
      {550, SoldierAction::Reload, &CharacterAnimatorStateCheck::CanReload, true},   // 5.15 s: stale, reset
      {600, SoldierAction::ExitCover, &CharacterAnimatorStateCheck::CanCoverAim, true},
  };
  int exitFrames = 0;
  for (int frame = 0; frame < 660; ++frame) {
    for (const Attempt& at : attempts) {
      if (at.frame != frame) continue;
      const bool allowed = (check.*at.gate)();
      // The manager is asked only if the gate allows it, so a refused gate leaves the triggers
      // untouched.
      const bool taken = allowed && actions.TakeAction(static_cast<int>(at.action));
      EXPECT_EQ(taken, at.taken) << "frame " << frame << " action " << static_cast<int>(at.action);
    }
    d.Step(1.0 / 60);
    const std::string where = "frame " + std::to_string(frame);

    // At most one registered action may be pending after any step, including the frame where the
    // stale vault gives way to the reload.
    int pending = 0;
    for (const Action& action : actions.actionList) pending += action.isBeingTaken();
    EXPECT_LE(pending, 1) << where;

    float w = 0;
    if (check.Reloading(w) && w > 0.5f) {
      EXPECT_FALSE(check.CanReload()) << where;
      EXPECT_FALSE(check.CanSprint()) << where;
    }
    // During the transition out of cover the reported weight must equal the transition's own
    // progress.
    if (check.ExitingCover(w) && a->IsInTransition(0)) {
      ++exitFrames;
      EXPECT_FLOAT_EQ(w, a->GetTransitionSnapshot(0).normalizedTime) << where;
    }

    const float coverWeight = cover.animatorStateGroup.animatorStates.GetWeight(*soldier.cache, 0);
    CharacterStateGroupSetting expected = blender->defaultGroup.groupSetting;
    // Near either end the blend snaps: above 0.985 to the cover setting, up to 0.015 to the
    // default. In between it is linear: at weight 0.25 the rotate speed is 0.75 × 360 = 270 and
    // the aim weight 0.25.
    if (coverWeight > 0.985f) expected = cover.groupSetting;
    else if (coverWeight > 0.015f)
      expected = cover.groupSetting.Multiply(coverWeight).Add(expected.Multiply(1 - coverWeight));
    const CharacterStateGroupSetting blended = blender->RefineBlendedGroupSetting(blender->CalculateBlendedGroupSetting());
    EXPECT_EQ(blended.characterBasicControl.canRotate, expected.characterBasicControl.canRotate) << where;
    EXPECT_NEAR(blended.characterBasicControl.rotateSpeed, expected.characterBasicControl.rotateSpeed, 1e-3f) << where;
    EXPECT_NEAR(blended.characterBasicControl.aimWeight, expected.characterBasicControl.aimWeight, 1e-5f) << where;
  }
  // Without this count the weight check inside the loop could pass by never running. The exit is
  // requested at frame 600, which leaves 60 frames for it.
  EXPECT_GT(exitFrames, 5) << "the soldier left cover by a transition";
  EXPECT_TRUE(check.InLocomotion());
  // 660 steps of 1/60 s make 11 s.
  EXPECT_NEAR(engine::Time::time(), 11.0f, 1e-3f);
}

}  // namespace
}  // namespace Korvane
