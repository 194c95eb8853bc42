// The cover-point marker fades in to its cap and out again at its speed, and its group's
// object is off once nothing of it is left.

#include <gtest/gtest.h>

#include "character/player/cover_point_indicator.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace cover_point_indicator_test {

TEST(CoverPointIndicator, FadesToItsCapWithinFourHundredthsAndOutTheSameWay) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Cover marker");
  go->SetActive(false);
  auto* groupObject = engine::GameObject::Create("Group");
  groupObject->transform()->SetParent(go->transform(), false);
  auto* group = groupObject->AddComponent<engine::CanvasGroup>();
  auto* marker = go->AddComponent<CoverPointIndicator>();
  marker->canvasGroup = group;
  go->SetActive(true);
  ASSERT_EQ(CoverPointIndicator::instance(), marker);
  EXPECT_EQ(group->alpha(), 0);
  EXPECT_FALSE(groupObject->activeSelf());

  marker->Enable({1, 0, 2});
  EXPECT_EQ(marker->transform()->position(), (engine::Vector3{1, 0, 2}));
  d.Step(0.02);
  EXPECT_NEAR(group->alpha(), 0.2f, 1e-6f);
  EXPECT_TRUE(groupObject->activeSelf());
  d.Step(0.02);
  EXPECT_NEAR(group->alpha(), 0.4f, 1e-6f);
  d.Steps(5, 0.02);
  EXPECT_NEAR(group->alpha(), 0.4f, 1e-6f);

  marker->Disable();
  d.Step(0.02);
  EXPECT_NEAR(group->alpha(), 0.2f, 1e-6f);
  d.Step(0.02);
  EXPECT_NEAR(group->alpha(), 0, 1e-6f);
  EXPECT_FALSE(groupObject->activeSelf());

  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(CoverPointIndicator::instance(), nullptr);
}

}  // namespace cover_point_indicator_test
}  // namespace Korvane
