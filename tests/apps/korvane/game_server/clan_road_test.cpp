// A clan's life on the clan screens, between two phones of the game's own client code in the
// hub the master spawned, with the hub's menus made from the interface bundle as on a phone,
// and the real master program on loopback: Ann founds a private clan, Bob finds it in the
// browser and asks to join, Ann lets him in, promotes and demotes him and removes him, and
// Bob is told.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "road_fixture.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/clan_screens.h"
#include "ui/toolkit/probe.h"

namespace Vessik::MasterServer {
namespace clan_road_test {

using Korvane::Testing::RoadPlayer;
using Korvane::UI::ClanNoticeMode;
using Korvane::UI::UIProbe;

constexpr const char* kPage = "SafeZoneClanPanel/Panel/ClanPage/";
constexpr const char* kBrowser = "SafeZoneClanPanel/Panel/Browser/";

std::string Notice(const char* name) { return std::string("SafeZoneClanPanel/Notices/") + name + "/Content"; }
std::string Row(int i, const std::string& child, const std::string& page = kPage) {
  return page + "List/Content/" + std::to_string(i) + "/" + child;
}

class ClanRoadTest : public Testing::PhoneRoadTest {
 protected:
  // The hub's one panel manager opens the clan panel, as the clan manager's conversation does.
  void OpenClanPanel(RoadPlayer& phone) {
    phone.In([] { Korvane::UI::MainMenuPanelManager::instance()->OpenSafeZoneClanPanel(); });
    ASSERT_TRUE(Pump([&] { return Shown(phone, std::string(kBrowser)); }));
    Frames(3);
  }
  // A few frames of every phone, for the pages just shown to start.
  void Frames(int count) {
    int left = count;
    Pump([&] { return left-- <= 0; });
  }
  static bool Shown(RoadPlayer& phone, std::string path) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    return phone.In([&] { return UIProbe::Read(path).active; });
  }
  static std::string TextAt(RoadPlayer& phone, const std::string& path) {
    return phone.In([&] { return UIProbe::Read(path).text; });
  }
  static bool Press(RoadPlayer& phone, const std::string& path) {
    return phone.In([&] {
      engine::GameObject* object = UIProbe::Find(path);
      if (!object) return false;
      if (auto* button = object->GetComponent<engine::Button>()) return button->Click();
      if (auto* toggle = object->GetComponent<engine::Toggle>()) return toggle->Click();
      return false;
    });
  }
  static void Type(RoadPlayer& phone, const std::string& path, const std::string& text) {
    phone.In([&] { UIProbe::Find(path)->GetComponent<engine::InputField>()->text = text; });
  }
  static std::vector<std::string> Rows(RoadPlayer& phone, const std::string& list, const char* label) {
    return phone.In([&] {
      std::vector<std::string> rows;
      for (int i = 0; UIProbe::Read(list + "List/Content/" + std::to_string(i)).active; ++i)
        rows.push_back(UIProbe::Read(list + "List/Content/" + std::to_string(i) + "/" + label).text);
      return rows;
    });
  }
  static std::vector<std::string> Members(RoadPlayer& phone) {
    return phone.In([] {
      std::vector<std::string> rows;
      for (int i = 0; UIProbe::Read(std::string(kPage) + "List/Content/" + std::to_string(i)).active; ++i)
        rows.push_back(UIProbe::Read(Row(i, "Name")).text + ":" + UIProbe::Read(Row(i, "Position")).text);
      return rows;
    });
  }
};

TEST_F(ClanRoadTest, AClanIsFoundedJoinedAnsweredPromotedAndEmptiedBetweenTwoPhones) {
  const int port = StartMasterAndSpawner();
  RoadPlayer& ann = NewPhone();
  RoadPlayer& bob = NewPhone();
  if (HasFatalFailure()) return;
  SignInAsGuest(ann, "Ann", port);
  SignInAsGuest(bob, "Bob", port);
  if (HasFatalFailure()) return;
  EnterHubWithMenus(ann, "Ann");
  if (HasFatalFailure()) return;
  EnterHubWithMenus(bob, "Bob");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Logged("OnPlayerJoined: Ann")) << program.text;
  EXPECT_TRUE(Logged("OnPlayerJoined: Bob")) << program.text;
  OpenClanPanel(ann);
  if (HasFatalFailure()) return;

  // Ann founds a private clan (6001): the confirmation states the price, and the clan-info push
  // puts her on the clan page with the leader group.
  ASSERT_TRUE(Press(ann, "SafeZoneClanPanel/Panel/Tabs/Create"));
  ASSERT_TRUE(Pump([&] { return Shown(ann, "SafeZoneClanPanel/Panel/Create"); }));
  Frames(3);
  Type(ann, "SafeZoneClanPanel/Panel/Create/Name", "Wolves");
  Type(ann, "SafeZoneClanPanel/Panel/Create/Description", "We hunt at night");
  ASSERT_TRUE(Press(ann, "SafeZoneClanPanel/Panel/Create/Types/Private"));
  ASSERT_TRUE(Press(ann, "SafeZoneClanPanel/Panel/Create/CreateButton"));
  EXPECT_EQ(TextAt(ann, Notice("CreateConfirmatrion") + "/Message"), "100 G");
  ASSERT_TRUE(Press(ann, Notice("CreateConfirmatrion") + "/Confirm"));
  ASSERT_TRUE(Pump([&] { return Members(ann) == std::vector<std::string>{"Ann:Leader"}; })) << program.text;
  EXPECT_TRUE(Shown(ann, std::string(kPage) + "LeaderButtons"));

  // Bob browses (6002): the page lists the clan once; its row opens the page with join.
  OpenClanPanel(bob);
  ASSERT_TRUE(Pump([&] { return Rows(bob, kBrowser, "Name") == std::vector<std::string>{"Wolves"}; }));
  EXPECT_EQ(Rows(bob, kBrowser, "Members"), std::vector<std::string>{"1/30"});
  ASSERT_TRUE(Press(bob, std::string(kBrowser) + "List/Content/0"));
  ASSERT_TRUE(Pump([&] { return Shown(bob, kPage) && Shown(bob, std::string(kPage) + "Join"); }));

  // Bob asks to join (6000): notice 1, and cancel instead of join.
  ASSERT_TRUE(Press(bob, std::string(kPage) + "Join"));
  ASSERT_TRUE(Pump([&] { return Shown(bob, Notice("JoinRequestSentNotice")); }));
  EXPECT_TRUE(Shown(bob, std::string(kPage) + "Cancel"));
  EXPECT_FALSE(Shown(bob, std::string(kPage) + "Join"));

  // Ann's join requests list Bob; accepting him (6010) lists him on both pages (6015).
  ASSERT_TRUE(Press(ann, std::string(kPage) + "LeaderButtons/Members"));
  ASSERT_TRUE(Pump([&] {
    Press(ann, std::string(kPage) + "LeaderButtons/Applicants");
    return Shown(ann, "SafeZoneClanPanel/Panel/JoinRequests");
  }));
  const std::string requests = "SafeZoneClanPanel/Panel/JoinRequests/";
  ASSERT_TRUE(Pump([&] { return Rows(ann, requests, "Name") == std::vector<std::string>{"Bob"}; }));
  ASSERT_TRUE(Press(ann, requests + "List/Content/0/Accept"));
  const std::vector<std::string> both = {"Ann:Leader", "Bob:Member"};
  ASSERT_TRUE(Pump([&] { return Shown(ann, kPage) && Members(ann) == both && Members(bob) == both; })) << program.text;

  // Promoting carries Manager, demoting the manager Member (6022).
  ASSERT_TRUE(Press(ann, std::string(kPage) + "LeaderButtons/Positions"));
  ASSERT_TRUE(Press(ann, Row(1, "Promote")));
  ASSERT_TRUE(Press(ann, Notice("ChangeClanPositionNotice") + "/Confirm"));
  ASSERT_TRUE(Pump([&] { return Members(bob) == std::vector<std::string>{"Ann:Leader", "Bob:Manager"}; }));
  ASSERT_TRUE(Pump([&] { return Shown(ann, Row(1, "Demote")); }));
  ASSERT_TRUE(Press(ann, Row(1, "Demote")));
  ASSERT_TRUE(Press(ann, Notice("ChangeClanPositionNotice") + "/Confirm"));
  ASSERT_TRUE(Pump([&] { return Members(bob) == both; }));

  // Ann removes Bob (6014): notice 3 names him; Bob hears 6018 in notice 5.
  ASSERT_TRUE(Press(ann, std::string(kPage) + "LeaderButtons/Positions"));
  ASSERT_TRUE(Pump([&] { return Shown(ann, Row(1, "Kick")); }));
  ASSERT_TRUE(Press(ann, Row(1, "Kick")));
  EXPECT_EQ(TextAt(ann, Notice("KickWarning") + "/Message"), "Bob");
  ASSERT_TRUE(Press(ann, Notice("KickWarning") + "/Confirm"));
  ASSERT_TRUE(Pump([&] { return Shown(bob, Notice("BeKickWarning")); })) << program.text;
  ASSERT_TRUE(Pump([&] { return Members(ann) == std::vector<std::string>{"Ann:Leader"}; }));
}

}  // namespace clan_road_test
}  // namespace Vessik::MasterServer
