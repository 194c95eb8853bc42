// The match's state machine on a dedicated server and its mirror on clients: the road from
// waiting to the end under a rule with short timings, time since start for a late joiner,
// and what a client cannot move.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/net/network_writer.h"
#include "engine/net/network_client.h"
#include "match/game_manager.h"
#include "combat/damage_types.h"
#include "combat/match_hook.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"
#include "match/team_manager.h"
#include "playerdata/player_data.h"
#include "scripted_master.h"

namespace {

using Korvane::GameManager;
using Korvane::GameState;
using match_test::MatchWorlds;
using match_test::TimedRule;

// Times are in seconds. The whole road from start-up to quitting takes about 6 s of simulated time
// (1 + 3 + 2), and the minimum of two players lets a test hold the match in WaitingToStart by
// joining just one.
std::shared_ptr<TimedRule> ShortRule() {
  auto rule = std::make_shared<TimedRule>();
  rule->minPlayerCountToStart = 2;
  rule->gameStartDelay = 1;
  rule->gameDuration = 3;
  rule->terminateDelay = 2;
  return rule;
}

// World 0 is the dedicated server and worlds 1 to 3 are clients. Code that asks for
// GameManager::instance() has to run inside m.In(world, ...), because that call selects whose
// manager answers.
class GameManagerRoad : public ::testing::Test {
 protected:
  // Appends each state change heard in the given world to that world's log. Changes made before
  // the subscription are not recorded, so where a test calls this decides the first entry it can
  // expect.
  void Watch(int world) {
    m.In(world, [&] {
      GameManager::instance()->onGameStateChanged.Subscribe([this, world](GameState s) { seen[world].push_back(s); });
    });
  }
  MatchWorlds m{3};
  // One log per world, indexed by world number: the server plus the three clients of m. A larger
  // MatchWorlds needs a larger array.
  std::vector<GameState> seen[4];
};

TEST_F(GameManagerRoad, ServerAndClientsWalkTheStatesUnderAShortRuleAndTheServerQuitsAfterTheDelay) {
  // This flag is static and outlives the test's match, so it is put back to false at the end;
  // otherwise later tests in the same process would start with it set.
  GameManager::SetIsSpawnedProcess(true);
  bool quit = false;
  engine::Application::quitting().Subscribe([&] { quit = true; });
  auto rule = ShortRule();
  m.StartServer(rule);
  // Subscribed before the first step, so that the change from Inactive to WaitingToStart is still
  // ahead and becomes the first entry of seen[0].
  Watch(0);
  m.d.Step();
  EXPECT_EQ(m.State(0), GameState::WaitingToStart) << "Inactive is left on the first server frame";

  m.Join(1, "alpha");
  m.In(1, [&] { Watch(1); });
  m.Steps(30);
  EXPECT_EQ(m.State(0), GameState::WaitingToStart) << "one player is not enough";
  EXPECT_EQ(m.State(1), GameState::WaitingToStart);
  std::string title, content;
  // The call may succeed with some other message while waiting, so only the combination of success
  // and the starting title is ruled out.
  EXPECT_FALSE(m.Manager(0)->GetGameMessage(title, content) && title == "THE GAME IS STARTING");

  m.Join(2, "bravo");
  m.In(2, [&] { Watch(2); });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::StartUp; }, 60));
  EXPECT_TRUE(m.Manager(0)->GetGameMessage(title, content));
  EXPECT_EQ(title, "THE GAME IS STARTING");
  EXPECT_EQ(content, "GET READY");
  std::int32_t since = 0;
  EXPECT_FALSE(m.Manager(0)->GetGameTimeSinceStart(since)) << "no start yet";

  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::Playing; }, 120));
  // The start delay is 1 s, so a timer above 1.0 shows that play began because the delay ran out
  // and not earlier.
  EXPECT_GT(m.Manager(0)->gameStartTimer(), 1.0f);
  m.Steps(60);  // 1 s of play
  for (int world : {1, 2}) {
    std::int32_t remaining = 0;
    ASSERT_TRUE(m.In(world, [&] { return GameManager::instance()->GetGameRemainingTime(remaining); })) << world;
    // Times are in milliseconds: a duration of 3 s less 60 frames of play leaves about 2000. The
    // tolerance of 100 is about six frames at 60 a second, which covers the travel of the state to
    // the client.
    EXPECT_NEAR(remaining, 2000, 100) << world;
    ASSERT_TRUE(m.In(world, [&] { return GameManager::instance()->GetGameTimeSinceStart(since); }));
    EXPECT_NEAR(since, 1000, 100) << world;
  }

  EXPECT_FALSE(m.In(0, [] { return Korvane::CombatMatch().IsMatchOver(); }));
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::GameEnded; }, 200));
  EXPECT_TRUE(m.In(0, [] { return Korvane::CombatMatch().IsMatchOver(); }))
      << "health refuses respawns once the match the combat slot reaches has ended";
  EXPECT_EQ(rule->endCalls, 0) << "the asset is never changed: the match owns a copy";
  // The running rule is a clone of the asset given to StartServer. The cast holds because the
  // clone keeps the concrete type, and the end call is counted on that copy.
  EXPECT_EQ(static_cast<TimedRule*>(m.Manager(0)->gameRule())->endCalls, 1);
  m.Steps(2);
  EXPECT_TRUE(m.Manager(0)->waitingToTerminate()) << "no restart with terminate on end";
  EXPECT_FALSE(m.Manager(0)->waitingToRestart());
  EXPECT_FALSE(m.Manager(0)->AllowedToControl());
  EXPECT_FALSE(quit);
  // With the 2 steps above this makes 62 frames, about 1 s of the 2 s delay. The 90 frames allowed
  // next bring the total to 152, about 2.5 s, so the quit has to fall between those two points.
  m.Steps(60);
  EXPECT_FALSE(quit) << "the terminate delay is 2 s";
  ASSERT_TRUE(m.d.RunUntil([&] { return quit; }, 90));

  const std::vector<GameState> road = {GameState::WaitingToStart, GameState::StartUp, GameState::Playing,
                                       GameState::GameEnded};
  // Whole vectors are compared, so a state that is skipped, repeated or raised out of order fails
  // here even when the final state is right.
  EXPECT_EQ(seen[0], road);
  EXPECT_EQ(seen[2], road) << "a client that joins while waiting takes the state from the full state, then "
                              "hears every change once";
  EXPECT_EQ(m.State(1), GameState::GameEnded);
  GameManager::SetIsSpawnedProcess(false);
}

}  // namespace

namespace {

// A rule whose verdicts the test sets.
class VerdictRule final : public Korvane::PvpGameRule {
 public:
  // The match runs on this copy. A test that wants to change a verdict during play has to write to
  // the object returned by Manager(0)->gameRule(), since the asset it created is no longer
  // consulted.
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<VerdictRule>(*this); }
  bool IsGameEnded() override { return ended; }
  // The base verdict is kept beside the test's flag, so failures that PvpGameRule finds for itself
  // still count while failed is false.
  bool IsGameFailed() override { return failed || PvpGameRule::IsGameFailed(); }
  bool ShouldTreatTimeoutAsGameFailed() override { return timeoutFails; }
  std::int32_t GetGameDuration() override { return duration; }
  void OnGameRestart() override { ++restarts; }
  bool ended = false, failed = false, timeoutFails = false;
  // Any test that leaves this at -1 plays without a time limit; a positive value is the length in
  // seconds.
  std::int32_t duration = -1;
  int restarts = 0;
};

class GameManagerVerdicts : public ::testing::Test {
 protected:
  // Brings a one-player match to Playing and returns the match's own copy of the rule, so flags
  // set through the reference act on the running match. Settings on the asset must be made before
  // this call, and the two set here overwrite the caller's. The wait uses EXPECT because a fatal
  // ASSERT cannot be used in a function that returns a value.
  VerdictRule& Start(std::shared_ptr<VerdictRule> rule) {
    rule->minPlayerCountToStart = 1;
    rule->gameStartDelay = 0;
    m.StartServer(rule);
    m.Join(1, "alpha");
    EXPECT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::Playing; }, 120));
    return *static_cast<VerdictRule*>(m.Manager(0)->gameRule());
  }
  MatchWorlds m{2};
};

TEST_F(GameManagerVerdicts, EndedWinsOverFailedInTheSameFrame) {
  VerdictRule& rule = Start(std::make_shared<VerdictRule>());
  // Both flags are set between two steps, so the server meets them together and the result depends
  // on the order in which it asks, not on which came first.
  rule.ended = rule.failed = true;
  m.Steps(2);
  EXPECT_EQ(m.State(0), GameState::GameEnded);
}

TEST_F(GameManagerVerdicts, ARuleWithoutADurationNeverTimesOut) {
  Start(std::make_shared<VerdictRule>());
  std::int32_t remaining = 0;
  EXPECT_FALSE(m.Manager(0)->GetGameRemainingTime(remaining));
  // 600 steps of 0.1 s make a full minute of match time, at a tenth of the frames that the same
  // number of seconds would need in steps of 0.01 s.
  m.Steps(600, 0.1);
  EXPECT_EQ(m.State(0), GameState::Playing);
}

TEST_F(GameManagerVerdicts, ATimeOutFailsTheMatchOnlyWhenTheRuleSaysSo) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    // Each pass builds its own worlds, because the first pass leaves its match ended and the
    // duration and timeout settings have to be on the asset before the server starts.
    MatchWorlds worlds{1};
    auto asset = std::make_shared<VerdictRule>();
    asset->duration = 2;
    asset->timeoutFails = fails;
    asset->minPlayerCountToStart = 1;
    asset->gameStartDelay = 0;
    worlds.StartServer(asset);
    worlds.Join(1, "alpha");
    ASSERT_TRUE(worlds.d.RunUntil([&] { return worlds.State(0) == GameState::Playing; }, 120));
    worlds.Steps(100);
    EXPECT_EQ(worlds.State(0), GameState::Playing) << "1.7 s of 2";
    // The 100 frames above plus at most 60 here come to about 2.7 s, so the 2 s duration must run
    // out inside this window. Waiting for any state other than Playing lets the next line tell the
    // two outcomes apart.
    ASSERT_TRUE(worlds.d.RunUntil([&] { return worlds.State(0) != GameState::Playing; }, 60));
    EXPECT_EQ(worlds.State(0), fails ? GameState::GameFailed : GameState::GameEnded);
  }
}

TEST_F(GameManagerVerdicts, AFailedMatchRestartsAfterTheDelayWhenTheProcessIsNotToEnd) {
  auto asset = std::make_shared<VerdictRule>();
  asset->terminateOnGameEnded = false;
  asset->restartDelay = 1;
  VerdictRule& rule = Start(asset);
  std::vector<GameState> heard;
  // Subscribed once play has begun, so the first state heard is the failure and the list below
  // covers exactly one restart as the client sees it.
  m.In(1, [&] { GameManager::instance()->onGameStateChanged.Subscribe([&](GameState s) { heard.push_back(s); }); });
  std::int32_t startedAt = 0;
  ASSERT_TRUE(m.Manager(0)->GetGameStartTime(startedAt));
  rule.failed = true;
  m.Steps(2);
  // The same rule object serves the match after the restart, which is why its restart count can be
  // read below. Left set, the flag would fail the new match as soon as it was played.
  rule.failed = false;
  EXPECT_EQ(m.State(0), GameState::GameFailed);
  EXPECT_TRUE(m.Manager(0)->waitingToRestart());
  EXPECT_TRUE(m.Manager(1)->waitingToRestart()) << "clients fill the restart fields for the countdown";
  EXPECT_FALSE(m.Manager(0)->waitingToTerminate());
  // 2 + 50 frames are about 0.87 s, just short of the 1 s restart delay.
  m.Steps(50);
  EXPECT_EQ(m.State(0), GameState::GameFailed) << "the restart delay is 1 s";
  ASSERT_TRUE(m.d.RunUntil([&] { return rule.restarts == 1; }, 60));
  // With one player enough and no start delay, a few frames carry the restarted match through its
  // early states back to Playing, and let the last change reach the client.
  m.Steps(3);
  EXPECT_EQ(heard, (std::vector<GameState>{GameState::GameFailed, GameState::Restarting, GameState::Inactive,
                                           GameState::WaitingToStart, GameState::StartUp, GameState::Playing}));
  EXPECT_FALSE(m.Manager(0)->waitingToRestart());
  std::int32_t again = 0;
  ASSERT_TRUE(m.Manager(0)->GetGameStartTime(again));
  EXPECT_GT(again, startedAt) << "the new match has its own start";
}

// An ended match's game server quits only once the master has answered what the match sent
// it (its awards), or once the grace for those answers is up: quitting first would drop them.
TEST(GameManagerQuit, AnEndedMatchWaitsForTheMastersAnswersForAWhileBeforeItsServerQuits) {
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered 5 s past the terminate time" : "never answered");
    MatchWorlds m{1};
    GameManager::SetIsSpawnedProcess(true);
    bool quit = false;
    engine::Application::quitting().Subscribe([&] { quit = true; });
    // Messages that reach the master's end are kept here without a reply, so the test decides
    // when, or whether, the awards are answered.
    std::vector<Vessik::Networking::IncommingMessagePtr> held;
    // Builds a loopback pair inside the server's world: the first end becomes the match's
    // connection to the master, and the second end plays the master.
    m.In(0, [&] {
      auto* pump = engine::GameObject::Create("Master wire")->AddComponent<match_test::WirePump>();
      pump->wire = Vessik::Networking::LoopbackPeer::CreatePair();
      pump->wire.second->MessageReceived().Subscribe(
          [&](const Vessik::Networking::IncommingMessagePtr& message) { held.push_back(message); });
      Korvane::MatchMasterOperations::SetConnection(pump->wire.first);
    });
    auto rule = std::make_shared<VerdictRule>();
    rule->minPlayerCountToStart = 1;
    rule->gameStartDelay = 0;
    rule->terminateDelay = 2;
    m.StartServer(rule);
    m.Join(1, "alpha");
    ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::Playing; }, 120));
    static_cast<VerdictRule*>(m.Manager(0)->gameRule())->ended = true;
    m.In(0, [] { Korvane::MatchMasterOperations::GivePlayersGameEndRewards({1, 2, 3}); });
    // Waits for both the award message and the end of the match, so that held.front() exists below
    // and the terminate delay is counted from a known point.
    ASSERT_TRUE(m.d.RunUntil([&] { return !held.empty() && m.State(0) == GameState::GameEnded; }, 60));

    // The terminate delay is 2 s, so 7 s after the end is 5 s into the grace and the server would
    // have quit by now without an answer pending.
    m.Steps(420);  // 7 s: past the terminate time, the answer still due
    EXPECT_FALSE(quit);
    if (answered) {
      m.In(0, [&] { held.front()->Respond(Vessik::Networking::ResponseStatus::Success); });
      // Ten frames are far less than the grace that remains, so a quit here comes from the answer
      // and not from the time running out.
      ASSERT_TRUE(m.d.RunUntil([&] { return quit; }, 10));
    } else {
      // 420 + 540 frames are 16 s, while the limit is 2 s of delay plus 15 s of grace, 17 s in
      // all. The 120 frames allowed next reach 18 s and so take in that limit.
      m.Steps(540);  // 16 s in all
      EXPECT_FALSE(quit) << "15 s of grace past the terminate time";
      ASSERT_TRUE(m.d.RunUntil([&] { return quit; }, 120));
    }
    GameManager::SetIsSpawnedProcess(false);
  }
}

TEST_F(GameManagerVerdicts, ATerminationAnnouncedDuringPlayFailsTheMatch) {
  Start(std::make_shared<VerdictRule>());
  // No verdict flag is set on the rule, so the announcement alone has to bring about the failure.
  m.In(0, [] { GameManager::instance()->OnTerminationPended(); });
  m.Steps(2);
  EXPECT_EQ(m.State(0), GameState::GameFailed);
}

TEST_F(GameManagerRoad, ALateJoinerCountsTheTimeSinceStartFromTheServersClock) {
  auto rule = ShortRule();
  // Long enough that the match is still in play after 5 s and the third client's join.
  rule->gameDuration = 60;
  m.StartServer(rule);
  m.Join(1, "alpha");
  m.Join(2, "bravo");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(0) == GameState::Playing; }, 300));
  m.Steps(300);  // 5 s of play
  // The late joiner's process started much later than the server's.
  m.d.clock(3).Advance(-1000);
  m.Join(3, "charlie");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(3) == GameState::Playing; }, 60));
  std::int32_t server = 0, late = 0, remaining = 0;
  ASSERT_TRUE(m.In(0, [&] { return GameManager::instance()->GetGameTimeSinceStart(server); }));
  // Asked on the late joiner's own process, with its own clock.
  ASSERT_TRUE(m.In(3, [&] { return GameManager::instance()->GetGameTimeSinceStart(late); }));
  // The two clocks now differ widely, so a count based on the joiner's own clock or on its moment
  // of joining would miss the server's figure by far more than 50 ms, which is three frames.
  EXPECT_NEAR(late, server, 50) << "within one frame's travel";
  EXPECT_GT(late, 5000);
  ASSERT_TRUE(m.In(3, [&] { return GameManager::instance()->GetGameRemainingTime(remaining); }));
  // For example, if the server reports 5200 ms since the start, the late joiner should show about
  // 54800 ms remaining.
  EXPECT_NEAR(remaining, 60000 - server, 50);
}

TEST_F(GameManagerRoad, NothingAClientSendsMovesTheState) {
  m.StartServer(ShortRule());
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::WaitingToStart; }, 60));
  // The remote call's name sent as a command: the manager takes no commands.
  m.In(1, [&] {
    auto* manager = GameManager::instance();
    // The argument is written before the command is sent, so the message carries a well-formed
    // state and is not turned down merely for lacking one.
    manager->CallArguments().Write(static_cast<std::int32_t>(GameState::GameEnded));
    manager->SendCommand("GameManager.RpcSetGameState");
  });
  m.Steps(10);
  EXPECT_EQ(m.State(0), GameState::WaitingToStart);
  // The unknown command is ignored without costing the sender its connection.
  EXPECT_TRUE(m.In(0, [] { return engine::NetworkServer::FindConnection(1) != nullptr; }));
}

TEST_F(GameManagerRoad, ASetStateOfTheCurrentValueRaisesNothing) {
  m.StartServer(ShortRule());
  // One step takes the server out of Inactive. Without it, setting WaitingToStart would be a real
  // change and would raise the event.
  m.d.Step();
  int raised = 0;
  m.In(0, [&] {
    GameManager::instance()->onGameStateChanged.Subscribe([&](GameState) { ++raised; });
    GameManager::instance()->SetGameState(GameState::WaitingToStart);
  });
  EXPECT_EQ(raised, 0);
}

// The third argument of Join is the character type. The network identity's asset id is the hash of
// the template's name, so it shows which template the server spawned from.
TEST_F(GameManagerRoad, ACharacterOfNoTypeOrAFemaleTypeSpawnsFromTheFemaleTemplate) {
  m.StartServer(ShortRule());
  m.Join(1, "alpha", 0);
  m.Join(2, "bravo", 2);
  m.Join(3, "charlie", 3);
  // All three players must exist before templateOf runs, because it dereferences the result of
  // Props.
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(0, "alpha") && m.Props(0, "bravo") && m.Props(0, "charlie"); }));
  auto templateOf = [&](const std::string& name) {
    return m.Props(0, name)->netIdentity()->assetId();
  };
  EXPECT_EQ(templateOf("alpha"), engine::StringHash("FemalePlayer"));
  EXPECT_EQ(templateOf("bravo"), engine::StringHash("FemalePlayer"));
  EXPECT_EQ(templateOf("charlie"), engine::StringHash("Player"));
}

TEST_F(GameManagerRoad, ASpawnForAConnectionThatIsNotReadyDisconnectsIt) {
  m.StartServer(ShortRule());
  m.Join(1, "alpha");
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(0, "alpha") != nullptr; }));
  m.In(0, [&] {
    auto* conn = engine::NetworkServer::FindConnection(1);
    Korvane::PlayerData data;
    // The connection is still ready here and already owns alpha, so this call checks the refusal
    // of a second player by itself.
    GameManager::instance()->SpawnPlayer(conn, "again", 1, data, nullptr, nullptr);
    EXPECT_EQ(m.Props(0, "again"), nullptr) << "a connection with a player gets no second one";
    engine::NetworkServer::SetClientNotReady(conn);
    // The old player is removed so that the next refusal cannot be put down to the connection
    // already having one; being not ready is the remaining reason.
    engine::NetworkServer::DestroyPlayersForConnection(conn);
    GameManager::instance()->SpawnPlayer(conn, "again", 0, data, nullptr, nullptr);
  });
  m.Steps(5);
  EXPECT_EQ(m.Props(0, "again"), nullptr);
  EXPECT_TRUE(m.In(1, [&] { return !m.NetManager(1)->isNetworkActive(); })) << "the client was disconnected";
}

}  // namespace

namespace simple_spawn {

// A host's own player: the match scene's manager sends the engine's add-player request with
// the local player's record and loadout over the host's own connection, and the rule spawns it.
TEST(SimpleSpawn, AHostSpawnsItsOwnPlayerFromTheLocalRecordOnce) {
  // There are no client worlds: the server's world also holds the local client, as on a host.
  match_test::MatchWorlds m{0};
  auto rule = std::make_shared<Korvane::PvpGameRule>();
  // The minimum of 99 players keeps the match waiting, so no state change interferes with the
  // spawn.
  rule->minPlayerCountToStart = 99;
  m.StartServer(rule);
  std::unique_ptr<engine::NetworkClient> local;
  m.In(match_test::kServer, [&] {
    Korvane::GameManager::SetLocalPlayerSource([] {
      Korvane::GameManager::LocalPlayer player;
      player.username = "host";
      player.level = 3;
      player.characterType = 1;
      player.country = 4;
      return player;
    });
    // Before its own connection is ready nothing goes out.
    Korvane::GameManager::instance()->ServerSimplePlayerSpawn();
    local = std::make_unique<engine::NetworkClient>();
    local->ConnectLocalServer();
  });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.In(match_test::kServer, [&] { return local->isConnected(); }); }, 100));
  m.In(match_test::kServer, [&] { engine::ClientScene::Ready(local->connection()); });
  m.Steps(3);
  // Still no player after the connection became ready: the early request was dropped, not queued
  // for later.
  EXPECT_EQ(m.Props(match_test::kServer, "host"), nullptr);
  m.In(match_test::kServer, [] { Korvane::GameManager::instance()->ServerSimplePlayerSpawn(); });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(match_test::kServer, "host") != nullptr; }, 100));
  const Korvane::PlayerProperties* host = m.Props(match_test::kServer, "host");
  EXPECT_EQ(host->level(), 3u);
  EXPECT_EQ(host->characterType(), 1);
  EXPECT_EQ(host->country(), 4);
  m.In(match_test::kServer, [] { Korvane::GameManager::instance()->ServerSimplePlayerSpawn(); });
  m.Steps(5);
  EXPECT_EQ(m.In(match_test::kServer, [] { return Korvane::PlayerProperties::playerPropertiesList().size(); }), 1u)
      << "the connection has its player: no second one";
  m.In(match_test::kServer, [&] {
    // The source is set through a static function, so it is cleared to keep this test's host
    // record out of later tests.
    Korvane::GameManager::SetLocalPlayerSource({});
    local->Disconnect();
  });
}

// The engine's own add-player request of a connecting client (no spawn request in it) is no
// fault and spawns nothing; one whose request is cut short is dropped with a warning.
TEST(SimpleSpawn, AnAddPlayerWithoutARequestIsQuietAndACutShortOneIsDropped) {
  // Writes a single string and stops, so the server runs out of data while reading the rest of the
  // spawn request.
  struct CutShort final : engine::MessageBase {
    void Serialize(engine::NetworkWriter& writer) const override { writer.Write(std::string("host")); }
  };
  match_test::MatchWorlds m{0};
  auto rule = std::make_shared<Korvane::PvpGameRule>();
  rule->minPlayerCountToStart = 99;
  m.StartServer(rule);
  std::unique_ptr<engine::NetworkClient> local;
  m.In(match_test::kServer, [&] {
    local = std::make_unique<engine::NetworkClient>();
    local->ConnectLocalServer();
  });
  ASSERT_TRUE(m.d.RunUntil([&] { return m.In(match_test::kServer, [&] { return local->isConnected(); }); }, 100));
  // Capture begins after the connection is made, so the counts cover just the two add-player
  // requests.
  engine::LogCapture log;
  m.In(match_test::kServer, [&] {
    engine::ClientScene::Ready(local->connection());
    engine::ClientScene::AddPlayer(local->connection(), 0);
  });
  m.Steps(3);
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning), 0u);
  m.In(match_test::kServer, [&] {
    const CutShort cut;
    engine::ClientScene::AddPlayer(local->connection(), 0, &cut);
  });
  m.Steps(3);
  // The earlier check found no warnings at all, so this one belongs to the cut request.
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning, "A spawn request that does not read is dropped"), 1u);
  EXPECT_EQ(m.In(match_test::kServer, [] { return Korvane::PlayerProperties::playerPropertiesList().size(); }), 0u);
  m.In(match_test::kServer, [&] { local->Disconnect(); });
}

}  // namespace simple_spawn
