// What resets an animator, and how its behaviours are instanced.

#include <gtest/gtest.h>

#include "engine/anim/anim_test_support.h"
#include "engine/anim/controllers.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::kBasicController;
using anim_testing::LoadController;
using anim_testing::MakeAnimator;
using anim_testing::RecordingBehaviour;
using anim_testing::SharedRecordingBehaviour;

// Checks what survives when an animator is disabled, reactivated, rebound or given a controller,
// and which behaviour instances it owns. The tests move an animator away from its authored state,
// act on it, then compare state, parameters, layer weights, bone pose and instance identity.
// Resets show in the animator's own data at once, while bones keep their last pose until something
// evaluates again. The second controller nests machines and layers to fix the order of instances
// and callbacks, and mixes instances private to an animator with one shared through the
// controller.
constexpr const char* kPosed = R"({
  "clips": [{"name": "up", "length": 1, "loop": true, "bones": [
    {"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 1, "position": [0, 1, 0]}]}]}],
  "parameters": [{"name": "Speed", "type": "Float", "default": 0.5}],
  "layers": [{"name": "Base", "stateMachine": {"defaultState": "A", "states": [
    {"name": "A", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "A"}]},
    {"name": "Up", "motion": "up"}]}}, {"name": "Second", "weight": 0.5, "stateMachine": {"states": [{"name": "S"}]}}]
})";

// Assigning the controller the animator already has counts as a swap and resets it too. Toggling
// only the enabled flag is the one case that keeps everything.
TEST(AnimatorReset, ReactivationSwapAndRebindResetWhileDisablingKeepsThePose) {
  struct Case {
    const char* name;
    void (*act)(Animator*);
    bool reset;
  } cases[] = {
      {"object deactivated and reactivated",
       [](Animator* a) {
         a->gameObject()->SetActive(false);
         a->gameObject()->SetActive(true);
       },
       true},
      {"controller swapped", [](Animator* a) { a->SetController(a->runtimeAnimatorController()); }, true},
      {"Rebind", [](Animator* a) { a->Rebind(); }, true},
      {"enabled cleared and set", [](Animator* a) {
         a->SetEnabled(false);
         a->SetEnabled(true);
       },
       false},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kPosed), true);
    a->Play("Up");
    // State, Speed and layer weight are each moved off their authored values (A, 0.5 and 0.5), so
    // a reset of any one of them can be seen.
    a->SetFloat("Speed", 2);
    a->SetLayerWeight(1, 0.9f);
    a->Update(0.5f);
    // Held across the action to compare identity afterwards. The instance belongs to state A and
    // is found although Up is the current state.
    auto before = a->GetBehaviour<RecordingBehaviour>();
    Transform* hips = a->GetBoneTransform(HumanBodyBones::Hips);
    // Up raises the hips from 0 to 1 over 1 s, so half a second puts them at 0.5.
    ASSERT_NEAR(hips->localPosition().y, 0.5f, 1e-5f);
    c.act(a);
    EXPECT_NEAR(hips->localPosition().y, 0.5f, 1e-5f) << c.name << ": the pose stays until the next evaluation";
    const StateSnapshot s = a->GetCurrentStateSnapshot(0);
    if (c.reset) {
      // The hash covers layer and state name joined by a dot. No Update has run since the action,
      // so the reset itself must have returned the layer to its default state.
      EXPECT_EQ(s.fullPathHash, StringHash("Base.A")) << c.name;
      EXPECT_FLOAT_EQ(s.normalizedTime, 0) << c.name;
      EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f) << c.name;
      EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.5f) << c.name;
      EXPECT_TRUE(before->destroyed()) << c.name;
      // A reset both destroys the old instance and has a new one ready before any evaluation.
      EXPECT_NE(a->GetBehaviour<RecordingBehaviour>(), before) << c.name;
    } else {
      EXPECT_EQ(s.fullPathHash, StringHash("Base.Up")) << c.name;
      EXPECT_NEAR(s.normalizedTime, 0.5f, 1e-5f) << c.name;
      EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2) << c.name;
      EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.9f) << c.name;
      EXPECT_FALSE(before->destroyed()) << c.name;
      EXPECT_EQ(a->GetBehaviour<RecordingBehaviour>(), before) << c.name;
    }
  }
}

TEST(AnimatorReset, DisabledAnimatorKeepsItsPoseAcrossFrames) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kPosed), true);
  a->Play("Up");
  d.Step(0.25);
  d.Step(0.25);
  const float y = a->GetBoneTransform(HumanBodyBones::Hips)->localPosition().y;
  // Makes sure the pose has left its start at height 0; otherwise the comparison below would prove
  // nothing.
  EXPECT_GT(y, 0.1f);
  a->SetEnabled(false);
  // Half a second is half of Up's loop, so an animator still running would have moved the hips
  // clearly.
  d.Steps(5, 0.1);
  EXPECT_FLOAT_EQ(a->GetBoneTransform(HumanBodyBones::Hips)->localPosition().y, y);
}

constexpr const char* kBehaviours = R"({
  "layers": [{"name": "Base", "stateMachine": {
    "behaviours": [{"type": "Test.RecordingBehaviour", "label": "root"}],
    "states": [{"name": "A", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "A1"},
                                            {"type": "Test.SharedRecordingBehaviour", "label": "A2"}]},
               {"name": "B", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "B", "recordUpdates": false}]}],
    "stateMachines": [{"name": "Sub", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "sub"}],
                       "states": [{"name": "C", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "C"}]}]}]}},
    {"name": "Top", "stateMachine": {"states": [{"name": "T", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "T"}]}]}}]
})";

TEST(AnimatorBehaviours, InstancedInAuthoredOrderAndSharedOnesOncePerController) {
  testing::Driver d;
  auto controller = LoadController(kBehaviours);
  Animator* first = MakeAnimator(controller);
  Animator* second = MakeAnimator(controller);
  // A machine's own behaviours come first, then those of its states, then its nested machines, and
  // one layer follows another. Within a state the authored order is kept.
  const std::vector<std::string> order = {"root", "A1", "A2", "B", "sub", "C", "T"};
  for (Animator* a : {first, second}) {
    // Has to stop on a mismatch because order is indexed by the same counter below.
    ASSERT_EQ(a->behaviourCount(), static_cast<int>(order.size()));
    for (int i = 0; i < a->behaviourCount(); ++i)
      EXPECT_EQ(std::dynamic_pointer_cast<RecordingBehaviour>(a->GetBehaviourAt(i))->label, order[i]) << i;
  }
  // Both animators hold the same object only at A2; at the other positions each has its own.
  for (int i = 0; i < first->behaviourCount(); ++i)
    EXPECT_EQ(first->GetBehaviourAt(i) == second->GetBehaviourAt(i), order[i] == "A2") << order[i];
  EXPECT_EQ(first->GetBehaviours<SharedRecordingBehaviour>().size(), 1u);
  // The shared type also casts to RecordingBehaviour, as the loop above relies on, so this count
  // takes in all seven.
  EXPECT_EQ(first->GetBehaviours<RecordingBehaviour>().size(), order.size());
  EXPECT_FALSE(std::dynamic_pointer_cast<RecordingBehaviour>(first->GetBehaviourAt(3))->recordUpdates)
      << "stored fields are read into each instance";

  // Another controller: this animator's own instances are let go, the shared one is not.
  auto own = first->GetBehaviourAt(1);
  // Both pointers are taken before the swap, since afterwards the animator has no behaviours left
  // to look up.
  auto shared = first->GetBehaviourAt(2);
  first->SetController(LoadController(R"({"layers": [{"name": "Base", "stateMachine": {"states": [{"name": "X"}]}}]})"));
  EXPECT_TRUE(own->destroyed());
  EXPECT_FALSE(shared->destroyed());
  EXPECT_EQ(first->behaviourCount(), 0);
  // Goes back to the first controller, so the animator starts over with its states not yet
  // entered.
  first->SetController(controller);

  // A machine's behaviours get the callbacks of every state inside it, enclosing ones first.
  anim_testing::Journal().clear();
  // Asked for before the first evaluation, so A is never entered and the journal shows no exit for
  // it. The nested state is found by its short name.
  first->Play("C");
  first->Update(0);
  // The enter callbacks of both layers come before the first update callback. The trailing number
  // is the layer, so T reports 1.
  EXPECT_EQ(anim_testing::Journal(),
            (std::vector<std::string>{"enter root 0", "enter sub 0", "enter C 0", "enter T 1", "update root 0",
                                      "update sub 0", "update C 0", "update T 1"}));
}

}  // namespace
}  // namespace engine
