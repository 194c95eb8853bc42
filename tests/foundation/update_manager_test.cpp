// The level-of-detail scheduler: where requests are placed (capacities, spill-over, strict
// targets, clamping), what each level is handed (frame time at level 0, k time units and
// interpolation until the span ends), registrations against pending and running requests,
// the smoothing ring, and handlers destroyed on the way.

#include "foundation/update_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"

namespace {

using QeOptimization::IUpdateHandler;
using QeOptimization::UpdateHandlerRef;

struct UpdateCall {
  float deltaTime;
  int lod;
};
struct InterpolationCall {
  float startTime, endTime, currentTime;
};

// What a unit was called with; kept apart from the unit so that it can be read after the
// unit is destroyed.
struct Calls {
  std::vector<UpdateCall> updates;
  std::vector<InterpolationCall> interpolations;
};

class Unit : public engine::Behaviour, public IUpdateHandler {
  KORVANE_TYPE(Unit, engine::Behaviour, "Test.UpdateManager.Unit")

 public:
  std::shared_ptr<Calls> calls = std::make_shared<Calls>();
  std::vector<UpdateCall>& updates = calls->updates;
  std::vector<InterpolationCall>& interpolations = calls->interpolations;
  void HandleUpdate(float deltaTime, int lod) override { updates.push_back({deltaTime, lod}); }
  void HandleInterpolation(float startTime, float endTime, float currentTime) override {
    interpolations.push_back({startTime, endTime, currentTime});
  }
};

class Request : public QeOptimization::UpdateRequest<Request> {
 public:
  UpdateHandlerRef handler;
  float priority = 0;
  UpdateHandlerRef GetUpdateHandler() const override { return handler; }
  int CompareTo(const Request& other) const override {
    return priority < other.priority ? -1 : (priority > other.priority ? 1 : 0);
  }
  void Reset() override {
    UpdateRequest::Reset();
    handler = nullptr;
    priority = 0;
  }
};

class Manager : public QeOptimization::UpdateManager<Manager, Request> {
  KORVANE_TYPE(Manager, engine::Behaviour, "Test.UpdateManager.Manager")
};

constexpr float kFrame = 1.0f / 64.0f;  // exact in binary

class UpdateManagerTest : public ::testing::Test {
 protected:
  // A manager with its tuning set before its creation hook runs; the ring then holds kFrame
  // after one warm-up frame per slot.
  Manager* MakeManager(std::vector<int> lods = {3, 6, 18}, int bufferSize = 3) {
    auto* go = engine::GameObject::Create("Manager");
    go->SetActive(false);
    manager = go->AddComponent<Manager>();
    manager->lods = std::move(lods);
    manager->deltaTimeBufferSize = bufferSize;
    go->SetActive(true);
    d.Steps(std::max(1, bufferSize), kFrame);
    return manager;
  }
  Unit* MakeUnit() {
    auto* unit = engine::GameObject::Create("Unit")->AddComponent<Unit>();
    units.push_back(unit);
    return unit;
  }
  void Register(Unit* unit, float priority, int target = 0, bool cancel = false, bool strict = false) {
    Request* r = Request::Obtain();
    r->handler = unit;
    r->priority = priority;
    manager->RegisterUpdate(r, cancel, target, strict);
  }
  static int LodOf(const Unit* u) { return u->updates.empty() ? -1 : u->updates.back().lod; }

  engine::testing::Driver d;
  Manager* manager = nullptr;
  std::vector<Unit*> units;
};

TEST_F(UpdateManagerTest, FortyRequestsFillTheLevelsByRankWithTheUnlimitedLevelLast) {
  MakeManager();
  for (int i = 0; i < 40; ++i) MakeUnit();
  std::vector<int> order(40);
  for (int i = 0; i < 40; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int i : order) Register(units[i], static_cast<float>(i));  // priority i: unit i ranks i-th
  d.Step(kFrame);

  const float now = engine::Time::time();
  const float unit = std::max(0.035f, 2 * kFrame);
  for (int i = 0; i < 40; ++i) {
    const int expected = i < 3 ? 0 : i < 9 ? 1 : i < 27 ? 2 : 3;
    ASSERT_EQ(units[i]->updates.size(), 1u) << "unit " << i;
    EXPECT_EQ(units[i]->updates[0].lod, expected) << "unit " << i;
    if (expected == 0) {
      EXPECT_FLOAT_EQ(units[i]->updates[0].deltaTime, kFrame) << "level 0 gets the raw frame time";
      EXPECT_TRUE(units[i]->interpolations.empty());
    } else {
      EXPECT_FLOAT_EQ(units[i]->updates[0].deltaTime, unit * expected) << "unit " << i;
      ASSERT_EQ(units[i]->interpolations.size(), 1u) << "interpolated in the frame of its update";
      const InterpolationCall c = units[i]->interpolations[0];
      EXPECT_FLOAT_EQ(c.startTime, now);
      EXPECT_FLOAT_EQ(c.endTime, now + unit * expected);
      EXPECT_FLOAT_EQ(c.currentTime, now);
    }
  }
  EXPECT_EQ(manager->inProgressUpdateHandler.size(), 37u) << "level-0 requests finish at once";
}

TEST_F(UpdateManagerTest, RunningSpansCountAgainstTheirLevelInLaterFrames) {
  MakeManager();
  for (int i = 0; i < 18; ++i) MakeUnit();
  for (int i = 0; i < 9; ++i) Register(units[i], static_cast<float>(i));
  d.Step(kFrame);  // 3 on level 0, 6 running on level 1 for 0.035 s
  for (int i = 9; i < 18; ++i) Register(units[i], static_cast<float>(i));
  d.Step(kFrame);
  for (int i = 9; i < 12; ++i) EXPECT_EQ(LodOf(units[i]), 0) << i;
  for (int i = 12; i < 18; ++i) EXPECT_EQ(LodOf(units[i]), 2) << i << ": level 1 is still full";
}

TEST_F(UpdateManagerTest, StrictRequestsIgnoreTheLoadAndTargetsAreClamped) {
  MakeManager();
  struct Case {
    int target;
    bool strict;
    int expected;
  };
  const Case cases[] = {
      {0, true, 0}, {0, true, 0}, {0, true, 0}, {0, true, 0}, {0, true, 0},  // over capacity 3
      {-4, true, 0}, {9, true, 3}, {9, false, 3}, {2, false, 2},
      {-1, false, 1},  // level 0 already holds the five strict ones
  };
  for (const Case& c : cases) {
    (void)c;
    MakeUnit();
  }
  for (std::size_t i = 0; i < std::size(cases); ++i)
    Register(units[i], static_cast<float>(i), cases[i].target, false, cases[i].strict);
  d.Step(kFrame);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(LodOf(units[i]), cases[i].expected) << "case " << i;
}

TEST_F(UpdateManagerTest, ASpanIsInterpolatedEachFrameUntilItIsCleanedUpAtTheNextRegistration) {
  MakeManager({0, 100, 100});  // everything starts on level 1
  Unit* u = MakeUnit();
  Register(u, 0);
  d.Step(kFrame);
  ASSERT_EQ(LodOf(u), 1);
  const InterpolationCall first = u->interpolations.at(0);
  const float span = first.endTime - first.startTime;
  EXPECT_FLOAT_EQ(span, 0.035f);

  // Registering before each frame: dropped while the span runs, placed anew by the first
  // registration that finds the span over. 0.035 s is 2.24 frames, so the span is still
  // interpolated at +1, +2 and +3 frames (the last past its end), and the registration
  // before the fourth frame cleans it up.
  std::vector<InterpolationCall> calls;
  for (int frame = 1; frame <= 4; ++frame) {
    Register(u, 0);
    d.Step(kFrame);
    calls.push_back(u->interpolations.back());
    EXPECT_EQ(u->updates.size(), frame < 4 ? 1u : 2u) << "frame +" << frame;
  }
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_FLOAT_EQ(calls[frame - 1].startTime, first.startTime);
    EXPECT_FLOAT_EQ(calls[frame - 1].currentTime, first.startTime + frame * kFrame);
  }
  EXPECT_GT(calls[2].currentTime, calls[2].endTime) << "handlers must clamp";
  EXPECT_FLOAT_EQ(calls[3].startTime, first.startTime + 4 * kFrame) << "the new span";
  EXPECT_FLOAT_EQ(calls[3].currentTime, calls[3].startTime);

  // Without registrations the span is never cleaned up, and interpolation goes on past its end.
  const std::size_t before = u->interpolations.size();
  d.Steps(10, kFrame);
  EXPECT_EQ(u->interpolations.size(), before + 10);
  EXPECT_GT(u->interpolations.back().currentTime, u->interpolations.back().endTime);
}

TEST_F(UpdateManagerTest, SecondRegistrationsAgainstPendingAndRunningRequests) {
  struct Case {
    const char* name;
    bool runFirst;  // the first request has been handled (is running) before the second
    bool cancel;
    int expectedUpdates;  // of the handler after the frame that handles the second
  };
  const Case cases[] = {
      {"running, not cancelling: dropped", true, false, 1},
      {"running, cancelling: replaced", true, true, 2},
      {"pending, not cancelling: dropped", false, false, 1},
      {"pending, cancelling: still dropped", false, true, 1},
  };
  MakeManager({0, 10, 10});
  for (const Case& c : cases) {
    Unit* u = MakeUnit();
    Register(u, 0, 1);
    if (c.runFirst) d.Step(kFrame);
    Register(u, 0, 1, c.cancel);
    d.Step(kFrame);
    EXPECT_EQ(u->updates.size(), static_cast<std::size_t>(c.expectedUpdates)) << c.name;
    if (c.runFirst && c.cancel) {
      int running = 0;
      for (const auto& level : manager->inProgressUpdateRequestsList)
        for (const auto& entry : level) running += entry.updateRequest->handler == UpdateHandlerRef(u);
      EXPECT_EQ(running, 1) << "the cancelled span is gone, the new one runs";
    }
    // Let the spans end so the next case starts with empty levels.
    d.Steps(10, kFrame);
    Register(MakeUnit(), 0, 3);
    d.Step(kFrame);
  }
}

TEST_F(UpdateManagerTest, TheTimeUnitFollowsTheSmoothedFrameTimeWithinItsBounds) {
  struct Case {
    float frame;
    bool limiting;
    float level1, level3;
  };
  const Case cases[] = {
      {1.0f / 128, true, 0.035f, 3 * 0.035f},         // the minimum
      {1.0f / 16, true, 2.0f / 16, 6.0f / 16},        // twice the frame time
      {0.125f, true, 0.25f, 0.75f},                   // the dynamic minimum beats the 0.15 maximum
      {1.0f / 64, false, 2.0f / 64, 4.0f / 64},       // unlimited: (k + 1) frame times
      {0.125f, false, 0.25f, 0.5f},
  };
  MakeManager({0, 0, 0});  // everything goes to level 3 unless strict
  for (const Case& c : cases) {
    manager->limitingMinMaxDeltaTime = c.limiting;
    d.Steps(3, c.frame);  // fill the ring
    Unit* a = MakeUnit();
    Unit* b = MakeUnit();
    Register(a, 0, 1, false, true);
    Register(b, 1, 3);
    d.Step(c.frame);
    EXPECT_FLOAT_EQ(manager->GetSmoothDeltaTime(), c.frame);
    ASSERT_EQ(LodOf(a), 1);
    ASSERT_EQ(LodOf(b), 3);
    EXPECT_FLOAT_EQ(a->updates[0].deltaTime, c.level1) << "frame " << c.frame << " limiting " << c.limiting;
    EXPECT_FLOAT_EQ(b->updates[0].deltaTime, c.level3) << "frame " << c.frame << " limiting " << c.limiting;
  }
}

TEST_F(UpdateManagerTest, TheSmoothingRingHasAtLeastOneSlot) {
  struct Case {
    int size;
    std::vector<float> frames;
    float smoothed;
  };
  const Case cases[] = {
      {0, {0.25f, 0.125f}, 0.125f},             // 0 behaves as 1: the last frame time
      {1, {0.25f, 0.0625f}, 0.0625f},
      {3, {0.25f, 0.125f, 0.0625f, 0.25f}, (0.125f + 0.0625f + 0.25f) / 3},
  };
  for (const Case& c : cases) {
    engine::testing::Driver local;
    auto* go = engine::GameObject::Create("Manager");
    go->SetActive(false);
    auto* m = go->AddComponent<Manager>();
    m->deltaTimeBufferSize = c.size;
    go->SetActive(true);
    EXPECT_EQ(m->deltaTimeBufferSize, std::max(1, c.size));
    EXPECT_EQ(m->deltaTimeBuffer.size(), static_cast<std::size_t>(std::max(1, c.size)));
    for (float f : c.frames) local.Step(f);
    EXPECT_FLOAT_EQ(m->GetSmoothDeltaTime(), c.smoothed) << "size " << c.size;
  }
}

TEST_F(UpdateManagerTest, WithoutLevelsEveryRegistrationRunsAtOnceWithTheFrameTime) {
  MakeManager({});
  Unit* u = MakeUnit();
  Register(u, 0, 2);
  ASSERT_EQ(u->updates.size(), 1u) << "run inside RegisterUpdate";
  EXPECT_EQ(u->updates[0].lod, 0);
  EXPECT_FLOAT_EQ(u->updates[0].deltaTime, kFrame);
  Register(u, 0, 2);
  EXPECT_EQ(u->updates.size(), 2u) << "no request is kept, so nothing blocks the next";
  d.Steps(3, kFrame);
  EXPECT_EQ(u->updates.size(), 2u);
  EXPECT_TRUE(u->interpolations.empty());
  EXPECT_EQ(manager->inProgressUpdateHandler.size(), 0u);
}

TEST_F(UpdateManagerTest, DestroyedHandlersAreNeverCalledAgainAndTheirSpansStillEnd) {
  MakeManager({0, 10, 10});
  Unit* running = MakeUnit();
  Unit* pending = MakeUnit();
  Unit* witness = MakeUnit();
  const std::shared_ptr<Calls> runningCalls = running->calls, pendingCalls = pending->calls;
  Register(running, 0, 1);
  d.Step(kFrame);
  ASSERT_EQ(runningCalls->updates.size(), 1u);
  const std::size_t interpolations = runningCalls->interpolations.size();

  Register(pending, 0, 1);
  engine::Object::DestroyImmediate(running->gameObject());
  engine::Object::DestroyImmediate(pending->gameObject());
  Register(witness, 0, 1);
  d.Steps(3, kFrame);
  EXPECT_TRUE(pendingCalls->updates.empty()) << "destroyed while pending: never updated";
  EXPECT_EQ(runningCalls->updates.size(), 1u);
  EXPECT_EQ(runningCalls->interpolations.size(), interpolations) << "destroyed while running: not interpolated";
  EXPECT_EQ(witness->updates.size(), 1u);

  // The destroyed handlers leave the handler set: the pending one at its frame, the running
  // one when its span is cleaned up.
  d.Steps(10, kFrame);
  Register(witness, 0, 1);
  EXPECT_EQ(manager->inProgressUpdateHandler.size(), 1u) << "only the witness";
  for (const auto& level : manager->inProgressUpdateRequestsList) EXPECT_TRUE(level.empty());
}

// A handler destroyed before it registers again: the request is refused at once, whether the
// handler was idle or still running a span, and a cancelling registration does not end the
// span it can no longer replace.
TEST_F(UpdateManagerTest, ADestroyedHandlersLateRegistrationIsRefusedAndLeavesItsSpanAlone) {
  struct Case {
    const char* name;
    bool running;  // a span of the handler still runs when it registers again
    bool cancel;
  };
  const Case cases[] = {
      {"idle", false, false},
      {"idle, cancelling", false, true},
      {"running, not cancelling", true, false},
      {"running, cancelling", true, true},
  };
  MakeManager({0, 10, 10});
  for (const Case& c : cases) {
    Unit* u = MakeUnit();
    const UpdateHandlerRef ref(u);
    const std::shared_ptr<Calls> calls = u->calls;
    if (c.running) {
      Register(u, 0, 1);
      d.Step(kFrame);
      ASSERT_EQ(calls->updates.size(), 1u) << c.name;
    }
    const std::size_t updates = calls->updates.size();
    const std::size_t interpolations = calls->interpolations.size();
    engine::Object::DestroyImmediate(u->gameObject());

    Request* late = Request::Obtain();
    late->handler = ref;
    const std::size_t held = manager->inProgressUpdateHandler.size();
    manager->RegisterUpdate(late, c.cancel, 1, false);
    const auto& free = Request::requestPool.Get().free;
    EXPECT_NE(std::find(free.begin(), free.end(), late), free.end()) << c.name << ": back in its pool";
    EXPECT_TRUE(manager->pendingUpdateRequests.empty()) << c.name;
    EXPECT_EQ(manager->inProgressUpdateHandler.size(), held) << c.name;
    int spans = 0;
    for (const auto& level : manager->inProgressUpdateRequestsList)
      for (const auto& entry : level) spans += entry.updateRequest->handler == ref;
    EXPECT_EQ(spans, c.running ? 1 : 0) << c.name << ": the running span is not cancelled";

    d.Step(kFrame);
    EXPECT_EQ(calls->updates.size(), updates) << c.name;
    EXPECT_EQ(calls->interpolations.size(), interpolations) << c.name;
    // Let the spans end so the next case starts with empty levels.
    d.Steps(10, kFrame);
    Register(MakeUnit(), 0, 3);
    d.Step(kFrame);
  }
}

TEST_F(UpdateManagerTest, RequestsComeBackToTheirPoolAndAreResetWhenObtained) {
  MakeManager();
  Unit* u = MakeUnit();
  Request* first = Request::Obtain();
  first->handler = u;
  first->targetLodLevel = 2;
  first->isTargetLodLevelStrict = true;
  manager->RegisterUpdate(first, false, 0, false);
  d.Step(kFrame);  // level 0: finished and released at once
  Request* again = Request::Obtain();
  EXPECT_EQ(again, first) << "the released request is reused";
  EXPECT_EQ(again->targetLodLevel, 0);
  EXPECT_FALSE(again->isTargetLodLevelStrict);
  EXPECT_TRUE(again->handler.empty());
  Request::Release(again);
}

TEST_F(UpdateManagerTest, EachWorldKeepsItsOwnInstanceAndPool) {
  MakeManager();
  EXPECT_EQ(Manager::instance(), manager);
  Request* mine = Request::Obtain();
  Request::Release(mine);
  {
    engine::testing::Driver other;
    EXPECT_EQ(Manager::instance(), nullptr);
    Request* theirs = Request::Obtain();
    EXPECT_NE(theirs, mine);
    Request::Release(theirs);
  }
  EXPECT_EQ(Request::Obtain(), mine);
}

TEST(HandlerSetTest, InsertEraseAndGrowKeepEveryOtherKey) {
  struct Plain : IUpdateHandler {
    void HandleUpdate(float, int) override {}
    void HandleInterpolation(float, float, float) override {}
  };
  std::vector<Plain> handlers(500);
  QeOptimization::detail::HandlerSet set;
  std::mt19937 rng(3);
  std::vector<bool> in(handlers.size(), false);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t i = rng() % handlers.size();
    if (rng() % 2) {
      set.Insert(&handlers[i]);
      in[i] = true;
    } else {
      set.Erase(&handlers[i]);
      in[i] = false;
    }
    if (round % 1000 == 0) {
      for (std::size_t j = 0; j < handlers.size(); ++j) ASSERT_EQ(set.Contains(&handlers[j]), in[j]) << round;
    }
  }
  EXPECT_EQ(set.size(), static_cast<std::size_t>(std::count(in.begin(), in.end(), true)));
}

}  // namespace

namespace {

TEST(UpdateManagerSceneTest, ASceneOverridesTheTuningBeforeTheManagerIsCreated) {
  engine::testing::Driver d;
  engine::SceneDocument doc;
  ASSERT_TRUE(doc.Parse(R"({"objects": [{"name": "Manager", "components": [{"type": "Test.UpdateManager.Manager",
      "fields": {"lods": [1, 2], "deltaTimeBufferSize": 5, "minUpdateTimeUnit": 0.05,
                 "useDynamicMinUpdateTimeUnit": false, "limitingMinMaxDeltaTime": true}}]}]})",
                        "manager.scene"));
  doc.Instantiate();
  Manager* m = Manager::instance();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lods, (std::vector<int>{1, 2}));
  EXPECT_EQ(m->GetMaxLodLevel(), 2);
  EXPECT_EQ(m->deltaTimeBuffer.size(), 5u) << "the ring is made with the scene's size";
  EXPECT_EQ(m->specificLODRequestsLists.size(), 3u);
  EXPECT_EQ(m->inProgressUpdateRequestsList.size(), 3u);
  d.Steps(5, kFrame);
  auto* unit = engine::GameObject::Create("Unit")->AddComponent<Unit>();
  Request* r = Request::Obtain();
  r->handler = unit;
  m->RegisterUpdate(r, false, 5, false);
  d.Step(kFrame);
  ASSERT_EQ(unit->updates.size(), 1u);
  EXPECT_EQ(unit->updates[0].lod, 2) << "clamped to the scene's two capped levels";
  EXPECT_FLOAT_EQ(unit->updates[0].deltaTime, 0.1f) << "2 x the scene's minimum unit";
}

}  // namespace

namespace {

TEST(HandlerSetTest, ObjectHandlersAreKnownByHandleSoAReusedSlotIsANewHandler) {
  engine::testing::Driver d;
  QeOptimization::detail::HandlerSet set;
  std::vector<Unit*> units;
  for (int i = 0; i < 300; ++i) units.push_back(engine::GameObject::Create("Unit")->AddComponent<Unit>());
  for (Unit* u : units) set.Insert(u);
  struct Plain : IUpdateHandler {
    void HandleUpdate(float, int) override {}
    void HandleInterpolation(float, float, float) override {}
  } plain;
  set.Insert(&plain);
  EXPECT_EQ(set.size(), 301u);
  for (int i = 0; i < 300; i += 2) set.Erase(units[i]);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(set.Contains(units[i]), i % 2 == 1) << i;
  EXPECT_TRUE(set.Contains(&plain));

  // A destroyed handler's slot taken by a new object: the newcomer is not in the set, and
  // finishing the old handler's request later leaves the newcomer alone.
  const UpdateHandlerRef old(units[1]);
  engine::Object::DestroyImmediate(units[1]->gameObject());
  d.Step();  // the slot is freed at the end of the frame
  std::vector<UpdateHandlerRef> fresh;
  for (int i = 0; i < 400; ++i) fresh.emplace_back(engine::GameObject::Create("New")->AddComponent<Unit>());
  for (const auto& f : fresh) ASSERT_FALSE(set.Contains(f));
  for (const auto& f : fresh) set.Insert(f);
  set.Erase(old);
  for (const auto& f : fresh) ASSERT_TRUE(set.Contains(f));
  EXPECT_FALSE(set.Contains(old));
}

}  // namespace
