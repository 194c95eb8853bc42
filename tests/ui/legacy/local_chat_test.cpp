// The legacy local chat from its template: lines filed under their mode with its colour tag,
// the filter buttons of the chat box, the mode pop-up and the display's trim of the store.

#include <string>

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "ui/legacy/local_chat.h"

namespace localchattest {
namespace {

using Korvane::UI::UIProbe;

// Gives one false for three different misses: nothing at the path, an object without a Button, and
// a Button whose own Click returns false. The path is checked before the component, so a wrong
// path fails the caller's assertion and does not crash.
bool Click(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

// Drives the chat through its widgets (Say, Click) or straight through the store, then compares
// three things: the store's lists, the box's selected modes and the text on screen. The store and
// box pointers are set anew for each test by SetUp.
class LocalChat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolkittest::LoadTemplate("legacy/LegacyGameChat.prefab"));
    // The store's instance and the box are looked up only after these two frames have run.
    d.Steps(2);
    store = GameChatManager::instance();
    ASSERT_NE(store, nullptr);
    box = UIProbe::Find("LegacyGameChat/ChatBox")->GetComponent<GameChatHandler>();
  }
  // Submits a line as a player would: text into the input field, then the Submit button. The
  // assertion ends only this helper, not the test that called it, so a failed submit is reported
  // and the test goes on.
  void Say(const std::string& line) {
    UIProbe::Find("LegacyGameChat/ChatBox/Input")->GetComponent<engine::InputField>()->text = line;
    ASSERT_TRUE(Click("LegacyGameChat/ChatBox/Submit"));
  }
  // Tells whether a filter is selected by the active state of the "On" child under its button, so
  // it checks what is drawn and not selectGameChatList.
  bool On(const char* mode) { return UIProbe::Read(std::string("LegacyGameChat/ChatBox/Filters/") + mode + "/On").active; }

  engine::testing::Driver d;
  GameChatManager* store = nullptr;
  GameChatHandler* box = nullptr;
};

TEST_F(LocalChat, ALineIsFiledUnderTheInputModeAndEveryShownViewRedraws) {
  EXPECT_TRUE(On("ALL")) << "the box starts on every mode";
  EXPECT_EQ(UIProbe::Read("LegacyGameChat/ChatBox/Channel/Label").text, "Region");

  // The input mode comes from the pop-up, for the box and the view alike.
  ASSERT_TRUE(Click("LegacyGameChat/ChatBox/Channel"));
  EXPECT_TRUE(UIProbe::Read("LegacyGameChat/ChannelSelector").active);
  // Switching the toggle is only half of the choice; the new mode is checked after Confirm, which
  // also hides the pop-up.
  UIProbe::Find("LegacyGameChat/ChannelSelector/Team")->GetComponent<engine::Toggle>()->SetIsOn(true);
  ASSERT_TRUE(Click("LegacyGameChat/ChannelSelector/Confirm"));
  EXPECT_FALSE(UIProbe::Read("LegacyGameChat/ChannelSelector").active);
  EXPECT_EQ(box->currentInputChatmode, GameChatMode::Team);
  EXPECT_EQ(UIProbe::Read("LegacyGameChat/View/Channel/Label").text, "Team");

  Say("hi <b>all</b>");
  // A reference into the store, not a copy, so the size and text checks further down see what
  // later Say calls file.
  const auto& team = store->gameChatMessageDict.at(GameChatMode::Team);
  ASSERT_EQ(team.size(), 1u);
  // rfind with position 0 can match only at index 0, which makes it a starts-with test: colour
  // tag, mode label, then the text as typed up to the markup.
  EXPECT_EQ(team[0].message.rfind("<color=cyan>[隊伍]hi ", 0), 0u);
  EXPECT_EQ(team[0].message.find("<b>"), std::string::npos) << "a player's markup is escaped";
  // The closing tag has eight characters, hence size() - 8.
  EXPECT_EQ(team[0].message.substr(team[0].message.size() - 8), "</color>");
  EXPECT_EQ(UIProbe::Read("LegacyGameChat/ChatBox/Lines").text, team[0].message + "\n");
  EXPECT_EQ(UIProbe::Read("LegacyGameChat/View/Lines").text, team[0].message + "\n");
  EXPECT_TRUE(UIProbe::Find("LegacyGameChat/ChatBox/Input")->GetComponent<engine::InputField>()->text.empty());

  Say("");
  EXPECT_EQ(team.size(), 1u) << "an empty input files nothing";

  // A hidden view stays as it was.
  UIProbe::Find("LegacyGameChat/View")->SetActive(false);
  // The store now has two Team lines, while the hidden view must still show the first one alone.
  Say("second");
  EXPECT_EQ(UIProbe::Read("LegacyGameChat/View/Lines").text, team[0].message + "\n");
}

TEST_F(LocalChat, FilingUnderAllOrAnUnknownModeIsRefused) {
  // ALL selects what is shown and has no list of its own, so it cannot be filed under. The value
  // 42 matches no registered mode and is turned down with a different message.
  store->ReceiveMessageFormServer(GameChatMode::ALL, "x");
  EXPECT_TRUE(toolkittest::HasLog(d, "exception error: is not target GameChatMode"));
  store->ReceiveMessageFormServer(static_cast<GameChatMode>(42), "x");
  EXPECT_TRUE(toolkittest::HasLog(d, "targetList is null.may be find not register GameChat mode "));
  // Goes over every list, so a refused line that landed under some other mode would be caught too.
  for (const auto& [mode, lines] : store->gameChatMessageDict) EXPECT_TRUE(lines.empty());
}

TEST_F(LocalChat, FilterButtonsKeepOneModeAndTheLastMissingModeMeansAll) {
  // ALL is the only filter selected here. Clicking it would leave none, so the click is logged and
  // ignored.
  ASSERT_TRUE(Click("LegacyGameChat/ChatBox/Filters/ALL"));
  EXPECT_TRUE(toolkittest::HasLog(d, "At least have one fitter.will ingore request"));
  EXPECT_TRUE(On("ALL"));

  ASSERT_TRUE(Click("LegacyGameChat/ChatBox/Filters/World"));
  EXPECT_FALSE(On("ALL")) << "a single mode replaces ALL";
  EXPECT_EQ(box->selectGameChatList, (std::vector<GameChatMode>{GameChatMode::World}));
  // World plus these four makes five of the six single modes. They add up, whereas the first
  // single mode took the place of ALL.
  for (const char* mode : {"Team", "Clan", "Paivate", "Region"}) ASSERT_TRUE(Click(std::string("LegacyGameChat/ChatBox/Filters/") + mode));
  ASSERT_EQ(box->selectGameChatList.size(), 5u);

  // The sixth mode would complete the set, so the selection collapses to ALL alone and every
  // single button goes dark.
  ASSERT_TRUE(Click("LegacyGameChat/ChatBox/Filters/System"));
  EXPECT_EQ(box->selectGameChatList, (std::vector<GameChatMode>{GameChatMode::ALL}));
  EXPECT_TRUE(On("ALL"));
  for (const char* mode : {"World", "Team", "Clan", "Paivate", "Region", "System"}) EXPECT_FALSE(On(mode)) << mode;

  // Only the shown modes' lines, oldest first.
  ASSERT_TRUE(Click("LegacyGameChat/ChatBox/Filters/Clan"));
  // Clan has just replaced ALL, so this World line is stored but must not appear in the box.
  store->ReceiveMessageFormServer(GameChatMode::World, "w");
  store->ReceiveMessageFormServer(GameChatMode::Clan, "c1");
  store->ReceiveMessageFormServer(GameChatMode::Clan, "c2");
  EXPECT_EQ(UIProbe::Read("LegacyGameChat/ChatBox/Lines").text,
            "<color=fuchsia>[公會]c1</color>\n<color=fuchsia>[公會]c2</color>\n");
}

// The limit of 20 counts the lines of all shown modes together, so a new line in one mode can push
// out an old line of another.
TEST_F(LocalChat, TheTwentyFirstLineShownDropsTheOldestFromTheStore) {
  // Odd numbers go to World and even ones to Region: 1, 3 to 19 and 2, 4 to 20, ten lines each,
  // which just fills the display.
  for (int i = 1; i <= 20; ++i) store->ReceiveMessageFormServer(i % 2 ? GameChatMode::World : GameChatMode::Region, std::to_string(i));
  EXPECT_EQ(store->gameChatMessageDict.at(GameChatMode::World).size(), 10u);
  store->ReceiveMessageFormServer(GameChatMode::System, "21");
  const auto& world = store->gameChatMessageDict.at(GameChatMode::World);
  ASSERT_EQ(world.size(), 9u) << "line 1 left the store";
  EXPECT_EQ(world.front().message, "<color=orange>[世界]3</color>");
  const std::string shown = UIProbe::Read("LegacyGameChat/View/Lines").text;
  EXPECT_EQ(shown.rfind("<color=white>[地區]2</color>\n", 0), 0u);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 20);
}

}  // namespace
}  // namespace localchattest
