// A warm animator allocates nothing per evaluation. This binary replaces the global
// operator new to count calls (not under AddressSanitizer, which owns the allocator).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/anim/anim_test_support.h"
#include "engine/testing/driver.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_COUNT_ALLOCATIONS 0
#else
#define KORVANE_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocations{0};
}

#if KORVANE_COUNT_ALLOCATIONS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace engine {
namespace {

constexpr const char* kBusy = R"({
  "clips": [{"name": "a", "length": 0.5, "loop": true, "events": [{"time": 0.25, "function": "Step"}],
             "rootMotion": {"positionZ": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1}, {"time": 0.5, "value": 0.5, "inTangent": 1, "outTangent": 1}]},
             "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 0.5, "position": [0, 1, 0], "rotation": [0, 0.2, 0, 1]}]},
                       {"bone": "Head", "keys": [{"time": 0, "rotation": [0.1, 0, 0, 1]}]}]},
            {"name": "b", "length": 0.7, "loop": true, "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [0, 2, 0]}]}]}],
  "parameters": [{"name": "Speed", "type": "Float"}, {"name": "Go", "type": "Trigger"}],
  "layers": [
    {"name": "Base", "stateMachine": {"defaultState": "Move", "behaviours": [{"type": "Test.RecordingBehaviour", "recordUpdates": false}], "states": [
      {"name": "Move", "motion": {"blendTree": {"parameter": "Speed", "children": [{"motion": "a", "threshold": 0}, {"motion": "b", "threshold": 1}]}},
       "transitions": [{"destination": "Act", "conditions": [{"parameter": "Go", "mode": "If"}], "duration": 0.1}]},
      {"name": "Act", "motion": "b", "transitions": [{"destination": "Move", "hasExitTime": true, "exitTime": 0.8, "duration": 0.1}]}]}},
    {"name": "Upper", "weight": 0.5, "mask": ["Head"], "stateMachine": {"states": [{"name": "U", "motion": "a"}]}},
    {"name": "Synced", "syncedLayerIndex": 0}]
})";

TEST(AnimatorAllocation, AWarmAnimatorAllocatesNothingPerEvaluation) {
  if (!KORVANE_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
  testing::Driver d;
  Animator* a = anim_testing::MakeAnimator(anim_testing::LoadController(kBusy), true);
  a->gameObject()->AddComponent<anim_testing::EventRecorder>()->handles = {"Step"};
  a->applyRootMotion = true;
  auto drive = [&](int i) {
    a->SetFloat(StringHash("Speed"), static_cast<float>(i % 10) / 10, 0.1f, 1.0f / 30);
    if (i % 20 == 0) a->SetTrigger(StringHash("Go"));
    if (i % 50 == 0) a->CrossFadeInFixedTime(StringHash("Move"), 0.1f, 0);
    a->Update(1.0f / 30);
  };
  anim_testing::Journal().reserve(1000);
  for (int i = 0; i < 100; ++i) drive(i);
  anim_testing::Journal().clear();
  const long before = allocations.load();
  for (int i = 100; i < 400; ++i) drive(i);
  const long after = allocations.load();
  anim_testing::Journal().clear();
  // The recording behaviour's short lines fit the strings' own buffers and reserved room.
  EXPECT_EQ(after - before, 0);
}

}  // namespace
}  // namespace engine
