// The hub's emote menu from its document in data/ui and the shipped item database: one button
// per owned emote in ascending name-key order, a press that stores the emote's type and presses
// the emote button, and a list rebuilt only after the owned inventory changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/equipment/equipment_support.h"
#include "character/player/player_input.h"
#include "client/playerdata/player_data_manager.h"
#include "hud_test_support.h"
#include "ui/hud/emotion_actions_menu.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace {

using Korvane::PlayerDataManager;
using Korvane::UI::EmotionActionsMenu;

// Prepares the item database and the input receiver, but leaves the inventory and the loading to
// the test. Own has to come before Load, because the menu builds its list when it is first shown,
// and the template comes up shown.
class EmoteMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    equipment_test::DataContent().Install();
    // Has to exist before an emote is pressed, since the press writes its type and button state
    // here.
    input = engine::GameObject::Create("Input")->AddComponent<Korvane::PlayerInputReceiver>();
    EmotionActionsMenu::StaticType();
  }

  // The menu, shown as its document comes.
  void Load() {
    ASSERT_TRUE(hudtest::LoadTemplate("ui/EmotionActionsMenu.prefab"));
    root = engine::GameObject::Find("EmotionActionsMenu");
    ASSERT_NE(root, nullptr);
    menu = root->GetComponent<EmotionActionsMenu>();
    ASSERT_NE(menu, nullptr);
  }

  // The shipped emotes are 500 Wave, 501 Salute and 502 Dance; 100 is no emote.
  void Own(const std::vector<std::uint32_t>& ids) {
    // A fresh inventory replaces the earlier one as a whole, so a second call to Own does not add
    // to the first. Ids are stored in the order given, which the panel tests rely on.
    auto inventory = std::make_shared<Korvane::InventoryData>();
    for (const std::uint32_t id : ids) inventory->items.push_back({id, 0});
    PlayerDataManager::SetInventoryData(std::move(inventory));
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    // A destroyed button or a missing text gives "?" instead of a null access, so the fault
    // appears as a difference in the compared lists. Each button must also be active, although the
    // template it was made from is hidden.
    for (const auto& b : menu->list) {
      const engine::Button* button = b.Get();
      const auto* text = button ? button->gameObject()->GetComponentInChildren<engine::Text>() : nullptr;
      labels.push_back(text ? text->text : "?");
      EXPECT_TRUE(button && button->gameObject()->activeSelf());
    }
    return labels;
  }
  // Hides first, because activating an object that is already active changes nothing and would not
  // count as a new showing.
  void Show() {
    root->SetActive(false);
    root->SetActive(true);
  }

  engine::testing::Driver d;
  Korvane::PlayerInputReceiver* input = nullptr;
  engine::GameObject* root = nullptr;
  EmotionActionsMenu* menu = nullptr;
};

TEST_F(EmoteMenu, OwnedEmotesBecomeButtonsByNameKeyAndAPressStoresTheEmotesType) {
  // Name order here gives 502, 501, 500, which is neither the order of the inventory nor that of
  // ascending ids, so only a sort by name key passes.
  Own({500, 100, 502, 501});
  Load();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Emote_Dance", "Emote_Salute", "Emote_Wave"}));
  EXPECT_FALSE(menu->emotionActionButtonTemplate.Get()->gameObject()->activeSelf()) << "the template stays hidden";
  EXPECT_FALSE(menu->isDirty());

  // Index 1 is the second name in order, Emote_Salute. What gets stored is the emote's type
  // "Salute" and not that key.
  ASSERT_TRUE(menu->list[1].Get()->Click());
  EXPECT_EQ(input->playerInput.emotionActionType, "Salute");
  EXPECT_TRUE(input->playerInput.emotionAction.raw()) << "the emote button is pressed";
}

TEST_F(EmoteMenu, TheListIsRebuiltOnlyAfterTheOwnedInventoryChanged) {
  Own({500, 501});
  Load();
  // A copy of the references, so the later comparisons are about the identity of the buttons and
  // not about equal labels.
  const std::vector<engine::Ref<engine::Button>> first = menu->list;
  ASSERT_EQ(first.size(), 2u);
  Show();
  EXPECT_EQ(menu->list, first) << "shown again without a change: the same buttons";

  Own({502});
  // Replacing the inventory only marks the menu as dirty; the rebuild waits until it is shown.
  EXPECT_TRUE(menu->isDirty());
  EXPECT_EQ(menu->list, first) << "nothing is rebuilt while hidden or before the next show";
  Show();
  // Gives the destroyed buttons a step to go away before their references are expected to read
  // null.
  d.Step();
  EXPECT_EQ(Labels(), std::vector<std::string>{"Emote_Dance"});
  for (const auto& old : first) EXPECT_EQ(old.Get(), nullptr) << "the earlier buttons are gone";
}

// The hub's emotes panel of data/ui/EmotesPanel.prefab, opened through the panel manager its
// template names it in: one item per owned emote in inventory order, built once per change.
class EmotesPanelTest : public EmoteMenu {
 protected:
  // The three types are touched before the template that uses them is loaded, and one step passes
  // before the manager's instance is read.
  void LoadPanel() {
    Korvane::UI::MainMenuPanelManager::StaticType();
    Korvane::UI::EmotesPanel::StaticType();
    Korvane::UI::EmotesItemComponent::StaticType();
    ASSERT_TRUE(hudtest::LoadTemplate("ui/EmotesPanel.prefab"));
    d.Step();
    manager = Korvane::UI::MainMenuPanelManager::instance();
    ASSERT_NE(manager, nullptr);
    // The manager's reference has to be cast to the concrete panel. A reference that is empty or
    // of another type gives null and stops at the assertion.
    panel = dynamic_cast<Korvane::UI::EmotesPanel*>(manager->emotesPanel.Get());
    ASSERT_NE(panel, nullptr) << "the template names its panel";
  }
  // The same call opens a closed panel and closes an open one, so the tests have to keep track of
  // which state they are in.
  void Toggle() {
    manager->OpenEmotesUIPanel();
    d.Step();
  }
  std::vector<std::string> Types() const {
    std::vector<std::string> types;
    for (const auto& item : panel->items) {
      const auto* component = item.Get();
      // An item without a component or without its emote reads as "?", for the same reason as in
      // Labels.
      types.push_back(component && component->emotionItem() ? component->emotionItem()->emotionActionType : "?");
    }
    return types;
  }

  Korvane::UI::MainMenuPanelManager* manager = nullptr;
  Korvane::UI::EmotesPanel* panel = nullptr;
};

TEST_F(EmotesPanelTest, ItemsFollowTheInventoryOrderAndAreBuiltOncePerInventoryChange) {
  Own({502, 100, 500});
  LoadPanel();
  Toggle();
  ASSERT_TRUE(panel->gameObject()->activeSelf());
  // Sorting by name would give the same result for these two; the last check of this test, with
  // Salute added, is the one that tells the orders apart.
  EXPECT_EQ(Types(), (std::vector<std::string>{"Dance", "Wave"})) << "inventory order; 100 is no emote";
  const auto* first = panel->items[0].Get();
  EXPECT_TRUE(first->enabledImage->gameObject()->activeSelf());
  EXPECT_FALSE(first->disabledImage->gameObject()->activeSelf());
  EXPECT_FALSE(panel->itemPrefab->gameObject()->activeSelf()) << "the template stays hidden";
  // Item 1 is the Wave emote, so the press must store the type of the item pressed and not that of
  // the first one.
  ASSERT_TRUE(panel->items[1]->button->Click());
  EXPECT_EQ(input->playerInput.emotionActionType, "Wave");

  const std::vector<engine::Ref<Korvane::UI::EmotesItemComponent>> built = panel->items;
  Toggle();
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  Toggle();
  EXPECT_EQ(panel->items, built) << "reopened without a change: the same items";

  // Bought while hidden: there at the next showing.
  Toggle();
  // The purchase changes the data while the panel is hidden. The items stay as they were until the
  // next toggle opens it.
  Own({502, 100, 500, 501});
  EXPECT_EQ(panel->items, built);
  Toggle();
  // Salute comes last because 501 was added at the end of the inventory; by name it would stand
  // between Dance and Wave.
  EXPECT_EQ(Types(), (std::vector<std::string>{"Dance", "Wave", "Salute"}));
}

}  // namespace
