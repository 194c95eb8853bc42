// The cooperative road against the real master over loopback: the ready button opens the
// room choice, creating sends the stage's matching, the master's 5507 opens the matching-room
// window with the stage and the members, a second player joins from the list, the leader's
// start and broadcast, quitting, and the pushes the window must not take.

#include <gtest/gtest.h>

#include "client/session/korvane_game_manager.h"
#include "content/items/databases.h"
#include "pve_test_support.h"
#include "ui/lobby/cooperative_hub_services.h"
#include "ui/lobby/pve_rooms.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace pveroomroadtest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::TeamStatus;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::PvEMapType;
using Korvane::UI::PvEMemberUI;
using Korvane::UI::PvERoomListUI;
using Korvane::UI::PvERoomUI;
using Korvane::UI::PvEUI;
using pvetest::Click;
using pvetest::kScreen;
using pvetest::kWindow;
using pvetest::Read;
using KGM = KorvaneGameManager;

// The test dungeon: open to a new player without any stage done.
constexpr std::uint32_t kStage = 40;

// The tests sign players in and show the screens first; the members here then bring a client to
// the room choice and read the matching-room window.
class RoomRoad : public pvetest::PveRoad {
 protected:
  // Needs a client that is signed in and has its screens shown, and leaves it at the room choice
  // with nothing sent for matching yet. It expects kStage to be preselected, so the tutorial test,
  // which gets another stage, opens the screen by itself.
  void OpenReady(Korvane::Testing::ClientWorld& client) {
    client.Do([] {
      ASSERT_TRUE(PvEUI::instance()->OpenMap(PvEMapType::Normal));
      MainMenuPanelManager::instance()->CloseOthersAndOpenPanel({PvEUI::instance()});
    });
    // The screen does not open within the call, so the client is pumped until the map is active;
    // only then is there a stage to check and a button to press.
    ASSERT_TRUE(PumpFor(client, [] { return Read(std::string(kScreen) + "MapMovement").active; }));
    client.Do([] {
      ASSERT_EQ(PvEUI::instance()->selectedGameLevel()->id, kStage);
      ASSERT_TRUE(Click(std::string(kScreen) + "ReadyButton"));
      EXPECT_TRUE(Read("PvERoomPanel").active);
      EXPECT_TRUE(Read("PvERoomPanel/RoomChoice").active);
      // While the choice lies over the stage screen, that screen's own buttons are out of use.
      // They come back when the choice is hidden, which a later test checks with Back.
      EXPECT_FALSE(Read(std::string(kScreen) + "BackButton").active);
      EXPECT_FALSE(Read(std::string(kScreen) + "ReadyButton").interactable);
    });
  }
  // Reads the Content child because the window's object is there even while nothing is shown:
  // tests call PvEMemberUI::instance() before any room has opened it.
  static bool WindowShown() { return Read("PvEMemberPanel/Content").active; }
  // Rows count from 1. An empty leaf names the row itself, so Member(2, "") ends in
  // "Members/Member2" and Member(2, "NameText") in "Members/Member2/NameText".
  static std::string Member(int row, const std::string& leaf) {
    return std::string(kWindow) + "Members/Member" + std::to_string(row) + (leaf.empty() ? "" : "/" + leaf);
  }
};

// Two clients share one master, and each Do or Get runs in the world of the client it is called
// on. What one player does therefore reaches the other only through the master, and each side has
// to be waited for on its own.
TEST_F(RoomRoad, ALeaderCreatesASecondPlayerJoinsFromTheListAndTheWindowFollowsTheRoom) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  Korvane::Testing::ClientWorld& bob = SignedIn("Bob");
  ShowScreens(ann, {});
  ShowScreens(bob, {});
  OpenReady(ann);
  ann.Do([] {
    EXPECT_TRUE(Read("PvERoomPanel/RoomChoice/JoinRoomButton").interactable) << "alone: all three";
    EXPECT_TRUE(Read("PvERoomPanel/RoomChoice/CreateRoomButton").interactable);
    EXPECT_TRUE(Read("PvERoomPanel/RoomChoice/QuickMatchButton").interactable);
    ASSERT_TRUE(Click("PvERoomPanel/RoomChoice/CreateRoomButton"));
    // The stage screen counts as matching from the click on, before the master has answered. The
    // window is a later step and is waited for below.
    EXPECT_TRUE(PvEUI::instance()->isMatching());
    EXPECT_FALSE(Read("PvERoomPanel").active);
  });
  ASSERT_TRUE(PumpFor(ann, [] { return WindowShown(); }));
  std::string stageName;
  ann.Do([&] {
    EXPECT_EQ(KGM::currentMatchingInfo().matchingType, "PVE");
    stageName = Korvane::GameLevelDatabase::instance()->GetItemByID(kStage)->itemName();
    EXPECT_EQ(Read(std::string(kWindow) + "ChapterText").text, stageName);
    // The stage comes back through the room's data instead of being remembered from the click,
    // which is why a player who joins sees the same one.
    EXPECT_EQ(PvEMemberUI::instance()->gameLevel()->id, kStage) << "read from the room data";
    EXPECT_EQ(Read(Member(1, "NameText")).text, "Ann");
    EXPECT_TRUE(Read(Member(1, "SelfMark")).active);
    EXPECT_FALSE(Read(Member(2, "")).active);
    EXPECT_TRUE(Read(std::string(kWindow) + "StartButton").interactable) << "the leader may start";
    EXPECT_TRUE(Read(std::string(kWindow) + "QuitButton").interactable);
    EXPECT_FALSE(Read(std::string(kWindow) + "MissionStarting").active);
  });
  // Half a second of game time lets the closing get under way before the wait for the map to go
  // inactive.
  ann.Step(0.5);
  ASSERT_TRUE(PumpFor(ann, [] { return !Read(std::string(kScreen) + "MapMovement").active; }))
      << "a created room closes the stage screen";

  // Kept outside Ann's world, so that Bob's row can be compared with it later. Both have a current
  // matching of their own, and Bob's is not set yet.
  const int annRoom = ann.Get([] { return KGM::currentMatchingInfo().matchingRoomID; });
  // Bob finds Ann's room in the list of the same stage and joins it by the row's room.
  OpenReady(bob);
  bob.Do([] { ASSERT_TRUE(Click("PvERoomPanel/RoomChoice/JoinRoomButton")); });
  const std::string row = "PvERoomPanel/JoinRoom/RoomList/Rows/RoomRow";
  // The rows come with the master's answer to the search, so there is nothing to read right after
  // the click.
  ASSERT_TRUE(PumpFor(bob, [&] { return Read(row).active; }));
  bob.Do([&] {
    EXPECT_EQ(Read(row + "/Leader/LeaderName").text, "Ann");
    EXPECT_EQ(Read(row + "/LV/LevelText").text, "1");
    EXPECT_EQ(Read(row + "/PlayerCount/PlayerCount").text, "1");
    EXPECT_EQ(PvERoomListUI::instance()->rows().front()->matchingId(), annRoom) << "the row joins Ann's room";
    ASSERT_TRUE(Click(row + "/Join/JoinButton"));
    EXPECT_TRUE(Read("PvERoomPanel/JoinRoom/RoomList/Blocker").active) << "raised while the join is pending";
  });
  ASSERT_TRUE(PumpFor(bob, [] { return WindowShown(); }));
  // Bob's window and Ann's second row follow from separate messages to separate clients, and
  // neither wait implies the other.
  ASSERT_TRUE(PumpFor(ann, [] { return Read(Member(2, "")).active; }));
  EXPECT_EQ(ann.Get([] { return KGM::currentMatchingInfo().matchingRoomID; }),
            bob.Get([] { return KGM::currentMatchingInfo().matchingRoomID; }));
  bob.Do([&] {
    EXPECT_TRUE(PvEUI::instance()->isMatching());
    EXPECT_FALSE(Read("PvERoomPanel/JoinRoom/RoomList/Blocker").active);
    EXPECT_EQ(Read(std::string(kWindow) + "ChapterText").text, stageName);
    EXPECT_FALSE(Read(std::string(kWindow) + "StartButton").interactable) << "a member may not start";
    // Both players see the same order of rows, the leader first. Only the self mark differs: row 1
    // for Ann, row 2 for Bob.
    EXPECT_TRUE(Read(Member(2, "SelfMark")).active);
    EXPECT_FALSE(Read(Member(1, "SelfMark")).active);
  });
  ann.Do([] {
    // Two members on four rows.
    EXPECT_EQ(Read(Member(2, "NameText")).text, "Bob");
    EXPECT_FALSE(Read(Member(3, "")).active);
    EXPECT_FALSE(Read(Member(4, "")).active);
  });

  // Broadcast: one advert, then the button rests 30 s of game time.
  ann.Do([] {
    ASSERT_TRUE(Click(std::string(kWindow) + "BroadcastButton"));
    EXPECT_FALSE(Read(std::string(kWindow) + "BroadcastButton").interactable);
  });
  // 116 steps of 0.25 s make 29 s, just short of the 30 s rest, so the button must still be off.
  // The six steps after that reach 30.5 s and must find it on again.
  for (int i = 0; i < 29 * 4; ++i) ann.Step(0.25);
  EXPECT_FALSE(ann.Get([] { return Read(std::string(kWindow) + "BroadcastButton").interactable; }));
  for (int i = 0; i < 6; ++i) ann.Step(0.25);
  EXPECT_TRUE(ann.Get([] { return Read(std::string(kWindow) + "BroadcastButton").interactable; }));

  // Bob quits: the master's 5509 closes his window, Ann's room shows one member again.
  bob.Do([] { ASSERT_TRUE(Click(std::string(kWindow) + "QuitButton")); });
  // The window and the session's own matching flag are both waited for. The stage screen's flag is
  // a third state, cleared by the answer to the stop, and so gets its own wait below.
  ASSERT_TRUE(PumpFor(bob, [] { return !WindowShown() && !KGM::state().isCurrentlyMatching; }));
  ASSERT_TRUE(PumpFor(ann, [] { return !Read(Member(2, "")).active; }));
  ASSERT_TRUE(PumpFor(bob, [] { return !PvEUI::instance()->isMatching(); })) << "the stop's answer clears it";
}

// The answers and room refreshes are handed to the window directly, so the master does not have to
// refuse anything. The room itself is real and gives a valid roomInfo to start from.
TEST_F(RoomRoad, AStartTheMasterRefusesKeepsStartDisabledUntilTheRoomChanges) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  ShowScreens(ann, {});
  OpenReady(ann);
  // A quick match with nobody else around also ends in a room window, which is all that the steps
  // below need.
  ann.Do([] { ASSERT_TRUE(Click("PvERoomPanel/RoomChoice/QuickMatchButton")); });
  ASSERT_TRUE(PumpFor(ann, [] { return WindowShown(); }));
  ann.Do([] {
    auto* window = PvEMemberUI::instance();
    // The first argument says that an answer arrived and the last one what it was. A refusal is
    // thus an answer with a bad result, unlike the failure at the end of this test, which passes
    // false and a text.
    window->OnGameStartAnswered(true, std::nullopt, Korvane::StartGameResponse::NotEnoughMember);
    EXPECT_EQ(Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, "Failed to start the game");
    Korvane::MatchingRoomInfo info = window->roomInfo();
    // Start was pressed (disabled); an unchanged refresh keeps it so.
    auto* start = pvetest::Find(std::string(kWindow) + "StartButton")->GetComponent<engine::Button>();
    // Switched off by hand, because a real press would send a start to the master and its answer
    // would mix with those made up here.
    start->interactable = false;
    window->OnRefreshMatchingRoomData(info);
    EXPECT_FALSE(start->interactable);
    // The status goes from Matching to Starting and back. The first change shows the starting mark
    // and leaves the button off; only the return to Matching gives it back.
    info.status = static_cast<std::uint8_t>(Korvane::MatchingRoomStatus::Starting);
    window->OnRefreshMatchingRoomData(info);
    EXPECT_TRUE(Read(std::string(kWindow) + "MissionStarting").active);
    EXPECT_FALSE(start->interactable);
    info.status = static_cast<std::uint8_t>(Korvane::MatchingRoomStatus::Matching);
    window->OnRefreshMatchingRoomData(info);
    EXPECT_TRUE(start->interactable) << "the status changed";
    EXPECT_FALSE(Read(std::string(kWindow) + "MissionStarting").active);
    // A failure (not an answer) gives start back at once, with the client's text.
    start->interactable = false;
    window->OnGameStartAnswered(false, std::string("Lost <b>it</b>"), Korvane::StartGameResponse::Error);
    EXPECT_TRUE(start->interactable);
    // Only the raw text is ruled out. How the tags are escaped is left open, so this check does
    // not break when the escaping changes its form.
    EXPECT_NE(Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, "Lost <b>it</b>") << "escaped";
  });
}

// The rooms are made by hand and given to the window's handlers directly. Each of the first four
// calls changes one thing about the room, so a wrong result points to the rule that failed.
TEST_F(RoomRoad, TheWindowTakesOnlyCooperativeRoomsThatNameAStage) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  ShowScreens(ann, {});
  ann.Do([] {
    auto* window = PvEMemberUI::instance();
    Korvane::MatchingRoomInfo info;
    info.matchingRoomID = 7;
    info.matchingType = "PVP";
    info.members.push_back({"Ann", 3, 0, {}});
    // The first four bytes carry the stage's id, lowest byte first: 40, 0, 0, 0 is stage 40. The
    // data is good here, so only the matching type can keep the window shut.
    info.roomData = {40, 0, 0, 0};
    window->OnStartMatching(info);
    EXPECT_FALSE(WindowShown()) << "another matching type";
    info.matchingType = "PVE";
    // The type is right from here on, and three bytes are one short of an id. The window must stay
    // shut and not read past the end.
    info.roomData = {10, 0, 0};
    window->OnStartMatching(info);
    EXPECT_FALSE(WindowShown()) << "too short to name a stage";
    info.roomData = {0xEF, 0xBE, 0xAD, 0xDE};
    window->OnStartMatching(info);
    EXPECT_FALSE(WindowShown()) << "a stage this content does not know";
    // The fifth byte must be ignored: the length may exceed four, and the stage is still 40.
    info.roomData = {40, 0, 0, 0, 99};
    window->OnStartMatching(info);
    EXPECT_TRUE(WindowShown()) << "the stage's four bytes, then what this window does not read";
    // The second value of a member is the level shown in its row, 5 here. The name carries colour
    // markup, which must not reach the text element unchanged.
    info.members.push_back({"<color=red>Eve</color>", 5, 0, {}});
    window->OnRefreshMatchingRoomData(info);
    EXPECT_NE(Read(Member(2, "NameText")).text, "<color=red>Eve</color>") << "markup is shown, not applied";
    EXPECT_EQ(Read(Member(2, "LevelText")).text, "5");
    EXPECT_FALSE(Read("HubButtons/MenuBar").active) << "the hub's objects make way for the window";
    // Stopping has to undo both effects of the start: the window closes and the menu bar it had
    // hidden is active again.
    window->OnStopMatching(true);
    EXPECT_FALSE(WindowShown());
    EXPECT_TRUE(Read("HubButtons/MenuBar").active);

    // The choice's buttons by team status.
    pvetest::Find("PvERoomPanel")->SetActive(true);
    // Fetched only after the panel has been activated, and checked before use.
    auto* rooms = PvERoomUI::instance();
    ASSERT_NE(rooms, nullptr);
    // Quick match follows the create column. A leader may act for the team but not join another
    // room, and a plain member may do neither.
    for (auto [status, join, create] : {std::tuple{TeamStatus::NotInTeam, true, true},
                                        std::tuple{TeamStatus::InTeam, false, false},
                                        std::tuple{TeamStatus::TeamLeader, false, true}}) {
      // The status is passed in, so the three cases need no real team.
      rooms->RefreshButtons(status);
      EXPECT_EQ(Read("PvERoomPanel/RoomChoice/JoinRoomButton").interactable, join);
      EXPECT_EQ(Read("PvERoomPanel/RoomChoice/CreateRoomButton").interactable, create);
      EXPECT_EQ(Read("PvERoomPanel/RoomChoice/QuickMatchButton").interactable, create);
    }
  });
}

// The team is formed through the master first, because the choice's buttons and the readiness
// query both depend on it. Bob's choice is checked before Ann's, and only Ann starts anything.
TEST_F(RoomRoad, ALeaderCreatesForTheTeamOnceEverybodyIsReadyAndAMemberCanNeitherCreateNorJoin) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  Korvane::Testing::ClientWorld& bob = SignedIn("Bob");
  ShowScreens(ann, {});
  ShowScreens(bob, {});
  // Empty until the answer comes, so the waits can tell a refusal from no answer at all.
  std::optional<bool> invited, joined;
  ann.Do([&] { KGM::SendTeamMemberInvitation("Bob", [&](bool ok, const Korvane::OptionalText&) { invited = ok; }); });
  ASSERT_TRUE(f.Pump([&] { return invited.has_value(); }));
  bob.Do([&] { KGM::AcceptTeamMemberInvitation([&](bool ok, const Korvane::OptionalText&) { joined = ok; }); });
  // Waits on both sides: Ann has to count two members and Bob has to know that he is in a team. If
  // either were opened too early, the choice would show the buttons of a player without a team.
  ASSERT_TRUE(f.Pump([&] {
    return joined.has_value() && ann.Get([] { return Korvane::NetworkEventListener::teamMembers().size() == 2; }) &&
           bob.Get([] { return Korvane::NetworkEventListener::teamStatus() == TeamStatus::InTeam; });
  }));

  OpenReady(bob);
  bob.Do([] {
    EXPECT_FALSE(Read("PvERoomPanel/RoomChoice/JoinRoomButton").interactable) << "a member: nothing";
    EXPECT_FALSE(Read("PvERoomPanel/RoomChoice/CreateRoomButton").interactable);
    EXPECT_FALSE(Read("PvERoomPanel/RoomChoice/QuickMatchButton").interactable);
  });
  OpenReady(ann);
  int successes = 0;
  ann.Do([&] {
    EXPECT_FALSE(Read("PvERoomPanel/RoomChoice/JoinRoomButton").interactable) << "a leader cannot join";
    EXPECT_TRUE(Read("PvERoomPanel/RoomChoice/CreateRoomButton").interactable);
    // Called directly instead of by a click, so that the test can pass its own callback and count
    // how often success is reported.
    PvERoomUI::instance()->StartPVEMatching(false, [&successes](bool ok) { successes += ok ? 1 : 0; });
  });
  // The members are asked first (5200); Bob answers ready and the team's matching (5501) runs.
  ASSERT_TRUE(PumpFor(bob, [] {
    return Korvane::NetworkEventListener::readinessQueryStatus() == Korvane::RefreshTeamReadinessQueryStatus::Initiative;
  }));
  // Success here means that the query was accepted, not that a room exists: the session is still
  // not matching, as the next check shows. Bob's reply is what sets the matching going.
  ASSERT_TRUE(PumpFor(ann, [&] { return successes == 1; })) << "the query was accepted";
  EXPECT_FALSE(ann.Get([] { return KGM::state().isCurrentlyMatching; }));
  bob.Do([] { KGM::ReplyTeamReadinessQuery(true, nullptr); });
  ASSERT_TRUE(PumpFor(bob, [] { return WindowShown(); }));
  ASSERT_TRUE(PumpFor(ann, [] { return WindowShown() && Read(Member(2, "")).active; }));
  // Read again after the room has opened, since a second report at that point would have raised
  // the count to 2.
  EXPECT_EQ(successes, 1) << "told once";
  ann.Do([] { EXPECT_EQ(Read(Member(2, "NameText")).text, "Bob"); });
}

// The room list is tested here as well: without a connection no answer from the master can replace
// the rows that the test hands in.
TEST_F(RoomRoad, AStartTheSessionRefusesShowsItsTextAndLeavesNoMatching) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  ShowScreens(ann, {});
  OpenReady(ann);
  // The connection is dropped only after the choice is open, since getting there needs a signed-in
  // client. The wait makes sure that the click below already meets a closed session.
  ann.Do([] { KGM::Disconnect(); });
  ASSERT_TRUE(PumpFor(ann, [] { return !KGM::IsConnected(); }));
  ann.Do([] {
    // The refusal comes within the click itself: the state is read in the same Do, with no pumping
    // in between. A blocker still up here would leave the player stuck at the choice.
    ASSERT_TRUE(Click("PvERoomPanel/RoomChoice/CreateRoomButton"));
    EXPECT_FALSE(PvEUI::instance()->isMatching());
    EXPECT_TRUE(Read("PvERoomPanel").active) << "the choice stays";
    EXPECT_FALSE(Read("PvERoomPanel/Blocker").active);
    EXPECT_EQ(Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, "Not connected");
    // A failed room search keeps the list; a filter keeps the first row of that leader, and
    // a name no row carries keeps them all.
    ASSERT_TRUE(Click("PvERoomPanel/RoomChoice/JoinRoomButton"));
    PvERoomListUI* list = PvERoomListUI::instance();
    ASSERT_NE(list, nullptr);
    std::vector<Korvane::SimpleMatchingRoomDataPacket> rooms(3);
    // This makes room 10 of Cid with one member, and rooms 11 and 12 of Dee with two and three.
    // Two rooms of one leader are needed to see which of them the filter keeps.
    for (int i = 0; i < 3; ++i) {
      rooms[i].matchingRoomID = 10 + i;
      rooms[i].membersCount = static_cast<std::int16_t>(i + 1);
      rooms[i].leader.username = i == 0 ? "Cid" : "Dee";
      rooms[i].leader.level = 12;
    }
    // Three rows go in first, so that the failed search after it has something it could wrongly
    // clear.
    list->OnRoomRefreshed(true, &rooms);
    list->OnRoomRefreshed(false, nullptr);
    EXPECT_EQ(list->data().size(), 3u);
    list->FilterList("Nobody");
    EXPECT_EQ(list->data().size(), 3u);
    // Rooms 11 and 12 both match "Dee", and only the first stays: id 11 with two members, as the
    // row's texts confirm.
    pvetest::Find("PvERoomPanel/JoinRoom/LeaderNameInput")->GetComponent<engine::InputField>()->text = "Dee";
    ASSERT_TRUE(Click("PvERoomPanel/JoinRoom/SearchButton"));
    ASSERT_EQ(list->data().size(), 1u);
    EXPECT_EQ(list->data().front().matchingId(), 11);
    EXPECT_EQ(Read("PvERoomPanel/JoinRoom/RoomList/Rows/RoomRow/LV/LevelText").text, "12");
    EXPECT_EQ(Read("PvERoomPanel/JoinRoom/RoomList/Rows/RoomRow/PlayerCount/PlayerCount").text, "2");
    // Back on the join tab returns to the choice; again hides the screen.
    PvERoomUI::instance()->Back();
    EXPECT_TRUE(Read("PvERoomPanel/RoomChoice").active);
    PvERoomUI::instance()->Back();
    EXPECT_FALSE(Read("PvERoomPanel").active);
    EXPECT_TRUE(Read(std::string(kScreen) + "ReadyButton").interactable) << "the stage screen's buttons return";
  });
}

// Three services are replaced: the question whether the tutorial runs, the listener for its steps
// and the start of a local game. OpenReady cannot be used, because it expects the ordinary stage.
TEST_F(RoomRoad, DuringTheTutorialTheTutorialStageIsCreatedAsTheTutorialAndTheTutorialHearsEachStep) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  std::vector<Korvane::UI::CooperativeTutorialState> steps;
  std::optional<std::uint32_t> soloLevel;
  ann.Do([&] {
    // The hooks are set before the screens are shown, so the stage screen already finds the
    // tutorial running when it picks its stage.
    auto& services = Korvane::UI::CooperativeHubServices::Get();
    services.isPveTutorialInProgress = [] { return true; };
    // Records the steps in the order they come; the second argument is ignored.
    services.setTutorialInteraction = [&steps](Korvane::UI::CooperativeTutorialState state, bool) {
      steps.push_back(state);
      return true;
    };
    // The level handed over is the sign that the solo game was started. The second handler does
    // nothing, because this test does not look at it.
    KGM::SetLocalGameHandlers([&soloLevel](const std::string&, std::uint32_t level) { soloLevel = level; },
                              [](const std::string&) {});
  });
  ShowScreens(ann, {});
  ann.Do([] {
    ASSERT_TRUE(PvEUI::instance()->OpenMap(PvEMapType::Normal));
    MainMenuPanelManager::instance()->CloseOthersAndOpenPanel({PvEUI::instance()});
  });
  ASSERT_TRUE(PumpFor(ann, [] { return Read(std::string(kScreen) + "MapMovement").active; }));
  using S = Korvane::UI::CooperativeTutorialState;
  ann.Do([&] {
    EXPECT_EQ(PvEUI::instance()->selectedGameLevel()->id, 30u) << "the tutorial's stage";
    ASSERT_TRUE(Click(std::string(kScreen) + "ReadyButton"));
    ASSERT_TRUE(Click("PvERoomPanel/RoomChoice/CreateRoomButton"));
    // The whole list is compared, so a missing, repeated or swapped step fails. Creating a room is
    // reported as PvEQuickMatch too, followed by the closing of the choice.
    EXPECT_EQ(steps, (std::vector<S>{S::PvEReady, S::PvEQuickMatch, S::PvEClosed}));
  });
  // The master plays a tutorial alone: the phone is handed its solo game of that stage.
  ASSERT_TRUE(PumpFor(ann, [&] { return soloLevel.has_value(); }));
  EXPECT_EQ(*soloLevel, 30u);
  // The solo game takes the place of a room, so the member window must not have opened by the time
  // the level arrives.
  EXPECT_FALSE(ann.Get([] { return WindowShown(); }));
}

}  // namespace
}  // namespace pveroomroadtest
