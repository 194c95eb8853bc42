// Whether a camera sees a renderer: its bounds against the frustums of the enabled cameras,
// and nothing for a disabled renderer or without an enabled camera.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"

namespace renderer_visibility_test {

using engine::Bounds;
using engine::Vector3;

TEST(RendererVisibility, ARendererIsSeenWhenItsBoundsTouchTheFrustumOfAnEnabledCamera) {
  engine::testing::Driver d;
  // At the origin looking along +Z (60 degrees vertically): at z = 10 the frustum reaches
  // y = +-5.77, and x as far as the screen is wide.
  engine::Camera* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
  engine::Renderer* r = engine::GameObject::Create("Body")->AddComponent<engine::MeshRenderer>();
  struct Case {
    const char* name;
    Bounds bounds;
    bool visible;
  };
  const Case cases[] = {
      {"ahead", {{0, 0, 10}, {0.5f, 0.5f, 0.5f}}, true},
      {"behind", {{0, 0, -10}, {0.5f, 0.5f, 0.5f}}, false},
      {"above the top edge", {{0, 7, 10}, {0.5f, 0.5f, 0.5f}}, false},
      {"reaching over the top edge", {{0, 7, 10}, {0.5f, 1, 0.5f}}, true},
      {"beyond the far plane", {{0, 0, 1100}, {0.5f, 0.5f, 0.5f}}, false},
  };
  for (const Case& c : cases) {
    r->SetBounds(c.bounds);
    EXPECT_EQ(r->isVisible(), c.visible) << c.name;
  }
  r->SetBounds({{0, 0, 10}, {0.5f, 0.5f, 0.5f}});
  r->SetEnabled(false);
  EXPECT_FALSE(r->isVisible()) << "a disabled renderer";
  r->SetEnabled(true);
  camera->SetEnabled(false);
  EXPECT_FALSE(r->isVisible()) << "without an enabled camera";
  camera->SetEnabled(true);
  EXPECT_TRUE(r->isVisible());
}

}  // namespace renderer_visibility_test
