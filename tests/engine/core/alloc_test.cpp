// The frame loop makes no heap allocation when nothing changes. This binary replaces the
// global operator new to count calls (not under AddressSanitizer, which owns the allocator).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"
#include "test_components.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_COUNT_ALLOCATIONS 0
#else
#define KORVANE_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocations{0};
}

#if KORVANE_COUNT_ALLOCATIONS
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
#endif

namespace coretest {
namespace {

engine::Routine Forever() {
  for (;;) co_await engine::NextFrame();
}
engine::Routine LongWait() { co_await engine::WaitForSeconds(1000.0f); }

TEST(AllocationTest, AnUnchangingFrameAllocatesNothing) {
  if (!KORVANE_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
  engine::testing::Driver d;
  engine::GameObject* parent = engine::GameObject::Create("Parent");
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

  const long before = allocations.load();
  ASSERT_GT(before, 0) << "the counter sees the set-up's allocations";
  for (int i = 0; i < 200; ++i) d.Step(i % 3 ? 0.013 : 0.05);
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_GT(parent->transform()->GetChild(0)->GetComponent<Counter>()->updates, 200);
}

}  // namespace
}  // namespace coretest
