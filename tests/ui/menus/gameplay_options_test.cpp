// The settings panel's gameplay options, languages and tabs of data/ui/SettingsPanel.prefab with
// the shipped "SettingOptions" and "SettingLanguages" documents, read through the probe: options
// that wrap and are stored, the start-up language from the stored choice or the device's, the
// language buttons, and tabs that start again at their default.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/localization/localization_table.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"
#include "ui/menus/gameplay_options.h"
#include "ui/menus/install.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace gameplayoptionstest {
namespace {

using engine::PlayerPrefs;
using Korvane::LocalizationTable;
using Korvane::Settings::GamePlaySettings;
using Korvane::Settings::SettingLanguages;
using Korvane::Settings::SettingOptions;
using Korvane::UI::UIProbe;

// Follows the settings from the shipped documents through PlayerPrefs and the localization table
// to what the panel draws. The table is filled before a language document is installed, because
// initializing that document chooses a language and applies it to the table. Tests of the drawn
// panel then load the templates, open the panel through the menu manager and click its buttons.
// Paths given to Part and Click are relative to the tabs object, whereas UIProbe takes full paths,
// hence At.
constexpr const char* kTabs = "Settings/SettingPanel/Tabs";
std::string At(const std::string& path) { return std::string(kTabs) + "/" + path; }

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" in "aba" gives "aabaa" and ends. Text without a match comes back
// unchanged; `from` must not be empty.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

const std::string& ShippedLanguages() {
  // Read from disk at the first call and kept, so the returned reference stays valid for later
  // callers.
  static const std::string text = toolkittest::ReadData("settings/languagesettings/SettingLanguages.json");
  return text;
}

// The table's languages and the option terms in each of them.
void FillTable(const std::vector<std::string>& languages) {
  LocalizationTable& table = LocalizationTable::instance();
  table.Reset(languages);
  for (const char* term : {"Option_Server_Nearest", "Option_Server_Fixed", "Option_On", "Option_Off"}) {
    std::vector<std::string> texts;
    // Each text names its term and its language, such as "Option_On@Japanese", so one comparison
    // shows both which option and which language was drawn. The texts follow the order of the
    // languages given to Reset.
    for (const auto& language : languages) texts.push_back(std::string(term) + "@" + language);
    table.SetTerm(term, texts);
  }
}

// Needs the void return type because ASSERT_TRUE returns from the function; a failure ends this
// helper but not the calling test.
void InstallOptions() {
  auto read = Korvane::Settings::ReadSettingOptions(toolkittest::ReadData("settings/gamesettings/SettingOptions.json"),
                                                    "SettingOptions");
  ASSERT_TRUE(read.ok()) << read.ErrorText();
  SettingOptions::Install(read.document);
  // Initializing stores the default of an option that has no stored index yet, so preferences a
  // test wants to preset must be written earlier.
  read.document->Initialize();
}

// Returns null when the document cannot be read, which callers that use the result check. The
// pointer does not own the document, so it is for use while that document stays installed.
SettingLanguages* InstallLanguages(const std::string& text) {
  auto read = Korvane::Settings::ReadSettingLanguages(text, "SettingLanguages");
  EXPECT_TRUE(read.ok()) << read.ErrorText();
  if (!read.ok()) return nullptr;
  SettingLanguages::Install(read.document);
  read.document->Initialize();
  return read.document.get();
}

// Null when either the object or the component is missing. Objects under a hidden tab are found
// too, which lets a test read the gameplay texts while the languages are showing.
template <class T>
T* Part(const std::string& path) {
  engine::GameObject* go = UIProbe::Find(At(path));
  return go ? go->GetComponent<T>() : nullptr;
}

// False both when there is no button at the path and when the button refuses the click.
bool Click(const std::string& path) {
  auto* button = Part<engine::Button>(path);
  return button && button->Click();
}

class GameplaySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    Korvane::ui::menus::RegisterTypes();
    // The shipped document also lists Korean, which is left out here on purpose of the test that
    // picks a language the table lacks.
    FillTable({"English", "Chinese(Simplified)", "Chinese(Traditional)", "Japanese"});
  }
  void OpenPanel() {
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/CommonUIMotionManager.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/SettingsPanel.prefab"));
    // One frame lets the components of both templates start before the panel is opened.
    d.Step();
    Toggle();
  }
  // The menu's settings button: opens the panel, or closes it when open.
  void Toggle() {
    auto* manager = Korvane::UI::MainMenuPanelManager::instance();
    ASSERT_TRUE(manager);
    manager->OpenSettingPanal();
    d.Step();
    auto* motion = Korvane::UI::UIMotionManager::instance();
    // Waits for the panel's motion to end, for at most 200 frames of 0.05 s, or 10 s, so an
    // animation that never settles cannot hang the test.
    for (int frame = 0; frame < 200 && motion && !motion->idle(); ++frame) d.Step(0.05);
  }
  engine::testing::Driver d;
};

TEST_F(GameplaySettings, OptionsStartAtTheirDefaultsAndWrapAtBothEndsStoringTheirIndex) {
  InstallLanguages(ShippedLanguages());
  InstallOptions();
  // -9 is no valid index, so a missing key cannot pass for a stored 0 or 1.
  EXPECT_EQ(PlayerPrefs::GetInt(GamePlaySettings::kLeaveBattle, -9), 1) << "a default is stored at start-up";
  EXPECT_EQ(GamePlaySettings::leave_battle_Index(), 1);
  OpenPanel();
  ASSERT_TRUE(UIProbe::Read(At("Gameplay")).active);
  EXPECT_EQ(UIProbe::Read(At("Gameplay/Server/Value")).text, "Option_Server_Nearest@English");
  EXPECT_EQ(UIProbe::Read(At("Gameplay/LeaveBattle/Value")).text, "Option_Off@English");

  // With two choices, one step back from index 0 gives 1, and the step forward below gives 0
  // again.
  ASSERT_TRUE(Click("Gameplay/Server/Prev"));
  EXPECT_EQ(UIProbe::Read(At("Gameplay/Server/Value")).text, "Option_Server_Fixed@English") << "the first wraps to the last";
  EXPECT_EQ(PlayerPrefs::GetInt(GamePlaySettings::kServer, -9), 1);
  EXPECT_EQ(GamePlaySettings::serverIndex(), 1);
  ASSERT_TRUE(Click("Gameplay/Server/Next"));
  EXPECT_EQ(UIProbe::Read(At("Gameplay/Server/Value")).text, "Option_Server_Nearest@English") << "the last wraps to the first";
  EXPECT_EQ(PlayerPrefs::GetInt(GamePlaySettings::kServer, -9), 0);

  // A language change redraws the texts and keeps each option's colour.
  ASSERT_TRUE(Click("Gameplay/ShowMinimap/Next"));
  // Taken before the language changes, so the comparison below shows that the redraw left the
  // colour alone.
  const engine::Color off = Part<engine::Text>("Gameplay/ShowMinimap/Value")->color;
  ASSERT_TRUE(LocalizationTable::instance().SetCurrentLanguage("Japanese"));
  EXPECT_EQ(UIProbe::Read(At("Gameplay/ShowMinimap/Value")).text, "Option_Off@Japanese");
  EXPECT_EQ(UIProbe::Read(At("Gameplay/Server/Value")).text, "Option_Server_Nearest@Japanese");
  EXPECT_EQ(Part<engine::Text>("Gameplay/ShowMinimap/Value")->color, off);
  EXPECT_NE(off, Part<engine::Text>("Gameplay/AutoRepair/Value")->color) << "off and on have their own colours";

  // The stored indexes are read back before each lookup.
  PlayerPrefs::SetInt(GamePlaySettings::kAutoRepair, 3);
  EXPECT_EQ(GamePlaySettings::auto_repair_Index(), 1) << "3 of 2 wraps";
  // Emptied first so that the message looked for can only come from this lookup.
  d.ClearLogs();
  EXPECT_EQ(SettingOptions::instance()->GetOptions("GAMEPLAY.Nothing"), nullptr);
  EXPECT_TRUE(toolkittest::HasLog(d, "No option set GAMEPLAY.Nothing"));
  d.ClearLogs();
}

// One start-up. The expected index and the language can disagree: in the French row index 3 picks
// Japanese, which the table lacks, so the table stays at English.
struct DeviceCase {
  const char* system;
  std::vector<std::string> table;
  int32_t defaultIndex;
  int32_t expected;
  const char* language;  // the table's language afterwards
};

TEST_F(GameplaySettings, TheFirstStartTakesTheDevicesLanguageWhereTheTableAndAnEntryHaveIt) {
  const std::vector<std::string> chinese = {"English", "Chinese(Simplified)", "Chinese(Traditional)", "German"};
  // The table is asked first, then the entries. "ChineseTraditional" is in both and gives entry 2.
  // French fails at the table and takes the default, 3. German passes the table but has no entry,
  // so it gives 0 although the default is 3.
  const DeviceCase cases[] = {
      {"ChineseTraditional", chinese, 3, 2, "Chinese(Traditional)"},
      {"Chinese", chinese, 3, 1, "Chinese(Simplified)"},
      {"ChineseSimplified", chinese, 3, 1, "Chinese(Simplified)"},
      {"French", chinese, 3, 3, "English"},   // the table has no French: the default (Japanese, not in the table)
      {"German", chinese, 3, 0, "English"},   // the table has German, no entry lists it: the first entry
      {"ChineseTraditional", {"English"}, 0, 0, "English"},
  };
  for (const DeviceCase& c : cases) {
    // Each row needs a start without a stored choice; the language stored by the row before would
    // otherwise win over the device's.
    engine::testing::Driver fresh;
    FillTable(c.table);
    // Set before the install, since the device's language is consulted while the document
    // initializes.
    engine::HeadlessDevice::current().systemLanguage = c.system;
    // Works on the exact spelling in the shipped text, spacing included; if that changed, nothing
    // would be replaced and the default would stay 0.
    auto* languages = InstallLanguages(Replaced(ShippedLanguages(), "\"defaultIndex\": 0", "\"defaultIndex\": " + std::to_string(c.defaultIndex)));
    ASSERT_TRUE(languages);
    EXPECT_EQ(languages->languages.index, c.expected) << c.system;
    EXPECT_EQ(PlayerPrefs::GetInt("SETTING.LANGUAGE", -9), c.expected) << c.system << ": stored";
    EXPECT_EQ(LocalizationTable::instance().currentLanguage(), c.language) << c.system;
    fresh.ClearLogs();
  }
  engine::testing::Driver fresh;
  FillTable(chinese);
  engine::HeadlessDevice::current().systemLanguage = "ChineseTraditional";
  InstallLanguages(ShippedLanguages());
  // The index logged is that of the matching entry, not the document's own default of 0.
  EXPECT_TRUE(toolkittest::HasLog(fresh, "systemLanguage: ChineseTraditional, validLanguage: Chinese(Traditional),defaultIndex:2"));
}

TEST_F(GameplaySettings, AStoredChoiceWinsOverTheDeviceAndWrapsIntoTheList) {
  // Stored before the install, which reads it. 7 modulo 5 is 2, the traditional Chinese entry,
  // while the device's Japanese would have given 3.
  PlayerPrefs::SetInt("SETTING.LANGUAGE", 7);
  engine::HeadlessDevice::current().systemLanguage = "Japanese";
  auto* languages = InstallLanguages(ShippedLanguages());
  ASSERT_TRUE(languages);
  EXPECT_EQ(languages->languages.index, 2) << "7 of 5";
  EXPECT_EQ(LocalizationTable::instance().currentLanguage(), "Chinese(Traditional)");
  EXPECT_EQ(languages->GetlanguageIndex("Korean"), 4);
  d.ClearLogs();
  EXPECT_EQ(languages->GetlanguageIndex("Klingon"), -1);
  EXPECT_EQ(languages->GetLanguage("Klingon"), nullptr);
  d.ClearLogs();

  // A chosen language the table lacks is logged and leaves the table's language.
  engine::testing::Driver fresh;
  // The new driver starts from a fresh state, so the table and the stored index are both set again
  // before the install.
  FillTable({"English"});
  PlayerPrefs::SetInt("SETTING.LANGUAGE", 3);
  InstallLanguages(ShippedLanguages());
  EXPECT_TRUE(toolkittest::HasLog(fresh, "SETTING.LANGUAGE:Japanese Not Found"));
  EXPECT_EQ(LocalizationTable::instance().currentLanguage(), "English");
  fresh.ClearLogs();
}

TEST_F(GameplaySettings, LanguageButtonsComeFromTheEnabledEntriesAndSwitchTheTable) {
  // The shipped document lists one enabled language: one button.
  InstallLanguages(ShippedLanguages());
  InstallOptions();
  OpenPanel();
  ASSERT_TRUE(Click("LanguageTab"));
  ASSERT_TRUE(UIProbe::Read(At("Languages")).active);
  // The tray's buttons are counted only after a frame in which they can be made.
  d.Step();
  engine::Transform* tray = UIProbe::Find(At("Languages/Tray"))->transform();
  ASSERT_EQ(tray->childCount(), 1);
  EXPECT_EQ(UIProbe::Read(At("Languages/Tray/English/Text")).text, "English");
  EXPECT_EQ(Part<engine::Image>("Languages/Tray/English")->color, SettingLanguages::instance()->languages.turnOnColor);
}

TEST_F(GameplaySettings, ALanguageButtonSwitchesAndStoresTheLanguageOrLeavesAMissingOne) {
  // Enabling every entry in the text gives the tray five buttons in place of one.
  auto* languages = InstallLanguages(Replaced(ShippedLanguages(), "\"enable\": false", "\"enable\": true"));
  ASSERT_TRUE(languages);
  InstallOptions();
  OpenPanel();
  ASSERT_TRUE(Click("LanguageTab"));
  d.Step();
  ASSERT_EQ(UIProbe::Find(At("Languages/Tray"))->transform()->childCount(), 5);
  const engine::Color on = languages->languages.turnOnColor, off = languages->languages.turnOffColor;
  ASSERT_TRUE(Click("Languages/Tray/Japanese"));
  EXPECT_EQ(LocalizationTable::instance().currentLanguage(), "Japanese");
  EXPECT_EQ(PlayerPrefs::GetInt("SETTING.LANGUAGE", -9), 3);
  EXPECT_EQ(Part<engine::Image>("Languages/Tray/Japanese")->color, on);
  EXPECT_EQ(Part<engine::Image>("Languages/Tray/English")->color, off);
  EXPECT_EQ(Part<engine::Text>("Gameplay/Server/Value")->text, "Option_Server_Nearest@Japanese") << "the hidden tab too";

  // Korean has an entry but no place in the table. The choice is still stored as 4 and its button
  // lit, so the stored index and the table's language differ from here on.
  ASSERT_TRUE(Click("Languages/Tray/Korean"));
  EXPECT_TRUE(toolkittest::HasLog(d, "not setup language yet"));
  EXPECT_EQ(LocalizationTable::instance().currentLanguage(), "Japanese");
  EXPECT_EQ(PlayerPrefs::GetInt("SETTING.LANGUAGE", -9), 4);
  EXPECT_EQ(Part<engine::Image>("Languages/Tray/Japanese")->color, off);
  EXPECT_EQ(Part<engine::Image>("Languages/Tray/Korean")->color, on);
}

TEST_F(GameplaySettings, TabsShowOneContentMoveTheIndicatorAndStartAgainAtTheDefault) {
  InstallLanguages(ShippedLanguages());
  InstallOptions();
  OpenPanel();
  d.Step();
  auto* gameplayLabel = Part<engine::Text>("GameplayTab/Label");
  auto* languageLabel = Part<engine::Text>("LanguageTab/Label");
  ASSERT_TRUE(gameplayLabel && languageLabel);
  EXPECT_TRUE(UIProbe::Read(At("Gameplay")).active);
  EXPECT_FALSE(UIProbe::Read(At("Languages")).active);
  EXPECT_TRUE(UIProbe::Find(At("GameplayTab/Label/Indicator"))) << "placed under the default tab's label";
  // The default tab's label is the reference for the selected colour, so no colour value is
  // written into the test.
  const engine::Color onColor = gameplayLabel->color;

  ASSERT_TRUE(Click("LanguageTab"));
  EXPECT_FALSE(UIProbe::Read(At("Gameplay")).active);
  EXPECT_TRUE(UIProbe::Read(At("Languages")).active);
  EXPECT_EQ(languageLabel->color, onColor);
  EXPECT_NE(gameplayLabel->color, onColor);
  // The indicator is looked up by its path under the new label, which holds only if it was moved
  // to that parent.
  auto* indicator = UIProbe::Find(At("LanguageTab/Label/Indicator"));
  ASSERT_TRUE(indicator) << "moved at once";
  const auto* rect = indicator->GetComponent<engine::RectTransform>();
  EXPECT_EQ(rect->anchoredPosition.x, 0);
  EXPECT_EQ(rect->sizeDelta.x, 180) << "the label's width";

  // Closed and opened again: the default tab.
  Toggle();
  // The first toggle closed the panel with the languages showing; this one opens it, so a tab
  // remembered from before would be seen below.
  Toggle();
  d.Step();
  ASSERT_TRUE(UIProbe::Read("Settings/SettingPanel").active);
  EXPECT_TRUE(UIProbe::Read(At("Gameplay")).active);
  EXPECT_FALSE(UIProbe::Read(At("Languages")).active);
}

}  // namespace
}  // namespace gameplayoptionstest
