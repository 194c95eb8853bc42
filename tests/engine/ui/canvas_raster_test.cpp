// Pictures of the interface: what the canvases hold, drawn in order at the reference
// resolution, the same bytes for the same frame.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/ui.h"

namespace {

// Builds small interfaces on a 320 x 200 canvas over a blue camera background, rasterizes them and
// probes single pixels, so a blue pixel means that nothing was drawn there. Boxes are placed by
// their centre with y up, while picture rows count down from the top: a box centred at (x, y) on
// the canvas is found at pixel (160 + x, 100 - y). Expected colours are packed as opaque ARGB
// words. Draw reads the scene as it stands at the call, so a test can change an object and draw
// again.
constexpr uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

class CanvasRasterTest : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so the driver's world is already
  // current when the first object is created.
  CanvasRasterTest() {
    auto* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = {0, 0, 1, 1};
    canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
    auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
    // Matches the size of the picture, so one canvas unit is one pixel and the tests can turn
    // positions into pixels by adding and subtracting alone.
    scaler->referenceResolution = {320, 200};
  }
  // A rectangle of `size` centred at `at` (canvas units from the canvas's centre, y up).
  engine::GameObject* Box(const char* name, engine::Vector2 at, engine::Vector2 size, engine::Color colour,
                          engine::GameObject* parent = nullptr) {
    auto* go = engine::GameObject::Create(name);
    // Without a parent the box goes directly under the canvas. Siblings are drawn in the order
    // they were added, so a later box covers an earlier one.
    go->transform()->SetParent((parent ? parent : canvasObject)->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->anchoredPosition = at;
    rect->sizeDelta = size;
    go->AddComponent<engine::Image>()->color = colour;
    return go;
  }
  engine::testing::Driver d;
  engine::Camera* camera = nullptr;
  engine::GameObject* canvasObject = nullptr;
};

TEST_F(CanvasRasterTest, AScreenWithNothingDrawnIsTheCamerasClearColour) {
  const auto picture = engine::CanvasRasterizer::Draw();
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 200);
  // Asserts instead of expecting, so a wrong picture stops at its first bad pixel and does not
  // report up to 64,000 of them.
  for (uint32_t pixel : picture.pixels) ASSERT_EQ(pixel, Rgb(0, 0, 255));
}

TEST_F(CanvasRasterTest, ImagesAreDrawnInHierarchyOrderWithTheirAlpha) {
  Box("Red", {0, 0}, {100, 100}, {1, 0, 0, 1});
  Box("Green", {25, 0}, {50, 100}, {0, 1, 0, 1});  // over the red one's right half
  auto* faded = Box("Half", {-120, 0}, {40, 40}, {1, 1, 1, 1});
  faded->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
  auto* hidden = Box("Hidden", {120, 0}, {40, 40}, {1, 1, 1, 1});
  hidden->SetActive(false);
  const auto picture = engine::CanvasRasterizer::Draw();
  // Red spans x 110 to 210 and green 160 to 210, so x 135 shows red alone and x 185 shows the
  // green drawn over it. Both reach from row 50 to row 150, which leaves row 40 blue.
  EXPECT_EQ(picture.At(160 - 25, 100), Rgb(255, 0, 0));
  EXPECT_EQ(picture.At(160 + 25, 100), Rgb(0, 255, 0));
  EXPECT_EQ(picture.At(160, 100 - 60), Rgb(0, 0, 255));
  // White at alpha 0.5 over blue gives red 255 * 0.5 + 0 * 0.5, about 128, while blue stays at
  // 255. The tolerance of 2 leaves room for rounding.
  const uint32_t half = picture.At(160 - 120, 100);
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 2);  // white at half over blue
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 255, 2);
  // The inactive box would cover x 260 to 300, so blue at 280 shows that it was skipped.
  EXPECT_EQ(picture.At(160 + 120, 100), Rgb(0, 0, 255));
}

TEST_F(CanvasRasterTest, StretchedAnchorsFillTheirPartOfTheParentAndScrollViewsClip) {
  auto* top = Box("TopHalf", {0, 0}, {0, 0}, {1, 1, 0, 1});
  auto* rect = top->GetComponent<engine::RectTransform>();
  // The anchors span the full width and the upper half of the canvas, and sizeDelta adds to that
  // span. With a sizeDelta of zero the box is exactly 320 by 100.
  rect->anchorMin = {0, 0.5f};
  rect->anchorMax = {1, 1};
  EXPECT_EQ(rect->laidOutSize().x, 320);
  EXPECT_EQ(rect->laidOutSize().y, 100);
  auto* view = Box("View", {0, -50}, {100, 50}, {0, 0, 0, 1});
  view->AddComponent<engine::ScrollRect>();
  // The view spans x 110 to 210 and rows 125 to 175. Its content is 300 wide about the same
  // centre, x 10 to 310, so pixel (100, 150) lies in the content but outside the view.
  Box("Content", {0, 0}, {300, 300}, {1, 1, 1, 1}, view);
  const auto picture = engine::CanvasRasterizer::Draw();
  EXPECT_EQ(picture.At(5, 5), Rgb(255, 255, 0));
  EXPECT_EQ(picture.At(160, 150), Rgb(255, 255, 255));  // inside the view
  EXPECT_EQ(picture.At(100, 150), Rgb(0, 0, 255));      // content beyond it is cut
}

// A grid's rows are drawn in their cells, not where their own rectangles would put them.
TEST_F(CanvasRasterTest, AGridsRowsAreDrawnInTheirCells) {
  auto* grid = Box("Grid", {0, 0}, {200, 100}, {0, 0, 0, 1});  // 60 .. 260 across, 50 .. 150 down
  auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
  // Cells start at the grid's upper left corner, pixel (60, 50). The first spans x 60 to 110 and
  // the second, after a gap of 10, x 120 to 170, both in rows 50 to 100; the probes at x 85 and
  // 145 are their centres.
  layout->cellSize = {50, 50};
  layout->spacing = {10, 0};
  Box("Red", {0, 0}, {10, 10}, {1, 0, 0, 1}, grid);
  Box("Green", {0, 0}, {10, 10}, {0, 1, 0, 1}, grid);
  const auto picture = engine::CanvasRasterizer::Draw();
  EXPECT_EQ(picture.At(60 + 25, 50 + 25), Rgb(255, 0, 0));
  EXPECT_EQ(picture.At(60 + 60 + 25, 50 + 25), Rgb(0, 255, 0));
  // Row 100 is the first one below the 50 unit cells, so the grid's own black shows here unless a
  // row was drawn at its own position.
  EXPECT_EQ(picture.At(160, 100), Rgb(0, 0, 0)) << "nothing at the rows' own place, the grid's centre";
}

TEST_F(CanvasRasterTest, CanvasesFollowTheirSortingOrderAndMasksClipWhatLiesBelowThem) {
  Box("Green", {0, 0}, {100, 100}, {0, 1, 0, 1});
  // A later canvas of a lower order lies under the first; at constant pixel size it is the
  // screen's 1920 x 1080, drawn onto the 320 x 200 picture.
  auto* low = engine::GameObject::Create("Low");
  low->AddComponent<engine::Canvas>()->sortingOrder = -1;
  Box("Red", {0, 0}, {1920, 1080}, {1, 0, 0, 1}, low);
  auto* masked = Box("Mask", {-120, 0}, {40, 40}, {1, 1, 1, 1});
  masked->AddComponent<engine::Mask>()->showMaskGraphic = false;
  // The mask spans x 20 to 60 and rows 80 to 120, while this child reaches from x -60 to 140 over
  // the full height. Pixel (40, 100) is inside both; pixel (40, 70) is inside the child alone, so
  // the red canvas below shows there.
  Box("Inside", {0, 0}, {200, 200}, {1, 1, 0, 1}, masked);
  const auto picture = engine::CanvasRasterizer::Draw();
  EXPECT_EQ(picture.At(160, 100), Rgb(0, 255, 0));
  EXPECT_EQ(picture.At(5, 5), Rgb(255, 0, 0)) << "the low canvas covers the screen";
  EXPECT_EQ(picture.At(160 - 120, 100), Rgb(255, 255, 0)) << "the child within the mask";
  EXPECT_EQ(picture.At(160 - 120, 100 - 30), Rgb(255, 0, 0)) << "the child beyond the mask is cut";
  // The order is read afresh by the next Draw: raised from -1 to 1, the red canvas now covers the
  // green box, whose canvas kept its default order.
  low->GetComponent<engine::Canvas>()->sortingOrder = 1;
  EXPECT_EQ(engine::CanvasRasterizer::Draw().At(160, 100), Rgb(255, 0, 0));
}

TEST_F(CanvasRasterTest, TextsAndNamedSpritesLeaveInk) {
  auto* labelObject = engine::GameObject::Create("Label");
  labelObject->transform()->SetParent(canvasObject->transform());
  labelObject->AddComponent<engine::RectTransform>()->sizeDelta = {300, 40};
  auto* label = labelObject->AddComponent<engine::Text>();
  label->text = "Hello";
  label->fontSize = 30;
  label->alignment = engine::TextAnchor::MiddleCenter;
  const auto before = engine::CanvasRasterizer::Draw();
  // Counts the pixels that differ from the background. The shapes of the letters are not checked,
  // only that enough of them leave a mark.
  int inked = 0;
  for (uint32_t pixel : before.pixels) inked += pixel != Rgb(0, 0, 255);
  EXPECT_GT(inked, 100);
  // The size and the rectangle stay as they were, so the longer text has to ink more pixels.
  label->text = "Hello, longer";
  int more = 0;
  for (uint32_t pixel : engine::CanvasRasterizer::Draw().pixels) more += pixel != Rgb(0, 0, 255);
  EXPECT_GT(more, inked);
  // Taken out of the picture so that its lettering cannot add to the count below.
  labelObject->SetActive(false);
  auto* sprite = Box("Icon", {0, 0}, {200, 60}, {0.2f, 0.2f, 0.2f, 1});
  sprite->GetComponent<engine::Image>()->sprite = "icon_gold";
  const auto named = engine::CanvasRasterizer::Draw();
  int light = 0;
  // Exactly the box's area, x 60 to 260 and rows 70 to 130, which keeps the blue background out of
  // the count. The fill of 0.2 has a blue byte of about 51, under the limit of 128, so a light
  // pixel here comes from the lettering.
  for (int x = 60; x < 260; ++x)
    for (int y = 70; y < 130; ++y) light += (named.At(x, y) & 0xFF) > 0x80;
  EXPECT_GT(light, 50);  // the sprite's name written over its rectangle
}

TEST_F(CanvasRasterTest, AnyTextIsDrawnWithinItsRectangle) {
  auto* labelObject = engine::GameObject::Create("Label");
  labelObject->transform()->SetParent(canvasObject->transform());
  labelObject->AddComponent<engine::RectTransform>()->sizeDelta = {100, 60};  // x 110..210, y 70..130
  auto* label = labelObject->AddComponent<engine::Text>();
  // Three texts that are hard to lay out: one unbroken word of 100,000 letters, tags that do not
  // match together with bytes that are not valid UTF-8, and 30,000 spaces before a short word.
  for (const std::string& text : {std::string(100000, 'x'), std::string("<b><color=red>open \xff\xfe</size></i>") + std::string(5000, 'w'),
                                  std::string(30000, ' ') + "tail"}) {
    label->text = text;
    const auto picture = engine::CanvasRasterizer::Draw();
    // A margin of 2 pixels is allowed around the rectangle, so x 108 to 211 and rows 68 to 131
    // count as inside.
    int inside = 0, outside = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        if (picture.At(x, y) == Rgb(0, 0, 255)) continue;
        (x >= 108 && x < 212 && y >= 68 && y < 132 ? inside : outside) += 1;
      }
    EXPECT_EQ(outside, 0) << text.substr(0, 20);
    // Only the first text ends in x. The other two are held to the bounds alone, not to an amount
    // of ink.
    if (text.back() == 'x') {
      EXPECT_GT(inside, 500);
    }
  }
}

TEST_F(CanvasRasterTest, ARenderTextureShowsItsCamerasViewOfTheRenderersBounds) {
  auto texture = std::make_shared<engine::RenderTexture>(64, 64, 16);
  auto* previewObject = engine::GameObject::Create("Preview Camera");
  previewObject->transform()->SetPosition({0, 0, -10});
  auto* preview = previewObject->AddComponent<engine::Camera>();
  // With a target texture this camera draws into the texture, so its black background appears
  // inside the raw image and not behind the interface.
  preview->targetTexture = texture;
  preview->aspect = 1;
  preview->backgroundColor = {0, 0, 0, 1};
  auto* box = engine::GameObject::Create("Box")->AddComponent<engine::MeshRenderer>();
  // No mesh is given, only bounds, and these are what the preview camera has to show.
  box->SetBounds({{0, 0, 0}, {1, 1, 1}});
  auto* rawObject = engine::GameObject::Create("Raw");
  rawObject->transform()->SetParent(canvasObject->transform());
  rawObject->AddComponent<engine::RectTransform>()->sizeDelta = {100, 100};
  rawObject->AddComponent<engine::RawImage>()->renderTexture = texture;
  const auto picture = engine::CanvasRasterizer::Draw();
  // The raw image spans x 110 to 210 and rows 50 to 150, so the corner probe at (115, 55) is 5
  // pixels inside it. There it shows the preview's black; the centre must be neither that black
  // nor the screen's blue.
  const uint32_t centre = picture.At(160, 100), corner = picture.At(160 - 45, 100 - 45);
  EXPECT_EQ(corner, Rgb(0, 0, 0));
  EXPECT_NE(centre, corner);
  EXPECT_NE(centre, Rgb(0, 0, 255));
}

TEST_F(CanvasRasterTest, TwoScreenshotsOfOneFrameAreTheSameBytesAndABadPathIsLogged) {
  Box("Red", {0, 0}, {100, 100}, {1, 0, 0, 1});
  auto* label = engine::GameObject::Create("Label");
  label->transform()->SetParent(canvasObject->transform());
  label->AddComponent<engine::Text>()->text = "Same bytes";
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const auto dir = std::filesystem::temp_directory_path() / ("raster_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(engine::ScreenCapture::CaptureScreenshot((dir / "a.png").string()));
  ASSERT_TRUE(engine::ScreenCapture::CaptureScreenshot((dir / "b.png").string()));
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string a = read(dir / "a.png");
  // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison skips the
  // first byte.
  EXPECT_EQ(a.substr(1, 3), "PNG");
  EXPECT_EQ(a, read(dir / "b.png"));
  // The folder is absent and must stay so: the capture returns false and logs one error with the
  // path, and does not create the directory.
  EXPECT_FALSE(engine::ScreenCapture::CaptureScreenshot((dir / "missing" / "c.png").string()));
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, (dir / "missing" / "c.png").string()), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  std::filesystem::remove_all(dir);
}

}  // namespace
