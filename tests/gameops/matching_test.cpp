// Matchmaking on the master: rooms that gather and start, their spawn and the access that
// ends them, the refusals of each kind, stopping and joining, and the typed arguments a
// spawned game server gets whatever the players send.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/os/process.h"
#include "gameops/family_modules.h"
#include "gameops/game_server_args.h"
#include "gameops/results_ops_module.h"
#include "masterserver/docdb/test_backends.h"
#include "matching_fixture.h"
#include "playerdata/custom_room_record.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/testing/wire_ints.h"

namespace Korvane::GameOps::Testing {
namespace matching_test {

using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
namespace Op = MatchingOpCode;

// Builds the body of a room count request: a big-endian 16-bit number of places, then a dictionary
// holding just the map type. The order of the two writes is the wire format.
Bytes RoomCount(std::int16_t slots, const std::string& mapType) {
  Bytes bytes;
  Vessik::Networking::EndianBinaryWriter writer(Vessik::Networking::EndianBitConverter::Big, bytes);
  writer.Write(slots);
  Vessik::Networking::SerializationExtensions::WriteDictionary(writer, StringMap{{"mapType", mapType}});
  return bytes;
}

// Each test gets a new fixture, so timers, clock and stored records changed in one test do not
// reach the next.
class MatchingTest : public ::testing::Test {
 protected:
  MatchingFixture fx;
  GameOpsFixture& game = fx.game;
};

TEST_F(MatchingTest, TwoPlayersMatchPvpAndBothGetAccessToTheSpawnedRoom) {
  fx.AddSpawner();
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  // The push lists are set up before the first request, so that nothing the matching sends is
  // missed. The references stay good while more lists are added, since the fixture holds each list
  // behind its own pointer.
  auto& annStarted = game.Pushes(ann, Op::ClientMatchingStarted);
  auto& annRefresh = game.Pushes(ann, Op::ClientRefreshMatchingRoomData);
  auto& annAccess = game.Pushes(ann, Op::ClientObtainRoomAccess);
  auto& annEnded = game.Pushes(ann, Op::ClientMatchingEnded);
  auto& bobStarted = game.Pushes(bob, Op::ClientMatchingStarted);
  auto& bobAccess = game.Pushes(bob, Op::ClientObtainRoomAccess);
  auto& bobEnded = game.Pushes(bob, Op::ClientMatchingEnded);

  // Ann asks first and her room is awaited before bob asks. That fixes who opens the room and who
  // joins, and with it the pushes each of them should see. With a target of two, ann alone stays
  // in the gathering room.
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("PVP", {{"gameModeIndex", "0"}})).status, ResponseStatus::Success);
  fx.Until([&] { return annStarted.size() == 1; });
  const auto opened = MatchingFixture::RoomData(annStarted[0]);
  EXPECT_EQ(opened.matchingType, "PVP");
  // The size is asserted before the first member is read, so an empty list ends the test instead
  // of reading past its end.
  ASSERT_EQ(opened.members.size(), 1u);
  EXPECT_EQ(opened.members[0].username, "ann");
  EXPECT_EQ(opened.members[0].level, 1u);

  ASSERT_EQ(game.Ask(bob, Op::StartMatching, fx.Matching("PVP", {{"gameModeIndex", "0"}})).status, ResponseStatus::Success);
  fx.Until([&] { return annEnded.size() == 1 && bobEnded.size() == 1; });
  // Bob's first push already shows both members, because he joined a room that ann had opened.
  EXPECT_EQ(MatchingFixture::RoomData(bobStarted.at(0)).members.size(), 2u);
  // Ann saw bob arrive, then the start and the game.
  std::vector<MatchingRoomStatus> seen;
  for (const auto& bytes : annRefresh) seen.push_back(MatchingFixture::RoomData(bytes).status);
  // The whole sequence is compared, so an extra push or a Busy in between would fail too. Matching
  // is bob's arrival, Starting the spawn, Started the game.
  EXPECT_EQ(seen, (std::vector<MatchingRoomStatus>{MatchingRoomStatus::Matching, MatchingRoomStatus::Starting,
                                                   MatchingRoomStatus::Started}));

  ASSERT_EQ(fx.spawns.size(), 1u);
  const auto arguments = engine::SplitArguments(fx.spawns[0].CustomArgs);
  const auto valueOf = [&](const std::string& name) {
    const auto it = std::find(arguments.begin(), arguments.end(), name);
    return it == arguments.end() || it + 1 == arguments.end() ? std::string("<none>") : *(it + 1);
  };
  EXPECT_EQ(valueOf("-gameModeIndex"), "0");
  EXPECT_NE(valueOf("-mapIndex"), "<none>");
  // Two players were gathered, so the game server is told to expect two.
  EXPECT_EQ(valueOf("-mapPlayers"), "2");
  EXPECT_EQ(valueOf("mapType"), "0");
  EXPECT_NE(valueOf("-startTime"), "<none>");

  ASSERT_EQ(annAccess.size(), 1u);
  ASSERT_EQ(bobAccess.size(), 1u);
  Vessik::MasterServer::RoomAccessPacket access;
  Vessik::Networking::SerializablePacket::FromBytes(annAccess[0], access);
  EXPECT_EQ(access.Token, "token-ann");
  EXPECT_EQ(access.RoomId, fx.gameRooms.at(0));
  EXPECT_TRUE(MatchingFixture::EndedOf(annEnded[0]).endedSuccessfully);
  EXPECT_EQ(MatchingFixture::EndedOf(annEnded[0]).matchingRoomID, opened.matchingRoomID);
  // Zero stands for no matching room: once the game has started, ann is free to ask again.
  EXPECT_EQ(fx.matching->MatchingRoomOf("ann"), 0);

  // The index knows the spawned room as what the master spawned it for.
  const auto* indexed = fx.matching->Indexed(fx.gameRooms[0]);
  ASSERT_NE(indexed, nullptr);
  // The key agrees with the type PVP and gameModeIndex 0 that both players asked for.
  EXPECT_EQ(indexed->kind.key, "PVP:0");
  EXPECT_EQ(indexed->uid.size(), 32u);

  // Its two places hold two tokens: 5026 counts no PVP room with a free place.
  EXPECT_EQ(Vessik::MasterServer::Testing::Int32Of(game.Ask(ann, Op::GetConcurrentRoomCount, RoomCount(1, "0")).data), 0);
}

// Declared ahead because the next test needs it; the definition stands further down, beside the
// ranked ticket tests.
std::chrono::system_clock::time_point RankedRunDay(const ContentSet& content, int hour);

// The members of a matching room carry their ladder ranks in the running ranked run, as
// their places give them (0 without a record, or between runs).
TEST_F(MatchingTest, TheMatchingRoomsMembersCarryTheirLadderRanks) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  const ContentSet& content = game.core->GameContent();
  const RankedBattleSeason* season = content.battleSettings.currentRankedBattleSeason.get();
  // Hour 13 lies inside the 12-14 window, so a run is in progress at this moment.
  const auto at = RankedRunDay(content, 13);
  // The clock is fixed by value, so the module sees the same run however long the test takes.
  fx.matching->Clock = [at] { return at; };
  const auto run = RankedSeasonOpsModule::CurrentRun(content, at);
  ASSERT_TRUE(run);
  // Bob's 30 merits put him first and ann's 10 put her second; cid gets no result and must show 0.
  for (const auto& [name, merits] : {std::pair{"ann", 10}, std::pair{"bob", 30}}) {
    PlayerRankedBattleResult ranked;
    ranked.playerName = name;
    ranked.meritsChanged = merits;
    // The result is filed under the identifier of the run found for the fixed clock, the same run
    // the module will look in.
    game.core->GetComponent<ResultsOpsModule>()->Rankings()->RecordRankedResult(run->info.seasonIdentifier, ranked);
  }
  const auto rank = [&](std::uint32_t place) { return static_cast<std::uint32_t>(season->GetLadderRank(place, 2)); };
  // If the first place gave rank 0, bob's rank could not be told from cid's missing one and the
  // checks below would prove little.
  ASSERT_NE(rank(1), 0U);
  // The rank is asked on the user's strand, a thread of no world, while the main thread may
  // have another world current: the answer must not depend on which.
  std::uint32_t askedElsewhere = 0;
  {
    engine::World other;
    engine::World::Scope otherCurrent(other);
    // The thread is joined inside the block, so the other world stays current on this thread for
    // the whole call.
    std::thread([&] { askedElsewhere = fx.matching->LadderRankOf("bob"); }).join();
  }
  EXPECT_EQ(askedElsewhere, rank(1));
  // The target is raised to three so that the room goes on gathering until all of them are in it;
  // with the fixture's two it would start without cid.
  fx.matching->Settings.pvpTargetPlayers = 3;
  auto& annStarted = game.Pushes(ann, Op::ClientMatchingStarted);
  auto& annRefresh = game.Pushes(ann, Op::ClientRefreshMatchingRoomData);
  // Each request is answered before the next is sent, which is what the member order checked below
  // rests on: ann, bob, cid.
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("PVP", {{"gameModeIndex", "0"}})).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(bob, Op::StartMatching, fx.Matching("PVP", {{"gameModeIndex", "0"}})).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(cid, Op::StartMatching, fx.Matching("PVP", {{"gameModeIndex", "0"}})).status, ResponseStatus::Success);
  // The emptiness checks come first because back() on an empty list is undefined. The wait is for
  // a refresh showing three members, not for a number of pushes, so earlier refreshes do no harm.
  fx.Until([&] { return !annStarted.empty() && !annRefresh.empty() && MatchingFixture::RoomData(annRefresh.back()).members.size() == 3; });
  // Ann's own opening push already carries her rank, before anybody else has joined.
  EXPECT_EQ(MatchingFixture::RoomData(annStarted[0]).members.at(0).ladderRank, rank(2));
  const auto members = MatchingFixture::RoomData(annRefresh.back()).members;
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].ladderRank, rank(2));
  EXPECT_EQ(members[1].ladderRank, rank(1));
  EXPECT_EQ(members[2].ladderRank, 0U);
}

TEST_F(MatchingTest, ARoomShortOfItsTargetStartsWhenItsGatheringTimeIsOver) {
  // The periodic look at failed spawns and readiness comes rarely here: the start of a
  // gathering room must not wait for it.
  fx.matching->Settings.tickSeconds = 120;
  // The spawn is recorded but no game server answers it, so the room stays in its starting state
  // for the last check.
  fx.runGameServers = false;
  fx.AddSpawner();
  Client& ann = game.SignedIn("ann");
  auto& refresh = game.Pushes(ann, Op::ClientRefreshMatchingRoomData);
  // Taken before the request, so the measured time covers the whole gathering and can be compared
  // with the 4 seconds as a lower limit.
  const double asked = engine::Time::realtimeSinceStartupAsDouble();
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("PVP", {{"gameModeIndex", "0"}})).status, ResponseStatus::Success);
  // The 30 second limit is well under the 120 second tick: a start that waited for the periodic
  // look would run out of time here.
  ASSERT_TRUE(game.master.AwaitOutside([&] { return !fx.spawns.empty(); }, std::chrono::seconds(30)));
  EXPECT_GE(engine::Time::realtimeSinceStartupAsDouble() - asked, fx.matching->Settings.pvpGatherSeconds);
  EXPECT_EQ(fx.spawns.size(), 1u);
  // The push may reach ann after the spawn has been recorded, so it is awaited and not read at
  // once.
  EXPECT_TRUE(game.master.AwaitOutside([&] {
    return !refresh.empty() && MatchingFixture::RoomData(refresh.back()).status == MatchingRoomStatus::Starting;
  }));
}

// A stranger whose matching starts between the registration of a room spawned for a
// matching room and the spawn's end is not offered that room: its own party gets in.
TEST_F(MatchingTest, ARoomSpawnedForAPartyIsNotOfferedToAStrangerBeforeThePartysAccesses) {
  fx.AddSpawner();
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  auto& annEnded = game.Pushes(ann, Op::ClientMatchingEnded);
  auto& bobEnded = game.Pushes(bob, Op::ClientMatchingEnded);
  auto& cidAccess = game.Pushes(cid, Op::ClientObtainRoomAccess);
  // Runs after the room is registered and before its spawn is finalized, the very moment in which
  // the room is already public but its party has no access yet. An ASSERT in here leaves just the
  // lambda, not the test.
  fx.beforeFinalization = [&] {
    ASSERT_EQ(game.Ask(cid, Op::StartMatching, fx.Matching("PVP")).status, ResponseStatus::Success);
    // Offered the room, cid would ask for its echo and get in; otherwise it opens a room.
    game.master.AwaitOutside([&] { return fx.matching->MatchingRoomOf("cid") != 0 || !cidAccess.empty(); });
  };
  // Two players reach the fixture's target of two, so the room starts at once and its spawn brings
  // on the hook above.
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("PVP")).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(bob, Op::StartMatching, fx.Matching("PVP")).status, ResponseStatus::Success);
  fx.Until([&] { return !annEnded.empty() && !bobEnded.empty(); });
  EXPECT_TRUE(MatchingFixture::EndedOf(annEnded.back()).endedSuccessfully);
  EXPECT_TRUE(MatchingFixture::EndedOf(bobEnded.back()).endedSuccessfully);
  EXPECT_TRUE(cidAccess.empty());
  // Cid has a matching room of his own and goes on waiting in it.
  EXPECT_NE(fx.matching->MatchingRoomOf("cid"), 0);
  // A running room is asked for its echo before a player is let in, so zero echoes show that the
  // party's room was not even tried for cid.
  EXPECT_EQ(fx.echoes, 0);
}

TEST_F(MatchingTest, ARunningPublicRoomWithAPlaceIsJoinedOnceItAnswersItsEcho) {
  // No spawner is added here, so the matching can succeed just by finding this room. The request
  // for PVP without a mode fits a room of mode 0.
  const std::int32_t room = fx.OutsideRoom({{"mapType", "0"}, {"gameModeIndex", "0"}}, 8);
  Client& ann = game.SignedIn("ann");
  auto& access = game.Pushes(ann, Op::ClientObtainRoomAccess);
  auto& ended = game.Pushes(ann, Op::ClientMatchingEnded);
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("PVP")).status, ResponseStatus::Success);
  fx.Until([&] { return !ended.empty(); });
  // One echo for one player: the room was asked before the access was given.
  EXPECT_EQ(fx.echoes, 1);
  ASSERT_EQ(access.size(), 1u);
  EXPECT_TRUE(MatchingFixture::EndedOf(ended[0]).endedSuccessfully);
  Vessik::MasterServer::RoomAccessPacket packet;
  Vessik::Networking::SerializablePacket::FromBytes(access[0], packet);
  EXPECT_EQ(packet.RoomId, room);
  // 5026 counts it among the PVP rooms with places, and not among the cooperative ones.
  EXPECT_EQ(Vessik::MasterServer::Testing::Int32Of(game.Ask(ann, Op::GetConcurrentRoomCount, RoomCount(7, "0")).data), 1);
  // Ann's access holds one of the eight places. Seven are free, so a request for seven counts the
  // room and a request for eight does not.
  EXPECT_EQ(Vessik::MasterServer::Testing::Int32Of(game.Ask(ann, Op::GetConcurrentRoomCount, RoomCount(8, "0")).data), 0);
  EXPECT_EQ(Vessik::MasterServer::Testing::Int32Of(game.Ask(ann, Op::GetConcurrentRoomCount, RoomCount(1, "1")).data), 0);
  // An emptied hub asks the same count to know whether it is a spare: a game server, naming
  // nobody.
  std::int32_t hubRoom = -1;
  // The hub brings a room of its own, and the comparison with ann's answer shows that asking as a
  // game server gives the same number.
  Client& hub = game.GameServerWithRoom(hubRoom);
  const auto asked = game.Ask(hub, Op::GetConcurrentRoomCount, RoomCount(7, "0"));
  ASSERT_EQ(asked.status, ResponseStatus::Success) << asked.Text();
  EXPECT_EQ(Vessik::MasterServer::Testing::Int32Of(asked.data),
            Vessik::MasterServer::Testing::Int32Of(game.Ask(ann, Op::GetConcurrentRoomCount, RoomCount(7, "0")).data));
}

TEST_F(MatchingTest, RefusalsOfEachKind) {
  Client& ann = game.SignedIn("ann");
  // No stamina for a cooperative level, and no VIP for a custom room.
  game.core->Store().Update("ann", [](PlayerData& record) {
    // With no stamina left, the cooperative level chosen below gets as far as the stamina check
    // and is refused there.
    record.RestData->stamina = 0;
    return RecordChange{RestPart, false};
  });
  // An open level and a locked one, for a player past the tutorial stages.
  const ContentSet& content = game.core->GameContent();
  // The completed stages are kept in a list as well as in the store, because AvailableStages below
  // works from a list and must agree with what the handler will find for ann.
  std::vector<std::uint32_t> done;
  for (const auto* stage : content.stageDatabase.GetItemsOfType<TutorialStage>()) {
    game.core->Store().CompleteStage("ann", stage->id);
    done.push_back(stage->id);
  }
  const auto open = ProgressOpsModule::AvailableStages(content, done);
  // The loop picks the first unlocked and the first locked level; 0 means not found yet. A level
  // that costs no stamina could not produce "NAFF", and one without a triggering stage has no
  // front() to read, so both kinds are passed over.
  std::uint32_t level = 0, locked = 0;
  for (const GameLevel* found : content.gameLevelDatabase.GetItemsOfType<GameLevel>()) {
    if (!found->available || found->GetBaseStaminaUsage(1) <= 0 || found->triggeringStages.empty()) continue;
    const auto stage = static_cast<std::uint32_t>(found->triggeringStages.front().id);
    const bool unlocked = std::find(open.begin(), open.end(), stage) != open.end();
    if (unlocked && level == 0) level = found->id;
    if (!unlocked && locked == 0) locked = found->id;
  }
  // Without both kinds of level in data/, two of the cases below would test the wrong refusal.
  ASSERT_NE(level, 0u);
  ASSERT_NE(locked, 0u);
  struct Case {
    const char* name;
    Bytes body;
    ResponseStatus status;
    const char* code;
  };
  // Each body is meant to fail for one reason alone. The custom room without VIP, for example, has
  // a legal mode, map and player count, so "NP" can come just from the missing subscription, while
  // counts of 1 and 17 are refused as "IR".
  const std::vector<Case> cases = {
      {"an unknown type", fx.Matching("Deathmatch"), ResponseStatus::Failed, "IR"},
      {"an unreadable body", Bytes{0, 3, 'P'}, ResponseStatus::Invalid, "IM"},
      {"a negative mode", fx.Matching("PVP", {{"gameModeIndex", "-1"}}), ResponseStatus::Failed, "IR"},
      {"an oversized description", fx.Matching("CustomPVP", {{"description", std::string(65, 'd')}}),
       ResponseStatus::Invalid, "IM"},
      {"too many properties",
       fx.Matching("PVP", [] {
         // Builds 17 properties, k0 to k16, each harmless in itself, so it is their number that is
         // refused.
         StringMap many;
         for (int i = 0; i < 17; ++i) many["k" + std::to_string(i)] = "1";
         return many;
       }()),
       ResponseStatus::Invalid, "IM"},
      {"a level that does not exist", fx.Matching("PVE", {{"gameLevelId", "4000000000"}}), ResponseStatus::Failed, "IR"},
      {"a locked level", fx.Matching("PVE", {{"gameLevelId", std::to_string(locked)}}), ResponseStatus::Failed, "NUY"},
      {"a level without stamina", fx.Matching("PVE", {{"gameLevelId", std::to_string(level)}}), ResponseStatus::Failed,
       "NAFF"},
      {"one player too few", fx.Matching("CustomPVP", {{"gameModeIndex", "0"}, {"mapIndex", "0"}, {"maxPlayers", "1"}}),
       ResponseStatus::Failed, "IR"},
      {"too many players", fx.Matching("CustomPVP", {{"gameModeIndex", "0"}, {"mapIndex", "0"}, {"maxPlayers", "17"}}),
       ResponseStatus::Failed, "IR"},
      {"a custom room without VIP", fx.Matching("CustomPVP", {{"gameModeIndex", "0"}, {"mapIndex", "0"}, {"maxPlayers", "4"}}),
       ResponseStatus::Failed, "NP"},
      {"a team matching without a team", fx.Matching("PVP"), ResponseStatus::Failed, "YANTL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The request is chosen by the case's name: one that contains "team" is sent as a team
    // matching. Keep that in mind when naming a new case.
    const bool team = std::string(c.name).find("team") != std::string::npos;
    const Answer answer = game.Ask(ann, team ? Op::StartMatchingWithTeam : Op::StartMatching, c.body);
    EXPECT_EQ(answer.status, c.status) << answer.Text();
    EXPECT_EQ(answer.Text(), c.code);
    // A refusal must leave no matching behind, or the next case would be answered "YAHAR" instead
    // of its own code.
    EXPECT_EQ(fx.matching->MatchingRoomOf("ann"), 0);
  }
  // A second start while one runs.
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("PVP")).status, ResponseStatus::Success);
  // The answer to a start can come before the matching room exists, so the room is awaited before
  // the second start is tried.
  fx.Until([&] { return fx.matching->MatchingRoomOf("ann") != 0; });
  const Answer twice = game.Ask(ann, Op::StartMatching, fx.Matching("PVP"));
  EXPECT_EQ(twice.Text(), "YAHAR");
}

// A day of data/'s ranked run (its windows are 12-14 and 19-23 UTC), at `hour`.
std::chrono::system_clock::time_point RankedRunDay(const ContentSet& content, int hour) {
  // Taken by reference from the content, so the season's own calendar decides the day and the
  // tests need no fixed dates.
  const RankedBattleSeason& season = *content.battleSettings.currentRankedBattleSeason.get();
  // Starts at today's midnight in UTC and moves on a day at a time until the season is running at
  // one o'clock, for 1000 days at the most. The daily windows play no part in the search, so a
  // caller picks the hour: 13 is inside a window, 10 is before the first.
  auto day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  for (int i = 0; i < 1000 && !season.IsSeasonRunning(std::chrono::sys_seconds(day + std::chrono::hours(1))); ++i)
    day += std::chrono::days(1);
  return day + std::chrono::hours(hour);
}

std::uint32_t Tickets(GameOpsFixture& game, const std::string& name) {
  // Reads the stored record, so callers let the user's queued work finish first when a charge or
  // refund may still be on its way.
  return game.Stored(name).CurrencyData->ArenaTicket;
}

// Sets the balance outright instead of adding to it, so a test knows its starting amount whatever
// a new account is given.
void SetTickets(GameOpsFixture& game, const std::string& name, std::uint32_t tickets) {
  game.core->Store().Update(name, [tickets](PlayerData& record) {
    record.CurrencyData->ArenaTicket = tickets;
    return RecordChange{CurrencyPart, false};
  });
}

// The ranked tickets' charge and refund on each of the store's backends.
class RankedTicketsTest : public ::testing::TestWithParam<docdb_test::Backend> {
 protected:
  // The fixture is built here and not as a plain member, because its options depend on the
  // backend, which is the test's parameter. With PostgreSQL a new database is made for each test;
  // SQLite needs none and uses the fixture's own file.
  void SetUp() override {
    GameOpsFixture::Options options;
    if (GetParam() == docdb_test::Backend::Postgres) {
      auto& server = docdb_test::PostgresServer::Get();
      // FAIL leaves SetUp before the fixture is made. GoogleTest then skips the test body, so
      // nothing uses the empty pointer.
      if (!server.Running()) FAIL() << server.Problem();
      options.connection = connection_ = server.NewDatabase();
    }
    made_ = std::make_unique<MatchingFixture>(std::move(options));
  }

  // Kept for the test that shuts the database; it stays empty with SQLite.
  std::string connection_;
  std::unique_ptr<MatchingFixture> made_;
  MatchingFixture& fx() { return *made_; }
};

// A ranked access takes the run's arena tickets when it is granted, every member's in one
// transaction; refusals outside the window or short of tickets take nothing, not even from
// a teammate who could pay; a failed spawn gives them back, a played match keeps them.
TEST_P(RankedTicketsTest, ARankedAccessChargesItsTicketsAtAccessAndAFailedSpawnGivesThemBack) {
  // Written with this-> because the new local name already hides the member function of the same
  // name.
  MatchingFixture& fx = this->fx();
  GameOpsFixture& game = fx.game;
  const ContentSet& content = game.core->GameContent();
  const std::uint32_t cost = content.battleSettings.currentRankedBattleSeason->arenaTicketCost;
  // With a free run, charge and refund would leave the balances unchanged and the checks below
  // would pass without meaning anything.
  ASSERT_GT(cost, 0U);
  fx.matching->Settings.rankedTargetPlayers = 2;
  // The clock reads this variable by reference, so assigning to it moves the module's time, first
  // to an hour outside the windows and later into one.
  std::chrono::system_clock::time_point now = RankedRunDay(content, 10);
  fx.matching->Clock = [&now] { return now; };
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  // Ann and cid can pay three times over, while bob is one ticket short, the smallest lack that
  // must be refused.
  SetTickets(game, "ann", 3 * cost);
  SetTickets(game, "bob", cost - 1);
  SetTickets(game, "cid", 3 * cost);
  // An invitation and its acceptance put both in one team, which the team cases below need.
  ASSERT_EQ(game.Ask(ann, KorvaneOpCode::TeamMemberInvitation, TextBytes("bob")).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(bob, KorvaneOpCode::AcceptTeamMemberInvitation).status, ResponseStatus::Success);

  struct Case {
    const char* name;
    int hour;
    Client* sender;
    bool team;
    const char* code;
  };
  // The fourth case is the one about the shared transaction: ann could pay, but bob could not, so
  // neither may be charged.
  const Case cases[] = {
      {"outside the window", 10, &ann, false, "NAV"},
      {"outside the window, with the team", 10, &ann, true, "NAV"},
      {"without tickets", 13, &bob, false, "NAFF"},
      {"a teammate without tickets", 13, &ann, true, "NAFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    now = RankedRunDay(content, c.hour);
    const Answer answer = game.Ask(*c.sender, c.team ? Op::StartMatchingWithTeam : Op::StartMatching,
                                   fx.Matching("RankedPVP"));
    EXPECT_EQ(answer.status, ResponseStatus::Failed);
    EXPECT_EQ(answer.Text(), c.code);
    // Work still queued for ann is let finish before the balances are read, so a late charge
    // cannot slip past the check.
    game.Settle("ann");
    EXPECT_EQ(Tickets(game, "ann"), 3 * cost);
    EXPECT_EQ(Tickets(game, "bob"), cost - 1);
    EXPECT_EQ(fx.matching->MatchingRoomOf(c.sender == &ann ? "ann" : "bob"), 0);
  }
  // Ann leaves the team, so from here on she asks alone and cid is her opponent.
  ASSERT_EQ(game.Ask(ann, KorvaneOpCode::LeaveTeam).status, ResponseStatus::Success);

  // No spawner: the room gives up, and the tickets come back.
  now = RankedRunDay(content, 13);
  auto& annMoney = game.Pushes(ann, KorvaneOpCode::ClientRefreshPlayerData);
  auto& annEnded = game.Pushes(ann, Op::ClientMatchingEnded);
  auto& cidEnded = game.Pushes(cid, Op::ClientMatchingEnded);
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("RankedPVP")).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(cid, Op::StartMatching, fx.Matching("RankedPVP")).status, ResponseStatus::Success);
  game.Settle("ann");
  // The charge shows as soon as the access is granted, long before a game exists: three times the
  // cost becomes twice the cost, with one push telling ann's client.
  EXPECT_EQ(Tickets(game, "ann"), 2 * cost) << "charged at access";
  EXPECT_EQ(annMoney.size(), 1U);
  // The second money push is the refund. It is awaited together with the endings because it need
  // not arrive in the same moment.
  fx.Until([&] { return !annEnded.empty() && !cidEnded.empty() && annMoney.size() >= 2; });
  EXPECT_FALSE(MatchingFixture::EndedOf(annEnded.back()).endedSuccessfully);
  game.Settle("ann");
  game.Settle("cid");
  // Both members get their tickets back, not just the one who opened the room.
  EXPECT_EQ(Tickets(game, "ann"), 3 * cost);
  EXPECT_EQ(Tickets(game, "cid"), 3 * cost);

  // So does a stop before the game.
  annMoney.clear();
  // The list was emptied just before, so the two pushes awaited below are this round's charge and
  // refund.
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("RankedPVP")).status, ResponseStatus::Success);
  // Stopping needs a room to stop, so the test waits until ann has one.
  fx.Until([&] { return fx.matching->MatchingRoomOf("ann") != 0; });
  ASSERT_EQ(game.Ask(ann, Op::StopMatching).status, ResponseStatus::Success);
  fx.Until([&] { return annMoney.size() >= 2; });
  game.Settle("ann");
  EXPECT_EQ(Tickets(game, "ann"), 3 * cost);

  // A spawned match keeps them.
  fx.AddSpawner();
  // The lists still hold the endings of earlier rounds. Left in place, they would satisfy the wait
  // below at once, before this match has been played out.
  annEnded.clear();
  cidEnded.clear();
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("RankedPVP")).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(cid, Op::StartMatching, fx.Matching("RankedPVP")).status, ResponseStatus::Success);
  fx.Until([&] { return !annEnded.empty() && !cidEnded.empty(); });
  EXPECT_TRUE(MatchingFixture::EndedOf(annEnded.back()).endedSuccessfully);
  game.Settle("ann");
  game.Settle("cid");
  // The last round started from three times the cost and ends at twice the cost: charged once and
  // not given back.
  EXPECT_EQ(Tickets(game, "ann"), 2 * cost);
  EXPECT_EQ(Tickets(game, "cid"), 2 * cost);
}

// A start whose store fails (SQLite's group cannot commit, PostgreSQL's work cannot reach its
// database; the tickets' charge is lost either way) is answered "ISE" and ends with that
// answer like any other: the player may start again at once, not "YAHAR" until signing out.
TEST_P(RankedTicketsTest, AStartWhoseGroupFailsLeavesNoRequestBehind) {
  MatchingFixture& fx = this->fx();
  GameOpsFixture& game = fx.game;
  const ContentSet& content = game.core->GameContent();
  // Inside a window, so the request gets past the check of the hour and as far as the charge.
  fx.matching->Clock = [now = RankedRunDay(content, 13)] { return now; };
  Client& ann = game.SignedIn("ann");
  SetTickets(game, "ann", 5);
  // Everything queued for ann is finished before the store is blocked, so the failure hits the
  // start and not some earlier write.
  game.Settle("ann");
  {
    // SQLite's log may not grow, PostgreSQL's database lets nobody in.
    std::optional<NoRoomOnDisk> full;
    std::optional<docdb_test::PostgresShut> shut;
    if (GetParam() == docdb_test::Backend::Sqlite) {
      // Makes the log's present size the limit for files this process writes. Both blocks sit in
      // optionals because just one is wanted, and the end of the scope lifts it again.
      full.emplace(game.folder / "game.sqlite3-wal");
    } else {
      shut.emplace(connection_);
    }
    // The second try is the real test: had the first left its request behind, it would be answered
    // "YAHAR" and not "ISE".
    for (int i = 0; i < 2; ++i) {
      const Answer failed = game.Ask(ann, Op::StartMatching, fx.Matching("RankedPVP"));
      EXPECT_EQ(failed.status, ResponseStatus::Error);
      EXPECT_EQ(failed.Text(), "ISE");
    }
  }
  // Read after the block is lifted: two failed starts have cost nothing.
  EXPECT_EQ(Tickets(game, "ann"), 5U);
  const Answer again = game.Ask(ann, Op::StartMatching, fx.Matching("RankedPVP"));
  EXPECT_EQ(again.status, ResponseStatus::Success) << again.Text();
  // A successful answer alone is not enough; the start must also lead to a matching room.
  fx.Until([&] { return fx.matching->MatchingRoomOf("ann") != 0; });
}

TEST_F(MatchingTest, AFailedSpawnIsBusyAndRetriesUntilItGivesUp) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  auto& refresh = game.Pushes(ann, Op::ClientRefreshMatchingRoomData);
  auto& ended = game.Pushes(ann, Op::ClientMatchingEnded);
  // No spawner has been added, so the two players fill the room and its spawn has nowhere to go.
  game.Ask(ann, Op::StartMatching, fx.Matching("PVP"));
  game.Ask(bob, Op::StartMatching, fx.Matching("PVP"));
  fx.Until([&] { return !ended.empty(); });
  std::vector<MatchingRoomStatus> seen;
  for (const auto& bytes : refresh) seen.push_back(MatchingFixture::RoomData(bytes).status);
  // Busy is the state between a failed spawn and the next try. It is searched for anywhere in the
  // list, since the number of retries depends on timing.
  EXPECT_NE(std::find(seen.begin(), seen.end(), MatchingRoomStatus::Busy), seen.end());
  EXPECT_FALSE(MatchingFixture::EndedOf(ended[0]).endedSuccessfully);

  // With a spawner that comes late, the retry starts the game.
  Client& cid = game.SignedIn("cid");
  Client& dan = game.SignedIn("dan");
  auto& cidEnded = game.Pushes(cid, Op::ClientMatchingEnded);
  game.Ask(cid, Op::StartMatching, fx.Matching("PVP"));
  game.Ask(dan, Op::StartMatching, fx.Matching("PVP"));
  // Waits until the first spawn has really failed. A spawner added earlier could serve that first
  // try, and the retry would not be tested.
  fx.Until([&] {
    const auto room = fx.matching->MatchingRoomOf("cid");
    return room != 0 && fx.matching->MatchingStatus(room) == MatchingRoomStatus::Busy;
  });
  // The spawner has to arrive within the 3 seconds of retrying, so nothing slow belongs between
  // the wait and this line.
  fx.AddSpawner();
  fx.Until([&] { return !cidEnded.empty(); });
  EXPECT_TRUE(MatchingFixture::EndedOf(cidEnded[0]).endedSuccessfully);
}

TEST_F(MatchingTest, StoppingEndsTheSendersMatchingAndJoiningNeedsARoomStillGathering) {
  // A listed custom room: the leader has VIP.
  Client& ann = game.SignedIn("ann");
  game.core->Store().Update("ann", [](PlayerData& record) {
    // A custom room needs VIP, as the refusals test shows. One hour is far longer than the test
    // runs.
    record.VIPSubscriptionData->subscriptionEndTime = std::chrono::system_clock::now() + std::chrono::hours(1);
    return RecordChange{VIPPart, false};
  });
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  auto& bobEnded = game.Pushes(bob, Op::ClientMatchingEnded);
  // Two places are enough for bob to fill the room, so that cid can be turned away as a third.
  ASSERT_EQ(game.Ask(ann, Op::StartMatching,
                     fx.Matching("CustomPVP", {{"gameModeIndex", "0"}, {"mapIndex", "0"}, {"maxPlayers", "2"}, {"password", "pw"}}))
                .status,
            ResponseStatus::Success);
  fx.Until([&] { return fx.matching->MatchingRoomOf("ann") != 0; });
  const std::int32_t room = fx.matching->MatchingRoomOf("ann");

  // The leader alone cannot start.
  const Answer alone = game.Ask(ann, Op::ClientMatchingStarted);
  EXPECT_EQ(alone.status, ResponseStatus::Success);
  // The request itself succeeds, and the number in its body tells the outcome: 2 for a leader who
  // is alone, 0 further down when the game really starts.
  EXPECT_EQ(Vessik::MasterServer::Testing::Int32Of(alone.data), 2);

  const auto list = game.Ask(bob, Op::FindMatchingRooms, fx.Matching("CustomPVP"));
  SimpleMatchingRoomDatasPacket rooms;
  Vessik::Networking::SerializablePacket::FromBytes(list.data, rooms);
  // Bob is listed the room although it has a password; the password is asked for on joining.
  ASSERT_EQ(rooms.datas.size(), 1u);
  EXPECT_EQ(rooms.datas[0].matchingRoomID, room);
  EXPECT_EQ(rooms.datas[0].leader.username, "ann");
  // The row is read from the master's record: the creation's mode, map and password flag.
  EXPECT_EQ(Korvane::CustomPVPRoomInfo::Read(rooms.datas[0].roomData), (Korvane::CustomPVPRoomInfo{true, 0, 0, ""}));

  // Joins by room number and leaves the "pw" key out altogether when the password is empty.
  const auto join = [&](Client& who, const std::string& password) {
    StringMap body{{"id", std::to_string(room)}};
    if (!password.empty()) body["pw"] = password;
    return game.Ask(who, Op::JoinMatchingRoom, Vessik::Networking::SerializationExtensions::ToBytes(body));
  };
  EXPECT_EQ(join(bob, "wrong").Text(), "IP");
  EXPECT_EQ(join(bob, "pw").status, ResponseStatus::Success);
  // Cid gives the right password, so the full room is the one reason left to refuse him.
  EXPECT_EQ(join(cid, "pw").Text(), "RIAF");

  // Bob stops: only bob leaves, with 5509 false; the room gathers on.
  EXPECT_EQ(game.Ask(bob, Op::StopMatching).status, ResponseStatus::Success);
  // Read without a wait: the push about the ending must have arrived by the time the stop is
  // answered.
  ASSERT_EQ(bobEnded.size(), 1u);
  EXPECT_FALSE(MatchingFixture::EndedOf(bobEnded[0]).endedSuccessfully);
  // The leader's room outlives a member who leaves, which also frees the place bob takes again
  // below.
  EXPECT_EQ(fx.matching->MatchingRoomOf("ann"), room);

  // Custom teams: "A" and "B" only.
  const auto team = [&](const std::string& side) {
    // The property's key is "Team" and its value the side; the request goes out as ann, who is in
    // the room.
    return game.Ask(ann, Op::MatchingRoomRequest, Vessik::Networking::SerializationExtensions::ToBytes(StringMap{{"Team", side}}));
  };
  EXPECT_EQ(team("B").status, ResponseStatus::Success);
  EXPECT_EQ(team("C").Text(), "IR");

  // Once started (no spawner: busy), the room takes nobody.
  EXPECT_EQ(join(bob, "pw").status, ResponseStatus::Success);
  EXPECT_EQ(Vessik::MasterServer::Testing::Int32Of(game.Ask(ann, Op::ClientMatchingStarted).data), 0);
  // The room is full again as well, but cid is told "GINR" and not "RIAF": that the game has
  // started is the answer that counts.
  EXPECT_EQ(join(cid, "pw").Text(), "GINR");
}

TEST_F(MatchingTest, ACustomRoomsTextsNeverReachItsGameServersCommandLine) {
  fx.AddSpawner();
  // Just the recorded spawn request is of interest, so no game server is run for it.
  fx.runGameServers = false;
  Client& ann = game.SignedIn("ann");
  game.core->Store().Update("ann", [](PlayerData& record) {
    record.VIPSubscriptionData->subscriptionEndTime = std::chrono::system_clock::now() + std::chrono::hours(1);
    return RecordChange{VIPPart, false};
  });
  Client& bob = game.SignedIn("bob");
  // The quotes are chosen so that a text pasted between quotes would end early and leave an option
  // standing on its own. The password below needs no such trick, as it already has the form of an
  // option.
  const std::string description = "a\" -hrxExe \"/bin/sh";
  const std::string password = "-batchmode";
  ASSERT_EQ(game.Ask(ann, Op::StartMatching,
                     fx.Matching("CustomPVP", {{"gameModeIndex", "0"},
                                               {"mapIndex", "0"},
                                               {"maxPlayers", "2"},
                                               {"description", description},
                                               {"password", password}}))
                .status,
            ResponseStatus::Success);
  fx.Until([&] { return fx.matching->MatchingRoomOf("ann") != 0; });
  // The password travels in the join as well, so it passes through the master a second time before
  // the spawn.
  const StringMap join{{"id", std::to_string(fx.matching->MatchingRoomOf("ann"))}, {"pw", password}};
  ASSERT_EQ(game.Ask(bob, Op::JoinMatchingRoom, Vessik::Networking::SerializationExtensions::ToBytes(join)).status,
            ResponseStatus::Success);
  // Bob's custom team is his own text too.
  game.Ask(bob, Op::MatchingRoomRequest, Vessik::Networking::SerializationExtensions::ToBytes(StringMap{{"Team", "A"}}));
  ASSERT_EQ(Vessik::MasterServer::Testing::Int32Of(game.Ask(ann, Op::ClientMatchingStarted).data), 0);
  fx.Until([&] { return !fx.spawns.empty(); });
  const auto arguments = engine::SplitArguments(fx.spawns[0].CustomArgs);
  // Each argument is searched for the pieces, not compared as a whole, so a text hidden inside a
  // longer argument is found too.
  for (const std::string& argument : arguments) {
    EXPECT_EQ(argument.find("hrxExe"), std::string::npos) << argument;
    EXPECT_EQ(argument.find("batchmode"), std::string::npos) << argument;
    EXPECT_EQ(argument.find("/bin/sh"), std::string::npos) << argument;
  }
  // Shows that the arguments really are those of a custom game; an empty list would pass the loop
  // above just as well.
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-isCustomGame"), arguments.end());
  // The spawn's properties go to the game server beside its arguments, so they must not carry the
  // two texts either.
  for (const auto& [key, value] : fx.spawns[0].Properties) {
    EXPECT_NE(value, description);
    EXPECT_NE(value, password);
  }
}

TEST_F(MatchingTest, AHubWithoutSpawnersIsPlayedOnThePhone) {
  Client& ann = game.SignedIn("ann");
  auto& access = game.Pushes(ann, Op::ClientObtainSingleSafeZoneGameAccess);
  auto& ended = game.Pushes(ann, Op::ClientMatchingEnded);
  // No spawner is added, which in a PVP matching leads to Busy and a failed ending. For the hub
  // the lack ends well, with a single-player access.
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("SafeZone")).status, ResponseStatus::Success);
  fx.Until([&] { return !ended.empty(); });
  ASSERT_EQ(access.size(), 1u);
  // The access starts with the user's name as a big-endian string; the test reads no further than
  // that.
  Vessik::Networking::EndianBinaryReader reader(Vessik::Networking::EndianBitConverter::Big, access[0]);
  EXPECT_EQ(reader.ReadString(), "ann");
  EXPECT_TRUE(MatchingFixture::EndedOf(ended[0]).endedSuccessfully);
}

// Two players entering the hub at once: the second asks while the first one's hub is being
// spawned, and is placed in that hub with the first, not given a hub of its own.
TEST_F(MatchingTest, APlayerAskingForTheHubWhileItIsSpawnedGetsIntoThatHub) {
  fx.AddSpawner();
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  auto& annAccess = game.Pushes(ann, Op::ClientObtainRoomAccess);
  auto& bobAccess = game.Pushes(bob, Op::ClientObtainRoomAccess);
  auto& bobStarted = game.Pushes(bob, Op::ClientMatchingStarted);
  auto& bobEnded = game.Pushes(bob, Op::ClientMatchingEnded);
  // Bob asks while ann's hub is registered but not finalized. The wait afterwards holds the
  // finalization back until bob has been placed or turned away, so the two cannot overtake each
  // other.
  fx.beforeFinalization = [&] {
    ASSERT_EQ(game.Ask(bob, Op::StartMatching, fx.Matching("SafeZone")).status, ResponseStatus::Success);
    game.master.AwaitOutside([&] { return fx.matching->MatchingRoomOf("bob") != 0 || !bobEnded.empty(); });
  };
  ASSERT_EQ(game.Ask(ann, Op::StartMatching, fx.Matching("SafeZone")).status, ResponseStatus::Success);
  // Both accesses are awaited: bob joined late, and ann's arrival alone would say nothing about
  // him.
  fx.Until([&] { return !annAccess.empty() && !bobAccess.empty(); });
  EXPECT_EQ(fx.spawns.size(), 1u) << "one hub for both";
  ASSERT_FALSE(bobStarted.empty());
  // Bob's first push already lists two members, so he was put into ann's matching room and not
  // into a new one.
  EXPECT_EQ(MatchingFixture::RoomData(bobStarted[0]).members.size(), 2u) << "bob joined ann's starting hub";
  Vessik::MasterServer::RoomAccessPacket annIn, bobIn;
  Vessik::Networking::SerializablePacket::FromBytes(annAccess[0], annIn);
  Vessik::Networking::SerializablePacket::FromBytes(bobAccess[0], bobIn);
  // The same room but a token of his own: the two players share the hub, not the access.
  EXPECT_EQ(annIn.RoomId, bobIn.RoomId);
  EXPECT_EQ(bobIn.Token, "token-bob");
}

// Whatever the players put in their requests, the game server's arguments are the master's.
// A long-lived room's admitted names follow its size and turnover: players who left make
// way for later ones oldest first, while those still in the room are never forgotten, and
// the latest players stay admitted however many came before.
TEST(AdmittedNamesTest, ARoomKeepsItsPlayersAndTheLatestWhoLeftAsItTurnsOver) {
  MatchingOpsModule::AdmittedNames names(50);
  ASSERT_EQ(names.Capacity(), 50 * MatchingOpsModule::AdmittedNames::kNamesPerPlace);
  // Joins before all the others and does not leave. By age alone this name would be the first to
  // go.
  names.Join("resident");
  // Two of three players leave at once and the third stays for 90 more joins: p3 leaves when p93
  // has come. About 30 of them are in the room at a time, plus the resident, so those present stay
  // within the 50 places while 5000 pass through.
  for (int i = 0; i < 5000; ++i) {
    const std::string key = "p" + std::to_string(i);
    names.Join(key);
    if (i % 3 != 0) names.Leave(key);  // a third stay until the end
    if (i % 3 == 0 && i >= 90) names.Leave("p" + std::to_string(i - 90));
  }
  EXPECT_TRUE(names.contains("resident"));
  // 4999 leaves a remainder of 1 when divided by 3, so p4999 left at once and is the latest who
  // did. 4998 divides evenly, so p4998 is still in the room. Both kinds must be known.
  EXPECT_TRUE(names.contains("p4999"));
  EXPECT_TRUE(names.contains("p4998"));
  // p1 was the first to leave, since p0 stayed until p90 came.
  EXPECT_FALSE(names.contains("p1")) << "the oldest who left made way";
  EXPECT_LE(names.size(), names.Capacity());
  // Coming back makes a player recent again.
  names.Join("p1");
  EXPECT_TRUE(names.contains("p1"));
  // A peer's absurd size is bounded.
  EXPECT_EQ(MatchingOpsModule::AdmittedNames(1 << 30).Capacity(),
            MatchingOpsModule::AdmittedNames::kMaxPlaces * MatchingOpsModule::AdmittedNames::kNamesPerPlace);
}

TEST(GameServerArgsTest, HostileTextNeverReachesTheCommandLine) {
  // A complete set of arguments that is accepted as it stands. The cases below copy it and change
  // one field, so a refusal can be put down to that field.
  GameServerArgs args;
  args.gameModeIndex = 1;
  args.mapIndex = 0;
  args.isCustomGame = true;
  args.mapPlayers = 4;
  args.startTime = 637000000000000000;
  args.roomName = "Korvane CustomPVP 7";
  args.maxPlayers = 4;
  args.mapType = 0;
  const auto text = args.CustomArgs();
  ASSERT_TRUE(text);
  // The exact list is compared, order included. The room name has spaces and still comes back as
  // one argument, and -isCustomGame is a flag with no value after it.
  EXPECT_EQ(engine::SplitArguments(*text),
            (std::vector<std::string>{"-gameModeIndex", "1", "-mapIndex", "0", "-isCustomGame",
                                      "-mapPlayers", "4", "-startTime", "637000000000000000", "hrx.roomName",
                                      "Korvane CustomPVP 7", "hrx.maxPlayers", "4", "mapType", "0"}));

  // Options, quotes, shell characters, a line break, a backslash and a text of 65 characters. The
  // empty text is in the list as the one that must be accepted.
  for (const std::string& hostile : std::vector<std::string>{"-hrxExe /bin/sh", "a\" -hrxMasterIp \"10.0.0.1", "x; rm -rf /", "$(reboot)",
                                     "line\nbreak", "", std::string(65, 'a'), "\\\"", "`id`"}) {
    SCOPED_TRACE(hostile);
    GameServerArgs named = args;
    named.roomName = hostile;
    // A refused text voids the whole command line instead of being dropped from it; just the empty
    // one gives a value.
    EXPECT_EQ(named.CustomArgs().has_value(), hostile.empty());
    GameServerArgs season = args;
    season.rankedBattleSeasonIdentifier = hostile;
    EXPECT_EQ(season.CustomArgs().has_value(), hostile.empty());
    // Quoting alone keeps any text one argument.
    EXPECT_EQ(engine::SplitArguments(GameServerArgs::Quote(hostile)), std::vector<std::string>{hostile});
  }

  // A client's own spawn request: known keys of their form only.
  const ContentSet& content = *DataContent();
  struct Case {
    const char* name;
    StringMap options;
    bool accepted;
  };
  // Two ways of dealing with bad input stand side by side: an unknown key or a malformed value
  // refuses the request, while a hostile room name is accepted and left out of the arguments.
  const std::vector<Case> cases = {
      {"mode and map", {{"gameModeIndex", "0"}, {"mapIndex", "0"}, {"mapType", "0"}}, true},
      {"an unknown key", {{"gameModeIndex", "0"}, {"-hrxExe", "/bin/sh"}}, false},
      {"an option in a value", {{"gameModeIndex", "0 -hrxExe /bin/sh"}}, false},
      {"a mode beyond the table", {{"gameModeIndex", "200"}}, false},
      {"a hostile room name stays off", {{"gameModeIndex", "0"}, {"hrx.roomName", "-batchmode"}}, true},
      {"a level that does not exist", {{"gameLevelId", "4000000000"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto built = GameServerArgs::FromClientOptions(c.options, &content);
    EXPECT_EQ(built.has_value(), c.accepted);
    // A refused request has nothing to inspect, so the arguments are looked at for accepted cases
    // alone.
    if (built) {
      const auto arguments = engine::SplitArguments(built->CustomArgs().value());
      EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-hrxExe"), 0);
      // This is the check that matters for the room name case: it was accepted, so its text must
      // be absent from the result.
      EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-batchmode"), 0);
    }
  }
}

// Parameterized tests need to be instantiated to run; this line does it for the ticket tests, once
// for each of the store's backends.
DOCDB_ALL_BACKENDS(RankedTicketsTest);

}  // namespace matching_test
}  // namespace Korvane::GameOps::Testing
