// The road of one player-against-player match between real processes: the master serving
// the game's operations over data/ with its spawner, and in this test two phones of the
// game's own client code. Each signs in as a guest through the sign-in chain and asks to
// match "PVP"; the master gathers them, spawns a game server with the match's typed
// arguments, and hands both the room's access (5510); the game server admits them by token
// and spawns them, and fills the room of six with four fill-ins that stand and can be shot.
// The match runs to its end: the game server awards both phones, reports the
// awards and results to the master, which applies each once and pushes the new records;
// the game server ends and its spawner reports it. On SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/startup/bundle_site.h"
#include "masterserver/docdb/test_backends.h"
#include "road_fixture.h"
#include "ui/hud/game_end.h"
#include "ui/toolkit/probe.h"
#include "engine/ui/ui.h"
#include "match/soldier_wiring.h"

namespace Vessik::MasterServer {
namespace match_road_test {

using Korvane::Testing::RoadPlayer;
using docdb_test::Backend;

// The test mode's kill target and duration in seconds (data/match/PvpTestMatchRule.json).
constexpr std::uint32_t kKillTarget = 2;
constexpr std::int32_t kDuration = 30;

class MatchRoadTest : public Testing::PhoneRoadTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      auto& server = docdb_test::PostgresServer::Get();
      ASSERT_TRUE(server.Running()) << server.Problem();
      database = server.NewDatabase();
    }
    PhoneRoadTest::SetUp();
  }

  // Ann and Bob sign in as guests, match PVP in mode 1 (the test match's team deathmatch)
  // and are admitted to the game server the master spawned for them. `wire` runs in each
  // phone's world before it signs in.
  void TwoGuestsMatch(int port, const std::function<void()>& wire = {}, std::uint8_t gameModeIndex = 1) {
    ann = &NewPlayer();
    bob = &NewPlayer();
    if (withHud)
      for (RoadPlayer* phone : {ann, bob}) phone->ShowMatchHud();
    if (wire)
      for (RoadPlayer* phone : {ann, bob}) phone->In(wire);
    SignInAsGuest(*ann, "Ann", port);
    SignInAsGuest(*bob, "Bob", port);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ann->MatchPvp(gameModeIndex));
    ASSERT_TRUE(bob->MatchPvp(gameModeIndex));
    ASSERT_TRUE(Pump([&] { return ann->heard.matchingRoomId && bob->heard.matchingRoomId; })) << program.text;
    ASSERT_TRUE(Pump([&] {
      return ann->Player("Ann") && ann->Player("Bob") && bob->Player("Ann") && bob->Player("Bob");
    })) << program.text;
  }

  // A shipped player-against-player mode of the game settings' table, on its own rule
  // document: the phones match in it and the master spawns its index, the room fills with
  // fill-ins to six, each phone's match takes the mode's rule from the phone's own table (its
  // duration and, in a team mode, the team scores), and the phones fight until the boards of
  // both show kills, the team scores following the kills. The documents' matches last 5 to
  // 10 minutes (team deathmatch's 30 kills take the phones longer than a road should): the
  // phones leave before the end, so the awards are the test mode's case above.
  struct ShippedMode {
    std::uint8_t index;
    std::int32_t duration;  // of its rule document
    bool teams;
  };
  void PlayTheShippedMode(const ShippedMode& mode) {
    const int port = StartMasterAndSpawner();
    TwoGuestsMatch(port, {}, mode.index);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Logged("Trying to spawn: \"-gameModeIndex\" \"" + std::to_string(mode.index) + "\" \"-mapIndex\" "))
        << program.text;
    ASSERT_TRUE(Pump([&] { return ann->Names().size() == 6 && bob->Names().size() == 6; })) << program.text;
    const std::vector<std::string> everybody = ann->Names();
    ASSERT_TRUE(Pump([&] { return ann->State() == Korvane::GameState::Playing && bob->State() == Korvane::GameState::Playing; }))
        << program.text;
    for (RoadPlayer* phone : {ann, bob}) {
      SCOPED_TRACE(phone->Username());
      EXPECT_EQ(phone->RuleDuration(), mode.duration) << "the mode's own document, from the phone's table";
      const auto left = phone->RemainingTime();  // ms
      ASSERT_TRUE(left.has_value());
      EXPECT_LE(*left, mode.duration * 1000);
      EXPECT_GT(*left, (mode.duration - 60) * 1000);
      EXPECT_EQ(phone->TeamScores().has_value(), mode.teams);
    }
    int teamA = 0, teamB = 0, none = 0;
    for (const std::string& name : everybody) {
      EXPECT_EQ(ann->TeamOf(name), bob->TeamOf(name)) << name;
      const std::uint8_t team = ann->TeamOf(name);
      (team == 1 ? teamA : team == 2 ? teamB : none) += 1;
    }
    if (mode.teams) {
      EXPECT_EQ(teamA, 3);
      EXPECT_EQ(teamB, 3);
      StepOutInFrontOfTheTeams();
      if (HasFatalFailure()) return;
    } else {
      EXPECT_EQ(none, 6) << "nobody has a team";
      for (RoadPlayer* phone : {ann, bob}) phone->Fight();
    }
    // Both boards agree on two kills or more, and each team's score is its members' kills.
    const auto kills = [&](RoadPlayer& phone, std::uint8_t team) {
      std::int32_t n = 0;
      for (const std::string& name : everybody)
        if (phone.TeamOf(name) == team) n += static_cast<std::int32_t>(phone.BoardOf(name).kills);
      return n;
    };
    ASSERT_TRUE(Pump(
        [&] {
          if (!BoardsAgree(everybody)) return false;
          if (kills(*ann, 0) + kills(*ann, 1) + kills(*ann, 2) < 2) return false;
          if (!mode.teams) return true;
          for (RoadPlayer* phone : {ann, bob}) {
            const auto scores = phone->TeamScores();
            if (!scores || scores->first != kills(*phone, 1) || scores->second != kills(*phone, 2)) return false;
          }
          return true;
        },
        std::chrono::seconds(60)))
        << Boards(everybody);
    for (RoadPlayer* phone : {ann, bob}) EXPECT_EQ(phone->State(), Korvane::GameState::Playing) << "the match plays on";
    ann->Leave();
    bob->Leave();
    ASSERT_TRUE(Pump([&] { return ann->Stopped() && bob->Stopped(); })) << program.text;
  }

  // Once both play and the start's respawn is over, each phone walks its soldier two metres out
  // in front of its team's points: a team's soldiers may share a point, and a fill-in standing
  // in a soldier's place, alive or fallen, takes the shots meant for that soldier.
  void StepOutInFrontOfTheTeams() {
    ASSERT_TRUE(Pump([&] { return ann->State() == Korvane::GameState::Playing && bob->State() == Korvane::GameState::Playing; }))
        << program.text;
    const auto respawned = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    ASSERT_TRUE(Pump([&] { return std::chrono::steady_clock::now() > respawned; }));
    for (RoadPlayer* phone : {ann, bob}) {
      const auto at = phone->OwnPosition();
      ASSERT_TRUE(at.has_value());
      phone->WalkTo(*at + engine::Vector3{0, 0, at->z < 0 ? 2.0f : -2.0f}, 0.3f);
    }
  }

  // Waits until the game server's results (5150) for these players are applied: the master
  // applies a report after the game server sent it, not before the awards' push.
  bool ResultsApplied(const std::vector<std::string>& names) {
    auto checked = std::chrono::steady_clock::time_point{};
    return Pump([&] {
      // The store is opened for each look: not every frame.
      if (std::chrono::steady_clock::now() - checked < std::chrono::milliseconds(200)) return false;
      checked = std::chrono::steady_clock::now();
      return std::all_of(names.begin(), names.end(), [&](const std::string& name) { return AppliedReports(5150, name) > 0; });
    });
  }

  // Whether both phones' boards show the same kills and deaths for each of `everybody`.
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

  RoadPlayer* ann = nullptr;
  RoadPlayer* bob = nullptr;
  // The phones make the match HUD and the results screen in the match scene.
  bool withHud = false;
};

TEST_P(MatchRoadTest, TwoGuestsMatchPvpAndAreAdmittedToTheGameServerTheMasterSpawnedWithTypedArguments) {
  const int port = StartMasterAndSpawner();
  RoadPlayer& ann = NewPlayer();
  RoadPlayer& bob = NewPlayer();
  SignInAsGuest(ann, "Ann", port);
  SignInAsGuest(bob, "Bob", port);
  if (HasFatalFailure()) return;
  for (RoadPlayer* player : {&ann, &bob}) {
    // The sign-in chain's mission states, then those the first sign-in hands out (5106),
    // which may still be on their way.
    const std::vector<std::string>& events = player->heard.events;
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"connected", "login", "missions"}));
    EXPECT_TRUE(std::all_of(events.begin() + 3, events.end(), [](const std::string& e) { return e == "missions"; }));
  }
  EXPECT_EQ(ann.Username(), "Ann");
  EXPECT_EQ(bob.Username(), "Bob");

  // Mode 1 is the test match's team deathmatch; both gather in one matching room.
  ASSERT_TRUE(ann.MatchPvp(1));
  ASSERT_TRUE(bob.MatchPvp(1));
  ASSERT_TRUE(Pump([&] { return ann.heard.matchingRoomId && bob.heard.matchingRoomId; })) << program.text;
  EXPECT_EQ(*ann.heard.matchingRoomId, *bob.heard.matchingRoomId);

  // The gathering time runs out with two of six seats taken: the master spawns the match
  // with typed arguments only, and both get the room's access and are admitted and spawned.
  ASSERT_TRUE(Pump([&] {
    return ann.Player("Ann") && ann.Player("Bob") && bob.Player("Ann") && bob.Player("Bob");
  })) << program.text;
  EXPECT_EQ(logs.Count(engine::LogSeverity::Info, "OnObtainRoomAccess"), 2u);
  EXPECT_TRUE(Logged("Trying to spawn: \"-gameModeIndex\" \"1\" \"-mapIndex\" ")) << program.text;
  EXPECT_TRUE(Logged("\"-mapPlayers\" \"6\"")) << program.text;
  EXPECT_TRUE(Logged("OnPlayerJoined: Ann")) << program.text;
  EXPECT_TRUE(Logged("OnPlayerJoined: Bob")) << program.text;
  EXPECT_EQ(Testing::ChildrenOf(program.pid).size(), 1u);
  for (RoadPlayer* player : {&ann, &bob}) {
    EXPECT_TRUE(player->heard.Heard("matched")) << ::testing::PrintToString(player->heard.events);
    EXPECT_TRUE(player->Connected());
  }

  // Both phones see both soldiers where the game server spawned them, at their teams' points
  // 6 m either side of the middle: a phone's own soldier too, whose body it drives.
  const auto depth = [](RoadPlayer& phone, const std::string& name) {
    const Korvane::PlayerProperties* props = phone.Player(name);
    return phone.In([&] { return props ? props->transform()->position().z : 0.0f; });
  };
  const auto seen = [&] {
    std::string text;
    for (RoadPlayer* phone : {&ann, &bob})
      for (const char* name : {"Ann", "Bob"})
        text += phone->Username() + " sees " + name + " at z " + std::to_string(depth(*phone, name)) + "; ";
    return text;
  };
  ASSERT_TRUE(Pump(
      [&] {
        for (RoadPlayer* phone : {&ann, &bob})
          for (const char* name : {"Ann", "Bob"})
            if (std::abs(std::abs(depth(*phone, name)) - 6.0f) > 1.0f) return false;
        return true;
      },
      std::chrono::seconds(10)))
      << seen();
  EXPECT_LT(depth(ann, "Ann") * depth(ann, "Bob"), 0.0f) << seen();
  EXPECT_LT(depth(bob, "Ann") * depth(bob, "Bob"), 0.0f) << seen();
  // At the start the teams are drawn again and everybody respawns at their team's point: a
  // phone moves its own soldier there, and the game server and the other phone follow it.
  ASSERT_TRUE(Pump([&] { return ann.State() == Korvane::GameState::Playing && bob.State() == Korvane::GameState::Playing; }))
      << program.text;
  const auto respawned = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  ASSERT_TRUE(Pump(
      [&] {
        if (std::chrono::steady_clock::now() < respawned) return false;
        for (const char* name : {"Ann", "Bob"})
          if (std::abs(depth(ann, name) - depth(bob, name)) > 0.5f || std::abs(std::abs(depth(ann, name)) - 6.0f) > 1.0f)
            return false;
        return true;
      },
      std::chrono::seconds(10)))
      << seen();
  EXPECT_LT(depth(ann, "Ann") * depth(ann, "Bob"), 0.0f) << seen();
}

TEST_P(MatchRoadTest, TheMatchEndsTheAwardsApplyOnceReachThePhonesAndTheGameServerEndsAndIsReported) {
  const int port = StartMasterAndSpawner();
  withHud = true;
  // A phone's world goes down whole at the road's end, its analytics collector before the
  // HUD's frame-rate recorder, which then has nobody to report to.
  expectedLines.push_back("GameStatsRecorder: no collector to take the match's frame rate");
  TwoGuestsMatch(port);
  if (HasFatalFailure()) return;
  struct Before {
    Korvane::ReadOnlyLevelingData leveling;
    Korvane::ReadOnlyCurrencyData currency;
  };
  const Before annBefore{ann->Leveling(), ann->Currency()};
  const Before bobBefore{bob->Leveling(), bob->Currency()};
  // The test mode fills the room of six with fill-ins: both phones see all six, three a side.
  ASSERT_TRUE(Pump([&] { return ann->Names().size() == 6 && bob->Names().size() == 6; })) << program.text;
  std::vector<std::string> everybody = ann->Names();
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
  // Both phones fight: each turns its own soldier on the nearest enemy, a fill-in or the other
  // phone, and fires, once it has stepped out in front of its team; the fill-ins stand. Each
  // fires its first magazine at each life over the enemy's head, so that every soldier reloads
  // when its magazine runs dry. The match ends on the test mode's kill target, or at the end
  // of its 30 s on a machine too slow to reach it, and both boards show its kills.
  for (RoadPlayer* phone : {ann, bob}) phone->spendsAMagazineFirst = true;
  StepOutInFrontOfTheTeams();
  if (HasFatalFailure()) return;
  // How long the match had run, by Ann's clock (synchronised with the game server's), when she
  // first saw it end.
  std::optional<std::int32_t> endedAfter;
  ASSERT_TRUE(Pump([&] {
    if (!endedAfter && ann->State() == Korvane::GameState::GameEnded) endedAfter = ann->TimeSinceStart();
    return ann->State() == Korvane::GameState::GameEnded && bob->State() == Korvane::GameState::GameEnded;
  })) << program.text;
  ASSERT_TRUE(endedAfter.has_value());
  // Both boards agree once the game server's last records arrive, and a side has the target.
  const auto teamKills = [&](std::uint8_t team) {
    std::uint32_t kills = 0;
    for (const std::string& name : everybody)
      if (ann->TeamOf(name) == team) kills += ann->BoardOf(name).kills;
    return kills;
  };
  ASSERT_TRUE(Pump([&] { return BoardsAgree(everybody); }, std::chrono::seconds(10))) << Boards(everybody);
  // A slow machine may let the match run out its time before a side reaches the target; the
  // awards follow either end. A slow phone only sees the end later, so the time it saw the end
  // at is the least the match ran; the margin covers the clocks' synchronisation.
  if (std::max(teamKills(1), teamKills(2)) < kKillTarget) {
    EXPECT_GE(*endedAfter, (kDuration - 3) * 1000) << "short of the kill target, the match ran out its time\n"
                                                   << Boards(everybody);
  }
  // Each kill is somebody's death, and only the phones fire.
  std::uint32_t kills = 0, deaths = 0;
  for (const std::string& name : everybody) {
    kills += ann->BoardOf(name).kills;
    deaths += ann->BoardOf(name).deaths;
  }
  EXPECT_EQ(kills, deaths) << Boards(everybody);
  // The animated soldiers reload: the held fire on an empty magazine forces the reload, whose
  // state fills the magazine from the carried rounds. A soldier shoots at its enemy only after
  // its first magazine of the life, so a kill comes after one reload at least. A match that ran
  // out its time without one proves nothing here: a loaded machine may not have let either
  // phone empty its magazine in the match's 30 s.
  if (kills > 0) {
    EXPECT_GE(ann->reloads + bob->reloads, 1) << program.text;
  }
  for (const std::string& name : fillIns) EXPECT_EQ(ann->BoardOf(name).kills, 0u) << Boards(everybody);

  // At the match's end each phone hears its award (1001) and then the
  // master's push of its new record (5025).
  const auto pushed = [](RoadPlayer& player, const Before& before) {
    return player.rewardEvents > 0 && player.Currency().coin != before.currency.coin;
  };
  ASSERT_TRUE(Pump([&] { return pushed(*ann, annBefore) && pushed(*bob, bobBefore); })) << program.text;
  for (auto [player, before] : {std::pair{ann, annBefore}, std::pair{bob, bobBefore}}) {
    SCOPED_TRACE(player->Username());
    EXPECT_EQ(player->State(), Korvane::GameState::GameEnded);
    EXPECT_EQ(player->rewardEvents, 1);
    EXPECT_GT(player->awardedExperience, 0u);
    EXPECT_GT(player->awardedCoins, 0u);
    EXPECT_EQ(player->awardedBefore, std::make_pair(before.leveling.level, before.leveling.experience))
        << "the award's figures from before the match are the session's";
    EXPECT_EQ(player->Currency().coin, before.currency.coin + player->awardedCoins);
    const auto leveling = player->Leveling();
    if (leveling.level == before.leveling.level) {
      EXPECT_EQ(leveling.experience, before.leveling.experience + player->awardedExperience);
    } else {
      EXPECT_GT(leveling.level, before.leveling.level);
    }
  }

  // Each phone's results opened at the end on the score board; its experience tab fills the
  // gain its 1001 carried from the level before the match up to the level its 5025 reports.
  // Ann then leaves with the results' leave button.
  using Korvane::UI::UIProbe;
  for (RoadPlayer* phone : {ann, bob}) {
    SCOPED_TRACE(phone->Username());
    EXPECT_TRUE(phone->In([] { return UIProbe::Read("GameEndUIPvP/MainPanel").active; }));
    EXPECT_TRUE(phone->In([] { return UIProbe::Read("GameEndUIPvP/MainPanel/ScoreBoard").active; }));
    EXPECT_EQ(phone->In([] { return UIProbe::Read("GameEndUIPvP/MainPanel/GameMode").text; }), "Team Death match");
    EXPECT_EQ(phone->In([] { return UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Gain").text; }),
              " +" + std::to_string(phone->awardedExperience));
    EXPECT_TRUE(phone->In([] {
      auto* tab = UIProbe::Find("GameEndUIPvP/MainPanel/RewardButton");
      return tab && tab->GetComponent<engine::Button>()->Click();
    }));
  }
  const auto filled = [](RoadPlayer& phone) {
    return phone.In([] {
      const engine::GameObject* panel = UIProbe::Find("GameEndUIPvP/MainPanel/ExpPanel");
      const auto* exp = panel ? panel->GetComponent<Korvane::UI::GameEndExp>() : nullptr;
      return exp && !exp->playExpAnim;
    });
  };
  ASSERT_TRUE(Pump([&] { return filled(*ann) && filled(*bob); }, std::chrono::seconds(20))) << program.text;
  for (RoadPlayer* phone : {ann, bob}) {
    SCOPED_TRACE(phone->Username());
    EXPECT_EQ(phone->In([] { return UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Level").text; }),
              std::to_string(phone->Leveling().level));
  }
  EXPECT_TRUE(ann->In([] {
    auto* leave = UIProbe::Find("GameEndUIPvP/MainPanel/LeaveButton");
    return leave && leave->GetComponent<engine::Button>()->Click();
  }));
  EXPECT_TRUE(Pump([&] { return ann->Stopped(); }, std::chrono::seconds(20))) << program.text;

  // The game server ends itself after the match (code 0), and its spawner tells the master.
  ASSERT_TRUE(Pump([&] { return Testing::ChildrenOf(program.pid).empty(); })) << program.text;
  ASSERT_TRUE(Pump([&] { return Logged("its spawner reports the process gone"); })) << program.text;
  // Bob's connection went with the game server: his results stay up with their values, and
  // the leave button is still there to take.
  ASSERT_TRUE(Pump([&] { return bob->Stopped(); })) << program.text;
  EXPECT_TRUE(bob->In([] { return UIProbe::Read("GameEndUIPvP/MainPanel").active; }));
  EXPECT_EQ(bob->In([] { return UIProbe::Read("GameEndUIPvP/MainPanel/ExpPanel/Gain").text; }),
            " +" + std::to_string(bob->awardedExperience));
  EXPECT_TRUE(bob->In([] { return UIProbe::Read("GameEndUIPvP/MainPanel/LeaveButton").interactable; }));
  EXPECT_TRUE(Logged("its process ended with code 0; telling the master")) << program.text;
  EXPECT_TRUE(Logged("The match is over: the game server ends")) << program.text;

  // Each award and each result applied exactly once per player.
  ASSERT_TRUE(ResultsApplied({"Ann", "Bob"})) << program.text;
  for (const char* name : {"Ann", "Bob"}) {
    EXPECT_EQ(AppliedReports(5024, name), 1u) << name;
    EXPECT_EQ(AppliedReports(5150, name), 1u) << name;
  }
  // The fill-ins' profiles are invented (the only accounts play in the match): their results
  // never reach the master.
  for (const std::string& name : fillIns) EXPECT_EQ(AppliedReports(5150, name), 0u) << name;

  // A restarted master on the same store still holds what was applied: signing in again,
  // the phone reads the awarded record.
  const auto annCoins = ann->Currency().coin;
  const auto annLeveling = ann->Leveling();
  EXPECT_EQ(program.Stop(), 0) << program.text;
  close(program.output);
  program.output = -1;
  program.text.clear();
  const int again = StartMasterAndSpawner();
  RoadPlayer& annAgain = NewPlayer();
  annAgain.guestToken = ann->guestToken;
  annAgain.ConnectToMaster(again);
  ASSERT_TRUE(Pump([&] { return annAgain.ConnectedToMaster(); })) << program.text;
  annAgain.SignIn();
  ASSERT_TRUE(Pump([&] { return annAgain.signedIn.has_value(); })) << program.text;
  EXPECT_EQ(annAgain.Username(), "Ann");
  EXPECT_EQ(annAgain.Currency().coin, annCoins);
  EXPECT_EQ(annAgain.Leveling().level, annLeveling.level);
  EXPECT_EQ(annAgain.Leveling().experience, annLeveling.experience);
  for (const char* name : {"Ann", "Bob"}) EXPECT_EQ(AppliedReports(5024, name), 1u) << name;
}

// A kill leaves a pack of ammunition where the victim fell: the victim's phone asks for it
// (6002) and the game server spawns it on both phones, shown only to the killer's team. The
// killer walks its soldier in, gains two magazines of ammunition for its rifle, and the pack
// goes from both phones (its 6001). The victim stays down meanwhile, so that only the killer
// walks in.
TEST_P(MatchRoadTest, AKillDropsAPackOnlyTheKillersTeamSeesAndWalkingInRefillsAndRemovesItEverywhere) {
  const int port = StartMasterAndSpawner();
  // The phone's kills drop their packs through the match scene's manager, as the client role
  // wires it.
  TwoGuestsMatch(port, [] { Korvane::InstallSoldierHooks(/*showsEffects=*/true); });
  if (HasFatalFailure()) return;
  bob->respawns = false;
  // Ann shoots Bob alone, once both have stepped out in front of their teams; Bob holds his
  // fire.
  ann->target = "Bob";
  bob->target = "";
  StepOutInFrontOfTheTeams();
  if (HasFatalFailure()) return;
  // (A fill-in standing in Bob's place may fall first: it has no phone to ask for a pack.) A
  // machine slow enough to let the test mode's 30 s run out before the kill leaves nothing to
  // check.
  const auto dropped = [&] {
    return ann->BoardOf("Bob").deaths == 1 && ann->Packs().size() == 1 && bob->Packs().size() == 1;
  };
  ASSERT_TRUE(Pump([&] { return dropped() || ann->State() == Korvane::GameState::GameEnded; })) << program.text;
  if (!dropped()) GTEST_SKIP() << "the match ran out its time before Ann's kill";
  const auto annPack = ann->Packs().front();
  const auto bobPack = bob->Packs().front();
  EXPECT_EQ(annPack.netId, bobPack.netId);
  EXPECT_TRUE(annPack.shown) << "the killer's team sees the pack";
  EXPECT_FALSE(bobPack.shown) << "the victim's team does not";
  // It lies on the floor where Bob fell, in front of his team's point.
  const auto bobAt = bob->OwnPosition();
  ASSERT_TRUE(bobAt.has_value());
  EXPECT_LT((annPack.position - *bobAt).magnitude(), 1.0f);

  const int before = ann->PrimaryAmmo();
  const int reloadsBefore = ann->reloads;
  ASSERT_GE(before, 0);
  // The arena's low walls stand across its middle (within 2 m of the centre line, 3 m before
  // each team's point): Ann goes round their end, then to the pack.
  const auto reach = [&](engine::Vector3 to) {
    ann->WalkTo(to, 0.3f);
    return Pump([&] {
      const auto at = ann->OwnPosition();
      return at && engine::Vector2(at->x - to.x, at->z - to.z).magnitude() < 0.5f;
    }, std::chrono::seconds(10));
  };
  const auto annAt = ann->OwnPosition();
  ASSERT_TRUE(annAt.has_value());
  ASSERT_TRUE(reach({3.5f, annPack.position.y, annAt->z}));
  ASSERT_TRUE(reach({3.5f, annPack.position.y, annPack.position.z}));
  ann->WalkTo(annPack.position);
  ASSERT_TRUE(Pump([&] { return ann->Packs().empty() && bob->Packs().empty(); }, std::chrono::seconds(20)))
      << "Ann at " << ann->OwnPosition().value_or(engine::Vector3{}).z << " with " << ann->PrimaryAmmo()
      << " rounds beside the magazine";
  // Two magazines of the rifle's 30 rounds. Ann fights on as she walks: a reload on the way
  // (her magazine ran dry) took one magazine of what she carries into the gun.
  EXPECT_EQ(ann->PrimaryAmmo(), before + 2 * 30 - 30 * (ann->reloads - reloadsBefore));
}

// A phone that goes away mid-match (its process ends: both its connections close) leaves the
// match to the other: the game server plays on, awards the one still there, and ends well.
TEST_P(MatchRoadTest, APhoneThatGoesAwayMidMatchLeavesTheMatchToTheOtherAndGetsNoAward) {
  const int port = StartMasterAndSpawner();
  TwoGuestsMatch(port);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Pump([&] { return ann->State() == Korvane::GameState::Playing; })) << program.text;
  std::erase_if(players, [&](const auto& player) { return player.get() == bob; });
  bob = nullptr;
  ASSERT_TRUE(Pump([&] { return Logged("OnPlayerLeft: Bob"); })) << program.text;
  const auto coins = ann->Currency().coin;
  ASSERT_TRUE(Pump([&] { return ann->rewardEvents > 0 && ann->Currency().coin != coins; })) << program.text;
  ASSERT_TRUE(Pump([&] { return Logged("its spawner reports the process gone"); })) << program.text;
  EXPECT_TRUE(Logged("its process ended with code 0; telling the master")) << program.text;
  EXPECT_EQ(AppliedReports(5024, "Ann"), 1u);
  EXPECT_EQ(AppliedReports(5024, "Bob"), 0u);
}

// A game server killed mid-match: the master frees its room, the phones find their game gone
// and can match again, and the next match's awards apply once; the killed one reported none.
TEST_P(MatchRoadTest, AGameServerKilledMidMatchFreesItsRoomAndThePlayersMatchAgain) {
  const int port = StartMasterAndSpawner();
  TwoGuestsMatch(port);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Pump([&] { return ann->State() == Korvane::GameState::Playing; })) << program.text;
  const std::vector<pid_t> spawned = Testing::ChildrenOf(program.pid);
  ASSERT_EQ(spawned.size(), 1u);
  ASSERT_EQ(kill(spawned.front(), SIGKILL), 0);
  // Each phone leaving the killed game asks it in vain to let it go.
  expectedLines.push_back("No answer to the disconnect request: the client stops");
  ASSERT_TRUE(Pump([&] { return Logged("its spawner reports the process gone"); })) << program.text;
  EXPECT_TRUE(Logged("its process ended with code 137; telling the master")) << program.text;
  // A silent game server counts as gone only after the transport's 180 s: the players
  // leave the stalled game themselves.
  ann->Leave();
  bob->Leave();
  ASSERT_TRUE(Pump([&] { return ann->Stopped() && bob->Stopped(); })) << program.text;
  for (const char* name : {"Ann", "Bob"}) EXPECT_EQ(AppliedReports(5024, name), 0u) << name;

  const auto annCoins = ann->Currency().coin;
  const auto bobCoins = bob->Currency().coin;
  ann->heard.matchingRoomId.reset();
  bob->heard.matchingRoomId.reset();
  ASSERT_TRUE(ann->MatchPvp(1));
  ASSERT_TRUE(bob->MatchPvp(1));
  ASSERT_TRUE(Pump([&] {
    return ann->Player("Ann") && ann->Player("Bob") && bob->Player("Ann") && bob->Player("Bob");
  })) << program.text;
  EXPECT_EQ(logs.Count(engine::LogSeverity::Info, "OnObtainRoomAccess"), 4u);
  // A new game server for the new match; the killed one's room is gone from the master.
  program.ReadAvailable();
  std::size_t spawns = 0;
  for (auto at = program.text.find("Trying to spawn: "); at != std::string::npos;
       at = program.text.find("Trying to spawn: ", at + 1)) {
    ++spawns;
  }
  EXPECT_EQ(spawns, 2u);
  ASSERT_TRUE(Pump([&] { return ann->Currency().coin != annCoins && bob->Currency().coin != bobCoins; }))
      << program.text;
  ASSERT_TRUE(ResultsApplied({"Ann", "Bob"})) << program.text;
  ASSERT_TRUE(Pump([&] { return Testing::ChildrenOf(program.pid).empty(); })) << program.text;
  for (const char* name : {"Ann", "Bob"}) {
    EXPECT_EQ(AppliedReports(5024, name), 1u) << name;
    EXPECT_EQ(AppliedReports(5150, name), 1u) << name;
  }
  EXPECT_EQ(ann->rewardEvents, 1);
  EXPECT_EQ(bob->rewardEvents, 1);
}

// Each phone starts from nothing: its start-up fetches the bundles and the master-server
// list over HTTP, reaches the main menu, and the phone signs in on the listed master and
// matches from there.
TEST_P(MatchRoadTest, PhonesStartUpFromServedBundlesToTheMainMenuThenSignInOnTheListedMasterAndMatch) {
  const int port = StartMasterAndSpawner();
  startuptest::BundleSite site;
  site.serverList = R"({"masterServerInfos": [{"serverNameKey": "Local", "address": "127.0.0.1", "port": )" +
                    std::to_string(port) + "}]}";
  site.Publish();
  // The test's site packs data/ as it is, without the navigation meshes and cover points the
  // build bakes into the scenes' bundle, so the match scene the phones load from it has none.
  expectedLines.push_back("NavSurface: the bundle \"scenes\" holds no navigation mesh for the scene \"PvpTestMatch\"");
  expectedLines.push_back("EnvironmentQuerySystem: the scene \"PvpTestMatch\" has no baked cover points");
  ann = &NewPlayer();
  bob = &NewPlayer();
  for (RoadPlayer* player : {ann, bob}) player->StartUp(site.optionsAddress());
  ASSERT_TRUE(Pump([&] { return ann->mainMenus > 0 && bob->mainMenus > 0; })) << program.text;
  EXPECT_NE(site.server->Count("GET /android/MasterServerList.json"), 0u);
  for (auto [player, name] : {std::pair{ann, "Ann"}, std::pair{bob, "Bob"}}) {
    const auto listed = player->ListedMaster();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->serverNameKey, "Local");
    EXPECT_EQ(listed->port, port);
    // The match's templates and rules come from the served site too.
    const auto match = player->FetchBundle("match");
    ASSERT_TRUE(Pump([&] { return match->isDone(); })) << program.text;
    ASSERT_FALSE(match->isError());
    player->AddRoomConnector();
    player->ConnectToMaster(*listed);
    SignInAsGuest(*player, name);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(ann->MatchPvp(1));
  ASSERT_TRUE(bob->MatchPvp(1));
  ASSERT_TRUE(Pump([&] {
    return ann->Player("Ann") && ann->Player("Bob") && bob->Player("Ann") && bob->Player("Bob");
  })) << program.text;
}

// The shipped modes of data/settings/networking/KorvaneGameSettings.json (indices 2 to 4; the
// zone control mode is off: no scene of the build has its zones).
TEST_P(MatchRoadTest, TeamDeathmatchPlaysOnItsOwnDocumentWithFillInsToSix) { PlayTheShippedMode({2, 600, true}); }
TEST_P(MatchRoadTest, RankedTeamDeathmatchsDocumentPlaysWithFillInsToSix) { PlayTheShippedMode({3, 600, true}); }
TEST_P(MatchRoadTest, FreeForAllPlaysOnItsOwnDocumentWithoutTeamsAndFillInsToSix) { PlayTheShippedMode({4, 300, false}); }

INSTANTIATE_TEST_SUITE_P(Backends, MatchRoadTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         docdb_test::BackendName);

}  // namespace match_road_test
}  // namespace Vessik::MasterServer
