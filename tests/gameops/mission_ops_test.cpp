// The mission board through the master's handlers: a mission runs from accept through the
// progress a game server counts to its reward; progress counts once however often it is
// reported; refusals carry their codes and change nothing.

#include <gtest/gtest.h>

#include "client/playerdata/operations/mission_progress.h"
#include "client/playerdata/operations/player_operations.h"
#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/store_collections.h"
#include "masterserver/modules/testing/wire_ints.h"

namespace Korvane::GameOps::Testing {
namespace {

using Vessik::MasterServer::Testing::Int32Bytes;
using Vessik::Networking::ResponseStatus;

// data/'s missions: 1 daily, "KillEnemies" x 20, 300 coins and 120 experience, finished at
// once for 5 diamonds; 2 daily, not finished at once; 3 one-time, needs tutorial stages;
// 5 one-time, no conditions, counted by the phone; the triggering conditions hand it to
// every player of levels 1 to 3 at sign-in, so it is in progress from the start.
constexpr std::int16_t kBoard = 5101, kAccept = 5102, kDecline = 5103, kProgress = 5104, kComplete = 5105,
                       kCompleteNow = 5403;

Bytes Progress(const std::string& name, std::uint32_t mission, std::vector<std::uint32_t> counts) {
  engine::NetworkWriter writer;
  writer.Write(name);
  writer.WritePackedUInt32(1);
  writer.WritePackedUInt32(mission);
  writer.WritePackedUInt32(static_cast<std::uint32_t>(counts.size()));
  for (const std::uint32_t count : counts) writer.WritePackedUInt32(count);
  return writer.ToArray();
}

// The board answer as (ids, daily count).
std::pair<std::vector<std::uint32_t>, std::uint32_t> BoardOf(const Answer& answer) {
  engine::NetworkReader reader(answer.data);
  std::vector<std::uint32_t> ids(reader.ReadPackedUInt32());
  for (auto& id : ids) id = reader.ReadPackedUInt32();
  const std::uint32_t daily = reader.ReadPackedUInt32();
  EXPECT_FALSE(reader.Failed());
  return {ids, daily};
}

// A one-condition mission-state list: {mission, count}.
Bytes States(std::vector<std::pair<std::uint32_t, std::uint32_t>> states) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(states.size()));
  for (const auto& [id, count] : states) {
    writer.WritePackedUInt32(id);
    if (id != 5) writer.WritePackedUInt32(count);
  }
  return writer.ToArray();
}

std::string Text(const Answer& answer) { return std::string(answer.data.begin(), answer.data.end()); }

TEST(MissionOpsTest, AMissionRunsFromAcceptThroughCountedProgressToItsRewardOnce) {
  GameOpsFixture game;
  Client& ann = game.SignedIn("ann");
  std::int32_t room = -1;
  Client& server = game.GameServerWithRoom(room);
  game.Admit(server, room, ann);

  EXPECT_EQ(BoardOf(game.Ask(ann, kBoard)), std::pair(std::vector<std::uint32_t>{1, 2}, 0U));
  const Answer accepted = game.Ask(ann, kAccept, Int32Bytes(1));
  ASSERT_EQ(accepted.status, ResponseStatus::Success);
  EXPECT_EQ(accepted.data, States({{5, 0}, {1, 0}}));
  EXPECT_EQ(BoardOf(game.Ask(ann, kBoard)), std::pair(std::vector<std::uint32_t>{2}, 1U));
  EXPECT_EQ(Text(game.Ask(ann, kComplete, Int32Bytes(1))), "FAM") << "not fulfilled yet";

  // The match's counts: each report holds the counts since the states were loaded.
  ASSERT_EQ(game.Ask(server, kProgress, Progress("ann", 1, {12})).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(server, kProgress, Progress("ann", 1, {12})).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(server, kProgress, Progress("ann", 1, {15})).status, ResponseStatus::Success);
  game.Settle("ann");
  const Answer states = game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann"));
  EXPECT_EQ(states.data, States({{5, 0}, {1, 15}})) << "a resent report counts once";
  ASSERT_EQ(game.Ask(server, kProgress, Progress("ann", 1, {70})).status, ResponseStatus::Success);
  game.Settle("ann");
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}, {1, 15}}))
      << "a step above 50 is refused";
  ASSERT_EQ(game.Ask(server, kProgress, Progress("ann", 1, {30})).status, ResponseStatus::Success);
  game.Settle("ann");
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}, {1, 20}}))
      << "counts stop at the maximum";

  const PlayerData before = game.Stored("ann");
  const Answer completed = game.Ask(ann, kComplete, Int32Bytes(1));
  ASSERT_EQ(completed.status, ResponseStatus::Success);
  EXPECT_EQ(completed.data, States({{5, 0}}));
  const PlayerData after = game.Stored("ann");
  EXPECT_EQ(after.CurrencyData->Coin, before.CurrencyData->Coin + 300);
  EXPECT_NE(after.LevelingData->experience + after.LevelingData->level * 1000,
            before.LevelingData->experience + before.LevelingData->level * 1000);
  EXPECT_EQ(Text(game.Ask(ann, kComplete, Int32Bytes(1))), "FAM") << "rewarded once";
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, after.CurrencyData->Coin);
  EXPECT_EQ(BoardOf(game.Ask(ann, kBoard)), std::pair(std::vector<std::uint32_t>{2}, 1U))
      << "a daily mission done today stays off the board";
}

// The mark is a high-water mark: a count below it (an older report arriving after a newer
// one) adds nothing, and only the sender's own loading of the states (5100) starts it over.
TEST(MissionOpsTest, AnOlderCountAfterANewerOneDoesNotCountAgain) {
  GameOpsFixture game;
  Client& ann = game.SignedIn("ann");
  std::int32_t room = -1;
  Client& server = game.GameServerWithRoom(room);
  game.Admit(server, room, ann);
  ASSERT_EQ(game.Ask(ann, kAccept, Int32Bytes(1)).status, ResponseStatus::Success);
  for (const std::uint32_t count : {5U, 3U, 6U})
    ASSERT_EQ(game.Ask(server, kProgress, Progress("ann", 1, {count})).status, ResponseStatus::Success);
  game.Settle("ann");
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}, {1, 6}}));
  // The phone's own list does not start the game server's counts over.
  ASSERT_EQ(game.Ask(server, kProgress, Progress("ann", 1, {4})).status, ResponseStatus::Success);
  game.Settle("ann");
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}, {1, 6}}));
  // The game server loads the states again: its counts start from nothing.
  ASSERT_EQ(game.Ask(server, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(server, kProgress, Progress("ann", 1, {4})).status, ResponseStatus::Success);
  game.Settle("ann");
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}, {1, 10}}));
}

// The game server's own counting: it loads the player's states (5100), counts the match's
// kills on them and submits at the end; the phone completes the mission.
TEST(MissionOpsTest, TheGameServersCountsOfTwoMatchesCompleteTheMission) {
  GameOpsFixture game;
  DataContent()->Install();
  Client& ann = game.SignedIn("ann");
  std::int32_t room = -1;
  Client& server = game.GameServerWithRoom(room);
  game.Admit(server, room, ann);
  ASSERT_EQ(game.Ask(ann, kAccept, Int32Bytes(1)).status, ResponseStatus::Success);

  const auto playMatch = [&](int kills) {
    const Answer loaded = game.Ask(server, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann"));
    engine::NetworkReader reader(loaded.data);
    MissionManager& manager = MissionManager::instance();
    manager.RemoveUser("ann");
    for (auto& state : PlayerMissionOperations::ReadMissionStates(reader, "ann")) manager.ManageMissionState("ann", state);
    for (int i = 0; i < kills; ++i) manager.TryProgressMission("ann", "KillEnemies");
    manager.TryProgressMission("ann", "WinPvp");  // no condition of ann's counts it
    engine::NetworkWriter body;
    body.Write(std::string("ann"));
    manager.GetMissionProgressionInfos("ann").Serialize(body);
    ASSERT_EQ(game.Ask(server, kProgress, body.ToArray()).status, ResponseStatus::Success);
    game.Settle("ann");
  };
  playMatch(5);
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}, {1, 5}}));
  // The next match loads the states again and counts from nothing: all of its 9 count.
  playMatch(9);
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}, {1, 14}}));
  playMatch(6);
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}, {1, 20}}));
  const std::uint32_t coins = game.Stored("ann").CurrencyData->Coin;
  ASSERT_EQ(game.Ask(ann, kComplete, Int32Bytes(1)).status, ResponseStatus::Success);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, coins + 300);
  DataContent()->Uninstall();
}

TEST(MissionOpsTest, RefusalsCarryTheirCodesAndChangeNothing) {
  GameOpsFixture game;
  Client& ann = game.SignedIn("ann");
  ASSERT_EQ(game.Ask(ann, kAccept, Int32Bytes(2)).status, ResponseStatus::Success);
  struct Case {
    const char* what;
    std::int16_t code;
    Bytes body;
    ResponseStatus status;
    const char* message;
  };
  const Case cases[] = {
      {"accepting an unknown mission", kAccept, Int32Bytes(999), ResponseStatus::Failed, "IR"},
      {"accepting a mission not on the board", kAccept, Int32Bytes(3), ResponseStatus::Failed, "FAM"},
      {"accepting a mission in progress", kAccept, Int32Bytes(2), ResponseStatus::Failed, "FAM"},
      {"declining a mission not accepted", kDecline, Int32Bytes(1), ResponseStatus::Failed, "FTDM"},
      {"completing a mission not accepted", kComplete, Int32Bytes(1), ResponseStatus::Failed, "FAM"},
      {"completing an unfinished mission", kComplete, Int32Bytes(2), ResponseStatus::Failed, "FAM"},
      {"finishing at once a mission not accepted", kCompleteNow, Int32Bytes(1), ResponseStatus::Failed, "FAM"},
      {"finishing at once a mission that does not allow it", kCompleteNow, Int32Bytes(2), ResponseStatus::Failed, "FAM"},
      {"a short body", kAccept, Bytes{0, 1}, ResponseStatus::Invalid, "IM"},
      {"a board request with a body", kBoard, Int32Bytes(1), ResponseStatus::Invalid, "IM"},
      {"progress for another player", kProgress, Progress("bob", 2, {1}), ResponseStatus::Unauthorized, "NP"},
  };
  const Bytes statesBefore = game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data;
  const std::uint32_t coins = game.Stored("ann").CurrencyData->Coin;
  for (const Case& c : cases) {
    const Answer answer = game.Ask(ann, c.code, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_EQ(Text(answer), c.message) << c.what;
    game.Settle("ann");
    EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, statesBefore) << c.what;
    EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, coins) << c.what;
  }
  // The phone counts only missions that are not server-authoritative: its report of
  // mission 2 changes nothing.
  game.Ask(ann, kProgress, Progress("ann", 2, {3}));
  game.Settle("ann");
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, statesBefore);

  ASSERT_EQ(game.Ask(ann, kDecline, Int32Bytes(2)).status, ResponseStatus::Success);
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}}));
}

// The triggering conditions' missions join at sign-in, before the chain reads the list, and
// the phone hears the change once the chain has ended; a sign-in that hands out nothing new
// pushes nothing.
TEST(MissionOpsTest, AtSignInTheHandedOutMissionsJoinAndThePhoneHearsIt) {
  GameOpsFixture game;
  // A connection of the account, listening for 5106 before it signs in.
  const auto signIn = [&game](Client& client, std::vector<Bytes>*& heard) -> Client& {
    heard = &game.Pushes(client, KorvaneOpCode::ClientRefreshMissionStates);
    EXPECT_EQ(game.master.LogInAnswer(client).status, ResponseStatus::Success);
    game.Settle("ann");
    EXPECT_TRUE(heard->empty()) << "the pushes wait for the sign-in chain's end";
    EXPECT_EQ(game.Ask(client, KorvaneOpCode::GetRankedBattleSeasonData).status, ResponseStatus::Success);
    return client;
  };
  std::vector<Bytes>* first = nullptr;
  Client& ann = signIn(game.master.Registered("ann"), first);
  game.master.AwaitOutside([&] { return !first->empty(); });
  EXPECT_EQ(*first, std::vector<Bytes>{States({{5, 0}})});
  EXPECT_EQ(game.Ask(ann, KorvaneOpCode::GetPlayerMissionStates, TextBytes("ann")).data, States({{5, 0}}));

  // Level 2 hands out the daily missions 1 and 2; level 1's mission stays.
  game.core->Store().Update("ann", [](PlayerData& record) {
    record.LevelingData->level = 2;
    return RecordChange{LevelingPart, false};
  });
  const auto again = [&game, &ann]() -> Client& {
    Client& client = game.master.Connect();
    client.loginId = ann.loginId;
    client.username = ann.username;
    return client;
  };
  game.SignOut(ann);
  std::vector<Bytes>* second = nullptr;
  Client& back = signIn(again(), second);
  game.master.AwaitOutside([&] { return !second->empty(); });
  EXPECT_EQ(*second, std::vector<Bytes>{States({{5, 0}, {1, 0}, {2, 0}})});
  game.SignOut(back);
  std::vector<Bytes>* none = nullptr;
  signIn(again(), none);
  EXPECT_TRUE(none->empty()) << "nothing new was handed out";
}

// A first sign-in stores its board beside its new record without the step's reads; the
// board is the one the step stores for a player whose record came before his first board.
TEST(MissionOpsTest, AFirstSignInStoresTheBoardTheStepWouldStore) {
  GameOpsFixture game;
  bool created = false;
  game.core->Store().FindOrCreate("bob", game.core->Defaults(), created);
  ASSERT_TRUE(created);
  game.SignedIn("ann");
  game.SignedIn("bob");
  auto missions = game.core->Store().Database().GetCollection(Collections::kMissions);
  const auto comparable = [&missions](const std::string& key) {
    const auto found = missions.Find({{"UsernameKey", key}});
    EXPECT_EQ(found.size(), 1U) << key;
    nlohmann::json board = found.empty() ? nlohmann::json() : found[0];
    EXPECT_EQ(board.value("Username", ""), key);
    EXPECT_TRUE(board.value("DailyDate", nlohmann::json(0)).get<std::int64_t>() > 0) << board.dump();
    for (const char* own : {"_id", "Username", "UsernameKey", "DailyDate"}) board.erase(own);
    return board;
  };
  const nlohmann::json ann = comparable("ann");
  EXPECT_EQ(ann, comparable("bob"));
  EXPECT_EQ(ann["Version"], 0);
  EXPECT_EQ(ann["MissionStateDataList"].size(), 1U);
}

// A completed mission's battle experience raises the season's battle level and battle
// pass in the same step, and the phone hears both.
TEST(MissionOpsTest, ACompletedMissionsBattleExperienceRaisesBothBattleLevels) {
  GameOpsFixture game;
  Client& ann = game.SignedIn("ann");
  auto& battle = game.Pushes(ann, KorvaneOpCode::ClientRefreshPlayerBattleData);
  auto& pass = game.Pushes(ann, KorvaneOpCode::ClientRefreshPlayerBattlePassSeasonData);
  ASSERT_EQ(game.Ask(ann, kAccept, Int32Bytes(1)).status, ResponseStatus::Success);
  game.core->Store().Update("ann", [](PlayerData& record) {
    record.CurrencyData->Diamond = 5;
    return RecordChange{CurrencyPart, false};
  });
  ASSERT_EQ(game.Ask(ann, kCompleteNow, Int32Bytes(1)).status, ResponseStatus::Success);
  game.master.AwaitOutside([&] { return !battle.empty() && !pass.empty(); });
  // Mission 1 gives 20 battle experience: level 1 becomes 3, flag 1 first.
  const Bytes level3 = {0x01, 0x03, 0x00};
  EXPECT_EQ(battle, std::vector<Bytes>{level3});
  EXPECT_EQ(pass, std::vector<Bytes>{level3});
  const auto season = DataContent()->battleSettings.currentBattlePassSeason->seasonIdentifier;
  EXPECT_EQ(game.core->Store().FindOrCreateBattleData(season, "ann").LevelingData.level, 3U);
}

TEST(MissionOpsTest, FinishingAtOnceChargesItsFeeAndRewardsOnce) {
  GameOpsFixture game;
  Client& ann = game.SignedIn("ann");
  ASSERT_EQ(game.Ask(ann, kAccept, Int32Bytes(1)).status, ResponseStatus::Success);
  EXPECT_EQ(Text(game.Ask(ann, kCompleteNow, Int32Bytes(1))), "NAFF");
  game.core->Store().Update("ann", [](PlayerData& record) {
    record.CurrencyData->Diamond = 7;
    return RecordChange{CurrencyPart, false};
  });
  const std::uint32_t coins = game.Stored("ann").CurrencyData->Coin;
  ASSERT_EQ(game.Ask(ann, kCompleteNow, Int32Bytes(1)).status, ResponseStatus::Success);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Diamond, 2U);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, coins + 300);
  EXPECT_EQ(Text(game.Ask(ann, kCompleteNow, Int32Bytes(1))), "FAM");
  EXPECT_EQ(game.Stored("ann").CurrencyData->Diamond, 2U);
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
