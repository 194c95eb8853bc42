// Culling groups evaluated in the render phase: which spheres the camera's frustum sees as
// the camera moves and turns, what a missing or disabled camera sees, distance bands, and
// spheres moved in place.

#include "engine/render/culling_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace {

using engine::BoundingSphere;
using engine::Camera;
using engine::CullingGroup;
using engine::Quaternion;
using engine::Vector3;

class CullingGroupTest : public ::testing::Test {
 protected:
  CullingGroupTest() {
    camera = engine::GameObject::Create("Camera")->AddComponent<Camera>();
    group.SetTargetCamera(camera);
  }
  void Use(std::vector<BoundingSphere> list) {
    spheres = std::move(list);
    group.SetBoundingSpheres(spheres.data());
    group.SetBoundingSphereCount(static_cast<int>(spheres.size()));
  }
  std::string Visible() const {
    std::string out;
    for (int i = 0; i < group.boundingSphereCount(); ++i) out += group.IsVisible(i) ? '1' : '0';
    return out;
  }
  engine::testing::Driver d;
  Camera* camera;
  CullingGroup group;
  std::vector<BoundingSphere> spheres;
};

TEST_F(CullingGroupTest, VisibilityFollowsTheFrustumAsTheCameraMovesAndTurns) {
  // A camera at the origin looking along +Z: 60 degrees vertically, 16:9, 0.3 to 1000.
  // At z = 10 the frustum reaches x = +-10.26 and y = +-5.77.
  Use({
      {{0, 0, 10}, 0.5f},    // ahead
      {{0, 0, -10}, 0.5f},   // behind
      {{20, 0, 10}, 1.0f},   // far to the right
      {{10, 0, 10}, 0.1f},   // just inside the right edge
      {{0, 7, 10}, 0.5f},    // above the top edge by 1.06 ...
      {{0, 7, 10}, 2.0f},    // ... unless its radius reaches over it
      {{0, 0, 1100}, 50},    // beyond the far plane
      {{0, 0, 1100}, 150},   // reaching into it
      {{0, 0, 0.1f}, 0.1f},  // before the near plane
  });
  EXPECT_EQ(Visible(), "000000000") << "nothing before the first render phase";
  struct Case {
    const char* name;
    Vector3 position;
    Quaternion rotation;
    const char* visible;
  };
  const Case cases[] = {
      {"at the origin", {0, 0, 0}, Quaternion::identity, "100101010"},
      {"turned around", {0, 0, 0}, Quaternion::Euler(0, 180, 0), "010000000"},
      {"moved past the spheres", {0, 0, 20}, Quaternion::identity, "000000010"},
      {"turned right: +X ahead", {0, 0, 0}, Quaternion::Euler(0, 90, 0), "001100000"},
      // 35 degrees up: (0, 7, 10) is dead ahead, the axis 5 degrees below the bottom edge.
      {"looking up", {0, 0, 0}, Quaternion::Euler(-35, 0, 0), "000011010"},
  };
  for (const Case& c : cases) {
    camera->transform()->SetPositionAndRotation(c.position, c.rotation);
    d.Step();
    EXPECT_EQ(Visible(), c.visible) << c.name;
  }
}

TEST_F(CullingGroupTest, WithoutAnActiveCameraNothingIsVisibleAndMovedSpheresAreSeenAtTheNextFrame) {
  Use({{{0, 0, 10}, 1}});
  d.Step();
  EXPECT_EQ(Visible(), "1");
  spheres[0].position = {0, 0, -10};  // read in place
  EXPECT_EQ(Visible(), "1") << "results are the last render phase's";
  d.Step();
  EXPECT_EQ(Visible(), "0");
  spheres[0].position = {0, 0, 10};

  camera->SetEnabled(false);
  d.Step();
  EXPECT_EQ(Visible(), "0") << "a disabled camera sees nothing";
  camera->SetEnabled(true);
  camera->gameObject()->SetActive(false);
  d.Step();
  EXPECT_EQ(Visible(), "0") << "nor one on an inactive object";
  camera->gameObject()->SetActive(true);
  d.Step();
  EXPECT_EQ(Visible(), "1");

  engine::Object::DestroyImmediate(camera->gameObject());
  d.Step();
  EXPECT_EQ(Visible(), "0") << "a destroyed camera";
  EXPECT_EQ(group.targetCamera(), nullptr);
}

TEST_F(CullingGroupTest, DistanceBandsCountFromTheReferencePointOrTheCamera) {
  Use({{{0, 0, 5}, 1}, {{0, 0, 15}, 1}, {{0, 0, 25}, 1}, {{0, 0, 40}, 1}});
  group.SetBoundingDistances({10, 20, 30});
  d.Step();
  EXPECT_EQ(group.GetDistance(0), 0);
  EXPECT_EQ(group.GetDistance(1), 1);
  EXPECT_EQ(group.GetDistance(2), 2);
  EXPECT_EQ(group.GetDistance(3), 3) << "past the last limit";
  EXPECT_EQ(group.GetDistance(7), 0) << "out of range";

  group.SetDistanceReferencePoint(Vector3{0, 0, 40});
  d.Step();
  EXPECT_EQ(group.GetDistance(0), 3);
  EXPECT_EQ(group.GetDistance(3), 0);
  auto* marker = engine::GameObject::Create("Marker");
  marker->transform()->SetPosition({0, 0, 20});
  group.SetDistanceReferencePoint(marker->transform());
  d.Step();
  EXPECT_EQ(group.GetDistance(0), 1) << "15 from the marker";
  marker->transform()->SetPosition({0, 0, 5});
  d.Step();
  EXPECT_EQ(group.GetDistance(0), 0) << "the marker is followed";
}

TEST_F(CullingGroupTest, ADisposedGroupSeesNothingAndIsNoLongerEvaluated) {
  Use({{{0, 0, 10}, 1}});
  d.Step();
  ASSERT_EQ(Visible(), "1");
  group.Dispose();
  EXPECT_TRUE(group.disposed());
  EXPECT_EQ(Visible(), "0");
  d.Step();
  EXPECT_EQ(Visible(), "0");
  {
    CullingGroup shortLived;  // destroyed without Dispose: leaves the evaluation by itself
    shortLived.SetTargetCamera(camera);
  }
  d.Step();
}

}  // namespace
