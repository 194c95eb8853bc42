// A camera's recorded render (hooks, command buffers, image effects, blits), render
// textures and their temporaries, the main camera and instanced materials.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

std::vector<std::string>* journal = nullptr;

class Hooks : public Behaviour, public CameraRenderHooks {
  KORVANE_TYPE(Hooks, Behaviour, "Test.Render.Hooks")
 public:
  void OnPreRender() override { journal->push_back("pre"); }
  void OnPostRender() override { journal->push_back("post"); }
};

class Tint : public Behaviour, public ImageEffect {
  KORVANE_TYPE(Tint, Behaviour, "Test.Render.Tint")
 public:
  std::shared_ptr<Material> material = std::make_shared<Material>();
  void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                     const std::shared_ptr<RenderTexture>& destination) override {
    journal->push_back("effect " + std::string(destination ? "to texture" : "to screen"));
    material->shader = "Tint";
    material->SetFloat("_Amount", 0.5f);
    Graphics::Blit(source, destination, material);
  }
};

TEST(CameraRender, HooksBuffersAndEffectsRunInOrderEveryFrame) {
  testing::Driver d;
  std::vector<std::string> log;
  journal = &log;
  auto* go = GameObject::Create("Main");
  auto* camera = go->AddComponent<Camera>();
  go->AddComponent<Hooks>();
  auto* first = go->AddComponent<Tint>();
  go->AddComponent<Tint>();
  auto buffer = std::make_shared<CommandBuffer>();
  buffer->name = "Capture";
  auto copy = RenderTexture::GetTemporary(960, 540);
  buffer->Blit(RenderTargetIdentifier::Builtin::CurrentActive, copy);
  buffer->SetGlobalTexture("_Copy", copy);
  camera->AddCommandBuffer(CameraEvent::BeforeImageEffects, buffer);

  d.Step();
  EXPECT_EQ(camera->renderCount(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"pre", "effect to texture", "effect to screen", "post"}));
  const auto& blits = RenderRecord::current().blits();
  ASSERT_EQ(blits.size(), 3u);
  EXPECT_EQ(blits[0].commandBuffer, "Capture");
  ASSERT_NE(blits[0].source.texture, nullptr);
  EXPECT_EQ(blits[0].source.texture->width, 1920);  // the camera's image
  EXPECT_EQ(blits[0].destination.texture, copy);
  EXPECT_EQ(RenderRecord::current().GetGlobalTexture("_Copy").texture, copy);
  EXPECT_EQ(blits[1].shader, "Tint");
  EXPECT_EQ(blits[1].floats.at(0).value, 0.5f);
  EXPECT_EQ(blits[1].destination.texture, blits[2].source.texture);  // the chain's intermediate
  EXPECT_EQ(blits[2].destination.texture, nullptr);                  // the screen
  EXPECT_EQ(RenderTexture::temporaryCount(), 1);  // the intermediate went back; `copy` is ours

  log.clear();
  first->SetEnabled(false);
  camera->RemoveCommandBuffer(CameraEvent::BeforeImageEffects, buffer);
  camera->SetEnabled(false);
  d.Step();
  EXPECT_TRUE(log.empty());
  camera->SetEnabled(true);
  d.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"pre", "effect to screen", "post"}));
  EXPECT_EQ(camera->commandBufferCount(), 0);
  journal = nullptr;
}

TEST(CameraRender, PixelSizeFollowsTheTargetAndMainIsTheTaggedCamera) {
  testing::Driver d;
  auto* a = GameObject::Create("A")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr);
  auto* b = GameObject::Create("B")->AddComponent<Camera>();
  b->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), b);
  b->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(a->pixelWidth(), 1920);
  Screen::SetResolution(800, 600);
  EXPECT_EQ(a->pixelHeight(), 600);
  a->targetTexture = std::make_shared<RenderTexture>(256, 128, 24);
  EXPECT_EQ(a->pixelWidth(), 256);
  EXPECT_EQ(a->pixelHeight(), 128);
}

TEST(CameraRender, TheDefaultMatricesFollowTheTransformUntilSet) {
  testing::Driver d;
  auto* camera = GameObject::Create("C")->AddComponent<Camera>();
  camera->transform()->SetPosition(Vector3(0, 0, -10));
  // A point ahead of the camera lies at negative z in camera space.
  const Vector3 ahead = camera->worldToCameraMatrix().MultiplyPoint3x4(Vector3(0, 0, 0));
  EXPECT_NEAR(ahead.z, -10, 1e-5);
  camera->orthographic = true;
  camera->orthographicSize = 2;
  camera->aspect = 2;
  const Vector3 corner = camera->projectionMatrix().MultiplyPoint(Vector3(4, 2, -5));
  EXPECT_NEAR(corner.x, 1, 1e-5);
  EXPECT_NEAR(corner.y, 1, 1e-5);
  camera->SetProjectionMatrix(Matrix4x4::identity);
  EXPECT_EQ(camera->projectionMatrix(), Matrix4x4::identity);
  camera->ResetProjectionMatrix();
  EXPECT_NE(camera->projectionMatrix(), Matrix4x4::identity);
}

// Screen pixels start at the bottom left; z is the distance ahead, below 0 behind.
TEST(CameraRender, WorldPointsMapToPixelsFromTheBottomLeft) {
  testing::Driver d;
  auto* camera = GameObject::Create("C")->AddComponent<Camera>();
  camera->transform()->SetPosition(Vector3(0, 0, -10));
  const float top = 10 * std::tan(30.0f * 3.14159265f / 180);  // the vertical field of view is 60 degrees
  struct Case {
    Vector3 world;
    Vector3 screen;
  };
  for (const Case& c : {Case{{0, 0, 0}, {960, 540, 10}}, Case{{0, top, 0}, {960, 1080, 10}},
                        Case{{-top * 16 / 9, -top, 0}, {0, 0, 10}}, Case{{0, 0, 10}, {960, 540, 20}}}) {
    const Vector3 p = camera->WorldToScreenPoint(c.world);
    EXPECT_NEAR(p.x, c.screen.x, 1e-2) << c.world.x << "," << c.world.y << "," << c.world.z;
    EXPECT_NEAR(p.y, c.screen.y, 1e-2) << c.world.x << "," << c.world.y << "," << c.world.z;
    EXPECT_NEAR(p.z, c.screen.z, 1e-4);
  }
  EXPECT_LT(camera->WorldToScreenPoint(Vector3(0, 0, -20)).z, 0);
}

TEST(RenderTextures, TemporariesAreCountedAndReleasedOnce) {
  testing::Driver d;
  auto t = RenderTexture::GetTemporary(64, 32, 0);
  EXPECT_TRUE(t->isTemporary());
  EXPECT_EQ(RenderTexture::temporaryCount(), 1);
  RenderTexture::ReleaseTemporary(t);
  EXPECT_EQ(RenderTexture::temporaryCount(), 0);
  d.ClearLogs();
  RenderTexture::ReleaseTemporary(t);
  EXPECT_EQ(d.capture().Count(LogSeverity::Warning, "not a temporary in use"), 1u);
}

TEST(RendererMaterials, MaterialsAreInstancedOnceOnFirstAccess) {
  testing::Driver d;
  auto* r = GameObject::Create("R")->AddComponent<MeshRenderer>();
  auto shared = std::make_shared<Material>();
  shared->name = "Skin";
  r->SetSharedMaterials({shared, nullptr});
  auto first = r->materials();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0], shared);
  EXPECT_EQ(first[0]->name, "Skin (Instance)");
  EXPECT_EQ(first[1], nullptr);
  EXPECT_EQ(r->materials()[0], first[0]);  // copied once
  EXPECT_EQ(r->sharedMaterials()[0], first[0]);
  first[0]->SetFloat("_Cut", 1);
  EXPECT_FALSE(shared->HasProperty("_Cut"));
}

}  // namespace
}  // namespace engine
