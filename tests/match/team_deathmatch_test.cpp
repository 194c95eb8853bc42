// Team deathmatch end to end on the in-process transport: a party of two humans with two
// fill-ins, a target of three kills. The party plays on one side, team scores reach the
// clients as changes, the match ends at the target, each human hears its reward (the VIP
// one scaled) and the master gets the awards once in their byte form and the results once.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "content/settings/settings_documents.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/scripted_master.h"
#include "match/scripted_room.h"
#include "match/team_based_game_rule.h"

namespace {

using Korvane::CurrencyReward;
using Korvane::GameManager;
using Korvane::GameState;
using Korvane::TeamDeathmatch;
using match_test::MatchWorlds;
namespace Op = Korvane::MasterOperationCodes;

using match_test::kServer;

// The last reward one client heard. Each callback overwrites the amounts but carries count on by
// one, so a reward delivered twice shows as count 2 even when both deliveries are equal.
struct Reward {
  std::uint32_t preLevel = 0, preExperience = 0, experience = 0;
  CurrencyReward currency;
  int count = 0;
};

class TeamMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    GameManager::SetIsSpawnedProcess(true);
    // Experience and coins are the two amounts given a factor here. The master's expected bytes
    // below show battle experience at 3 for both players, VIP or not.
    vip.gameEndExperienceRewardsFactor = 1.5f;
    vip.gameEndCoinsRewardsFactor = 1.5f;
    // The settings instance is a pointer to this fixture's own member, so TearDown has to clear it
    // before the member is destroyed.
    Korvane::VIPSettings::SetInstance(&vip);
    room.maxPlayers = 4;
    // Each entry names the other member, so the party has to be entered from both sides.
    room.teammates["alpha"] = {"bravo"};
    room.teammates["bravo"] = {"alpha"};
    Korvane::PlayerData alpha;
    alpha.LevelingData->level = 1;
    alpha.LevelingData->experience = 140;  // 101 more crosses into level 2
    room.records["alpha"] = alpha;
    Korvane::PlayerData bravo;
    // The end time is taken from the wall clock at set-up. An hour ahead keeps the subscription
    // running for the whole test.
    bravo.VIPSubscriptionData->subscriptionEndTime = std::chrono::system_clock::now() + std::chrono::hours(1);
    room.records["bravo"] = bravo;
  }
  void TearDown() override {
    m.In(kServer, [] {
      GameManager::SetIsSpawnedProcess(false);
      GameManager::SetServerIsCustomGame(false);
      Korvane::VIPSettings::SetInstance(nullptr);
    });
  }

  // Short waits keep the run to few steps. The start needs 4 players, which the two humans reach
  // with the two fill-ins, so a match without fill-ins must lower minPlayerCountToStart.
  std::shared_ptr<TeamDeathmatch> Rule() {
    auto rule = std::make_shared<TeamDeathmatch>();
    rule->minPlayerCountToStart = 4;
    rule->minTimeToWait = 0.5f;
    rule->gameStartDelay = 0.1f;
    rule->targetKillCount = 3;
    // An odd amount makes the rounding visible: 101 * 1.5 = 151.5, and the test expects 151, so
    // the fraction is dropped.
    rule->winnerExp = 101;
    rule->enableSpawningFakePlayer = true;
    rule->desiredPlayerCount = 4;
    rule->spawningFakePlayerCooldown.cooldownRange = {0.1f, 0.2f};
    rule->restartOnGameEnded = false;
    return rule;
  }
  // The cast is unchecked: it holds because StartAndPlay gives the server a TeamDeathmatch. The
  // server and each client have their own rule object, so a score read through ClientRule has
  // crossed the transport.
  TeamDeathmatch& ServerRule() { return *static_cast<TeamDeathmatch*>(m.Manager(kServer)->gameRule()); }
  TeamDeathmatch& ClientRule(int i) { return *static_cast<TeamDeathmatch*>(m.Manager(i)->gameRule()); }

  // Plays until Playing, listening to each client's reward.
  void StartAndPlay(std::shared_ptr<TeamDeathmatch> rule) {
    m.StartServer(rule);
    m.Join(1, "alpha");
    m.Join(2, "bravo");
    ASSERT_TRUE(m.d.RunUntil([&] { return m.State(kServer) == GameState::Playing; }, 2000));
    for (int i = 1; i <= 2; ++i) {
      m.In(i, [&, i] {
        // Marker values that differ from the loaded records (alpha has level 1 and experience
        // 140). When the reward event reports 7 and 3, it has taken them from these fields and not
        // from the current level.
        GameManager::instance()->preGamePlayerLevel = 7;
        GameManager::instance()->preGamePlayerExperience = 3;
        // Subscribing inside m.In(i) reaches that client's own GameManager instance. The handler
        // outlives this loop pass, so it captures i by value.
        GameManager::instance()->onObtainGameEndReward.Subscribe(
            [this, i](std::uint32_t level, std::uint32_t experience, std::uint32_t gain, CurrencyReward currency) {
              rewards[i] = {level, experience, gain, currency, rewards[i].count + 1};
            });
      });
    }
  }
  // Reports a kill straight to the server's manager, with no shot or damage involved. The victim
  // must be the server's object, and the killer's name must exist in the server's world because
  // the lookup is dereferenced unchecked.
  void Kill(Korvane::PlayerProperties* victim, const std::string& killer) {
    Korvane::KillInfo info;
    m.In(kServer, [&] {
      GameManager::instance()->HandleKill(victim->netIdentity(), m.Props(kServer, killer)->netIdentity(), true, info);
    });
  }

  // Declared before m, so it is destroyed after the worlds that may still read the settings.
  Korvane::VIPSettings vip;
  MatchWorlds m{2};
  match_test::ScriptedRoom room;
  std::shared_ptr<match_test::ScriptedMaster> master = std::make_shared<match_test::ScriptedMaster>();
  // Indexed by client number, 1 and 2; slot 0 stays unused.
  Reward rewards[3];
};

TEST_F(TeamMatch, ThePartyPlaysTogetherScoresReachClientsAndTheEndRewardsEachHumanAndTellsTheMasterOnce) {
  StartAndPlay(Rule());
  // The side is read back instead of assumed, and the checks below work for either number. 0 means
  // no team.
  const std::uint8_t team = m.Props(kServer, "alpha")->teamID();
  ASSERT_NE(team, 0);
  EXPECT_EQ(m.Props(kServer, "bravo")->teamID(), team) << "the party stays together";
  std::vector<Korvane::PlayerProperties*> fakes;
  for (const auto& f : ServerRule().fakePlayers()) fakes.push_back(f.Get());
  // Fatal on a mismatch, because fakes[0] and fakes[1] are used below.
  ASSERT_EQ(fakes.size(), 2u);
  for (auto* fake : fakes) EXPECT_NE(fake->teamID(), team) << "the fill-ins take the other side";
  EXPECT_EQ(m.In(kServer, [&] { return ServerRule().GetPlayerCount(team); }), 2);
  EXPECT_EQ(m.In(kServer, [&] { return ServerRule().GetPlayerCount(team == 1 ? 2 : 1); }), 0) << "humans only";
  EXPECT_EQ(ServerRule().GetTeamList(team == 1 ? 2 : 1).size(), 2u) << "the lists hold the fill-ins";

  // Names and colours as alpha's client sees them.
  m.In(1, [&] {
    auto* bravo = m.Props(1, "bravo");
    // The fill-in pointers belong to the server's world, so the client's copy is looked up by
    // name.
    auto* enemy = m.Props(1, fakes[0]->playerName());
    ASSERT_TRUE(bravo && enemy);
    EXPECT_EQ(ClientRule(1).GetPlayerRichTextName(*bravo), "<color=#0000FF>bravo</color>");
    EXPECT_EQ(ClientRule(1).GetPlayerRichTextName(*enemy), "<color=#FF0000>" + enemy->playerName() + "</color>");
    const Korvane::TeamColors colors;
    EXPECT_EQ(colors.GetTeamColor(team).b, 1.0f);
    EXPECT_EQ(colors.GetTeamColor(enemy->teamID()).r, 1.0f);
    EXPECT_EQ(colors.GetTeamColor(0).g, 1.0f) << "no team: neutral";
  });

  Kill(fakes[0], "alpha");
  m.Steps(15);  // past the manager's send interval
  // Team 1 scores as A and team 2 as B, so the party's score is found whichever side it got.
  const auto clientScore = [&](int i) {
    return team == 1 ? ClientRule(i).GetTeamAScore() : ClientRule(i).GetTeamBScore();
  };
  EXPECT_EQ(clientScore(1), 1);
  EXPECT_EQ(clientScore(2), 1);
  Kill(fakes[0], "bravo");  // the same team cannot score on itself:
  // The tally is 2 by now. If this kill inside the team counted, it would be 3, the target, and
  // the match would no longer be Playing.
  Kill(m.Props(kServer, "bravo"), "alpha");
  m.Steps(15);
  EXPECT_EQ(clientScore(1), 2) << "a kill inside the team changes nothing";
  EXPECT_EQ(m.State(kServer), GameState::Playing);
  Kill(fakes[1], "alpha");
  // The ended state and the reward are separate signals, so both are awaited, each on a different
  // client.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::GameEnded && rewards[2].count > 0; }, 300));
  // A few more steps give a second reward time to arrive, which makes the checks for a count of
  // exactly 1 mean something.
  m.Steps(5);
  EXPECT_EQ(ServerRule().GetWinnerTeam(), team);

  // alpha: the winner's amounts as they stand; bravo (VIP, factor 1.5): 101 -> 151, 30 -> 45.
  EXPECT_EQ(rewards[1].count, 1);
  EXPECT_EQ(rewards[1].experience, 101u);
  EXPECT_EQ(rewards[1].currency.CoinReward, 30u);
  EXPECT_EQ(rewards[1].preLevel, 7u);
  EXPECT_EQ(rewards[1].preExperience, 3u);
  EXPECT_EQ(rewards[2].count, 1);
  EXPECT_EQ(rewards[2].experience, 151u);
  EXPECT_EQ(rewards[2].currency.CoinReward, 45u);
  EXPECT_EQ(rewards[2].currency.DiamondReward, 0u);
  EXPECT_EQ(m.Props(2, "alpha")->level(), 2u) << "alpha's new level shows on the other client";

  const auto awards = master->Of(Op::GivePlayersGameEndRewards);
  ASSERT_EQ(awards.size(), 1u);
  // The expected body is built by hand in wire order: the packed number of players, then one entry
  // for each. Since whole arrays are compared, a changed field order, width or player order fails
  // the test.
  engine::NetworkWriter expected;
  expected.WritePackedUInt32(2);
  const auto entry = [&](const char* name, std::uint32_t experience, std::uint32_t coins) {
    expected.Write(std::string(name));
    expected.Write(std::int32_t{0});  // stamina
    expected.WritePackedUInt32(experience);
    expected.WritePackedUInt32(3);  // battle experience: base 1 + the winner's 2
    // Five packed currency amounts follow, with the coins second. The other four are zero in this
    // match.
    for (std::uint32_t amount : {0u, coins, 0u, 0u, 0u}) expected.WritePackedUInt32(amount);
  };
  // alpha felled two enemies and bravo one, so alpha's entry leads. The kill of bravo added
  // nothing to the team score.
  entry("alpha", 101, 30);  // the higher score first
  entry("bravo", 151, 45);
  EXPECT_EQ(awards[0].body, expected.ToArray());
  EXPECT_EQ(master->Of(Op::SubmitPlayerPvpResults).size(), 1u);
}

TEST_F(TeamMatch, ACustomMatchRewardsZerosAndSendsNothing) {
  // A custom room has no fill-ins; without a party the two humans face each other.
  GameManager::SetServerIsCustomGame(true);
  room.teammates.clear();
  auto rule = Rule();
  // Without fill-ins the two humans are the whole match, and the usual minimum of 4 would not be
  // reached.
  rule->minPlayerCountToStart = 2;
  StartAndPlay(rule);
  // The kills below count only between opposing teams. On one side they would leave the score at 0
  // and the match would not end.
  ASSERT_NE(m.Props(kServer, "alpha")->teamID(), m.Props(kServer, "bravo")->teamID());
  for (int k = 0; k < 3; ++k) Kill(m.Props(kServer, "bravo"), "alpha");
  // The reward event still fires in a custom match. Waiting for both counts matters, since an
  // untouched Reward holds the same zeros that are checked next.
  ASSERT_TRUE(m.d.RunUntil([&] { return rewards[1].count > 0 && rewards[2].count > 0; }, 300));
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(rewards[i].experience, 0u);
    EXPECT_EQ(rewards[i].currency, CurrencyReward{});
  }
  EXPECT_TRUE(master->Of(Op::GivePlayersGameEndRewards).empty());
  EXPECT_TRUE(master->Of(Op::SubmitPlayerPvpResults).empty());
}

}  // namespace
