// The looping carousel: the ring's layout, the row refilled per step crossed, the glides of
// Prev, Next and Custom with control off, disabling, and empty data.

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/looping_carousel.h"

namespace loopingcarouseltest {
namespace {

// Drives a looping row of entries on simulated frames and compares what the rows show with what
// the content's position calls for. Each test calls Setup with Fill(), whose callback notes which
// entry went into which row, then moves the content directly or through a glide and steps the
// driver. Shown() joins those notes with the rows' positions. Row width 90 plus offset 10 gives a
// step of 100, so content at -300 has entry 3 in the middle. A test must call Setup before it
// reads the rows.
class Carousel : public ::testing::Test {
 protected:
  Carousel() {
    auto* sample = engine::GameObject::Create("Row");
    auto* sampleRect = sample->AddComponent<engine::RectTransform>();
    sampleRect->sizeDelta = {90, 50};
    sample->SetActive(false);
    auto* view = engine::GameObject::Create("Carousel");
    // The view is built inactive and switched on last, so the ring is first active with its
    // template, content and buttons already set.
    view->SetActive(false);
    view->AddComponent<engine::ScrollRect>();
    auto* content = engine::GameObject::Create("Content", view->transform());
    prev = engine::GameObject::Create("Prev", view->transform())->AddComponent<engine::Button>();
    next = engine::GameObject::Create("Next", view->transform())->AddComponent<engine::Button>();
    ring = view->AddComponent<InfinityScrollRectBase>();
    ring->template_item = engine::Ref<engine::RectTransform>(sampleRect);
    ring->contentRect = engine::Ref<engine::RectTransform>(content->AddComponent<engine::RectTransform>());
    ring->offset = 10;  // one step: 100
    ring->prevBtn = engine::Ref<engine::Button>(prev);
    ring->nextBtn = engine::Ref<engine::Button>(next);
    view->SetActive(true);
  }
  // Keeps the latest entry of each row and the order of all fills. The callback captures the
  // fixture, so it must not be used after the test ends.
  InfinityScrollRectBase::RowCallback Fill() {
    return [this](engine::GameObject* row, int32_t index) {
      entry[row] = index;
      fills.push_back(index);
    };
  }
  // The entries the rows show, left to right by their places; the row list must be in that
  // order too.
  std::vector<int32_t> Shown() const {
    // Reads positions and entries separately, so a row refilled but not moved, or moved but not
    // refilled, shows up as a wrong list. The at() throws for a row the callback never filled.
    std::vector<std::pair<float, int32_t>> placed;
    float lastX = -1e9f;
    for (const auto& ref : ring->templateItemList) {
      const float x = ref.Get()->GetComponent<engine::RectTransform>()->anchoredPosition.x;
      EXPECT_GT(x, lastX) << "rows are kept left to right";
      lastX = x;
      placed.emplace_back(x, entry.at(ref.Get()));
    }
    std::vector<int32_t> out;
    for (const auto& p : placed) out.push_back(p.second);
    return out;
  }
  // Writes the position as a drag would leave it. The refills happen in the frame stepped here, so
  // callers can check them on return.
  void MoveContentTo(float x) {
    ring->contentRect.Get()->anchoredPosition.x = x;
    d.Step();
  }
  float ContentX() const { return ring->contentRect.Get()->anchoredPosition.x; }

  // Declared first, so the driver exists before the constructor body creates objects and outlives
  // the other members.
  engine::testing::Driver d;
  InfinityScrollRectBase* ring;
  engine::Button* prev;
  engine::Button* next;
  std::map<engine::GameObject*, int32_t> entry;
  std::vector<int32_t> fills;
};

// With ten entries and the middle at place 2, place i shows entry i - 2 wrapped into 0 to 9: place
// 0 gives -2, which is 8, at x = -200.
TEST_F(Carousel, SetupLaysFiveRowsAroundTheMiddleShowingTheEntriesAroundTheFirst) {
  ring->Setup(10, Fill());
  EXPECT_EQ(ring->midItemNo(), 2);
  EXPECT_EQ(ring->itemWidth(), 90);
  ASSERT_EQ(ring->templateItemList.size(), 5u);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{8, 9, 0, 1, 2}));
  for (int i = 0; i < 5; ++i) {
    const auto reading = Korvane::UI::UIProbe::Read("Carousel/Content/" + std::to_string(i));
    EXPECT_TRUE(reading.active) << i;
    EXPECT_EQ(ring->templateItemList[i].Get()->GetComponent<engine::RectTransform>()->anchoredPosition.x, 100.0f * (i - 2));
  }
  EXPECT_TRUE(ring->initialized());
}

TEST_F(Carousel, EachStepCrossedRefillsTheRowThatLeftOneEndAtTheOther) {
  struct Case {
    float contentX;
    std::vector<int32_t> refills;
    int32_t middle;
    std::vector<int32_t> shown;
  };
  // Refills are listed in the order they happen. The middle entry is -contentX / 100, rounded and
  // wrapped: 100 gives -1, which is 9. At -49 the content is less than half a step away, so
  // nothing is refilled. At -1000 it crosses ten steps, refilling ten times and ending on the same
  // five entries.
  for (const Case& c : std::vector<Case>{
           {-100, {3}, 1, {9, 0, 1, 2, 3}},
           {100, {7}, 9, {7, 8, 9, 0, 1}},
           {-300, {3, 4, 5}, 3, {1, 2, 3, 4, 5}},
           {-49, {}, 0, {8, 9, 0, 1, 2}},
           {-1000, {3, 4, 5, 6, 7, 8, 9, 0, 1, 2}, 0, {8, 9, 0, 1, 2}},
       }) {
    // Switching off and on puts the content back at 0, so each case starts from entry 0 and not
    // from where the last one stopped.
    ring->gameObject()->SetActive(false);
    ring->gameObject()->SetActive(true);
    ring->Setup(10, Fill());
    // Setup itself fills the five rows; dropping those leaves just the refills caused by the move.
    fills.clear();
    MoveContentTo(c.contentX);
    EXPECT_EQ(fills, c.refills) << c.contentX;
    EXPECT_EQ(ring->selectDataIndex(), c.middle) << c.contentX;
    EXPECT_EQ(Shown(), c.shown) << c.contentX;
    EXPECT_EQ(ring->templateItemList.size(), 5u) << "no row is made while scrolling";
  }
}

TEST_F(Carousel, CustomTravelsThePlainDifferenceIn0_3SecondsWithControlOff) {
  ring->Setup(10, Fill());
  MoveContentTo(-700);
  ASSERT_EQ(ring->selectDataIndex(), 7);

  // The shift is current minus target, 7 - 0 = 7 steps, so the content travels 700 to the right,
  // from -700 to 0, although entry 0 is three steps away across the wrap.
  ring->Custom(0);
  EXPECT_TRUE(toolkittest::HasLog(d, "selectDataIndex7target0"));
  EXPECT_TRUE(toolkittest::HasLog(d, "shiftIndex7"));
  EXPECT_FALSE(prev->interactable);
  EXPECT_FALSE(next->interactable);
  EXPECT_FALSE(ring->gameObject()->GetComponent<engine::ScrollRect>()->horizontal);
  EXPECT_FALSE(prev->Click()) << "a button pressed during the glide does nothing";
  float last = ContentX();
  int frames = 0;
  // The cap of 100 frames ends the loop if the glide never finishes; the frame count below would
  // then fail.
  while (ring->animating() && frames < 100) {
    d.Step(0.05);
    EXPECT_GE(ContentX(), last) << "it moves to the right only";
    last = ContentX();
    ++frames;
  }
  // The start frame's time and six 0.05 s frames pass 0.3 s; the next frame's end sees it.
  EXPECT_EQ(frames, 7);
  // Half a step of tolerance is enough: within 50 of a step's place the same entry is in the
  // middle.
  EXPECT_NEAR(ContentX(), 0, 50);
  d.Step(0.05);
  EXPECT_EQ(ring->selectDataIndex(), 0);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{8, 9, 0, 1, 2}));
  EXPECT_TRUE(prev->interactable);
  EXPECT_TRUE(next->interactable);
  EXPECT_TRUE(ring->gameObject()->GetComponent<engine::ScrollRect>()->horizontal);

  // From 0 to 7 the shift is -7 steps, so the content ends near -700. The short way across the
  // wrap would have ended near 300. Ten frames of 0.05 s cover the 0.3 s glide.
  ring->Custom(7);
  for (int i = 0; i < 10; ++i) d.Step(0.05);
  EXPECT_NEAR(ContentX(), -700, 50) << "seven steps to the left, not three across the wrap";
  EXPECT_EQ(ring->selectDataIndex(), 7);
}

// Prev moves the content one step right, so the middle goes from 0 to 9; Next moves it left again,
// to 0 and then to 1. Forty frames, 2 s, pass between presses because a press during a glide is
// ignored.
TEST_F(Carousel, PrevAndNextGlideOneStepEach) {
  ring->Setup(10, Fill());
  EXPECT_TRUE(prev->Click());
  for (int i = 0; i < 40; ++i) d.Step(0.05);
  EXPECT_NEAR(ContentX(), 100, 50);
  EXPECT_EQ(ring->selectDataIndex(), 9);
  EXPECT_TRUE(next->Click());
  for (int i = 0; i < 40; ++i) d.Step(0.05);
  EXPECT_EQ(ring->selectDataIndex(), 0);
  EXPECT_TRUE(next->Click());
  for (int i = 0; i < 40; ++i) d.Step(0.05);
  EXPECT_EQ(ring->selectDataIndex(), 1);
}

TEST_F(Carousel, DisablingForgetsThePlaceAndSetupShowsTheFirstEntriesAgain) {
  ring->Setup(10, Fill());
  MoveContentTo(-300);
  ASSERT_EQ(ring->selectDataIndex(), 3);
  ring->gameObject()->SetActive(false);
  EXPECT_EQ(ContentX(), 0);
  // After a disable the ring counts as not set up, so Setup has to be called again before it shows
  // entries.
  EXPECT_FALSE(ring->isSetup());
  ring->gameObject()->SetActive(true);
  ring->Setup(10, Fill());
  EXPECT_EQ(Shown(), (std::vector<int32_t>{8, 9, 0, 1, 2}));
  EXPECT_EQ(ring->selectDataIndex(), 0);
}

TEST_F(Carousel, EmptyDataShowsNothingAndScrollsNothing) {
  ring->Setup(0, Fill());
  EXPECT_TRUE(fills.empty());
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Korvane::UI::UIProbe::Read("Carousel/Content/" + std::to_string(i)).active);
  // With no entries neither a moved content nor a glide may call the callback, since there is no
  // valid index to pass it.
  MoveContentTo(-300);
  ring->Custom(4);
  ring->Next();
  for (int i = 0; i < 20; ++i) d.Step(0.05);
  EXPECT_TRUE(fills.empty());
  EXPECT_EQ(ring->selectDataIndex(), 0);
  // A count of 0 returns 0, where a plain remainder would divide by zero. With ten entries -1
  // becomes 9, whereas the C++ remainder operator would give -1.
  EXPECT_EQ(InfinityScrollRectBase::Wrap(-1, 0), 0);
  EXPECT_EQ(InfinityScrollRectBase::Wrap(-1, 10), 9);
}

// The template of data/ alone: a glide from Next and one from Custom end with the middle row
// showing their entry, and the buttons usable again.
TEST(CarouselTemplate, GlidesEndOnTheirRow) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/Carousel.prefab"));
  auto* ring = engine::GameObject::Find("Carousel")->GetComponent<InfinityScrollRectBase>();
  ASSERT_NE(ring, nullptr);
  d.Step(0.02);
  // The entry number goes into the sprite name, so the probe can tell which entry a row shows
  // without a separate record.
  ring->Setup(10, [](engine::GameObject* row, int32_t index) {
    row->GetComponent<engine::Image>()->sprite = "entry" + std::to_string(index);
  });
  ASSERT_EQ(ring->templateItemList.size(), 5u);
  // Looks up place 2 on each call. Rows change places in the list as they move from one end to the
  // other, so a pointer kept from Setup could later name a row that is not in the middle.
  const auto middle = [&] { return Korvane::UI::UIProbe::Read(ring->templateItemList[2].Get()).sprite; };
  EXPECT_EQ(middle(), "entry0");
  EXPECT_EQ(Korvane::UI::UIProbe::Read("Carousel/Content/0").sprite, "entry8");
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("Carousel/Row").active) << "the template row stays hidden";

  ASSERT_TRUE(Korvane::UI::UIProbe::Find("Carousel/Next")->GetComponent<engine::Button>()->Click());
  for (int i = 0; i < 40; ++i) d.Step(0.05);
  EXPECT_EQ(ring->selectDataIndex(), 1);
  EXPECT_EQ(middle(), "entry1");

  // The ring is at entry 1 here, so the glide covers six steps, from about -100 to -700.
  ring->Custom(7);
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("Carousel/Prev").interactable);
  for (int i = 0; i < 40; ++i) d.Step(0.05);
  EXPECT_EQ(ring->selectDataIndex(), 7);
  EXPECT_EQ(middle(), "entry7");
  EXPECT_NEAR(ring->contentRect.Get()->anchoredPosition.x, -700, 50);
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Carousel/Prev").interactable);
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Carousel/Next").interactable);
}

}  // namespace
}  // namespace loopingcarouseltest
