// The scroll list bases: which rows are made, shown, hidden and filled, the logs of a shrink,
// the page strip, the growing list that recycles, and the chat view that follows its newest line.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/scroll_list_bases.h"

namespace scrolllistbasestest {
namespace {

using Korvane::UI::UIProbe;

// Fixture for the base list: a View with a Content child and one text row as the sample. Each test
// calls a setup method with Fill() as the row callback, then reads what happened from four places:
// the indices in filled, the rows' states from Shown(), the count in setupDone and the driver's
// log. The tests empty filled between calls, while setupDone and the log run on through the whole
// test. The growing list, the chat view and the page strip have plain tests that build their own
// views.
class ScrollLists : public ::testing::Test {
 protected:
  ScrollLists() {
    sample = engine::GameObject::Create("Sample");
    sample->AddComponent<engine::RectTransform>();
    sample->AddComponent<engine::Text>();
    // The sample is inactive, so a row that reads as shown must have been switched on by the list
    // and did not merely inherit it.
    sample->SetActive(false);
    auto* view = engine::GameObject::Create("View");
    auto* content = engine::GameObject::Create("Content", view->transform());
    list = view->AddComponent<ScrollRectBase>();
    list->itemSample = engine::Ref<engine::GameObject>(sample);
    list->contentRect = engine::Ref<engine::RectTransform>(content->AddComponent<engine::RectTransform>());
    list->OnSetupDoneAction.Subscribe([this] { ++setupDone; });
  }
  // Fills a row and runs the base's end-of-fill test, as a subclass's row callback does.
  ScrollRectBase::RowCallback Fill() {
    // The call to SetupCallback matters: the list learns from it that the last row is filled and
    // raises OnSetupDoneAction. A row callback without it would leave setupDone at 0.
    return [this](engine::GameObject* row, int32_t index) {
      filled.push_back(index);
      row->GetComponent<engine::Text>()->text = "line " + std::to_string(index);
      list->SetupCallback(row, index);
    };
  }
  // The rows' shown states, read through the probe by their names.
  std::vector<bool> Shown() const {
    // Rows are looked up as children of Content named by their index, 0 upwards. The result has
    // one entry per row made, hidden ones included, so comparing it with a vector also checks how
    // many rows exist.
    std::vector<bool> out;
    for (size_t i = 0; i < list->initiatedSampleList.size(); ++i)
      out.push_back(UIProbe::Read("View/Content/" + std::to_string(i)).active);
    return out;
  }
  // Returns all lines logged since the test began, in order; nothing clears them between calls.
  std::vector<std::string> Logs() const {
    std::vector<std::string> out;
    for (const auto& line : d.logs()) out.push_back(line.text);
    return out;
  }

  engine::testing::Driver d;
  engine::GameObject* sample;
  ScrollRectBase* list;
  std::vector<int32_t> filled;
  int setupDone = 0;
};

TEST_F(ScrollLists, SetupMakesRowsOnceShowsAndFillsTheRowsAskedForAndHidesTheRest) {
  // Both coordinates start away from 0 to show what the third argument of Setup does: with true, x
  // goes back to 0 and y keeps its 25.
  list->contentRect.Get()->anchoredPosition = {40, 25};
  list->Setup(5, Fill(), true);
  EXPECT_EQ(list->contentRect.Get()->anchoredPosition.x, 0);
  EXPECT_EQ(list->contentRect.Get()->anchoredPosition.y, 25);
  EXPECT_EQ(filled, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Shown(), (std::vector<bool>(5, true)));
  EXPECT_EQ(UIProbe::Read("View/Content/3").text, "line 3");
  EXPECT_TRUE(list->initialized());
  EXPECT_EQ(setupDone, 1);
  // A copy of the references, so that the check after the next Setup can tell reused rows from new
  // ones.
  const std::vector<engine::Ref<engine::GameObject>> rows = list->initiatedSampleList;

  filled.clear();
  list->Setup(3, Fill(), false);
  EXPECT_EQ(list->initiatedSampleList, rows) << "no row is made again";
  EXPECT_EQ(filled, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(setupDone, 2);

  filled.clear();
  // Rows 3 and 4, hidden by the call before, are shown and filled again. AddOrSubtractSetup
  // behaves differently here, as the next test shows.
  list->Setup(5, Fill(), false);
  EXPECT_EQ(filled, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Shown(), (std::vector<bool>(5, true)));

  // Nothing asked for: every row hidden, nothing filled, no setup-done.
  filled.clear();
  list->Setup(0, Fill(), false);
  EXPECT_TRUE(filled.empty());
  EXPECT_EQ(Shown(), (std::vector<bool>(5, false)));
  // Still 3, one for each of the three earlier calls: with no row to fill, the callback that leads
  // to setup-done never runs.
  EXPECT_EQ(setupDone, 3);
  EXPECT_EQ(list->currentScrollActiveItem(), 0);
}

TEST_F(ScrollLists, AddOrSubtractSetupHidesFromTheEndWithALogLineEachAndFillsOnlyShownRows) {
  list->Setup(5, Fill(), false);
  filled.clear();
  list->AddOrSubtractSetup(2, Fill(), false);
  // Each line holds a counter, the row index one below it, and the number of rows. Going from 5 to
  // 2 the counter runs 5, 4, 3, so rows 4, 3 and 2 are hidden in that order, while the last number
  // stays 5.
  EXPECT_EQ(Logs(), (std::vector<std::string>{"i5index :4|| initalCount5", "i4index :3|| initalCount5",
                                              "i3index :2|| initalCount5"}));
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(filled, (std::vector<int32_t>{0, 1}));

  // Grown back to four: row 4, hidden already, is hidden again (one line); rows 2 and 3, which
  // the last call hid, stay hidden and unfilled.
  filled.clear();
  // The number of rows made is still 5, whatever is shown, so asking for 4 counts as shrinking by
  // one.
  list->AddOrSubtractSetup(4, Fill(), false);
  EXPECT_EQ(Logs().size(), 4u);
  EXPECT_EQ(Logs().back(), "i5index :4|| initalCount5");
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(filled, (std::vector<int32_t>{0, 1}));
}

TEST_F(ScrollLists, DisablingReleasesTheRowsAndTheNextSetupMakesThemAnew) {
  list->Setup(2, Fill(), false);
  // Kept only to compare addresses; the row may be gone by then, so it must not be read through.
  const engine::GameObject* first = list->initiatedSampleList[0].Get();
  list->SetEnabled(false);
  EXPECT_TRUE(list->initiatedSampleList.empty());
  d.Step(0.016);
  list->SetEnabled(true);
  list->Setup(2, Fill(), false);
  EXPECT_NE(list->initiatedSampleList[0].Get(), first);
  // Unlike disabling, this hides the rows but keeps them in the list: Shown() still has two
  // entries.
  list->ResetInitiatedItem();
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false}));
}

// Records every row handed to UpdateCallBack, in order, so that the test can see which row each
// UpdateItem chose.
class Chat : public GrowthScrollRectBase {
  KORVANE_TYPE(Chat, GrowthScrollRectBase, "Test.ScrollLists.Chat")

 public:
  std::vector<engine::GameObject*> updated;
  void UpdateCallBack(engine::GameObject* item) override { updated.push_back(item); }
};

TEST(GrowthScrollRect, PastItsLimitTheOldestRowBecomesTheNewest) {
  engine::testing::Driver d;
  auto* sample = engine::GameObject::Create("Line");
  auto* view = engine::GameObject::Create("ChatView");
  auto* content = engine::GameObject::Create("Content", view->transform());
  auto* chat = view->AddComponent<Chat>();
  chat->itemSample = engine::Ref<engine::GameObject>(sample);
  chat->contentRect = engine::Ref<engine::RectTransform>(content->AddComponent<engine::RectTransform>());
  // Ten calls fill the list to its limit, each adding a row at the back, so the front is the
  // oldest.
  for (int i = 0; i < 10; ++i) chat->UpdateItem();
  engine::GameObject* oldest = chat->createdSampleList.front().Get();
  // The eleventh call makes no row. The front one moves to the back of the list and, as child 9 of
  // 10, to the end of its siblings, then goes through UpdateCallBack again as the newest.
  chat->UpdateItem();
  EXPECT_EQ(chat->createdSampleList.size(), 10u);
  EXPECT_EQ(chat->createdSampleList.back().Get(), oldest);
  EXPECT_EQ(chat->updated.back(), oldest);
  EXPECT_EQ(content->transform()->GetChild(9)->gameObject(), oldest) << "drawn last";
  bool done = false;
  // The callback runs before ClearItem returns, since done is read without a frame in between. The
  // rows are hidden, not removed, which is what lets the next call reuse one.
  chat->ClearItem([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_FALSE(oldest->activeSelf());
  chat->UpdateItem();  // reused in list order: the row after the recycled one
  EXPECT_EQ(chat->updated.back(), chat->createdSampleList.back().Get());
  EXPECT_TRUE(chat->updated.back()->activeSelf());
}

TEST(AutoDeclineScrollRect, FollowsTheNewLineOnlyWhenTheReaderWasAtTheBottom) {
  engine::testing::Driver d;
  auto* view = engine::GameObject::Create("ChatView");
  auto* scroll = view->AddComponent<engine::ScrollRect>();
  auto* content = engine::GameObject::Create("Content", view->transform())->AddComponent<engine::RectTransform>();
  auto* decline = view->AddComponent<Korvane::UI::AutoDeclineScrollRect>();
  decline->layoutGroup = engine::Ref<engine::RectTransform>(content);
  int lines = 0;
  auto addLine = [&] { ++lines; };
  decline->DeclineRequest(addLine);  // the first call starts at the bottom
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
  struct Case {
    float readerAt;
    float after;
  };
  // Position 0 is the bottom. The limit for being there lies between the last two cases: 0.01
  // still follows and snaps to 0, while 0.02 is already left alone, as is 0.5.
  for (const Case& c : {Case{0.5f, 0.5f}, Case{0.01f, 0}, Case{0.02f, 0.02f}}) {
    scroll->SetVerticalNormalizedPosition(c.readerAt);
    // The count is a static running total, so it is read before each request. A layout rebuild is
    // expected only where the view follows the line.
    const int rebuilds = engine::LayoutRebuilder::rebuildCount();
    decline->DeclineRequest(addLine);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), c.after) << c.readerAt;
    EXPECT_EQ(engine::LayoutRebuilder::rebuildCount(), rebuilds + (c.after == 0 ? 1 : 0)) << c.readerAt;
  }
  scroll->SetVerticalNormalizedPosition(0.7f);
  // An exception from the line's own code must not reach the caller. It ends up in the log, and
  // the request after it has to work as usual.
  decline->ForceDeclineRequest([] { throw std::runtime_error("the line would not build"); });
  EXPECT_TRUE(toolkittest::HasLog(d, "the line would not build"));
  // From 0.7 a plain request would leave the reader in place; the forced one goes to the bottom
  // regardless.
  decline->ForceDeclineRequest(addLine);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
  // One first request, three cases and one forced request; the one that threw added nothing.
  EXPECT_EQ(lines, 5);
}

TEST(SafeZonePageScrollRect, LabelsItsPagesFromOneAndReportsEachNewPageOnce) {
  engine::testing::Driver d;
  auto* sample = engine::GameObject::Create("Page");
  sample->AddComponent<engine::Text>();
  auto* view = engine::GameObject::Create("Pages");
  auto* content = engine::GameObject::Create("Content", view->transform());
  auto* snap = view->AddComponent<engine::ScrollSnap>();
  auto* pages = view->AddComponent<Korvane::UI::SafeZonePageScrollRect>();
  pages->itemSample = engine::Ref<engine::GameObject>(sample);
  pages->contentRect = engine::Ref<engine::RectTransform>(content->AddComponent<engine::RectTransform>());
  std::vector<int32_t> reported;
  // Rows are named from 0 but labelled from 1, so Content/0 reads "1" and Content/2 reads "3".
  pages->SetPageOption(3, [&](int32_t page) { reported.push_back(page); });
  EXPECT_EQ(UIProbe::Read("Pages/Content/0").text, "1");
  EXPECT_EQ(UIProbe::Read("Pages/Content/2").text, "3");
  EXPECT_TRUE(pages->initialized());
  EXPECT_TRUE(snap->hasPageChangeHandler());
  // Two moves give two reports, in order, each with the number passed to GoToPage.
  snap->GoToPage(2);
  snap->GoToPage(1);
  EXPECT_EQ(reported, (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(toolkittest::HasLog(d, "currentPage2"));
  pages->RefreshScrollItem();
  // Exactly 1 also shows that SetPageOption did not refresh the sizes or positions itself.
  EXPECT_EQ(snap->itemSizeRefreshes, 1);
  EXPECT_EQ(snap->itemPositionRefreshes, 1);

  // Falls back to a single page: row 0 stays shown and row 1 is hidden, though it still exists.
  // The handler is gone, so the move to page 2 below adds no report.
  pages->ResetPageOption();
  EXPECT_FALSE(snap->hasPageChangeHandler());
  EXPECT_EQ(pages->pageTotal, 1);
  EXPECT_TRUE(UIProbe::Read("Pages/Content/0").active);
  EXPECT_FALSE(UIProbe::Read("Pages/Content/1").active);
  snap->GoToPage(2);
  EXPECT_EQ(reported.size(), 2u);
}

}  // namespace
}  // namespace scrolllistbasestest
