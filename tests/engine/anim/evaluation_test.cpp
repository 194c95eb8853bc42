// One evaluation: the order of its steps, clip events, root motion, bones and culling.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "engine/anim/anim_test_support.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::EventRecorder;
using anim_testing::Journal;
using anim_testing::LoadController;
using anim_testing::MakeAnimator;
using anim_testing::MoveRecorder;

// Takes over root motion and journals where the hips were when it was called, which shows
// that bones are written after root motion.
class MoveProbe : public Behaviour, public IAnimatorMoveHandler {
  KORVANE_TYPE(MoveProbe, Behaviour, "Test.MoveProbe")

 public:
  void OnAnimatorMove() override {
    Transform* hips = GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::Hips);
    char text[32];
    // Reads the hips while the evaluation is still under way. The bones are written later in the
    // same Update, so the number journaled is the pose left by the previous evaluation.
    std::snprintf(text, sizeof text, "move %.3f", hips->localPosition().y);
    Journal().push_back(text);
  }
};

// One Go parameter drives both layers: the base layer crosses from A to B over 0.5 seconds, the
// upper one goes from C to D with duration 0. Clip a raises the hips from 0 to 1 in a second, so
// their height equals A's time while A plays alone. Clip b moves no bones, and its event at time 0
// is due as soon as B starts.
constexpr const char* kOrderController = R"({
  "clips": [{"name": "a", "length": 1, "loop": true,
             "events": [{"time": 0.5, "function": "Mid"}],
             "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 1, "position": [0, 1, 0]}]}]},
            {"name": "b", "length": 1, "loop": true, "events": [{"time": 0, "function": "Start"}]}],
  "parameters": [{"name": "Go", "type": "Bool"}],
  "layers": [
    {"name": "Base", "stateMachine": {"defaultState": "A", "states": [
      {"name": "A", "motion": "a", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "A"}],
       "transitions": [{"destination": "B", "conditions": [{"parameter": "Go", "mode": "If"}], "duration": 0.5}]},
      {"name": "B", "motion": "b", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "B"}]}]}},
    {"name": "Upper", "stateMachine": {"defaultState": "C", "states": [
      {"name": "C", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "C"}],
       "transitions": [{"destination": "D", "conditions": [{"parameter": "Go", "mode": "If"}], "duration": 0}]},
      {"name": "D", "behaviours": [{"type": "Test.RecordingBehaviour", "label": "D"}]}]}}]
})";

// The hips heights trace the poses. After 0.5 seconds A leaves them at 0.5, which the third step
// journals. In that step A reaches 0.75 and the transition is 0.25 / 0.5 = half done, so the hips
// go to 0.75 * 0.5 = 0.375, which the fourth step journals.
TEST(AnimatorEvaluation, StepsRunInTheirOrder) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kOrderController), true);
  a->gameObject()->AddComponent<EventRecorder>()->handles = {"Mid", "Start"};
  a->gameObject()->AddComponent<MoveProbe>();
  // The rows are successive evaluations of one animator and depend on their order: each continues
  // from the state and pose the previous one left.
  struct Step {
    const char* name;
    bool go;
    float dt;
    // The expected order within one evaluation is exits, enters, updates, events, then root
    // motion, with each group running through all layers before the next begins. That is why "exit
    // C 1" precedes "enter B 0" although layer 0 comes first. During a transition both states are
    // updated, the old one first, and the old one exits only when the transition ends: 0.25 + 0.3
    // exceeds 0.5 in the last row.
    std::vector<std::string> journal;
  } steps[] = {
      {"first evaluation enters the default states", false, 0,
       {"enter A 0", "enter C 1", "update A 0", "update C 1", "move 0.000"}},
      {"time passes an event; bones follow root motion", false, 0.5f,
       {"update A 0", "update C 1", "event Mid", "move 0.000"}},
      {"transitions start (layer 0) and finish at once (layer 1)", true, 0.25f,
       {"exit C 1", "enter B 0", "enter D 1", "update A 0", "update B 0", "update D 1", "event Start", "move 0.500"}},
      {"the transition ends", true, 0.3f, {"exit A 0", "update B 0", "update D 1", "move 0.375"}},
  };
  for (const Step& s : steps) {
    a->SetBool("Go", s.go);
    Journal().clear();
    a->Update(s.dt);
    EXPECT_EQ(Journal(), s.journal) << s.name;
  }
}

// The tangents equal the slope between the keys, which makes both curves straight lines: 1 unit
// forward and 40 degrees of turn per second. The hips also rise 1 per second. Expected values in
// the tests using this clip follow from the elapsed time alone, for example 0.25 seconds gives
// 0.25 units and 10 degrees.
constexpr const char* kWalkController = R"({
  "clips": [{"name": "walk", "length": 1, "loop": true,
             "events": [{"time": 0.25, "function": "FootL"}, {"time": 0.75, "function": "FootR"}],
             "rootMotion": {"positionZ": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1},
                                          {"time": 1, "value": 1, "inTangent": 1, "outTangent": 1}],
                            "rotationY": [{"time": 0, "value": 0, "inTangent": 40, "outTangent": 40},
                                          {"time": 1, "value": 40, "inTangent": 40, "outTangent": 40}]},
             "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 1, "position": [0, 1, 0]}]}]}],
  "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Walk", "motion": "walk"}]}}]
})";

// The clock reaches 0.2, 0.3, 0.8, 1.8 and 3.8. FootL is due at 0.25 and then once per loop, so
// the last row, which spans two whole loops, passes it at 2.25 and 3.25 and must fire it twice in
// one Update.
TEST(AnimatorEvents, GoByFunctionNameAndEachPassFiresOnce) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kWalkController));
  a->gameObject()->AddComponent<EventRecorder>()->handles = {"FootL"};
  struct Step {
    float dt;
    std::vector<std::string> journal;
    std::size_t warnings;  // FootR has no handler: one warning in all
  } steps[] = {
      {0.2f, {}, 0},
      {0.1f, {"event FootL"}, 0},
      {0.5f, {}, 1},
      {1.0f, {"event FootL"}, 1},
      {2.0f, {"event FootL", "event FootL"}, 1},
  };
  for (const Step& s : steps) {
    Journal().clear();
    a->Update(s.dt);
    EXPECT_EQ(Journal(), s.journal) << s.dt;
    // The log capture is not cleared between rows, so this count is cumulative: it becomes 1 when
    // 0.75 is passed and must stay there through the later passes of FootR.
    EXPECT_EQ(d.capture().Count(LogSeverity::Warning, "FootR"), s.warnings) << s.dt;
  }
}

// The loop row goes from 0.75 to 1.25 seconds. Subtracting the wrapped clip positions would give
// 0.25 - 0.75 = -0.5; the right delta is the rest of the first loop plus the start of the next,
// 0.25 + 0.25 = 0.5, with 20 degrees of turn.
TEST(AnimatorRootMotion, DeltasInWorldSpaceAcrossLoops) {
  struct Case {
    const char* name;
    float yaw;
    bool apply;
    bool handler;
    float start;  // seconds played before
    float dt;
    // What the animator reports, in world space. At a yaw of 90 the clip's forward motion comes
    // out along x. The report is expected even when nothing is applied to the transform.
    Vector3 delta;
    float deltaYaw;
    // What the transform actually did. It stays zero when applyRootMotion is off, and also when it
    // is on but a move handler is present.
    Vector3 moved;
  } cases[] = {
      {"forward", 0, true, false, 0, 0.25f, {0, 0, 0.25f}, 10, {0, 0, 0.25f}},
      {"turned right", 90, true, false, 0, 0.25f, {0.25f, 0, 0}, 10, {0.25f, 0, 0}},
      {"across a loop", 0, true, false, 0.75f, 0.5f, {0, 0, 0.5f}, 20, {0, 0, 0.5f}},
      {"not applied", 0, false, false, 0, 0.25f, {0, 0, 0.25f}, 10, {0, 0, 0}},
      {"a handler takes over", 0, true, true, 0, 0.25f, {0, 0, 0.25f}, 10, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kWalkController));
    a->gameObject()->AddComponent<EventRecorder>()->handles = {"FootL", "FootR"};
    if (c.handler) a->gameObject()->AddComponent<MoveRecorder>();
    a->transform()->SetRotation(Quaternion::Euler(0, c.yaw, 0));
    // Plays up to the start time first; with 0 this is just the evaluation that enters the state.
    // The position is then reset, so that the next Update alone accounts for the movement
    // measured.
    a->Update(c.start);
    a->transform()->SetPosition(Vector3::zero);
    a->applyRootMotion = c.apply;
    a->Update(c.dt);
    // The clip turns during the step, yet the delta is expected along the direction faced when the
    // step began: 20 degrees of turn in the loop row still leave x at 0.
    const Vector3 delta = a->deltaPosition();
    EXPECT_NEAR(delta.x, c.delta.x, 1e-4f) << c.name;
    EXPECT_NEAR(delta.z, c.delta.z, 1e-4f) << c.name;
    EXPECT_NEAR(a->deltaRotation().eulerAngles().y, c.deltaYaw, 1e-2f) << c.name;
    EXPECT_NEAR(a->transform()->position().x, c.moved.x, 1e-4f) << c.name;
    EXPECT_NEAR(a->transform()->position().z, c.moved.z, 1e-4f) << c.name;
  }
}

// On its first call, adds another root-motion handler to its own object.
class HandlerAddingHandler : public Behaviour, public IAnimatorMoveHandler {
  KORVANE_TYPE(HandlerAddingHandler, Behaviour, "Test.HandlerAddingHandler")

 public:
  void OnAnimatorMove() override {
    Journal().push_back("adder");
    // Adds a handler while the animator is in the middle of calling handlers. The new one is
    // expected to be called in the same evaluation, so the calling code has to cope with the
    // component list growing under it. The flag keeps later calls from adding more.
    if (!added) gameObject()->AddComponent<MoveRecorder>();
    added = true;
  }
  bool added = false;
};

// Whoever handles root motion is whoever is on the object at that evaluation, however the
// components changed since the last one (or during it).
TEST(AnimatorRootMotion, TheHandlersAreTheObjectsComponentsOfThatEvaluation) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kWalkController));
  a->gameObject()->AddComponent<EventRecorder>()->handles = {"FootL", "FootR"};
  a->applyRootMotion = true;
  GameObject* go = a->gameObject();
  // Filled in by one row and destroyed by a later one, so the rows below work only in the order
  // given.
  MoveRecorder* first = nullptr;
  MoveRecorder* second = nullptr;
  MoveRecorder* third = nullptr;
  EventRecorder* plain = nullptr;
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> journal;
    bool moved;  // root motion applied to the transform
  } steps[] = {
      {"none", [] {}, {}, true},
      {"one added", [&] { first = go->AddComponent<MoveRecorder>(); }, {"move"}, false},
      {"a second added", [&] { second = go->AddComponent<MoveRecorder>(); }, {"move", "move"}, false},
      {"nothing changed", [] {}, {"move", "move"}, false},
      // As many components as before each time.
      {"the first swapped for a plain one", [&] {
         // Removing one component and adding another keeps the count the same, so a handler list
         // refreshed only when the count changes would still hold the destroyed one.
         // DestroyImmediate is needed because Update follows at once, with no frame in between to
         // carry out a deferred Destroy.
         Object::DestroyImmediate(first);
         plain = go->AddComponent<EventRecorder>();
       }, {"move"}, false},
      {"the plain one swapped for a handler", [&] {
         Object::DestroyImmediate(plain);
         third = go->AddComponent<MoveRecorder>();
       }, {"move", "move"}, false},
      {"the handlers destroyed", [&] {
         // With both handlers gone, the animator has to go back to moving the transform itself.
         Object::DestroyImmediate(second);
         Object::DestroyImmediate(third);
       }, {}, true},
      {"one that adds another while called", [&] { go->AddComponent<HandlerAddingHandler>(); }, {"adder", "move"}, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    Journal().clear();
    // Only the position is reset. A turn applied in an earlier row remains and shortens z
    // slightly: 0.25 units at 10 degrees give about 0.246, which the 0.1 threshold below easily
    // tolerates.
    a->transform()->SetPosition(Vector3::zero);
    a->Update(0.25f);
    // The walk clip's FootL and FootR events land in the same journal, so only the lines written
    // by move handlers are kept for comparison.
    std::vector<std::string> moves;
    for (const std::string& line : Journal())
      if (line == "move" || line == "adder") moves.push_back(line);
    EXPECT_EQ(moves, s.journal);
    EXPECT_EQ(a->transform()->position().z > 0.1f, s.moved) << a->transform()->position().z;
  }
}

// Being invisible matters only together with CullUpdateTransforms, as the first row shows. The
// checks after the hips are the same for every row: state time, root motion and events must
// advance whether or not the bones are written.
TEST(AnimatorCulling, CullUpdateTransformsSkipsOnlyTheBoneWrites) {
  struct Case {
    AnimatorCullingMode mode;
    bool visible;
    bool bonesWritten;
  } cases[] = {
      {AnimatorCullingMode::AlwaysAnimate, false, true},
      {AnimatorCullingMode::CullUpdateTransforms, true, true},
      {AnimatorCullingMode::CullUpdateTransforms, false, false},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kWalkController), true);
    a->gameObject()->AddComponent<EventRecorder>()->handles = {"FootL", "FootR"};
    a->cullingMode = c.mode;
    a->SetRenderersVisible(c.visible);
    Journal().clear();
    a->Update(0.5f);
    const float hips = a->GetBoneTransform(HumanBodyBones::Hips)->localPosition().y;
    // Half a second of the walk clip puts the hips at 0.5. When the write is skipped they stay at
    // 0, where the newly created bone started.
    EXPECT_NEAR(hips, c.bonesWritten ? 0.5f : 0.0f, 1e-5f) << static_cast<int>(c.mode) << c.visible;
    EXPECT_NEAR(a->GetCurrentStateSnapshot(0).normalizedTime, 0.5f, 1e-5f);
    EXPECT_NEAR(a->deltaPosition().z, 0.5f, 1e-4f);
    // Half a second passes FootL at 0.25 but not yet FootR at 0.75.
    EXPECT_EQ(Journal(), std::vector<std::string>{"event FootL"});
  }
}

// Each bone has a single key, so the poses hold still and the result depends on layer weights and
// masks, not on time. Low keeps both bones at 0 and high at 1, which lets a bone's height be read
// directly as the total weight of the high pose. The additive layer has index 2 and starts at
// weight 0.
constexpr const char* kLayeredBonesController = R"({
  "clips": [{"name": "low", "length": 1, "loop": true, "bones": [
               {"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}]},
               {"bone": "Head", "keys": [{"time": 0, "position": [0, 0, 0]}]}]},
            {"name": "high", "length": 1, "loop": true, "bones": [
               {"bone": "Hips", "keys": [{"time": 0, "position": [0, 1, 0]}]},
               {"bone": "Head", "keys": [{"time": 0, "position": [0, 1, 0]}]}]}],
  "layers": [
    {"name": "Base", "stateMachine": {"states": [{"name": "Low", "motion": "low"}]}},
    {"name": "Upper", "weight": 0.5, "mask": ["Head"], "stateMachine": {"states": [{"name": "High", "motion": "high"}]}},
    {"name": "Add", "weight": 0, "blending": "Additive", "stateMachine": {"states": [{"name": "High", "motion": "high"}]}}]
})";

// In the first row the upper layer's mask leaves the hips at 0 and moves the head halfway from 0
// to 1. In the second the additive layer, which has no mask, adds 1 * 0.5 to both: the hips reach
// 0.5 and the head 0.5 + 0.5 = 1.
TEST(AnimatorBones, LayersBlendByWeightWithinTheirMasks) {
  struct Case {
    const char* name;
    float additive;
    float hips;
    float head;
  } cases[] = {
      {"override layer at 0.5 masked to the head", 0, 0, 0.5f},
      {"additive layer adds its offset by weight", 0.5f, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kLayeredBonesController), true);
    a->SetLayerWeight(2, c.additive);
    a->Update(0.1f);
    EXPECT_NEAR(a->GetBoneTransform(HumanBodyBones::Hips)->localPosition().y, c.hips, 1e-5f) << c.name;
    EXPECT_NEAR(a->GetBoneTransform(HumanBodyBones::Head)->localPosition().y, c.head, 1e-5f) << c.name;
    // No clip here animates the left hand, but the lookup by bone still has to find the child of
    // that name.
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::LeftHand)->gameObject()->name(), "LeftHand");
  }
}

// A bone already at its animated pose is left as it is; one moved by anything else in between
// is written again, though the animation holds still.
TEST(AnimatorBones, ABoneMovedBetweenEvaluationsOfAStillPoseGoesBack) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kLayeredBonesController), true);
  a->SetLayerWeight(2, 0.5f);
  a->Update(0.1f);
  Transform* hips = a->GetBoneTransform(HumanBodyBones::Hips);
  Transform* head = a->GetBoneTransform(HumanBodyBones::Head);
  const Vector3 hipsAt = hips->localPosition(), headAt = head->localPosition();
  const Quaternion headTurn = head->localRotation();
  // No time passes and no weight changes, so the pose is the same and the hips must compare
  // exactly equal, not just nearly.
  a->Update(0);
  EXPECT_EQ(hips->localPosition(), hipsAt);
  // The hips are shifted and the head is turned, so that a change of position alone and a change
  // of rotation alone are both noticed. The clips give the head no rotation keys, yet its turn has
  // to be undone as well.
  hips->SetLocalPosition(hipsAt + Vector3{0, 0, 1});
  head->SetLocalRotation(Quaternion::Euler(0, 40, 0));
  a->Update(0);
  EXPECT_NEAR((hips->localPosition() - hipsAt).magnitude(), 0, 1e-6f);
  EXPECT_NEAR((head->localPosition() - headAt).magnitude(), 0, 1e-6f);
  // The dot product of two unit quaternions is 1 for the same orientation. Had the 40 degree turn
  // remained, it would be cos 20, about 0.94.
  EXPECT_GT(Quaternion::Dot(head->localRotation(), headTurn), 0.99999f);
}

// The clips have different lengths, so a state's reported length reveals how its children were
// weighted. No transition links the two states; a test picks one with Play.
constexpr const char* kBlendController = R"({
  "clips": [{"name": "idle", "length": 1, "loop": true}, {"name": "run", "length": 2, "loop": true},
            {"name": "left", "length": 4, "loop": true}, {"name": "right", "length": 8, "loop": true}],
  "parameters": [{"name": "Speed", "type": "Float"}, {"name": "X", "type": "Float"}, {"name": "Y", "type": "Float"}],
  "layers": [{"name": "Base", "stateMachine": {"states": [
    {"name": "Move", "motion": {"blendTree": {"type": "Simple1D", "parameter": "Speed", "children": [
      {"motion": "idle", "threshold": 0}, {"motion": "run", "threshold": 1}]}}},
    {"name": "Strafe", "motion": {"blendTree": {"type": "FreeformCartesian2D", "parameterX": "X", "parameterY": "Y", "children": [
      {"motion": "left", "position": [-1, 0]}, {"motion": "right", "position": [1, 0]},
      {"motion": "idle", "position": [0, 0], "timeScale": 0.5}]}}}]}}]
})";

// At speed 0.25 the length is 0.75 * 1 + 0.25 * 2 = 1.25. Speeds of -1 and 3 lie outside the
// thresholds and take the nearest child entirely, giving 1 and 2 with no extrapolation.
TEST(AnimatorBlendTree, LengthIsTheWeightedLengthOfItsChildren) {
  struct Case {
    const char* state;
    float speed, x, y;
    float length;
  } cases[] = {
      {"Move", 0.25f, 0, 0, 1.25f}, {"Move", -1, 0, 0, 1},    {"Move", 3, 0, 0, 2},
      {"Strafe", 0, -1, 0, 4},      {"Strafe", 0, 1, 0, 8},   {"Strafe", 0, 0, 0, 2},  // timeScale 0.5 doubles 1 s
      {"Strafe", 0, 0.5f, 0, 5},   // half right (8), half centre (2)
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kBlendController));
    a->SetFloat("Speed", c.speed);
    a->SetFloat("X", c.x);
    a->SetFloat("Y", c.y);
    a->Play(c.state);
    // An evaluation of zero seconds is enough to carry out the Play request and weigh the
    // children, so the parameters have to be set before it.
    a->Update(0);
    EXPECT_NEAR(a->GetCurrentStateSnapshot(0).length, c.length, 1e-4f) << c.state << " " << c.speed << " " << c.x;
  }
}

}  // namespace
}  // namespace engine
