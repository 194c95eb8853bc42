// The item strip: the equipped row brought into view, the arrows' states, the shared focus
// frame moved by registering and clicking, and the rows scaled by their distance.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/item_strip.h"

namespace itemstriptest {
namespace {

using Korvane::UI::GameUISettingCenter;
using Korvane::UI::ScrollRectFocusDisplayer;
using Korvane::UI::ScrollRectFocusManager;
using Korvane::UI::ScrollRectItemController;

// Sets up a 500 wide strip with rows 100 wide and 10 apart. A row therefore starts every 110
// units, and ten rows take 10 * 110 - 10 = 1090, which leaves 590 to scroll. The expected
// positions in the tests follow from these numbers.
class Strip : public ::testing::Test {
 protected:
  Strip() {
    auto* settings = engine::GameObject::Create("GameUISettingCenter");
    // Inactive until focusSpr is set, so that the sprite name is there when the component is first
    // enabled. The center comes before the strip because the focus frame is reached through its
    // instance.
    settings->SetActive(false);
    settings->AddComponent<GameUISettingCenter>()->focusSpr = "focus";
    settings->SetActive(true);

    sample = engine::GameObject::Create("ItemSample");
    sample->AddComponent<engine::RectTransform>()->sizeDelta = {100, 100};
    auto* scale = sample->AddComponent<ScrollItemScale>();
    scale->m_maxScale = 1;
    scale->m_minScale = 0.5f;
    // Together with the two limits above: full size at distance 0, half size at 400.
    scale->m_distance = 400;
    engine::GameObject::Create("Button", sample->transform())->AddComponent<engine::Button>();
    // The sample only serves as a template. Setup has to switch on the rows it makes from it.
    sample->SetActive(false);

    auto* view = engine::GameObject::Create("Strip");
    // The components below are added while the view is inactive, so all their references are in
    // place before they are enabled together at the end.
    view->SetActive(false);
    view->AddComponent<engine::RectTransform>()->sizeDelta = {500, 120};
    scroll = view->AddComponent<engine::ScrollRect>();
    auto* content = engine::GameObject::Create("Content", view->transform());
    auto* contentRect = content->AddComponent<engine::RectTransform>();
    auto* grid = content->AddComponent<engine::GridLayoutGroup>();
    grid->cellSize = {100, 100};
    grid->spacing = {10, 0};
    auto* mid = engine::GameObject::Create("MidPoint", view->transform())->AddComponent<engine::RectTransform>();
    prev = engine::GameObject::Create("Prev", view->transform())->AddComponent<engine::Button>();
    next = engine::GameObject::Create("Next", view->transform())->AddComponent<engine::Button>();
    strip = view->AddComponent<ScrollRectItemController>();
    focus = view->AddComponent<ScrollRectFocusManager>();
    strip->contentRect = engine::Ref<engine::RectTransform>(contentRect);
    strip->itemSample = engine::Ref<engine::GameObject>(sample);
    strip->midPoint = engine::Ref<engine::RectTransform>(mid);
    strip->prevBtn = engine::Ref<engine::Button>(prev);
    strip->nextBtn = engine::Ref<engine::Button>(next);
    view->SetActive(true);
  }
  // The indexes pile up over several Setup calls, so a test that wants just the latest ones clears
  // filled first.
  ScrollRectItemController::RowCallback Fill() {
    return [this](engine::GameObject*, int32_t index) { filled.push_back(index); };
  }
  float ContentX() const { return strip->contentRect.Get()->anchoredPosition.x; }
  // The frame is shared through the settings center; its parent tells which row has the focus, and
  // is null while it hangs under nothing.
  engine::Transform* FrameParent() const {
    return GameUISettingCenter::instance()->focusImage()->transform()->parent();
  }

  engine::testing::Driver d;
  engine::GameObject* sample;
  engine::ScrollRect* scroll;
  ScrollRectItemController* strip;
  ScrollRectFocusManager* focus;
  engine::Button* prev;
  engine::Button* next;
  std::vector<int32_t> filled;
};

TEST_F(Strip, TheEquippedRowIsBroughtIntoViewTheNextFrameWithinTheStrip) {
  struct Case {
    int32_t rows;
    int32_t equipped;
    float x;
  };
  // Row 3 starts at 3 * 110 = 330, so the content moves to -330. Row 9 would need -990, but the
  // strip ends at 500 - 1090 = -590. Row 5 at -550 still fits. Three rows take 320, less than the
  // view, so nothing moves.
  for (const Case& c : std::vector<Case>{{10, 3, -330}, {10, 9, -590}, {10, 0, 0}, {10, 5, -550},
                                         {3, 2, 0}, {3, 0, 0}}) {
    strip->gameObject()->SetActive(false);  // releases the rows
    strip->gameObject()->SetActive(true);
    // An arbitrary offset, so that the return to 0 in Setup can be told from a position that was 0
    // already.
    strip->contentRect.Get()->anchoredPosition.x = 77;
    strip->Setup(c.rows, Fill(), c.equipped, false);
    EXPECT_EQ(ContentX(), 0) << "Setup puts the strip at its start";
    // Setup only stores the target; the move waits for the next frame. The assertion guards the
    // dereference that follows.
    ASSERT_TRUE(strip->targetPos.has_value());
    EXPECT_FLOAT_EQ(*strip->targetPos, c.x) << c.rows << "/" << c.equipped;
    d.Step();
    EXPECT_FLOAT_EQ(ContentX(), c.x) << c.rows << "/" << c.equipped;
    EXPECT_FALSE(strip->targetPos.has_value()) << "applied once";
  }
}

TEST_F(Strip, SetupFillsTheRowsAskedForAndKeepsTheRest) {
  strip->Setup(4, Fill(), 0, false);
  EXPECT_EQ(filled, (std::vector<int32_t>{0, 1, 2, 3}));
  // A copy, not a reference, so the comparison after the second Setup is with the old rows and not
  // with the list itself.
  const auto rows = strip->initiatedSampleList;
  filled.clear();
  strip->Setup(2, Fill(), 0, false);
  EXPECT_EQ(strip->initiatedSampleList, rows);
  EXPECT_EQ(filled, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Strip/Content/1").active);
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("Strip/Content/2").active);
  EXPECT_FALSE(scroll->vertical) << "the strip scrolls sideways only";
  // Gives -2: with few rows the value goes below zero and is not held at 0, so a caller must be
  // ready for a negative limit.
  EXPECT_EQ(strip->maxScrollIndex(), 2 - 3 - 1);
}

TEST_F(Strip, ArrowsAreInteractableOnlyWhileThereIsMoreOnTheirSide) {
  strip->Setup(10, Fill(), 0, false);
  struct Case {
    float contentWidth;
    float position;
    bool prev;
    bool next;
  };
  // Scrolling needs content wider than the 500 of the view. At exactly 500 both arrows are off
  // even at position 0.5, so the position alone does not decide.
  for (const Case& c : std::vector<Case>{{1090, 0, false, true},
                                         {1090, 0.5f, true, true},
                                         {1090, 1, true, false},
                                         {500, 0.5f, false, false},
                                         {320, 0, false, false}}) {
    // The width goes first because the normalized position is a share of the overflow: at 1090
    // wide, 0.5 means 295 of 590.
    strip->contentRect.Get()->sizeDelta.x = c.contentWidth;
    scroll->SetHorizontalNormalizedPosition(c.position);
    d.Step();
    EXPECT_EQ(prev->interactable, c.prev) << c.contentWidth << "@" << c.position;
    EXPECT_EQ(next->interactable, c.next) << c.contentWidth << "@" << c.position;
  }
}

TEST_F(Strip, TheFocusFrameGoesToTheRegisteredRowAndFollowsClicksOnce) {
  strip->Setup(5, Fill(), -1, false);
  ASSERT_NE(FrameParent(), nullptr);
  EXPECT_EQ(FrameParent()->gameObject()->name(), "0") << "a negative index frames row 0";
  const auto* frame = GameUISettingCenter::instance()->focusImage()->gameObject()->GetComponent<engine::RectTransform>();
  // Anchors spread from 0 to 1 with no extra size make the frame fill its row, whatever size the
  // row has.
  EXPECT_EQ(frame->anchorMin.x, 0);
  EXPECT_EQ(frame->anchorMax.y, 1);
  EXPECT_EQ(frame->sizeDelta.x, 0);
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Strip/Content/0/FocusImage").active);

  strip->Setup(5, Fill(), 2, false);
  EXPECT_EQ(FrameParent()->gameObject()->name(), "2");
  // The second Setup registers the same five rows again; without a check for duplicates the list
  // would hold ten.
  EXPECT_EQ(focus->displayerList.size(), 5u);
  int clicks = 0;
  auto* row3 = strip->initiatedSampleList[3].Get();
  row3->GetComponent<ScrollRectFocusDisplayer>()->onButtonClick = [&] {
    ++clicks;
    // Checked inside the callback, since a check after the click could not tell which of the two
    // happened first.
    EXPECT_EQ(FrameParent()->gameObject(), row3) << "the frame moves before the row's action";
  };
  EXPECT_TRUE(row3->GetComponentInChildren<engine::Button>()->Click());
  EXPECT_EQ(clicks, 1) << "set up twice, bound once";
  EXPECT_EQ(focus->currentFocusDisplayer(), row3->GetComponent<ScrollRectFocusDisplayer>());
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Strip/Content/3/FocusImage").active);
}

// A row hidden and shown again within one frame keeps a working focus displayer: the one it
// had leaves with the hiding at the frame's end.
TEST_F(Strip, ARowHiddenAndShownAgainInOneFrameKeepsItsFocus) {
  strip->Setup(5, Fill(), 0, false);
  strip->Setup(2, Fill(), 0, false);
  // Rows 2 to 4 were hidden by the Setup before and come back here with no frame in between, so
  // their old displayers are still waiting to be removed.
  strip->Setup(5, Fill(), 3, false);
  d.Step();
  // Fetched after the step, so the displayer found is one that outlived the frame's end.
  auto* row4 = strip->initiatedSampleList[4].Get();
  ASSERT_NE(row4, nullptr);
  auto* displayer = row4->GetComponent<ScrollRectFocusDisplayer>();
  ASSERT_NE(displayer, nullptr) << "the row lost its displayer at the frame's end";
  EXPECT_TRUE(row4->GetComponentInChildren<engine::Button>()->Click());
  EXPECT_EQ(FrameParent()->gameObject(), row4);
  EXPECT_EQ(focus->currentFocusDisplayer(), displayer);
}

TEST_F(Strip, RowsShrinkWithTheirDistanceFromTheMiddle) {
  strip->Setup(1, Fill(), 0, false);
  engine::GameObject* row = strip->initiatedSampleList[0].Get();
  // The scaling depends on Setup having prepared the row's component; without that the sizes below
  // would mean nothing.
  ASSERT_TRUE(row->GetComponent<ScrollItemScale>()->initialized());
  struct Case {
    float x;
    float scale;
  };
  // The scale falls evenly with the distance on either side: 200 of 400 is half way, so 1 - 0.5 *
  // 0.5 = 0.75. Past 400 it stays at the minimum, so 900 gives 0.5 too. Depth is not scaled.
  for (const Case& c : std::vector<Case>{{0, 1}, {200, 0.75f}, {-200, 0.75f}, {400, 0.5f}, {900, 0.5f}}) {
    row->transform()->SetPosition(engine::Vector3{c.x, 0, 0});
    d.Step();
    EXPECT_FLOAT_EQ(row->transform()->localScale().x, c.scale) << c.x;
    EXPECT_FLOAT_EQ(row->transform()->localScale().y, c.scale) << c.x;
    EXPECT_FLOAT_EQ(row->transform()->localScale().z, 1) << c.x;
  }
}

TEST_F(Strip, DisablingReleasesTheRows) {
  strip->Setup(3, Fill(), 0, false);
  // The Ref reads as null once the row is destroyed, where a plain pointer would dangle.
  engine::Ref<engine::GameObject> row(strip->initiatedSampleList[0].Get());
  strip->gameObject()->SetActive(false);
  // Destruction is carried out at the end of the frame, so the row is looked at only after a step.
  d.Step();
  EXPECT_TRUE(strip->initiatedSampleList.empty());
  EXPECT_EQ(row.Get(), nullptr);
  // With no rows left the leftmost index falls back to 0, so it is no proof that a row 0 exists.
  EXPECT_EQ(strip->GetLeftmostIndex(), 0);
}

}  // namespace
}  // namespace itemstriptest
