// Routines started on behaviours: ownership and the frame phases they resume in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

using engine::GameObject;
using engine::Routine;
using Lines = std::vector<std::string>;

// The body runs as far as the first co_await inside StartCoroutine itself, so a ticker started
// before any step leaves "<label> 0" at once and then one line per frame. It never returns: only
// stopping it or ending its owner can empty its handle, which the ownership cases depend on.
Routine Ticker(std::string label) {
  for (;;) {
    Trace().push_back(label + " " + std::to_string(engine::Time::frameCount()));
    co_await engine::NextFrame();
  }
}

// Goes through four kinds of resumption in one routine. Each line is written after its wait, so
// where it falls among the hook lines shows the phase in which the routine was resumed.
Routine Phases() {
  Trace().push_back("start");
  co_await engine::WaitForFixedUpdate();
  // The flag is a bool that to_string prints as 1 or 0, so the expected text is "fixed 1".
  Trace().push_back("fixed " + std::to_string(engine::Time::inFixedTimeStep()));
  co_await engine::WaitForEndOfFrame();
  Trace().push_back("end of frame");
  co_await engine::WaitForSeconds(0.5f);
  Trace().push_back("after 0.5 s at " + std::to_string(engine::Time::time()));
}

// Waits one frame first, so the exception leaves the routine while a step resumes it and not
// inside the StartCoroutine call.
Routine Thrower() {
  co_await engine::NextFrame();
  throw std::runtime_error("kaput");
}

// The trace is one static vector for the whole process, so each test empties it first. The
// driver's world exists before SetUp runs and stays alive beneath any local driver a test creates.
class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { Trace().clear(); }
  engine::testing::Driver d;
};

Routine OneSecond() {
  co_await engine::WaitForSeconds(1.0f);
  Trace().push_back("resumed at frame " + std::to_string(engine::Time::frameCount()));
}

// A one-second wait in scaled time: the first frame at or after 1 s, and never while the time
// scale is 0, however much real time passes.
TEST_F(RoutineTest, ScaledWaitResumesOnTheFirstFrameAtOrAfterItsTimeAndNotWhilePaused) {
  struct Case {
    const char* name;
    std::vector<double> frames;      // frame times after the start, at scale 1
    long long pausedFrames;          // then this many 0.25 s frames at scale 0
    std::string expected;            // frame that resumes, or empty for none
  };
  // Traced with 0.3 s frames: three give 0.9 s, which is short of the wait, and the fourth gives
  // 1.2 s, so it resumes in frame 4. In the paused case 0.5 s of game time has passed, and ten
  // more frames add 2.5 s of real time but no game time.
  const std::vector<Case> cases = {
      {"exactly 1 s", {0.25, 0.25, 0.25, 0.25}, 0, "resumed at frame 4"},
      {"past 1 s", {0.3, 0.3, 0.3, 0.3}, 0, "resumed at frame 4"},
      {"short of 1 s", {0.3, 0.3, 0.3}, 0, ""},
      {"paused before the end", {0.25, 0.25}, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so game time and the frame count start from 0. It has to exist
    // before the object is created, since Create uses the current world.
    engine::testing::Driver local;
    Trace().clear();
    auto* r = GameObject::Create("W")->AddComponent<Plain>();
    r->StartCoroutine(OneSecond());
    for (double dt : c.frames) local.Step(dt);
    local.SetTimeScale(0);
    for (long long i = 0; i < c.pausedFrames; ++i) local.Step(0.25);
    local.SetTimeScale(1);
    // An empty expectation means that the trace holds no line at all, not one empty line.
    EXPECT_EQ(Trace(), c.expected.empty() ? Lines{} : Lines{c.expected});
  }
  // After the pause, time moves again and the wait ends half a second later. (Frames stay
  // below the 1/3 s cap on deltaTime.)
  engine::testing::Driver local;
  Trace().clear();
  GameObject::Create("W")->AddComponent<Plain>()->StartCoroutine(OneSecond());
  local.Steps(2, 0.25);
  local.SetTimeScale(0);
  for (int i = 0; i < 10; ++i) local.Step(0.25);
  EXPECT_TRUE(Trace().empty());
  local.SetTimeScale(1);
  local.Step(0.25);
  EXPECT_TRUE(Trace().empty());
  local.Step(0.25);
  // Frames are counted during a pause too: 2 at full speed, 10 paused, then frame 13 brings game
  // time to 0.75 s and frame 14 to exactly 1 s.
  EXPECT_EQ(Trace(), (Lines{"resumed at frame 14"}));
}

TEST_F(RoutineTest, RoutinesResumeInTheirFramePhases) {
  GameObject* go = GameObject::Create("A");
  auto* r = go->AddComponent<Recorder>();
  r->StartCoroutine(Phases());
  // Adding the component runs Awake and OnEnable at once, and starting the routine runs its body
  // up to the first wait, all before any frame.
  EXPECT_EQ(Trace(), (Lines{"Awake A", "OnEnable A", "start"}));
  Trace().clear();
  // 0.02 s is the default fixed step, so the frame holds exactly one FixedUpdate. The routine
  // follows the hook of each phase: after FixedUpdate, then after LateUpdate.
  d.Step(0.02);
  EXPECT_EQ(Trace(), (Lines{"Start A", "FixedUpdate A", "fixed 1", "Update A", "LateUpdate A", "end of frame"}));
  r->SetEnabled(false);  // quiet the recorder; its routine goes on
  // Cleared after the disable, so that nothing logged by it can spoil the check for an empty trace
  // below.
  Trace().clear();
  for (int i = 0; i < 3; ++i) d.Step(0.125);  // time 0.395: not yet
  EXPECT_TRUE(Trace().empty());
  d.Step(0.125);  // 0.52 = 0.02 + 0.5
  ASSERT_EQ(Trace().size(), 1u);
  // rfind with position 0 can only match at the start, so this is a prefix test. It leaves the
  // remaining digits that to_string prints out of the comparison.
  EXPECT_EQ(Trace()[0].rfind("after 0.5 s at 0.52", 0), 0u) << Trace()[0];
}

TEST_F(RoutineTest, OwnershipRules) {
  struct Case {
    const char* name;
    // The lambdas in the table capture nothing, which is what lets them convert to a plain
    // function pointer.
    void (*act)(GameObject* go, Recorder* r);
    bool keepsRunning;
  };
  const std::vector<Case> cases = {
      {"nothing", [](GameObject*, Recorder*) {}, true},
      {"disabling the behaviour does not stop it", [](GameObject*, Recorder* r) { r->SetEnabled(false); }, true},
      {"deactivating the object stops it", [](GameObject* go, Recorder*) { go->SetActive(false); }, false},
      {"deactivating a parent stops it",
       [](GameObject* go, Recorder*) { go->transform()->parent()->gameObject()->SetActive(false); }, false},
      {"destroying the behaviour stops it", [](GameObject*, Recorder* r) { engine::Object::Destroy(r); }, false},
      {"destroying the object stops it", [](GameObject* go, Recorder*) { engine::Object::DestroyImmediate(go); }, false},
      {"StopAllCoroutines", [](GameObject*, Recorder* r) { r->StopAllCoroutines(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver local;
    GameObject* parent = GameObject::Create("P");
    GameObject* go = GameObject::Create("A", parent->transform());
    auto* r = go->AddComponent<Plain>();
    (void)r;
    auto* rec = go->AddComponent<Recorder>();
    engine::RoutineHandle h = rec->StartCoroutine(Ticker("tick"));
    EXPECT_TRUE(h);
    // One frame before the action, so the routine has already been resumed once and is waiting
    // when its owner changes.
    local.Step();
    // One case destroys the object at once, so go and rec may dangle from here on. The checks
    // below use only the handle and the world.
    c.act(go, rec);
    // Two frames, because Destroy only takes effect at the end of the frame: the behaviour is
    // still there in the first and gone in the second.
    local.Step();
    local.Step();
    EXPECT_EQ(static_cast<bool>(h), c.keepsRunning);
    // The handle and the world's own count must agree, so a stopped routine is also no longer held
    // by the world.
    EXPECT_EQ(local.world().routines().Count(), c.keepsRunning ? 1u : 0u);
  }
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectLogsAndReturnsAnEmptyHandle) {
  GameObject* go = GameObject::Create("A");
  auto* r = go->AddComponent<Plain>();
  // The object is deactivated after the component was added, so the component itself is in order
  // and only the inactive object makes the start fail.
  go->SetActive(false);
  Trace().clear();
  engine::RoutineHandle h = r->StartCoroutine(Ticker("tick"));
  EXPECT_FALSE(h);
  EXPECT_TRUE(Trace().empty()) << "the routine body did not run";
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "StartCoroutine"), 1u);
}

TEST_F(RoutineTest, StopCoroutineAndExceptionsGoToTheLog) {
  auto* r = GameObject::Create("A")->AddComponent<Plain>();
  engine::RoutineHandle a = r->StartCoroutine(Ticker("a"));
  engine::RoutineHandle b = r->StartCoroutine(Ticker("b"));
  r->StartCoroutine(Thrower());
  d.Step();  // frame 1
  r->StopCoroutine(a);
  d.Step();  // frame 2
  // Both tickers write frame 0 when started and frame 1 in the first step. Stopping a then leaves
  // only "b 2". The exception in frame 1 ends its own routine alone: b is resumed again in frame
  // 2.
  EXPECT_EQ(Trace(), (Lines{"a 0", "b 0", "a 1", "b 1", "b 2"}));
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "A routine threw: kaput"));
}

}  // namespace
}  // namespace coretest
