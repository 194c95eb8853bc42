/*
 * Checks that the update manager shares out its limited detail levels by distance to the camera:
 * handlers register, one step runs them, and each handler's recorded levels show which it got.
 */
#include "character/player/player_character_update_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

struct Handler : QeOptimization::IUpdateHandler {
  std::vector<int> lods;
  void HandleUpdate(float, int lod) override { lods.push_back(lod); }
  void HandleInterpolation(float, float, float) override {}
};

TEST(PlayerCharacterUpdates, TheNearestToTheCameraKeepsTheFinestLevel) {
  engine::testing::Driver d;
  auto* manager = engine::GameObject::Create("Manager")->AddComponent<PlayerCharacterUpdateManager>();
  manager->lods = {1, 6, 18};  // room for one at level 0
  d.Step();
  Handler far, near, uncounted;
  // The far handler registers first, so serving in order of registration would give it level 0 and
  // fail the test.
  manager->RegisterUpdate(&far, {0, 0, 30}, engine::Vector3{0, 0, 0}, false, 0);
  manager->RegisterUpdate(&near, {0, 0, 3}, engine::Vector3{0, 0, 0}, false, 0);
  d.Step();
  // Stops the test before near.lods[0] could read an empty vector.
  ASSERT_EQ(near.lods.size(), 1u);
  EXPECT_EQ(near.lods[0], 0);
  ASSERT_EQ(far.lods.size(), 1u);
  EXPECT_EQ(far.lods[0], 1);

  PlayerCharacterUpdateRequest request;
  // With no camera position the distance is 0, not a large value.
  request.Setup(&uncounted, {5, 0, 0}, std::nullopt);
  EXPECT_EQ(request.distanceToCamera, 0);
  request.Setup(&uncounted, {3, 0, 4}, engine::Vector3{0, 0, 0});
  EXPECT_EQ(request.distanceToCamera, 25);  // squared, no root taken
}

}  // namespace
}  // namespace Korvane
