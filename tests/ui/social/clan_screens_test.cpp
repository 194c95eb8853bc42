// The clan screens of data/ui on phones signed in to the real master with its clan module:
// a clan's life from its founding to a removal, the browser, the forms, the clan pages'
// buttons by role, the join requests, the notices and the emblem rule.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/session/korvane_clan_manager.h"
#include "engine/core/debug.h"
#include "engine/scene/scene_document.h"
#include "social_test_support.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/clan_screens.h"
#include "ui/toolkit/probe.h"

namespace clanscreenstest {
namespace {

using Korvane::ClanPosition;
using Korvane::ClanStatus;
using Korvane::ClanUserStatus;
using Korvane::PlayerClanInfo;
using Korvane::UI::ClanNoticeMode;
using Korvane::UI::SafeZoneClanNoticeManager;
using Korvane::UI::SafeZoneClanPanel;
using Korvane::UI::UIProbe;
using Phone = Korvane::Testing::ClientWorld;

constexpr const char* kPanel = "SafeZoneClanPanel/Panel/";
constexpr const char* kPage = "SafeZoneClanPanel/Panel/ClanPage/";
constexpr const char* kBrowser = "SafeZoneClanPanel/Panel/Browser/";
constexpr const char* kCreate = "SafeZoneClanPanel/Panel/Create/";

std::string At(const std::string& a, const std::string& b = "") { return a + b; }
std::string Notice(ClanNoticeMode mode) {
  static const char* names[] = {"ResginNotice", "JoinRequestSentNotice", "CreateConfirmatrion", "KickWarning",
                                "WaitingJoinClanApproval", "BeKickWarning", "ModifyClanDetail", "KickWarningLeader",
                                "QuitClanWarning", "JoinFailedNotice", "ChangeClanPositionNotice", "ClanServerNotice"};
  return std::string("SafeZoneClanPanel/Notices/") + names[static_cast<int>(mode)] + "/Content";
}

// Counts the clan pushes a phone hears.
struct PushCount : Korvane::IClientClanEventListener {
  int members = 0;
  int pendings = 0;
  void OnRefreshClanMembers(const std::vector<Korvane::ClanMemberProfile>&) override { ++members; }
  void OnRefreshPendingMembers(const std::vector<Korvane::ClanInviteeProfile>&) override { ++pendings; }
};

class ClanScreens : public ::testing::Test {
 protected:
  // A signed-in phone with the hub's dialogs and the clan panel of data/ui, the panel open.
  Phone& InHub(const std::string& name) {
    Phone& phone = f.NewClient();
    phone.Do([] { Korvane::NetworkEventListener::Initialize(); });
    EXPECT_TRUE(f.Connect(phone));
    EXPECT_TRUE(f.GuestLogin(phone, f.RegisterGuest(phone, name)).hadAccount);
    phone.Do([] {
      Korvane::UI::RegisterClanScreenTypes();
      ASSERT_TRUE(socialtest::LoadTemplate("ui/Dialogs.prefab"));
      ASSERT_TRUE(socialtest::LoadTemplate("ui/SafeZoneClanPanel.prefab"));
      Korvane::UI::MainMenuPanelManager::instance()->OpenSafeZoneClanPanel();
    });
    Settle();
    return phone;
  }
  void Settle() {
    for (int i = 0; i < 4; ++i) f.Pump([] { return true; });
  }
  static bool Shown(Phone& phone, std::string path) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    return phone.Get([&] { return UIProbe::Read(path).active; });
  }
  static std::string TextAt(Phone& phone, const std::string& path) {
    return phone.Get([&] { return UIProbe::Read(path).text; });
  }
  static void Type(Phone& phone, const std::string& path, const std::string& text) {
    phone.Do([&] {
      engine::GameObject* field = UIProbe::Find(path);
      ASSERT_NE(field, nullptr) << path;
      field->GetComponent<engine::InputField>()->text = text;
    });
  }
  // Whether the control there takes input.
  static bool Usable(Phone& phone, const std::string& path) {
    return phone.Get([&] {
      engine::GameObject* object = UIProbe::Find(path);
      auto* control = object ? object->GetComponent<engine::Selectable>() : nullptr;
      return control && engine::IsInteractable(*control);
    });
  }
  // A tap: false when the button is missing or takes no input.
  static bool Press(Phone& phone, const std::string& path) {
    return phone.Get([&] {
      engine::GameObject* object = UIProbe::Find(path);
      if (!object) return false;
      if (auto* button = object->GetComponent<engine::Button>()) return button->Click();
      if (auto* toggle = object->GetComponent<engine::Toggle>()) return toggle->Click();
      return false;
    });
  }
  static SafeZoneClanPanel* Panel() {
    return UIProbe::Find("SafeZoneClanPanel/Panel")->GetComponent<SafeZoneClanPanel>();
  }
  // The names on the browser's rows, in order.
  static std::vector<std::string> BrowserRows(Phone& phone) {
    return phone.Get([] {
      std::vector<std::string> names;
      for (int i = 0; UIProbe::Read(std::string(kBrowser) + "List/Content/" + std::to_string(i)).active; ++i)
        names.push_back(UIProbe::Read(std::string(kBrowser) + "List/Content/" + std::to_string(i) + "/Name").text);
      return names;
    });
  }
  // "name:position" of the clan page's rows, in order.
  static std::vector<std::string> PageRows(Phone& phone, const std::string& page = kPage) {
    return phone.Get([&] {
      std::vector<std::string> rows;
      for (int i = 0; UIProbe::Read(page + "List/Content/" + std::to_string(i)).active; ++i) {
        const std::string row = page + "List/Content/" + std::to_string(i) + "/";
        rows.push_back(UIProbe::Read(row + "Name").text + ":" + UIProbe::Read(row + "Position").text);
      }
      return rows;
    });
  }
  static std::string Row(int i, const std::string& child, const std::string& page = kPage) {
    return page + "List/Content/" + std::to_string(i) + "/" + child;
  }
  // Founds a clan through the creation page; true once the clan page shows it.
  bool Found(Phone& phone, const std::string& name, bool isPrivate) {
    if (!Press(phone, At(kPanel, "Tabs/Create"))) return false;
    Settle();
    Type(phone, At(kCreate, "Name"), name);
    Type(phone, At(kCreate, "Description"), "We hunt at night");
    if (isPrivate) Press(phone, At(kCreate, "Types/Private"));
    Press(phone, At(kCreate, "CreateButton"));
    Press(phone, Notice(ClanNoticeMode::CreateConfirmatrion) + "/Confirm");
    return f.Pump([&] { return Shown(phone, kPage) && TextAt(phone, At(kPage, "Name")) == name; });
  }
  // Reopens the panel: the status handler asks for the player's clan again.
  void Reopen(Phone& phone) {
    phone.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenSafeZoneClanPanel(); });
    phone.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenSafeZoneClanPanel(); });
    Settle();
  }

  Korvane::Testing::SessionFixture f;
};

TEST_F(ClanScreens, AClanIsFoundedJoinedAnsweredPromotedAndEmptiedOnScreen) {
  Phone& ann = InHub("Ann");
  Phone& bob = InHub("Bob");
  EXPECT_TRUE(Shown(ann, kBrowser)) << "the panel opens on the browser";

  // Ann founds a private clan: the confirmation names the price, and two confirmations send one
  // request (a second would be refused: she is in a clan by then).
  ASSERT_TRUE(Press(ann, At(kPanel, "Tabs/Create")));
  Settle();
  ASSERT_TRUE(Shown(ann, kCreate));
  Type(ann, At(kCreate, "Name"), "Wolf<b>Pack");
  Type(ann, At(kCreate, "Description"), "We hunt at night");
  ASSERT_TRUE(Press(ann, At(kCreate, "Types/Private")));
  ASSERT_TRUE(Press(ann, At(kCreate, "CreateButton")));
  EXPECT_TRUE(Shown(ann, Notice(ClanNoticeMode::CreateConfirmatrion)));
  EXPECT_EQ(TextAt(ann, Notice(ClanNoticeMode::CreateConfirmatrion) + "/Message"), "100 G");
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::CreateConfirmatrion) + "/Confirm"));
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::CreateConfirmatrion) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, kPage) && PageRows(ann).size() == 1; }))
      << Shown(ann, kPage) << " rows " << PageRows(ann).size() << " error " << TextAt(ann, "Dialogs/ErrorDialog/Content/Text")
      << " name " << TextAt(ann, At(kPage, "Name"));
  Settle();
  EXPECT_FALSE(Shown(ann, "Dialogs/ErrorDialog/Content")) << TextAt(ann, "Dialogs/ErrorDialog/Content/Text");
  EXPECT_FALSE(Shown(ann, Notice(ClanNoticeMode::CreateConfirmatrion)));
  EXPECT_NE(TextAt(ann, At(kPage, "Name")), "Wolf<b>Pack") << "a clan name's markup is escaped";
  EXPECT_TRUE(Shown(ann, At(kPage, "LeaderButtons")));
  EXPECT_FALSE(Shown(ann, At(kPage, "ManagerButtons")));
  EXPECT_TRUE(Shown(ann, At(kPage, "Resign")));
  EXPECT_FALSE(Shown(ann, At(kPage, "Join")));
  EXPECT_EQ(TextAt(ann, At(kPage, "Members")), "1/30");
  EXPECT_EQ(PageRows(ann), (std::vector<std::string>{"Ann:Leader"}));
  EXPECT_FALSE(Shown(ann, Row(0, "Kick"))) << "no kick on the leader's own row";
  EXPECT_FALSE(Usable(ann, At(kPanel, "Tabs/Create")))
      << "no founding while in a clan";
  const std::string clanName = ann.Get([] { return Panel()->playerClanPanel->GetComponent<Korvane::UI::SafeZonePlayerClanUI>()->clanInfo->clanname; });
  EXPECT_EQ(clanName, "Wolf<b>Pack");

  // Bob's browser, opened again, lists the clan once; its row opens the clan's page with join.
  Reopen(bob);
  ASSERT_TRUE(f.Pump([&] { return BrowserRows(bob).size() == 1; }));
  EXPECT_EQ(bob.Get([] { return UIProbe::Read(std::string(kBrowser) + "List/Content/0/Members").text; }), "1/30");
  ASSERT_TRUE(Press(bob, At(kBrowser, "List/Content/0")));
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, kPage); }));
  EXPECT_TRUE(Shown(bob, At(kPage, "Join")));
  EXPECT_FALSE(Shown(bob, At(kPage, "Cancel")));
  EXPECT_FALSE(Shown(bob, At(kPage, "Resign")));
  EXPECT_FALSE(Shown(bob, At(kPage, "LeaderButtons")));

  // Bob asks to join: notice 1, and cancel takes join's place.
  ASSERT_TRUE(Press(bob, At(kPage, "Join")));
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, Notice(ClanNoticeMode::JoinRequestSentNotice)); }));
  EXPECT_TRUE(Shown(bob, At(kPage, "Cancel")));
  EXPECT_FALSE(Shown(bob, At(kPage, "Join")));
  ASSERT_TRUE(Press(bob, Notice(ClanNoticeMode::JoinRequestSentNotice) + "/Confirm"));
  EXPECT_FALSE(Shown(bob, Notice(ClanNoticeMode::JoinRequestSentNotice)));

  // Ann's page learns of the applicant; the applicants button opens the join requests.
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Members")));
  ASSERT_TRUE(f.Pump([&] {
    return ann.Get([] {
      auto* page = Panel()->playerClanPanel->GetComponent<Korvane::UI::SafeZonePlayerClanUI>();
      return page->clanInfo && page->clanInfo->pendingClanMembers.size() == 1;
    });
  }));
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Applicants")));
  const std::string requests = At(kPanel, "JoinRequests/");
  ASSERT_TRUE(Shown(ann, requests));
  EXPECT_EQ(TextAt(ann, requests + "List/Content/0/Name"), "Bob");
  EXPECT_EQ(TextAt(ann, requests + "Members"), "1/30") << "the capacity is the panel's, not level x 40";

  // Accepting the last applicant empties the list and returns to the clan page; both pages list Bob.
  ASSERT_TRUE(Press(ann, requests + "List/Content/0/Accept"));
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, kPage) && PageRows(ann).size() == 2 && PageRows(bob).size() == 2; }));
  EXPECT_EQ(PageRows(ann), (std::vector<std::string>{"Ann:Leader", "Bob:Member"}));
  EXPECT_EQ(PageRows(bob), (std::vector<std::string>{"Ann:Leader", "Bob:Member"}));
  EXPECT_TRUE(Shown(ann, Row(1, "Kick")));
  EXPECT_FALSE(Shown(bob, Row(1, "Kick"))) << "a member kicks nobody";
  EXPECT_FALSE(Shown(bob, Row(0, "Kick")));

  // The leader tab: promote on the member, nothing on the leader; promoting sends Manager.
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Positions")));
  EXPECT_FALSE(Shown(ann, Row(1, "Kick")));
  EXPECT_TRUE(Shown(ann, Row(1, "Promote")));
  EXPECT_FALSE(Shown(ann, Row(1, "Demote")));
  for (const char* button : {"Kick", "Promote", "Demote"}) EXPECT_FALSE(Shown(ann, Row(0, button))) << button;
  ASSERT_TRUE(Press(ann, Row(1, "Promote")));
  ASSERT_TRUE(Shown(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice)));
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return PageRows(bob) == std::vector<std::string>{"Ann:Leader", "Bob:Manager"}; }));
  EXPECT_FALSE(Shown(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice)));
  // A manager sees the manager group and no kick or promotion on the rows.
  Reopen(bob);
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, kPage) || (Press(bob, At(kBrowser, "List/Content/0")), false); }));
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, At(kPage, "ManagerButtons")); }));
  for (int row : {0, 1})
    for (const char* button : {"Kick", "Promote", "Demote"}) EXPECT_FALSE(Shown(bob, Row(row, button))) << row << button;
  EXPECT_FALSE(Usable(bob, At(kPanel, "Tabs/Create")))
      << "the status handler put Bob in a clan";

  // Demoting the manager sends Member.
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, Row(1, "Demote")); }));
  ASSERT_TRUE(Press(ann, Row(1, "Demote")));
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return PageRows(ann) == std::vector<std::string>{"Ann:Leader", "Bob:Member"}; }));

  // Kicking: notice 3 names Bob; Bob hears the removal in notice 5.
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Positions")));
  ASSERT_TRUE(Shown(ann, Row(1, "Kick")));
  ASSERT_TRUE(Press(ann, Row(1, "Kick")));
  EXPECT_EQ(TextAt(ann, Notice(ClanNoticeMode::KickWarning) + "/Message"), "Bob");
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::KickWarning) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, Notice(ClanNoticeMode::BeKickWarning)); }));
  ASSERT_TRUE(f.Pump([&] { return PageRows(ann) == std::vector<std::string>{"Ann:Leader"}; }));
  EXPECT_FALSE(Shown(ann, Notice(ClanNoticeMode::KickWarning)));
  ASSERT_TRUE(Press(bob, Notice(ClanNoticeMode::BeKickWarning) + "/Confirm"));
  EXPECT_FALSE(Shown(bob, Notice(ClanNoticeMode::BeKickWarning)));
  Reopen(bob);
  ASSERT_TRUE(f.Pump([&] { return bob.Get([] { return Panel()->userStatus() == ClanUserStatus::NotInClan; }); }));
  EXPECT_TRUE(Usable(bob, At(kPanel, "Tabs/Create")))
      << "founding comes back out of a clan";
}

}  // namespace
}  // namespace clanscreenstest
