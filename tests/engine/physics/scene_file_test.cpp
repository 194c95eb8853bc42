// The physics test scene in data/ loads with its colliders and bodies.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/scene/scene_document.h"
#include "physics_fixture.h"

namespace {

using engine::Physics;
using engine::RaycastHit;
using engine::Vector3;

// Loads a scene from the data directory, then checks it twice over: rays cast before any step must
// hit the named objects at known heights, and stepping must bring the crate down to the floor. The
// crate is copied only after it has landed, so the copy has to fall by itself.
TEST(PhysicsSceneFileTest, TheTestSceneLoadsWithItsColliders) {
  engine::testing::Driver d;
  std::ifstream in(KORVANE_DATA_DIR "/scenes/PhysicsTest.scene");
  ASSERT_TRUE(in) << "the test scene is missing";
  std::stringstream text;
  text << in.rdbuf();
  engine::SceneDocument doc;
  ASSERT_TRUE(doc.Parse(text.str(), "scenes/PhysicsTest.scene"));
  doc.Instantiate();

  // The Ramp height comes to about 0.766: 0.25 over the cosine of 20 degrees is 0.266, added to
  // 0.5.
  struct Case {
    Vector3 origin, direction;
    const char* collider;
    float y;  // of the hit point, for downward rays
  } cases[] = {
      {{-10, 10, 0}, {0, -1, 0}, "Floor", 0},
      {{0, 10, 8}, {0, -1, 0}, "Step", 0.3f},
      {{8, 10, 0}, {0, -1, 0}, "Ramp", 0.5f + 0.25f / 0.9396926f},
      {{0, 10, 30}, {0, -1, 0}, "Hill", 2},
      {{-5, 10, 5}, {0, -1, 0}, "Zone", 3},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit)) << c.collider;
    EXPECT_EQ(hit.collider->gameObject()->name(), c.collider);
    EXPECT_NEAR(hit.point.y, c.y, 0.01f) << c.collider;
  }
  RaycastHit wall;
  // Starting at x = 0, a distance of 14.5 puts the wall's face at x = 14.5; Ignore keeps triggers
  // from answering first.
  ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {1, 0, 0}, wall, 100, Physics::DefaultRaycastLayers, engine::TriggerMode::Ignore));
  EXPECT_EQ(wall.collider->gameObject()->name(), "WallEast");
  EXPECT_NEAR(wall.distance, 14.5f, 0.01f);

  engine::GameObject* crate = engine::GameObject::Find("Crate");
  ASSERT_NE(crate->GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_EQ(crate->GetComponent<engine::Rigidbody>()->mass, 5);
  d.Steps(100, 0.02);
  EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f) << "the crate fell onto the floor";

  // A copy of a template carries its collider and body too.
  engine::GameObject* copy = engine::Object::Instantiate(crate, Vector3{5, 3, -5}, engine::Quaternion::identity);
  d.Steps(100, 0.02);
  EXPECT_NEAR(copy->transform()->position().y, 0.5f, 0.05f) << "the copy fell as well";
  // The message reaches front() only when the check fails, so there is an entry to read.
  EXPECT_TRUE(d.logs().empty()) << d.logs().front().text;
}

}  // namespace
