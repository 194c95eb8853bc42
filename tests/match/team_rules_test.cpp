// The team rules on a game server without clients: the start-of-play assignment (parties,
// room teams, the half-room cap), the team of a joining player, kill counting, the winner
// and its awards, the start countdown and the byte form of the team scores.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/network_connection.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/scripted_room.h"
#include "match/team_based_game_rule.h"

namespace {

using Korvane::GameManager;
using Korvane::GameResult;
using Korvane::GameState;
using Korvane::PlayerProperties;
using Korvane::TeamDeathmatch;
using match_test::MatchWorlds;

// A server with no clients and bare players added by name. The tests call the rule directly or
// step the server, and read the outcome from the players' team numbers and the rule's scores.
class TeamRules : public ::testing::Test {
 protected:
  void SetUp() override {
    auto rule = std::make_shared<TeamDeathmatch>();
    // No test adds anywhere near 99 players, so waiting does not turn into play behind a test's
    // back. The countdown test lowers this again.
    rule->minPlayerCountToStart = 99;  // the test moves the state itself
    rule->minTimeToWait = 1;
    m.StartServer(rule);
  }
  TeamDeathmatch& Rule() { return *static_cast<TeamDeathmatch*>(m.Manager(MatchWorlds::kServer)->gameRule()); }
  // Spawns a player on the given team, 0 meaning not yet assigned, and keeps its pointer under the
  // name. Names must be unique within a test, as a repeated one replaces the earlier entry.
  PlayerProperties* Add(const std::string& name, std::uint8_t team = 0) {
    auto* props = m.SpawnBare(name, team);
    players[name] = props;
    return props;
  }
  // The name must have been added before; at() throws for an unknown one.
  std::uint8_t Team(const std::string& name) { return players.at(name)->teamID(); }
  int CountIn(std::uint8_t team) {
    return static_cast<int>(std::count_if(players.begin(), players.end(),
                                          [team](const auto& p) { return p.second->teamID() == team; }));
  }
  void Play() { m.Manager(MatchWorlds::kServer)->SetGameState(GameState::Playing); }

  MatchWorlds m{0};
  match_test::ScriptedRoom room;
  std::map<std::string, PlayerProperties*> players;
};

TEST_F(TeamRules, APartyStaysTogetherWhileItsSideHasRoomAndTheRestSpillsOver) {
  room.maxPlayers = 10;  // a side holds 5
  // The list names the whole party, the player itself included, and every member gets the same
  // list.
  const std::vector<std::string> party = {"p1", "p2", "p3", "p4", "p5", "p6"};
  for (const auto& name : party) room.teammates[name] = party;
  for (const auto& name : party) Add(name);
  Add("solo1");
  Add("solo2");
  // Expected outcome: p1 to p5 fill one side, and p6, solo1 and solo2 make three on the other.
  // Which number the party's side gets is left open, so it is read from p1.
  Rule().Teamup();
  const std::uint8_t side = Team("p1");
  ASSERT_NE(side, 0);
  for (const char* name : {"p2", "p3", "p4", "p5"}) EXPECT_EQ(Team(name), side) << name;
  EXPECT_NE(Team("p6"), side) << "the sixth finds the side full";
  EXPECT_NE(Team("solo1"), side) << "the next single player starts on the other side";
  EXPECT_EQ(Team("solo2"), side == 1 ? 2 : 1) << "a full side sends it across";
  EXPECT_EQ(CountIn(0), 0);
}

TEST_F(TeamRules, ATeamChosenInTheRoomIsAlwaysHonoured) {
  // Half of 2 is one player a side, yet three players choose A below and all must get it.
  room.maxPlayers = 2;  // the cap does not hold a chosen team back
  // "A" gives team 1 and every other text here gives team 2, including "x", which names no team.
  const std::map<std::string, std::string> chosen = {{"a1", "A"}, {"a2", "A"}, {"a3", "A"}, {"b1", "B"}, {"x1", "x"}};
  for (const auto& [name, team] : chosen) {
    room.properties[name]["Team"] = team;
    Add(name);
  }
  Rule().Teamup();
  for (const auto& [name, team] : chosen) EXPECT_EQ(Team(name), team == "A" ? 1 : 2) << name;

  // The connection carries no player here. Its address is the key under which the scripted room
  // finds the user name.
  engine::NetworkConnection conn(0, 99, "test");
  room.usernames[&conn] = "newcomer";
  room.properties["newcomer"]["Team"] = "A";
  EXPECT_EQ(Rule().GetNextPlayerTeamID(&conn), 1);
  room.properties["newcomer"]["Team"] = "anything";
  EXPECT_EQ(Rule().GetNextPlayerTeamID(&conn), 2);
}

TEST_F(TeamRules, AJoiningPlayerFollowsItsPartyUnlessASideIsFullElseTheSmallerTeam) {
  room.maxPlayers = 6;  // a side holds 3
  Add("a1", 1);
  Add("a2", 1);
  Add("b1", 2);
  engine::NetworkConnection conn(0, 99, "test");
  // Team A has two players and team B one, so 2 is the smaller team. No user name is registered
  // for the connection yet.
  EXPECT_EQ(Rule().GetNextPlayerTeamID(&conn), 2) << "unknown connection: the smaller team";
  EXPECT_EQ(Rule().GetNextPlayerTeamID(nullptr), 2) << "a fill-in: the smaller team";
  room.usernames[&conn] = "friend";
  room.teammates["friend"] = {"a1"};
  // Party before balance: a1 draws the friend to team 1 although that team is already the larger
  // one.
  EXPECT_EQ(Rule().GetNextPlayerTeamID(&conn), 1) << "to the side that holds more of the party";
  room.teammates["friend"] = {"b1"};
  EXPECT_EQ(Rule().GetNextPlayerTeamID(&conn), 2);
  // The third player fills team A, since half of 6 is 3. Two party members there no longer help,
  // and the friend goes to team 2.
  Add("a3", 1);
  room.teammates["friend"] = {"a1", "a2"};
  EXPECT_EQ(Rule().GetNextPlayerTeamID(&conn), 2) << "team A is full";
}

TEST_F(TeamRules, APlayerWhoCameAloneGoesToTheSmallerTeamEveryTime) {
  room.maxPlayers = 10;
  Add("a1", 1);
  engine::NetworkConnection conn(0, 99, "test");
  room.usernames[&conn] = "loner";
  room.teammates["loner"] = {};  // the access of a player without a party
  // Repeated because one correct answer could be luck: an even random pick would give team 2 in
  // all 32 draws once in 2^32 runs.
  for (int draw = 0; draw < 32; ++draw) EXPECT_EQ(Rule().GetNextPlayerTeamID(&conn), 2) << "draw " << draw;
}

TEST_F(TeamRules, KillsCountForTheKillersTeamAndASuicideCostsAPointButNeverBelowZero) {
  Add("a1", 1);
  Add("a2", 1);
  Add("b1", 2);
  Add("none", 0);
  Play();
  // One kill with team A's score before it and both scores after it. Team B starts each case at 0.
  struct Case {
    const char* killer;
    const char* killed;
    std::int16_t aBefore, aAfter, bAfter;
  };
  const Case cases[] = {
      {"a1", "b1", 0, 1, 0},    // an enemy
      {"a1", "a2", 1, 1, 0},    // a teammate
      {"a1", "a1", 0, 0, 0},    // a suicide at 0
      {"a2", "a2", 2, 1, 0},    // a suicide
      {"none", "b1", 0, 0, 0},  // no team
      {"b1", "a1", 0, 0, 1},
  };
  for (const auto& c : cases) {
    // Both scores are set anew for each case, so the rows don't depend on their order. A suicide
    // at 2 gives 1, while one at 0 stays at 0.
    Rule().SetTeamAScore(c.aBefore);
    Rule().SetTeamBScore(0);
    Korvane::KillInfo info;
    // The victim comes first and the killer second, the reverse of the order in the table.
    m.Manager(MatchWorlds::kServer)->HandleKill(players[c.killed]->netIdentity(), players[c.killer]->netIdentity(),
                                                true, info);
    EXPECT_EQ(Rule().GetTeamAScore(), c.aAfter) << c.killer << " kills " << c.killed;
    EXPECT_EQ(Rule().GetTeamBScore(), c.bAfter) << c.killer << " kills " << c.killed;
  }
}

TEST_F(TeamRules, EqualScoresMakeTeamBTheWinnerAndTeamALosesWithTheLosersAwards) {
  auto* a = Add("a1", 1);
  auto* b = Add("b1", 2);
  // One short of the default target of 30, so the tie is judged by GetWinnerTeam and not by a side
  // having reached the target.
  Rule().SetTeamAScore(29);
  Rule().SetTeamBScore(29);
  EXPECT_EQ(Rule().GetWinnerTeam(), 2);
  EXPECT_EQ(Rule().GetGameResult(a), GameResult::Lose);
  EXPECT_EQ(Rule().GetGameResult(b), GameResult::Win);
  EXPECT_EQ(Rule().GetGameResult(nullptr), GameResult::Lose);
  EXPECT_EQ(Rule().GetPlayerMeritsChanged(nullptr, GameResult::Lose), -1);
  EXPECT_EQ(Rule().GetPlayerMeritsChanged(nullptr, GameResult::Win), 3);
  const std::vector<Korvane::ScoreData*> none;
  EXPECT_EQ(Rule().GetPlayerExperienceGain(0, *a->scoreData(), none), 10u);
  EXPECT_EQ(Rule().GetPlayerExperienceGain(0, *b->scoreData(), none), 25u);
  // The base of 1 goes to both sides and the winner gets 2 more: 1 against 3.
  EXPECT_EQ(Rule().GetPlayerBattleExperienceGain(*a->scoreData(), none), 1u);
  EXPECT_EQ(Rule().GetPlayerBattleExperienceGain(*b->scoreData(), none), 3u);
  Korvane::CurrencyReward coins;
  EXPECT_TRUE(Rule().GetPlayerCurrencyGain(0, *a->scoreData(), none, coins));
  EXPECT_EQ(coins.CoinReward, 12u);
  // The same variable is passed again with 12 still in it. The expected 30, not 42, shows that the
  // call sets the amount instead of adding to it.
  EXPECT_TRUE(Rule().GetPlayerCurrencyGain(0, *b->scoreData(), none, coins));
  EXPECT_EQ(coins.CoinReward, 30u);
  Rule().SetTeamAScore(30);
  EXPECT_TRUE(Rule().IsGameEnded()) << "the target of 30 is reached";
}

TEST_F(TeamRules, PlayStartsOnlyAfterBothTeamsHadPlayersForTheWholeWait) {
  Rule().minPlayerCountToStart = 2;
  Add("a1", 1);
  auto* b = Add("b1", 1);
  const auto waiting = [&] { return m.State(MatchWorlds::kServer) == GameState::WaitingToStart; };
  // Thirty steps of 0.1 s make 3 s, three times the wait, with enough players but both on team 1.
  for (int i = 0; i < 30; ++i) m.Steps(1, 0.1);
  EXPECT_TRUE(waiting()) << "one team alone never starts";
  b->SetTeamID(2);
  // Half the wait passes with both teams filled, then one step with team 2 empty breaks it. Had
  // the first 0.5 s been kept, about 5 more frames would do; the test demands at least 10.
  for (int i = 0; i < 5; ++i) m.Steps(1, 0.1);
  b->SetTeamID(1);
  m.Steps(1, 0.1);
  b->SetTeamID(2);
  int frames = 0;
  // The limit of 100 frames turns a match that does not start into a failed check instead of an
  // endless loop.
  while (waiting() && frames < 100) {
    m.Steps(1, 0.1);
    ++frames;
  }
  EXPECT_GE(frames, 10) << "the break restarted the wait of 1 s in full";
  // 1 s at 0.1 s a frame is 10 frames; two more are allowed for summing the time and changing the
  // state.
  EXPECT_LE(frames, 12);
}

TEST(TeamRuleData, TheScoresTravelAsAMaskedChangeAndAFullState) {
  TeamDeathmatch rule;
  rule.SetTeamAScore(0x0102);
  engine::NetworkWriter change;
  rule.OnSerializeGameRuleData(change, false);
  // A change starts with a mask byte, here bit 0 for team A, followed by the marked scores, low
  // byte first: 0x0102 becomes 02 01.
  EXPECT_EQ(change.ToArray(), (std::vector<std::uint8_t>{0x01, 0x02, 0x01})) << "only team A follows";
  engine::NetworkWriter quiet;
  rule.OnSerializeGameRuleData(quiet, false);
  EXPECT_EQ(quiet.ToArray(), (std::vector<std::uint8_t>{0x00})) << "writing the change cleared the flags";
  rule.SetTeamBScore(-2);
  engine::NetworkWriter full;
  rule.OnSerializeGameRuleData(full, true);
  // A full state has no mask: team A's two bytes, then team B's, where -2 is 0xFFFE and travels as
  // FE FF.
  EXPECT_EQ(full.ToArray(), (std::vector<std::uint8_t>{0x02, 0x01, 0xFE, 0xFF}));
  // Bit 1, team B's flag, is still set, so clients already connected would still get that change
  // after a full state was written for someone else.
  EXPECT_EQ(rule.GetDirtyMask(), 2u) << "the full state clears nothing";

  TeamDeathmatch client;
  engine::NetworkReader fullReader(full.AsSpan());
  client.OnDeserializeGameRuleData(fullReader, true);
  EXPECT_EQ(client.GetTeamAScore(), 0x0102);
  EXPECT_EQ(client.GetTeamBScore(), -2);
  // The mask 0x03 is followed by 05 00, a complete score of 5 for team A, and nothing for team B.
  // Team A must still keep 0x0102, so the message has to be read whole before a score is applied.
  const std::vector<std::uint8_t> cut = {0x03, 0x05, 0x00};  // announces both, holds one
  engine::NetworkReader cutReader(cut);
  client.OnDeserializeGameRuleData(cutReader, false);
  EXPECT_EQ(client.GetTeamAScore(), 0x0102) << "a change that does not read changes nothing";
}

}  // namespace
