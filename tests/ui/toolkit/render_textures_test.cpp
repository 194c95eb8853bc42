// Previews: the shared texture's size and its hand-over between consumers, the camera and
// image switched with it, and turning the previewed model by drag.

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_settings.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/render_textures.h"

namespace rendertexturestest {
namespace {

using Korvane::UI::RenderTextureConsumer;

class Previews : public ::testing::Test {
 protected:
  Previews() {
    canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>()->scaleFactor = 1.5f;
  }
  // A consumer with its image, disabled until the test enables it.
  RenderTextureConsumer* NewConsumer(const char* name, engine::Vector2 size) {
    auto* object = engine::GameObject::Create(name, canvas->transform());
    object->SetActive(false);
    object->AddComponent<engine::RectTransform>()->sizeDelta = size;
    object->AddComponent<engine::RawImage>();
    auto* consumer = object->AddComponent<RenderTextureConsumer>();
    object->SetActive(true);
    return consumer;
  }
  engine::Camera* NewCamera(const char* name) {
    auto* camera = engine::GameObject::Create(name)->AddComponent<engine::Camera>();
    camera->SetEnabled(false);
    return camera;
  }

  engine::testing::Driver d;
  engine::GameObject* canvas;
};

TEST_F(Previews, ThePreviewTextureIsTheImageTimesTheCanvasScaleAndFollowsItsSize) {
  RenderTextureConsumer* consumer = NewConsumer("Preview", {600, 400});
  auto* image = consumer->gameObject()->GetComponent<engine::RawImage>();
  EXPECT_FALSE(image->enabled()) << "no camera: nothing to show";
  engine::Camera* camera = NewCamera("PreviewCamera");
  consumer->Setup(camera);
  const auto texture = RenderTextureConsumer::currentRt();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width, 900);
  EXPECT_EQ(texture->height, 600);
  EXPECT_EQ(texture->depth, 16);
  EXPECT_EQ(texture->format, engine::RenderTextureFormat::ARGB32);
  EXPECT_EQ(texture->antiAliasing, 1);
  EXPECT_EQ(camera->targetTexture, texture);
  EXPECT_TRUE(camera->enabled());
  EXPECT_EQ(image->renderTexture, texture);
  EXPECT_TRUE(image->enabled());

  consumer->gameObject()->GetComponent<engine::RectTransform>()->sizeDelta = {301, 201};
  d.Step();
  ASSERT_NE(RenderTextureConsumer::currentRt(), texture);
  EXPECT_EQ(RenderTextureConsumer::currentRt()->width, 451) << "truncated";
  EXPECT_EQ(RenderTextureConsumer::currentRt()->height, 301);
  EXPECT_FALSE(texture->created()) << "the old texture is released";
}

TEST_F(Previews, TheSecondConsumerTakesTheSharedTextureAndDisablingReleasesIt) {
  RenderTextureConsumer* first = NewConsumer("First", {600, 400});
  engine::Camera* firstCamera = NewCamera("FirstCamera");
  first->Setup(firstCamera);
  const auto firstTexture = RenderTextureConsumer::currentRt();
  RenderTextureConsumer* second = NewConsumer("Second", {200, 100});
  second->antiAliasing = Korvane::UI::AntiAliasing::X4;
  engine::Camera* secondCamera = NewCamera("SecondCamera");
  second->Setup(secondCamera);
  const auto secondTexture = RenderTextureConsumer::currentRt();
  EXPECT_NE(secondTexture, firstTexture);
  EXPECT_FALSE(firstTexture->created()) << "the first preview lost its texture";
  EXPECT_EQ(secondTexture->width, 300);
  EXPECT_EQ(secondTexture->antiAliasing, 4);
  EXPECT_EQ(secondCamera->targetTexture, secondTexture);

  second->gameObject()->SetActive(false);
  EXPECT_EQ(RenderTextureConsumer::currentRt(), nullptr);
  EXPECT_FALSE(secondTexture->created());
  EXPECT_EQ(secondCamera->targetTexture, nullptr);
  EXPECT_FALSE(secondCamera->enabled());
}

TEST(RotationGesture, ADragTurnsTheModelInReferencePixels) {
  engine::testing::Driver d;
  engine::Screen::SetResolution(1080, 1920);
  auto* model = engine::GameObject::Create("Model");
  auto* rotator = model->AddComponent<Korvane::UI::Rotator>();
  auto* surface = engine::GameObject::Create("Surface");
  auto* scaler = surface->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1920, 1080};
  auto* handler = surface->AddComponent<Korvane::UI::RotationGestureHandler>();
  handler->canvasScaler = engine::Ref<engine::CanvasScaler>(scaler);
  handler->OnDrag({100, 0});
  EXPECT_NEAR(model->transform()->eulerAngles().y, 0, 1e-3);
  handler->Setup(rotator);
  handler->OnDrag({100, 0});
  EXPECT_NEAR(model->transform()->eulerAngles().y, 360 - 0.3 * 100 * 1920 / 1080.0, 0.01) << "-53.3 degrees";
  handler->ResetRotate();
  EXPECT_NEAR(model->transform()->eulerAngles().y, 0, 1e-3);

  const engine::Vector3 target{1, 2, 3}, source{7, 8, 9};
  using Korvane::UI::AxisTarget;
  EXPECT_EQ(Korvane::UI::RotationGestureHandler::LockRotationOnAxis(AxisTarget::XZ, target, source), (engine::Vector3{7, 2, 9}));
  EXPECT_EQ(Korvane::UI::RotationGestureHandler::LockRotationOnAxis(AxisTarget::Y, target, source), (engine::Vector3{1, 8, 3}));
  EXPECT_EQ(Korvane::UI::RotationGestureHandler::LockRotationOnAxis(AxisTarget::None, target, source), target);
  int raised = 0;
  handler->OnRotatingActive.Subscribe([&] { ++raised; });
  handler->RotatingActiveResponse();
  EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace rendertexturestest
