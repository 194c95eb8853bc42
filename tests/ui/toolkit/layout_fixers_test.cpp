// The safe area and the layout fixers.

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/layout_fixers.h"

namespace layoutfixerstest {
namespace {

using QeHelper::SafeAreaHelper;

TEST(SafeArea, TheTemplateMovesItsChildrenIntoAFittedPanelOverABackground) {
  engine::testing::Driver d;
  // The screen is described before the template loads, so the first fitting already sees these
  // values.
  engine::Screen::SetResolution(2340, 1080);
  engine::Screen::SetSafeArea({80, 0, 2180, 1080});
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/SafeAreaCanvas.prefab"));
  d.Step();
  auto* canvas = engine::GameObject::Find("SafeAreaCanvas");
  ASSERT_NE(canvas, nullptr);
  auto* helper = canvas->GetComponent<SafeAreaHelper>();
  ASSERT_TRUE(helper->didAutoChildSetup());
  engine::Transform* t = canvas->transform();
  ASSERT_EQ(t->childCount(), 2);
  // The background comes first among the siblings and so draws behind the panel. The panel takes
  // over the template's former children in their old order.
  EXPECT_EQ(t->GetChild(0)->gameObject()->name(), "SafeAreaBackground");
  EXPECT_EQ(t->GetChild(1)->gameObject()->name(), "SafeAreaPanel");
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("SafeAreaCanvas/SafeAreaPanel/TopBar").found);
  EXPECT_EQ(t->GetChild(1)->GetChild(0)->gameObject()->name(), "TopBar");
  EXPECT_EQ(t->GetChild(1)->GetChild(1)->gameObject()->name(), "Content");
  ASSERT_NE(helper->background(), nullptr);
  EXPECT_EQ(helper->background()->color, (engine::Color{0, 0, 0, 1}));
  auto* panel = helper->panel();
  EXPECT_EQ(panel->gameObject()->name(), "SafeAreaPanel");
  // The area spans 80 to 80 + 2180 = 2260 of 2340 pixels: 80 / 2340 = 0.0342 and 2260 / 2340 =
  // 0.9658.
  EXPECT_NEAR(panel->anchorMin.x, 0.0342f, 1e-4f);
  EXPECT_NEAR(panel->anchorMax.x, 0.9658f, 1e-4f);
}

// One choice of edges to keep safe, with the lower left and upper right anchors it should give.
struct EdgeCase {
  const char* name;
  bool left, right, up, down;
  engine::Vector2 min, max;
};

TEST(SafeArea, TheAnchorsOfEachEdgeSetting) {
  // An edge that is not kept safe has its anchor at the screen's own edge, 0 or 1, while the
  // opposite edge is unaffected. The area covers the full height, so the vertical anchors are 0
  // and 1 in all four cases.
  const EdgeCase cases[] = {
      {"all edges safe", true, true, true, true, {0.0342f, 0}, {0.9658f, 1}},
      {"without safeLeft", false, true, true, true, {0, 0}, {0.9658f, 1}},
      {"without safeRight", true, false, true, true, {0.0342f, 0}, {1, 1}},
      {"without left and right", false, false, true, true, {0, 0}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver d;
    engine::Screen::SetResolution(2340, 1080);
    auto* object = engine::GameObject::Create("Panel");
    object->SetActive(false);
    object->AddComponent<engine::RectTransform>();
    auto* helper = object->AddComponent<SafeAreaHelper>();
    // Without the automatic setup no panel is made and the helper fits its own rectangle, the one
    // read below. It has to be off before the object is activated, or the children would be moved
    // first.
    helper->useAutoChildSetup = false;
    helper->safeLeft = c.left;
    helper->safeRight = c.right;
    helper->safeUp = c.up;
    helper->safeDown = c.down;
    object->SetActive(true);
    // The area is passed in directly, but is still measured against the resolution set above.
    helper->ApplySafeArea({80, 0, 2180, 1080});
    auto* rect = object->GetComponent<engine::RectTransform>();
    EXPECT_NEAR(rect->anchorMin.x, c.min.x, 1e-4f);
    EXPECT_NEAR(rect->anchorMin.y, c.min.y, 1e-4f);
    EXPECT_NEAR(rect->anchorMax.x, c.max.x, 1e-4f);
    EXPECT_NEAR(rect->anchorMax.y, c.max.y, 1e-4f);
    // The same area again changes nothing, even anchors moved by someone else.
    rect->anchorMin = {0.5f, 0.5f};
    helper->ApplySafeArea({80, 0, 2180, 1080});
    EXPECT_EQ(rect->anchorMin, (engine::Vector2{0.5f, 0.5f}));
  }
}

TEST(SafeArea, WithoutARectangleNothingIsSetUpAndNothingFitted) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Bare");
  engine::GameObject::Create("Child", object->transform());
  auto* helper = object->AddComponent<SafeAreaHelper>();
  // The frame gives the helper its chance to act, so the unchanged child below means it declined
  // and not that it had yet to run.
  d.Step();
  EXPECT_FALSE(helper->didAutoChildSetup());
  EXPECT_EQ(helper->panel(), nullptr);
  EXPECT_EQ(object->transform()->childCount(), 1);
  // The static helper accepts a null object and answers with null.
  EXPECT_EQ(SafeAreaHelper::SetupTransform(nullptr, object->transform()), nullptr);
}

// The axes to follow and the minimum height, with the size expected of a target that starts at 40
// by 30.
struct AutoSizeCase {
  const char* name;
  bool width, height, useMinHeight;
  float minHeight;
  engine::Vector2 expected;
};

TEST(AutoSizing, TheTargetTakesTheSourceSizePlusTheMarginsOnTheAxesAsked) {
  // The source is 200 by 50 and the default margins add 10 on each axis, giving 210 by 60. A
  // minimum of 80 lifts the height from 60 to 80. An axis not asked for keeps the target's own 40
  // or 30.
  const AutoSizeCase cases[] = {
      {"both axes", true, true, false, 0, {210, 60}},
      {"both axes, minimum height 80", true, true, true, 80, {210, 80}},
      {"width only", true, false, false, 0, {210, 30}},
      {"height only", false, true, false, 0, {40, 60}},
      {"neither", false, false, false, 0, {40, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver d;
    auto* source = engine::GameObject::Create("Label")->AddComponent<engine::RectTransform>();
    source->sizeDelta = {200, 50};
    auto* target = engine::GameObject::Create("Frame")->AddComponent<engine::RectTransform>();
    target->sizeDelta = {40, 30};
    auto* object = engine::GameObject::Create("AutoSize");
    object->SetActive(false);
    auto* fit = object->AddComponent<KorvaneUI::AutoSize>();
    fit->source = engine::Ref<engine::RectTransform>(source);
    fit->target = engine::Ref<engine::RectTransform>(target);
    fit->autoWidth = c.width;
    fit->autoHeight = c.height;
    fit->useMinHeight = c.useMinHeight;
    fit->minHeight = c.minHeight;
    object->SetActive(true);
    d.Step();
    EXPECT_EQ(target->sizeDelta, c.expected);
  }
}

TEST(AutoSizing, ItFollowsOnlyAChangedSourceAndAppliesAfreshOnceReEnabled) {
  engine::testing::Driver d;
  auto* source = engine::GameObject::Create("Label")->AddComponent<engine::RectTransform>();
  source->sizeDelta = {200, 50};
  auto* target = engine::GameObject::Create("Frame")->AddComponent<engine::RectTransform>();
  // Unlike in the test above, the component is active before it has its references. That works
  // because the size is applied during the step, after they are set.
  auto* fit = engine::GameObject::Create("AutoSize")->AddComponent<KorvaneUI::AutoSize>();
  fit->source = engine::Ref<engine::RectTransform>(source);
  fit->target = engine::Ref<engine::RectTransform>(target);
  fit->autoWidth = fit->autoHeight = true;
  d.Step();
  EXPECT_EQ(target->sizeDelta, (engine::Vector2{210, 60}));
  target->sizeDelta = {1, 1};  // the source did not change: left alone
  d.Step();
  EXPECT_EQ(target->sizeDelta, (engine::Vector2{1, 1}));
  // The change is judged by the source alone, so this new size brings the target back under
  // control: 100 + 10 by 20 + 10.
  source->sizeDelta = {100, 20};
  d.Step();
  EXPECT_EQ(target->sizeDelta, (engine::Vector2{110, 30}));
  target->sizeDelta = {1, 1};
  // Disabling and enabling makes the component forget the size it last saw, so the target is set
  // again although the source is the same.
  fit->gameObject()->SetActive(false);
  fit->gameObject()->SetActive(true);
  d.Step();
  EXPECT_EQ(target->sizeDelta, (engine::Vector2{110, 30}));
  fit->target = engine::Ref<engine::RectTransform>(source);  // the same rectangle: nothing
  // Forgetting the last size forces a new attempt. Otherwise the unchanged source would be reason
  // enough to do nothing, and the check would not reach the case of equal rectangles, where the
  // size would grow by its own margin.
  fit->lastSourceSize.reset();
  d.Step();
  EXPECT_EQ(source->sizeDelta, (engine::Vector2{100, 20}));
}

TEST(AspectRatio, TheNearestEntryOfTheScreensRatioSetsThePositionAndTheSize) {
  engine::testing::Driver d;
  engine::Screen::SetResolution(2340, 1080);  // 19.5:9, 2.1667
  auto* object = engine::GameObject::Create("Badge");
  object->SetActive(false);
  auto* rect = object->AddComponent<engine::RectTransform>();
  auto* fixer = object->AddComponent<Korvane::UI::AspectRatioSizePositionFixer>();
  // Each entry pairs a ratio and position with a size. The screen's 2.1667 is 0.003 from 2.17 and
  // 0.39 from 1.78, so the last entry wins on both.
  fixer->sizeData = {{{1.33f, {1, 1}}, {10, 10}}, {{1.78f, {2, 2}}, {20, 20}}, {{2.17f, {3, 3}}, {30, 30}}};
  // Activation alone applies the entry; no frame is stepped before the checks.
  object->SetActive(true);
  EXPECT_EQ(rect->anchoredPosition, (engine::Vector2{3, 3}));
  EXPECT_EQ(rect->sizeDelta, (engine::Vector2{30, 30}));

  auto* other = engine::GameObject::Create("Other");
  other->SetActive(false);
  auto* otherRect = other->AddComponent<engine::RectTransform>();
  auto* positions = other->AddComponent<Korvane::UI::AspectRatioPositionFixer>();
  // All three numbers are exact in floating point, so the two distances of 0.5 are truly equal and
  // the order of the entries decides.
  positions->data = {{1.33f, {7, 7}}, {2.0f, {5, 5}}, {3.0f, {6, 6}}};  // 2.0 and 3.0 equally near 2.5
  // Changed before the object is activated, because the fixer reads the ratio on being enabled.
  engine::Screen::SetResolution(2500, 1000);
  other->SetActive(true);
  EXPECT_NEAR(otherRect->anchoredPosition.x, 5, 1e-5f) << "the first of two equally near entries";
  auto* empty = engine::GameObject::Create("Empty");
  empty->AddComponent<engine::RectTransform>();
  // The object is active and the list is empty, so the fixer starts with no entry to choose from
  // and must not reach for one.
  EXPECT_NO_THROW(empty->AddComponent<Korvane::UI::AspectRatioPositionFixer>());
}

// The size of the picture's rectangle on screen, the alignment, and the part of the texture that
// should show in it.
struct CropCase {
  const char* name;
  engine::Vector2 image;
  bool alignCenter;
  engine::Rect uv;
};

TEST(RawImageAspect, TheTextureWindowKeepsTheReferenceAspect) {
  // The texture is taken to have the reference aspect 1920 / 1080 = 1.7778. A rectangle of aspect
  // 2 shows the full width and 1.7778 / 2 = 0.8889 of the height; the 0.1111 left over is halved
  // when centred, or all cut from the bottom. A square one shows 1 / 1.7778 = 0.5625 of the width,
  // and centring starts it at 0.4375 / 2 = 0.21875.
  const CropCase cases[] = {
      {"wider image, centred", {2000, 1000}, true, {0, 0.0556f, 1, 0.8889f}},
      {"wider image, top kept", {2000, 1000}, false, {0, 0.1111f, 1, 0.8889f}},
      {"narrower image, centred", {1000, 1000}, true, {0.21875f, 0, 0.5625f, 1}},
      {"narrower image, from the left", {1000, 1000}, false, {0, 0, 0.5625f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver d;
    auto* canvas = engine::GameObject::Create("Canvas");
    // The scaler sits on the parent and is not handed to the component, which has to find it from
    // the picture upward.
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1920, 1080};
    auto* picture = engine::GameObject::Create("Picture", canvas->transform());
    picture->AddComponent<engine::RectTransform>()->sizeDelta = c.image;
    auto* raw = picture->AddComponent<engine::RawImage>();
    auto* keep = picture->AddComponent<KorvaneUI::PreserveRawImageAspect>();
    keep->rawImage = engine::Ref<engine::RawImage>(raw);
    keep->alignCenter = c.alignCenter;
    d.Step();
    EXPECT_NEAR(raw->uvRect.x, c.uv.x, 1e-3f);
    EXPECT_NEAR(raw->uvRect.y, c.uv.y, 1e-3f);
    EXPECT_NEAR(raw->uvRect.width, c.uv.width, 1e-3f);
    EXPECT_NEAR(raw->uvRect.height, c.uv.height, 1e-3f);
    // A scaler at constant pixel size leaves the window alone.
    raw->uvRect = {0, 0, 1, 1};
    // Every case above crops the window, so if the crop still ran in this mode the whole window
    // just restored would not survive the step.
    scaler->uiScaleMode = engine::CanvasScaleMode::ConstantPixelSize;
    d.Step();
    EXPECT_EQ(raw->uvRect, (engine::Rect{0, 0, 1, 1}));
  }
}

TEST(WorldToCanvas, PlacesAnElementOverAWorldPointOnAPlainAndOnAScaledCanvas) {
  engine::testing::Driver d;  // 1920 by 1080
  auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
  camera->transform()->SetPosition({0, 0, -10});
  // The camera stands 10 units away and 30 degrees is half its vertical view angle, so the edge is
  // at 10 * 0.5774 = 5.77.
  const float top = 10 * std::tan(30.0f * 3.14159265f / 180);  // the top edge of the view at the origin
  struct Case {
    bool scaled;
    engine::Vector2 canvasSize;
    engine::Vector2 expected;
  };
  // The point lies at the top middle of the view. Measured from the canvas centre that is x 0 and
  // half the canvas height: 1080 / 2 = 540, or 720 / 2 = 360 on the scaled canvas.
  for (const Case& c : {Case{false, {1920, 1080}, {0, 540}}, Case{true, {1280, 720}, {0, 360}}}) {
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>()->sizeDelta = c.canvasSize;
    // The scaler has to be there before the placer is added, since scalable is already expected to
    // be right straight afterwards.
    if (c.scaled) {
      auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
      scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
      scaler->referenceResolution = {1280, 720};
    }
    auto* placer = canvas->AddComponent<WorldToCanvas>();
    // The instance must be the placer of this pass, so the second pass also shows that a new one
    // takes the place of the destroyed one.
    ASSERT_EQ(WorldToCanvas::instance(), placer);
    EXPECT_EQ(placer->scalable, c.scaled);
    auto* marker = engine::GameObject::Create("Marker", canvas->transform())->AddComponent<engine::RectTransform>();
    placer->SetPosition(camera, marker, {0, top, 0});
    EXPECT_NEAR(marker->anchoredPosition.x, c.expected.x, 1e-2) << c.scaled;
    EXPECT_NEAR(marker->anchoredPosition.y, c.expected.y, 1e-2) << c.scaled;
    // No frame is stepped in this loop, so a destruction put off to the frame's end would leave
    // the old canvas and its placer around for the next pass.
    engine::Object::DestroyImmediate(canvas);
  }
}

}  // namespace
}  // namespace layoutfixerstest
