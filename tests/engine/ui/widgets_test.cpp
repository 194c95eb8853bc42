// The widgets' own rules: what they clamp and when they answer.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"

namespace {

// Sets widgets directly through their methods and checks both the state they keep and the notices
// they send. Handlers record what they hear into local variables, so a missing, repeated or
// misordered notice shows up in the comparison. The driver only has to exist; no test steps it, so
// the widgets must react within the call itself.
class WidgetTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
};

TEST_F(WidgetTest, SlidersClampAndButtonsAnswerOnlyWhenTheyCan) {
  auto* slider = engine::GameObject::Create("Slider")->AddComponent<engine::Slider>();
  for (auto [in, out] : std::vector<std::pair<float, float>>{{-1, 0}, {0.25f, 0.25f}, {2, 1}}) {
    slider->SetValue(in);
    EXPECT_FLOAT_EQ(slider->value(), out) << in;
  }
  auto* button = engine::GameObject::Create("Button")->AddComponent<engine::Button>();
  int clicks = 0;
  button->onClick.Subscribe([&] { ++clicks; });
  button->interactable = false;
  EXPECT_FALSE(button->Click());
  // Made interactable again before it is disabled, so the next refusal comes from the disabled
  // state alone.
  button->interactable = true;
  button->SetEnabled(false);
  EXPECT_FALSE(button->Click());
  button->SetEnabled(true);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, TogglesNotifyOnlyOnChangesAndAGroupKeepsAtMostOneOn) {
  auto* group = engine::GameObject::Create("Group")->AddComponent<engine::ToggleGroup>();
  std::vector<engine::Toggle*> toggles;
  std::vector<std::pair<int, bool>> heard;
  for (int i = 0; i < 3; ++i) {
    auto* t = engine::GameObject::Create("Toggle")->AddComponent<engine::Toggle>();
    t->SetGroup(group);
    // The index is captured by value because the loop variable changes; the list is captured by
    // reference and outlives the loop.
    t->onValueChanged.Subscribe([&heard, i](bool on) { heard.emplace_back(i, on); });
    toggles.push_back(t);
  }
  toggles[0]->SetIsOn(true);
  toggles[0]->SetIsOn(true);  // no change: no notice
  // The group switches toggle 0 off first, so its notice comes before that of toggle 2.
  toggles[2]->SetIsOn(true);
  EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {2, true}}));
  EXPECT_EQ(group->ActiveToggles(), std::vector<engine::Toggle*>{toggles[2]});
  toggles[1]->SetIsOnWithoutNotify(true);
  EXPECT_EQ(heard.size(), 3u);
  // A disabled toggle leaves its group until it is enabled again.
  toggles[1]->SetEnabled(false);
  // Toggle 1 is on but disabled, so the group does not list it.
  EXPECT_EQ(group->ActiveToggles(), std::vector<engine::Toggle*>{toggles[2]});
  toggles[2]->SetGroup(nullptr);
  // Toggle 2 is still on, but the group no longer counts it.
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(WidgetTest, ScrollViewsKeepTheirBarsInStepAndClampPositions) {
  auto* bar = engine::GameObject::Create("Bar")->AddComponent<engine::Scrollbar>();
  auto* view = engine::GameObject::Create("View")->AddComponent<engine::ScrollRect>();
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1) << "a new view is at its top";
  view->verticalScrollbar = engine::Ref<engine::Scrollbar>(bar);
  for (auto [in, out] : std::vector<std::pair<float, float>>{{0.3f, 0.3f}, {-2, 0}, {7, 1}}) {
    view->SetVerticalNormalizedPosition(in);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), out) << in;
    // The bar gets the clamped value: 7 arrives as 1.
    EXPECT_FLOAT_EQ(bar->value(), out) << in;
  }
  bar->SetValue(0.25f);
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.25f) << "the bar moves the view";
  auto* snap = engine::GameObject::Create("Pages")->AddComponent<engine::ScrollSnap>();
  std::vector<int> pages;
  snap->SetPageChangeHandler([&](int p) { pages.push_back(p); });
  snap->GoToPage(2);
  snap->GoToPage(2);
  snap->GoToPage(-1);
  snap->ResetPageState();
  EXPECT_EQ(snap->currentPage(), 0);
  // Four calls leave one notice: going to page 2 again, asking for page -1 and the reset do not
  // reach the handler.
  EXPECT_EQ(pages, std::vector<int>{2});
}

}  // namespace
