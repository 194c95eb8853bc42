// What a game server may read: the players admitted to its rooms, and for its fill-ins a
// random record without money.

#include <gtest/gtest.h>

#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "playerdata/clan_data.h"
#include "playerdata/clan_packets.h"

namespace Korvane::GameOps::Testing {
namespace {

using Vessik::Networking::ResponseStatus;
namespace Op = KorvaneOpCode;

class GameServerReadsTest : public ::testing::Test {
 protected:
  GameOpsFixture game;
};

TEST_F(GameServerReadsTest, AGameServerReadsOnlyThePlayersAdmittedToItsRooms) {
  std::int32_t room = -1;
  Client& server = game.GameServerWithRoom(room);
  Client& ann = game.SignedIn("ann");
  game.SignedIn("bob");
  game.Admit(server, room, ann);

  for (const std::int16_t code : {Op::GetPlayerData, Op::GetPlayerMissionStates, Op::GetPlayerClanData,
                                  Op::GetPlayerBattleData, Op::GetPlayerBattlePassSeasonData}) {
    const Answer admitted = game.Ask(server, code, TextBytes("ann"));
    EXPECT_EQ(admitted.status, ResponseStatus::Success) << code << ": " << admitted.Text();
    const Answer other = game.Ask(server, code, TextBytes("bob"));
    EXPECT_EQ(other.status, ResponseStatus::Unauthorized) << code;
    EXPECT_EQ(other.Text(), "NP") << code;
  }
  PlayerData record;
  ASSERT_TRUE(record.Deserialize(game.Ask(server, Op::GetPlayerData, TextBytes("ann")).data));
  EXPECT_EQ(record.Username, "ann");
  // Out of a clan the record is empty; in one it is the membership.
  EXPECT_TRUE(game.Ask(server, Op::GetPlayerClanData, TextBytes("ann")).data.empty());
  Vessik::MasterServer::ClanDetailPacket detail;
  detail.clanName = "Hawks";
  detail.clanStatus = static_cast<std::uint32_t>(ClanStatus::Open);
  ASSERT_EQ(game.Ask(ann, Op::CreateClan, detail.ToBytes()).status, ResponseStatus::Success);
  PlayerClanData clan;
  ASSERT_TRUE(clan.Deserialize(game.Ask(server, Op::GetPlayerClanData, TextBytes("ann")).data));
  EXPECT_EQ(clan.Clanname, "Hawks");
  EXPECT_EQ(clan.ClanPosition, ClanPosition::Leader);

  // Codes of a client's own account take no game server; one without the level takes none.
  EXPECT_EQ(game.Ask(server, Op::GetAvailableStages).Text(), "NP");
  EXPECT_EQ(game.Ask(server, Op::GetRankedBattleSeasonData).Text(), "NP");
  Client& weak = game.master.Connect();
  EXPECT_EQ(game.Ask(weak, Op::GetPlayerData, TextBytes("ann")).Text(), "YMSF");
  // Another game server, with a room of its own, has not admitted ann.
  std::int32_t otherRoom = -1;
  Client& otherServer = game.GameServerWithRoom(otherRoom);
  EXPECT_EQ(game.Ask(otherServer, Op::GetPlayerData, TextBytes("ann")).Text(), "NP");
}

// Admitting a full room reads three records per player at once: the game server's budget
// grows with the places it hosts, so none of them is refused as too many.
TEST_F(GameServerReadsTest, AdmittingAFullRoomIsNotHeldToAClientsRate) {
  std::int32_t room = -1;
  Client& server = game.GameServerWithRoom(room, 16);
  Client& ann = game.SignedIn("ann");
  game.Admit(server, room, ann);
  int answered = 0;
  int refused = 0;
  for (int player = 0; player < 16; ++player) {
    for (const std::int16_t code : {Op::GetPlayerData, Op::GetPlayerMissionStates, Op::GetPlayerClanData}) {
      server.socket->SendMessage(code, TextBytes("ann"),
                                 [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr&) {
                                   ++answered;
                                   if (status != ResponseStatus::Success) ++refused;
                                 });
    }
  }
  game.master.AwaitOutside([&] { return answered == 48; });
  EXPECT_EQ(refused, 0);
}

TEST_F(GameServerReadsTest, ARandomRecordIsOfAPlayerAwayWithItsMoneyBlanked) {
  Client& carol = game.SignedIn("carol");
  game.core->Store().Update("carol", [](PlayerData& record) {
    record.LevelingData->level = 7;
    record.CurrencyData->Diamond = 500;
    record.CurrencyData->Coin = 900;
    record.VIPSubscriptionData->Extend(48);
    return RecordChange{LevelingPart | CurrencyPart | VIPPart, false};
  });
  game.SignedIn("dan");  // signed in: never a fill-in
  std::int32_t room = -1;
  Client& server = game.GameServerWithRoom(room);

  // Carol is signed in too: nobody is free yet.
  EXPECT_EQ(game.Ask(server, Op::GetRandomPlayerData, Vessik::MasterServer::Testing::Int32Bytes(1)).Text(), "NAV");
  game.SignOut(carol);
  const Answer answer = game.Ask(server, Op::GetRandomPlayerData, Vessik::MasterServer::Testing::Int32Bytes(5));
  ASSERT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
  PlayerData record;
  ASSERT_TRUE(record.Deserialize(answer.data));
  EXPECT_EQ(record.Username, "carol");
  EXPECT_EQ(record.LevelingData->level, 7U);
  EXPECT_EQ(record.CurrencyData->Diamond, 0U);
  EXPECT_EQ(record.CurrencyData->Coin, 0U);
  EXPECT_LE(record.VIPSubscriptionData->GetRemainingTime(), std::chrono::seconds(0));
  // Above every level there is nobody; a body of another size is no request.
  EXPECT_EQ(game.Ask(server, Op::GetRandomPlayerData, Vessik::MasterServer::Testing::Int32Bytes(8)).Text(), "NAV");
  EXPECT_EQ(game.Ask(server, Op::GetRandomPlayerData, Bytes{0, 0, 1}).Text(), "IM");
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
