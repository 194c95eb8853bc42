// Warm pool acquire and release, and a clip-set pick, allocate nothing. This file replaces
// the global operator new of the foundation test binary to count calls (not under
// AddressSanitizer, which owns the allocator); counting changes nothing for other tests.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/audio/audio_mixer.h"
#include "engine/testing/driver.h"
#include "foundation/audio_clips.h"
#include "foundation/audio_test_support.h"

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

namespace {

using AudioSourcePooling::AudioClips;
using AudioSourcePooling::AudioSourcePoolManager;

TEST(AudioAllocation, AWarmPoolAndClipSetAllocateNothing) {
  if (!KORVANE_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
  engine::testing::Driver d;
  d.audio().SetRecording(false);
  audio_test::MakePool(8);
  AudioClips set;
  for (const char* name : {"a", "b", "c"}) set.clips.push_back(audio_test::Clip(name, 0.05f));
  auto round = [&] {
    for (int i = 0; i < 12; ++i) {  // more than the pool: the later ones take over
      if (auto* h = set.PlayRandom(engine::Vector3(1, 0, 0), 1.0f, static_cast<uint32_t>(i % 3))) {
        if (i % 4 == 0) h->Despawn();
      }
    }
    for (int i = 0; i < 10; ++i) set.GetRandomClip();
    d.Step(0.1);  // the late update gives the ended ones back
  };
  for (int i = 0; i < 3; ++i) round();
  const long before = allocations.load();
  for (int i = 0; i < 20; ++i) round();
  EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
