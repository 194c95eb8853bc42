// Warm pool acquire and release, and a clip-set pick, allocate nothing. Counted with the test
// driver's allocation counter (off under AddressSanitizer).

#include <gtest/gtest.h>

#include "engine/audio/audio_mixer.h"
#include "engine/testing/allocations/allocation_counter.h"
#include "engine/testing/driver.h"
#include "foundation/audio_clips.h"
#include "foundation/audio_test_support.h"

namespace {

using AudioSourcePooling::AudioClips;
using AudioSourcePooling::AudioSourcePoolManager;

TEST(AudioAllocation, AWarmPoolAndClipSetAllocateNothing) {
  if (!engine::testing::AllocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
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
  const long long before = engine::testing::Allocations();
  for (int i = 0; i < 20; ++i) round();
  EXPECT_EQ(engine::testing::Allocations() - before, 0);
}

}  // namespace
