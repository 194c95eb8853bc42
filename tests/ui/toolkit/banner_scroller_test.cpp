// The banner scroller: the ring's walk, the five objects around the middle, the half-banner
// thresholds of a drag (one step a frame), the glide to a whole banner and the re-basing.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/banner_scroller.h"

namespace bannerscrollertest {
namespace {

// Wires a controller by hand, before any entry exists, to a hidden 400-wide sample, a scroll view,
// its content and two arrows. Fill adds entries, DragTo and Release play the pointer, and Shown
// reads back the result. The member d is built before the constructor body, so the objects are
// created under a running driver.
class Banners : public ::testing::Test {
 protected:
  Banners() {
    auto* sample = engine::GameObject::Create("Banner");
    auto* sampleRect = sample->AddComponent<engine::RectTransform>();
    sampleRect->sizeDelta = {400, 200};
    sample->AddComponent<engine::Image>();
    sample->AddComponent<engine::Button>();
    sample->SetActive(false);
    auto* view = engine::GameObject::Create("Banners");
    scroll = view->AddComponent<engine::ScrollRect>();
    auto* contentObject = engine::GameObject::Create("Content", view->transform());
    banners = view->AddComponent<ScrollBannerController>();
    banners->content = engine::Ref<engine::RectTransform>(contentObject->AddComponent<engine::RectTransform>());
    banners->scrollRect = engine::Ref<engine::ScrollRect>(scroll);
    banners->template_item = engine::Ref<engine::RectTransform>(sampleRect);
    banners->leftButton = engine::Ref<engine::Button>(engine::GameObject::Create("Left", view->transform())->AddComponent<engine::Button>());
    banners->rightButton = engine::Ref<engine::Button>(engine::GameObject::Create("Right", view->transform())->AddComponent<engine::Button>());
  }
  void Fill(int n) {
    // Only entry 1 gets an action, so clicked counts presses of banner1 alone.
    for (int i = 0; i < n; ++i) banners->SetItemData("banner" + std::to_string(i), i == 1 ? std::function<void()>([this] { ++clicked; }) : nullptr);
    banners->InitButtonObj();
  }
  // What the five objects show, left to right.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    // Starts far left of the banners so that the first compare passes; the strict increase then
    // proves that list order is left-to-right order.
    float lastX = -1e9f;
    for (const auto& ref : banners->itemsRectList) {
      EXPECT_GT(ref.Get()->anchoredPosition.x, lastX);
      lastX = ref.Get()->anchoredPosition.x;
      out.push_back(ref.Get()->gameObject()->GetComponent<engine::Image>()->sprite);
    }
    return out;
  }
  float ContentX() const { return banners->content.Get()->anchoredPosition.x; }
  // Places the content where a pointer would have dragged it and then ends the frame, because the
  // controller takes one step a frame and the next DragTo needs a fresh one.
  void DragTo(float x) {
    banners->content.Get()->anchoredPosition.x = x;
    banners->OnDrag();
    d.Step();
  }
  void Release() {
    banners->OnEndDrag();
    d.Step();
  }

  engine::testing::Driver d;
  engine::ScrollRect* scroll;
  ScrollBannerController* banners;
  int clicked = 0;
};

TEST_F(Banners, TheRingWrapsBothWays) {
  Fill(10);
  EXPECT_EQ(banners->IndexShift(-1), 9);
  // From banner0, -12 goes once round the ten and two further: -12 + 20 = 8.
  EXPECT_EQ(banners->IndexShift(-12), 8);
  banners->OnClickLeft();
  EXPECT_EQ(banners->selected(), 9);
  EXPECT_EQ(banners->IndexShift(1), 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"banner7", "banner8", "banner9", "banner0", "banner1"}));
}

TEST_F(Banners, FiveObjectsAroundTheMiddleAndOnlyBannersWithAnActionAreClickable) {
  Fill(10);
  ASSERT_EQ(banners->itemsRectList.size(), 5u);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"banner8", "banner9", "banner0", "banner1", "banner2"}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(banners->itemsRectList[i].Get()->anchoredPosition.x, 400.0f * (i - 2));
  // Presses all five, banners without an action included; only banner1, the fourth from the left,
  // raises clicked.
  for (const auto& ref : banners->itemsRectList) ref.Get()->gameObject()->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(banners->itemsRectList[0].Get()->gameObject()->GetComponent<engine::Button>()->onClick.count(), 0u);
}

TEST_F(Banners, DragStepsAtHalfABannerOncePerFrameAndGlidesToTheWholeBanner) {
  Fill(10);
  // Half of 400 is 200, so -201 is just past the first threshold. The second lies a whole banner
  // further, at -600, and -601 passes it.
  DragTo(-201);
  EXPECT_EQ(banners->selected(), 1);
  EXPECT_FALSE(banners->draggable());
  DragTo(-601);
  EXPECT_EQ(banners->selected(), 2);
  banners->OnEndDrag();
  std::vector<float> glide;
  int frames = 0;
  // The frame cap keeps a glide that does not end from hanging the run.
  while (!banners->draggable() && frames < 100) {
    d.Step(0.05);
    glide.push_back(ContentX());
    // Checked in the first frame only, since the view is enabled again once the glide is over.
    if (frames == 0) {
      EXPECT_FALSE(scroll->enabled()) << "the view stops its own motion during the glide";
    }
    ++frames;
  }
  // From -601 to -800 is 199, and 0.05 s is a quarter of the glide, so each frame moves 49.75. The
  // fourth frame reaches -800 and re-bases at once, so 0 is read in its place.
  EXPECT_EQ(glide, (std::vector<float>{-650.75f, -700.5f, -750.25f, 0})) << "to -800 in 0.2 s, then re-based";
  EXPECT_EQ(ContentX(), 0) << "re-based";
  EXPECT_TRUE(scroll->enabled());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"banner0", "banner1", "banner2", "banner3", "banner4"}));
  for (int i = 0; i < 5; ++i)
    EXPECT_FLOAT_EQ(banners->itemsRectList[i].Get()->anchoredPosition.x, 400.0f * (i - 2)) << "the middle picture is in the middle";
}

TEST_F(Banners, StepsBackNeedTheDistanceOfThePassesMade) {
  struct Case {
    std::vector<float> path;
    int32_t selected;
  };
  // After two steps on, a step back needs 200 + 2 * 400 = 1000: 999 keeps banner2 and 1001 gives
  // banner1. After one step back the next comes at 200 + 400 = 600, while dropping below 200
  // returns to banner0. The jump to -2000 still makes a single step.
  for (const Case& c : std::vector<Case>{
           {{201}, 9},
           {{201, 599}, 9},
           {{201, 601}, 8},
           {{201, 199}, 0},
           {{-201, -601, 0}, 2},
           {{-201, -601, 999}, 2},
           {{-201, -601, 1001}, 1},
           {{-201, -601, -2000}, 3},
           {{-201, -601, -2000, -1001}, 3},
       }) {
    // Emptying and refilling puts the selection back on banner0, which the expected numbers of
    // each row count from.
    banners->RemoveAllItemData();
    Fill(10);
    banners->content.Get()->anchoredPosition = {0, 0};
    for (float x : c.path) DragTo(x);
    EXPECT_EQ(banners->selected(), c.selected) << c.path.back();
    Release();
    // Half a second outlasts the 0.2 s glide, so the next row does not begin in the middle of one.
    for (int i = 0; i < 10; ++i) d.Step(0.05);
    EXPECT_TRUE(banners->draggable());
  }
}

TEST_F(Banners, NoEntriesMakeNoObjects) {
  banners->InitButtonObj();
  EXPECT_TRUE(banners->itemsRectList.empty());
  // With an empty ring the arrow, the drag and the release must all leave the selection at 0.
  banners->OnClickRight();
  DragTo(-500);
  Release();
  for (int i = 0; i < 10; ++i) d.Step(0.05);
  EXPECT_EQ(banners->selected(), 0);
}

// The template of data/ alone: a drag past half a banner and the right arrow each advance the
// selection, and the middle object shows the selected banner.
TEST(BannerTemplate, BannersAdvance) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/BannerScroller.prefab"));
  auto* banners = engine::GameObject::Find("BannerScroller")->GetComponent<ScrollBannerController>();
  ASSERT_NE(banners, nullptr);
  d.Step(0.02);
  for (int i = 0; i < 10; ++i) banners->SetItemData("banner" + std::to_string(i), nullptr);
  banners->InitButtonObj();
  ASSERT_EQ(banners->itemsRectList.size(), 5u);
  // The drag to -201 below counts as past half a banner only while the template's banner is 400
  // wide.
  EXPECT_EQ(banners->ButtonWidth(), 400);
  // Reads the list at each call, so it reports the middle object as it is after the latest step or
  // re-basing.
  const auto middle = [&] { return Korvane::UI::UIProbe::Read(banners->itemsRectList[2].Get()->gameObject()).sprite; };
  EXPECT_EQ(middle(), "banner0");
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("BannerScroller/Banner").active) << "the template stays hidden";

  banners->content.Get()->anchoredPosition.x = -201;
  banners->OnDrag();
  d.Step();
  EXPECT_EQ(banners->selected(), 1);
  banners->OnEndDrag();
  for (int i = 0; i < 20 && !banners->draggable(); ++i) d.Step(0.05);
  EXPECT_TRUE(banners->draggable());
  EXPECT_EQ(banners->content.Get()->anchoredPosition.x, 0) << "re-based";
  EXPECT_EQ(middle(), "banner1");

  // Pressing the button itself, not calling OnClickRight, also proves that the template's arrows
  // are connected.
  ASSERT_TRUE(Korvane::UI::UIProbe::Find("BannerScroller/Right")->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(banners->selected(), 2);
  ASSERT_TRUE(Korvane::UI::UIProbe::Find("BannerScroller/Left")->GetComponent<engine::Button>()->Click());
  EXPECT_EQ(banners->selected(), 1);
}

}  // namespace
}  // namespace bannerscrollertest
