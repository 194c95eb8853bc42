// A team on the lobby's road against the real master: the leader's two quick choices ask
// for readiness once and start the team once everybody is ready, a plain member sends
// nothing and sees the strip without cancel, and a new leader while matching stops it.

#include <gtest/gtest.h>

#include "engine/net/network_writer.h"
#include "lobby_test_support.h"
#include "playerdata/korvane_op_code.h"
#include "ui/lobby/matchmaking_ui.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"

namespace teamroadtest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::NetworkEventListener;
using Korvane::TeamStatus;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::MatchmakingUI;
using Korvane::UI::PVPDirectlyGameModeUI;
using lobbytest::Click;
using lobbytest::Read;
using KGM = KorvaneGameManager;

// Counts the readiness events that reach Bob's client. The test waits on the two counters to learn
// that a query has gone out or come to its end, and their final values tell how many queries the
// master really ran. Other statuses pass uncounted.
struct ReadinessHeard : Korvane::IClientEventListener {
  int initiatives = 0;
  int ends = 0;
  void OnRefreshTeamReadinessState(const std::vector<Korvane::PlayerTeamReadinessInfo>*,
                                   Korvane::RefreshTeamReadinessQueryStatus status) override {
    if (status == Korvane::RefreshTeamReadinessQueryStatus::Initiative) ++initiatives;
    if (status == Korvane::RefreshTeamReadinessQueryStatus::End) ++ends;
  }
};

class TeamRoad : public lobbytest::LobbyRoad {
 protected:
  // Opens the PVP panel and waits for its first mode entry, so that a click right after the call
  // finds its button. A failed ASSERT_TRUE here returns from this helper alone: the failure is
  // recorded, but the calling test goes on.
  void OpenModeScreen(Korvane::Testing::ClientWorld& client) {
    client.Do([] { MainMenuPanelManager::instance()->OpenPVPPanel(); });
    ASSERT_TRUE(PumpFor(client, [] { return Read("PVPPanel/ModeScreen/Content/0").active; }));
  }
};

TEST_F(TeamRoad, TheLeaderStartsOnceEverybodyIsReadyAndANewLeaderStopsTheMatching) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  Korvane::Testing::ClientWorld& bob = SignedIn("Bob");
  ShowLobby(ann);
  ShowLobby(bob);
  ReadinessHeard bobHeard;
  // The listener is registered by address, so it has to stay alive until the unregistering at the
  // end of the test.
  bob.Do([&] { KGM::RegisterEventListener(&bobHeard); });

  // Ann invites Bob, who joins: Ann leads.
  std::optional<bool> invited, joined;
  // The optionals keep three cases apart: no answer yet, refused and accepted. Pumping waits for
  // an answer of either kind, and the assert after it demands an accepting one.
  ann.Do([&] { KGM::SendTeamMemberInvitation("Bob", [&](bool ok, const Korvane::OptionalText&) { invited = ok; }); });
  ASSERT_TRUE(f.Pump([&] { return invited.has_value(); }));
  ASSERT_TRUE(*invited);
  bob.Do([&] { KGM::AcceptTeamMemberInvitation([&](bool ok, const Korvane::OptionalText&) { joined = ok; }); });
  // Bob's answer alone is not enough. Both clients must also have seen the new team, because the
  // mode clicks below act differently for a leader and a plain member.
  ASSERT_TRUE(f.Pump([&] {
    return joined.has_value() && ann.Get([] { return NetworkEventListener::teamMembers().size() == 2; }) &&
           bob.Get([] { return NetworkEventListener::teamStatus() == TeamStatus::InTeam; });
  }));
  ASSERT_TRUE(*joined);
  ASSERT_EQ(ann.Get([] { return NetworkEventListener::teamStatus(); }), TeamStatus::TeamLeader);

  OpenModeScreen(ann);
  OpenModeScreen(bob);
  // A plain member's choice sends nothing.
  bob.Do([] {
    ASSERT_TRUE(Click("PVPPanel/ModeScreen/Content/0/ModeButton"));
    // isMatching() turns true on the click alone, with no query running, so it is no sign that the
    // master has started a matching.
    EXPECT_TRUE(PVPDirectlyGameModeUI::instance()->isMatching());
    EXPECT_FALSE(PVPDirectlyGameModeUI::instance()->queryingForReadiness());
  });
  // With a query already running the screen's own is refused: the master's text shows and a
  // new start is allowed.
  std::optional<bool> direct;
  // This query goes past the mode screen, whose own querying flag stays off, so the click below
  // still sends a request. Waiting for Bob's first Initiative makes sure the master has the query
  // running before that click.
  ann.Do([&] { KGM::InitiateTeamReadinessQuery([&](bool ok, const Korvane::OptionalText&) { direct = ok; }, [] {}); });
  ASSERT_TRUE(f.Pump([&] { return direct.has_value() && bobHeard.initiatives == 1; }));
  ASSERT_TRUE(*direct);
  ann.Do([] { ASSERT_TRUE(Click("PVPPanel/ModeScreen/Content/0/ModeButton")); });
  ASSERT_TRUE(PumpFor(ann, [] { return Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content").active; }));
  ann.Do([] {
    EXPECT_FALSE(Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text.empty());
    // The flag has to fall after a refusal. If it stayed set, Ann's next choice would count as
    // made during a query and would send nothing.
    EXPECT_FALSE(PVPDirectlyGameModeUI::instance()->queryingForReadiness());
    // Closed here so that the later check for a closed error dialog speaks of the second query
    // only.
    Korvane::UI::ErrorDialog::instance()->Close();
  });
  // Bob's reply ends the direct query. It must be over before Ann chooses again, since the master
  // refuses a second query while one runs.
  bob.Do([] { KGM::ReplyTeamReadinessQuery(true, nullptr); });
  ASSERT_TRUE(f.Pump([&] { return bobHeard.ends == 1; }));
  // The direct query was given an empty callback, so its end starts no matching.
  EXPECT_FALSE(ann.Get([] { return KGM::state().isCurrentlyMatching; }));
  // Ann's panel closes at this point. Without this wait, OpenModeScreen could find the old entry
  // still active and return at once, and the clicks would go to a panel about to close.
  ASSERT_TRUE(PumpFor(ann, [] { return !Read("PVPPanel").active; }));
  OpenModeScreen(ann);

  // Two quick choices of the leader: one readiness query (a second would be refused "YAHAR").
  ann.Do([] {
    // Both clicks run in one Do, so the second falls while the first one's query is still open. It
    // sends no query of its own and only moves the index from 0 to 1.
    ASSERT_TRUE(Click("PVPPanel/ModeScreen/Content/0/ModeButton"));
    ASSERT_TRUE(Click("PVPPanel/ModeScreen/Content/1/ModeButton"));
    EXPECT_TRUE(PVPDirectlyGameModeUI::instance()->queryingForReadiness());
    EXPECT_EQ(PVPDirectlyGameModeUI::instance()->gameModeIndex(), 1) << "the start takes the index current then";
  });
  ASSERT_TRUE(f.Pump([&] { return bobHeard.initiatives == 2; }));
  EXPECT_FALSE(ann.Get([] { return KGM::state().isCurrentlyMatching; })) << "nobody is ready yet";
  bob.Do([] { KGM::ReplyTeamReadinessQuery(true, nullptr); });

  // Everybody ready: the team's matching starts, for both.
  ASSERT_TRUE(f.Pump([&] {
    return ann.Get([] { return Read("MatchmakingUI/Content").active; }) &&
           bob.Get([] { return Read("MatchmakingUI/Content").active; });
  }));
  // One query came from the direct call and one from the two clicks, which makes 2 of each event.
  EXPECT_EQ(bobHeard.initiatives, 2);
  EXPECT_EQ(bobHeard.ends, 2);
  ann.Do([] {
    EXPECT_TRUE(Read("MatchmakingUI/Content/CancelButton").active);
    EXPECT_TRUE(MatchmakingUI::instance()->stopMatchingWithTeam());
    // The strip shows members over places: the team of two in a room for ten.
    EXPECT_EQ(Read("MatchmakingUI/Content/StatusText").text, "2/10");
    EXPECT_FALSE(PVPDirectlyGameModeUI::instance()->queryingForReadiness());
    // Checking found first keeps a mistyped path from passing as a closed dialog.
    EXPECT_TRUE(Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content").found);
    EXPECT_FALSE(Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content").active);
    EXPECT_EQ(MatchmakingUI::instance()->lastTeamLeader(), "Ann");
  });
  bob.Do([] {
    EXPECT_FALSE(Read("MatchmakingUI/Content/CancelButton").active) << "a plain member cannot cancel";
    EXPECT_FALSE(MatchmakingUI::instance()->stopMatchingWithTeam());
  });
  // Equal room numbers show that the team shares one matching, not two that started side by side.
  EXPECT_EQ(ann.Get([] { return KGM::currentMatchingInfo().matchingRoomID; }),
            bob.Get([] { return KGM::currentMatchingInfo().matchingRoomID; }));

  // The master tells Ann that Bob leads now: her strip stops the team's matching.
  engine::NetworkWriter team;
  // The packet is written by hand, so fields must keep the order the client reads: status, team
  // id, member count, then that many names. Bob stands first and Ann's own status drops from
  // leader to InTeam.
  team.WritePackedUInt32(static_cast<std::uint32_t>(TeamStatus::InTeam));
  team.WritePackedUInt64(ann.Get([] { return NetworkEventListener::teamId(); }));
  team.WritePackedUInt32(2);
  team.Write(std::string("Bob"));
  team.Write(std::string("Ann"));
  team.WritePackedUInt32(0);
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientRefreshTeamInfo, team.ToArray());
  // Only Ann was sent the new team. Bob's strip closing as well shows that her stop reached the
  // master and ended the matching for both.
  ASSERT_TRUE(f.Pump([&] {
    return !ann.Get([] { return Read("MatchmakingUI/Content").active; }) &&
           !bob.Get([] { return Read("MatchmakingUI/Content").active; });
  }));
  EXPECT_EQ(ann.Get([] { return MatchmakingUI::instance()->lastTeamLeader(); }), "Bob");
  EXPECT_FALSE(bob.Get([] { return KGM::state().isCurrentlyMatching; }));
  bob.Do([&] { KGM::UnregisterEventListener(&bobHeard); });
}

}  // namespace
}  // namespace teamroadtest
