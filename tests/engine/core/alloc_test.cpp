// The frame loop makes no heap allocation when nothing changes. Counted with the test
// driver's allocation counter (off under AddressSanitizer).

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

// Resumes in every frame, so the counted frames include the cost of waking a coroutine.
engine::Routine Forever() {
  for (;;) co_await engine::NextFrame();
}
// The test steps through less than six seconds, so this one is still waiting at the end.
engine::Routine LongWait() { co_await engine::WaitForSeconds(1000.0f); }

TEST(AllocationTest, AnUnchangingFrameAllocatesNothing) {
  if (!engine::testing::AllocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
  engine::testing::Driver d;
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  // Odd things go under the parent and even ones are roots. Every fiftieth is switched off, and
  // those are all even, so each child of the parent stays active.
  for (int i = 0; i < 500; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Thing", i % 2 ? parent->transform() : nullptr);
    go->AddComponent<Counter>();
    if (i % 50 == 0) go->SetActive(false);
  }
  auto* owner = parent->AddComponent<Plain>();
  owner->StartCoroutine(Forever());
  owner->StartCoroutine(LongWait());
  d.world().AddPhaseCallback(engine::FramePhase::Render, [] {});
  for (int i = 0; i < 10; ++i) d.Step(0.03);  // settle: starts done, buffers grown

  const long long before = engine::testing::Allocations();
  ASSERT_GT(before, 0) << "the counter sees the set-up's allocations";
  for (int i = 0; i < 200; ++i) d.Step(i % 3 ? 0.013 : 0.05);
  EXPECT_EQ(engine::testing::Allocations() - before, 0);
  // Guards against a loop that allocates nothing because it does nothing: ten settling frames and
  // 200 counted ones must give more than 200 updates.
  EXPECT_GT(parent->transform()->GetChild(0)->GetComponent<Counter>()->updates, 200);
}

}  // namespace
}  // namespace coretest
