// The hub's people screens with real processes: the program master serving the game's
// operations, and three phones of the game's own client code in the hub the master spawned,
// each with the hub's menus made from the interface bundle as a phone makes them. Friends by
// id, a team with one accept and one decline, and the leader's readiness query, every change
// read from the screens after the master's push.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "road_fixture.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/people_screens_probe.h"
#include "ui/social/team_readiness_ui.h"
#include "ui/toolkit/system_msg_terms.h"

namespace Vessik::MasterServer {
namespace hub_people_road_test {

using Korvane::KorvaneGameManager;
using Korvane::NetworkEventListener;
using Korvane::Testing::RoadPlayer;
using Korvane::UI::MainMenuPanelManager;
using namespace peopleprobe;

class HubPeopleRoadTest : public Testing::PhoneRoadTest {
 protected:
  bool PumpFor(RoadPlayer& phone, const std::function<bool()>& done) {
    return Pump([&] { return phone.In(done); });
  }
  void Open(RoadPlayer& phone, void (MainMenuPanelManager::*open)()) {
    phone.In([&] { (MainMenuPanelManager::instance()->*open)(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    Pump([&] { return std::chrono::steady_clock::now() > until; });  // the slide
  }
};

TEST_F(HubPeopleRoadTest, ThreePhonesMakeFriendsAndATeamAndAskForReadiness) {
  const int port = StartMasterAndSpawner();
  RoadPlayer& ann = InHub("Ann", port);
  RoadPlayer& bob = InHub("Bob", port);
  RoadPlayer& cid = InHub("Cid", port);
  if (HasFatalFailure() || HasFailure()) return;
  const auto bobId = bob.In([] { return KorvaneGameManager::state().userId; });
  for (RoadPlayer* phone : {&ann, &bob, &cid}) Open(*phone, &MainMenuPanelManager::OpenFriendPanel);

  // Ann invites Bob by id (5006) and Cid by name (5007); Bob's badge shows (5005).
  ann.In([&] {
    Form()->inviteeIdInput.Get()->text = std::to_string(bobId);
    ASSERT_TRUE(Click("FriendPanel/Panel/Content/InviteForm/SendByIdButton"));
  });
  ASSERT_TRUE(PumpFor(ann, [] { return !Form()->sendingInvitation(); }));
  ann.In([] {
    EXPECT_EQ(UIProbe::Read("FriendPanel/Panel/Popup/Content").text, "Invitation Sent");
    Form()->inviteeInput.Get()->text = "Cid";
    ASSERT_TRUE(Click("FriendPanel/Panel/Content/InviteForm/SendByNameButton"));
  });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("FriendPanel/RequestMark/Mark").active; })) << program.text;
  // Bob and Cid accept (5008): both lists follow the friends push (5004).
  for (RoadPlayer* phone : {&bob, &cid}) {
    ASSERT_TRUE(PumpFor(*phone, [] { return Names(kInvitations) == std::vector<std::string>{"Ann"}; }));
    phone->In([] {
      ASSERT_TRUE(ClickRow(kInvitations, "Ann", "InvitationGroup/AcceptButton"));
      ASSERT_TRUE(Click("FriendPanel/Panel/Popup/ConfirmButton"));
    });
  }
  ASSERT_TRUE(PumpFor(bob, [] { return Names(kFriends) == std::vector<std::string>{"Ann"}; }));
  ASSERT_TRUE(PumpFor(ann, [] { return Names(kFriends).size() == 2; }));
  EXPECT_EQ(bob.In([] { return UIProbe::Read("FriendPanel/Panel/Content/FriendsCount/Count").text; }), "1 ALLIES");
  EXPECT_FALSE(bob.In([] { return UIProbe::Read("FriendPanel/RequestMark/Mark").active; }));

  // Ann invites both to a team (5011) from the invite panel; Bob accepts (5012), Cid declines
  // (5013); the team push (5018) lists Ann, then Bob, and no Cid.
  Open(ann, &MainMenuPanelManager::OpenTeamUIPanel);
  ASSERT_TRUE(PumpFor(ann, [] { return Names(kInvitable).size() == 2; }));
  ann.In([] {
    ASSERT_TRUE(ClickRow(kInvitable, "Bob", "InvitableGroup/InviteButton"));
    ASSERT_TRUE(ClickRow(kInvitable, "Cid", "InvitableGroup/InviteButton"));
  });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("TeamPanel/InviteNotice").active; }));
  ASSERT_TRUE(PumpFor(cid, [] { return UIProbe::Read("TeamPanel/InviteNotice").active; }));
  EXPECT_EQ(bob.In([] { return UIProbe::Read("TeamPanel/InviteNotice/Message").text; }), "Ann");
  bob.In([] { ASSERT_TRUE(Click("TeamPanel/InviteNotice/AcceptButton")); });
  cid.In([] { ASSERT_TRUE(Click("TeamPanel/InviteNotice/DeclineButton")); });
  ASSERT_TRUE(PumpFor(ann, [] { return Names(kMembers) == std::vector<std::string>{"Ann", "Bob"}; }));
  ASSERT_TRUE(PumpFor(bob, [] { return Names(kMembers) == std::vector<std::string>{"Ann", "Bob"}; }))
      << "the accept opened Bob's team panel";
  ASSERT_TRUE(PumpFor(cid, [] { return !UIProbe::Read("TeamPanel/InviteNotice").active; }));
  EXPECT_TRUE(bob.In([] { return UIProbe::Read("TeamPanel/TeamMark/Mark").active; }));
  EXPECT_FALSE(cid.In([] { return UIProbe::Read("TeamPanel/TeamMark/Mark").active; }));

  // Ann asks (5200): Bob answers Ready (5201), the push (5202) hides his buttons, and Ann's
  // start runs once at the end.
  int starts = 0;
  ann.In([&] {
    KorvaneGameManager::InitiateTeamReadinessQuery([](bool, const Korvane::OptionalText&) {}, [&] { ++starts; });
  });
  ASSERT_TRUE(PumpFor(bob, [] {
    return UIProbe::Read("TeamReadiness/MainContent/ReadyButton").active &&
           UIProbe::Read("TeamReadiness/MainContent/NotReadyButton").active;
  }));
  EXPECT_FALSE(ann.In([] { return UIProbe::Read("TeamReadiness/MainContent/ReadyButton").active; }))
      << "the leader has answered by asking";
  bob.In([] {
    ASSERT_TRUE(Click("TeamReadiness/MainContent/ReadyButton"));
    ASSERT_TRUE(Click("TeamReadiness/MainContent/ReadyButton"));
  });
  ASSERT_TRUE(Pump([&] { return starts > 0; })) << program.text;
  EXPECT_FALSE(bob.In([] { return UIProbe::Read("TeamReadiness/MainContent/ReadyButton").active; }));
  EXPECT_EQ(starts, 1);
  // Both panels hide 2 s of real time after the end.
  ASSERT_TRUE(PumpFor(bob, [] { return !UIProbe::Read("TeamReadiness/MainContent").active; }));
  ASSERT_TRUE(PumpFor(ann, [] { return !UIProbe::Read("TeamReadiness/MainContent").active; }));
  EXPECT_EQ(starts, 1);

  // A Not ready ends the next query with nothing started, and the panels hide again.
  int later = 0;
  ann.In([&] {
    KorvaneGameManager::InitiateTeamReadinessQuery([](bool, const Korvane::OptionalText&) {}, [&] { ++later; });
  });
  ASSERT_TRUE(PumpFor(bob, [] { return UIProbe::Read("TeamReadiness/MainContent/NotReadyButton").active; }));
  bob.In([] { ASSERT_TRUE(Click("TeamReadiness/MainContent/NotReadyButton")); });
  const auto ended = [] {
    return NetworkEventListener::readinessQueryStatus() == Korvane::RefreshTeamReadinessQueryStatus::End;
  };
  ASSERT_TRUE(Pump([&] { return ann.In(ended) && bob.In(ended); })) << program.text;
  ASSERT_TRUE(PumpFor(bob, [] { return !UIProbe::Read("TeamReadiness/MainContent").active; }));
  ASSERT_TRUE(PumpFor(ann, [] { return !UIProbe::Read("TeamReadiness/MainContent").active; }));
  EXPECT_EQ(later, 0);
  EXPECT_EQ(starts, 1);

  // Cid's eleventh invitation within the minute shows the master's refusal, translated.
  const std::string refused = cid.In([] { return SystemMsg::GetTranslateSystemTerm("PTAL"); });
  const std::string unknown = cid.In([] { return SystemMsg::GetTranslateSystemTerm("PlayerNF"); });
  const int sent = InviteNobodyUntilRefused([&](const std::function<void()>& work) { cid.In(work); },
                                            [&](const std::function<bool()>& done) { return PumpFor(cid, done); },
                                            refused, unknown);
  EXPECT_GE(sent, 11);
}

}  // namespace hub_people_road_test
}  // namespace Vessik::MasterServer
