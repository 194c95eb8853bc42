// The ranking, cooperative reward and solo game requests: their exact bodies and what each
// callback hears of an answer, a refusal or a connection that is down.

#include <gtest/gtest.h>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/ranking_operations.h"
#include "client/session/session_fixture.h"
#include "content/items/databases.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Bytes = std::vector<std::uint8_t>;

// Checks the packets by themselves, without a connection. Integers take four bytes with the high
// byte first, and strings carry a two-byte length in the same order.
TEST(RankingOperationsTest, RequestPacketsWriteTheirGoldenBytes) {
  EXPECT_EQ((GetRankingsRequestMessage{PlayerRankingSorting::Wins, 2}.ToBytes()), (Bytes{0, 0, 0, 1, 0, 0, 0, 2}));
  // Reading is tried with other values than writing, and with two different ones, so that swapped
  // fields would show: 2 is Kills and 5 the page.
  const auto read = GetRankingsRequestMessage::FromBytes(Bytes{0, 0, 0, 2, 0, 0, 0, 5});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->sorting, PlayerRankingSorting::Kills);
  EXPECT_EQ(read->currentPage, 5);
  // The text "s1" becomes the length 0, 2 and its two letters; page 0 fills the last four bytes.
  EXPECT_EQ((GetRankedBattleRankingInfosPageRequestMessage{"s1", 0}.ToBytes()), (Bytes{0, 2, 's', '1', 0, 0, 0, 0}));
  EXPECT_EQ((GetRankedBattleRankingInfo{"s1", "ab"}.ToBytes()), (Bytes{0, 2, 's', '1', 0, 2, 'a', 'b'}));
}

// Each request is answered by a handler of the test's; the table holds what it answers.
class AnsweredTest : public ::testing::Test {
 protected:
  // Scripts the master's reply to one op code and keeps the body of the latest request under that
  // code. The answer is captured by value, since the handler runs after this call has returned.
  void Answer(std::int16_t code, Bytes answer, ResponseStatus status = ResponseStatus::Success) {
    f.ReplaceHandler(code, [this, code, answer, status](const IncommingMessagePtr& message) {
      sent[code].assign(message->AsBytes().begin(), message->AsBytes().end());
      message->Respond(answer, status);
    });
  }
  // A failed ASSERT leaves this helper and not the test that called it. The tests script their
  // answers before they connect.
  void Connect() { ASSERT_TRUE(f.Connect(client)); }

  // Has to be declared before the client, whose initialiser calls NewClient on it.
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  std::map<std::int16_t, Bytes> sent;
};

TEST_F(AnsweredTest, PagesAndPlacesReadTheirAnswers) {
  // The first byte is the page count, 3, and the second the number of rows, 0.
  Answer(KorvaneOpCode::GetPlayerRankings, {0x03, 0x00});
  // The rank 2 comes first, then the row. Its name has a two-byte length with the low byte first,
  // 0x02, 0x00. The pair 0xF1, 0x3C is the score 300, that is 240 + 60, and the smaller numbers up
  // to 0x51, which is 81, take one byte each.
  Answer(KorvaneOpCode::GetMyPlayerRankingOnly, Bytes{0x02, 0x02, 0x00, 'a', 'b', 0xF1, 0x3C, 0x02, 0x01, 0x03, 0x0A, 0x51});
  // Rank 1 and total 9 come before the row. After the name, four 0xFF bytes are the merits as a
  // signed 32-bit number, -1.
  Answer(KorvaneOpCode::GetPlayerBattleRankingDataInfo,
         Bytes{0x01, 0x09, 0x02, 0x00, 'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
  Answer(KorvaneOpCode::GetPlayerBattleRankingDataInfosPage, {}, ResponseStatus::Failed);
  Connect();
  int answered = 0;
  client.Do([&] {
    PlayerScoreRecordOperation::GetPlayerRankings(PlayerRankingSorting::Score, 0, [&](bool ok, const auto* rows,
                                                                                      std::uint32_t pages, const auto&) {
      // Counted before the checks, because a failed ASSERT leaves the callback early and Pump
      // would otherwise wait for an answer that had already come.
      ++answered;
      EXPECT_TRUE(ok);
      // A page without rows is still a list: the pointer is set and the vector empty. The ASSERT
      // also guards the dereference that follows.
      ASSERT_NE(rows, nullptr);
      EXPECT_TRUE(rows->empty());
      EXPECT_EQ(pages, 3U);
    });
    PlayerScoreRecordOperation::GetMyPlayerRankingOnly(PlayerRankingSorting::Kills, [&](bool ok, const auto& row,
                                                                                        std::uint32_t rank, const auto&) {
      ++answered;
      EXPECT_TRUE(ok);
      EXPECT_EQ(rank, 2U);
      EXPECT_EQ(row, (PlayerScoreDataInfo{"ab", 300, 2, 1, 3, 10, 81}));
    });
    PlayerBattleRankingOperations::GetPlayerBattleRankingDataInfo(
        "s1", "ab", [&](bool ok, const auto& row, std::uint32_t rank, std::uint32_t total, const auto&) {
          ++answered;
          EXPECT_TRUE(ok);
          EXPECT_EQ(rank, 1U);
          EXPECT_EQ(total, 9U);
          // A negative value shows that the merits are read as signed.
          EXPECT_EQ(row.merits, -1);
        });
    PlayerBattleRankingOperations::GetPlayerBattleRankingDataInfosPage(
        "s1", 0, [&](bool ok, const auto& rows, std::uint32_t pages, const OptionalText& error) {
          ++answered;
          EXPECT_FALSE(ok);
          EXPECT_TRUE(rows.empty());  // an empty list, never an absent one
          EXPECT_EQ(pages, 0U);
          // The refusal was scripted with an empty body, so the client supplies the text itself.
          EXPECT_EQ(error, "Unknown error");
        });
  });
  // The callbacks refer to locals of this test, so all four have to be heard before it goes on.
  ASSERT_TRUE(f.Pump([&] { return answered == 4; }));
  EXPECT_EQ(sent[KorvaneOpCode::GetMyPlayerRankingOnly], (Bytes{0, 0, 0, 2}));
  // Requests write a text's length with the high byte first, 0, 2, whereas the scripted answers
  // above have it as 2, 0. The two layouts must not be mixed up.
  EXPECT_EQ(sent[KorvaneOpCode::GetPlayerBattleRankingDataInfo], (Bytes{0, 2, 's', '1', 0, 2, 'a', 'b'}));
}

// A refusal reaches the callback as a failure with empty results, while a successful answer that
// ends too early reaches no callback at all.
TEST_F(AnsweredTest, RefusalsAndShortAnswers) {
  Answer(KorvaneOpCode::GetPlayerRankings, {'N', 'P'}, ResponseStatus::Unauthorized);
  Answer(KorvaneOpCode::GetMyPlayerRankingOnly, {}, ResponseStatus::Failed);
  // Byte by byte: one page, two rows, a name of length two, and then a single letter where two
  // were promised.
  Answer(KorvaneOpCode::GetMyPlayerRankings, {0x01, 0x02, 0x02, 0x00, 'a'});  // two rows announced, half of one
  Connect();
  int answered = 0;
  bool shortAnswerHeard = false;
  client.Do([&] {
    // The list is handed over by pointer, so a refusal can be told from an empty page: null here,
    // an empty vector in the test above.
    PlayerScoreRecordOperation::GetPlayerRankings(PlayerRankingSorting::Wins, 1, [&](bool ok, const auto* rows,
                                                                                     std::uint32_t, const auto& error) {
      ++answered;
      EXPECT_FALSE(ok);
      EXPECT_EQ(rows, nullptr);  // no list at all
      EXPECT_TRUE(error.has_value());
    });
    PlayerScoreRecordOperation::GetMyPlayerRankingOnly(PlayerRankingSorting::Score, [&](bool ok, const auto& row,
                                                                                        std::uint32_t rank, const auto&) {
      ++answered;
      EXPECT_FALSE(ok);
      // The row is passed by reference and cannot be missing, so a caller has to look at ok before
      // using it.
      EXPECT_EQ(row, PlayerScoreDataInfo{});  // an empty row
      EXPECT_EQ(rank, 0U);
    });
    PlayerScoreRecordOperation::GetMyPlayerRankings(PlayerRankingSorting::Score,
                                                    [&](bool, const auto*, std::uint32_t, const auto&) { shortAnswerHeard = true; });
  });
  // No callback is to be expected for the short answer, so the test waits until its request has
  // reached the handler, besides the two refusals.
  ASSERT_TRUE(f.Pump([&] { return answered == 2 && sent.contains(KorvaneOpCode::GetMyPlayerRankings); }));
  // Answers come in order: once a later one is in, the short one was read.
  client.Do([&] {
    PlayerScoreRecordOperation::GetMyPlayerRankingOnly(PlayerRankingSorting::Score,
                                                       [&](bool, const auto&, std::uint32_t, const auto&) { ++answered; });
  });
  // The third count comes from the request just made, which is still answered with the scripted
  // refusal.
  ASSERT_TRUE(f.Pump([&] { return answered == 3; }));
  EXPECT_FALSE(shortAnswerHeard) << "a short answer calls nobody back";
}

TEST_F(AnsweredTest, SoloGamesAndLootboxDraws) {
  // A successful answer of a single zero byte means that there are no rewards, and the callback
  // gets null for them along with true.
  Answer(KorvaneOpCode::EndPveSoloGame, {0x00});
  // One draw follows the count: 7 and 2, which become the pair {7, 2}.
  Answer(KorvaneOpCode::GivePveReward, {0x01, 0x07, 0x02});
  // The callback of this operation takes a bool alone, so the text of the refusal does not reach
  // the caller.
  Answer(KorvaneOpCode::RequestPveSoloGamePaidRespawn, {'N', 'A', 'F', 'F'}, ResponseStatus::Failed);
  Connect();
  int answered = 0;
  client.Do([&] {
    PlayerPveSoloGameOperations::EndPveSoloGame(GameResult::Lose, EndGameInfos{}, Bytes{0x00},
                                                [&](bool ok, const PveSoloRewardsInfo* rewards) {
                                                  ++answered;
                                                  EXPECT_TRUE(ok);
                                                  EXPECT_EQ(rewards, nullptr);
                                                });
    // The level lives until the end of this block, while the answer is awaited in Pump afterwards.
    // Its id is all that is set, and the body checked below carries it.
    GameLevel level;
    level.id = 10;
    PlayerPveRewardOperations::GivePveReward(&level, "ab", [&](bool ok, const std::vector<LootboxPveInfo>& draws) {
      ++answered;
      EXPECT_TRUE(ok);
      EXPECT_EQ(draws, (std::vector<LootboxPveInfo>{{7, 2}}));
    });
    PlayerPveSoloGameOperations::RequestPveSoloGamePaidRespawn([&](bool ok) {
      ++answered;
      EXPECT_FALSE(ok);
    });
  });
  ASSERT_TRUE(f.Pump([&] { return answered == 3; }));
  // The zeros in the middle belong to the default EndGameInfos. The bytes handed over close the
  // body without a length in front: a length of one would show as a 1 before the final 0x00.
  EXPECT_EQ(sent[KorvaneOpCode::EndPveSoloGame], (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}));
  // The level id 10 takes one byte, and the length of "ab" has its low byte first, unlike the
  // texts in the ranking requests.
  EXPECT_EQ(sent[KorvaneOpCode::GivePveReward], (Bytes{0x0A, 0x02, 0x00, 'a', 'b'}));
}

// No fixture and no master are involved: each operation with a callback has to answer inside the
// call, and the two submits with empty lists simply have to return.
TEST(RankingOperationsDownTest, WithoutAConnectionOrAnythingToSendNothingIsSent) {
  ClientWorld client;
  client.Do([&] {
    std::vector<std::string> heard;
    PlayerScoreRecordOperation::SubmitPlayerPvpResults({});
    PlayerBattleRankingOperations::SubmitPlayerRankedBattleResults({});
    // Even without a connection the row is a real, empty object, so the callback may read its
    // name.
    PlayerBattleRankingOperations::GetMyPlayerBattleRankingDataInfo(
        "s1", [&](bool ok, const auto& row, std::uint32_t rank, std::uint32_t total, const OptionalText& error) {
          heard.push_back("my place");
          EXPECT_FALSE(ok);
          EXPECT_TRUE(row.username.empty());
          EXPECT_EQ(rank + total, 0U);
          EXPECT_FALSE(error.has_value()) << "signed out: no text";
        });
    // A null level is accepted as an argument and answered as a failure with no draws.
    PlayerPveRewardOperations::GivePveReward(nullptr, "ab", [&](bool ok, const auto& draws) {
      heard.push_back("lootbox");
      EXPECT_FALSE(ok);
      EXPECT_TRUE(draws.empty());
    });
    PlayerPveSoloGameOperations::EndPveSoloGame(GameResult::Win, {}, {}, [&](bool ok, const auto* rewards) {
      heard.push_back("solo");
      EXPECT_FALSE(ok);
      EXPECT_EQ(rewards, nullptr);
    });
    // Here the failure does come with a text, unlike the request for one's own place above,
    // although the connection is down for both.
    PlayerScoreRecordOperation::GetPlayerRankings(PlayerRankingSorting::Score, 0,
                                                  [&](bool ok, const auto* rows, std::uint32_t, const OptionalText& error) {
                                                    heard.push_back("page");
                                                    EXPECT_FALSE(ok);
                                                    EXPECT_EQ(rows, nullptr);
                                                    EXPECT_EQ(error, "Unknown error");
                                                  });
    // Compared before the block ends, so it proves that each callback ran once, at once and in the
    // order of the calls.
    EXPECT_EQ(heard, (std::vector<std::string>{"my place", "lootbox", "solo", "page"}));
  });
}

}  // namespace
}  // namespace Korvane::Testing
