// The line-of-sight detector of a unit towards the local camera: a clear line from any
// detector point puts the unit in sight; a unit that hides itself is out of sight and asked
// again at the next step; no detector points means never in sight; the refresh intervals; the
// automatic choice of the rig's bones.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ai/ai_test_unit.h"
#include "ai/line_of_sight_detector.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"

namespace line_of_sight_test {

using engine::Vector3;

TEST(LineOfSight, AClearLineFromAnyDetectorPointPutsTheUnitInSight) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Unit");
  auto* unit = go->AddComponent<ai_test::Walker>();
  auto* sight = go->AddComponent<Korvane::LineOfSightDetector>();
  sight->blockLayer = 1 << 9;
  auto* camera = engine::GameObject::Create("Camera");
  camera->transform()->SetPosition({0, 1.5f, -10});
  auto* wall = engine::GameObject::Create("Wall");
  wall->SetLayer(9);
  wall->transform()->SetPosition({0, 0.5f, -5});
  wall->AddComponent<engine::BoxCollider>()->size = {4, 1, 0.2f};  // hides the legs, not the head
  auto bone = [&](const char* name, Vector3 at) {
    auto* b = engine::GameObject::Create(name);
    b->transform()->SetParent(go->transform());
    b->transform()->SetPosition(at);
    return engine::Ref<engine::Transform>(b->transform());
  };
  engine::Physics::SyncTransforms();
  d.Step();
  unit->visible = true;

  EXPECT_FALSE(sight->DetectLineOfSight(camera->transform()));  // no detector points
  sight->detectors = {bone("LeftLowerLeg", {0, 0.3f, 0})};
  EXPECT_FALSE(sight->DetectLineOfSight(camera->transform()));
  EXPECT_NEAR(sight->nextRefreshTime(), engine::Time::time() + 0.2f, 1e-4);
  sight->detectors.push_back(bone("Head", {0, 1.7f, 0}));
  EXPECT_TRUE(sight->DetectLineOfSight(camera->transform()));
  EXPECT_NEAR(sight->nextRefreshTime(), engine::Time::time() + 2, 1e-4);

  unit->visible = false;  // hidden: out of sight, asked again at once
  EXPECT_FALSE(sight->DetectLineOfSight(camera->transform()));
  EXPECT_FALSE(sight->inSight());
  EXPECT_EQ(sight->nextRefreshTime(), engine::Time::time());
  unit->visible = true;
  d.Step(0.02);  // the next physics step asks again: no camera, so it stays out of sight
  EXPECT_FALSE(sight->inSight());
}

// A rig under a model whose animator binds the bones of `names`.
struct Rig {
  engine::GameObject* unit = engine::GameObject::Create("Unit");
  engine::Animator* animator = nullptr;
  std::vector<engine::Transform*> bones;
  explicit Rig(std::initializer_list<const char*> names) {
    auto* model = engine::GameObject::Create("Model");
    model->transform()->SetParent(unit->transform());
    for (const char* name : names) {
      auto* bone = engine::GameObject::Create(name);
      bone->transform()->SetParent(model->transform());
      bones.push_back(bone->transform());
    }
    animator = model->AddComponent<engine::Animator>();
    animator->Rebind();
  }
};

TEST(LineOfSight, AutoSelectBonesTakesTheSixBonesOfAHumanoidRigInOrderAndLeavesAnyOtherRigAlone) {
  engine::testing::Driver d;
  // Bones made in another order than the detector's, beside a bone it does not take.
  Rig humanoid{"RightLowerLeg", "Spine", "LeftHand", "Hips", "Head", "RightHand", "LeftLowerLeg"};
  auto* sight = humanoid.unit->AddComponent<Korvane::LineOfSightDetector>();
  sight->AutoSelectBones();
  std::vector<std::string> names;
  for (const auto& ref : sight->detectors) names.push_back(ref.Get() ? ref.Get()->gameObject()->name() : "(none)");
  EXPECT_EQ(names, (std::vector<std::string>{"Head", "Hips", "LeftHand", "RightHand", "LeftLowerLeg", "RightLowerLeg"}));

  Rig partial{"Head", "Hips", "LeftHand", "RightHand", "LeftLowerLeg"};  // no right lower leg
  auto* other = partial.unit->AddComponent<Korvane::LineOfSightDetector>();
  other->detectors = {engine::Ref<engine::Transform>(partial.bones[0])};
  other->AutoSelectBones();
  ASSERT_EQ(other->detectors.size(), 1u);
  EXPECT_EQ(other->detectors[0].Get(), partial.bones[0]);

  auto* bare = engine::GameObject::Create("NoAnimator")->AddComponent<Korvane::LineOfSightDetector>();
  bare->AutoSelectBones();
  EXPECT_TRUE(bare->detectors.empty());
}

}  // namespace line_of_sight_test
