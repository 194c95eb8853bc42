// The hub's friend, team, readiness and mailbox screens of data/ui on one phone without a
// master: the session's pushes are handed to every listener as the session hands them, so the
// lists are what the screens draw from them; requests fail at once as not connected.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/social/friends_ui.h"
#include "ui/social/mailbox_ui.h"
#include "ui/social/team_readiness_ui.h"
#include "ui/social/team_ui.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "ui/social/people_screens_probe.h"

namespace hubpeopletest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::PlayerFriendInfo;
using Korvane::PlayerTeamMemberInfo;
using Korvane::PlayerTeamReadinessInfo;
using Korvane::RefreshTeamReadinessQueryStatus;
using Korvane::TeamMemberReadyState;
using Korvane::TeamStatus;
using Korvane::UI::UIProbe;
using toolkittest::LoadTemplate;
using peopleprobe::Click;
using peopleprobe::Rows;

// Looks for the child below the row only, so the path may have several parts, as in
// "InvitationGroup/AcceptButton". A missing child, a child without a Button and a button that
// turns the click down all give false, which is why callers wrap it in ASSERT_TRUE: a renamed
// object then stops the test instead of letting it check a click that never happened.
bool ClickIn(engine::GameObject* row, const std::string& child) {
  auto* target = row->transform()->Find(child);
  auto* button = target ? target->gameObject()->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

// The lambda holds the lists by reference. That works because the listeners run inside
// PopulateEvent, before the caller's temporaries are gone; a queued delivery would need copies.
void PushFriends(const std::vector<PlayerFriendInfo>& online, const std::vector<PlayerFriendInfo>& offline) {
  KorvaneGameManager::PopulateEvent([&](Korvane::IClientEventListener& l) { l.OnRefreshFriendsList(online, offline); });
}
void PushInviters(const std::vector<PlayerFriendInfo>& inviters) {
  KorvaneGameManager::PopulateEvent([&](Korvane::IClientEventListener& l) { l.OnRefreshFriendInvitations(inviters); });
}
// Every team push carries the same 7, so what the tests see change comes from the status and the
// two lists alone.
void PushTeam(TeamStatus status, const std::vector<PlayerTeamMemberInfo>& members,
              const std::vector<PlayerTeamMemberInfo>& pending) {
  KorvaneGameManager::PopulateEvent(
      [&](Korvane::IClientEventListener& l) { l.OnRefreshTeamInfo(status, 7, members, pending); });
}
// The list goes through as a pointer because null has its own meaning: the status changes and the
// rows stay. A pointer to an empty vector would be a different push.
void PushReadiness(const std::vector<PlayerTeamReadinessInfo>* infos, RefreshTeamReadinessQueryStatus status) {
  KorvaneGameManager::PopulateEvent([&](Korvane::IClientEventListener& l) { l.OnRefreshTeamReadinessState(infos, status); });
}

// GoogleTest builds a new fixture for each test, so the driver and the loaded templates are set up
// anew every time. The helpers that push and then step are for reading lists; tests that want the
// state right after the event call the Push functions directly.
class HubPeople : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, which is why the bodies can use
  // menus() without a null check. The manager is looked up only after the templates are loaded and
  // one frame has run.
  void SetUp() override {
    Korvane::NetworkEventListener::Initialize();
    ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/HubMenu.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/FriendPanel.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/TeamPanel.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/TeamReadiness.prefab"));
    ASSERT_TRUE(LoadTemplate("ui/MailBox.prefab"));
    d.Step();
    ASSERT_NE(menus(), nullptr);
  }
  // The step belongs to the push. Rows that a rebuild dropped are still children until the frame
  // ends, so a list read before it could count old and new rows together. Inviters and Team step
  // for the same reason.
  void Friends(const std::vector<PlayerFriendInfo>& online, const std::vector<PlayerFriendInfo>& offline) {
    PushFriends(online, offline);
    d.Step();
  }
  void Inviters(const std::vector<PlayerFriendInfo>& inviters) {
    PushInviters(inviters);
    d.Step();
  }
  void Team(TeamStatus status, const std::vector<PlayerTeamMemberInfo>& members,
            const std::vector<PlayerTeamMemberInfo>& pending) {
    PushTeam(status, members, pending);
    d.Step();
  }
  static Korvane::UI::MainMenuPanelManager* menus() { return Korvane::UI::MainMenuPanelManager::instance(); }
  // Panels move in and out over several frames, so their final position and active state can be
  // read only once the motion manager is idle. The ASSERT leaves just this helper: the failure is
  // recorded, but the calling test goes on.
  void Settle() {
    // At most 200 frames of 0.05, which is 10 seconds of stepped time, so a motion that never ends
    // fails the check below instead of hanging the run.
    for (int frame = 0; frame < 200 && !Korvane::UI::UIMotionManager::instance()->idle(); ++frame) d.Step(0.05);
    ASSERT_TRUE(Korvane::UI::UIMotionManager::instance()->idle());
  }

  engine::testing::Driver d;
};

std::string Text(engine::GameObject* row, const std::string& child) {
  auto* target = row->transform()->Find(child);
  return target ? UIProbe::Read(target->gameObject()).text : "<none>";
}
// A missing child counts as not shown, so EXPECT_FALSE holds for it as well. The EXPECT_TRUE
// checks on the same path are what prove that the child exists.
bool Shown(engine::GameObject* row, const std::string& child) {
  auto* target = row->transform()->Find(child);
  return target && UIProbe::Read(target->gameObject()).active;
}

// ---- the invitation form's id ----

TEST(FriendInvitationId, OnlyADecimalIdOfTheSignedRangeParses) {
  using Korvane::FriendInvitationSendingUI;
  // An empty {} stands for no id. 2147483647 is the largest signed 32-bit value and the next
  // number must fail. Cut down to 32 bits, 4294967295 would become -1 and 4294967296 would become
  // 0, a valid id, so both catch a parser that narrows before it checks the range. The long row of
  // nines does not fit 64 bits either. Blanks are allowed around the number but not inside it, and
  // a minus sign is refused although the type could hold the value.
  const struct {
    const char* text;
    std::optional<std::int32_t> id;
  } cases[] = {{"42", 42},          {" 42 ", 42},     {"+7", 7},          {"0", 0},
               {"2147483647", 2147483647},            {"2147483648", {}}, {"4294967295", {}},
               {"4294967296", {}},  {"-5", {}},       {"", {}},           {"   ", {}},
               {"abc", {}},         {"12ab", {}},     {"4 2", {}},        {"- 5", {}},
               {"99999999999999999999999", {}}};
  // The quotes in the message make the empty and the all-blank cases visible when one fails.
  for (const auto& c : cases) EXPECT_EQ(FriendInvitationSendingUI::ParseUserId(c.text), c.id) << '"' << c.text << '"';
}

// ---- the friend page ----

TEST_F(HubPeople, FriendsComeOnlineFirstInTheOrderReceivedAndTheCounterFollowsPushesOnly) {
  // Pushed while the panel is still shut: the rows found after opening must therefore come from
  // the remembered lists, while the counter still stands at 0.
  Friends({{"On1", false, 3}, {"On2", true, 5}}, {{"Off1"}, {"Off2"}, {"Off3"}});
  menus()->OpenFriendPanel();
  Settle();
  ASSERT_TRUE(UIProbe::Read("FriendPanel/Panel").active);
  EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Content/FriendsCount/Count").text, "0 ALLIES")
      << "the counter does not read the cache";
  auto rows = Rows("FriendPanel/Panel/Content/FriendsList/Content");
  ASSERT_EQ(rows.size(), 5u);
  const char* names[] = {"On1", "On2", "Off1", "Off2", "Off3"};
  // Rows 0 and 1 are the online friends and rows 2 to 4 the offline ones, so the mask is expected
  // from index 2 on. Both kinds use the friend group; the invitation group of the shared row must
  // stay hidden.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Text(rows[i], "Username"), names[i]);
    EXPECT_EQ(Shown(rows[i], "OfflineMask"), i >= 2);
    EXPECT_TRUE(Shown(rows[i], "FriendGroup"));
    EXPECT_FALSE(Shown(rows[i], "InvitationGroup"));
  }
  EXPECT_EQ(Text(rows[0], "FriendGroup/Status"), "Online");
  EXPECT_EQ(Text(rows[4], "FriendGroup/Status"), "Offline");
  EXPECT_FALSE(UIProbe::Read("FriendPanel/Panel/Content/FriendsList/NotFriendText").active);

  // The same lists again, now with the panel open. Nothing differs but the moment of the push, and
  // the counter goes to 2 online + 3 offline = 5.
  Friends({{"On1", false, 3}, {"On2", true, 5}}, {{"Off1"}, {"Off2"}, {"Off3"}});
  EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Content/FriendsCount/Count").text, "5 ALLIES");

  // Two empty lists are a push like any other: they clear the rows, bring up the text for an empty
  // list and set the counter back to 0.
  Friends({}, {});
  EXPECT_TRUE(Rows("FriendPanel/Panel/Content/FriendsList/Content").empty());
  EXPECT_TRUE(UIProbe::Read("FriendPanel/Panel/Content/FriendsList/NotFriendText").active);
  EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Content/FriendsCount/Count").text, "0 ALLIES");
}

TEST_F(HubPeople, NamesShowAsTypedNotAsMarkup) {
  Friends({{"<b>Bold</b>", false, 1}}, {});
  menus()->OpenFriendPanel();
  Settle();
  auto rows = Rows("FriendPanel/Panel/Content/FriendsList/Content");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(Text(rows[0], "Username"), "<b>Bold</b>") << "the tag opener is broken";
  // The exact form of the altered name is left open. What counts is that no "<b>" is left for the
  // label to read as a tag.
  EXPECT_EQ(Text(rows[0], "Username").find("<b>"), std::string::npos);
}

TEST_F(HubPeople, TheBadgeShowsWhileInvitationsWaitAndTheListShowsThem) {
  // The mark sits outside FriendPanel/Panel, so it can be read, and has to follow the pushes,
  // while the panel is closed.
  EXPECT_FALSE(UIProbe::Read("FriendPanel/RequestMark/Mark").active);
  Inviters({{"Ann"}, {"Cid"}});
  EXPECT_TRUE(UIProbe::Read("FriendPanel/RequestMark/Mark").active);
  menus()->OpenFriendPanel();
  Settle();
  auto rows = Rows("FriendPanel/Panel/Content/InvitationsList/Content");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0], "Username"), "Ann");
  EXPECT_TRUE(Shown(rows[0], "InvitationGroup"));
  EXPECT_FALSE(Shown(rows[0], "FriendGroup"));
  EXPECT_FALSE(UIProbe::Read("FriendPanel/Panel/Content/InvitationsList/NotInviteFriendText").active);

  // The popup's cancel sends nothing and leaves the row as it was.
  ASSERT_TRUE(ClickIn(rows[0], "InvitationGroup/DeclineButton"));
  // Both buttons of a row share one popup, and the title is what tells which question is being
  // asked.
  EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Popup/Title").text, "REJECT FRIEND");
  ASSERT_TRUE(Click("FriendPanel/Panel/Popup/CancelButton"));
  EXPECT_FALSE(UIProbe::Read("FriendPanel/Panel/Popup").active);
  EXPECT_TRUE(UIProbe::Read(rows[0]->transform()->Find("InvitationGroup/DeclineButton")->gameObject()).interactable);

  // Accepting asks first; the answer (here: not connected) gives the row its buttons back.
  ASSERT_TRUE(ClickIn(rows[0], "InvitationGroup/AcceptButton"));
  ASSERT_TRUE(UIProbe::Read("FriendPanel/Panel/Popup").active);
  EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Popup/Title").text, "ACCEPT FRIEND");
  // Confirming sends the request, which fails within the click, so the row can be read on the next
  // lines without stepping a frame.
  ASSERT_TRUE(Click("FriendPanel/Panel/Popup/ConfirmButton"));
  EXPECT_FALSE(UIProbe::Read("FriendPanel/Panel/Popup").active);
  EXPECT_TRUE(UIProbe::Read(rows[0]->transform()->Find("InvitationGroup/AcceptButton")->gameObject()).interactable);
  EXPECT_EQ(Rows("FriendPanel/Panel/Content/InvitationsList/Content").size(), 2u) << "the row stays until a push";

  Inviters({});
  EXPECT_FALSE(UIProbe::Read("FriendPanel/RequestMark/Mark").active);
  EXPECT_TRUE(Rows("FriendPanel/Panel/Content/InvitationsList/Content").empty());
  EXPECT_TRUE(UIProbe::Read("FriendPanel/Panel/Content/InvitationsList/NotInviteFriendText").active);
}

TEST_F(HubPeople, ARowSetUpAgainActsOnlyOnTheFriendItNowShows) {
  menus()->OpenFriendPanel();
  Settle();
  Friends({{"Ann", false, 1}}, {});
  auto* row = Rows("FriendPanel/Panel/Content/FriendsList/Content")[0]->GetComponent<Korvane::UI::FriendInfoComponent>();
  std::vector<std::string> removed;
  // The same row is set up twice, as happens when a row is used again for another friend. The
  // second call has to replace the first callback; if it were added to it, one click would give
  // "Ann" and "Bob".
  row->SetupFriendInfo({{"Ann"}, true}, [&] { removed.push_back("Ann"); });
  row->SetupFriendInfo({{"Bob"}, false}, [&] { removed.push_back("Bob"); });
  ASSERT_TRUE(row->friendRemovalButton.Get()->Click());
  // Comparing the whole vector also catches Bob being removed twice by one click.
  EXPECT_EQ(removed, std::vector<std::string>{"Bob"});
}

TEST_F(HubPeople, TheFormRefusesABadIdInThePopupAndSendsNothing) {
  menus()->OpenFriendPanel();
  Settle();
  auto* form = UIProbe::Find("FriendPanel/Panel/Content/InviteForm")->GetComponent<Korvane::FriendInvitationSendingUI>();
  // One value for each way to fail: no digits, a minus sign, nothing at all, one above the signed
  // 32-bit maximum, and 2^32, which would turn into id 0 if it were cut to 32 bits.
  for (const char* bad : {"letters", "-5", "", "2147483648", "4294967296"}) {
    form->inviteeIdInput.Get()->text = bad;
    ASSERT_TRUE(Click("FriendPanel/Panel/Content/InviteForm/SendByIdButton"));
    EXPECT_TRUE(UIProbe::Read("FriendPanel/Panel/Popup").active) << bad;
    EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Popup/Content").text, "Please Enter Correct Player ID") << bad;
    EXPECT_EQ(form->inviteeIdInput.Get()->text, bad) << "the input keeps its text";
    EXPECT_FALSE(form->sendingInvitation());
    // Shuts the popup before the next value. If it stayed open, the next round's check that it is
    // active would pass on the old popup.
    Click("FriendPanel/Panel/Popup/ConfirmButton");
  }
  // Not connected: the answer comes at once and shows in the popup too.
  form->inviteeIdInput.Get()->text = " 42 ";
  ASSERT_TRUE(Click("FriendPanel/Panel/Content/InviteForm/SendByIdButton"));
  // A number that parses is taken out of the input as it is sent, even though the request then
  // fails; a refused one stays for the player to correct.
  EXPECT_TRUE(form->inviteeIdInput.Get()->text.empty());
  EXPECT_TRUE(UIProbe::Read("FriendPanel/Panel/Popup").active);
  // The wording of the failure is not fixed here, only that the popup does not report success.
  EXPECT_NE(UIProbe::Read("FriendPanel/Panel/Popup/Content").text, "Invitation Sent");
  // The flag has to drop on a failed answer as well, or the form would go on counting as busy.
  EXPECT_FALSE(form->sendingInvitation());
}

// ---- the team ----

TEST_F(HubPeople, NotInATeamTheListIsEmptyAndTheInvitePanelComesIn) {
  menus()->OpenTeamUIPanel();
  Settle();
  EXPECT_TRUE(UIProbe::Read("TeamPanel/MainPanel").active);
  EXPECT_TRUE(Rows("TeamPanel/MainPanel/Content").empty());
  EXPECT_FALSE(UIProbe::Read("TeamPanel/MainPanel/LeaveButton").active);
  EXPECT_FALSE(UIProbe::Read("TeamPanel/TeamMark/Mark").active);
  EXPECT_TRUE(UIProbe::Read("TeamPanel/InvitePanel").active);
  auto* invite = UIProbe::Find("TeamPanel/InvitePanel")->GetComponent<Korvane::UI::TeamInviteSafeZoneUIPanel>();
  // The panel starts at x = -1210 and moves right by 500, so it comes to rest at -710. The value
  // holds only after Settle, since during the motion x lies somewhere between.
  EXPECT_FLOAT_EQ(invite->rectTransform()->anchoredPosition.x, -1210 + 500) << "in from the left, by its width";
  EXPECT_EQ(UIProbe::Read("TeamPanel/MainPanel/MembersCount/Count").text, "0 Team Members (0 Pending)");

  // Closing the team panel takes the invite panel with it.
  menus()->OpenTeamUIPanel();
  // The same call opens and closes the panel, so the second one starts the way out. Both panels
  // turn inactive only when that motion has ended.
  Settle();
  EXPECT_FALSE(UIProbe::Read("TeamPanel/MainPanel").active);
  EXPECT_FALSE(UIProbe::Read("TeamPanel/InvitePanel").active);
  EXPECT_FALSE(menus()->hasPanelActive());
}

TEST_F(HubPeople, TheLeaderGetsMembersLeaderFirstThenPendingWithActionsAMemberNone) {
  const std::vector<PlayerTeamMemberInfo> members = {{"Ann", true}, {"Bob", false}};
  const std::vector<PlayerTeamMemberInfo> pending = {{"Cid", false}};
  // Pushed before the panel is opened, to keep apart what reads the remembered team (the rows) and
  // what waits for a push (the counter).
  Team(TeamStatus::TeamLeader, members, pending);
  EXPECT_TRUE(UIProbe::Read("TeamPanel/TeamMark/Mark").active) << "the hub's mark follows every push";
  menus()->OpenTeamUIPanel();
  Settle();
  EXPECT_EQ(UIProbe::Read("TeamPanel/MainPanel/MembersCount/Count").text, "0 Team Members (0 Pending)")
      << "the counter does not read the cache";
  EXPECT_EQ(Rows("TeamPanel/MainPanel/Content").size(), 3u) << "the list does";
  // The same data once more with the panel open. Now the counter follows: Ann and Bob are the 2
  // members and Cid is the 1 pending, who is not counted among the members.
  Team(TeamStatus::TeamLeader, members, pending);
  EXPECT_FALSE(UIProbe::Read("TeamPanel/InvitePanel").active) << "in a team the invite panel stays out";
  EXPECT_TRUE(UIProbe::Read("TeamPanel/MainPanel/LeaveButton").active);
  EXPECT_EQ(UIProbe::Read("TeamPanel/MainPanel/MembersCount/Count").text, "2 Team Members (1 Pending)");
  auto rows = Rows("TeamPanel/MainPanel/Content");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Text(rows[0], "Username"), "Ann");
  EXPECT_EQ(Text(rows[1], "Username"), "Bob");
  EXPECT_EQ(Text(rows[2], "Username"), "Cid");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Shown(rows[i], "MemberGroup"));
    EXPECT_FALSE(Shown(rows[i], "PendingGroup"));
    EXPECT_FALSE(Shown(rows[i], "PendingText"));
  }
  EXPECT_TRUE(Shown(rows[2], "PendingGroup"));
  EXPECT_TRUE(Shown(rows[2], "PendingText"));
  auto* cid = rows[2]->GetComponent<Korvane::UI::TeamMemberInfoComponent>();
  EXPECT_EQ(cid->usernameText.Get()->color.r, cid->pendingColor.r);
  // Exactly one listener: none would leave the leader's button dead, and two would send the
  // cancellation twice for one click.
  EXPECT_EQ(cid->cancelInvitationButton.Get()->onClick.count(), 1u);

  Team(TeamStatus::InTeam, members, pending);
  // The rows have to be fetched again, because the push rebuilt the list and the pointers read
  // before it may belong to rows that are gone.
  rows = Rows("TeamPanel/MainPanel/Content");
  ASSERT_EQ(rows.size(), 3u);
  // A plain member sees the same three people but can act on none of them. The listeners are
  // checked besides the hidden group, so a click that still reached a button would do nothing.
  for (auto* row : rows) {
    EXPECT_FALSE(Shown(row, "MemberGroup"));
    auto* c = row->GetComponent<Korvane::UI::TeamMemberInfoComponent>();
    EXPECT_TRUE(c->removeTeamMemberButton.Get()->onClick.empty());
    EXPECT_TRUE(c->cancelInvitationButton.Get()->onClick.empty());
  }
  // The pending group tells that a player is still invited, not that the viewer may cancel it, so
  // it stays shown to a plain member.
  EXPECT_TRUE(Shown(rows[2], "PendingGroup"));
}

TEST_F(HubPeople, TheInviteListHoldsOnlineFriendsFreeOnesFirst) {
  Friends({}, {{"Off"}});
  menus()->OpenTeamUIPanel();
  Settle();
  ASSERT_TRUE(UIProbe::Read("TeamPanel/InvitePanel").active);
  EXPECT_TRUE(Rows("TeamPanel/InvitePanel/Content").empty());
  EXPECT_TRUE(UIProbe::Read("TeamPanel/InvitePanel/NotInviteFriendText").active) << "offline friends do not count";

  // Busy is pushed first and must still come out last, so an untouched received order would fail
  // here. Of the two free friends only their group is checked, not which comes first.
  Friends({{"Busy", true, 1}, {"Free1", false, 2}, {"Free2", false, 3}}, {{"Off"}});
  EXPECT_FALSE(UIProbe::Read("TeamPanel/InvitePanel/NotInviteFriendText").active);
  auto rows = Rows("TeamPanel/InvitePanel/Content");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Text(rows[2], "Username"), "Busy");
  EXPECT_FALSE(Shown(rows[2], "InvitableGroup"));
  EXPECT_TRUE(Shown(rows[2], "NonInvitableGroup"));
  auto* busy = rows[2]->GetComponent<Korvane::UI::TeamInvitableInfoComponent>();
  // The row of a busy friend has no listener at all, so hiding the button is not the only thing
  // that stops an invitation.
  EXPECT_TRUE(busy->inviteButton.Get()->onClick.empty());
  EXPECT_EQ(busy->usernameText.Get()->color.r, busy->nonInvitableColor.r);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Shown(rows[i], "InvitableGroup"));
}

TEST_F(HubPeople, AnInvitationRaisesTheNoticeWithTheInvitersName) {
  // No frame is stepped after the event: the notice has to be up as soon as the listeners have
  // run.
  KorvaneGameManager::PopulateEvent(
      [](Korvane::IClientEventListener& l) { l.OnObtainTeamInvitation({"<i>Ann</i>", false}); });
  ASSERT_TRUE(UIProbe::Read("TeamPanel/InviteNotice").active);
  EXPECT_FALSE(UIProbe::Read("HubMenu/TeamInviteNotice").active) << "the team template's notice replaces the stand-in";
  // The inviter's name comes from another player, so its tags have to be broken here just as in
  // the friend list.
  EXPECT_EQ(UIProbe::Read("TeamPanel/InviteNotice/Message").text.find("<i>"), std::string::npos);
  // Not connected: the answer comes at once and the notice goes, the team panel stays shut.
  ASSERT_TRUE(Click("TeamPanel/InviteNotice/AcceptButton"));
  EXPECT_FALSE(UIProbe::Read("TeamPanel/InviteNotice").active);
  EXPECT_FALSE(UIProbe::Read("TeamPanel/MainPanel").active);
}

// ---- readiness on the manual clock ----

TEST_F(HubPeople, TheReadinessPanelHidesTwoRealSecondsAfterTheEndUnlessANewQueryComes) {
  const std::vector<PlayerTeamReadinessInfo> infos = {{"Ann", TeamMemberReadyState::Ready},
                                                      {"Bob", TeamMemberReadyState::Unselected}};
  // This is the first push, so there are no old rows to wait for and the list can be read without
  // a step.
  PushReadiness(&infos, RefreshTeamReadinessQueryStatus::Querying);
  ASSERT_TRUE(UIProbe::Read("TeamReadiness/MainContent").active);
  auto rows = Rows("TeamReadiness/MainContent/Content");
  ASSERT_EQ(rows.size(), 2u);
  auto* bob = rows[1]->GetComponent<Korvane::UI::TeamReadinessQueryUserUI>();
  EXPECT_EQ(bob->usernameText.Get()->color.r, bob->unselectedColor.r);
  EXPECT_FALSE(UIProbe::Read("TeamReadiness/MainContent/ReadyButton").active) << "the local player is not listed";

  // End, then a new query within 2 s: the panel stays.
  PushReadiness(&infos, RefreshTeamReadinessQueryStatus::End);
  // 1.5 s is still inside the 2 s wait. Advancing the clock alone runs no component, so each
  // advance is followed by a step that lets the panel look at the new time.
  d.AdvanceRealTime(1.5);
  d.Step();
  EXPECT_TRUE(UIProbe::Read("TeamReadiness/MainContent").active);
  PushReadiness(&infos, RefreshTeamReadinessQueryStatus::Initiative);
  // By now 4.5 s have passed since End. A hide that the new query had not called off would have
  // happened, so the panel still being there proves that it was dropped.
  d.AdvanceRealTime(3);
  d.Step();
  EXPECT_TRUE(UIProbe::Read("TeamReadiness/MainContent").active);

  // None, with the game's time standing still: hidden once 2 s of real time have gone.
  d.SetTimeScale(0);
  PushReadiness(nullptr, RefreshTeamReadinessQueryStatus::None);
  // The two advances lie on either side of the limit: 1.9 s is too early, and 1.9 + 0.2 = 2.1 s is
  // past it. With the time scale at 0, a wait counted in game time would never end.
  d.AdvanceRealTime(1.9);
  d.Step();
  EXPECT_TRUE(UIProbe::Read("TeamReadiness/MainContent").active);
  d.AdvanceRealTime(0.2);
  d.Step();
  EXPECT_FALSE(UIProbe::Read("TeamReadiness/MainContent").active);
  // Rows looks at each row's own active flag, so the two rows are still counted although the panel
  // around them is hidden.
  EXPECT_EQ(Rows("TeamReadiness/MainContent/Content").size(), 2u) << "a push without a list changes no row";
}

TEST_F(HubPeople, ARefusedAnswerShowsInTheErrorDialogAndAllowsAnother) {
  const std::vector<PlayerTeamReadinessInfo> infos = {{"Ann", TeamMemberReadyState::Unselected}};
  PushReadiness(&infos, RefreshTeamReadinessQueryStatus::Querying);
  // Signed in nowhere, the local player is in no list: the buttons are put up by hand.
  UIProbe::Find("TeamReadiness/MainContent/ReadyButton")->SetActive(true);
  auto* panel = UIProbe::Find("TeamReadiness")->GetComponent<Korvane::UI::TeamReadinessQueryUI>();
  // The request fails inside the click, so the dialog and the flag below are read without a step.
  ASSERT_TRUE(Click("TeamReadiness/MainContent/ReadyButton"));
  EXPECT_TRUE(UIProbe::Read("Dialogs/ErrorDialog/Content").active) << "not connected, answered at once";
  EXPECT_FALSE(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text.empty());
  // While an answer is awaited the panel counts as waiting. A failure has to end that state, or
  // the player could not answer again.
  EXPECT_FALSE(panel->waitingForResponse());
  EXPECT_TRUE(UIProbe::Read("TeamReadiness/MainContent/ReadyButton").active) << "the buttons wait for a push";
}

// ---- the mailbox ----

TEST_F(HubPeople, TheDevelopmentFillRunsNewestFirstAndSelectionHidesTheUnreadSignUntilARefresh) {
  menus()->OpenMailBoxPanel();
  Settle();
  auto* mailbox = UIProbe::Find("MailBox/Panel")->GetComponent<Korvane::UI::MailboxUI>();
  ASSERT_NE(mailbox, nullptr);
  EXPECT_TRUE(Rows("MailBox/Panel/Content").empty());

  // The get button without a selection changes nothing.
  ASSERT_TRUE(Click("MailBox/Panel/GetButton"));
  // Fills the list with eight mails that differ in date, type and read state; the checks below
  // depend on exactly that set.
  mailbox->TestMail();
  d.Step();
  auto rows = Rows("MailBox/Panel/Content");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(Text(rows[0], "Title"), "mail 2");
  EXPECT_EQ(Text(rows[0], "Type"), "NEWS");
  EXPECT_EQ(Text(rows[0], "Date"), "14-11-2018");
  EXPECT_TRUE(Shown(rows[0], "NewsIcon"));
  EXPECT_FALSE(Shown(rows[0], "MailIcon"));
  EXPECT_EQ(Text(rows[1], "Title"), "mail 5");
  EXPECT_FALSE(Shown(rows[1], "UnreadSign")) << "mail 5 is read";
  // Five mails carry the same date, so their order among themselves is not promised. Their titles
  // are gathered and sorted before comparing, and only their place as a block, rows 2 to 6, is
  // fixed.
  std::vector<std::string> tenth;
  for (int i = 2; i < 7; ++i) {
    EXPECT_EQ(Text(rows[i], "Date"), "10-11-2018");
    tenth.push_back(Text(rows[i], "Title"));
  }
  std::sort(tenth.begin(), tenth.end());
  EXPECT_EQ(tenth, (std::vector<std::string>{"mail 1", "mail 4", "mail 6", "mail 7", "mail 8"}));
  EXPECT_EQ(Text(rows[7], "Title"), "mail 3");
  // Pressed again now that there are mails: with none selected it must still take nothing, so all
  // 8 stay.
  ASSERT_TRUE(Click("MailBox/Panel/GetButton"));
  EXPECT_EQ(Rows("MailBox/Panel/Content").size(), 8u);

  // Selecting mail 3 hides its sign; removing mail 2 rebuilds the rows and the sign is back.
  EXPECT_FALSE(UIProbe::Read("MailBox/Panel/MailContent").active);
  // Mail 3 is the oldest and so the last row. It is opened first because its unread sign is looked
  // at again after the rebuild.
  ASSERT_TRUE(ClickIn(rows[7], "SlotButton"));
  EXPECT_FALSE(Shown(rows[7], "UnreadSign"));
  EXPECT_TRUE(Shown(rows[7], "SelectedMark"));
  EXPECT_TRUE(UIProbe::Read("MailBox/Panel/MailContent").active);
  EXPECT_EQ(UIProbe::Read("MailBox/Panel/MailContent").text, "mail 3 content");
  // Only one row is marked at a time: selecting mail 2 takes the mark off mail 3 and makes mail 2
  // the one the get button removes.
  ASSERT_TRUE(ClickIn(rows[0], "SlotButton"));
  EXPECT_FALSE(Shown(rows[7], "SelectedMark"));
  ASSERT_TRUE(Click("MailBox/Panel/GetButton"));
  // The removal rebuilds the list, and the old rows leave only at the end of the frame. Without
  // the step the count below could include them.
  d.Step();
  rows = Rows("MailBox/Panel/Content");
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(Text(rows[0], "Title"), "mail 5");
  // With mail 2 gone from the top, every mail moves up by one, so mail 3 goes from row 7 to row 6.
  EXPECT_EQ(Text(rows[6], "Title"), "mail 3");
  EXPECT_TRUE(Shown(rows[6], "UnreadSign")) << "the mail itself stayed unread";
  // The text shown belonged to the mail that was removed, so the content area has to close with
  // it.
  EXPECT_FALSE(UIProbe::Read("MailBox/Panel/MailContent").active);
  // The remembered selection pointed at a row of the old list. It must be let go in the rebuild,
  // or a later click would work on a row that no longer exists.
  EXPECT_FALSE(mailbox->lastSelectedMail().component);

  // The hide button closes the panel through the hub's manager.
  ASSERT_TRUE(Click("MailBox/Panel/HideButton"));
  Settle();
  EXPECT_FALSE(UIProbe::Read("MailBox/Panel").active);
  // The manager's own state is checked besides the panel's: a panel that merely switched itself
  // off would leave the manager believing that one is still open.
  EXPECT_FALSE(menus()->hasPanelActive());
}

}  // namespace
}  // namespace hubpeopletest
