// The earlier lobby's panels of data/ui/PrototypeLobbyPanels.prefab: the password box's rules,
// the options box that puts its toggles back on cancel, the mode and map items, and the
// three panel levels.

#include <gtest/gtest.h>

#include "engine/testing/driver.h"
#include "lobby_test_support.h"
#include "ui/lobby/prototype_lobby_panels.h"
#include "ui/toolkit/probe.h"
#include "ui/lobby/install.h"

namespace prototypelobbytest {
namespace {

using Korvane::UI::PanelLevelManager;
using Korvane::UI::PanellevelMode;
using Korvane::UI::PVPCreateRoomOptionUI;
using Korvane::UI::PVPCreateRoomPasswordUI;
using Korvane::UI::UIProbe;

// The helpers below put this in front of each path, so the tests name objects relative to the
// prefab's root. Code that calls UIProbe::Find itself has to add it.
constexpr const char* kRoot = "PrototypeLobbyPanels/";

// Null comes back both when no object is at the path and when the object lacks the component. A
// test that wants a failed check instead of a null dereference asserts on the result first.
template <class T>
T* At(const std::string& path) {
  auto* object = UIProbe::Find(kRoot + path);
  return object ? object->GetComponent<T>() : nullptr;
}
Korvane::UI::UIProbeReading Read(const std::string& path) { return UIProbe::Read(kRoot + path); }
// False stands for a missing button as well as for a click that was not taken, so
// ASSERT_TRUE(Press(...)) checks the path and the click together.
bool Press(const std::string& path) {
  auto* button = At<engine::Button>(path);
  return button && button->Click();
}

// The driver is a member, so it exists before SetUp loads anything and outlives each test's body.
// Each test gets freshly loaded panels, and no toggle or password carries over.
class PrototypeLobby : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lobby's component types are registered before the prefabs that use them are loaded.
    Korvane::ui::lobby::RegisterTypes();
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/CommonMessageManager.prefab"));
    ASSERT_TRUE(lobbytest::LoadTemplate("ui/PrototypeLobbyPanels.prefab"));
    d.Step();
  }
  engine::testing::Driver d;
};

TEST_F(PrototypeLobby, PasswordsOfFourLettersOrDigitsPassAndTheFirstBrokenRuleIsShown) {
  struct Case {
    const char* typed;
    const char* problem;
  };
  // Each row breaks the rule whose message it expects, and the order of the rules shows in "a_b":
  // it is too short and has an underscore, and the characters win. "ab_cd" and "pässe" are long
  // enough, so only their characters can refuse them; ä does not count as a letter here.
  const Case cases[] = {
      {"", "Password is Empty"},
      {"abc", "Password Length not enough"},
      {"ab_cd", "Password contains special characters"},
      {"a_b", "Password contains special characters"},  // the characters before the length
      {"pässe", "Password contains special characters"},
      {"abcd", ""},
      {"A1b2", ""},
      {"1234", ""},
  };
  auto* box = At<PVPCreateRoomPasswordUI>("RoomOptions/PasswordBox");
  ASSERT_NE(box, nullptr);
  std::vector<std::string> accepted;
  box->Setup([&](const std::string& password) { accepted.push_back(password); }, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // An accepted password closes the box, so it has to be opened again for the next row; after a
    // refusal it is still open.
    box->Enable();
    At<engine::InputField>("RoomOptions/PasswordBox/Content/Input")->text = c.typed;
    ASSERT_TRUE(Press("RoomOptions/PasswordBox/Content/PasswordButton"));
    EXPECT_EQ(Read("RoomOptions/PasswordBox/Content/Input").text, "") << "the typed text never stays";
    if (*c.problem) {
      EXPECT_EQ(Read("RoomOptions/PasswordBox/Content/Message").text, c.problem);
      EXPECT_TRUE(Read("RoomOptions/PasswordBox/Content").active) << "a refused password keeps the box";
      // The refused rows stand before the accepted ones, so the list is still empty here. The
      // second half of the condition keeps the check valid if the rows are reordered.
      EXPECT_TRUE(accepted.empty() || accepted.back() != c.typed);
    } else {
      ASSERT_FALSE(accepted.empty());
      EXPECT_EQ(accepted.back(), c.typed);
      EXPECT_FALSE(Read("RoomOptions/PasswordBox/Content").active);
    }
  }
  // Three of the eight rows expect no problem, and each must have reached the callback exactly
  // once.
  EXPECT_EQ(accepted.size(), 3u);
}

TEST_F(PrototypeLobby, CancellingTheOptionsPutsBothTogglesBack) {
  auto* options = At<PVPCreateRoomOptionUI>("RoomOptions");
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(Read("RoomOptions/OptionBox").active) << "hidden until asked";
  auto* friendOnly = At<engine::Toggle>("RoomOptions/OptionBox/FriendOnlyToggle");
  auto* password = At<engine::Toggle>("RoomOptions/OptionBox/PasswordToggle");
  // Both toggles are off at this point, and that is the state a cancel has to restore: one click
  // each turns them on, and CancelButton must turn both off again.
  options->Enable();
  EXPECT_TRUE(Read("RoomOptions/OptionBox").active);

  // The password toggle opens the box; a password given there shows as stars.
  ASSERT_TRUE(friendOnly->Click());
  ASSERT_TRUE(password->Click());
  EXPECT_TRUE(Read("RoomOptions/PasswordBox/Content").active);
  // Five letters and digits, so the box accepts it and the display must show five stars, one for
  // each character.
  At<engine::InputField>("RoomOptions/PasswordBox/Content/Input")->text = "abc12";
  ASSERT_TRUE(Press("RoomOptions/PasswordBox/Content/PasswordButton"));
  EXPECT_EQ(options->roomPassword(), "abc12");
  EXPECT_EQ(Read("RoomOptions/OptionBox/PasswordDisplay").text, "*****");

  // One press has to undo everything since Enable: both toggles, the stored password and the stars
  // that stand for it.
  ASSERT_TRUE(Press("RoomOptions/OptionBox/CancelButton"));
  EXPECT_FALSE(friendOnly->isOn());
  EXPECT_FALSE(password->isOn());
  EXPECT_EQ(options->roomPassword(), "") << "switching the password off clears it";
  EXPECT_EQ(Read("RoomOptions/OptionBox/PasswordDisplay").text, "");
  EXPECT_FALSE(Read("RoomOptions/OptionBox").active);

  // Confirmed, the states stay; a later cancel goes back to them, not to the first ones.
  options->Enable();
  ASSERT_TRUE(friendOnly->Click());
  ASSERT_TRUE(Press("RoomOptions/OptionBox/ConfirmButton"));
  EXPECT_TRUE(friendOnly->isOn());
  options->Enable();
  // The toggle was confirmed as on, so this click turns it off and HideButton must bring it back
  // on. That shows both that hiding cancels and that the confirmed state is what a cancel
  // restores.
  ASSERT_TRUE(friendOnly->Click());
  ASSERT_TRUE(Press("RoomOptions/OptionBox/HideButton"));
  EXPECT_TRUE(friendOnly->isOn());

  // Hiding the password box without a password switches its toggle off again.
  options->Enable();
  // The password toggle has been off since the first cancel, so this click turns it on and opens
  // the box. The HideButton pressed next belongs to the password box, not to the options.
  ASSERT_TRUE(password->Click());
  ASSERT_TRUE(Press("RoomOptions/PasswordBox/Content/HideButton"));
  EXPECT_FALSE(password->isOn());
  EXPECT_FALSE(Read("RoomOptions/PasswordBox/Content").active);
}

TEST_F(PrototypeLobby, TheFirstModeIsChosenAtOnceTheFirstMapOnlyMarked) {
  auto* mode = At<Korvane::UI::PVPGameModeComponent>("ModeList/Mode");
  auto* map = At<Korvane::UI::PVPGameMapComponent>("ModeList/Map");
  ASSERT_TRUE(mode && map);
  std::vector<std::string> chosen;
  // The last argument makes the item the default. For a mode, Setup itself runs the callback, so
  // the list has its entry before anything is clicked.
  mode->Setup("mode_icon", "Free For All", [&](const std::string& name) { chosen.push_back("mode " + name); }, true);
  EXPECT_EQ(chosen, std::vector<std::string>{"mode Free For All"});
  EXPECT_TRUE(At<engine::Toggle>("ModeList/Mode")->isOn());
  map->Setup("map_icon", "Test Arena", [&](const std::string& name) { chosen.push_back("map " + name); }, true);
  EXPECT_EQ(chosen.size(), 1u) << "a default map is only marked";
  EXPECT_TRUE(At<engine::Toggle>("ModeList/Map")->isOn());
  EXPECT_FALSE(At<engine::Toggle>("ModeList/Mode")->isOn()) << "one of the group";
  EXPECT_EQ(Read("ModeList/Map/Name").text, "Test Arena") << "plain text without a localization";
  EXPECT_EQ(Read("ModeList/Map/Image").found, true);
  // Marking the map switched the mode off, so this is a real change and reports the mode. It
  // switches the map off in turn, which lets the next SetIsOn report the map.
  At<engine::Toggle>("ModeList/Mode")->SetIsOn(true);
  EXPECT_EQ(chosen.back(), "mode Free For All");
  At<engine::Toggle>("ModeList/Map")->SetIsOn(true);
  EXPECT_EQ(chosen.back(), "map Test Arena");
  // A map item without a callback says so when chosen.
  map->Setup("map_icon", "Test Arena", nullptr, false);
  map->OnClick();
  EXPECT_TRUE(toolkittest::HasLog(d, "donecallback is null"));
}

TEST_F(PrototypeLobby, PanelLevelsStepDownAndBackAndTheTopLevelHidesTheManager) {
  auto* levels = UIProbe::Find(std::string(kRoot) + "LobbyLevels");
  ASSERT_NE(levels, nullptr);
  levels->SetActive(true);
  auto* manager = levels->GetComponent<PanelLevelManager>();
  ASSERT_NE(manager, nullptr);
  // The names of the active panels are joined, so two levels shown together would read as
  // "RoomsRoom" and fail. Each comparison thus checks that exactly one level is visible.
  const auto shown = [] {
    std::string names;
    for (const char* name : {"Rooms", "Room", "Match"})
      if (Read(std::string("LobbyLevels/") + name).active) names += name;
    return names;
  };
  EXPECT_EQ(shown(), "Rooms") << "shown on the top level";
  manager->NextPanel();
  EXPECT_EQ(shown(), "Room");
  manager->NextPanel();
  EXPECT_EQ(shown(), "Match");
  // Match is the lowest level: a further step down leaves it shown and only writes a log line.
  // That line is matched with its spelling and double space, so a change to the manager's message
  // has to be made here too.
  manager->NextPanel();
  EXPECT_EQ(shown(), "Match");
  EXPECT_TRUE(toolkittest::HasLog(d, "Lowis not  down level"));
  // Two steps lead from Match over Room to Rooms. The third, from the top, leaves no current panel
  // and deactivates the manager's own object.
  manager->PreviousPanel();
  manager->PreviousPanel();
  EXPECT_EQ(shown(), "Rooms");
  manager->PreviousPanel();
  EXPECT_EQ(manager->currentPanelObj(), nullptr);
  EXPECT_FALSE(Read("LobbyLevels").active);
  // With no current panel left, another step back must end in a log line instead of using the null
  // panel.
  manager->PreviousPanel();
  EXPECT_TRUE(toolkittest::HasLog(d, "currentPanellevel is null!!"));
}

}  // namespace
}  // namespace prototypelobbytest
