// The AI units' update managers by identifier, the order of their requests, and the blending
// arithmetic of the basic state-group settings.

#include <gtest/gtest.h>

#include <limits>

#include "ai/ai_unit_update_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/testing/driver.h"

namespace update_scheduling_test {

using Korvane::AIUnitUpdateManager;
using Korvane::BasicAIUnitControl;
using Korvane::BasicAIUnitStateGroupSetting;

// The object is switched off while the component is added, so the identifier is already set when
// SetActive(true) brings the manager to life; the lookups by name below depend on that order.
AIUnitUpdateManager* Make(const std::string& identifier) {
  auto* go = engine::GameObject::Create("Manager " + identifier);
  go->SetActive(false);
  auto* manager = go->AddComponent<AIUnitUpdateManager>();
  manager->identifier = identifier;
  go->SetActive(true);
  return manager;
}

TEST(AIUnitUpdateManagers, TheLastOfAnIdentifierServesAndAnUnknownOneGetsTheDefault) {
  engine::testing::Driver d;
  AIUnitUpdateManager* first = Make("soldiers");
  AIUnitUpdateManager* second = Make("soldiers");
  AIUnitUpdateManager* other = Make("mobs");
  EXPECT_EQ(AIUnitUpdateManager::GetManager("soldiers"), second);
  EXPECT_EQ(AIUnitUpdateManager::GetManager("mobs"), other);
  EXPECT_EQ(AIUnitUpdateManager::GetManager("nobody"), AIUnitUpdateManager::instance());
  // Destroying either one of the name removes the entry.
  engine::Object::DestroyImmediate(first->gameObject());
  // The destroyed manager was not the one being served, yet the name now falls back to the default
  // although the second manager still exists.
  EXPECT_EQ(AIUnitUpdateManager::GetManager("soldiers"), AIUnitUpdateManager::instance());
  EXPECT_EQ(AIUnitUpdateManager::GetManager("mobs"), other);
}

TEST(AIUnitUpdateRequests, AUnitWithoutATargetSortsAfterEveryOneWithATarget) {
  Korvane::AIUnitUpdateRequest near, far, none;
  // A lower priority value sorts first, so 4 comes before 400.
  near.priority = 4;
  far.priority = 400;
  none.priority = std::numeric_limits<float>::infinity();
  EXPECT_LT(near.CompareTo(far), 0);
  EXPECT_GT(none.CompareTo(far), 0);
  // Two units without a target must compare equal. A plain subtraction would not give that, since
  // infinity minus infinity is NaN.
  EXPECT_EQ(none.CompareTo(none), 0);
}

TEST(BasicStateGroupSettings, AboveNinetyFivePercentASettingCountsWhole) {
  // The values fill basicControl in the order canRotate, rotateSpeed, maxAngleToForward,
  // maxAngleToForwardTriggeringTurning, angleToStopTurning.
  const BasicAIUnitStateGroupSetting turning{{1, 10, 40, 60, 5}};
  const BasicAIUnitStateGroupSetting scaled = turning.Multiply(0.95f);
  // A weight of exactly 0.95 is not above the limit: the flag drops to 0 while the numbers scale,
  // 10 * 0.95 = 9.5.
  EXPECT_EQ(scaled.basicControl.canRotate, 0);
  EXPECT_FLOAT_EQ(scaled.basicControl.rotateSpeed, 9.5f);
  EXPECT_FLOAT_EQ(scaled.basicControl.maxAngleToForward, 38);
  EXPECT_FLOAT_EQ(scaled.basicControl.maxAngleToForwardTriggeringTurning, 57);
  EXPECT_FLOAT_EQ(scaled.basicControl.angleToStopTurning, 4.75f);
  // Past the limit the weight is ignored, so the speed stays 10 and does not become 9.6.
  const BasicAIUnitStateGroupSetting whole = turning.Multiply(0.96f);
  EXPECT_EQ(whole.basicControl.canRotate, 1);
  EXPECT_FLOAT_EQ(whole.basicControl.rotateSpeed, 10);
  // A blend of a turning group at 0.9 and a still one at 0.1: no turning, the sums weighted.
  const BasicAIUnitStateGroupSetting still{{0, 2, 10, 20, 1}};
  BasicAIUnitStateGroupSetting blend;
  // The sums below hold only if the blend starts from zeros.
  blend.Reset();
  blend = blend.Add(turning.Multiply(0.9f)).Add(still.Multiply(0.1f));
  EXPECT_EQ(blend.basicControl.canRotate, 0);
  // 9 + 0.2 = 9.2. The flag is lost before the addition, because 0.9 is already too low a weight
  // to keep it.
  EXPECT_FLOAT_EQ(blend.basicControl.rotateSpeed, 10 * 0.9f + 2 * 0.1f);
  EXPECT_FLOAT_EQ(blend.basicControl.maxAngleToForward, 40 * 0.9f + 10 * 0.1f);
  EXPECT_FLOAT_EQ(blend.basicControl.angleToStopTurning, 5 * 0.9f + 1 * 0.1f);
}

}  // namespace update_scheduling_test
