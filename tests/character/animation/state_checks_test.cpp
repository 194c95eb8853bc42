// The soldier's animation questions and the gates built on them.

#include <gtest/gtest.h>

#include "character/animation/animator_state_check.h"
#include "character/animation/soldier_support.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using testing_support::MakeSoldier;
using testing_support::Pose;
using testing_support::Set;

// Fills the sets that the questions look up by path and calls Setup last, once they are complete.
// CoverIdle is in both the covering and the left-covering set, so one pose answers both questions.
// The three edge-aim states form one set, so going into, holding and leaving the aim count alike.
CharacterAnimatorStateCheck MakeCheck(engine::Animator* animator) {
  CharacterAnimatorStateCheck check;
  check.coveringStates = Set({"Base.CoverIdle"});
  check.coverEdgeAimingStates = Set({"Base.GoingToCoverEdgeAim", "Base.CoverEdgeAim", "Base.ExitingCoverEdgeAim"});
  check.crouchCoverAimingUpStates = Set({"Base.CrouchCoverAimUp"});
  check.leftCoveringStates = Set({"Base.CoverIdle"});
  check.animationImportantStates = Set({"Base.Vault"});
  check.Setup(animator);
  return check;
}

TEST(CharacterAnimatorStateCheck, QuestionsAndTheirWeights) {
  using Question = bool (CharacterAnimatorStateCheck::*)(float&);
  // The questions are overloaded, with and without a weight. The Question type picks the overload
  // that takes a float reference, so a row can name the method without a cast.
  struct Case {
    const char* name;
    int layer;
    const char* from;
    const char* to;
    float t;
    Question question;
    bool result;
    float weight;
  } cases[] = {
      {"reloading halfway out", 2, "Reload", "Empty", 0.5f, &CharacterAnimatorStateCheck::Reloading, true, 0.5f},
      {"not reloading", 2, "Empty", nullptr, 0, &CharacterAnimatorStateCheck::Reloading, false, 0},
      {"no weapon switch", 1, "Empty", nullptr, 0, &CharacterAnimatorStateCheck::SwitchingWeapon, false, 1},
      {"holster alone", 1, "Holster", nullptr, 0, &CharacterAnimatorStateCheck::SwitchingWeapon, true, 0},
      {"into holster", 1, "Empty", "Holster", 0.3f, &CharacterAnimatorStateCheck::SwitchingWeapon, true, 0.7f},
      {"holster to equip", 1, "Holster", "Equip", 0.3f, &CharacterAnimatorStateCheck::SwitchingWeapon, true, 0},
      {"holster to nothing", 1, "Holster", "Empty", 0.3f, &CharacterAnimatorStateCheck::SwitchingWeapon, true, 0.3f},
      {"into equip", 1, "Empty", "Equip", 0.3f, &CharacterAnimatorStateCheck::SwitchingWeapon, true, 0},
      {"equip to nothing", 1, "Equip", "Empty", 0.3f, &CharacterAnimatorStateCheck::SwitchingWeapon, true, 0.3f},
      {"melee", 1, "Empty", "Melee", 0.4f, &CharacterAnimatorStateCheck::MeleeAttacking, true, 0.4f},
      {"cover into locomotion", 0, "CoverIdle", "Locomotion", 0.4f, &CharacterAnimatorStateCheck::ExitingCover, true, 0.4f},
      {"exiting-cover tag", 0, "ExitingCover", nullptr, 0, &CharacterAnimatorStateCheck::ExitingCover, true, 1},
      {"cover into sprint is no exit", 0, "CoverIdle", "Sprint", 0.4f, &CharacterAnimatorStateCheck::ExitingCover, false, 0},
      {"grenade layer", 3, "Empty", "Throw", 0.25f, &CharacterAnimatorStateCheck::ThrowingGrenade, true, 0.25f},
      {"throw from cover", 0, "ThrowFromCover", nullptr, 0, &CharacterAnimatorStateCheck::ThrowingGrenade, true, 1},
      {"covering facing left", 0, "CoverIdle", "Locomotion", 0.25f, &CharacterAnimatorStateCheck::IsCoveringFacingLeft, true, 0.75f},
      {"covering set", 0, "Locomotion", "CoverIdle", 0.25f, &CharacterAnimatorStateCheck::Covering, true, 0.25f},
      {"locomotion tag", 0, "Locomotion", "Sprint", 0.25f, &CharacterAnimatorStateCheck::InLocomotion, true, 0.75f},
      {"cover-edge set", 0, "CoverEdgeAim", nullptr, 0, &CharacterAnimatorStateCheck::CoverEdgeAiming, true, 1},
  };
  // A new driver and soldier per row keep triggers, layer times and poses from one row out of the
  // next.
  for (const Case& c : cases) {
    engine::testing::Driver d;
    auto soldier = MakeSoldier();
    CharacterAnimatorStateCheck check = MakeCheck(soldier.animator);
    Pose(soldier.animator, c.layer, c.from, c.to, c.t);
    // The expected weights lie between 0 and 1, so starting at -1 exposes a question that returns
    // without writing its weight, even where the answer is false.
    float w = -1;
    EXPECT_EQ((check.*c.question)(w), c.result) << c.name;
    EXPECT_NEAR(w, c.weight, 1e-4f) << c.name;
  }
}

// Covers the overloads without a weight, and what happens once a fade has run out.
TEST(CharacterAnimatorStateCheck, ImportantStatesAndTheEndOfAReload) {
  engine::testing::Driver d;
  auto soldier = MakeSoldier();
  engine::Animator* a = soldier.animator;
  CharacterAnimatorStateCheck check = MakeCheck(a);
  // Nothing has been posed yet, so the soldier is in the default state Locomotion, which is not in
  // the important set.
  EXPECT_FALSE(check.InAnimationImportantState());
  Pose(a, 0, "Locomotion", "Vault", 0.2f);
  EXPECT_TRUE(check.InAnimationImportantState()) << "the next state counts during a transition";
  Pose(a, 2, "Reload", "Empty", 0.5f);
  EXPECT_TRUE(check.Reloading());
  // The one-second fade stood at 0.5, and 0.6 more takes it past its end, so the layer is in Empty
  // alone and the reload is over.
  a->Update(0.6f);
  EXPECT_FALSE(check.Reloading()) << "at the next state's full weight";
  float w = 0;
  // An index of -1 stands for a layer the controller does not have; asking about a tag there has
  // to answer false and not index into the layers.
  EXPECT_FALSE(check.CheckTag(-1, 0, w));
}

// Runs the same twelve permissions against five poses, so a change to one gate shows which
// situations it affects. The cover rows show how fine the rules are: standing in cover allows a
// vault, a climb and a grenade, but 0.3 into a fade from CoverIdle to Sprint these are refused,
// while switching, reloading and cover aim stay allowed.
TEST(CharacterAnimatorStateCheck, Gates) {
  struct Gates {
    // The rows fill these flags by position, so a new gate goes at the end or every row has to be
    // reordered. `melee` is checked against CanMeleeAttack(false) and `meleeCombo` against
    // CanMeleeAttack(true); the two differ while an attack is playing, where only the second is
    // allowed.
    bool throwGrenade, sprint, melee, meleeCombo, vault, climb, evade, skill, enterCover, switchWeapon, reload, coverAim;
  };
  struct Case {
    const char* name;
    int layer;
    const char* from;
    const char* to;
    float t;
    Gates gates;
  } cases[] = {
      {"in locomotion", 0, "Locomotion", nullptr, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"in cover", 0, "CoverIdle", nullptr, 0, {1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1}},
      {"leaving cover by a transition", 0, "CoverIdle", "Sprint", 0.3f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
      {"reloading", 2, "Reload", nullptr, 0, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
      {"melee attacking", 1, "Melee", nullptr, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}},
  };
  // The soldier is rebuilt per row because the layers a row does not pose must be in their default
  // states: the reloading row counts on Base being in Locomotion, which is why cover aim is
  // refused there.
  for (const Case& c : cases) {
    engine::testing::Driver d;
    auto soldier = MakeSoldier();
    CharacterAnimatorStateCheck check = MakeCheck(soldier.animator);
    Pose(soldier.animator, c.layer, c.from, c.to, c.t);
    const Gates& g = c.gates;
    EXPECT_EQ(check.CanThrowGrenade(), g.throwGrenade) << c.name;
    EXPECT_EQ(check.CanSprint(), g.sprint) << c.name;
    EXPECT_EQ(check.CanMeleeAttack(false), g.melee) << c.name;
    EXPECT_EQ(check.CanMeleeAttack(true), g.meleeCombo) << c.name;
    EXPECT_EQ(check.CanVault(), g.vault) << c.name;
    EXPECT_EQ(check.CanClimb(), g.climb) << c.name;
    EXPECT_EQ(check.CanEvade(), g.evade) << c.name;
    EXPECT_EQ(check.CanUseSkill(), g.skill) << c.name;
    EXPECT_EQ(check.CanEnterCover(), g.enterCover) << c.name;
    EXPECT_EQ(check.CanSwitchWeapon(), g.switchWeapon) << c.name;
    EXPECT_EQ(check.CanReload(), g.reload) << c.name;
    EXPECT_EQ(check.CanCoverAim(), g.coverAim) << c.name;
  }
}

// A controller may lack the optional layers. The questions about them must then answer no, and the
// gates built on those questions must stay open.
TEST(CharacterAnimatorStateCheck, WithoutAReloadingLayerReloadingNeverBlocks) {
  engine::testing::Driver d;
  // The state "Run" is tagged "Reload" on purpose, to show that a matching tag on the wrong layer
  // does not count. The behaviour is listed because MakeSoldier expects to find one.
  auto controller = engine::AnimatorController::Load(
      R"({"layers": [{"name": "Base", "stateMachine": {"behaviours": [{"type": "Korvane.AnimatorInfoManager"}],
          "states": [{"name": "Run", "tag": "Reload"}, {"name": "Walk", "tag": "Locomotion"}]}}]})",
      "bare.json");
  auto soldier = MakeSoldier(controller.asset);
  CharacterAnimatorStateCheck check = MakeCheck(soldier.animator);
  // Setup leaves -1 for a layer it cannot find by name, and the expectations below follow from
  // that value.
  EXPECT_EQ(check.reloadingLayerIndex, -1);
  Pose(soldier.animator, 0, "Run");
  float w = -1;
  EXPECT_FALSE(check.Reloading(w)) << "a Reload tag on layer 0 is not a reload";
  // The weight is written as 0 even though there is no layer to read, so callers may use it
  // without looking at the answer first.
  EXPECT_FLOAT_EQ(w, 0);
  EXPECT_TRUE(check.CanSprint());
  EXPECT_TRUE(check.CanReload());
  EXPECT_FALSE(check.SwitchingWeapon()) << "no switching layer";
  EXPECT_FALSE(check.MeleeAttacking());
}

}  // namespace
}  // namespace Korvane
