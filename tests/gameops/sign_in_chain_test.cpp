// The sign-in chain and the player record's lifecycle through the master's handlers.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/world.h"
#include "playerdata/battle_data.h"
#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/observable_scalars.h"
#include "masterserver/modules/profiles/profiles_module.h"
#include "masterserver/modules/testing/wire_ints.h"

namespace Korvane::GameOps::Testing {
namespace {

using Vessik::Networking::ResponseStatus;
using namespace std::chrono_literals;
namespace Op = KorvaneOpCode;

// The expectation is not fatal: after a failed parse the caller still gets whatever was read, so
// the checks that follow may fail as well. The message here marks the first cause.
PlayerData RecordOf(const Answer& answer) {
  PlayerData record;
  EXPECT_TRUE(record.Deserialize(answer.data)) << "the answer holds no whole record";
  return record;
}

// Reads a list that opens with its own count, then that many packed values. The count sizes the
// vector and the loop fills it in place. Both a list cut short and bytes left over after it fail
// the calling test.
std::vector<std::uint32_t> PackedList(const Bytes& bytes) {
  engine::NetworkReader reader(bytes);
  std::vector<std::uint32_t> values(reader.ReadPackedUInt32());
  for (auto& value : values) value = reader.ReadPackedUInt32();
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.Remaining(), 0);
  return values;
}

class SignInChainTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, and this member with it, which is why
  // the tests can keep signing in an "ann" as a new player.
  GameOpsFixture game;
};

// Walks through the requests in turn: the record, the missions, the pass, the open stages and the
// ranked season. Each status is asserted before its body is parsed, so that an error's text is not
// read as data.
TEST_F(SignInChainTest, ANewGuestCompletesTheChain) {
  Client& ann = game.SignedIn("ann");

  const Answer data = game.Ask(ann, Op::GetPlayerData, TextBytes("ann"));
  ASSERT_EQ(data.status, ResponseStatus::Success) << data.Text();
  const PlayerData record = RecordOf(data);
  EXPECT_GT(record.UserId, 0);
  EXPECT_EQ(record.Username, "ann");
  EXPECT_EQ(record.CharacterType, CharacterType::None);  // character creation opens
  EXPECT_EQ(record.LevelingData->level, 1U);
  // Compared with the loaded content and not with a literal, so a change to the content's stamina
  // limit leaves the test valid.
  EXPECT_EQ(record.RestData->stamina, DataContent()->restSettings.maxOfflineStamina);
  std::vector<std::uint32_t> owned;
  for (const auto& item : record.InventoryData->items) owned.push_back(item.itemID);
  // The ids are gathered in the inventory's order, so this holds the order of the default items as
  // well as the set. The next check keeps two empty lists from passing as a match.
  EXPECT_EQ(owned, game.core->Defaults().defaultItems);
  EXPECT_FALSE(owned.empty());

  const Answer missions = game.Ask(ann, Op::GetPlayerMissionStates, TextBytes("ann"));
  ASSERT_EQ(missions.status, ResponseStatus::Success);
  EXPECT_EQ(missions.data, (Bytes{0x01, 0x05})) << "the mission a new player is handed, with no conditions";

  const Answer pass = game.Ask(ann, Op::GetPlayerBattlePassSeasonData, TextBytes("ann"));
  ASSERT_EQ(pass.status, ResponseStatus::Success);
  PlayerBattlePassSeasonData season;
  engine::NetworkReader passReader(pass.data);
  season.Deserialize(passReader);
  EXPECT_FALSE(passReader.Failed());
  EXPECT_EQ(season.Username, "ann");
  EXPECT_EQ(season.LevelingData.level, 1U);
  EXPECT_EQ(season.BattlePasses.size(), DataContent()->battleSettings.currentBattlePassSeason->battlePasses.size());

  const Answer stages = game.Ask(ann, Op::GetAvailableStages);
  ASSERT_EQ(stages.status, ResponseStatus::Success);
  EXPECT_EQ(PackedList(stages.data), (std::vector<std::uint32_t>{1}));

  const Answer ranked = game.Ask(ann, Op::GetRankedBattleSeasonData);
  ASSERT_EQ(ranked.status, ResponseStatus::Success);
  // The reads below follow the answer's layout and all advance one reader: the season info, its
  // end in ticks, then a packed number. Swapping two of them would misread everything after, and
  // the check on the remaining bytes catches anything extra.
  engine::NetworkReader reader(ranked.data);
  const auto current = RankedBattleSeasonInfo::Deserialize(reader);
  const std::int64_t endTicks = reader.ReadInt64();
  EXPECT_EQ(reader.ReadPackedUInt32(), 0U);  // no run finalized yet
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.Remaining(), 0);
  const RankedBattleSeason& content = *DataContent()->battleSettings.currentRankedBattleSeason.get();
  EXPECT_EQ(current.seasonItemID, content.id);
  // The expected identifier is worked out from the season number in the answer, so the test does
  // not depend on which run is current on the day it is run.
  EXPECT_EQ(current.seasonIdentifier, content.GetSeasonIdentifier(current.seasonNumber));
  EXPECT_GT(TimeOfTicks(endTicks), std::chrono::system_clock::now());
}

TEST_F(SignInChainTest, TheRecordIsMadeOnceAndEachAccountGetsItsOwnUserId) {
  Client& ann = game.SignedIn("ann");
  const std::int32_t first = game.Stored("ann").UserId;
  game.SignOut(ann);
  game.SignedInAgain(ann);
  EXPECT_EQ(game.Stored("ann").UserId, first);
  // Counts the rows as well as comparing the id: a second record made at the second sign-in would
  // show here even if the lookup above still returned the first one.
  EXPECT_EQ(game.database->GetCollection("playerData").Find({{"UsernameKey", "ann"}}).size(), 1U);
  game.SignedIn("bob");
  EXPECT_NE(game.Stored("bob").UserId, first);
}

// A sign-in is acknowledged only once the record it opens is stored: one whose record cannot
// be made fails, and the player is not left signed in to nothing.
TEST_F(SignInChainTest, AFirstSignInIsAcknowledgedOnlyWithItsRecordStored) {
  // Registering and signing in are separate steps here because the test needs the sign-in's own
  // answer, for success and for refusal.
  Client& ann = game.master.Registered("ann");
  const Answer first = game.master.LogInAnswer(ann);
  ASSERT_EQ(first.status, ResponseStatus::Success) << first.Text();
  // Read straight after the answer, with no wait: waiting here would hide a record that was stored
  // only after the acknowledgement.
  EXPECT_TRUE(game.core->Store().Find("ann")) << "acknowledged before the record was stored";

  // The next user id is taken by a record of nobody's: bob's record cannot be made.
  const std::int32_t next = game.Stored("ann").UserId + 1;
  // This relies on user ids going up by one: if ann has n, the row holds n + 1, the id bob would
  // get. If ids were handed out differently, bob's sign-in would succeed and the checks below
  // would fail.
  game.database->GetCollection("playerData").Insert({{"UsernameKey", "squatter"}, {"UserId", next}, {"Version", 0}});
  Client& bob = game.master.Registered("bob");
  const Answer refused = game.master.LogInAnswer(bob);
  EXPECT_EQ(refused.status, ResponseStatus::Error);
  EXPECT_EQ(refused.Text(), "ISE");
  EXPECT_FALSE(game.core->Store().Find("bob"));
  // Polled and not checked at once, since the refusal may reach the client before the master has
  // finished dropping the user.
  game.master.AwaitOutside([&] { return !game.core->IsSignedIn("bob"); });
}

// One user key, the case fold: pushes reach a player however its name is spelled.
TEST_F(SignInChainTest, PushesFindThePlayerWhateverTheCaseOfItsName) {
  Client& ann = game.SignedIn("Ann");
  // Taken by reference and before anything is pushed: the list fills as messages arrive, and the
  // wait below watches it grow.
  auto& pushes = game.Pushes(ann, Op::ClientRefreshPlayerData);
  EXPECT_TRUE(game.core->OnlineUsers().contains("ann"));
  // The strands ask while the main thread steps other worlds (a test's phones, say): the
  // answer must not depend on which world is current then.
  {
    engine::World phone;
    engine::World::Scope stepping(phone);
    bool seenElsewhere = false;
    // Joined before the flag is read, so a plain bool is enough. The question is asked on a thread
    // of its own while this one has the phone's world as its current world.
    std::thread([&] { seenElsewhere = game.core->IsSignedIn("ANN"); }).join();
    EXPECT_TRUE(seenElsewhere);
  }
  game.core->PushToUser("aNN", Op::ClientRefreshPlayerData, Bytes{0});
  game.master.AwaitOutside([&] { return !pushes.empty(); });
  ASSERT_EQ(pushes.size(), 1U);
  game.SignOut(ann);
  // Checked without a wait, so it relies on SignOut returning only once the master no longer
  // counts the user as online.
  EXPECT_TRUE(game.core->OnlineUsers().empty());
}

TEST_F(SignInChainTest, OfflineStaminaReturnsAtTheNextSignIn) {
  Client& ann = game.SignedIn("ann");
  // The sign-out must come before the edit below: it stamps the offline time itself, as the end of
  // this test shows, and would overwrite the time set twenty minutes back.
  game.SignOut(ann);
  // Ten stamina, twenty minutes offline: at 0.5 a minute ten come back.
  game.core->Store().Update("ann", [](PlayerData& record) {
    record.RestData->stamina = 10;
    record.RestData->lastOfflineUtcTime = std::chrono::system_clock::now() - 20min;
    return RecordChange{RestPart, false};
  });
  Client& again = game.SignedInAgain(ann);
  const PlayerData record = RecordOf(game.Ask(again, Op::GetPlayerData, TextBytes("ann")));
  // 10 + 20 × 0.5 = 20. The exact value holds although the test takes some time itself, because
  // one more point needs two more minutes.
  EXPECT_EQ(record.RestData->stamina, 20);
  game.SignOut(again);
  // The one-minute window tells a fresh stamp from the one written above, which is at least twenty
  // minutes old by now.
  EXPECT_GT(game.Stored("ann").RestData->lastOfflineUtcTime, std::chrono::system_clock::now() - 1min);
}

TEST_F(SignInChainTest, TheCharacterIsSetOncePerAccount) {
  Client& ann = game.SignedIn("ann");
  Vessik::Networking::IPeer* peer = game.master.MasterPeer(ann);
  ASSERT_NE(peer, nullptr);
  // The sign-in can be over before the profile is attached to the peer, and the last check of this
  // test reads the character type from that profile.
  game.master.AwaitOutside([&] { return peer->HasExtension<Vessik::MasterServer::ProfileExtension>(); });
  // The body is two 32-bit integers, the type and then the country, eight bytes in all. That is
  // why seven bytes are refused as malformed before any value is looked at.
  const auto body = [](std::int32_t type, std::int32_t country) {
    Bytes bytes = Vessik::MasterServer::Testing::Int32Bytes(type);
    const Bytes second = Vessik::MasterServer::Testing::Int32Bytes(country);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes body;
    ResponseStatus status;
    std::string text;
  };
  // The order matters, as all cases act on one account. The refused ones must leave the character
  // unset, or the valid one would get "IO"; the last case is itself valid and fails only because
  // the one before it succeeded.
  const Case cases[] = {
      {"seven bytes", Bytes(7, 0), ResponseStatus::Invalid, "IM"},
      {"type 0", body(0, 1), ResponseStatus::Failed, "IR"},
      {"type past the last", body(5, 1), ResponseStatus::Failed, "IR"},
      {"country past the last", body(1, 193), ResponseStatus::Failed, "IR"},
      {"negative country", body(1, -1), ResponseStatus::Failed, "IR"},
      {"female from Ukraine", body(2, 16), ResponseStatus::Success, ""},
      {"a second time", body(1, 1), ResponseStatus::Failed, "IO"},
  };
  for (const Case& c : cases) {
    const Answer answer = game.Ask(ann, Op::SetCharacterInfo, c.body);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.Text(), c.text) << c.name;
  }
  const PlayerData record = game.Stored("ann");
  EXPECT_EQ(record.CharacterType, CharacterType::Female);
  EXPECT_EQ(static_cast<int>(record.Country), 16);
  // The profile's copy follows.
  const auto profile = peer->GetExtension<Vessik::MasterServer::ProfileExtension>()->Profile();
  EXPECT_EQ(profile->GetProperty<Vessik::MasterServer::ObservableInt>(KorvanePlayerProfileKey::characterType)->Value(), 2);
}

// Every name-bearing read answers a client only about itself, and every body is checked
// before anything is queued.
TEST_F(SignInChainTest, RefusalsPerOperation) {
  Client& ann = game.SignedIn("ann");
  // Bob is signed in so that his record exists: the refusals for his name then come from who is
  // asking and not from a missing record.
  game.SignedIn("bob");
  Client& stranger = game.master.Connect();
  struct Case {
    const char* name;
    Client* from;
    std::int16_t code;
    Bytes body;
    ResponseStatus status;
    std::string text;
  };
  // The too-long name has 17 letters. In the bytes that are not UTF-8, 0xC3 opens a two-byte
  // sequence and 0x28 cannot continue it. The stranger is connected but not signed in, and so gets
  // a different text from a signed-in player asking about somebody else.
  const Case cases[] = {
      {"5002 another's record", &ann, Op::GetPlayerData, TextBytes("bob"), ResponseStatus::Unauthorized, "NP"},
      {"5002 no name", &ann, Op::GetPlayerData, {}, ResponseStatus::Invalid, "IM"},
      {"5002 a name too long", &ann, Op::GetPlayerData, TextBytes("abcdefghijklmnopq"), ResponseStatus::Invalid, "IM"},
      {"5002 not UTF-8", &ann, Op::GetPlayerData, Bytes{0xC3, 0x28}, ResponseStatus::Invalid, "IM"},
      {"5002 not signed in", &stranger, Op::GetPlayerData, TextBytes("ann"), ResponseStatus::Unauthorized, "YMSF"},
      {"5100 another's states", &ann, Op::GetPlayerMissionStates, TextBytes("bob"), ResponseStatus::Unauthorized, "NP"},
      {"5700 another's battle level", &ann, Op::GetPlayerBattleData, TextBytes("bob"), ResponseStatus::Unauthorized,
       "NP"},
      {"5704 another's pass", &ann, Op::GetPlayerBattlePassSeasonData, TextBytes("bob"), ResponseStatus::Unauthorized,
       "NP"},
      {"5029 from a client", &ann, Op::GetRandomPlayerData, Vessik::MasterServer::Testing::Int32Bytes(1),
       ResponseStatus::Unauthorized, "NP"},
      {"5601 with a body", &ann, Op::GetAvailableStages, Bytes{1}, ResponseStatus::Invalid, "IM"},
      {"5604 a short body", &ann, Op::CompleteTutorialStageByClient, Bytes{0, 1}, ResponseStatus::Invalid, "IM"},
      {"5604 a stage that is no tutorial", &ann, Op::CompleteTutorialStageByClient,
       Vessik::MasterServer::Testing::Int32Bytes(10), ResponseStatus::Failed, "IR"},
      {"5604 a tutorial not yet open", &ann, Op::CompleteTutorialStageByClient,
       Vessik::MasterServer::Testing::Int32Bytes(2), ResponseStatus::Failed, "IR"},
      {"5604 an unknown stage", &ann, Op::CompleteTutorialStageByClient,
       Vessik::MasterServer::Testing::Int32Bytes(-1), ResponseStatus::Failed, "IR"},
      {"5803 with a body", &ann, Op::GetRankedBattleSeasonData, Bytes{0}, ResponseStatus::Invalid, "IM"},
      {"6016 no name", &ann, Op::GetPlayerClanData, {}, ResponseStatus::Invalid, "IM"},
      {"6016 not signed in", &stranger, Op::GetPlayerClanData, TextBytes("ann"), ResponseStatus::Unauthorized, "YMSF"},
  };
  // Ann sends 15 of these in a row, within the burst of 30 seen in the rate test below. Many more
  // cases from her could start to be refused for their rate instead.
  for (const Case& c : cases) {
    const Answer answer = game.Ask(*c.from, c.code, c.body);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.Text(), c.text) << c.name;
  }
  // A client may ask about anybody's clan, since membership is public: nobody is in one yet.
  const Answer clan = game.Ask(ann, Op::GetPlayerClanData, TextBytes("bob"));
  EXPECT_EQ(clan.status, ResponseStatus::Success);
  // No clan is a success with an empty body, which a client has to tell apart from a refusal.
  EXPECT_TRUE(clan.data.empty());
}

TEST_F(SignInChainTest, TutorialStagesOpenTheNextAndPushTheList) {
  Client& ann = game.SignedIn("ann");
  auto& pushes = game.Pushes(ann, Op::ClientRefreshAvailableStages);
  ASSERT_EQ(game.Ask(ann, Op::CompleteTutorialStageByClient, Vessik::MasterServer::Testing::Int32Bytes(1)).status,
            ResponseStatus::Success);
  game.master.AwaitOutside([&] { return !pushes.empty(); });
  ASSERT_EQ(pushes.size(), 1U);
  // The training opens the next tutorial and the hub characters' first meetings.
  EXPECT_EQ(PackedList(pushes[0]), (std::vector<std::uint32_t>{2, 3, 4, 5}));
  // Done once, a one-time tutorial is gone from the list and cannot be done again.
  EXPECT_EQ(game.Ask(ann, Op::CompleteTutorialStageByClient, Vessik::MasterServer::Testing::Int32Bytes(1)).Text(),
            "IR");
  // Stage 2 is refused to a new player in the test above, and is accepted here because stage 1 is
  // done. Completing it takes 2 out of {2, 3, 4, 5} and opens 10.
  ASSERT_EQ(game.Ask(ann, Op::CompleteTutorialStageByClient, Vessik::MasterServer::Testing::Int32Bytes(2)).status,
            ResponseStatus::Success);
  EXPECT_EQ(PackedList(game.Ask(ann, Op::GetAvailableStages).data), (std::vector<std::uint32_t>{3, 4, 5, 10}));
}

TEST_F(SignInChainTest, ReportsAreStoredWithinTheirBoundsAndOneAtATime) {
  Client& ann = game.SignedIn("ann");
  // Writes the four strings in the order the handler reads them. Only the title and the content
  // vary, since their lengths are what the cases below try.
  const auto report = [](const std::string& title, const std::string& content) {
    engine::NetworkWriter writer;
    writer.Write(std::string("Bug"));
    writer.Write(std::string("ann@example.com"));
    writer.Write(title);
    writer.Write(content);
    return writer.ToArray();
  };
  // One character past each bound, 101 and 2001; the accepted report further down sits exactly on
  // both, at 100 and 2000.
  EXPECT_EQ(game.Ask(ann, Op::Report, report(std::string(101, 't'), "x")).Text(), "IM");
  EXPECT_EQ(game.Ask(ann, Op::Report, report("t", std::string(2001, 'c'))).Text(), "IM");
  Bytes trailing = report("t", "c");
  trailing.push_back(0);
  EXPECT_EQ(game.Ask(ann, Op::Report, trailing).Text(), "IM");
  // The refused reports leave no row, and they do not count as a recent report either: the valid
  // one right after them is accepted.
  EXPECT_TRUE(game.database->GetCollection("reports").Find({{"Reporter", "ann"}}).empty());

  EXPECT_EQ(game.Ask(ann, Op::Report, report(std::string(100, 't'), std::string(2000, 'c'))).status,
            ResponseStatus::Success);
  // The text differs from the first report's, so the refusal is about sending again too soon and
  // not about a repeated report.
  const Answer again = game.Ask(ann, Op::Report, report("again", "soon"));
  EXPECT_EQ(again.status, ResponseStatus::Failed);
  EXPECT_EQ(again.Text(), "PTAL");
  const auto stored = game.database->GetCollection("reports").Find({{"Reporter", "ann"}});
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored[0]["Content"], std::string(2000, 'c'));
  EXPECT_TRUE(stored[0]["Time"].is_number_integer());
}

TEST_F(SignInChainTest, ASenderOverItsRateGetsPleaseTryAgainLater) {
  // The clock stands still, so the burst is all there is.
  game.core->Realtime = [] { return 100.0; };
  Client& ann = game.SignedIn("ann");
  int answered = 0, refused = 0, succeeded = 0;
  for (int i = 0; i < 40; ++i) {
    ann.socket->SendMessage(Op::GetAvailableStages, Bytes{},
                            [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr& m) {
                              ++answered;
                              if (status == ResponseStatus::Success) ++succeeded;
                              if (status == ResponseStatus::Failed && m && m->AsString() == "PTAL") ++refused;
                            });
  }
  // The callbacks hold references to the counters on this stack, so the test waits for all 40
  // answers, refused ones included, before it reads them or returns.
  game.master.AwaitOutside([&] { return answered == 40; });
  EXPECT_EQ(succeeded, 30);
  EXPECT_EQ(refused, 10);
}

TEST_F(SignInChainTest, ATransferredAccountIsRefusedAllButItsRecord) {
  Client& first = game.SignedIn("dave");
  game.SignOut(first);
  // Written straight to the stored document while dave is signed out. The sign-in after it still
  // works, and so does reading his own record; the refusal shows on the next kind of request.
  game.database->GetCollection("playerData")
      .FindAndModify({{"UsernameKey", "dave"}}, {.set = {{"Transferred", true}}});
  Client& dave = game.SignedInAgain(first);
  EXPECT_EQ(game.Ask(dave, Op::GetPlayerData, TextBytes("dave")).status, ResponseStatus::Success);
  const Answer refused = game.Ask(dave, Op::GetAvailableStages);
  EXPECT_EQ(refused.status, ResponseStatus::Failed);
  EXPECT_EQ(refused.Text(), "AccountIsTransferred");
}

// A handler's pushes leave after its answer, carrying what the committed record holds.
TEST_F(SignInChainTest, PushesFollowTheAnswerWithTheCommittedParts) {
  constexpr std::int16_t kGrant = 5999;
  // Registers a handler for this test only. The outer function takes the call and returns the work
  // to run; the inner one changes the record and builds the reply. The push is made from the
  // record that Update returns, so it carries the stored values.
  game.core->Handle(kGrant, GameOpsModule::Sender::Self, [this](GameOpsModule::Call&) {
    return std::optional<GameOpsModule::Work>([this](const GameOpsModule::Call& call) {
      const auto stored = game.core->Store().Update(call.username, [](PlayerData& record) {
        record.CurrencyData->Coin += 250;
        return RecordChange{CurrencyPart, false};
      });
      GameOpsModule::Reply reply = GameOpsModule::Reply::Ok();
      reply.pushes.push_back(GameOpsModule::PlayerDataPush(call.username, stored->record, CurrencyPart));
      return reply;
    });
  });
  Client& ann = game.SignedIn("ann");
  auto& pushes = game.Pushes(ann, Op::ClientRefreshPlayerData);
  bool answeredFirst = false;
  bool answered = false;
  ann.socket->SendMessage(kGrant, Bytes{}, [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr&) {
    answered = status == ResponseStatus::Success;
    // The order can be seen only at this moment: once the wait below is over, both the answer and
    // the push have arrived.
    answeredFirst = pushes.empty();
  });
  game.master.AwaitOutside([&] { return answered && !pushes.empty(); });
  EXPECT_TRUE(answeredFirst);
  // The 250 coins show as 0xF1, 0x0A: a packed value above 240 and below 2288 takes two bytes, and
  // here 250 - 240 = 10 goes in the second.
  EXPECT_EQ(pushes[0], (Bytes{0x04, 0x00, 0xF1, 0x0A, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
