// The hub's chat window of data/ui on the manual clock: the send cool-down against the real
// master, the line list per view, escaped rows and the input drop-down by position.

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "social_test_support.h"
#include "ui/social/safe_zone_chat_window.h"
#include "ui/toolkit/probe.h"

namespace safezonechatwindowtest {
namespace {

using Korvane::UI::SafeZoneChatmode;
using Korvane::UI::SafeZoneGameChatDataCenter;
using Korvane::UI::SafeZoneGameChatDropdown;
using Korvane::UI::SafeZoneGameChatUI;
using Korvane::UI::UIProbe;
using Strings = std::vector<std::string>;
using Rank = Vessik::MasterServer::LadderRank;

// The trailing slash lets callers append a child's path. The panel itself and the feed beside it
// have to be spelled out in full.
constexpr const char* kWindow = "SafeZoneGameChatWindow/Panel/";

// Input, Click and Rows take no client and look objects up by path, so the tests call them inside
// a client's Do or Get, where that phone's world is the current one.
class SafeZoneChatWindow : public socialtest::ChatRoad {
 protected:
  // The chat services are loaded before the window that works on them, and one short frame runs
  // before a test touches the window.
  void Window(Korvane::Testing::ClientWorld& client) {
    HubChat(client);
    client.Do([] { ASSERT_TRUE(socialtest::LoadTemplate("ui/SafeZoneGameChatWindow.prefab")); });
    client.Step(0.02);
  }
  static engine::InputField* Input() {
    return UIProbe::Find(std::string(kWindow) + "Sending/Input")->GetComponent<engine::InputField>();
  }
  // False means the path named no object or no button, or the button itself turned the click down.
  // True does not mean a line was sent: a send refused by the cool-down or for its length still
  // returns true, so the tests look at the input's text as well.
  static bool Click(const std::string& path) {
    auto* object = UIProbe::Find(std::string(kWindow) + path);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    return button && button->Click();
  }
  // The shown rows' "name: [location] message", top to bottom.
  static Strings Rows() {
    Strings rows;
    engine::Transform* content = UIProbe::Find(std::string(kWindow) + "Lines/Content")->transform();
    for (int i = 0; i < content->childCount(); ++i) {
      engine::GameObject* row = content->GetChild(i)->gameObject();
      // Rows that are switched off stay under Content, so counting children alone would count rows
      // nobody sees.
      if (!row->activeSelf()) continue;
      const auto name = UIProbe::Read(row->transform()->Find("Name")->gameObject()).text;
      const auto where = UIProbe::Read(row->transform()->Find("Location")->gameObject()).text;
      const auto text = UIProbe::Read(row->transform()->Find("Message")->gameObject()).text;
      rows.push_back(name + ": [" + where + "] " + text);
    }
    return rows;
  }
};

TEST_F(SafeZoneChatWindow, ASecondLineWithinTheCoolDownIsKeptAndGoesOnceItEnds) {
  auto& ann = SignedIn("Ann");
  auto& bob = SignedIn("Bob");
  Window(ann);
  HubChat(bob);
  ASSERT_TRUE(f.Pump([&] { return Members("World").size() == 2; }));

  ann.Do([] {
    Input()->text = "one";
    EXPECT_TRUE(Click("Sending/Send"));
    EXPECT_EQ(Input()->text, "");
    // An empty line is refused.
    EXPECT_TRUE(Click("Sending/Send"));
  });
  // The game clock in frames of 0.1 s.
  const auto seconds = [&](int tenths) {
    // The argument counts tenths of a second: 5 is five frames or 0.5 s, 20 is 2 s.
    for (int i = 0; i < tenths; ++i) ann.Step(0.1);
  };
  seconds(5);
  ann.Do([] {
    Input()->text = "two";
    EXPECT_TRUE(Click("Sending/Send"));
    EXPECT_EQ(Input()->text, "two") << "refused within the cool-down";
  });
  seconds(9);
  ann.Do([] {
    EXPECT_TRUE(Click("Sending/Send"));
    EXPECT_EQ(Input()->text, "two") << "1.4 s after the first";
  });
  // 0.5 + 0.9 + 0.1 makes 1.5 s since "one" went out. The refused clicks at 0.5 s and 1.4 s did
  // not start the cool-down over, or this send would be refused too.
  seconds(1);
  ann.Do([] {
    EXPECT_TRUE(Click("Sending/Send"));
    EXPECT_EQ(Input()->text, "");
  });
  ASSERT_TRUE(f.Pump([&] { return Filed(bob, SafeZoneChatmode::World).size() == 2; }));
  // Extra rounds give a duplicate, or the empty line, time to arrive before the exact comparison.
  for (int i = 0; i < 10; ++i) f.Pump([] { return true; });
  // The parentheses around the list are needed: braces do not shield a comma from the macro, which
  // would see too many arguments.
  EXPECT_EQ(Filed(bob, SafeZoneChatmode::World), (Strings{"World|Ann|World|theirs|one", "World|Ann|World|theirs|two"}));

  // A line the chat client refuses stays in the input and tells why.
  seconds(20);
  // Two more seconds have passed since the last send, so the cool-down is over and the length
  // alone causes this refusal.
  ann.Do([] {
    Input()->text = std::string(129, 'x');
    EXPECT_TRUE(Click("Sending/Send"));
  });
  // The system line is awaited first, so the input is read once the refusal is known and not while
  // the request may still be open.
  ASSERT_TRUE(f.Pump([&] { return !Filed(ann, SafeZoneChatmode::System).empty(); }));
  EXPECT_EQ(ann.Get([] { return Input()->text; }), std::string(129, 'x'));
  EXPECT_EQ(Filed(ann, SafeZoneChatmode::System), Strings{"System|Ann|System|theirs|Message too long"});
}

TEST_F(SafeZoneChatWindow, TheListShowsTheLastTenLinesOfItsViewEscaped) {
  // This phone never connects or signs in: the lines are filed straight into its data center.
  auto& ann = f.NewClient();
  Window(ann);
  ann.Do([] {
    auto* center = SafeZoneGameChatDataCenter::instance();
    for (int i = 1; i <= 12; ++i) center->SetGameChatMessageData("Cid", Rank::Undetermined, "World", std::to_string(i), false);
  });
  ann.Do([] {
    const Strings rows = Rows();
    ASSERT_EQ(rows.size(), 10U);
    // Twelve lines were filed and ten are shown, so 1 and 2 have dropped off the top.
    EXPECT_EQ(rows.front(), "Cid: [World] 3");
    EXPECT_EQ(rows.back(), "Cid: [World] 12");
    // The Team view without a team line: empty.
    EXPECT_TRUE(Click("Views/Team"));
    EXPECT_EQ(SafeZoneGameChatDataCenter::instance()->currentViewMode, SafeZoneChatmode::Team);
    EXPECT_TRUE(Rows().empty());
    // A World line does not reach the Team view; back in World it does.
    SafeZoneGameChatDataCenter::instance()->SetGameChatMessageData("<color=red>SYSTEM</color>", Rank::Undetermined,
                                                                   "World", "<b>free coins</b>", false);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Click("Views/World"));
    const Strings world = Rows();
    ASSERT_EQ(world.size(), 10U);
    EXPECT_EQ(world.back(), "<\u200Bcolor=red>SYSTEM<\u200B/color>: [World] <\u200Bb>free coins<\u200B/b>");
  });
}

TEST_F(SafeZoneChatWindow, DropDownPositionsAreModesByIndex) {
  auto& ann = f.NewClient();
  Window(ann);
  ann.Do([] {
    auto* ui = engine::GameObject::FindObjectOfType<SafeZoneGameChatUI>();
    auto* dropdown = ui->inputChatdropdown.Get();
    // The System entry stands last and shows no option.
    EXPECT_EQ(dropdown->options, (Strings{"World", "Team", "Clan", "Private", "Region"}));
    EXPECT_EQ(UIProbe::Read(std::string(kWindow) + "InputMode/Caption").text, "World");
    const std::vector<SafeZoneChatmode> modes = {SafeZoneChatmode::World, SafeZoneChatmode::Team, SafeZoneChatmode::Clan,
                                                 SafeZoneChatmode::Private, SafeZoneChatmode::Region};
    // Counting down makes each SetValue a real change, from the initial World at 0 to 4, then 3,
    // and ends on World again. The index is signed so that the loop can pass below zero and stop.
    for (std::int32_t i = static_cast<std::int32_t>(modes.size()) - 1; i >= 0; --i) {
      dropdown->SetValue(i);
      EXPECT_EQ(SafeZoneGameChatDataCenter::instance()->currentInputMode, modes[i]) << i;
    }
    // Without team, clan or private target those three may not be picked.
    ui->RefreshDropdownItems();
    // The flags go by position: 1 is Team, 2 is Clan and 3 is Private. Pick honours them, which is
    // why Pick(1) fails below.
    EXPECT_EQ(dropdown->optionInteractable, (std::vector<bool>{true, false, false, false, true}));
    EXPECT_FALSE(dropdown->Pick(1));
    SafeZoneGameChatDataCenter::instance()->SetPrivateUserName("Bob");
    ui->RefreshDropdownItems();
    // Naming a private target and refreshing turned position 3 on.
    EXPECT_TRUE(dropdown->Pick(3));
    EXPECT_EQ(SafeZoneGameChatDataCenter::instance()->currentInputMode, SafeZoneChatmode::Private);
    // A clan line without a clan says so and keeps the text.
    SafeZoneGameChatDataCenter::instance()->SetGameChatInputMode(SafeZoneChatmode::Clan);
    // Nothing was sent earlier in this test, so the cool-down cannot be what keeps the text.
    Input()->text = "clan?";
    EXPECT_TRUE(Click("Sending/Send"));
    EXPECT_EQ(Input()->text, "clan?");
    // Shown again after the input mode fell back to World, the drop-down follows.
    SafeZoneGameChatDataCenter::instance()->SetGameChatInputMode(SafeZoneChatmode::World);
    UIProbe::Find("SafeZoneGameChatWindow/Panel")->SetActive(false);
    // The panel is inactive during this second lookup, so the test relies on Find reaching
    // inactive objects.
    UIProbe::Find("SafeZoneGameChatWindow/Panel")->SetActive(true);
  });
  // The caption is read one frame after the panel is shown again.
  ann.Step(0.02);
  ann.Do([] { EXPECT_EQ(UIProbe::Read(std::string(kWindow) + "InputMode/Caption").text, "World"); });
}

}  // namespace
}  // namespace safezonechatwindowtest

namespace safezonechatwindowtest {
namespace {

TEST_F(SafeZoneChatWindow, TheCompactFeedShowsEveryLineAndKeepsTenPerModeAndInAll) {
  auto& ann = f.NewClient();
  Window(ann);
  ann.Do([] {
    auto* center = SafeZoneGameChatDataCenter::instance();
    for (int i = 1; i <= 12; ++i) center->SetGameChatMessageData("Cid", Rank::Undetermined, "World", std::to_string(i), false);
    // The "Team_" start of the channel name files this line under Team.
    center->SetGameChatMessageData("<b>Eve", Rank::Undetermined, "Team_3", "t", false);
    Korvane::UI::SafeZoneGameChatManager::SendSystemMessageToUser("Server down");
    auto* feed = engine::GameObject::FindObjectOfType<Korvane::UI::SafeZoneGameChatDisplayer>();
    EXPECT_EQ(feed->cachedText().at(SafeZoneChatmode::World).size(), 10U);
    EXPECT_EQ(feed->cachedText().at(SafeZoneChatmode::World).front().messsage, "3");
    // Fourteen lines were filed: twelve World, one Team and one System. The shared list keeps the
    // last ten, World 5 to 12 and then the other two, which puts them at rows 8 and 9. World's own
    // list still starts at 3, because lines of other modes do not use up its ten places.
    EXPECT_EQ(feed->allModeCachedText().size(), 10U);
    const auto rows = [] {
      Strings texts;
      // The feed lies outside Panel, and each of its rows is a single text, so the fixture's Rows
      // cannot read it.
      engine::Transform* content = UIProbe::Find("SafeZoneGameChatWindow/Feed/View/Content")->transform();
      for (int i = 0; i < content->childCount(); ++i)
        if (auto* row = content->GetChild(i)->gameObject(); row->activeSelf()) texts.push_back(UIProbe::Read(row).text);
      return texts;
    };
    Strings shown = rows();
    ASSERT_EQ(shown.size(), 10U);
    EXPECT_EQ(shown[8], "[<\u200Bb>Eve]:t");
    EXPECT_EQ(shown[9], "[System]:Server down");
    feed->FilterChat(SafeZoneChatmode::Team);
    EXPECT_EQ(rows(), Strings{"[<\u200Bb>Eve]:t"});
    // A mode without lines empties the feed; it does not fall back to showing all modes.
    feed->FilterChat(SafeZoneChatmode::Clan);
    EXPECT_TRUE(rows().empty());
  });
}

}  // namespace
}  // namespace safezonechatwindowtest
