// The timeline director: its clock under game time, the end of a timeline, and the record of
// what was asked of it.

#include <gtest/gtest.h>

#include "engine/anim/playable_director.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

TEST(PlayableDirector, PlaysUnderScaledTimeAndStopsByItselfAtTheEnd) {
  testing::Driver d;
  auto* director = GameObject::Create("Cutscene")->AddComponent<PlayableDirector>();
  director->duration = 1;
  director->SetTime(0);
  director->Play();
  director->Evaluate();
  d.Step(0.25);
  EXPECT_TRUE(director->isPlaying());
  EXPECT_NEAR(director->time(), 0.25, 1e-6);
  d.SetTimeScale(2);
  d.Step(0.25);
  EXPECT_NEAR(director->time(), 0.75, 1e-6);
  d.Step(0.25);  // past the end: no hold, no loop
  EXPECT_FALSE(director->isPlaying());
  EXPECT_EQ(director->time(), 0);
  d.Step(0.25);
  EXPECT_EQ(director->time(), 0);
}

TEST(PlayableDirector, StopAndSetTimeAndTheRecord) {
  testing::Driver d;
  auto* director = GameObject::Create("Cutscene")->AddComponent<PlayableDirector>();
  director->duration = 4;
  director->SetTime(9);  // clamped to the duration
  EXPECT_EQ(director->time(), 4);
  director->SetTime(1);
  director->Play();
  d.Step(0.5);
  director->Stop();
  EXPECT_FALSE(director->isPlaying());
  EXPECT_EQ(director->time(), 0);
  d.Step(0.5);
  EXPECT_EQ(director->time(), 0);
  using C = PlayableDirector::Call;
  const std::vector<C> calls = {C::SetTime, C::SetTime, C::Play, C::Stop};
  ASSERT_EQ(director->record().size(), calls.size());
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(director->record()[i].call, calls[i]) << i;
  EXPECT_EQ(director->record()[2].time, 1);
}

}  // namespace
}  // namespace engine
