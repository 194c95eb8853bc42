// The old menu's settings panel of data/ui/LegacyMenu.prefab: closing it puts its tab group back
// on the default tab, whose label takes the indicator at the end of the frame.

#include <gtest/gtest.h>

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "ui/legacy/panel_framework.h"
#include "ui/legacy/setting_panal.h"
#include "ui/menus/gameplay_options.h"
#include "ui/menus/install.h"

namespace settingpanaltest {
namespace {

using Korvane::UI::UIProbe;
constexpr const char* kPanel = "LegacyCanvas/Panels/SettingPanal";
std::string At(const std::string& path) { return std::string(kPanel) + "/" + path; }

TEST(LegacySettingPanel, ClosingItShowsTheDefaultTabAndPlacesItsIndicatorAfterAFrame) {
  engine::testing::Driver d;
  Korvane::ui::menus::RegisterTypes();
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/LegacyMenu.prefab"));
  d.Step();
  PanelManager* manager = PanelManager::instance();
  ASSERT_TRUE(manager && manager->settingPanal.Get());
  manager->OpenSettingPanal();
  d.Step();
  ASSERT_TRUE(UIProbe::Read(kPanel).active);
  EXPECT_TRUE(UIProbe::Read(At("Sections/General")).active);
  EXPECT_FALSE(UIProbe::Read(At("Sections/Account")).active);

  engine::GameObject* accountTab = UIProbe::Find(At("Sections/AccountTab"));
  ASSERT_TRUE(accountTab);
  ASSERT_TRUE(accountTab->GetComponent<engine::Button>()->Click());
  EXPECT_FALSE(UIProbe::Read(At("Sections/General")).active);
  EXPECT_TRUE(UIProbe::Read(At("Sections/Account")).active);
  EXPECT_TRUE(UIProbe::Find(At("Sections/AccountTab/Label/Indicator")));

  // Another panel closes it: the default tab again, its indicator placed once the frame ends.
  manager->OpenMenuPanel();
  EXPECT_FALSE(UIProbe::Read(kPanel).active);
  engine::GameObject* general = UIProbe::Find(At("Sections/General"));
  engine::GameObject* account = UIProbe::Find(At("Sections/Account"));
  ASSERT_TRUE(general && account);
  EXPECT_TRUE(general->activeSelf());
  EXPECT_FALSE(account->activeSelf());
  engine::GameObject* indicator = UIProbe::Find(At("Sections/GeneralTab/Label/Indicator"));
  ASSERT_TRUE(indicator) << "under the default tab's label at once";
  indicator->GetComponent<engine::RectTransform>()->anchoredPosition.x = 33;
  d.Step();
  EXPECT_EQ(indicator->GetComponent<engine::RectTransform>()->anchoredPosition.x, 0) << "placed at the frame's end";
  EXPECT_EQ(indicator->GetComponent<engine::RectTransform>()->sizeDelta.x, 160) << "the label's width";

  // Its sections shown or hidden together, each logged.
  auto* panel = static_cast<SettingPanal*>(manager->settingPanal.Get());
  panel->ActiveMainSettingPanel(false);
  EXPECT_FALSE(UIProbe::Find(At("Sections"))->activeSelf());
  EXPECT_TRUE(toolkittest::HasLog(d, "mainSettingPanelGroup[0].nameSections|| active = False"));
}

}  // namespace
}  // namespace settingpanaltest
