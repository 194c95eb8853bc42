// Previews: the shared texture's size and its hand-over between consumers, the camera and
// image switched with it, and turning the previewed model by drag.

#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_settings.h"
#include "engine/render/video_player.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/render_textures.h"

namespace rendertexturestest {
namespace {

using Korvane::UI::RenderTextureConsumer;

// Fixture for the consumer and helper tests: a canvas scaled by 1.5 under which each test places
// its own images. The consumers share one texture, reached through the static currentRt(), so a
// test saves that value, performs a step such as Setup, a resize or a deactivation, and compares
// the saved texture with the current one. The gesture, video and turntable tests further down do
// not use the fixture; each makes its own Driver before any object and builds its own scene.
class Previews : public ::testing::Test {
 protected:
  Previews() {
    canvas = engine::GameObject::Create("Canvas");
    // 1.5 is exact in binary floating point, so the expected texture sizes are exact products: 600
    // * 1.5 = 900 and 400 * 1.5 = 600.
    canvas->AddComponent<engine::Canvas>()->scaleFactor = 1.5f;
  }
  // A consumer with its image, disabled until the test enables it.
  RenderTextureConsumer* NewConsumer(const char* name, engine::Vector2 size) {
    // The components are added while the object is inactive, so whatever the consumer does on
    // being enabled happens at SetActive(true), with the size and the image already in place.
    auto* object = engine::GameObject::Create(name, canvas->transform());
    object->SetActive(false);
    object->AddComponent<engine::RectTransform>()->sizeDelta = size;
    object->AddComponent<engine::RawImage>();
    auto* consumer = object->AddComponent<RenderTextureConsumer>();
    object->SetActive(true);
    return consumer;
  }
  // Starts disabled, so a later check that the camera is enabled proves that Setup switched it on.
  engine::Camera* NewCamera(const char* name) {
    auto* camera = engine::GameObject::Create(name)->AddComponent<engine::Camera>();
    camera->SetEnabled(false);
    return camera;
  }

  // Members are constructed before the constructor's body runs, so the driver exists by the time
  // the canvas is created.
  engine::testing::Driver d;
  engine::GameObject* canvas;
};

TEST_F(Previews, ThePreviewTextureIsTheImageTimesTheCanvasScaleAndFollowsItsSize) {
  RenderTextureConsumer* consumer = NewConsumer("Preview", {600, 400});
  auto* image = consumer->gameObject()->GetComponent<engine::RawImage>();
  EXPECT_FALSE(image->enabled()) << "no camera: nothing to show";
  engine::Camera* camera = NewCamera("PreviewCamera");
  consumer->Setup(camera);
  // Kept for the second half of the test, where it is compared with its replacement and asked
  // whether it is still created.
  const auto texture = RenderTextureConsumer::currentRt();
  // ASSERT rather than EXPECT, because the lines below read through the pointer and a null must
  // end the test here.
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

  // Odd sizes, chosen to tell truncation from rounding: 301 * 1.5 = 451.5 and 201 * 1.5 = 301.5
  // must give 451 and 301, where rounding would give 452 and 302. Setup is not called again; one
  // frame is enough for the consumer to notice the new size.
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
  // Both consumers stay active from here on. The texture changes hands when the second one gets
  // its camera.
  RenderTextureConsumer* second = NewConsumer("Second", {200, 100});
  // Set before Setup, so that the texture made there carries it: 4 samples, against the 1 seen in
  // the test above, where the field is left alone.
  second->antiAliasing = Korvane::UI::AntiAliasing::X4;
  engine::Camera* secondCamera = NewCamera("SecondCamera");
  second->Setup(secondCamera);
  const auto secondTexture = RenderTextureConsumer::currentRt();
  EXPECT_NE(secondTexture, firstTexture);
  EXPECT_FALSE(firstTexture->created()) << "the first preview lost its texture";
  EXPECT_EQ(secondTexture->width, 300);
  EXPECT_EQ(secondTexture->antiAliasing, 4);
  EXPECT_EQ(secondCamera->targetTexture, secondTexture);

  // The first consumer is still active, yet the shared texture becomes null instead of going back
  // to it. The second camera must lose its target and be switched off along with the texture.
  second->gameObject()->SetActive(false);
  EXPECT_EQ(RenderTextureConsumer::currentRt(), nullptr);
  EXPECT_FALSE(secondTexture->created());
  EXPECT_EQ(secondCamera->targetTexture, nullptr);
  EXPECT_FALSE(secondCamera->enabled());
}

TEST(RotationGesture, ADragTurnsTheModelInReferencePixels) {
  engine::testing::Driver d;
  // A portrait screen against a landscape reference makes the horizontal scale clearly different
  // from 1: 1920 / 1080 is about 1.78 reference pixels for each screen pixel.
  engine::Screen::SetResolution(1080, 1920);
  auto* model = engine::GameObject::Create("Model");
  auto* rotator = model->AddComponent<Korvane::UI::Rotator>();
  auto* surface = engine::GameObject::Create("Surface");
  auto* scaler = surface->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1920, 1080};
  auto* handler = surface->AddComponent<Korvane::UI::RotationGestureHandler>();
  handler->canvasScaler = engine::Ref<engine::CanvasScaler>(scaler);
  // Before Setup there is no rotator to turn, so a drag must pass without effect.
  handler->OnDrag({100, 0});
  EXPECT_NEAR(model->transform()->eulerAngles().y, 0, 1e-3);
  handler->Setup(rotator);
  handler->OnDrag({100, 0});
  // The turn is 0.3 degrees per reference pixel, against the drag: 100 * 1920 / 1080 = 177.8
  // reference pixels give -53.3 degrees. Euler angles are read back in 0..360, hence the 360 in
  // front and a reading of about 306.7.
  EXPECT_NEAR(model->transform()->eulerAngles().y, 360 - 0.3 * 100 * 1920 / 1080.0, 0.01) << "-53.3 degrees";
  handler->ResetRotate();
  EXPECT_NEAR(model->transform()->eulerAngles().y, 0, 1e-3);

  // All six components differ, so each result shows which vector a component came from. The named
  // axes are taken from the source and the others from the target: XZ gives x 7 and z 9 from the
  // source, y 2 from the target.
  const engine::Vector3 target{1, 2, 3}, source{7, 8, 9};
  using Korvane::UI::AxisTarget;
  EXPECT_EQ(Korvane::UI::RotationGestureHandler::LockRotationOnAxis(AxisTarget::XZ, target, source), (engine::Vector3{7, 2, 9}));
  EXPECT_EQ(Korvane::UI::RotationGestureHandler::LockRotationOnAxis(AxisTarget::Y, target, source), (engine::Vector3{1, 8, 3}));
  EXPECT_EQ(Korvane::UI::RotationGestureHandler::LockRotationOnAxis(AxisTarget::None, target, source), target);
  // Counted rather than flagged, so that a response raising the event twice would fail too.
  int raised = 0;
  handler->OnRotatingActive.Subscribe([&] { ++raised; });
  handler->RotatingActiveResponse();
  EXPECT_EQ(raised, 1);
}

// A press on something clickable over the preview keeps the drag threshold so a small slip
// still clicks; a press on bare preview (or on nothing drawn) turns from the first movement.
TEST(RotationGesture, APressOnAButtonKeepsTheDragThresholdAndBarePreviewDropsIt) {
  engine::testing::Driver d;
  // Returns the object with only its rectangle set, so that the caller decides what is drawn there
  // and whether it can be clicked. The parent must already exist, because its Canvas component
  // selects the anchoring.
  const auto element = [](const char* name, engine::Transform* parent, engine::Vector2 at, engine::Vector2 size) {
    auto* object = engine::GameObject::Create(name, parent);
    auto* rect = object->AddComponent<engine::RectTransform>();
    // On the canvas from the screen's lower left, below it from the parent's centre.
    if (parent->gameObject()->GetComponent<engine::Canvas>()) rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = at;
    rect->sizeDelta = size;
    return object;
  };
  auto* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  // Centred on (300, 200), the preview covers x 0..600 and y 0..400 of the screen, so the press
  // positions below can be read directly as screen pixels.
  auto* preview = element("Preview", canvas->transform(), {300, 200}, {600, 400});
  preview->AddComponent<engine::RawImage>();
  auto* handler = preview->AddComponent<Korvane::UI::RotationGestureHandler>();
  // An offset from the preview's centre: the button sits at (300 + 200, 200 + 150) = (500, 350),
  // and its picture covers x 450..550 and y 320..380.
  auto* reset = element("Reset", preview->transform(), {200, 150}, {100, 60});
  reset->AddComponent<engine::Image>();
  reset->AddComponent<engine::Button>();
  // The label is drawn over the button and covers more than its picture.
  element("Label", reset->transform(), {0, 0}, {140, 40})->AddComponent<engine::Text>();
  // Its centre is (300 - 200, 200 - 150) = (100, 50). It is a full button with a picture, so only
  // its being inactive can make a press there count as bare preview.
  auto* hidden = element("Hidden", preview->transform(), {-200, -150}, {100, 60});
  hidden->AddComponent<engine::Image>();
  hidden->AddComponent<engine::Button>();
  hidden->SetActive(false);

  struct Case {
    engine::Vector2 press;
    bool keepsThreshold;
    const char* what;
  };
  // One handler takes all the presses in turn, so each must replace the state the previous one
  // left: the hidden button comes after two presses that kept the threshold. At x 565 the press is
  // past the picture's edge at 550 but inside the label, which reaches 570; the label has no
  // Button of its own, so its parent's must count. At x 950 the press is outside the preview
  // altogether.
  for (const Case& c : std::vector<Case>{
           {{300, 200}, false, "bare preview"},
           {{500, 350}, true, "the button's picture"},
           {{565, 350}, true, "the button's label beyond its picture"},
           {{100, 50}, false, "a hidden button"},
           {{950, 200}, false, "nothing drawn"},
       }) {
    // The answer returned and the state kept on the handler must agree, so both are checked.
    EXPECT_EQ(handler->OnInitializePotentialDrag(c.press), c.keepsThreshold) << c.what;
    EXPECT_EQ(handler->useDragThreshold(), c.keepsThreshold) << c.what;
  }
}

// The interface's own delivery: a press reaches the gesture as its potential-drag notice,
// also through a button that takes only clicks, and the drag after it turns the model.
TEST(RotationGesture, ThePressAndDragOfTheInterfaceReachTheGesture) {
  engine::testing::Driver d;
  auto* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  auto* preview = engine::GameObject::Create("Preview", canvas->transform());
  auto* rect = preview->AddComponent<engine::RectTransform>();
  rect->anchorMin = rect->anchorMax = {0, 0};  // from the screen's lower left
  rect->anchoredPosition = {300, 200};
  rect->sizeDelta = {600, 400};
  preview->AddComponent<engine::RawImage>();
  // No canvasScaler is set on this handler, so drags count in plain screen pixels: 100 pixels turn
  // 30 degrees.
  auto* handler = preview->AddComponent<Korvane::UI::RotationGestureHandler>();
  auto* reset = engine::GameObject::Create("Reset", preview->transform());
  auto* resetRect = reset->AddComponent<engine::RectTransform>();
  resetRect->anchoredPosition = {200, 150};
  resetRect->sizeDelta = {100, 60};
  reset->AddComponent<engine::Image>();
  reset->AddComponent<engine::Button>();
  auto* model = engine::GameObject::Create("Model");
  handler->Setup(model->AddComponent<Korvane::UI::Rotator>());

  using engine::EventSystem;
  // The same layout as in the test above, so (500, 350) is the middle of the button.
  EventSystem::PointerDown(1, {500, 350});
  EXPECT_TRUE(handler->useDragThreshold()) << "pressed on the button";
  EventSystem::PointerMove(1, {505, 350});
  EXPECT_NEAR(model->transform()->eulerAngles().y, 0, 0.01) << "a slip within the threshold turns nothing";
  // Released before the next press, so that pointer 1 begins a new gesture and the threshold is
  // decided afresh.
  EventSystem::PointerUp(1, {505, 350});
  EventSystem::PointerDown(1, {300, 200});
  EXPECT_FALSE(handler->useDragThreshold()) << "pressed on bare preview";
  EventSystem::PointerMove(1, {400, 200});
  // The full 100 pixels count, with none lost to a threshold: 0 - 30 reads back as 330.
  EXPECT_NEAR(model->transform()->eulerAngles().y, 360 - 0.3 * 100, 0.01);
  // Only y changes, from 200 to 150, and the turn adds to the one before: 330 + 15 = 345. Vertical
  // movement thus turns the model about the same axis as horizontal movement, with the opposite
  // sign.
  EventSystem::PointerMove(1, {400, 150});
  EXPECT_NEAR(model->transform()->eulerAngles().y, 360 - 0.3 * 100 + 0.3 * 50, 0.01) << "down turns back";
}

TEST_F(Previews, AHelperHoldsATemporaryTextureOnlyWhileEnabled) {
  auto* object = engine::GameObject::Create("Video", canvas->transform());
  // Inactive until the image and the format are set, because the helper takes its texture on being
  // enabled and needs both by then.
  object->SetActive(false);
  object->AddComponent<engine::RectTransform>()->sizeDelta = {400, 200};
  auto* image = object->AddComponent<engine::RawImage>();
  auto* helper = object->AddComponent<KorvaneUI::RenderTextureHelper>();
  helper->rawImage = engine::Ref<engine::RawImage>(image);
  helper->renderTextureFormat = engine::RenderTextureFormat::ARGBHalf;
  object->SetActive(true);
  ASSERT_NE(helper->renderTexture(), nullptr);
  // Scaled by the canvas like a consumer's texture: 400 * 1.5 = 600 and 200 * 1.5 = 300.
  EXPECT_EQ(helper->renderTexture()->width, 600);
  EXPECT_EQ(helper->renderTexture()->height, 300);
  EXPECT_EQ(helper->renderTexture()->depth, 0);
  EXPECT_EQ(helper->renderTexture()->format, engine::RenderTextureFormat::ARGBHalf);
  EXPECT_EQ(image->renderTexture, helper->renderTexture());
  // The count is static, not the helper's own, so the exact 1 here and 0 below hold only while
  // nothing else has a temporary texture out.
  EXPECT_EQ(engine::RenderTexture::temporaryCount(), 1);
  object->SetActive(false);
  EXPECT_EQ(image->renderTexture, nullptr);
  EXPECT_EQ(engine::RenderTexture::temporaryCount(), 0);
}

TEST(VideoCover, FadesOutIn30FramesAt60PerSecondOnceTheVideoPlaysAndReturnsWhenItStops) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Video");
  // Inactive while the helper and the fader are wired to the player, so that both are enabled with
  // their references set.
  object->SetActive(false);
  object->AddComponent<engine::RectTransform>()->sizeDelta = {100, 100};
  auto* screen = object->AddComponent<engine::RawImage>();
  auto* player = object->AddComponent<engine::VideoPlayer>();
  auto* helper = object->AddComponent<KorvaneUI::VideoPlayerRenderTextureHelper>();
  helper->rawImage = engine::Ref<engine::RawImage>(screen);
  helper->videoPlayer = engine::Ref<engine::VideoPlayer>(player);
  auto* cover = engine::GameObject::Create("Cover", object->transform())->AddComponent<engine::Image>();
  auto* fader = object->AddComponent<KorvaneUI::DisableAfterVideoPlayerPrepared>();
  fader->image = engine::Ref<engine::Image>(cover);
  fader->videoPlayer = engine::Ref<engine::VideoPlayer>(player);
  object->SetActive(true);
  ASSERT_NE(player->targetTexture, nullptr);
  // One texture joins the two: the player draws into what the screen image shows.
  EXPECT_EQ(player->targetTexture, screen->renderTexture);

  // Ten frames with the player idle must not start the fade; it waits for playback, not for time.
  d.Steps(10, 1.0 / 60);
  EXPECT_EQ(fader->alpha(), 1) << "not playing yet";
  player->Play();
  // One frame short of the end. An even fade over 30 frames has 1/30, about 0.033, left after 29,
  // which is above the 0.01 asked for below.
  d.Steps(29, 1.0 / 60);
  EXPECT_TRUE(cover->enabled());
  EXPECT_GT(fader->alpha(), 0.01f);
  d.Steps(1, 1.0 / 60);
  // Compared with a tolerance because adding up frame times leaves a small remainder. The cover
  // must still be switched off in this same frame.
  EXPECT_NEAR(fader->alpha(), 0, 1e-4);
  EXPECT_FALSE(cover->enabled());
  // Coming back is not faded: one frame after the stop the cover is on again and fully opaque.
  player->Stop();
  d.Step(1.0 / 60);
  EXPECT_EQ(fader->alpha(), 1);
  EXPECT_TRUE(cover->enabled());
  EXPECT_EQ(cover->color.a, 1);
  object->SetActive(false);
  EXPECT_EQ(player->targetTexture, nullptr);
}

// The heading in -180..180.
float Heading(const engine::GameObject* object) {
  float y = object->transform()->eulerAngles().y;
  // Euler angles are read in 0..360, so a turn of -20 arrives as 340 and becomes -20 again here.
  // Without this the signed comparisons below would fail.
  return y > 180 ? y - 360 : y;
}

TEST(Turntables, ItemsSpringBackAfterTheDelayAndPlayersOnlyStayTurnedWhileHeld) {
  engine::testing::Driver d;
  auto* item = engine::GameObject::Create("Item")->AddComponent<RotateItem>();
  auto* player = engine::GameObject::Create("Player")->AddComponent<RotatePlayer>();
  d.Step();

  // The same drag goes to both. For the item 50 units give -20 degrees, that is 0.4 degrees a
  // unit.
  item->Rotate(50);
  player->Rotate(50);
  d.Step();
  EXPECT_NEAR(Heading(item->gameObject()), -20, 0.01) << "an item turns against the drag";
  EXPECT_GT(Heading(player->gameObject()), 0) << "a player turns with it";
  EXPECT_LT(Heading(player->gameObject()), 20) << "but springs back at once until a drag begins";

  // Holds the player where it is turned from now on. The second turn adds to whatever is left of
  // the first, so the heading is stored and later compared with itself rather than with a fixed
  // number.
  player->DisableReturn();
  player->Rotate(50);
  // Starts the item's wait, not its return: it must still read -20 halfway through the delay.
  item->EnableReturn();
  d.Step();
  const float held = Heading(player->gameObject());
  EXPECT_GT(held, 20);
  for (int i = 0; i < 29; ++i) d.Step(1.0 / 60);  // half the delay
  EXPECT_NEAR(Heading(item->gameObject()), -20, 0.01) << "resting for returnDelay";
  EXPECT_NEAR(Heading(player->gameObject()), held, 0.01) << "held while the pointer is down";
  // The 30 frames finish the delay and the 120 give the spring its two seconds. The tolerance is
  // wider than above because the item only has to have come close to 0.
  for (int i = 0; i < 30 + 120; ++i) d.Step(1.0 / 60);  // the delay, then two seconds
  EXPECT_NEAR(Heading(item->gameObject()), 0, 0.1) << "back at its start heading";
}

}  // namespace
}  // namespace rendertexturestest
