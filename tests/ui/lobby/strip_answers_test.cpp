// The matchmaking strip's answers on loopback against the real master: a refused stop keeps
// the strip for the master's 5509, a room fuller than its maximum reads as sent, and the
// cooperative and custom-room matchings leave the strip closed but still count.

#include <gtest/gtest.h>

#include "client/session/korvane_game_manager.h"
#include "lobby_test_support.h"
#include "playerdata/korvane_op_code.h"
#include "playerdata/matching_packets.h"
#include "ui/lobby/matchmaking_ui.h"

namespace stripanswerstest {
namespace {

using Korvane::KorvaneGameManager;
using Korvane::UI::MatchmakingUI;
using lobbytest::Click;
using lobbytest::Read;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using KGM = KorvaneGameManager;

std::vector<std::uint8_t> Room(std::int32_t id, const std::string& type, int members, std::int16_t max) {
  Korvane::MatchingRoomDataPacket packet;
  packet.matchingRoomID = id;
  packet.matchingType = type;
  packet.maxMembersCount = max;
  for (int i = 0; i < members; ++i) packet.members.push_back({"P" + std::to_string(i), 1, 0, {}});
  packet.status = Korvane::MatchingRoomStatus::Matching;
  return packet.ToBytes();
}

class StripAnswers : public lobbytest::LobbyRoad {};

TEST_F(StripAnswers, ARefusedStopKeepsTheStripAndCountsReadAsSent) {
  Korvane::Testing::ClientWorld& ann = SignedIn("Ann");
  ShowLobby(ann);
  ASSERT_TRUE(ann.Get([] { return KGM::StartPVPMatching(false, 0); }));
  ASSERT_TRUE(PumpFor(ann, [] { return Read("MatchmakingUI/Content").active; }));
  const std::int32_t room = ann.Get([] { return KGM::currentMatchingInfo().matchingRoomID; });

  // More members than places: the numbers as the master sent them.
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientRefreshMatchingRoomData, Room(room, "PVP", 12, 10));
  ASSERT_TRUE(PumpFor(ann, [] { return Read("MatchmakingUI/Content/StatusText").text == "12/10"; }));

  // The master refuses the stop: the answer ends the stopping, the strip waits for 5509.
  int cancelled = 0;
  f.ReplaceHandler(Korvane::KorvaneOpCode::StopMatching,
                   [](const IncommingMessagePtr& m) { m->Respond(std::string("ISE"), ResponseStatus::Error); });
  ann.Do([&] {
    MatchmakingUI::instance()->onMatchMakingCancelled.Subscribe([&] { ++cancelled; });
    ASSERT_TRUE(Click("MatchmakingUI/Content/CancelButton"));
  });
  ASSERT_TRUE(PumpFor(ann, [&] { return cancelled == 1 && !MatchmakingUI::instance()->processing(); }));
  ann.Do([] {
    EXPECT_TRUE(Read("MatchmakingUI/Content").active);
    EXPECT_TRUE(KGM::state().isCurrentlyMatching);
  });

  // The master's end closes it.
  Korvane::MatchingEndedPacket ended;
  ended.matchingRoomID = room;
  ended.endedSuccessfully = false;
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientMatchingEnded, ended.ToBytes());
  ASSERT_TRUE(PumpFor(ann, [] { return !Read("MatchmakingUI/Content").active; }));

  // Cooperative and custom-room matchings have screens of their own; their counts still land.
  for (const char* type : {"PVE", "CustomPVP"}) {
    SCOPED_TRACE(type);
    f.PushTo("Ann", Korvane::KorvaneOpCode::ClientMatchingStarted, Room(room + 100, type, 1, 4));
    ASSERT_TRUE(PumpFor(ann, [] { return KGM::state().isCurrentlyMatching; }));
    f.PushTo("Ann", Korvane::KorvaneOpCode::ClientRefreshMatchingRoomData, Room(room + 100, type, 3, 4));
    ASSERT_TRUE(PumpFor(ann, [] { return Read("MatchmakingUI/Content/StatusText").text == "3/4"; }));
    EXPECT_FALSE(ann.Get([] { return Read("MatchmakingUI/Content").active; }));
    ended.matchingRoomID = room + 100;
    f.PushTo("Ann", Korvane::KorvaneOpCode::ClientMatchingEnded, ended.ToBytes());
    ASSERT_TRUE(PumpFor(ann, [] { return !KGM::state().isCurrentlyMatching; }));
  }
}

}  // namespace
}  // namespace stripanswerstest
