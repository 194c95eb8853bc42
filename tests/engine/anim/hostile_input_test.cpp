// Non-finite and extreme inputs at every entry point: times, speeds and parameters stay
// finite, and the samplers stay within their keys whatever time they are asked for.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/anim/anim_test_support.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using anim_testing::LoadController;
using anim_testing::MakeAnimator;

// Both values reach the animator through its public calls and fields in the cases below. NaN is
// the harder one to stop: every ordered comparison with it is false, so a plain range check lets
// it through.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Hips keyed over the clip, root motion forward, an event; Walk's speed follows Mul and the
// tree blends by Blend.
constexpr const char* kHostileController = R"({
  "clips": [{"name": "walk", "length": 1, "loop": true, "events": [{"time": 0.5, "function": "Step"}],
             "rootMotion": {"positionZ": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1},
                                          {"time": 0.5, "value": 0.5, "inTangent": 1, "outTangent": 1},
                                          {"time": 1, "value": 1, "inTangent": 1, "outTangent": 1}]},
             "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 0.5, "position": [0, 1, 0]},
                                                 {"time": 1, "position": [0, 0, 0]}]}]},
            {"name": "once", "length": 1, "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]},
                                                                             {"time": 1, "position": [0, 1, 0]}]}]}],
  "parameters": [{"name": "Mul", "type": "Float", "default": 1}, {"name": "Blend", "type": "Float"}],
  "layers": [{"name": "Base", "stateMachine": {"states": [
    {"name": "Walk", "motion": "walk", "speedParameter": "Mul"},
    {"name": "Tree", "motion": {"blendTree": {"parameter": "Blend", "children": [
      {"motion": "walk", "threshold": 0}, {"motion": "once", "threshold": 1}]}}}]}}]})";

// Each case gets its own driver and animator, meets one bad input while already running, and is
// then advanced three more rounds. The checks read the state's time, the parameter, the bone pose
// and the root motion, so a value that goes bad in one stage and leaks into the next is seen.
TEST(AnimatorHostileInput, TimesPosesAndRootMotionStayFinite) {
  struct Case {
    const char* name;
    // The driver is passed along because the two speed cases have to run a frame themselves while
    // the bad speed is set.
    std::function<void(Animator&, testing::Driver&)> act;
  } cases[] = {
      {"Play at +infinity", [](Animator& a, testing::Driver&) { a.Play("Walk", 0, kInf); }},
      {"Play at a huge time", [](Animator& a, testing::Driver&) { a.Play("Walk", 0, 3e38f); }},
      {"CrossFade with infinite duration and offset",
       [](Animator& a, testing::Driver&) { a.CrossFadeInFixedTime("Tree", kInf, 0, kNaN); }},
      {"speed infinite in the frame pass",
       [](Animator& a, testing::Driver& d) {
         // Nothing puts speed back afterwards, so the later rounds run with the infinite value as
         // well.
         a.speed = kInf;
         d.Step(0.1);
       }},
      {"speed NaN in the frame pass",
       [](Animator& a, testing::Driver& d) {
         a.speed = kNaN;
         d.Step(0.1);
       }},
      {"a huge speed parameter", [](Animator& a, testing::Driver&) { a.SetFloat("Mul", 3e38f); }},
      {"a huge negative speed parameter", [](Animator& a, testing::Driver&) { a.SetFloat("Mul", -3e38f); }},
      {"damped SetFloat with a NaN damping time", [](Animator& a, testing::Driver&) { a.SetFloat("Mul", 2, kNaN, 0.1f); }},
      {"damped SetFloat with an infinite step", [](Animator& a, testing::Driver&) { a.SetFloat("Mul", 2, 0.1f, kInf); }},
      {"damped SetFloat with a tiny damping time", [](Animator& a, testing::Driver&) { a.SetFloat("Mul", 2, 1e-45f, 0.1f); }},
      {"a huge blend parameter", [](Animator& a, testing::Driver&) {
         // The parameter is set before Play, so the tree's first evaluation already sees a value
         // far beyond its last threshold of 1.
         a.SetFloat("Blend", 3e38f);
         a.Play("Tree", 0, 0.5f);
       }},
  };
  for (const Case& c : cases) {
    testing::Driver d;
    Animator* a = MakeAnimator(LoadController(kHostileController), true);
    // With root motion applied, the clip's movement reaches the transform, which gives the
    // position check at the end something to catch.
    a->applyRootMotion = true;
    d.Step(0.02);
    c.act(*a, d);
    for (int i = 0; i < 3; ++i) {
      // Each round advances the animator once by a direct Update and once through the driver's
      // frame, so both ways in must cope with whatever the case left behind.
      a->Update(0.1f);
      d.Step(0.02);
    }
    const StateSnapshot s = a->GetCurrentStateSnapshot(0);
    EXPECT_TRUE(std::isfinite(s.normalizedTime)) << c.name;
    // Finite is not enough: 3e38 is finite too, so the time must also lie within the animator's
    // own limit.
    EXPECT_LE(std::fabs(s.normalizedTime), Animator::kTimeLimit) << c.name;
    EXPECT_TRUE(std::isfinite(a->GetFloat("Mul"))) << c.name;
    const Vector3 hips = a->GetBoneTransform(HumanBodyBones::Hips)->localPosition();
    // Both clips key the hips' y between 0 and 1, so a blend of them with weights that sum to 1
    // stays in that range. A value outside it means sampling ran past a key or the weights went
    // wrong.
    EXPECT_TRUE(std::isfinite(hips.y) && hips.y >= 0 && hips.y <= 1) << c.name << ": hips at " << hips.y;
    EXPECT_TRUE(std::isfinite(a->deltaPosition().z)) << c.name;
    // The position accumulates over the steps, while deltaPosition is read for the latest one. A
    // NaN or infinity added in an earlier round would still show here.
    EXPECT_TRUE(std::isfinite(a->transform()->position().z)) << c.name;
  }
}

TEST(AnimatorHostileInput, SamplersStayWithinTheirKeysAtAnyTime) {
  // The keys hold 1, 2 and 3, never 0, so a result left at zero cannot pass for a clamped one.
  const AnimationCurve curve({{0, 1, 0, 0}, {1, 2, 0, 0}, {2, 3, 0, 0}});
  BoneTrack track;
  track.bone = HumanBodyBones::Hips;
  track.keys = {{0, {0, 1, 0}, Quaternion::identity}, {1, {0, 2, 0}, Quaternion::identity}, {2, {0, 3, 0}, Quaternion::identity}};
  struct Case {
    float time;
    float expected;
  } cases[] = {{kNaN, 1}, {-kInf, 1}, {kInf, 3}, {-3e38f, 1}, {3e38f, 3}, {1, 2}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.expected) << c.time;
    Vector3 p;
    Quaternion q;
    track.Sample(c.time, p, q);
    EXPECT_FLOAT_EQ(p.y, c.expected) << c.time;
  }
}

// A caller that names ever new unknown states (a peer's hashes, say) costs the animator a
// bounded number of lines and nothing it keeps: the second half of the calls allocates
// nothing, and the lines stop growing once the first few hashes have been told.
TEST(AnimatorHostileInput, UnknownStateHashesAreRememberedOnlyUpToABound) {
  testing::Driver d;
  Animator* a = MakeAnimator(LoadController(kHostileController), true);
  constexpr int kCalls = 100000;
  auto play = [&](int from, int to) {
    // The loop counter makes each hash new: the two halves together use 0x5000000 up to 0x5000000
    // + 99999 without a repeat.
    for (int i = from; i < to; ++i) a->Play(static_cast<int32_t>(0x5000000 + i), 0, 0);
  };
  // Where allocations are not counted, the readings stay 0 and the allocation checks are skipped;
  // the checks on the lines still run.
  const bool counted = engine::testing::AllocationsCounted();
  const long long atStart = counted ? engine::testing::Allocations() : 0;
  play(0, kCalls / 2);
  const long long atHalf = counted ? engine::testing::Allocations() : 0;
  // This runs between the atHalf and atEnd readings, so anything Count allocated would be charged
  // to the second half of the calls.
  const std::size_t linesAtHalf = d.capture().Count(LogSeverity::Warning, "no state with hash");
  play(kCalls / 2, kCalls);
  const long long atEnd = counted ? engine::testing::Allocations() : 0;
  const std::size_t lines = d.capture().Count(LogSeverity::Warning, "no state with hash");
  EXPECT_LE(lines, Animator::MaxWarnedHashes + 1);
  EXPECT_EQ(lines, linesAtHalf) << "the driver's clock stood still: no further line is due";
  if (counted) {
    EXPECT_GT(atHalf - atStart, 0) << "the first hashes are told";
    EXPECT_EQ(atEnd - atHalf, 0) << "nothing more is kept for the later hashes";
  }
  // A second later one more line tells how many went by untold.
  d.Step(1.5);
  a->Play(static_cast<int32_t>(0x7000000), 0, 0);
  EXPECT_EQ(d.capture().Count(LogSeverity::Warning, "no state with hash"), lines + 1);
  // 99936 is 100000 less 64, so this text has to change together with kCalls.
  EXPECT_EQ(d.capture().Count(LogSeverity::Warning, "99936 such since the last line"), 1u);
  // A known state still plays.
  a->Play("Walk", 0, 0);
  // A frame runs after Play and before the snapshot is read, so the check sees the state the
  // animator really entered after the flood of unknown hashes.
  d.Step(0.1);
  EXPECT_TRUE(a->GetCurrentStateSnapshot(0).IsName("Walk"));
}

}  // namespace
}  // namespace engine
