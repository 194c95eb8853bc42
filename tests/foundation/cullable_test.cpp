// Cullables: spheres sized by camera distance, placed around a character, and whether any
// of them is seen as the camera moves; the manager's groups and its target camera.

#include "foundation/cullable.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using QeOptimization::Cullable;
using QeOptimization::CullingGroupManager;
using QeOptimization::LocalBoundingSphere;

TEST(LocalBoundingSphereTest, DistanceBasedSpheresBlendFromNearToFar) {
  LocalBoundingSphere s;
  s.nearPosition = {0, 1, 0};
  s.farPosition = {0, 3, 0};
  s.nearRadius = 0.5f;
  s.farRadius = 1.5f;
  s.nearDistance = 10;
  s.farDistance = 30;
  struct Case {
    bool distanceBased;
    float distance;
    float y, radius;
  };
  // The blend is (distance - 10) / 20, held between 0 and 1. At 20 it is 0.5, which gives y 2 and
  // radius 1.0; at 500 it stays at the far values. Without distance-based sizing the near values
  // hold at any distance.
  const Case cases[] = {
      {true, 0, 1, 0.5f},  {true, 10, 1, 0.5f}, {true, 20, 2, 1.0f},
      {true, 30, 3, 1.5f}, {true, 500, 3, 1.5f}, {false, 500, 1, 0.5f},
  };
  for (const Case& c : cases) {
    s.isDistanceBased = c.distanceBased;
    Vector3 p;
    float r;
    s.GetPositionRadius(c.distance, p, r);
    EXPECT_FLOAT_EQ(p.y, c.y) << c.distance << " " << c.distanceBased;
    EXPECT_FLOAT_EQ(r, c.radius) << c.distance << " " << c.distanceBased;
  }
}

class CullableTest : public ::testing::Test {
 protected:
  CullableTest() {
    manager = GameObject::Create("Culling")->AddComponent<CullingGroupManager>();
    camera = GameObject::Create("Camera")->AddComponent<Camera>();
    // Set before any test calls Initialize, so that the group made there can be given this camera.
    manager->SetTargetCamera(camera);
    character = GameObject::Create("Soldier")->transform();
    // Turned by 90 degrees, the character's local x axis points along world -Z. A sphere offset
    // that was not rotated would end up in a visibly different place.
    character->SetPositionAndRotation({0, 0, 20}, Quaternion::Euler(0, 90, 0));
    // A head sphere 1.7 up and a weapon sphere 0.5 to the character's right, the latter
    // growing with distance.
    LocalBoundingSphere head;
    head.nearPosition = {0, 1.7f, 0};
    head.nearRadius = 0.3f;
    LocalBoundingSphere weapon;
    weapon.isDistanceBased = true;
    // Both positions are the same, so distance changes only this sphere's radius.
    weapon.nearPosition = weapon.farPosition = {0.5f, 1, 0};
    weapon.nearRadius = 0.2f;
    weapon.farRadius = 1.2f;
    weapon.nearDistance = 10;
    weapon.farDistance = 30;
    cullable.localBoundingSpheres = {head, weapon};
  }
  // Declared first, so the engine is running before the constructor body creates objects and
  // outlives the cullable when the fixture is torn down.
  engine::testing::Driver d;
  CullingGroupManager* manager;
  Camera* camera;
  engine::Transform* character;
  Cullable cullable;
};

TEST_F(CullableTest, SpheresArePlacedAroundTheCharacterAndSizedByTheCameraDistance) {
  EXPECT_FALSE(cullable.IsCulled()) << "never initialised";
  cullable.UpdateBoundingSpheres(character);  // nothing before Initialize
  cullable.Initialize();
  ASSERT_EQ(cullable.boundingSpheres().size(), 2u);
  cullable.UpdateBoundingSpheres(character);
  const auto& s = cullable.boundingSpheres();
  EXPECT_EQ(s[0].position, (Vector3{0, 1.7f, 20}));
  EXPECT_FLOAT_EQ(s[0].radius, 0.3f);
  EXPECT_EQ(s[1].position, (Vector3{0, 1, 19.5f})) << "the character faces +X: its right is -Z";
  // The distance is the character's own, not the sphere's: the sphere's centre is about 19.53 away
  // and would give roughly 0.676. At 20 the blend is 0.5, so the radius is 0.2 + 0.5 * 1.0.
  EXPECT_FLOAT_EQ(s[1].radius, 0.7f) << "20 from the camera: halfway from near to far";
}

TEST_F(CullableTest, CulledFollowsTheCameraFromFrameToFrame) {
  cullable.Initialize();
  struct Case {
    const char* name;
    Vector3 camera;
    float yaw;
    bool culled;
  };
  // One visible sphere is enough to count as seen; culled needs both to be out of view.
  const Case cases[] = {
      {"facing the character", {0, 1, 0}, 0, false},
      {"turned away", {0, 1, 0}, 180, true},
      {"beside it, looking past", {30, 1, 20}, 0, true},
      // The character just right of the left edge: the head is 0.34 outside (radius 0.3),
      // the weapon sphere 0.69 outside but grown to 1.13 at 28.7 from the camera.
      {"only the grown weapon sphere reaches into view", {21, 1, 0}, 0, false},
      {"both outside", {23, 1, 0}, 0, true},
  };
  for (const Case& c : cases) {
    camera->transform()->SetPositionAndRotation(c.camera, Quaternion::Euler(0, c.yaw, 0));
    // The order matters. The camera moves first because the sphere sizes depend on its distance,
    // then the spheres are updated, and the step lets the group work out visibility before
    // IsCulled reads it.
    cullable.UpdateBoundingSpheres(character);
    d.Step();
    EXPECT_EQ(cullable.IsCulled(), c.culled) << c.name;
  }
}

TEST_F(CullableTest, TheManagerHandsOutGroupsAndPassesItsTargetCameraOn) {
  EXPECT_EQ(CullingGroupManager::instance(), manager);
  cullable.Initialize();
  // Keeps its own hold on the group, so its state can still be asked for after the cullable has
  // let it go.
  auto group = cullable.cullingGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->targetCamera(), camera) << "given the target camera";
  ASSERT_EQ(manager->cullingGroups().size(), 1u);

  auto* other = GameObject::Create("Other")->AddComponent<Camera>();
  // Changes the camera behind the manager's back. If the manager passed its unchanged camera on
  // again, this one would be overwritten and the next check would notice.
  group->SetTargetCamera(other);
  manager->SetTargetCamera(camera);
  EXPECT_EQ(group->targetCamera(), other) << "the same camera again touches no group";
  // Null is a real change of camera and is passed on, after which setting the first camera again
  // counts as a change too.
  manager->SetTargetCamera(nullptr);
  EXPECT_EQ(group->targetCamera(), nullptr);
  manager->SetTargetCamera(camera);
  EXPECT_EQ(group->targetCamera(), camera);

  cullable.Dispose();
  EXPECT_TRUE(manager->cullingGroups().empty());
  EXPECT_TRUE(group->disposed());
  EXPECT_FALSE(cullable.IsCulled()) << "disposed: as before Initialize";
  manager->ReleaseCullingGroup(group);  // not (or no longer) its group: nothing happens
}

TEST_F(CullableTest, DestroyingTheManagerDisposesItsGroups) {
  camera->transform()->SetPositionAndRotation({0, 1, 0}, Quaternion::identity);
  cullable.Initialize();
  cullable.UpdateBoundingSpheres(character);
  d.Step();
  // Establishes that the character is in view, so the culled result below can only come from the
  // group being disposed.
  ASSERT_FALSE(cullable.IsCulled());
  auto group = cullable.cullingGroup();
  engine::Object::DestroyImmediate(manager->gameObject());
  // The groups are disposed within the destroy call itself; no frame has to pass.
  EXPECT_TRUE(group->disposed());
  // The cullable still holds its dead group here and reports culled. Once it has been disposed
  // itself it holds none and reports not culled, as the test above shows.
  EXPECT_TRUE(cullable.IsCulled()) << "a disposed group sees nothing";
  d.Step();
  cullable.Dispose();  // the manager is gone: only the group is let go
  EXPECT_EQ(CullingGroupManager::instance(), nullptr);
}

}  // namespace
