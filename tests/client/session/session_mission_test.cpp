// The facade's mission requests against the real master, whose answers a test handler gives
// (the master's mission board is not there yet), and the mission-state list form.

#include <gtest/gtest.h>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/player_operations.h"
#include "client/playerdata/operations/mission_progress.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "masterserver/modules/testing/wire_ints.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using KGM = KorvaneGameManager;

constexpr std::uint32_t kMission = 1;  // a mission of the content with one condition

// Builds a mission-state list in wire form: a packed count, then an id and one progress value per
// mission. A single progress value fits only a mission with one condition, as kMission has;
// States({{1, 4}}) is count 1, id 1, progress 4.
std::vector<std::uint8_t> States(std::vector<std::pair<std::uint32_t, std::uint32_t>> states) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(states.size()));
  for (const auto& [id, progress] : states) {
    writer.WritePackedUInt32(id);
    writer.WritePackedUInt32(progress);
  }
  return writer.ToArray();
}

TEST(SessionMissionTest, AvailableMissionsCarryTheDailyCountEvenWithoutMissions) {
  SessionFixture f;
  f.ReplaceHandler(KorvaneOpCode::GetAvailableMissions, [](const IncommingMessagePtr& message) {
    // The body is a mission count of 0 followed by the daily count of 2, so the daily count has to
    // be read even when no ids come before it.
    message->Respond(std::vector<std::uint8_t>{0, 2}, ResponseStatus::Success);
  });
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  std::optional<std::int32_t> daily;
  bool empty = false;
  client.Do([&] {
    KGM::GetAvailableMissions([&](const std::vector<std::uint32_t>* ids, std::int32_t count, const OptionalText& error) {
      EXPECT_EQ(error, std::nullopt);
      // A null pointer would leave this false, so the check below tells an empty list from no list
      // at all.
      empty = ids && ids->empty();
      daily = count;
    });
  });
  ASSERT_TRUE(f.Pump([&] { return daily.has_value(); }));
  EXPECT_TRUE(empty);
  EXPECT_EQ(daily, 2);
}

TEST(SessionMissionTest, AnAcceptedMissionTellsTheListenersAndTheCallerAndARefusalOnlyTheCaller) {
  SessionFixture f;
  std::vector<std::uint8_t> sent;
  f.ReplaceHandler(KorvaneOpCode::AcceptMission, [&](const IncommingMessagePtr& message) {
    sent.assign(message->AsBytes().begin(), message->AsBytes().end());
    message->Respond(States({{kMission, 4}}), ResponseStatus::Success);
  });
  f.ReplaceHandler(KorvaneOpCode::DeclineMission, [](const IncommingMessagePtr& message) {
    message->Respond("NP", ResponseStatus::Failed);
  });
  ClientWorld& client = f.NewClient();
  RecordingListener listener;
  client.Do([&] { KGM::RegisterEventListener(&listener); });
  ASSERT_TRUE(f.Connect(client));

  std::optional<bool> accepted;
  client.Do([&] {
    KGM::AcceptMission(kMission, [&](bool ok, const MissionStateList* states, const OptionalText&) {
      // The order of these tests matters: the list is null on a refusal and an entry is null for a
      // mission the content lacks, so both are checked before they are dereferenced.
      accepted = ok && states && states->size() == 1 && (*states)[0] &&
                 (*states)[0]->missionConditionStates[0]->progression == 4;
    });
  });
  ASSERT_TRUE(f.Pump([&] { return accepted.has_value(); }));
  EXPECT_TRUE(*accepted);
  EXPECT_EQ(sent, Vessik::MasterServer::Testing::Int32Bytes(kMission));
  EXPECT_TRUE(listener.Heard("OnRefreshMissionStates"));

  // Drops what was heard up to the acceptance, so that the last check speaks of the refusal alone.
  listener.events.clear();
  std::optional<std::string> refusal;
  client.Do([&] {
    KGM::DeclineMission(kMission, [&](bool ok, const MissionStateList* states, const OptionalText& error) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(states, nullptr);
      // Gives a value even when no error text comes, so the pump can end and the comparison with
      // "NP" fails instead.
      refusal = error.value_or("");
    });
  });
  ASSERT_TRUE(f.Pump([&] { return refusal.has_value(); }));
  EXPECT_EQ(refusal, "NP");
  EXPECT_FALSE(listener.Heard("OnRefreshMissionStates"));
  // The listener is declared after the fixture and so destroyed before it; here it leaves the
  // facade's list while still alive.
  client.Do([&] { KGM::UnregisterEventListener(&listener); });
}

TEST(SessionMissionTest, AStateOfAMissionTheContentLacksEndsTheListWithANullEntry) {
  ClientWorld client;
  client.Do([&] {
    // With the unknown id first, reading ends there: two entries on the wire give a list of one
    // null, and the state of kMission is not reached.
    const std::vector<std::uint8_t> bytes = States({{999999, 1}, {kMission, 2}});
    engine::NetworkReader reader(bytes);
    const MissionStateList states = PlayerMissionOperations::ReadMissionStates(reader, "Ann");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], nullptr);

    const std::vector<std::uint8_t> good = States({{kMission, 3}});
    engine::NetworkReader again(good);
    const MissionStateList read = PlayerMissionOperations::ReadMissionStates(again, "Ann");
    ASSERT_EQ(read.size(), 1u);
    ASSERT_NE(read[0], nullptr);
    // The wire form holds no user name; it comes from the reader's second argument.
    EXPECT_EQ(read[0]->username, "Ann");
    engine::NetworkWriter writer;
    PlayerMissionOperations::Write(writer, read);
    // Writing the list back gives exactly the bytes it was read from, so a change to the form has
    // to be made in Write and ReadMissionStates together.
    EXPECT_EQ(writer.ToArray(), good);
  });
}

// The phone's mission counter follows the session from the first sign-in: it manages the
// pushed list's missions the phone counts (data's mission 5, not server-authoritative)
// and forgets them when the connection goes.
TEST(SessionMissionTest, ThePhonesMissionCounterFollowsTheListsAndForgetsThemOnDisconnection) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Hal")).hadAccount);
  // Get runs in the client's world and returns a copy of the ids, so the comparisons below hold no
  // reference to the states.
  const auto managed = [&client] {
    return client.Get([] {
      std::vector<std::uint32_t> ids;
      for (const auto& state : ClientMissionManager::instance().managedMissionStates()) ids.push_back(state->missionItemID());
      return ids;
    });
  };
  ASSERT_TRUE(f.Pump([&] { return managed() == std::vector<std::uint32_t>{5}; }));
  client.Do([] { KGM::Disconnect(); });
  ASSERT_TRUE(f.Pump([&] { return managed().empty(); }));
}

}  // namespace
}  // namespace Korvane::Testing
