// The piano's music menu on the hub's piano panel, assembled from data/ui/HubMenu.prefab with
// the hub's piano of data/safezone/Piano.prefab: a seated player's menu lists the playlist in
// order, a second refresh rebuilds rather than adds rows, and choosing a piece or getting up
// closes the panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"
#include "safezone/piano.h"
#include "ui/menus/piano_music_menu.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace pianomenutest {
namespace {

using Korvane::Piano;
using Korvane::UI::UIProbe;

class PianoMusicMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    Piano::StaticType();
    Korvane::UI::PianoMusicOptionsSelectionMenu::StaticType();
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/HubMenu.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("safezone/Piano.prefab"));
    d.Step();
    Settle();
    engine::GameObject* go = engine::GameObject::Find("Piano");
    ASSERT_TRUE(go);
    piano = go->GetComponent<Piano>();
    ASSERT_TRUE(piano);
    ASSERT_TRUE(Korvane::UI::PianoMusicOptionsSelectionMenu::instance());
  }
  void Settle() {
    auto* motion = Korvane::UI::UIMotionManager::instance();
    d.Step(0.05);  // rows a refresh let go are destroyed at the frame's end
    for (int frame = 0; frame < 200 && motion && !motion->idle(); ++frame) d.Step(0.05);
  }
  static bool PanelShown() { return UIProbe::Read("HubMenu/PianoPanel").active; }
  // The rows' names in order, and their buttons.
  static std::vector<std::string> Rows(std::vector<engine::Button*>* buttons = nullptr) {
    std::vector<std::string> names;
    engine::GameObject* content = UIProbe::Find("HubMenu/PianoPanel/Content");
    if (!content) return names;
    for (int i = 0; i < content->transform()->childCount(); ++i) {
      engine::GameObject* row = content->transform()->GetChild(i)->gameObject();
      auto* option = row->GetComponent<Korvane::UI::PianoMusicOptionComponent>();
      if (!option) continue;
      names.push_back(option->displayNameText.Get()->text);
      if (buttons) buttons->push_back(option->actionButton.Get());
    }
    return names;
  }

  engine::testing::Driver d;
  Piano* piano = nullptr;
};

TEST_F(PianoMusicMenu, ASeatedPlayersMenuListsThePlaylistAndAChoiceOrGettingUpClosesIt) {
  EXPECT_FALSE(PanelShown()) << "the menu starts deactivated";
  const std::vector<std::string> playlist = {"Nocturne", "Waltz", "Harbour Blues"};
  // What the piano raises when the server seated this phone's player.
  Piano::onMusicMenuOpen().Invoke(piano);
  Settle();
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(Rows(), playlist);
  Korvane::UI::PianoMusicOptionsSelectionMenu::instance()->Refresh(*piano);
  Settle();
  EXPECT_TRUE(PanelShown());
  std::vector<engine::Button*> buttons;
  EXPECT_EQ(Rows(&buttons), playlist) << "the rows are rebuilt, not added";
  ASSERT_EQ(buttons.size(), 3u);
  ASSERT_TRUE(buttons[1]->Click());
  Settle();
  EXPECT_FALSE(PanelShown()) << "choosing a piece closes the menu";

  Piano::onMusicMenuOpen().Invoke(piano);
  Settle();
  ASSERT_TRUE(PanelShown());
  Piano::onMusicMenuClose().Invoke();  // the player got up
  Settle();
  EXPECT_FALSE(PanelShown());
}

}  // namespace
}  // namespace pianomenutest
