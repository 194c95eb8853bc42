// Solo games a phone hosts, and the cooperative lootbox draws of game servers: the master
// computes the rewards, pays a grant's end once and only within the time since it, and
// draws a lootbox once per player and match.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/matching_ops_module.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "results_rooms.h"

namespace Korvane::GameOps::Testing {
namespace solo_games_test {

using Vessik::Networking::ResponseStatus;
namespace Op = KorvaneOpCode;
using Vessik::MasterServer::Testing::Int32Bytes;

constexpr std::uint32_t kLevel = 10;  // data/'s Metro Station: lootbox 1, stage 11, fee 10 diamonds

Bytes SoloEnd(GameResult result, float timeSpent, Bytes missions = {0x00}) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(result));
  EndGameInfos infos;
  infos.timeSpent = timeSpent;
  infos.totalRespawnCount = 1;
  infos.Serialize(writer);
  writer.WriteBytes(missions);
  return writer.ToArray();
}

class SoloGamesTest : public ::testing::Test {
 protected:
  SoloGamesTest() : results(roomIndex.Install(game)) {}
  GameOpsFixture game;
  ResultsRooms roomIndex;
  ResultsOpsModule& results;
};

TEST_F(SoloGamesTest, TheGrantMatchingOpensWhenItHandsTheGameOutIsTheOneItsEndFinds) {
  Client& ann = game.SignedIn("ann");
  auto* matching = game.core->GetComponent<MatchingOpsModule>();
  ASSERT_NE(matching, nullptr);
  ASSERT_TRUE(matching->SoloGameOpened) << "the game operations wire it when they are added";
  matching->SoloGameOpened("ann", kLevel);
  // The end is asked at once: it runs after the opening on the player's strand.
  const Answer won = game.Ask(ann, Op::EndPveSoloGame, SoloEnd(GameResult::Win, 0));
  EXPECT_EQ(won.status, ResponseStatus::Success) << won.Text();
}

TEST_F(SoloGamesTest, AGrantsEndPaysOnceWithinItsTime) {
  Client& ann = game.SignedIn("ann");
  EXPECT_EQ(game.Ask(ann, Op::EndPveSoloGame, SoloEnd(GameResult::Win, 1)).Text(), "NAV");  // no grant
  results.SoloGrants()->Open("ann", kLevel);
  const PlayerData before = game.Stored("ann");

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<const char*, Bytes> malformed[] = {
      {"a time that is not a number", SoloEnd(GameResult::Win, nan)},
      {"a negative time", SoloEnd(GameResult::Win, -1)},
      {"a draw", SoloEnd(GameResult::Draw, 1)},
      {"more mission progress than a game makes", SoloEnd(GameResult::Win, 1, {0xF4, 0x00, 0x00, 0x01})},
      {"a truncated body", Bytes{0x00, 0x00, 0x00}},
  };
  for (const auto& [what, body] : malformed) EXPECT_EQ(game.Ask(ann, Op::EndPveSoloGame, body).Text(), "IM") << what;
  // Longer than since the grant: implausible.
  EXPECT_EQ(game.Ask(ann, Op::EndPveSoloGame, SoloEnd(GameResult::Win, 3600)).Text(), "IR");
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, before.CurrencyData->Coin);

  const Answer won = game.Ask(ann, Op::EndPveSoloGame, SoloEnd(GameResult::Win, 0.5F, {0x01, 0x05, 0x01, 0x02}));
  ASSERT_EQ(won.status, ResponseStatus::Success) << won.Text();
  engine::NetworkReader reader(won.data);
  EXPECT_EQ(reader.ReadPackedUInt32(), 1U);
  PveSoloRewardsInfo info;
  info.Deserialize(reader);
  EXPECT_FALSE(reader.Failed());
  const auto* level = dynamic_cast<const GameLevel*>(DataContent()->gameLevelDatabase.GetItemByID(kLevel));
  EXPECT_EQ(info.experienceGain, level->GetPlayerExperienceGain(1, level->GetStaminaUsage(1, 0.5F), before.RestData->stamina));
  EXPECT_GT(info.currencyReward.CoinReward, 0U);
  ASSERT_EQ(info.lootboxPveInfos.size(), 1U);
  EXPECT_EQ(info.lootboxPveInfos[0].lootboxPveID, 1U);

  const PlayerData after = game.Stored("ann");
  EXPECT_GE(after.CurrencyData->Coin, before.CurrencyData->Coin + info.currencyReward.CoinReward);
  EXPECT_EQ(after.RestData->stamina, before.RestData->stamina - level->GetStaminaUsage(1, 0.5F));
  const auto stages = game.core->Store().CompletedStages("ann");
  EXPECT_NE(std::find(stages.begin(), stages.end(), 11U), stages.end());

  // The grant is closed: the same end again pays nothing.
  EXPECT_EQ(game.Ask(ann, Op::EndPveSoloGame, SoloEnd(GameResult::Win, 0.5F)).Text(), "NAV");
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, after.CurrencyData->Coin);

  // A lost game takes the stamina and gives nothing else.
  results.SoloGrants()->Open("ann", kLevel);
  const Answer lost = game.Ask(ann, Op::EndPveSoloGame, SoloEnd(GameResult::Lose, 0));
  ASSERT_EQ(lost.status, ResponseStatus::Success);
  EXPECT_EQ(lost.data, (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0x00}));
}

// The phone hosted the game, so what it counted goes to the missions in progress once,
// with the end that pays; a step no game makes counts nothing.
TEST_F(SoloGamesTest, TheGamesMissionStepsCountOnceWithItsEnd) {
  Client& ann = game.SignedIn("ann");
  ASSERT_EQ(game.Ask(ann, KorvaneOpCode::AcceptMission, Int32Bytes(1)).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(ann, KorvaneOpCode::AcceptMission, Int32Bytes(2)).status, ResponseStatus::Success);
  results.SoloGrants()->Open("ann", kLevel);
  // Three entries: mission 1 seven kills, mission 2 a step of 60, mission 3 (not accepted) one.
  const Bytes missions = {0x03, 0x01, 0x01, 0x07, 0x02, 0x01, 0x3C, 0x03, 0x01, 0x01};
  ASSERT_EQ(game.Ask(ann, Op::EndPveSoloGame, SoloEnd(GameResult::Lose, 0.5F, missions)).status, ResponseStatus::Success);
  const Bytes expected = {0x03, 0x05, 0x01, 0x07, 0x02, 0x00};  // 5 was handed at sign-in
  EXPECT_EQ(game.Ask(ann, Op::GetPlayerMissionStates, TextBytes("ann")).data, expected);
  // Resent after the grant closed: refused, and nothing counts twice.
  EXPECT_EQ(game.Ask(ann, Op::EndPveSoloGame, SoloEnd(GameResult::Lose, 0.5F, missions)).Text(), "NAV");
  EXPECT_EQ(game.Ask(ann, Op::GetPlayerMissionStates, TextBytes("ann")).data, expected);
}

TEST_F(SoloGamesTest, PaidRespawnsChargeTheLevelsFeeAtMostFiveTimesAGrant) {
  Client& ann = game.SignedIn("ann");
  EXPECT_EQ(game.Ask(ann, Op::RequestPveSoloGamePaidRespawn).Text(), "NAV");
  results.SoloGrants()->Open("ann", kLevel);
  EXPECT_EQ(game.Ask(ann, Op::RequestPveSoloGamePaidRespawn).Text(), "NAFF");
  game.core->Store().Update("ann", [](PlayerData& record) {
    record.CurrencyData->Diamond = 100;
    return RecordChange{CurrencyPart, false};
  });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(game.Ask(ann, Op::RequestPveSoloGamePaidRespawn).status, ResponseStatus::Success) << i;
  EXPECT_EQ(game.Ask(ann, Op::RequestPveSoloGamePaidRespawn).Text(), "NAV");
  EXPECT_EQ(game.Ask(ann, Op::RequestPveSoloGamePaidRespawn, Bytes{1}).Text(), "IM");
  EXPECT_EQ(game.Stored("ann").CurrencyData->Diamond, 50U);
}

TEST_F(SoloGamesTest, ALootboxIsDrawnOncePerPlayerAndMatchOfTheRoomsLevel) {
  Client& ann = game.SignedIn("ann");
  std::int32_t room = -1;
  Client& server = game.GameServerWithRoom(room);
  roomIndex.kinds[room] = Kind("match-pve", kLevel);
  game.Admit(server, room, ann);
  const auto ask = [&](std::uint32_t level, const std::string& name) {
    engine::NetworkWriter writer;
    writer.WritePackedUInt32(level);
    writer.Write(name);
    return game.Ask(server, Op::GivePveReward, writer.ToArray());
  };
  const Answer first = ask(kLevel, "ann");
  ASSERT_EQ(first.status, ResponseStatus::Success) << first.Text();
  engine::NetworkReader reader(first.data);
  const auto draws = LootboxPveInfo::DeserializeList(reader);
  ASSERT_EQ(draws.size(), 1U);
  EXPECT_EQ(draws[0].lootboxPveID, 1U);
  const PlayerData drawn = game.Stored("ann");
  // Resent: the same draw, granted once.
  EXPECT_EQ(ask(kLevel, "ann").data, first.data);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, drawn.CurrencyData->Coin);
  EXPECT_EQ(game.Stored("ann").InventoryData->items.size(), drawn.InventoryData->items.size());
  EXPECT_EQ(ask(11, "ann").Text(), "IR");
  EXPECT_EQ(ask(kLevel, "bob").Text(), "NP");
}

}  // namespace solo_games_test
}  // namespace Korvane::GameOps::Testing
