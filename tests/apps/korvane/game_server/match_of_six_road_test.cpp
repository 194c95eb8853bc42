// The match of six between real processes: the master serving the game's operations over
// data/ with its spawner, and two phones of the game's own client code that match "PVP" in
// the shipped team deathmatch (mode 2 of data/settings/networking/KorvaneGameSettings.json).
// The game server fills the room to six with four computer-driven fill-ins of the mode's own
// templates, which pick their enemies among the match's players, walk the scene's navigation
// mesh toward them and shoot them with their loadouts' guns: a phone's soldier is hurt by the game server's own damage code, kills by
// fill-ins and by the phones score on both boards, and the match ends on the mode's own kill
// target or time. Both humans are awarded and their results applied once; the fill-ins'
// invented profiles never reach the master. On SQLite and on PostgreSQL.
//
// Nothing here counts on how fast the fighting goes: each step waits for what it expects, and
// the limits only bound a road that never gets there.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "combat/player_soldier.h"
#include "masterserver/docdb/test_backends.h"
#include "match/player_properties.h"
#include "road_fixture.h"

namespace Vessik::MasterServer {
namespace match_of_six_road_test {

using Korvane::Testing::RoadPlayer;
using docdb_test::Backend;

// The shipped team deathmatch; its rule document data/match/TeamDeathmatch.json.
constexpr std::uint8_t kTeamDeathmatch = 2;
constexpr std::uint32_t kKillTarget = 30;
// The document's 600 s of play after its 15 s of waiting, with room for a loaded machine.
constexpr auto kWholeMatch = std::chrono::minutes(25);

class MatchOfSixRoadTest : public Testing::PhoneRoadTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      auto& server = docdb_test::PostgresServer::Get();
      ASSERT_TRUE(server.Running()) << server.Problem();
      database = server.NewDatabase();
    }
    PhoneRoadTest::SetUp();
  }

  // The health of the phone's own soldier as the phone sees it; none before it spawned.
  static std::optional<std::uint32_t> OwnHealth(RoadPlayer& phone) {
    return phone.In([]() -> std::optional<std::uint32_t> {
      for (const auto* props : Korvane::PlayerProperties::playerPropertiesList()) {
        auto* soldier = props->GetComponent<Korvane::PlayerSoldier>();
        if (soldier && soldier->hasAuthority() && soldier->playerHealth()) return soldier->playerHealth()->health();
      }
      return std::nullopt;
    });
  }

  bool BoardsAgree(const std::vector<std::string>& everybody) {
    for (const std::string& name : everybody) {
      const auto seen = ann->BoardOf(name);
      const auto other = bob->BoardOf(name);
      if (seen.kills != other.kills || seen.deaths != other.deaths) return false;
    }
    return true;
  }
  std::string Boards(const std::vector<std::string>& everybody) {
    std::string text;
    for (RoadPlayer* phone : {ann, bob})
      for (const std::string& name : everybody)
        text += phone->Username() + " sees " + name + " with " + std::to_string(phone->BoardOf(name).kills) + " kills, " +
                std::to_string(phone->BoardOf(name).deaths) + " deaths; ";
    return text;
  }
  std::uint32_t Kills(RoadPlayer& phone, const std::vector<std::string>& names) {
    std::uint32_t kills = 0;
    for (const std::string& name : names) kills += phone.BoardOf(name).kills;
    return kills;
  }

  // Until the master applied the game server's results (5150) for each of `names`.
  bool ResultsApplied(const std::vector<std::string>& names) {
    auto checked = std::chrono::steady_clock::time_point{};
    return Pump(
        [&] {
          if (std::chrono::steady_clock::now() - checked < std::chrono::milliseconds(200)) return false;
          checked = std::chrono::steady_clock::now();
          return std::all_of(names.begin(), names.end(),
                             [&](const std::string& name) { return AppliedReports(5150, name) > 0; });
        },
        std::chrono::minutes(3));
  }

  // Each fill-in's walk within one life, as Ann's phone sees it: the farthest it got from where
  // the life began.
  struct Walk {
    std::uint32_t deaths = 0;
    std::optional<engine::Vector3> from;
    float farthest = 0;
  };
  void TrackWalks(const std::vector<std::string>& fillIns) {
    for (const std::string& name : fillIns) {
      const Korvane::PlayerProperties* props = ann->Player(name);
      if (!props) continue;
      const engine::Vector3 at = ann->In([&] { return props->transform()->position(); });
      Walk& walk = walks[name];
      const std::uint32_t deaths = ann->BoardOf(name).deaths;
      if (!walk.from || deaths != walk.deaths) walk = {deaths, at, walk.farthest};
      walk.farthest = std::max(walk.farthest, (at - *walk.from).magnitude());
    }
  }
  std::map<std::string, Walk> walks;

  // Whether a phone lost its game: the road then stops waiting for the match.
  bool Dropped() {
    for (RoadPlayer* phone : {ann, bob})
      if (!phone->Connected()) {
        ADD_FAILURE() << phone->Username() << " lost the game server";
        return true;
      }
    return false;
  }

  RoadPlayer* ann = nullptr;
  RoadPlayer* bob = nullptr;
};

TEST_P(MatchOfSixRoadTest, FourFillInsFightTwoPhonesInTheShippedTeamDeathmatchToItsEndAndOnlyTheHumansResultsReachTheMaster) {
  const int port = StartMasterAndSpawner();
  ann = &NewPlayer();
  bob = &NewPlayer();
  SignInAsGuest(*ann, "Ann", port);
  SignInAsGuest(*bob, "Bob", port);
  if (HasFatalFailure()) return;
  const auto annCoins = ann->Currency().coin;
  const auto bobCoins = bob->Currency().coin;
  ASSERT_TRUE(ann->MatchPvp(kTeamDeathmatch));
  ASSERT_TRUE(bob->MatchPvp(kTeamDeathmatch));
  ASSERT_TRUE(Pump([&] { return ann->Player("Ann") && ann->Player("Bob") && bob->Player("Ann") && bob->Player("Bob"); }))
      << program.text;
  EXPECT_TRUE(Logged("Trying to spawn: \"-gameModeIndex\" \"2\" \"-mapIndex\" ")) << program.text;

  // The room fills to the rule's six, one fill-in at a time; both boards list all six, three a
  // side.
  ASSERT_TRUE(Pump([&] { return ann->Names().size() == 6 && bob->Names().size() == 6; }, std::chrono::minutes(3)))
      << program.text;
  const std::vector<std::string> everybody = ann->Names();
  std::vector<std::string> fillIns;
  for (const std::string& name : everybody)
    if (name != "Ann" && name != "Bob") fillIns.push_back(name);
  ASSERT_EQ(fillIns.size(), 4u);
  int teamA = 0, teamB = 0;
  for (const std::string& name : everybody) {
    EXPECT_EQ(ann->TeamOf(name), bob->TeamOf(name)) << name;
    (ann->TeamOf(name) == 1 ? teamA : teamB) += 1;
  }
  EXPECT_EQ(teamA, 3);
  EXPECT_EQ(teamB, 3);

  // The phones hold their fire at first (a target of nobody) and only tap back into the match
  // after a death: what hurts them now is a fill-in's gun, through the game server's damage.
  for (RoadPlayer* phone : {ann, bob}) {
    phone->target = "nobody";
    phone->Fight();
  }
  ASSERT_TRUE(Pump([&] { return ann->State() == Korvane::GameState::Playing; }, std::chrono::minutes(2)))
      << program.text;
  ASSERT_TRUE(Pump(
      [&] {
        if (Dropped()) return true;
        for (RoadPlayer* phone : {ann, bob})
          if (const auto health = OwnHealth(*phone); health && *health < 100) return true;
        return ann->BoardOf("Ann").deaths + ann->BoardOf("Bob").deaths > 0;
      },
      std::chrono::seconds(60)))
      << program.text;
  ASSERT_FALSE(HasFailure()) << program.text;
  // The fill-ins score their kills (of the phones or of each other) on both boards.
  ASSERT_TRUE(Pump([&] { return Dropped() || (Kills(*ann, fillIns) > 0 && Kills(*bob, fillIns) > 0); },
                   std::chrono::minutes(5)))
      << Boards(everybody);
  ASSERT_FALSE(HasFailure()) << program.text;

  // Then the phones fight too, each the nearest soldier of the other team, until the match
  // ends on a side's kill target or on the mode's time.
  for (RoadPlayer* phone : {ann, bob}) phone->target.reset();
  ASSERT_TRUE(Pump(
      [&] {
        TrackWalks(fillIns);
        if (ann->State() == Korvane::GameState::GameEnded && bob->State() == Korvane::GameState::GameEnded) return true;
        return Dropped();
      },
      kWholeMatch))
      << Boards(everybody);
  ASSERT_FALSE(HasFailure()) << program.text;
  // They walk the scene's navigation mesh toward their enemies, not only stand and shoot.
  float farthest = 0;
  std::string walked;
  for (const auto& [name, walk] : walks) {
    farthest = std::max(farthest, walk.farthest);
    walked += name + " " + std::to_string(walk.farthest) + " m; ";
  }
  EXPECT_GT(farthest, 2.0f) << "the fill-ins' farthest walks within a life: " << walked;
  ASSERT_TRUE(Pump([&] { return BoardsAgree(everybody); }, std::chrono::seconds(30))) << Boards(everybody);
  std::uint32_t kills = 0, deaths = 0;
  for (const std::string& name : everybody) {
    kills += ann->BoardOf(name).kills;
    deaths += ann->BoardOf(name).deaths;
  }
  EXPECT_EQ(kills, deaths) << "every kill is somebody's death\n" << Boards(everybody);
  EXPECT_GT(Kills(*ann, fillIns), 0u) << Boards(everybody);
  // The team scores are their members' kills (the game manager's record may reach a phone after
  // the players' last ones); a side at the target, or the time ran out.
  const auto memberKills = [&](RoadPlayer& phone) {
    std::pair<std::uint32_t, std::uint32_t> kills{0, 0};
    for (const std::string& name : everybody)
      (phone.TeamOf(name) == 1 ? kills.first : kills.second) += phone.BoardOf(name).kills;
    return kills;
  };
  const auto teamScores = [&](RoadPlayer& phone) {
    const auto scores = phone.TeamScores().value_or(std::pair<std::int16_t, std::int16_t>{-1, -1});
    return std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(scores.first),
                                                   static_cast<std::uint32_t>(scores.second)};
  };
  const auto scoresFollowKills = [&] {
    return teamScores(*ann) == memberKills(*ann) && teamScores(*bob) == memberKills(*bob);
  };
  EXPECT_TRUE(Pump(scoresFollowKills, std::chrono::seconds(30)))
      << "team A " << teamScores(*ann).first << ", team B " << teamScores(*ann).second << "; " << Boards(everybody);
  for (RoadPlayer* phone : {ann, bob}) {
    const auto [a, b] = memberKills(*phone);
    if (std::max(a, b) < kKillTarget) {
      EXPECT_LE(phone->RemainingTime().value_or(0), 2) << "short of the target, the match ran out its time";
    }
  }

  // Both humans are awarded once, and the master's push brings their new records.
  ASSERT_TRUE(Pump([&] {
    return ann->rewardEvents > 0 && bob->rewardEvents > 0 && ann->Currency().coin != annCoins &&
           bob->Currency().coin != bobCoins;
  }, std::chrono::minutes(3)))
      << program.text;
  EXPECT_EQ(ann->rewardEvents, 1);
  EXPECT_EQ(bob->rewardEvents, 1);
  ASSERT_TRUE(ResultsApplied({"Ann", "Bob"})) << program.text;
  ASSERT_TRUE(Pump([&] { return Testing::ChildrenOf(program.pid).empty(); }, std::chrono::minutes(3))) << program.text;
  for (const char* name : {"Ann", "Bob"}) {
    EXPECT_EQ(AppliedReports(5024, name), 1u) << name;
    EXPECT_EQ(AppliedReports(5150, name), 1u) << name;
  }
  // The only accounts are the two humans, of level 1, below the fill-ins' least level: every
  // fill-in's profile is invented, and none is submitted.
  for (const std::string& name : fillIns) EXPECT_EQ(AppliedReports(5150, name), 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(Backends, MatchOfSixRoadTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         docdb_test::BackendName);

}  // namespace match_of_six_road_test
}  // namespace Vessik::MasterServer
