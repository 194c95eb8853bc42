// The hub's friend, team and readiness screens of data/ui on three phones against the real
// master: every change the screens show comes from the master's pushes after a click sent a
// request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/session_fixture.h"
#include "engine/core/game_object.h"
#include "gameops/matching_ops_module.h"
#include "playerdata/korvane_op_code.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/friends_ui.h"
#include "ui/social/team_readiness_ui.h"
#include "ui/social/team_ui.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "ui/social/people_screens_probe.h"

namespace hubpeopleroadtest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::NetworkEventListener;
using Korvane::TeamStatus;
using Korvane::Testing::ClientWorld;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::UIProbe;
using toolkittest::LoadTemplate;
using namespace peopleprobe;

class HubPeopleRoad : public ::testing::Test {
 protected:
  HubPeopleRoad()
      : f([](engine::GameObject& object) {
          // Readiness answers end a query; the master's own deadline stays out of the road.
          object.GetComponent<Korvane::GameOps::MatchingOpsModule>()->Settings.readinessSeconds = 3600;
        }) {}

  // A signed-in phone with the hub's menus and this road's screens of data/ui.
  ClientWorld& Phone(const std::string& name) {
    ClientWorld& client = f.NewClient();
    client.Do([] { NetworkEventListener::Initialize(); });
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    client.Do([] {
      for (const char* t : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/HubMenu.prefab",
                            "ui/FriendPanel.prefab", "ui/TeamPanel.prefab", "ui/TeamReadiness.prefab"})
        ASSERT_TRUE(LoadTemplate(t)) << t;
    });
    client.Step(0.02);
    return client;
  }
  bool PumpFor(ClientWorld& client, const std::function<bool()>& done) {
    return f.Pump([&] { return client.Get(done); });
  }
  // Lets the panels' slides finish.
  static void Settle(ClientWorld& client) {
    for (int i = 0; i < 20; ++i) client.Step(0.05);
  }
  static void Open(ClientWorld& client, void (MainMenuPanelManager::*open)()) {
    client.Do([&] { (MainMenuPanelManager::instance()->*open)(); });
    Settle(client);
  }

  Korvane::Testing::SessionFixture f;
};

TEST_F(HubPeopleRoad, FriendsThenATeamThenReadinessAllFromThePushes) {
  ClientWorld& ann = Phone("Ann");
  ClientWorld& bob = Phone("Bob");
  ClientWorld& cid = Phone("Cid");
  const auto bobId = bob.Get([] { return KorvaneGameManager::state().userId; });
  for (ClientWorld* phone : {&ann, &bob, &cid}) Open(*phone, &MainMenuPanelManager::OpenFriendPanel);

  // Ann invites Bob by his id and Cid by name: each answer shows in her popup.
  ann.Do([&] {
    EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Content/InviteForm/UserInfo").text,
              "Ann (" + std::to_string(KorvaneGameManager::state().userId) + ")");
    Form()->inviteeIdInput.Get()->text = " " + std::to_string(bobId) + " ";
    ASSERT_TRUE(Click("FriendPanel/Panel/Content/InviteForm/SendByIdButton"));
    EXPECT_TRUE(Form()->sendingInvitation());
    // A second one would be refused as already invited, after the first's answer.
    ASSERT_TRUE(Click("FriendPanel/Panel/Content/InviteForm/SendByIdButton"));
  });
  ASSERT_TRUE(PumpFor(ann, [] { return !Form()->sendingInvitation(); }));
  for (int i = 0; i < 50; ++i) f.Pump([] { return true; });
  ann.Do([] {
    EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Popup/Content").text, "Invitation Sent") << "one request";
    Form()->inviteeInput.Get()->text = "Cid";
    ASSERT_TRUE(Click("FriendPanel/Panel/Content/InviteForm/SendByNameButton"));
  });
  ASSERT_TRUE(PumpFor(ann, [] { return !Form()->sendingInvitation(); }));
  EXPECT_EQ(ann.Get([] { return UIProbe::Read("FriendPanel/Panel/Popup/Content").text; }), "Invitation Sent");

  // Bob's badge and list show the invitation; he accepts through the popup.
  ASSERT_TRUE(PumpFor(bob, [] { return Names(kInvitations) == std::vector<std::string>{"Ann"}; }));
  bob.Do([] {
    EXPECT_TRUE(UIProbe::Read("FriendPanel/RequestMark/Mark").active);
    ASSERT_TRUE(ClickRow(kInvitations, "Ann", "InvitationGroup/AcceptButton"));
    ASSERT_TRUE(Click("FriendPanel/Panel/Popup/ConfirmButton"));
    EXPECT_FALSE(ClickRow(kInvitations, "Ann", "InvitationGroup/AcceptButton")) << "the row waits for the answer";
  });
  ASSERT_TRUE(PumpFor(ann, [] { return Names(kFriends) == std::vector<std::string>{"Bob"}; }));
  ASSERT_TRUE(PumpFor(bob, [] { return Names(kFriends) == std::vector<std::string>{"Ann"} && Names(kInvitations).empty(); }));
  for (ClientWorld* phone : {&ann, &bob})
    EXPECT_EQ(phone->Get([] { return UIProbe::Read("FriendPanel/Panel/Content/FriendsCount/Count").text; }), "1 ALLIES");
  // The badge is asked of the master; with no ranked season there is none to show.
  EXPECT_FALSE(ann.Get([] { return UIProbe::Read(std::string(kFriends) + "/Row/FriendGroup/Rank").active; }));
  EXPECT_TRUE(ann.Get([] { return UIProbe::Read(std::string(kFriends) + "/Row/FriendGroup/Rank").found; }));
  bob.Do([] {
    EXPECT_FALSE(UIProbe::Read("FriendPanel/RequestMark/Mark").active);
    EXPECT_TRUE(UIProbe::Read("FriendPanel/Panel/Content/InvitationsList/NotInviteFriendText").active);
  });
  // Cid's list has no popup: his accept goes at once.
  ASSERT_TRUE(PumpFor(cid, [] { return Names(kInvitations) == std::vector<std::string>{"Ann"}; }));
  cid.Do([] {
    UIProbe::Find("FriendPanel/Panel/Content/InvitationsList")
        ->GetComponent<Korvane::UI::FriendInvitationsListUI>()
        ->friendPopupNotice = {};
    ASSERT_TRUE(ClickRow(kInvitations, "Ann", "InvitationGroup/AcceptButton"));
    EXPECT_FALSE(UIProbe::Read("FriendPanel/Panel/Popup").active);
  });
  ASSERT_TRUE(PumpFor(ann, [] { return Names(kFriends).size() == 2; }));

  // Ann, in no team, opens the team panel: the invite panel lists both.
  Open(ann, &MainMenuPanelManager::OpenTeamUIPanel);
  for (ClientWorld* phone : {&bob, &cid}) Open(*phone, &MainMenuPanelManager::OpenTeamUIPanel);
  ann.Do([] {
    EXPECT_TRUE(UIProbe::Read("TeamPanel/InvitePanel").active);
    EXPECT_EQ(Names(kInvitable).size(), 2u);
    ASSERT_TRUE(ClickRow(kInvitable, "Bob", "InvitableGroup/InviteButton"));
    ASSERT_TRUE(ClickRow(kInvitable, "Cid", "InvitableGroup/InviteButton"));
  });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("TeamPanel/InviteNotice").active; }));
  ASSERT_TRUE(PumpFor(cid, [] { return UIProbe::Read("TeamPanel/InviteNotice").active; }));
  EXPECT_EQ(bob.Get([] { return UIProbe::Read("TeamPanel/InviteNotice/Message").text; }), "Ann");
  ASSERT_TRUE(PumpFor(ann, [] { return Names(kMembers) == std::vector<std::string>{"Ann", "Bob", "Cid"}; }));
  ann.Do([] { EXPECT_EQ(UIProbe::Read("TeamPanel/MainPanel/MembersCount/Count").text, "1 Team Members (2 Pending)"); });

  // Bob accepts, Cid declines.
  bob.Do([] { ASSERT_TRUE(Click("TeamPanel/InviteNotice/AcceptButton")); });
  cid.Do([] { ASSERT_TRUE(Click("TeamPanel/InviteNotice/DeclineButton")); });
  ASSERT_TRUE(PumpFor(ann, [] { return Names(kMembers) == std::vector<std::string>{"Ann", "Bob"}; }));
  ASSERT_TRUE(PumpFor(bob, [] { return Names(kMembers) == std::vector<std::string>{"Ann", "Bob"}; }));
  ASSERT_TRUE(PumpFor(cid, [] { return !UIProbe::Read("TeamPanel/InviteNotice").active; }));
  Settle(bob);
  bob.Do([] {
    EXPECT_FALSE(UIProbe::Read("TeamPanel/InviteNotice").active);
    EXPECT_TRUE(UIProbe::Read("TeamPanel/MainPanel").active) << "the open team panel was not closed by the accept";
    EXPECT_TRUE(UIProbe::Read("TeamPanel/TeamMark/Mark").active);
    EXPECT_TRUE(UIProbe::Read("TeamPanel/MainPanel/LeaveButton").active);
    for (auto* row : Rows(kMembers)) EXPECT_FALSE(UIProbe::Read(row->transform()->Find("MemberGroup")->gameObject()).active);
  });
  ann.Do([] {
    EXPECT_EQ(NetworkEventListener::teamStatus(), TeamStatus::TeamLeader);
    for (auto* row : Rows(kMembers)) EXPECT_TRUE(UIProbe::Read(row->transform()->Find("MemberGroup")->gameObject()).active);
    EXPECT_EQ(UIProbe::Read("TeamPanel/MainPanel/MembersCount/Count").text, "2 Team Members (0 Pending)");
  });
  EXPECT_FALSE(cid.Get([] { return UIProbe::Read("TeamPanel/TeamMark/Mark").active; }));

  // Readiness: Bob sees both buttons, answers Ready once, and his name turns ready.
  int starts = 0;
  ann.Do([&] { KorvaneGameManager::InitiateTeamReadinessQuery([](bool, const Korvane::OptionalText&) {}, [&] { ++starts; }); });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("TeamReadiness/MainContent/ReadyButton").active; }));
  bob.Do([] {
    EXPECT_TRUE(UIProbe::Read("TeamReadiness/MainContent/NotReadyButton").active);
    ASSERT_TRUE(Click("TeamReadiness/MainContent/ReadyButton"));
    ASSERT_TRUE(Click("TeamReadiness/MainContent/ReadyButton"));
    EXPECT_TRUE(UIProbe::Find("TeamReadiness")->GetComponent<Korvane::UI::TeamReadinessQueryUI>()->waitingForResponse());
  });
  ASSERT_TRUE(f.Pump([&] { return starts > 0; }));
  bob.Do([] {
    EXPECT_FALSE(UIProbe::Read("TeamReadiness/MainContent/ReadyButton").active);
    for (auto* row : Rows("TeamReadiness/MainContent/Content")) {
      auto* user = row->GetComponent<Korvane::UI::TeamReadinessQueryUserUI>();
      EXPECT_EQ(user->usernameText.Get()->color.g, user->readyColor.g) << user->usernameText.Get()->text;
    }
  });
  for (int i = 0; i < 50; ++i) f.Pump([] { return true; });
  EXPECT_EQ(starts, 1) << "the leader's start runs once";

  // A Not ready starts nothing, and every panel hides 2 s of real time later.
  int later = 0;
  ann.Do([&] { KorvaneGameManager::InitiateTeamReadinessQuery([](bool, const Korvane::OptionalText&) {}, [&] { ++later; }); });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("TeamReadiness/MainContent/ReadyButton").active; }));
  bob.Do([] { ASSERT_TRUE(Click("TeamReadiness/MainContent/NotReadyButton")); });
  const auto ended = [] { return NetworkEventListener::readinessQueryStatus() == Korvane::RefreshTeamReadinessQueryStatus::End; };
  ASSERT_TRUE(f.Pump([&] { return ann.Get(ended) && bob.Get(ended); }));
  for (ClientWorld* phone : {&ann, &bob}) {
    phone->Step(2.1);
    EXPECT_FALSE(phone->Get([] { return UIProbe::Read("TeamReadiness/MainContent").active; }));
  }
  EXPECT_EQ(later, 0);
  EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace hubpeopleroadtest

namespace hubpeopleroadtest {
namespace {

TEST_F(HubPeopleRoad, InvitationsPastTheMinutesAllowanceShowTheMastersRefusal) {
  ClientWorld& ann = Phone("Ann");
  Open(ann, &MainMenuPanelManager::OpenFriendPanel);
  const std::string refused = ann.Get([] { return SystemMsg::GetTranslateSystemTerm("PTAL"); });
  const std::string unknown = ann.Get([] { return SystemMsg::GetTranslateSystemTerm("PlayerNF"); });
  // Ten a minute are allowed; the wall clock may give one more back meanwhile.
  const int sent = InviteNobodyUntilRefused([&](const std::function<void()>& work) { ann.Do(work); },
                                            [&](const std::function<bool()>& done) { return PumpFor(ann, done); },
                                            refused, unknown);
  EXPECT_GE(sent, 11);
}

}  // namespace
}  // namespace hubpeopleroadtest

namespace hubpeopleroadtest {
namespace {

// Pushes whose lists cannot be read leave the screens as the last good push drew them.
TEST_F(HubPeopleRoad, UnreadablePushesLeaveTheListsAsTheyWere) {
  ClientWorld& ann = Phone("Ann");
  ClientWorld& bob = Phone("Bob");
  std::optional<bool> invited, accepted;
  ann.Do([&] { KorvaneGameManager::SendFriendInvitation("Bob", [&](bool ok, const Korvane::OptionalText&) { invited = ok; }); });
  ASSERT_TRUE(f.Pump([&] { return invited.has_value(); }));
  bob.Do([&] { KorvaneGameManager::AcceptFriendInvitation("Ann", [&](bool ok, const Korvane::OptionalText&) { accepted = ok; }); });
  ASSERT_TRUE(f.Pump([&] { return accepted.has_value() && ann.Get([] { return NetworkEventListener::onlineFriends().size() == 1; }); }));
  Open(ann, &MainMenuPanelManager::OpenFriendPanel);
  ASSERT_EQ(ann.Get([] { return Names(kFriends); }), std::vector<std::string>{"Bob"});

  namespace op = Korvane::KorvaneOpCode;
  // A count of a thousand friends in three bytes; an invitation count past the data; a team
  // status the game does not have.
  f.PushTo("Ann", op::ClientRefreshFriendsList, {0xE8, 0x07, 0x01});
  f.PushTo("Ann", op::ClientRefreshFriendInvitations, {0x05});
  f.PushTo("Ann", op::ClientRefreshTeamInfo, {0x09});
  for (int i = 0; i < 50; ++i) f.Pump([] { return true; });
  ann.Do([] {
    EXPECT_EQ(Names(kFriends), std::vector<std::string>{"Bob"});
    EXPECT_EQ(NetworkEventListener::onlineFriends().size(), 1u);
    EXPECT_EQ(NetworkEventListener::teamStatus(), TeamStatus::NotInTeam);
    EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Content/FriendsList/Content/Row/Username").text, "Bob");
  });
  // The same way, a readable list gets through.
  f.PushTo("Ann", op::ClientRefreshFriendsList, {0x00, 0x00});
  ASSERT_TRUE(PumpFor(ann, [] { return Names(kFriends).empty(); }));
}

}  // namespace
}  // namespace hubpeopleroadtest
