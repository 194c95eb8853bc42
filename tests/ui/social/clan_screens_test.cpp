// The clan screens of data/ui on phones signed in to the real master with its clan module:
// a clan's life from its founding to a removal, the browser, the forms, the clan pages'
// buttons by role, the join requests, the notices and the emblem rule.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/session/korvane_clan_manager.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/scene/scene_document.h"
#include "../toolkit/toolkit_test_support.h"
#include "social_test_support.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/clan_screens.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/probe.h"
#include "ui/social/install.h"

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

// These prefixes end in a slash so that At() can add a child's name. Shown() accepts them as they
// are because it drops the slash; a direct UIProbe::Find of the page itself needs it cut off
// first.
constexpr const char* kPanel = "SafeZoneClanPanel/Panel/";
constexpr const char* kPage = "SafeZoneClanPanel/Panel/ClanPage/";
constexpr const char* kBrowser = "SafeZoneClanPanel/Panel/Browser/";
constexpr const char* kCreate = "SafeZoneClanPanel/Panel/Create/";

// Turns the prefix into a std::string, because two C strings cannot be joined with a plus sign.
std::string At(const std::string& a, const std::string& b = "") { return a + b; }
// The mode's number is the index into the names, so the array has to keep the order of the enum: 3
// picks "KickWarning", 5 picks "BeKickWarning". A new mode needs its name at the same position.
// The spellings are object names in the prefab and must match it. The path ends at Content, whose
// active state tells whether the notice is open.
std::string Notice(ClanNoticeMode mode) {
  static const char* names[] = {"ResginNotice", "JoinRequestSentNotice", "CreateConfirmatrion", "KickWarning",
                                "WaitingJoinClanApproval", "BeKickWarning", "ModifyClanDetail", "KickWarningLeader",
                                "QuitClanWarning", "JoinFailedNotice", "ChangeClanPositionNotice", "ClanServerNotice"};
  return std::string("SafeZoneClanPanel/Notices/") + names[static_cast<int>(mode)] + "/Content";
}

// Counts the clan pushes a phone hears.
struct PushCount : Korvane::IClientClanEventListener {
  // Counts up and is not reset, so a test notes the value before an action and compares the
  // difference afterwards.
  int members = 0;
  int pendings = 0;
  void OnRefreshClanMembers(const std::vector<Korvane::ClanMemberProfile>&) override { ++members; }
  void OnRefreshPendingMembers(const std::vector<Korvane::ClanInviteeProfile>&) override { ++pendings; }
};

// Looks in the world of the phone whose Do or Get is running, so it has to be called from inside
// such a block.
SafeZoneClanPanel* ClanPanel() { return UIProbe::Find("SafeZoneClanPanel/Panel")->GetComponent<SafeZoneClanPanel>(); }

// A test gets its phones from InHub(), acts with Type() and Press(), and waits with f.Pump() until
// the master's answers show on screen. The reading helpers return plain values instead of
// asserting, so they can be used both in checks and as pump conditions.
class ClanScreens : public ::testing::Test {
 protected:
  // A signed-in phone with the hub's dialogs and the clan panel of data/ui, the panel open.
  Phone& InHub(const std::string& name) {
    Phone& phone = f.NewClient();
    // Set up before connecting, so the listener is there when the first traffic arrives.
    phone.Do([] { Korvane::NetworkEventListener::Initialize(); });
    EXPECT_TRUE(f.Connect(phone));
    EXPECT_TRUE(f.GuestLogin(phone, f.RegisterGuest(phone, name)).hadAccount);
    phone.Do([] {
      // The component types are registered before the prefabs that use them are loaded.
      Korvane::ui::social::RegisterTypes();
      ASSERT_TRUE(socialtest::LoadTemplate("ui/Dialogs.prefab"));
      ASSERT_TRUE(socialtest::LoadTemplate("ui/SafeZoneClanPanel.prefab"));
      Korvane::UI::MainMenuPanelManager::instance()->OpenSafeZoneClanPanel();
    });
    Settle();
    return phone;
  }
  // The condition holds at once, so this waits for nothing in particular. It serves where there is
  // no single state to wait for, such as giving an unwanted second answer time to turn up before a
  // test checks that there is none.
  void Settle() {
    for (int i = 0; i < 10; ++i) f.Pump([] { return true; });
  }
  static bool Shown(Phone& phone, std::string path) {
    // The path is taken by value so that the page prefixes, which end in a slash, can be passed in
    // and shortened here.
    if (!path.empty() && path.back() == '/') path.pop_back();
    return phone.Get([&] { return UIProbe::Read(path).active; });
  }
  static std::string TextAt(Phone& phone, const std::string& path) {
    return phone.Get([&] { return UIProbe::Read(path).text; });
  }
  // Sets the field's text directly; no keys are played. A missing field fails the test, but the
  // assertion leaves just the inner block, so the test's own code goes on.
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
      // A missing object and one without a Selectable both count as not usable.
      auto* control = object ? object->GetComponent<engine::Selectable>() : nullptr;
      return control && engine::IsInteractable(*control);
    });
  }
  // A tap: false when the button is missing or takes no input.
  static bool Press(Phone& phone, const std::string& path) {
    return phone.Get([&] {
      engine::GameObject* object = UIProbe::Find(path);
      if (!object) return false;
      // Tries a Button first and then a Toggle, so tabs, rows, type toggles and plain buttons go
      // through one helper. It returns right after the click; what the master answers has to be
      // waited for by the caller.
      if (auto* button = object->GetComponent<engine::Button>()) return button->Click();
      if (auto* toggle = object->GetComponent<engine::Toggle>()) return toggle->Click();
      return false;
    });
  }
  // The names on the browser's rows, in order.
  static std::vector<std::string> BrowserRows(Phone& phone) {
    return phone.Get([] {
      std::vector<std::string> names;
      // Rows are objects named 0, 1, 2 and so on. The loop stops at the first one that is missing
      // or inactive, so hidden rows left over from a longer list are not read.
      for (int i = 0; UIProbe::Read(std::string(kBrowser) + "List/Content/" + std::to_string(i)).active; ++i)
        names.push_back(UIProbe::Read(std::string(kBrowser) + "List/Content/" + std::to_string(i) + "/Name").text);
      return names;
    });
  }
  // "name:position" of the clan page's rows, in order.
  static std::vector<std::string> PageRows(Phone& phone, const std::string& page = kPage) {
    return phone.Get([&] {
      std::vector<std::string> rows;
      // Stops at the first inactive row, like BrowserRows(). The page argument lets it read the
      // other-clan page too, which has the same List/Content layout.
      for (int i = 0; UIProbe::Read(page + "List/Content/" + std::to_string(i)).active; ++i) {
        const std::string row = page + "List/Content/" + std::to_string(i) + "/";
        rows.push_back(UIProbe::Read(row + "Name").text + ":" + UIProbe::Read(row + "Position").text);
      }
      return rows;
    });
  }
  // Row(1, "Kick") gives "SafeZoneClanPanel/Panel/ClanPage/List/Content/1/Kick".
  static std::string Row(int i, const std::string& child, const std::string& page = kPage) {
    return page + "List/Content/" + std::to_string(i) + "/" + child;
  }
  // Founds a clan through the creation page; true once the clan page shows it.
  bool Found(Phone& phone, const std::string& name, bool isPrivate) {
    // The tab takes no input while the player is in a clan, so founding a second one ends here
    // with false.
    if (!Press(phone, At(kPanel, "Tabs/Create"))) return false;
    Settle();
    Type(phone, At(kCreate, "Name"), name);
    Type(phone, At(kCreate, "Description"), "We hunt at night");
    // The toggle is pressed for a private clan alone; left untouched, the form founds an open one.
    if (isPrivate) Press(phone, At(kCreate, "Types/Private"));
    Press(phone, At(kCreate, "CreateButton"));
    // CreateButton opens the confirmation, and it is this Confirm that sends the request.
    Press(phone, Notice(ClanNoticeMode::CreateConfirmatrion) + "/Confirm");
    // Waits for the name as well as the page, since a page that is shown could still hold an
    // earlier clan.
    return f.Pump([&] { return Shown(phone, kPage) && TextAt(phone, At(kPage, "Name")) == name; });
  }
  // Presses the browser's row of that clan.
  bool PressRow(Phone& phone, const std::string& name) {
    // Finds the row by name because its place depends on the viewer: a player's own clan is put
    // first.
    const auto rows = BrowserRows(phone);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == name) return Press(phone, At(kBrowser, "List/Content/" + std::to_string(i)));
    return false;
  }
  // Reopens the panel: the status handler asks for the player's clan again.
  void Reopen(Phone& phone) {
    phone.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenSafeZoneClanPanel(); });
    phone.Do([] { Korvane::UI::MainMenuPanelManager::instance()->OpenSafeZoneClanPanel(); });
    // The answer to the renewed request has to travel back from the master before the panel shows
    // it.
    Settle();
  }

  // Holds the phones for the length of one test, so the references from InHub() stay good until
  // its end.
  Korvane::Testing::SessionFixture f;
};

// One continuous story: founding, request, acceptance, promotion, demotion and kick. Each part
// starts from the state the one before left behind, so the parts cannot be reordered or cut out
// singly.
TEST_F(ClanScreens, AClanIsFoundedJoinedAnsweredPromotedAndEmptiedOnScreen) {
  Phone& ann = InHub("Ann");
  Phone& bob = InHub("Bob");
  EXPECT_TRUE(Shown(ann, kBrowser)) << "the panel opens on the browser";

  // Ann founds a private clan: the confirmation names the price, and two confirmations send one
  // request (a second would be refused: she is in a clan by then).
  ASSERT_TRUE(Press(ann, At(kPanel, "Tabs/Create")));
  Settle();
  ASSERT_TRUE(Shown(ann, kCreate));
  // The markup is there for the escaping check below. At 11 characters the name still fits the
  // master's limit of 2 to 16.
  Type(ann, At(kCreate, "Name"), "Wolf<b>Pack");
  Type(ann, At(kCreate, "Description"), "We hunt at night");
  ASSERT_TRUE(Press(ann, At(kCreate, "Types/Private")));
  ASSERT_TRUE(Press(ann, At(kCreate, "CreateButton")));
  EXPECT_TRUE(Shown(ann, Notice(ClanNoticeMode::CreateConfirmatrion)));
  EXPECT_EQ(TextAt(ann, Notice(ClanNoticeMode::CreateConfirmatrion) + "/Message"), "100 G");
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::CreateConfirmatrion) + "/Confirm"));
  // The button itself still accepts the second press, so holding back the second request is the
  // job of the code behind it. What would betray one is the error dialog with the master's
  // refusal.
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::CreateConfirmatrion) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, kPage) && PageRows(ann).size() == 1; }))
      << Shown(ann, kPage) << " rows " << PageRows(ann).size() << " error " << TextAt(ann, "Dialogs/ErrorDialog/Content/Text")
      << " name " << TextAt(ann, At(kPage, "Name"));
  // Leaves time for the refusal of a second request to arrive; without it the check for no error
  // dialog could pass too early.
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
  EXPECT_FALSE(Usable(ann, At(kPage, "LeaderButtons/Applicants"))) << "nobody waits yet";
  EXPECT_FALSE(Usable(ann, At(kPanel, "Tabs/Create")))
      << "no founding while in a clan";
  // The page's data keeps the name as it was typed; the escape is applied to the label alone.
  const std::string clanName = ann.Get([] { return ClanPanel()->playerClanPanel->GetComponent<Korvane::UI::SafeZonePlayerClanUI>()->clanInfo->clanname; });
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
  // This notice merely informs: its Confirm closes it and leaves the request standing, as the next
  // part shows.
  ASSERT_TRUE(Press(bob, Notice(ClanNoticeMode::JoinRequestSentNotice) + "/Confirm"));
  EXPECT_FALSE(Shown(bob, Notice(ClanNoticeMode::JoinRequestSentNotice)));

  // Ann's page learns of the applicant; the applicants button opens the join requests.
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Members")));
  ASSERT_TRUE(f.Pump([&] {
    return ann.Get([] {
      auto* page = ClanPanel()->playerClanPanel->GetComponent<Korvane::UI::SafeZonePlayerClanUI>();
      // clanInfo may be unset, so it is tested before use. The wait is on the page's data because
      // the Applicants button, checked next, depends on who is pending.
      return page->clanInfo && page->clanInfo->pendingClanMembers.size() == 1;
    });
  }));
  EXPECT_TRUE(Usable(ann, At(kPage, "LeaderButtons/Applicants")));
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Applicants")));
  const std::string requests = At(kPanel, "JoinRequests/");
  ASSERT_TRUE(Shown(ann, requests));
  EXPECT_EQ(TextAt(ann, requests + "List/Content/0/Name"), "Bob");
  EXPECT_EQ(TextAt(ann, requests + "Members"), "1/30") << "the capacity is the panel's, not level x 40";

  // Accepting the last applicant empties the list and returns to the clan page; both pages list Bob.
  ASSERT_TRUE(Press(ann, requests + "List/Content/0/Accept"));
  // Bob presses nothing here. His open page has to take in the new member list by itself, which is
  // why both phones are part of the condition.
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
  // Pressing Promote opens a notice; the request goes out with that notice's Confirm.
  ASSERT_TRUE(Press(ann, Row(1, "Promote")));
  ASSERT_TRUE(Shown(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice)));
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice) + "/Confirm"));
  // Read on Bob's phone, so the new position has gone through the master and is not just Ann's own
  // display.
  ASSERT_TRUE(f.Pump([&] { return PageRows(bob) == std::vector<std::string>{"Ann:Leader", "Bob:Manager"}; }));
  EXPECT_FALSE(Shown(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice)));
  // A manager sees the manager group and no kick or promotion on the rows.
  Reopen(bob);
  // The comma expression presses the clan's row and still yields false, so the pump tries again
  // until the page is up. It covers both cases after a reopening: Bob already on the page, or
  // still on the browser.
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
  // Bob did nothing to cause this notice: it opens on his phone when the master tells him of his
  // removal.
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, Notice(ClanNoticeMode::BeKickWarning)); }));
  ASSERT_TRUE(f.Pump([&] { return PageRows(ann) == std::vector<std::string>{"Ann:Leader"}; }));
  EXPECT_FALSE(Shown(ann, Notice(ClanNoticeMode::KickWarning)));
  ASSERT_TRUE(Press(bob, Notice(ClanNoticeMode::BeKickWarning) + "/Confirm"));
  EXPECT_FALSE(Shown(bob, Notice(ClanNoticeMode::BeKickWarning)));
  Reopen(bob);
  // The panel takes its status from the answer to the renewed request, so the pump waits for that
  // before the Create tab is checked.
  ASSERT_TRUE(f.Pump([&] { return bob.Get([] { return ClanPanel()->userStatus() == ClanUserStatus::NotInClan; }); }));
  EXPECT_TRUE(Usable(bob, At(kPanel, "Tabs/Create")))
      << "founding comes back out of a clan";
}


// Like ClanPanel(), it belongs inside a phone's Do or Get. It gives the clan page's component,
// whose clanInfo the tests read and replace.
Korvane::UI::SafeZonePlayerClanUI* Page() {
  return UIProbe::Find("SafeZoneClanPanel/Panel")->GetComponent<SafeZoneClanPanel>()->playerClanPanel->GetComponent<Korvane::UI::SafeZonePlayerClanUI>();
}

// There are two gates. The form itself refuses empty fields and opens no confirmation; other
// limits, such as lengths, are left to the master, whose text is shown as it came.
TEST_F(ClanScreens, TheFormsRefuseWhatIsEmptyAndShowTheMastersRefusalAsItStands) {
  Phone& ann = InHub("Ann");
  ASSERT_TRUE(Press(ann, At(kPanel, "Tabs/Create")));
  Settle();
  const std::string confirm = Notice(ClanNoticeMode::CreateConfirmatrion);
  const std::string refusal =
      ann.Get([] { return LocalizationMessageCenter::YouDidnTInputClannameOrDescription(); });
  struct Case {
    const char* name;
    const char* description;
    bool confirms;
  };
  // Three spaces count as a description, since the form looks for empty text and does not trim.
  // That case has to come last: it leaves the confirmation open, and a refusing case after it
  // would find it still shown.
  for (const Case& c : {Case{"", "We hunt", false}, Case{"Wolves", "", false}, Case{"Wolves", "   ", true}}) {
    Type(ann, At(kCreate, "Name"), c.name);
    Type(ann, At(kCreate, "Description"), c.description);
    // Closes the notice of the round before, so a refusal starts from a closed dialog.
    ann.Do([] { Korvane::UI::NoticeDialog::instance()->Close(); });
    ASSERT_TRUE(Press(ann, At(kCreate, "CreateButton")));
    EXPECT_EQ(Shown(ann, confirm), c.confirms) << c.name << "|" << c.description;
    if (!c.confirms) {
      // The refusal appears in two places, on the form and in the notice dialog, with the same
      // words.
      EXPECT_EQ(TextAt(ann, At(kCreate, "Message")), refusal);
      EXPECT_EQ(TextAt(ann, "Dialogs/NoticeDialog/Content/Text"), refusal);
    }
  }
  // The lobby widget's entries open the panel's pages.
  ann.Do([] { UIProbe::Find("SafeZoneClanPanel/ClanLobby")->SetActive(true); });
  Settle();
  ASSERT_TRUE(Press(ann, "SafeZoneClanPanel/ClanLobby/JoinButton"));
  EXPECT_TRUE(Shown(ann, kBrowser));
  ASSERT_TRUE(Press(ann, "SafeZoneClanPanel/ClanLobby/CreateButton"));
  EXPECT_TRUE(Shown(ann, kCreate));
  EXPECT_FALSE(Shown(ann, kBrowser));

  // Seventeen characters reach the master, whose words show unchanged; the form keeps its values.
  Type(ann, At(kCreate, "Name"), "Seventeen_letters");
  ASSERT_TRUE(Press(ann, At(kCreate, "CreateButton")));
  ASSERT_TRUE(Press(ann, confirm + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, "Dialogs/ErrorDialog/Content"); }));
  EXPECT_EQ(TextAt(ann, "Dialogs/ErrorDialog/Content/Text"), "A clan name has 2 to 16 characters.");
  EXPECT_FALSE(Shown(ann, confirm));
  EXPECT_EQ(ann.Get([] { return UIProbe::Find(std::string(kCreate) + "Name")->GetComponent<engine::InputField>()->text; }),
            "Seventeen_letters");

  // A clan stored with a custom icon opens the modification page at its stored strip ids (one
  // past its strip at the first option); saving sends those ids.
  ASSERT_TRUE(Found(ann, "Wolves", false));
  // A copy of the page's data is changed and put back on Ann's phone alone. The master does not
  // know these ids until the form saves them.
  PlayerClanInfo stored = ann.Get([] { return *Page()->clanInfo; });
  stored.clanFrameID = 2;
  stored.clanIconID = 3;
  // Stands for a colour id beyond the end of the list: the form falls back to the first colour,
  // index 0.
  stored.clanColorID = 99;
  stored.customClanIconID = 2;
  ann.Do([&] { Page()->RefreshClanInfo(&stored); });
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Settings")));
  const std::string modify = At(kPanel, "Modify/");
  // The form is still choosing its options while settingUp() is true, so reading the indexes
  // before that ends could give values that are not final.
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, modify) && !ann.Get([] { return ClanPanel()->modifyClanDeatilPanel->GetComponent<Korvane::UI::ClanDetailModifyUI>()->settingUp(); }); }));
  const auto form = [&] {
    return ann.Get([] {
      auto* ui = ClanPanel()->modifyClanDeatilPanel->GetComponent<Korvane::UI::ClanDetailModifyUI>();
      return std::vector<int>{ui->frameSpriteScrollRect->currentOptionIndex, ui->iconSpriteScrollRect->currentOptionIndex,
                              ui->colorScrollRect->currentOptionIndex, ui->frameID, ui->iconID, ui->colorID};
    });
  };
  // The first three are the options chosen on the strips, the last three the ids to be sent. Frame
  // 2 and icon 3 are kept, and colour 99 has become 0.
  EXPECT_EQ(form(), (std::vector<int>{2, 3, 0, 2, 3, 0}));
  // The sprite names count from 1 while the ids count from 0, so frame 2 is "ClanFrame3" and icon
  // 3 is "ClanIcon4".
  EXPECT_EQ(ann.Get([] { return UIProbe::Read(std::string(kPanel) + "Modify/Preview/Frame").sprite; }), "ClanFrame3");
  EXPECT_EQ(ann.Get([] { return UIProbe::Read(std::string(kPanel) + "Modify/Preview/Icon").sprite; }), "ClanIcon4");
  EXPECT_EQ(TextAt(ann, modify + "Name"), "");
  EXPECT_EQ(ann.Get([] { return UIProbe::Find(std::string(kPanel) + "Modify/Description")->GetComponent<engine::InputField>()->text; }),
            "We hunt at night");
  Type(ann, modify + "Description", "We hunt by day");
  ASSERT_TRUE(Press(ann, modify + "ConfirmButton"));
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::ModifyClanDetail) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] {
    return Shown(ann, kPage) && TextAt(ann, At(kPage, "Description")) == "We hunt by day";
  }));
  const PlayerClanInfo saved = ann.Get([] { return *Page()->clanInfo; });
  // What comes back after saving is what the form showed: frame 2, icon 3, colour 0 instead of 99,
  // and no custom icon.
  EXPECT_EQ((std::vector<int>{saved.clanFrameID, saved.clanIconID, saved.clanColorID, saved.customClanIconID}),
            (std::vector<int>{2, 3, 0, 0}));

  // A refused modification floats the master's words and keeps the confirmation open.
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Settings")));
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, modify); }));
  Settle();
  // One byte over the limit of 140; each "x" is a single byte.
  Type(ann, modify + "Description", std::string(141, 'x'));
  ASSERT_TRUE(Press(ann, modify + "ConfirmButton"));
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::ModifyClanDetail) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return TextAt(ann, modify + "Message") == "A clan description has at most 140 bytes."; }));
  // Differs from founding, where the refusal closes the confirmation and goes to the error dialog.
  // Here the text appears on the form and the notice stays.
  EXPECT_TRUE(Shown(ann, Notice(ClanNoticeMode::ModifyClanDetail)));
}

TEST_F(ClanScreens, TheBrowserPutsTheOwnClanFirstOnceAndPagesAndSearchesSoberly) {
  Phone& cid = InHub("Cid");
  // Owls is founded before Wolves, so Ann's clan cannot be first in the list merely for being the
  // older one.
  ASSERT_TRUE(Found(cid, "Owls", false));
  Phone& ann = InHub("Ann");
  ASSERT_TRUE(Found(ann, "Wolves", true));
  ASSERT_TRUE(Press(ann, At(kPanel, "Back")));
  ASSERT_TRUE(f.Pump([&] { return BrowserRows(ann).size() == 2; }));
  EXPECT_EQ(BrowserRows(ann), (std::vector<std::string>{"Wolves", "Owls"})) << "own clan first, once";
  EXPECT_TRUE(Shown(ann, At(kBrowser, "List/Content/0/Closed")));
  EXPECT_TRUE(Shown(ann, At(kBrowser, "List/Content/1/Open")));
  // A page without the own clan still starts with it.
  ann.Do([] {
    // Cuts the trailing slash off the prefix, because this lookup goes to UIProbe::Find directly.
    auto* browser = UIProbe::Find(std::string(kBrowser).substr(0, std::string(kBrowser).size() - 1))
                        ->GetComponent<Korvane::UI::SafeZoneClanListUI>();
    PlayerClanInfo other;
    other.clanname = "Bats";
    // Hands the browser a made-up page. Owls vanishes because the list is replaced, and Wolves,
    // which is not in the new page, is still put in front of Bats.
    browser->OnRefreshClanList({other}, 3);
  });
  EXPECT_EQ(BrowserRows(ann), (std::vector<std::string>{"Wolves", "Bats"}));

  // Both type toggles or neither search every type.
  const auto status = [&] {
    return ann.Get([] {
      return UIProbe::Find("SafeZoneClanPanel/Panel/Browser")->GetComponent<Korvane::UI::SafeZoneClanListUI>()->status;
    });
  };
  // The presses walk through all four combinations: Open alone, both, Private alone, neither. Both
  // and neither give ClanStatus::All, so a player cannot set up a search without a type.
  ASSERT_TRUE(Press(ann, At(kBrowser, "OpenType")));
  EXPECT_EQ(status(), ClanStatus::Open);
  ASSERT_TRUE(Press(ann, At(kBrowser, "PrivateType")));
  EXPECT_EQ(status(), ClanStatus::All);
  ASSERT_TRUE(Press(ann, At(kBrowser, "OpenType")));
  EXPECT_EQ(status(), ClanStatus::Private);
  ASSERT_TRUE(Press(ann, At(kBrowser, "PrivateType")));
  EXPECT_EQ(status(), ClanStatus::All);

  // Next pressed again while its page is asked for asks for nothing more.
  for (int i = 0; i < 3; ++i) Press(ann, At(kBrowser, "Next"));
  // The page index counts from 0 and the label from 1: one step forward gives 1 here and "2" on
  // screen. Three steps would have given 3 and "4".
  EXPECT_EQ(ann.Get([] { return UIProbe::Find("SafeZoneClanPanel/Panel/Browser")->GetComponent<Korvane::UI::SafeZoneClanListUI>()->currentPage; }), 1);
  EXPECT_EQ(TextAt(ann, At(kBrowser, "PageNumber")), "2");

  // A search lists what it found after the own clan; one that finds nothing says so.
  Type(ann, At(kBrowser, "Search"), "Ow");
  ASSERT_TRUE(Press(ann, At(kBrowser, "SearchButton")));
  ASSERT_TRUE(f.Pump([&] { return BrowserRows(ann) == std::vector<std::string>{"Wolves", "Owls"}; }));
  EXPECT_EQ(TextAt(ann, At(kBrowser, "Search")), "") << "the search text is taken";
  Type(ann, At(kBrowser, "Search"), "Nothing here");
  ASSERT_TRUE(Press(ann, At(kBrowser, "SearchButton")));
  // The notice about finding nothing goes by the search alone: it shows although the own clan
  // still fills a row.
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, At(kBrowser, "NoResult")); }));
  EXPECT_EQ(BrowserRows(ann), (std::vector<std::string>{"Wolves"}));
}

TEST_F(ClanScreens, ThePageOffersWhatTheViewersPlaceAllowsAndAnOpenNoticeConfirmsOneThing) {
  Phone& ann = InHub("Ann");
  ASSERT_TRUE(Found(ann, "Wolves", false));
  Phone& cid = InHub("Cid");
  ASSERT_TRUE(Found(cid, "Owls", false));
  Phone& bob = InHub("Bob");
  Phone& dan = InHub("Dan");
  // Both players join the open clan, so the leader has two members to act on in the kick part
  // below.
  for (Phone* phone : {&bob, &dan}) {
    ASSERT_TRUE(f.Pump([&] { return BrowserRows(*phone).size() == 2; }));
    ASSERT_TRUE(PressRow(*phone, "Wolves"));
    ASSERT_TRUE(f.Pump([&] { return Shown(*phone, kPage) && TextAt(*phone, At(kPage, "Name")) == "Wolves"; }));
    ASSERT_TRUE(Press(*phone, At(kPage, "Join"))) << "an open clan takes the player at once";
    // Resign is offered to members alone, so its appearance shows that the join went through
    // without a request to answer.
    ASSERT_TRUE(f.Pump([&] { return Shown(*phone, At(kPage, "Resign")); }));
  }
  ASSERT_TRUE(f.Pump([&] { return PageRows(ann).size() == 3; }));
  EXPECT_EQ(TextAt(ann, Row(1, "Level")), "Lv 1");

  // A player of another clan sees neither join, cancel nor resign.
  Reopen(cid);
  ASSERT_TRUE(f.Pump([&] { return BrowserRows(cid).size() == 2; }));
  ASSERT_TRUE(PressRow(cid, "Wolves"));
  ASSERT_TRUE(f.Pump([&] { return Shown(cid, kPage) && TextAt(cid, At(kPage, "Name")) == "Wolves"; }));
  for (const char* button : {"Join", "Cancel", "Resign"}) EXPECT_FALSE(Shown(cid, At(kPage, button))) << button;

  // After several member pushes one promote press sends one request.
  PushCount pushes;
  // Registered on Ann's phone, so it counts the member lists that reach her and not those sent to
  // the others.
  ann.Do([&] { Korvane::KorvaneClanManager::RegisterEventListener(&pushes); });
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Positions")));
  // Two rounds of promoting and demoting refresh the rows several times. If a refresh added
  // another click handler to a row's buttons, the single press after the loop would send several
  // requests.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Press(ann, Row(1, "Promote")));
    ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice) + "/Confirm"));
    ASSERT_TRUE(f.Pump([&] { return Shown(ann, Row(1, "Demote")); }));
    ASSERT_TRUE(Press(ann, Row(1, "Demote")));
    ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice) + "/Confirm"));
    ASSERT_TRUE(f.Pump([&] { return Shown(ann, Row(1, "Promote")); }));
  }
  // Late pushes from the rounds have to be in before the count is noted, or they would be taken
  // for answers to the next press.
  Settle();
  const int before = pushes.members;
  ASSERT_TRUE(Press(ann, Row(1, "Promote")));
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::ChangeClanPositionNotice) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return pushes.members > before; }));
  // The pump above ends at the first push; this leaves time for further ones, so the check for
  // exactly one more means something.
  Settle();
  EXPECT_EQ(pushes.members, before + 1) << "one position request";
  // The manager was given a pointer to a local object, so it has to be taken out before the test
  // ends.
  ann.Do([&] { Korvane::KorvaneClanManager::UnregisterEventListener(&pushes); });

  // Kick pressed on two rows while the notice is open: the confirmation removes the last one.
  ASSERT_TRUE(Press(ann, At(kPage, "LeaderButtons/Positions")));
  ASSERT_TRUE(Shown(ann, Row(1, "Kick")));
  // The names are read from the rows, so the test does not depend on whether Bob or Dan stands
  // first.
  const std::string first = TextAt(ann, Row(1, "Name")), second = TextAt(ann, Row(2, "Name"));
  ASSERT_TRUE(Press(ann, Row(1, "Kick")));
  // Pressed while the notice for the first row is still open. The notice takes over the new
  // target, so its text and its Confirm must both mean the second row.
  ASSERT_TRUE(Press(ann, Row(2, "Kick")));
  EXPECT_EQ(TextAt(ann, Notice(ClanNoticeMode::KickWarning) + "/Message"), second);
  ASSERT_TRUE(Press(ann, Notice(ClanNoticeMode::KickWarning) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return PageRows(ann).size() == 2; }));
  Settle();
  EXPECT_EQ(TextAt(ann, Row(1, "Name")), first);
  EXPECT_EQ(PageRows(ann).size(), 2U);

  // A member resigns through notice 0: back on the browser, out of the clan.
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, At(kPage, "Resign")) || Shown(dan, At(kPage, "Resign")); }));
  // Which of the two was kicked depends on the order of the rows, so the screens decide: the one
  // still in the clan has Resign.
  Phone& stays = Shown(bob, At(kPage, "Resign")) ? bob : dan;
  ASSERT_TRUE(Press(stays, At(kPage, "Resign")));
  ASSERT_TRUE(Press(stays, Notice(ClanNoticeMode::ResginNotice) + "/Confirm"));
  // Waits for both sides: the browser on the phone of the player who left, and Ann's list
  // shrinking to herself.
  ASSERT_TRUE(f.Pump([&] { return Shown(stays, kBrowser) && PageRows(ann).size() == 1; }));
  EXPECT_FALSE(Shown(stays, Notice(ClanNoticeMode::ResginNotice)));
  EXPECT_TRUE(Usable(stays, At(kPanel, "Tabs/Create")));

  // A member of level 0 shows an empty level.
  ann.Do([] { Page()->OnRefreshClanMembers({{0, "Ann", 3, ClanPosition::Leader}, {0, "Zed", 0, ClanPosition::Member}}); });
  EXPECT_EQ(TextAt(ann, Row(0, "Level")), "Lv 3");
  EXPECT_EQ(TextAt(ann, Row(1, "Level")), "");
}

// A request can be withdrawn from two places, the clan's page and the pending status of the panel.
// Bob asks twice so that both are used, and the withdrawn request then serves for an acceptance
// that must fail.
TEST_F(ClanScreens, JoinRequestsWaitOnBothPagesAndTheApplicantCanWithdraw) {
  Phone& ann = InHub("Ann");
  ASSERT_TRUE(Found(ann, "Wolves", true));
  Phone& bob = InHub("Bob");
  ASSERT_TRUE(Press(bob, "SafeZoneClanPanel/Panel/PendingStatus/StatusButton"));
  EXPECT_FALSE(Shown(bob, Notice(ClanNoticeMode::WaitingJoinClanApproval))) << "no pending request, no action";

  // Another clan's page, its list set directly: join, then withdraw.
  PlayerClanInfo wolves = ann.Get([] { return *Page()->clanInfo; });
  bob.Do([&] {
    ClanPanel()->otherPlayerClanInfoList = {wolves};
    ClanPanel()->OpenOtherPlayerClanPanel();
  });
  const std::string other = At(kPanel, "OtherClanPage/");
  EXPECT_EQ(TextAt(bob, other + "Name"), "Wolves");
  EXPECT_EQ(TextAt(bob, other + "Members"), "1/30");
  EXPECT_EQ(PageRows(bob, other), (std::vector<std::string>{"Ann:Leader"}));
  ASSERT_TRUE(Shown(bob, other + "Join"));
  ASSERT_TRUE(Press(bob, other + "Join"));
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, other + "Cancel"); }));
  EXPECT_FALSE(Shown(bob, other + "Join"));
  EXPECT_TRUE(Shown(bob, Notice(ClanNoticeMode::JoinRequestSentNotice)));
  // Cancel does not withdraw yet: it opens a notice that names the clan, and that notice's Confirm
  // sends the withdrawal.
  ASSERT_TRUE(Press(bob, other + "Cancel"));
  ASSERT_TRUE(f.Pump([&] { return TextAt(bob, Notice(ClanNoticeMode::WaitingJoinClanApproval) + "/Message") == "Wolves"; }));
  ASSERT_TRUE(Press(bob, Notice(ClanNoticeMode::WaitingJoinClanApproval) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, other + "Join"); }));
  EXPECT_FALSE(Shown(bob, Notice(ClanNoticeMode::WaitingJoinClanApproval)));

  // A second request, since the first is gone and the status button has nothing to act on without
  // one.
  ASSERT_TRUE(Press(bob, other + "Join"));
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, other + "Cancel"); }));
  // The pending handler, shown again, lets Bob withdraw from its status button.
  Reopen(bob);
  const std::string waiting = Notice(ClanNoticeMode::WaitingJoinClanApproval);
  // The label still holds "Wolves" from the first withdrawal. Cleared, it can pass the check below
  // only if the status button's notice fills it in anew.
  bob.Do([&] { UIProbe::Find(waiting + "/Message")->GetComponent<engine::Text>()->text.clear(); });
  ASSERT_TRUE(f.Pump([&] {
    // Pressed again in each round because the button does nothing until the handler has heard of
    // the pending request, as the check at the start of this test shows.
    Press(bob, "SafeZoneClanPanel/Panel/PendingStatus/StatusButton");
    return Shown(bob, waiting);
  }));
  ASSERT_TRUE(f.Pump([&] { return TextAt(bob, waiting + "/Message") == "Wolves"; }));
  ASSERT_TRUE(Press(bob, Notice(ClanNoticeMode::WaitingJoinClanApproval) + "/Confirm"));
  ASSERT_TRUE(f.Pump([&] { return Shown(bob, "SafeZoneClanPanel/Panel/PendingStatus/JoinButton"); }))
      << Shown(bob, Notice(ClanNoticeMode::WaitingJoinClanApproval)) << " extra "
      << TextAt(bob, Notice(ClanNoticeMode::WaitingJoinClanApproval) + "/Extra");
  EXPECT_FALSE(Shown(bob, "SafeZoneClanPanel/Panel/PendingStatus/StatusButton"));

  // Accepting a request that is gone is refused: the master's text in notice 11, rows unchanged.
  ann.Do([] { Page()->RefreshClanInfo(); });
  Settle();
  PlayerClanInfo withBob = ann.Get([] { return *Page()->clanInfo; });
  // Puts back a request the master no longer has, with 0 as the level. Accepting it is what the
  // master must refuse.
  withBob.pendingClanMembers = {{0, "Bob", 0}};
  ann.Do([&] {
    ClanPanel()->OpenClanPendingMembersPanel();
    // The changed data goes in after the panel is opened, so that opening it does not replace the
    // made-up list.
    ClanPanel()->clanPendingMembersPanel->GetComponent<Korvane::UI::SafeZoneClanPendingMembersUI>()->SetupPlayerClanProgress(withBob);
  });
  const std::string requests = At(kPanel, "JoinRequests/");
  ASSERT_TRUE(Press(ann, requests + "List/Content/0/Accept"));
  ASSERT_TRUE(f.Pump([&] { return Shown(ann, Notice(ClanNoticeMode::ClanServerNotice)); }));
  // The wording is the master's and is not fixed here; the notice just has to carry some text.
  EXPECT_NE(TextAt(ann, Notice(ClanNoticeMode::ClanServerNotice) + "/Message"), "");
  EXPECT_EQ(TextAt(ann, requests + "List/Content/0/Name"), "Bob");
  EXPECT_EQ(TextAt(ann, requests + "List/Content/0/Level"), "") << "an applicant of level 0 shows no level";
}

TEST_F(ClanScreens, NoticesFloatTheirAnimatedMessagesAndTheEmblemFollowsItsRule) {
  Phone& ann = InHub("Ann");
  ann.Do([] { ASSERT_TRUE(socialtest::LoadTemplate("ui/CommonMessageManager.prefab")); });
  const std::string resign = Notice(ClanNoticeMode::ResginNotice);
  const auto y = [&] {
    return ann.Get([&] { return UIProbe::Find(resign + "/Message")->GetComponent<engine::RectTransform>()->anchoredPosition.y; });
  };
  ann.Do([] {
    SafeZoneClanNoticeManager::instance()->OpenNotice(ClanNoticeMode::ResginNotice);
    // The last argument asks for the floating animation; the extra messages further down pass
    // false and stay still.
    SafeZoneClanNoticeManager::instance()->SetupMessage(ClanNoticeMode::ResginNotice, "Refused", true);
  });
  for (int i = 0; i < 10; ++i) ann.Step(0.1);
  // Ten steps of 0.1 make one second, with the label on its way at about -12.5. The tolerance
  // allows for the way the movement is split into frames.
  EXPECT_NEAR(y(), -12.5, 1.5);
  EXPECT_TRUE(Shown(ann, resign + "/Message"));
  // Another 1.2 seconds, 2.2 in all, take the animation past its end. The label is then hidden and
  // back at 0, so the next message starts from the same place.
  for (int i = 0; i < 12; ++i) ann.Step(0.1);
  EXPECT_FALSE(Shown(ann, resign + "/Message"));
  EXPECT_EQ(y(), 0);
  // An extra message set, then emptied, leaves the label empty.
  ann.Do([] {
    auto* n = SafeZoneClanNoticeManager::instance();
    n->SetupExtraMessageNotice(ClanNoticeMode::ResginNotice, "error", false);
    n->SetupExtraMessageNotice(ClanNoticeMode::ResginNotice, "", false);
  });
  EXPECT_EQ(TextAt(ann, resign + "/Extra"), "");

  // The widget, by the emblem table.
  const nlohmann::json settings = nlohmann::json::parse(toolkittest::ReadData("setting/general/ClanSettings.json"));
  const auto name = [&](const char* list, int i) { return settings[list][i]["sprite"]["assetName"].get<std::string>(); };
  ann.Do([] {
    engine::SceneDocument widget;
    // A small widget of its own, independent of the clan prefabs. frameImage and iconImage refer
    // to the images by id: 2 is the one on Frame, 3 the one on Icon.
    ASSERT_TRUE(widget.Parse(R"({"objects": [{"name": "Emblem", "components": [
        {"type": "ClanIconPreview", "fields": {"frameImage": 2, "iconImage": 3}}], "children": [
        {"name": "Frame", "components": [{"type": "UI.Image", "id": 2}]},
        {"name": "Icon", "components": [{"type": "UI.Image", "id": 3}]}]}]})",
                             "emblem"));
    widget.Instantiate();
  });
  struct Case {
    int frame, icon, color, custom;
    std::string frameSprite, iconSprite;
    int colorIndex;  // -1: white
  };
  // Without ids and without a custom icon nothing is drawn. Custom icon 2 takes the second entry
  // of its list, index 1, on frame 0 and stays white, so custom ids count from 1 and 0 means none.
  // Colour 99 lies outside the list and falls back to colour 0. The last case shows that 0 is a
  // valid id and not "unset".
  const std::vector<Case> cases = {
      {-1, -1, -1, 0, "", "", -1},
      {-1, -1, -1, 2, name("_frameSprList", 0), name("_customSprList", 1), -1},
      {2, 5, 99, 0, name("_frameSprList", 2), name("_iconSprList", 5), 0},
      {0, 0, 0, 0, name("_frameSprList", 0), name("_iconSprList", 0), 0},
  };
  for (const Case& c : cases) {
    ann.Do([&] { engine::GameObject::Find("Emblem")->GetComponent<Korvane::UI::ClanIconPreview>()->SetClanIcon(c.frame, c.icon, c.color, c.custom); });
    const std::string label = std::to_string(c.frame) + "," + std::to_string(c.icon) + "," + std::to_string(c.color) + "," + std::to_string(c.custom);
    EXPECT_EQ(TextAt(ann, "Emblem/Frame").empty(), true);
    EXPECT_EQ(ann.Get([] { return UIProbe::Read("Emblem/Frame").sprite; }), c.frameSprite) << label;
    EXPECT_EQ(ann.Get([] { return UIProbe::Read("Emblem/Icon").sprite; }), c.iconSprite) << label;
    // An image without a sprite must be switched off, since an active one would be drawn as a
    // plain white box.
    EXPECT_EQ(Shown(ann, "Emblem/Frame"), !c.frameSprite.empty()) << label;
    EXPECT_EQ(Shown(ann, "Emblem/Icon"), !c.iconSprite.empty()) << label;
    // With no emblem drawn there is no tint to compare.
    if (c.frameSprite.empty()) continue;
    const engine::Color color = ann.Get([] { return UIProbe::Find("Emblem/Icon")->GetComponent<engine::Image>()->color; });
    // White has a red part of 1; otherwise the value comes from the settings' colour list. Red
    // alone is compared.
    const float r = c.colorIndex < 0 ? 1.0f : settings["_iconColorList"][c.colorIndex]["color"]["r"].get<float>();
    EXPECT_FLOAT_EQ(color.r, r) << label;
  }
  // The panel's markers came with its content.
  EXPECT_TRUE(ann.Get([] {
    return UIProbe::Find(std::string(kPage) + "LeaderButtons")->GetComponent<Korvane::UI::SafeZoneClanLeaderComponent>() &&
           UIProbe::Find(std::string(kCreate) + "Preview")->GetComponent<Korvane::UI::SafeZoneClanIconInvenary>();
  }));

  // Positions move by their table: Member up to Manager, Manager down to Member, no other step.
  using Korvane::UI::ChangedClanPosition;
  // The second argument is the direction, true for up and false for down. A step the table does
  // not have gives nullopt, so a manager cannot be made leader this way and a leader cannot be
  // demoted.
  EXPECT_EQ(ChangedClanPosition(ClanPosition::Member, true), ClanPosition::Manager);
  EXPECT_EQ(ChangedClanPosition(ClanPosition::Manager, false), ClanPosition::Member);
  EXPECT_EQ(ChangedClanPosition(ClanPosition::Manager, true), std::nullopt);
  EXPECT_EQ(ChangedClanPosition(ClanPosition::Member, false), std::nullopt);
  EXPECT_EQ(ChangedClanPosition(ClanPosition::Leader, false), std::nullopt);
}

}  // namespace
}  // namespace clanscreenstest
