// Particle systems play and stop alone or with the systems of their children, inactive ones
// included, and count their starts.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"
#include "engine/testing/driver.h"

namespace {

TEST(ParticleSystem, PlaysAndStopsAloneOrWithItsChildren) {
  engine::testing::Driver d;
  auto* root = engine::GameObject::Create("Flash");
  auto* child = engine::GameObject::Create("Sparks");
  child->transform()->SetParent(root->transform(), false);
  child->SetActive(false);
  auto* own = root->AddComponent<engine::ParticleSystem>();
  auto* sparks = child->AddComponent<engine::ParticleSystem>();

  own->Play(false);
  EXPECT_TRUE(own->isPlaying());
  EXPECT_FALSE(sparks->isPlaying());
  own->Play(true);
  EXPECT_EQ(own->playCount(), 2);
  EXPECT_EQ(sparks->playCount(), 1);
  EXPECT_TRUE(sparks->isPlaying());
  own->Stop(false);
  EXPECT_FALSE(own->isPlaying());
  EXPECT_TRUE(sparks->isPlaying());
  own->Stop(true);
  EXPECT_FALSE(sparks->isPlaying());
}

}  // namespace
