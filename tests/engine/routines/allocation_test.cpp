// The resume passes run every frame, so once routines settle into their waits a frame must not
// touch the heap. Counted by replacing the global operator new for this test binary.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "engine/routines/fake_frames.h"
#include "engine/routines/routine.h"

namespace {
bool g_counting = false;
long g_allocations = 0;

void* Allocate(std::size_t n) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace engine::routines_test {
namespace {


Routine LoopNextFrame() {
  for (;;) co_await NextFrame();
}
Routine LoopEndOfFrame() {
  for (;;) co_await WaitForEndOfFrame();
}
Routine LoopFixedStep() {
  for (;;) co_await WaitForFixedUpdate();
}
Routine LoopShortSeconds() {
  for (;;) co_await WaitForSeconds(0.2f);
}
Routine LongWait() { co_await WaitForSeconds(1000); }
Routine LongRealWait() { co_await WaitForSecondsRealtime(1000); }
Routine NeverTrue() { co_await WaitUntil([] { return false; }); }

struct Busy {
  bool keepWaiting() const { return true; }
};
Routine PollsBusy() { co_await Busy{}; }

Routine ParentOfLoop() { co_await LoopNextFrame(); }
Routine AwaitsHandle(RoutineHandle h) { co_await h; }

TEST(RoutinePassAllocation, SteadyFramesDoNotAllocate) {
  RoutineScheduler s;
  FakeFrames frames(s);
  for (int i = 0; i < 20; ++i) {
    frames.Start(&kOwner, LoopNextFrame());
    frames.Start(&kOwner, LoopEndOfFrame());
    frames.Start(&kOwner, LoopFixedStep());
    frames.Start(&kOwner, LoopShortSeconds());
    frames.Start(&kOwner, LongWait());
    frames.Start(&kOwner, LongRealWait());
    frames.Start(&kOwner, NeverTrue());
    frames.Start(&kOwner, PollsBusy());
    RoutineHandle parent = frames.Start(&kOwner, ParentOfLoop());
    frames.Start(&kOwner, AwaitsHandle(parent));
  }
  frames.Frames(3);  // lists reach their working size
  const std::size_t count = s.Count();

  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 50; ++i) frames.Frame(0.05 + 0.1 * (i % 3));
  g_counting = false;

  EXPECT_EQ(g_allocations, 0);
  EXPECT_EQ(s.Count(), count);
}

}  // namespace
}  // namespace engine::routines_test
