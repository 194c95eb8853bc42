// Wakes held on a thread: each owner's release runs once per hold, when the outermost hold
// ends or at an explicit release, and never on another thread.

#include "engine/core/held_wakes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using engine::HeldWakes;

struct Owner {
  int released = 0;
  static void Release(void* self) { ++static_cast<Owner*>(self)->released; }
};

TEST(HeldWakesTest, EachOwnerIsReleasedOnceWhenTheOutermostHoldEnds) {
  Owner a, b;
  EXPECT_FALSE(HeldWakes::Holding());
  {
    HeldWakes::Scope outer;
    {
      HeldWakes::Scope inner;
      EXPECT_TRUE(HeldWakes::Holding());
      HeldWakes::Defer(&a, &Owner::Release);
      HeldWakes::Defer(&a, &Owner::Release);
      HeldWakes::Defer(&b, &Owner::Release);
    }
    EXPECT_EQ(a.released, 0) << "released by an inner scope, with the frame still holding";
    EXPECT_TRUE(HeldWakes::Holding());
  }
  EXPECT_EQ(a.released, 1);
  EXPECT_EQ(b.released, 1);
  EXPECT_FALSE(HeldWakes::Holding());
}

TEST(HeldWakesTest, AnExplicitReleaseRunsWhatIsDeferredAndTheHoldGoesOn) {
  Owner a;
  HeldWakes::Scope hold;
  HeldWakes::Defer(&a, &Owner::Release);
  HeldWakes::Release();
  EXPECT_EQ(a.released, 1);
  EXPECT_TRUE(HeldWakes::Holding());
  HeldWakes::Defer(&a, &Owner::Release);  // a new hold's deferral, after the release
  HeldWakes::Release();
  EXPECT_EQ(a.released, 2);
}

TEST(HeldWakesTest, AHoldBelongsToItsThread) {
  Owner a;
  HeldWakes::Scope hold;
  HeldWakes::Defer(&a, &Owner::Release);
  bool otherHolding = true;
  std::thread([&] {
    otherHolding = HeldWakes::Holding();
    HeldWakes::Release();  // the other thread's releases, none
  }).join();
  EXPECT_FALSE(otherHolding);
  EXPECT_EQ(a.released, 0);
  HeldWakes::Release();
  EXPECT_EQ(a.released, 1);
}

}  // namespace
