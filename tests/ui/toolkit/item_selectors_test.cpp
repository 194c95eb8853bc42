// The item selectors: the highlight over the clicked active child, bound once, items without
// a button, and the icon selector's marker with its turn-on and turn-off actions.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/item_selectors.h"

namespace itemselectorstest {
namespace {

// Builds a controller whose content holds four items, each with a rectangle, a Label child and a
// Button child in that order. The mask is not made here, so a test must refresh the selection
// before it looks at the mask.
class Highlight : public ::testing::Test {
 protected:
  Highlight() {
    auto* root = engine::GameObject::Create("Selector");
    auto* contentObject = engine::GameObject::Create("Content", root->transform());
    for (int i = 0; i < 4; ++i) {
      auto* item = engine::GameObject::Create("Item" + std::to_string(i), contentObject->transform());
      item->AddComponent<engine::RectTransform>();
      engine::GameObject::Create("Label", item->transform());
      engine::GameObject::Create("Button", item->transform())->AddComponent<engine::Button>();
    }
    // Items 0, 1 and 3 stay active, so the selector should count three items while the content
    // still has four children.
    contentObject->transform()->GetChild(2)->gameObject()->SetActive(false);
    controller = root->AddComponent<CommonUISelectItemController>();
    controller->content = engine::Ref<engine::RectTransform>(contentObject->AddComponent<engine::RectTransform>());
  }
  // Counts every child, inactive ones too: Item(3) is the fourth child but the third active item.
  engine::GameObject* Item(int i) const { return controller->content.Get()->transform()->GetChild(i)->gameObject(); }
  // Reads through the mask without a null check, so it may be called only after a refresh has
  // supplied one.
  engine::Transform* MaskParent() const { return controller->mask.Get()->transform()->parent(); }

  // A member, so the driver already exists when the constructor body creates the first object.
  engine::testing::Driver d;
  CommonUISelectItemController* controller;
};

TEST_F(Highlight, ActiveChildrenAreTheItemsAndTheFirstIsSelectedByDefault) {
  controller->defaultSelectFrist = true;
  controller->RefreshSelectItemEvent();
  EXPECT_EQ(controller->activeSelectItem().size(), 3u);
  EXPECT_EQ(MaskParent()->gameObject(), Item(0));
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Selector/Content/Item0/mask").active);
  // Label and Button hold places 0 and 1, so a mask added last lands at 2, where it draws over
  // both.
  EXPECT_EQ(Item(0)->transform()->GetChild(2)->gameObject()->name(), "mask") << "over the item's other children";
  controller->ResetSelectItemEvent();
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("Selector/Content/Item0/mask").active);
}

// A second refresh meets items that already have their component. If it subscribed to the button
// again, one click would count two moves.
TEST_F(Highlight, AClickAfterTwoRefreshesMovesTheHighlightOnce) {
  controller->maskfristSibling = true;
  controller->RefreshSelectItemEvent();
  controller->RefreshSelectItemEvent();
  int moves = 0;
  // The assignment replaces whatever callback the component held, so the lambda has to hand the
  // click to OnClickItem itself or the highlight would stay put.
  Item(3)->GetComponent<CommonUISelectItemComponent>()->onClickCallback = [&](CommonUISelectItemComponent* c) {
    ++moves;
    controller->OnClickItem(c);
  };
  EXPECT_TRUE(Item(3)->GetComponentInChildren<engine::Button>()->Click());
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(MaskParent()->gameObject(), Item(3));
  // With maskfristSibling set the mask takes place 0 and pushes Label and Button to 1 and 2.
  EXPECT_EQ(Item(3)->transform()->GetChild(0)->gameObject()->name(), "mask") << "behind the item's other children";
}

TEST_F(Highlight, AnIndexSelectsAmongTheActiveItemsOnly) {
  // The index counts within the active items 0, 1 and 3, so 2 means Item(3), not the hidden third
  // child.
  controller->RefreshSelectItemEvent(2);
  EXPECT_EQ(controller->selectComponentList.size(), 3u);
  EXPECT_EQ(MaskParent()->gameObject(), Item(3)) << "the inactive third child is no item";
  // Only places 0 to 2 exist. The mask object survives a failed selection and is merely switched
  // off, which is why it can still be read below.
  controller->RefreshSelectItemEvent(7);
  EXPECT_FALSE(controller->mask.Get()->gameObject()->activeSelf()) << "an index naming no item selects nothing";
}

TEST_F(Highlight, AnItemWithoutAButtonLogsAndCannotBeClicked) {
  auto* bare = engine::GameObject::Create("Bare", controller->content.Get()->transform());
  bare->AddComponent<engine::RectTransform>();
  controller->RefreshSelectItemEvent();
  EXPECT_TRUE(toolkittest::HasLog(d, "can't find button"));
  // The missing button is reported but does not stop the item from getting its component.
  EXPECT_TRUE(bare->GetComponent<CommonUISelectItemComponent>() != nullptr);
}

// Replaces both actions with counters, so a test can tell how often each ran and the base
// versions' errors stay out of the log.
class CountingSelector : public CommonItemSelector {
  KORVANE_TYPE(CountingSelector, CommonItemSelector, "Test.ItemSelectors.CountingSelector")

 public:
  int on = 0, off = 0;
  void TurnOnAction() override { ++on; }
  void TurnOffAction() override { ++off; }
};

TEST(IconSelector, TwoTogglesReturnTheMarkerAndRunOnThenOff) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Emblem");
  // Kept inactive while the references are wired, because the selector hides its marker on being
  // enabled and needs activeImage by then.
  object->SetActive(false);
  auto* marker = engine::GameObject::Create("Active", object->transform());
  // The button sits on a child and selectBtn is left unset, so the clicks below also show that the
  // selector finds a button by itself.
  engine::GameObject::Create("Button", object->transform())->AddComponent<engine::Button>();
  auto* icon = object->AddComponent<engine::Image>();
  auto* selector = object->AddComponent<CountingSelector>();
  selector->activeImage = engine::Ref<engine::GameObject>(marker);
  selector->iconIamge = engine::Ref<engine::Image>(icon);
  object->SetActive(true);
  EXPECT_FALSE(marker->activeSelf()) << "hidden when enabled";

  auto* button = object->GetComponentInChildren<engine::Button>();
  EXPECT_TRUE(button->Click());
  EXPECT_TRUE(selector->IsActiveInHierarchy());
  // The marker is already showing at this point, so the False in the message is the state before
  // the click.
  EXPECT_TRUE(toolkittest::HasLog(d, "ToggleOnChangedEmblem|| activeImage statusFalse"));
  EXPECT_TRUE(button->Click());
  EXPECT_FALSE(selector->IsActiveInHierarchy());
  EXPECT_EQ(selector->on, 1);
  EXPECT_EQ(selector->off, 1);
  // Called directly from the off state, it shows the marker and runs the turn-on action again,
  // taking the count from 1 to 2.
  selector->ToggleOnChanged(true);
  EXPECT_TRUE(marker->activeSelf());
  EXPECT_EQ(selector->on, 2);

  selector->SetImageDisplay("emblem3");
  selector->SetImageColorDisplay(engine::Color::red);
  EXPECT_EQ(icon->sprite, "emblem3");
  EXPECT_EQ(selector->iconColor(), engine::Color::red);
}

TEST(IconSelector, TheBaseActionsLogOneErrorPerClick) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Plain");
  object->SetActive(false);
  auto* marker = engine::GameObject::Create("Active", object->transform());
  auto* selector = object->AddComponent<CommonItemSelector>();
  selector->activeImage = engine::Ref<engine::GameObject>(marker);
  selector->selectBtn = engine::Ref<engine::Button>(object->AddComponent<engine::Button>());
  object->SetActive(true);
  selector->selectBtn.Get()->Click();
  selector->selectBtn.Get()->Click();
  int errors = 0;
  // The comparison adds 1 for an error and 0 otherwise. It covers the whole log, so an unrelated
  // error would fail the test as well.
  for (const auto& line : d.logs()) errors += line.severity == engine::LogSeverity::Error;
  EXPECT_EQ(errors, 2);
  EXPECT_TRUE(toolkittest::HasLog(d, "not SetupTurnOnAction"));
  EXPECT_TRUE(toolkittest::HasLog(d, "not SetupTurnOffAction"));
}

}  // namespace
}  // namespace itemselectorstest
