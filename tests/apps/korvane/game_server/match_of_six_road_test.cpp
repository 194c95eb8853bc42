// The match of six between real processes: the master serving the game's operations over
// data/ with its spawner, and two phones of the game's own client code that match "PVP" in
// the shipped team deathmatch (mode 2 of data/settings/networking/KorvaneGameSettings.json).
// The game server fills the room to six with four computer-driven fill-ins of the mode's own
// templates, which pick their enemies among the match's players, walk the scene's navigation
// mesh toward them, take the arena's cover, throw their loadouts' grenades and shoot them with
// their loadouts' guns (a phone sees a fill-in in cover and a grenade): a phone's soldier is
// hurt by the game server's own damage code, kills by fill-ins and by the phones score on both
// boards, and the match ends on the mode's own kill target or time. A third phone joining the
// running match takes the newest fill-in's place on every board. Both first humans are awarded
// and their results applied once; the fill-ins' invented profiles never reach the master. On
// SQLite and on PostgreSQL.
// A second case borrows the fill-ins' profiles from accounts of the master's database: the
// game server's fill-in step runs in the test (a dedicated server world and two phones), the
// master is the real program, and the results the step sends are read as it sends them.
//
// Nothing here counts on how fast the fighting goes: each step waits for what it expects, and
// the limits only bound a road that never gets there.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "ai/soldiers/soldier_controller.h"
#include "combat/grenade_manager.h"
#include "combat/player_soldier.h"
#include "content/items/weapons.h"
#include "engine/core/random.h"
#include "gameops/player_store.h"
#include "masterserver/docdb/test_backends.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx_op_codes.h"
#include "match/master_operations.h"
#include "match/match_worlds.h"
#include "match/player_properties.h"
#include "match/pvp_game_rule.h"
#include "playerdata/player_inventory_data_list.h"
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

  // What Ann's phone has seen of the fill-ins' whole skill set: one covering (its keyframes
  // carry where it covers only while it does), and one's grenade exploding.
  void TrackSkills() {
    ann->In([&] {
      auto* grenades = Korvane::GrenadeManager::instance();
      for (Korvane::Unit* unit : Korvane::Unit::units()) {
        auto* fillIn = dynamic_cast<Korvane::AISoldierController*>(unit);
        if (!fillIn || !fillIn->IsPlayer()) continue;
        sawCover = sawCover || fillIn->syncCoveringPosition != engine::Vector3{} ||
                   fillIn->animator.animatorStateCheck.Covering();
        sawGrenade = sawGrenade || (grenades && grenades->GetLastExplodedGrenadePosition(fillIn).has_value());
      }
    });
  }
  bool sawCover = false;
  bool sawGrenade = false;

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

// The game server's master connection as the fill-in step uses it, keeping a copy of what it
// sends.
class RecordingConnection final : public Networking::IMsgDispatcher {
 public:
  explicit RecordingConnection(std::shared_ptr<Networking::BaseClientSocket> socket) : socket_(std::move(socket)) {}
  std::shared_ptr<Networking::IPeer> Peer() const override { return socket_->Peer(); }
  std::vector<std::vector<std::uint8_t>> Sent(std::int16_t opCode) const {
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const auto& [code, body] : sent_)
      if (code == opCode) bodies.push_back(body);
    return bodies;
  }

 protected:
  std::int32_t SendAcknowledgedMessage(Networking::IMessage& message, Networking::ResponseCallback callback,
                                       int timeoutSecs, Networking::DeliveryMethod method) override {
    Record(message);
    return socket_->SendMessage(message, std::move(callback), timeoutSecs, method);
  }
  void SendPlainMessage(Networking::IMessage& message, Networking::DeliveryMethod method) override {
    Record(message);
    socket_->SendMessage(message, method);
  }

 private:
  void Record(const Networking::IMessage& message) {
    sent_.emplace_back(message.OpCode(), std::vector<std::uint8_t>(message.Data().begin(), message.Data().end()));
  }
  std::shared_ptr<Networking::BaseClientSocket> socket_;
  std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> sent_;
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
  std::vector<std::string> fillIns;  // in the order they came
  ASSERT_TRUE(Pump(
      [&] {
        for (const std::string& name : ann->Names())
          if (name != "Ann" && name != "Bob" && std::find(fillIns.begin(), fillIns.end(), name) == fillIns.end())
            fillIns.push_back(name);
        return ann->Names().size() == 6 && bob->Names().size() == 6;
      },
      std::chrono::minutes(3)))
      << program.text;
  std::vector<std::string> everybody = ann->Names();
  ASSERT_EQ(fillIns.size(), 4u);
  int teamA = 0, teamB = 0;
  for (const std::string& name : everybody) {
    EXPECT_EQ(ann->TeamOf(name), bob->TeamOf(name)) << name;
    (ann->TeamOf(name) == 1 ? teamA : teamB) += 1;
  }
  EXPECT_EQ(teamA, 3);
  EXPECT_EQ(teamB, 3);

  // A third phone matching the same mode joins the running room, and the newest fill-in makes
  // way for it: every board, Cat's too, lists Cat and no longer the newest fill-in, still six.
  RoadPlayer& cat = NewPlayer();
  SignInAsGuest(cat, "Cat", port);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(cat.MatchPvp(kTeamDeathmatch));
  const std::string newest = fillIns.back();
  const auto madeWay = [&](RoadPlayer& phone) {
    const std::vector<std::string> names = phone.Names();
    return names.size() == 6 && std::count(names.begin(), names.end(), "Cat") == 1 &&
           std::count(names.begin(), names.end(), newest) == 0;
  };
  // The match may be playing already: a death of the newest fill-in leaves the boards with it,
  // while its killer keeps the kill, and its kills stay in its team's score.
  std::uint32_t departedDeaths = 0, departedKills = 0;
  const std::uint8_t departedTeam = ann->TeamOf(newest);
  ASSERT_TRUE(Pump(
      [&] {
        for (RoadPlayer* phone : {ann, bob}) {
          departedDeaths = std::max(departedDeaths, phone->BoardOf(newest).deaths);
          departedKills = std::max(departedKills, phone->BoardOf(newest).kills);
        }
        return madeWay(*ann) && madeWay(*bob) && madeWay(cat);
      },
      std::chrono::minutes(3)))
      << "the newest fill-in " << newest << "; " << program.text;
  fillIns.pop_back();
  for (const std::string& name : fillIns) EXPECT_TRUE(ann->Player(name)) << name << " stays";
  everybody = ann->Names();
  cat.target = "nobody";
  cat.Fight();

  // The phones hold their fire at first (a target of nobody) and only tap back into the match
  // after a death: what hurts them now is a fill-in's gun, through the game server's damage.
  for (RoadPlayer* phone : {ann, bob}) {
    phone->target = "nobody";
    phone->Fight();
  }
  ASSERT_TRUE(Pump([&] { return ann->State() == Korvane::GameState::Playing; }, std::chrono::minutes(3)))
      << program.text;
  ASSERT_TRUE(Pump(
      [&] {
        if (Dropped()) return true;
        for (RoadPlayer* phone : {ann, bob})
          if (const auto health = OwnHealth(*phone); health && *health < 100) return true;
        return ann->BoardOf("Ann").deaths + ann->BoardOf("Bob").deaths > 0;
      },
      std::chrono::minutes(3)))
      << program.text;
  ASSERT_FALSE(HasFailure()) << program.text;
  // The fill-ins score their kills (of the phones or of each other) on both boards.
  ASSERT_TRUE(Pump([&] { return Dropped() || (Kills(*ann, fillIns) > 0 && Kills(*bob, fillIns) > 0); },
                   std::chrono::minutes(5)))
      << Boards(everybody);
  ASSERT_FALSE(HasFailure()) << program.text;

  // Then the phones fight too, each the nearest soldier of the other team, until the match
  // ends on a side's kill target or on the mode's time.
  for (RoadPlayer* phone : {ann, bob, &cat}) phone->target.reset();
  ASSERT_TRUE(Pump(
      [&] {
        TrackWalks(fillIns);
        TrackSkills();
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
  // They use the arena's cover and throw their loadouts' grenades.
  EXPECT_TRUE(sawCover) << "no fill-in was seen in cover";
  EXPECT_TRUE(sawGrenade) << "no fill-in's grenade was seen exploding";
  ASSERT_TRUE(Pump([&] { return BoardsAgree(everybody); }, std::chrono::seconds(30))) << Boards(everybody);
  std::uint32_t kills = 0, deaths = 0;
  for (const std::string& name : everybody) {
    kills += ann->BoardOf(name).kills;
    deaths += ann->BoardOf(name).deaths;
  }
  // Every kill is somebody's death; a soldier its own grenade kills dies without a killer's credit.
  EXPECT_LE(kills, deaths + departedDeaths)
      << "every kill is somebody's death (" << departedDeaths << " of " << newest << ", who left)\n"
      << Boards(everybody);
  EXPECT_GT(Kills(*ann, fillIns), 0u) << Boards(everybody);
  // A team's score is at most its members' kills and the departed fill-in's: a suicide takes one
  // off the team's score and a kill within the team adds none, while the killer's own count is
  // kept or grows (the game manager's record may reach a phone after the players' last ones); a
  // side at the target, or the time ran out.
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
    for (RoadPlayer* phone : {ann, bob}) {
      auto [a, b] = memberKills(*phone);
      (departedTeam == 1 ? a : b) += departedKills;
      const auto [scoreA, scoreB] = teamScores(*phone);
      if (scoreA > a || scoreB > b) return false;
    }
    return true;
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

// The fill-in step of a game server (a dedicated server world of the test, with two phones on
// the in-process transport) against the real master on the test's database, which holds three
// accounts above the fill-ins' least level: two whose owners have been away for over 30 days
// and one who was online two days ago. The master lends them at random (5029), so the room
// fills until it holds each of the three and at least one invented profile. The results (5150)
// then hold both humans and, of the fill-ins, only a borrowed one whose draw was below 0.5 and
// whose owner has been away for over 30 days; the draws are seeded so that one away owner's
// draw falls below 0.5 and the other's above, and the recent owner's below.
TEST_P(MatchOfSixRoadTest, TheFillInStepBorrowsTheMastersAccountsAndSubmitsOnlyTheHumansAndTheDrawnLongAbsentOwners) {
  using Korvane::PlayerProperties;
  namespace GameOps = Korvane::GameOps;
  const auto now = std::chrono::system_clock::now();
  const std::map<std::string, std::chrono::system_clock::duration> away = {
      {"Kestrel", std::chrono::hours(24 * 40)},
      {"Osprey", std::chrono::hours(24 * 45)},
      {"Merlin", std::chrono::hours(48)}};
  {
    GameOps::PlayerStore store(DocDb::OpenDatabase(database, folder_));
    store.Setup();
    for (const auto& [name, absence] : away) {
      bool created = false;
      store.FindOrCreate(name, {}, created, [&, absence = absence](Korvane::PlayerData& record) {
        record.LevelingData->level = 10;
        record.RestData->lastOfflineUtcTime = now - absence;
      });
      ASSERT_TRUE(created) << name;
    }
  }
  const int port = StartMasterAndSpawner();

  match_test::MatchWorlds m(2);
  using match_test::kServer;
  auto socket = std::make_shared<Networking::ClientSocketLidgren>("KorvaneMasterServer", 4.0F, 180.0F);
  // Frames the match's worlds, the master connection in the server's, until `done` holds.
  const auto serve = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) {
        program.ReadAvailable();
        ADD_FAILURE() << "not reached in " << limit.count() << " ms";
        return false;
      }
      m.In(kServer, [&] { socket->Update(); });
      m.d.Step(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  };
  // The test's server world hosts no room of the master's, so the clans it asks for the
  // borrowed owners (6016) are refused, as they are to any server those players are not in.
  expectedLines.push_back("a game server was refused code 6016");
  m.In(kServer, [&] { socket->Connect("127.0.0.1", port); });
  ASSERT_TRUE(serve([&] { return socket->IsConnected(); }, std::chrono::seconds(30))) << program.text;
  std::optional<Networking::ResponseStatus> permitted;
  m.In(kServer, [&] {
    socket->SendMessage(Networking::HrxOpCodes::RequestPermissionLevel, std::string_view("game-server-key"),
                        [&](Networking::ResponseStatus status, const Networking::IncommingMessagePtr&) {
                          permitted = status;
                        });
  });
  ASSERT_TRUE(serve([&] { return permitted.has_value(); }, std::chrono::seconds(30))) << program.text;
  ASSERT_EQ(*permitted, Networking::ResponseStatus::Success);
  auto connection = std::make_shared<RecordingConnection>(socket);
  m.In(kServer, [&] {
    Korvane::MatchMasterOperations::SetConnection(connection);
    Korvane::GameManager::SetIsSpawnedProcess(true);
  });

  auto rule = std::make_shared<Korvane::PvpGameRule>();
  rule->enableSpawningFakePlayer = true;
  rule->desiredPlayerCount = 40;
  rule->minPlayerCountToStart = 99;  // the match waits; fill-ins come while it does
  rule->spawningFakePlayerCooldown = {0.1f, 0.2f};
  rule->nameList = {"Nomad"};
  auto presets = std::make_shared<Korvane::PlayerInventoryDataList>();
  presets->fakePlayerInventoryDatas.resize(1);
  presets->fakePlayerInventoryDatas[0].primaryWeapon.weapon = m.Item<Korvane::GenericWeaponItem>(kServer, 101);
  presets->randomizeInventoryProbability = 0;
  rule->playerInventoryDataList = presets;
  m.StartServer(rule);
  m.Join(1, "Ann");
  m.Join(2, "Bob");
  auto& live = *static_cast<Korvane::PvpGameRule*>(m.Manager(kServer)->gameRule());
  const auto fillIns = [&] {
    std::map<std::string, const PlayerProperties*> byName;
    for (const auto& f : live.fakePlayers())
      if (const PlayerProperties* props = f.Get()) byName.emplace(props->playerName(), props);
    return byName;
  };
  ASSERT_TRUE(serve(
      [&] {
        const auto present = fillIns();
        const bool invented =
            std::any_of(present.begin(), present.end(), [](const auto& f) { return f.second->isFakeData(); });
        return invented &&
               std::all_of(away.begin(), away.end(), [&](const auto& a) { return present.contains(a.first); });
      },
      std::chrono::minutes(2)))
      << program.text;
  live.enableSpawningFakePlayer = false;
  ASSERT_TRUE(serve([&] { return !live.isSpawningBot(); }, std::chrono::seconds(60)));
  for (const auto& [name, absence] : away) {
    const PlayerProperties* props = fillIns().at(name);
    EXPECT_FALSE(props->isFakeData()) << name << " is borrowed";
    ASSERT_TRUE(props->restData()) << name;
    const auto stored = now - props->restData()->lastOfflineUtcTime;
    EXPECT_LT(std::chrono::abs(stored - absence), std::chrono::minutes(1))
        << name << "'s absence came from the database";
  }

  // The draws in score order, one per fill-in with a rest record, for a seed; the first seed
  // that covers both sides for the two long-absent owners and draws below 0.5 for the other.
  const auto drawsOf = [&](int seed) {
    engine::Random::InitState(seed);
    std::map<std::string, float> draws;
    for (Korvane::PvpScoreData* score : live.GetPvpScoreDatas(true))
      if (score->playerProps()->isFake() && score->playerProps()->restData())
        draws[score->playerProps()->playerName()] = engine::Random::Fraction();
    return draws;
  };
  int seed = 1;
  std::map<std::string, float> draws;
  m.In(kServer, [&] {
    for (; seed < 1000; ++seed) {
      draws = drawsOf(seed);
      if ((draws["Kestrel"] < 0.5f) != (draws["Osprey"] < 0.5f) && draws["Merlin"] < 0.5f) break;
    }
    engine::Random::InitState(seed);
    live.SubmitPlayerResults();
  });
  ASSERT_LT(seed, 1000);
  const auto bodies = connection->Sent(Korvane::MasterOperationCodes::SubmitPlayerPvpResults);
  ASSERT_EQ(bodies.size(), 1u);
  std::vector<Korvane::PlayerPvpResult> results;
  ASSERT_TRUE(Korvane::MatchMasterOperations::ReadPvpResults(bodies[0], results));
  std::set<std::string> submitted;
  for (const auto& result : results) submitted.insert(result.playerName);
  const std::string drawn = draws["Kestrel"] < 0.5f ? "Kestrel" : "Osprey";
  EXPECT_EQ(submitted, (std::set<std::string>{"Ann", "Bob", drawn}))
      << "Kestrel drew " << draws["Kestrel"] << ", Osprey " << draws["Osprey"] << ", Merlin " << draws["Merlin"];
  m.In(kServer, [] { Korvane::MatchMasterOperations::SetConnection(nullptr); });
}

INSTANTIATE_TEST_SUITE_P(Backends, MatchOfSixRoadTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         docdb_test::BackendName);

}  // namespace match_of_six_road_test
}  // namespace Vessik::MasterServer
