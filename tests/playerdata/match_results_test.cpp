// The forms of a match's end, against the bytes the game server, the phone and the master
// agree on.

#include <gtest/gtest.h>

#include "playerdata/battle_data.h"
#include "playerdata/match_results.h"

namespace Korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fits any form whose Serialize takes a writer. The rewards message returns its bytes from a
// static function instead, so the table calls that directly.
template <typename Value>
Bytes Written(const Value& value) {
  engine::NetworkWriter writer;
  value.Serialize(writer);
  return writer.ToArray();
}

// Three number forms meet in these rows. Counts and scores are packed, so 300 is F1 3C and 250 is
// F1 0A. Merits are four plain bytes, low byte first, because they can be negative: -12 is F4 FF
// FF FF. Floats are four bytes too, 1.0 being 00 00 80 3F.
TEST(MatchResultFormsTest, FormsWriteTheirGoldenBytes) {
  PlayerScoreDataInfo row{"ab", 300, 2, 1, 3, 10, 81};
  PlayerRankedBattleResult ranked;
  ranked.playerName = "ab";
  ranked.country = 5;
  ranked.killCount = 3;
  ranked.deathCount = 2;
  ranked.score = 250;
  ranked.gameResult = GameResult::Lose;
  ranked.meritsChanged = -12;
  PlayerBattleRankingDataInfo rankedRow{"ab", -1, 0, 0, 0, 0, 0, 0};
  // The same player values as the score row but in another order, with level 81 and then 10 ahead
  // of the score: the two forms are not interchangeable on the wire.
  PlayerPvpResult pvp{"ab", 81, 10, 1, 2, 300, GameResult::Draw};
  EndGameInfos infos{1.0F, 0, 0, 2, 300};
  PveSoloRewardsInfo solo;
  solo.experienceGain = 250;
  solo.currencyReward.ArenaTicketReward = 2;
  solo.lootboxPveInfos = {{7, 1}};

  struct Case {
    const char* what;
    Bytes got;
    Bytes expected;
  };
  const Case cases[] = {
      {"score row", Written(row), Bytes{0x02, 0x00, 'a', 'b', 0xF1, 0x3C, 0x02, 0x01, 0x03, 0x0A, 0x51}},
      {"ranked result", Written(ranked),
       Bytes{0x02, 0x00, 'a', 'b', 0x05, 0x03, 0x00, 0x02, 0xF1, 0x0A, 0x01, 0xF4, 0xFF, 0xFF, 0xFF}},
      {"ranked row with merits -1", Written(rankedRow), Bytes{0x02, 0x00, 'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
      {"result", Written(pvp), Bytes{0x02, 0x00, 'a', 'b', 0x51, 0x0A, 0x01, 0x02, 0xF1, 0x3C, 0x02}},
      {"season run", Written(RankedBattleSeasonInfo(7, "s1", 3)), Bytes{0x07, 0x02, 0x00, 's', '1', 0x03}},
      {"end game infos", Written(infos), Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xF1, 0x3C}},
      {"solo rewards", Written(solo), Bytes{0xF1, 0x0A, 0, 0, 0, 0, 0, 0x02, 0x01, 0x07, 0x01}},
      {"no rewards", PlayersGameEndRewardsMessage::Serialize({}), Bytes{0x00}},
  };
  for (const auto& [what, got, expected] : cases) EXPECT_EQ(got, expected) << what;
}

TEST(MatchResultFormsTest, TheRewardsListSumsPerExactNameAndDropsOnlyTheArenaTickets) {
  PlayersGameEndRewardsMessage message;
  // Entries are found by exact name: the two calls for "ann" add up to 5 + 3 = 8, while "Ann"
  // opens a second entry. Entries keep the order in which their names first appeared.
  message.AddPlayerStaminaUsage("ann", 5);
  message.AddPlayerStaminaUsage("ann", 3);
  message.AddPlayerStaminaUsage("Ann", 1);
  message.AddPlayerLeveling("ann", 40);
  message.AddPlayerBattleExperience("ann", 7);
  message.AddPlayerCurrency("ann", CurrencyReward{1, 2, 3, 4, 5, 6});
  message.AddPlayerCurrency("ann", CurrencyReward{1, 0, 0, 0, 0, 0});
  ASSERT_EQ(message.playerGameEndRewards.size(), 2U);
  EXPECT_EQ(message.playerGameEndRewards[0].staminaUsage, 8);

  const Bytes bytes = PlayersGameEndRewardsMessage::Serialize(message.playerGameEndRewards);
  // Count 2, the name with its two-byte length, stamina 8 as four plain bytes, then packed 40 and
  // 7 and the first two currencies, 1 + 1 = 2 and 2.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14),
            (Bytes{0x02, 0x03, 0x00, 'a', 'n', 'n', 0x08, 0, 0, 0, 0x28, 0x07, 0x02, 0x02}));
  const auto read = PlayersGameEndRewardsMessage::Deserialize(bytes);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2U);
  const PlayerGameEndReward& ann = (*read)[0];
  EXPECT_EQ(ann.username, "ann");
  EXPECT_EQ(ann.experience, 40U);
  EXPECT_EQ(ann.battleExperience, 7U);
  // The sixth value, the tickets, was 6 in memory and comes back as 0 because it is not written.
  // The other five survive.
  EXPECT_EQ(ann.currencyReward, (CurrencyReward{2, 2, 3, 4, 5, 0}));
  EXPECT_EQ((*read)[1].username, "Ann");

  // Shorter than announced, longer than one list, or a count no body could hold: no list.
  for (Bytes broken : {Bytes(bytes.begin(), bytes.end() - 1), Bytes{0x00, 0x00}, Bytes{0xF4, 0xFF, 0xFF, 0xFF, 0x7F}})
    EXPECT_FALSE(PlayersGameEndRewardsMessage::Deserialize(broken));
}

TEST(MatchResultFormsTest, ResultListsReadBackWholeOrNotAtAll) {
  PlayerRankedBattleResult ranked;
  ranked.playerName = "ab";
  ranked.meritsChanged = -30;
  const Bytes list = SerializeResultList(std::vector{ranked, ranked});
  const auto read = DeserializeRankedResults(list);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2U);
  // The second record is the one checked: it reads correctly only if the first consumed exactly
  // its own bytes.
  EXPECT_EQ((*read)[1].meritsChanged, -30);
  // One cut record loses the whole list, so a caller never gets a partial result.
  EXPECT_FALSE(DeserializeRankedResults(Bytes(list.begin(), list.end() - 2)));
  EXPECT_FALSE(DeserializePvpResults(Bytes{0x01, 0x02, 0x00, 'a'}));
  // A count of zero is a valid empty list, distinct from the missing value returned for a broken
  // body.
  EXPECT_EQ(DeserializePvpResults(Bytes{0x00})->size(), 0U);

  // A currency reward converts implicitly, its first value becoming the diamonds and its last the
  // tickets.
  const PlayerSoloPveReward reward = CurrencyReward{10, 0, 0, 0, 0, 2};
  EXPECT_EQ(reward.DiamondReward, 10U);
  EXPECT_EQ(reward.ArenaTicketReward, 2U);
  EXPECT_EQ(reward.CoinReward, 0U);
}

}  // namespace
}  // namespace Korvane
