// The results family through the master's handlers: a match's report pays once and only
// the players admitted to the sender's room, within the caps; fees are the level's;
// rankings and ranked places answer in their forms; a finished run tells its ladder ranks.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/net/endian_binary_writer.h"
#include "results_rooms.h"

namespace Korvane::GameOps::Testing {
namespace {

using Vessik::Networking::ResponseStatus;
using Vessik::MasterServer::Testing::Int32Bytes;
namespace Op = KorvaneOpCode;

constexpr std::uint32_t kLevel = 10;  // data/'s Metro Station: fee 10 diamonds, stage 11

// The tests below count on these defaults: 200 coins and 5 stamina are checked as exact
// differences, and 25 battle experience gives the pushed level 3 with 5. Changing one of them
// means changing those expectations.
PlayerGameEndReward Entry(const std::string& name, std::uint32_t coins = 200) {
  PlayerGameEndReward entry;
  entry.username = name;
  entry.staminaUsage = 5;
  entry.experience = 40;
  entry.battleExperience = 25;
  entry.currencyReward.CoinReward = coins;
  return entry;
}

Bytes Rewards(std::vector<PlayerGameEndReward> entries) { return PlayersGameEndRewardsMessage::Serialize(entries); }

// The name goes first and the callback appends the rest through the same writer. A callback that
// writes nothing gives a body that ends after the name, which the fee test uses for its IM case.
Bytes NameAnd(const std::string& name, const std::function<void(engine::NetworkWriter&)>& rest) {
  engine::NetworkWriter writer;
  writer.Write(name);
  rest(writer);
  return writer.ToArray();
}

class ResultsOpsTest : public ::testing::Test {
 protected:
  // Install needs the finished fixture, so game and roomIndex have to stay declared before
  // results. The callbacks it sets hold a pointer to roomIndex and read its map at call time,
  // which is why tests can add kinds later.
  ResultsOpsTest() : results(roomIndex.Install(game)) {}

  // A game server with a room of the given kind, and ann signed in and admitted to it.
  Client& MatchOf(ReportRoom kind, Client& player) {
    // The room's id is known only once the server has opened it, so the kind is stored after that
    // and before a report is sent. A further call opens another server and room, and the same
    // player can be admitted to both.
    std::int32_t room = -1;
    Client& server = game.GameServerWithRoom(room);
    roomIndex.kinds[room] = std::move(kind);
    game.Admit(server, room, player);
    return server;
  }

  GameOpsFixture game;
  ResultsRooms roomIndex;
  ResultsOpsModule& results;
};

// A report that raises a level hands out the missions of that level, and the phone hears
// the new list.
TEST_F(ResultsOpsTest, AReportThatRaisesTheLevelHandsOutItsMissions) {
  Client& ann = game.SignedIn("ann");
  auto& missions = game.Pushes(ann, Op::ClientRefreshMissionStates);
  Client& server = MatchOf(Kind("match-1", kLevel), ann);
  PlayerGameEndReward entry = Entry("ann");
  // 5000 instead of the usual 40 is there to lift ann past level 1. The check of the stored level
  // comes first, so a report that raised nothing fails there and not in the wait for the push.
  entry.experience = 5000;
  ASSERT_EQ(game.Ask(server, Op::GivePlayersGameEndRewards, Rewards({entry})).status, ResponseStatus::Success);
  ASSERT_GE(game.Stored("ann").LevelingData->level, 2U);
  game.Settle("ann");
  game.Settle("ann");
  game.master.AwaitOutside([&] { return !missions.empty(); });
  // Mission 5 from the sign-in, then the dailies 1 and 2 of level 2 (one condition each).
  const Bytes list = {0x03, 0x05, 0x01, 0x00, 0x02, 0x00};
  EXPECT_EQ(missions, std::vector<Bytes>{list});
  // The pushed list and the answer to a direct request have to be the same bytes, so a change to
  // one form has to be made to the other.
  EXPECT_EQ(game.Ask(ann, Op::GetPlayerMissionStates, TextBytes("ann")).data, list);
}

TEST_F(ResultsOpsTest, AMatchReportPaysTheAdmittedPlayersOnce) {
  Client& ann = game.SignedIn("ann");
  game.SignedIn("bob");  // signed in, not admitted
  // Both collectors are attached before the report is sent, so the single push expected later
  // covers the first report and its repeat.
  auto& records = game.Pushes(ann, Op::ClientRefreshPlayerData);
  auto& battle = game.Pushes(ann, Op::ClientRefreshPlayerBattleData);
  Client& server = MatchOf(Kind("match-1", kLevel), ann);
  const PlayerData before = game.Stored("ann");

  // One entry is for an admitted player, one for a player who is signed in elsewhere, and one for
  // a name without a record. The report as a whole succeeds and the last two entries are passed
  // over, not refused.
  const Bytes report = Rewards({Entry("ann"), Entry("bob"), Entry("borrowed_name")});
  ASSERT_EQ(game.Ask(server, Op::GivePlayersGameEndRewards, report).status, ResponseStatus::Success);
  const PlayerData paid = game.Stored("ann");
  EXPECT_EQ(paid.CurrencyData->Coin, before.CurrencyData->Coin + 200);
  EXPECT_EQ(paid.RestData->stamina, before.RestData->stamina - 5);
  // Experience gained can show as points or as a new level, so the sum of both is compared instead
  // of either figure alone.
  EXPECT_NE(paid.LevelingData->experience + paid.LevelingData->level,
            before.LevelingData->experience + before.LevelingData->level);
  // Bob's coins are held against ann's earlier balance, which works because two newly signed-in
  // players start with the same amount.
  EXPECT_EQ(game.Stored("bob").CurrencyData->Coin, before.CurrencyData->Coin);
  EXPECT_FALSE(game.core->Store().Find("borrowed_name"));

  // Resent: answered, nothing more.
  ASSERT_EQ(game.Ask(server, Op::GivePlayersGameEndRewards, report).status, ResponseStatus::Success);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, paid.CurrencyData->Coin);
  game.Settle("ann");
  game.master.AwaitOutside([&] { return !records.empty() && !battle.empty(); });
  EXPECT_EQ(records.size(), 1U);
  // Battle level 1 + 25 experience: level 3 with 5, flag 1 first.
  ASSERT_EQ(battle.size(), 1U);
  // Of the 25 points, 20 are used up by the steps from level 1 to 3 and 5 are left over.
  EXPECT_EQ(battle[0], (Bytes{0x01, 0x03, 0x05}));
}

TEST_F(ResultsOpsTest, BadReportsAreRefusedOrClampedAndChangeNoRecord) {
  Client& ann = game.SignedIn("ann");
  Client& server = MatchOf(Kind("match-2", kLevel), ann);
  const PlayerData before = game.Stored("ann");
  std::int32_t unusedRoom = -1;
  // This server has opened no room, so the HasRoom callback from ResultsRooms finds no room with
  // its peer and returns false.
  Client& roomless = game.master.GameServer();
  (void)unusedRoom;

  Bytes truncated = Rewards({Entry("ann")});
  // Dropping the last byte leaves the count and the start of the entry intact, so the body runs
  // out only while the entry is being read.
  truncated.pop_back();
  // The text is 19 characters long, three over the limit of 16.
  Bytes tooLong = Rewards({Entry("a_name_of_seventeen")});
  Bytes huge = Rewards(std::vector<PlayerGameEndReward>(65, Entry("ann")));
  // These five bytes are the whole body. No entry follows, so the count has to be checked against
  // what is left before entries are read or room is set aside for them.
  Bytes hugeCount = {0xF4, 0xFF, 0xFF, 0xFF, 0x7F};
  struct Case {
    const char* what;
    Client* from;
    Bytes body;
    ResponseStatus status;
    const char* code;
  };
  // A wrong sender gives Unauthorized with NP, and a body that can't be accepted gives Invalid
  // with IM. In each row only one of the two is wrong, so the expected answer does not depend on
  // which is checked first.
  const Case cases[] = {
      {"a client", &ann, Rewards({Entry("ann")}), ResponseStatus::Unauthorized, "NP"},
      {"a game server without a room", &roomless, Rewards({Entry("ann")}), ResponseStatus::Unauthorized, "NP"},
      {"a truncated body", &server, truncated, ResponseStatus::Invalid, "IM"},
      {"a name beyond 16 characters", &server, tooLong, ResponseStatus::Invalid, "IM"},
      {"more entries than a room holds", &server, huge, ResponseStatus::Invalid, "IM"},
      {"a count beyond the body", &server, hugeCount, ResponseStatus::Invalid, "IM"},
  };
  for (const Case& c : cases) {
    const Answer answer = game.Ask(*c.from, Op::GivePlayersGameEndRewards, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_EQ(answer.Text(), c.code) << c.what;
    // Checked inside the loop, so a refused report that still paid is named by its own case.
    EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, before.CurrencyData->Coin) << c.what;
  }

  // Above the caps and with a negative stamina: clamped to 10,000 coins and no stamina.
  PlayerGameEndReward greedy = Entry("ann", 50000);
  // Taken as it stands, a usage of -40 would be subtracted and so add 40 stamina. It has to count
  // as 0.
  greedy.staminaUsage = -40;
  // The refused reports came from this same server and match and have not used up ann's one
  // payment: this one still pays, 10,000 of the 50,000 asked.
  ASSERT_EQ(game.Ask(server, Op::GivePlayersGameEndRewards, Rewards({greedy})).status, ResponseStatus::Success);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, before.CurrencyData->Coin + 10000);
  EXPECT_EQ(game.Stored("ann").RestData->stamina, before.RestData->stamina);
}

TEST_F(ResultsOpsTest, AFeeMustBeTheLevelsAndAffordable) {
  Client& ann = game.SignedIn("ann");
  game.SignedIn("bob");
  Client& server = MatchOf(Kind("match-3", kLevel), ann);
  const auto fee = [](std::uint32_t diamonds) {
    return [diamonds](engine::NetworkWriter& writer) { CurrencyAmount{diamonds, 0, 0, 0, 0, 0, 0}.Serialize(writer); };
  };
  EXPECT_EQ(game.Ask(server, Op::ChargeForFee, NameAnd("ann", fee(10))).Text(), "NAFF");
  // With 25 diamonds, two fees of 10 leave 5. Unlike a match report, the same fee in the same
  // match is charged again each time it is asked for.
  game.core->Store().Update("ann", [](PlayerData& record) {
    record.CurrencyData->Diamond = 25;
    return RecordChange{CurrencyPart, false};
  });
  EXPECT_EQ(game.Ask(server, Op::ChargeForFee, NameAnd("ann", fee(10))).status, ResponseStatus::Success);
  EXPECT_EQ(game.Ask(server, Op::ChargeForFee, NameAnd("ann", fee(10))).status, ResponseStatus::Success);
  // Ann still has 5 diamonds and could pay 1, so IR here is about the amount and not about her
  // balance.
  EXPECT_EQ(game.Ask(server, Op::ChargeForFee, NameAnd("ann", fee(1))).Text(), "IR");  // not the level's fee
  EXPECT_EQ(game.Ask(server, Op::ChargeForFee, NameAnd("bob", fee(10))).Text(), "NP");
  EXPECT_EQ(game.Ask(server, Op::ChargeForFee, NameAnd("ann", [](auto&) {})).Text(), "IM");
  // Still 25 - 10 - 10 = 5, so none of the three refused requests took anything.
  EXPECT_EQ(game.Stored("ann").CurrencyData->Diamond, 5U);
  // A room without a level has no paid respawn.
  Client& other = MatchOf(Kind("match-4"), ann);
  // Ann's 5 diamonds would not cover 10 either, yet the answer is IR and not NAFF: the room's
  // level is checked before the balance.
  EXPECT_EQ(game.Ask(other, Op::ChargeForFee, NameAnd("ann", fee(10))).Text(), "IR");
}

TEST_F(ResultsOpsTest, StaminaAndStagesApplyOnceWithinTheRoomsLevel) {
  Client& ann = game.SignedIn("ann");
  auto& stagePushes = game.Pushes(ann, Op::ClientRefreshAvailableStages);
  Client& server = MatchOf(Kind("match-5", kLevel), ann);
  const std::int32_t start = game.Stored("ann").RestData->stamina;
  const auto usage = [](std::int32_t value) { return [value](engine::NetworkWriter& w) { w.Write(value); }; };
  ASSERT_EQ(game.Ask(server, Op::ReduceStamina, NameAnd("ann", usage(3))).status, ResponseStatus::Success);
  // The repeat is answered with success but takes nothing, so two requests for 3 lower the stamina
  // by 3 and not by 6.
  ASSERT_EQ(game.Ask(server, Op::ReduceStamina, NameAnd("ann", usage(3))).status, ResponseStatus::Success);
  EXPECT_EQ(game.Stored("ann").RestData->stamina, start - 3);
  // Another match: at most what a whole match of the level takes.
  Client& next = MatchOf(Kind("match-6", kLevel), ann);
  const auto* level = dynamic_cast<const GameLevel*>(DataContent()->gameLevelDatabase.GetItemByID(kLevel));
  // The ceiling is worked out from the level's own data for its full duration, so the test follows
  // the content if the level is retuned.
  const std::int32_t most = level->GetStaminaUsage(1, static_cast<float>(level->duration));
  ASSERT_EQ(game.Ask(next, Op::ReduceStamina, NameAnd("ann", usage(1000))).status, ResponseStatus::Success);
  // Stamina stops at 0. If 30 were left and a whole match took 50, the result would be 0 and not
  // -20.
  EXPECT_EQ(game.Stored("ann").RestData->stamina, std::max(0, start - 3 - most));

  const auto stage = [](std::uint32_t id) { return [id](engine::NetworkWriter& w) { w.WritePackedUInt32(id); }; };
  // Level 10 belongs to stage 11, so a server hosting it can't complete stage 12 for its players.
  EXPECT_EQ(game.Ask(server, Op::CompleteStage, NameAnd("ann", stage(12))).Text(), "IR");
  ASSERT_EQ(game.Ask(server, Op::CompleteStage, NameAnd("ann", stage(11))).status, ResponseStatus::Success);
  const auto done = game.core->Store().CompletedStages("ann");
  EXPECT_NE(std::find(done.begin(), done.end(), 11U), done.end());
  game.master.AwaitOutside([&] { return !stagePushes.empty(); });
  // Completing the stage again succeeds without a second push. The first push was awaited above,
  // so the count of 1 below speaks for both requests.
  ASSERT_EQ(game.Ask(server, Op::CompleteStage, NameAnd("ann", stage(11))).status, ResponseStatus::Success);
  game.Settle("ann");
  EXPECT_EQ(stagePushes.size(), 1U);
}

Bytes RankingRequest(std::int32_t sorting, std::int32_t page) {
  // Sorting comes first, then the page. Sending the first integer alone is the IM case further
  // down.
  Bytes body = Int32Bytes(sorting);
  const Bytes second = Int32Bytes(page);
  body.insert(body.end(), second.begin(), second.end());
  return body;
}

TEST_F(ResultsOpsTest, ResultsFeedTheRankingsTheirAnswersRead) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  std::int32_t room = -1;
  Client& server = game.GameServerWithRoom(room);
  roomIndex.kinds[room] = Kind("match-7");
  game.Admit(server, room, ann);
  game.Admit(server, room, bob);
  PlayerPvpResult first{"ann", 81, 10, 0, 1, 300, GameResult::Win};
  PlayerPvpResult second{"bob", 5, 2, 1, 3, 120, GameResult::Lose};
  // Ghost was not admitted to the room. Its 9999 would put it at the top of the list, so a row let
  // in by mistake could not go unnoticed.
  PlayerPvpResult ghost{"ghost", 5, 99, 0, 0, 9999, GameResult::Win};
  const Bytes submitted = SerializeResultList(std::vector<PlayerPvpResult>{first, second, ghost});
  ASSERT_EQ(game.Ask(server, Op::SubmitPlayerPvpResults, submitted).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(server, Op::SubmitPlayerPvpResults, submitted).status, ResponseStatus::Success);  // once

  const Answer page = game.Ask(bob, Op::GetPlayerRankings, RankingRequest(0, 0));
  ASSERT_EQ(page.status, ResponseStatus::Success) << page.Text();
  engine::NetworkReader reader(page.data);
  EXPECT_EQ(reader.ReadPackedUInt32(), 1U);
  ASSERT_EQ(reader.ReadPackedUInt32(), 2U);
  // The row is ordered differently from the result: 300 comes first, the win shows as 1 and 0, and
  // 10 and 81 come last. A second count of the resent list would show as two wins.
  EXPECT_EQ(PlayerScoreDataInfo::Deserialize(reader), (PlayerScoreDataInfo{"ann", 300, 1, 0, 1, 10, 81}));
  EXPECT_EQ(PlayerScoreDataInfo::Deserialize(reader), (PlayerScoreDataInfo{"bob", 120, 0, 1, 1, 2, 5}));
  // Nothing may be left over, which catches a row that gained a field its reader does not know.
  EXPECT_EQ(reader.Remaining(), 0);
  EXPECT_EQ(game.Ask(bob, Op::GetMyPlayerRankings, Int32Bytes(1)).data, page.data);

  const Answer own = game.Ask(bob, Op::GetMyPlayerRankingOnly, Int32Bytes(2));
  engine::NetworkReader ownReader(own.data);
  EXPECT_EQ(ownReader.ReadPackedUInt32(), 2U);
  EXPECT_EQ(PlayerScoreDataInfo::Deserialize(ownReader).username, "bob");
  Client& carol = game.SignedIn("carol");
  // Without a record: rank 0 and an empty row.
  EXPECT_EQ(game.Ask(carol, Op::GetMyPlayerRankingOnly, Int32Bytes(0)).data, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Values out of range, a sorting of 3 or a page of -1, give IR. A body without its page gives
  // IM, and a game server asking in a player's place gives NP.
  EXPECT_EQ(game.Ask(carol, Op::GetPlayerRankings, RankingRequest(3, 0)).Text(), "IR");
  EXPECT_EQ(game.Ask(carol, Op::GetPlayerRankings, RankingRequest(0, -1)).Text(), "IR");
  EXPECT_EQ(game.Ask(carol, Op::GetPlayerRankings, Int32Bytes(0)).Text(), "IM");
  EXPECT_EQ(game.Ask(server, Op::GetPlayerRankings, RankingRequest(0, 0)).Text(), "NP");
}

Bytes SeasonAnd(const std::string& season, const std::function<void(Vessik::Networking::EndianBinaryWriter&)>& rest) {
  std::vector<std::uint8_t> bytes;
  // The ranked requests are written big-endian through this writer, not through the NetworkWriter
  // that NameAnd uses, so the two helpers can't stand in for each other.
  Vessik::Networking::EndianBinaryWriter writer(Vessik::Networking::EndianBitConverter::Big, bytes);
  writer.Write(season);
  rest(writer);
  return bytes;
}

TEST_F(ResultsOpsTest, RankedResultsOfTheRunningRunRankItsPlayers) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  // This reads the real clock, so the test needs content with a season running now. Without one,
  // value() throws and the test fails here.
  const auto run = RankedSeasonOpsModule::CurrentRun(*DataContent(), std::chrono::system_clock::now()).value();
  const std::string season = run.info.seasonIdentifier;
  Client& server = MatchOf(Kind("match-8", 0, season), ann);
  Client& stale = MatchOf(Kind("match-9", 0, season + "_old"), ann);
  PlayerRankedBattleResult won{"ann", 5, 3, 0, 2, 250, GameResult::Win, 12};
  ASSERT_EQ(game.Ask(server, Op::SubmitPlayerRankedBattleResult, SerializeResultList(std::vector{won})).status,
            ResponseStatus::Success);
  // A result for a run other than the current one is answered with success but not recorded. The
  // zero count at the end of the test is what shows this.
  ASSERT_EQ(game.Ask(stale, Op::SubmitPlayerRankedBattleResult, SerializeResultList(std::vector{won})).status,
            ResponseStatus::Success);

  // Anybody may ask about anybody's place.
  const Answer place = game.Ask(bob, Op::GetPlayerBattleRankingDataInfo,
                                SeasonAnd(season, [](auto& w) { w.Write(std::string("ANN")); }));
  ASSERT_EQ(place.status, ResponseStatus::Success) << place.Text();
  engine::NetworkReader reader(place.data);
  EXPECT_EQ(reader.ReadPackedUInt32(), 1U);
  EXPECT_EQ(reader.ReadPackedUInt32(), 1U);
  EXPECT_EQ(PlayerBattleRankingDataInfo::Deserialize(reader), (PlayerBattleRankingDataInfo{"ann", 12, 250, 1, 0, 1, 3, 5}));
  EXPECT_EQ(game.Ask(ann, Op::GetPlayerBattleRankingDataInfo, SeasonAnd(season, [](auto& w) { w.Write(std::string("bob")); }))
                .Text(),
            "NRD");
  EXPECT_EQ(game.Ask(ann, Op::GetPlayerBattleRankingDataInfo, SeasonAnd(season, [](auto&) {})).Text(), "IM");
  const Answer page = game.Ask(bob, Op::GetPlayerBattleRankingDataInfosPage, SeasonAnd(season, [](auto& w) { w.Write(0); }));
  ASSERT_EQ(page.status, ResponseStatus::Success);
  // Both answers are two small packed numbers followed by one row, so equal sizes mean that the
  // page holds ann's row alone.
  EXPECT_EQ(page.data.size(), place.data.size());  // 1 page, 1 row; the old run's result never landed
  EXPECT_EQ(results.Rankings()->RankedCount(season + "_old"), 0U);
}

TEST_F(ResultsOpsTest, AFinishedRunTellsEachPlayerTheLadderRankOnce) {
  Client& ann = game.SignedIn("ann");
  auto& annTold = game.Pushes(ann, Op::ClientNotifyRankedBattleRankingResult);
  for (const char* name : {"ann", "bob"}) {
    PlayerRankedBattleResult result;
    result.playerName = name;
    result.gameResult = GameResult::Win;
    // Ann's 30 merits against bob's 10 settle the order: she is first and becomes General, he is
    // second of two and becomes Colonel.
    result.meritsChanged = name[0] == 'a' ? 30 : 10;
    results.Rankings()->RecordRankedResult("finished_run", result);
  }
  const RankedBattleSeason* season = DataContent()->battleSettings.currentRankedBattleSeason.get();
  std::optional<std::size_t> made;
  // The count arrives through the callback, possibly after Finalize has returned, so it is awaited
  // before it is read. It covers bob too, although he is not signed in.
  results.Finalize({season, "finished_run", 1}, [&](std::size_t count) { made = count; });
  game.master.AwaitOutside([&] { return made.has_value() && !annTold.empty(); });
  EXPECT_EQ(made, 2U);
  ASSERT_EQ(annTold.size(), 1U);
  EXPECT_EQ(annTold[0], Int32Bytes(static_cast<std::int32_t>(LadderRank::General)));

  // Bob was away: told at his first sign-in, once.
  Client& bob = game.master.Registered("bob");
  auto& bobTold = game.Pushes(bob, Op::ClientNotifyRankedBattleRankingResult);
  ASSERT_EQ(game.master.LogInAnswer(bob).status, ResponseStatus::Success);
  game.master.AwaitOutside([&] { return !bobTold.empty(); });
  EXPECT_EQ(bobTold[0], Int32Bytes(static_cast<std::int32_t>(LadderRank::Colonel)));  // second of two
  // Without the reset the wait below would be met at once by the old 2, before the second call had
  // reported its 0.
  made.reset();
  results.Finalize({season, "finished_run", 1}, [&](std::size_t count) { made = count; });
  game.master.AwaitOutside([&] { return made.has_value(); });
  EXPECT_EQ(made, 0U);
}

// The master dies (kill -9) after a report's entry committed and before its answer went;
// the game server sends it again to the master that starts on the same database.
TEST(ResultsCrashTest, AReportResentAfterAKillBetweenCommitAndAnswerChangesNothing) {
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() / ("korvane-results-crash-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  const Bytes report = Rewards({Entry("ann")});
  const auto match = [&](GameOpsFixture& game, ResultsRooms& index) -> Client& {
    index.Install(game);
    Client& ann = game.SignedIn("ann");
    std::int32_t room = -1;
    Client& server = game.GameServerWithRoom(room);
    // Both processes use the same match uid on the same database. That is what lets the second
    // master recognise the report as one already paid.
    index.kinds[room] = Kind("match-crash", kLevel);
    game.Admit(server, room, ann);
    return server;
  };
  std::uint32_t coinsBefore = 0;
  // No thread exists yet: the child starts from a clean copy of this process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    GameOpsFixture game({.folder = folder});
    ResultsRooms index;
    Client& server = match(game, index);
    // Set only after the sign-in and the room are done, so the first durable answer to meet it is
    // the report's. SIGKILL can't be caught, so no destructor or shutdown code gets to write
    // anything more.
    game.core->BeforeDurableAnswer = [] { raise(SIGKILL); };
    game.Ask(server, Op::GivePlayersGameEndRewards, report);
    // _exit skips the exit handlers and buffers copied from the parent. The normal exit also fails
    // the parent's WIFSIGNALED check, so a kill that never came can't pass as one.
    _exit(3);  // answered: the kill did not come
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with " << status;
  {
    // The inner block ends this master's life before the folder is deleted, so the database is no
    // longer in use by then.
    GameOpsFixture game({.folder = folder});
    ResultsRooms index;
    Client& server = match(game, index);
    const PlayerData committed = game.Stored("ann");
    coinsBefore = committed.CurrencyData->Coin;
    // The 200 coins of the report are the least ann can hold if its commit survived. Without this
    // check, the comparison after the resend would also hold for a report that was lost and then
    // ignored.
    EXPECT_GE(coinsBefore, 200U) << "the report's commit did not survive";
    ASSERT_EQ(game.Ask(server, Op::GivePlayersGameEndRewards, report).status, ResponseStatus::Success);
    EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, coinsBefore);
    EXPECT_EQ(game.Stored("ann").RestData->stamina, committed.RestData->stamina);
  }
  // With an error code passed in, remove_all reports a failed deletion there instead of throwing,
  // so leftovers in the temporary folder don't fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
