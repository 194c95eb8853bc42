// The direct ways into rooms against the real master's game operations: random joins alone
// and with the team (5020, 5021), the count of rooms with free places (5026), a listed room
// by its identifier, what a random join in flight holds back, and who may join or create.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/session_fixture.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/stand_ins.h"
#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_bit_converter.h"
#include "masterserver/net/serialization_extensions.h"
#include "playerdata/korvane_op_code.h"

namespace Korvane::Testing {
namespace sessionroomstest {

using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
using KGM = KorvaneGameManager;

struct JoinHeard {
  int succeeded = 0;
  int notFound = 0;
  std::vector<std::string> failures;
  int total() const { return succeeded + notFound + static_cast<int>(failures.size()); }
};

class SessionRoomsTest : public ::testing::Test {
 protected:
  ClientWorld& SignedIn(const std::string& name) {
    ClientWorld& client = f.NewClient();
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    return client;
  }
  static bool RandomJoin(bool withTeam, JoinHeard& heard, bool withNotFound = true) {
    auto succeeded = [&heard](const Vessik::MasterServer::RoomAccessPacket&) { ++heard.succeeded; };
    std::function<void()> notFound;
    if (withNotFound) notFound = [&heard] { ++heard.notFound; };
    auto failed = [&heard](const std::string& text) { heard.failures.push_back(text); };
    auto filters = [](StringMap& f) {
      f["mapType"] = "9";
      f["mapIndex"] = "3";
    };
    return withTeam ? KGM::JoinRandomGameWithTeam(0, 1, succeeded, notFound, failed, filters)
                    : KGM::JoinRandomGame(0, 1, succeeded, notFound, failed, filters);
  }

  SessionFixture f;
};

// No public room is open: the master answers NotHandled to either form; while the join waits,
// no creation, no join by identifier and no second random join starts.
TEST_F(SessionRoomsTest, ARandomJoinWithoutARoomIsNotFoundAndHoldsBackCreationsWhileItWaits) {
  ClientWorld& ann = SignedIn("Ann");
  for (const bool withTeam : {false, true}) {
    SCOPED_TRACE(withTeam ? "with the team" : "alone");
    JoinHeard heard;
    ann.Do([&] {
      ASSERT_TRUE(RandomJoin(withTeam, heard));
      EXPECT_TRUE(KGM::state().joiningRandomRoom);
      EXPECT_FALSE(RandomJoin(withTeam, heard)) << "one random join at a time";
      EXPECT_EQ(KGM::CreateSafeZone(), nullptr);
      EXPECT_EQ(KGM::CreateGameWithTeam([](StringMap&) {}), nullptr);
      EXPECT_EQ(KGM::CreateRandomPVPGame(1), nullptr);
      EXPECT_EQ(KGM::CreatePVEGameWithTeam(10), nullptr);
      EXPECT_EQ(KGM::CreateGame("mine", 1, 1, 8), nullptr);
      EXPECT_FALSE(KGM::JoinGame(1, "", {}, {}));
    });
    ASSERT_TRUE(f.Pump([&] { return heard.total() > 0; }));
    EXPECT_EQ(heard.notFound, 1);
    EXPECT_EQ(heard.total(), 1);
    EXPECT_FALSE(ann.Get([] { return KGM::state().joiningRandomRoom; }));
  }
  // Without a not-found callback nothing is called, and the flag is cleared all the same.
  JoinHeard quiet;
  ann.Do([&] { ASSERT_TRUE(RandomJoin(false, quiet, false)); });
  ASSERT_TRUE(f.Pump([&] { return !ann.Get([] { return KGM::state().joiningRandomRoom; }); }));
  EXPECT_EQ(quiet.total(), 0);

  // Once the join is answered a creation starts, and while it runs no random join does; a
  // second creation gets the running one's controller. This master has no spawner, so the
  // creation fails.
  std::shared_ptr<QeHrx::IRoomCreationController> creation;
  ann.Do([&] {
    creation = KGM::CreateRandomPVPGameWithTeam(1);
    ASSERT_NE(creation, nullptr);
    EXPECT_EQ(KGM::CreateSafeZone(), creation);
    EXPECT_FALSE(RandomJoin(false, quiet));
  });
  ASSERT_TRUE(f.Pump([&] { return static_cast<int>(creation->roomCreationStatus()) < 0; }));
  EXPECT_EQ(quiet.total(), 0);
}

// The arguments' map type and mode override what the filter callback set; its other
// entries go as they are.
TEST_F(SessionRoomsTest, ARandomJoinsFiltersTakeTheArgumentsOverTheCallbacks) {
  std::vector<StringMap> sent;
  for (const std::int16_t code : {KorvaneOpCode::JoinRandomRoom, KorvaneOpCode::JoinRandomRoomWithTeam}) {
    f.ReplaceHandler(code, [&sent](const IncommingMessagePtr& message) {
      Vessik::Networking::EndianBinaryReader reader(Vessik::Networking::EndianBitConverter::Big, message->AsBytes());
      sent.push_back(Vessik::Networking::SerializationExtensions::ReadDictionary(reader));
      message->Respond(std::string_view("Nope"), ResponseStatus::Failed);
    });
  }
  ClientWorld& ann = SignedIn("Ann");
  JoinHeard heard;
  ann.Do([&] { ASSERT_TRUE(RandomJoin(false, heard)); });
  ASSERT_TRUE(f.Pump([&] { return heard.total() == 1; }));
  ann.Do([&] { ASSERT_TRUE(RandomJoin(true, heard)); });
  ASSERT_TRUE(f.Pump([&] { return heard.total() == 2; }));
  const StringMap expected{{"mapType", "0"}, {"gameModeIndex", "1"}, {"mapIndex", "3"}};
  EXPECT_EQ(sent, (std::vector<StringMap>{expected, expected}));
  EXPECT_EQ(heard.failures, (std::vector<std::string>{"Nope", "Nope"})) << "a failure's text, translated";
}

TEST_F(SessionRoomsTest, WithoutAConnectionARandomJoinFailsAndTheRoomCountIsZero) {
  ClientWorld& bob = f.NewClient();
  JoinHeard heard;
  std::optional<std::int32_t> count;
  bob.Do([&] {
    EXPECT_FALSE(RandomJoin(false, heard));
    KGM::GetConcurrentRoomCount(0, 2, [&count](std::int32_t n) { count = n; });
  });
  EXPECT_EQ(heard.failures, std::vector<std::string>{"Not connected"});
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(bob.Get([] { return KGM::state().joiningRandomRoom; }));
}

TEST_F(SessionRoomsTest, TheRoomCountAndAJoinByIdentifierAskTheRealMaster) {
  ClientWorld& ann = SignedIn("Ann");
  std::optional<std::int32_t> count;
  ann.Do([&] { KGM::GetConcurrentRoomCount(0, 40000, [&count](std::int32_t n) { count = n; }); });
  ASSERT_TRUE(f.Pump([&] { return count.has_value(); }));
  EXPECT_EQ(count, 0) << "no room has free places";

  std::vector<std::string> failures;
  int joined = 0;
  ann.Do([&] {
    EXPECT_TRUE(KGM::JoinGame(
        4242, "secret", [&joined](const Vessik::MasterServer::RoomAccessPacket&) { ++joined; },
        [&failures](const std::string& text) { failures.push_back(text); }));
  });
  ASSERT_TRUE(f.Pump([&] { return !failures.empty(); }));
  EXPECT_EQ(joined, 0);
  EXPECT_FALSE(failures.front().empty()) << "the master's refusal of a room it does not hold";
}

// Only the team's leader, the first member, may join or create; without a team anyone may.
TEST_F(SessionRoomsTest, OnlyTheTeamsLeaderHasTheAuthorityToJoinOrCreate) {
  ClientWorld& ann = SignedIn("Ann");
  ann.Do([] {
    EXPECT_TRUE(KGM::HasAuthorityToJoinOrCreateGame());
    auto& listener = NetworkEventListener::instance();
    listener.OnRefreshTeamInfo(TeamStatus::InTeam, 7, {{"Bob", true}, {"Ann", false}}, {});
    EXPECT_FALSE(KGM::HasAuthorityToJoinOrCreateGame());
    listener.OnRefreshTeamInfo(TeamStatus::TeamLeader, 7, {{"Ann", true}, {"Bob", false}}, {});
    EXPECT_TRUE(KGM::HasAuthorityToJoinOrCreateGame());
    listener.OnRefreshTeamInfo(TeamStatus::NotInTeam, 0, {}, {});
    EXPECT_TRUE(KGM::HasAuthorityToJoinOrCreateGame());
  });
}

// With a spawner the team's creation runs to its room: the spawn is asked of the spawner, its
// game server finishes it, and the team's access (5023) lets the leader in and hands the
// teammate its own access.
TEST(SessionRoomCreationTest, ATeamsCreatedGameIsEnteredThroughTheTeamsAccess) {
  SessionFixture f([](engine::GameObject& object) {
    object.AddComponent<Vessik::MasterServer::SpawnersModule>();
    object.AddComponent<Vessik::MasterServer::RoomsModule>();
  });
  namespace msTesting = Vessik::MasterServer::Testing;
  std::vector<Vessik::MasterServer::SpawnRequestPacket> spawns;
  std::vector<Vessik::MasterServer::RoomAccessProvideCheckPacket> checks;
  msTesting::StandInSpawner(f.master(), spawns);
  const auto signedIn = [&f](const std::string& name) -> ClientWorld& {
    ClientWorld& client = f.NewClient();
    EXPECT_TRUE(f.Connect(client));
    EXPECT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, name)).hadAccount);
    return client;
  };
  ClientWorld& ann = signedIn("Ann");
  ClientWorld& bob = signedIn("Bob");
  std::optional<bool> invited;
  std::optional<bool> accepted;
  ann.Do([&] { KGM::SendTeamMemberInvitation("Bob", [&](bool ok, const OptionalText&) { invited = ok; }); });
  ASSERT_TRUE(f.Pump([&] { return invited.has_value(); }));
  ASSERT_TRUE(*invited);
  bob.Do([&] { KGM::AcceptTeamMemberInvitation([&](bool ok, const OptionalText&) { accepted = ok; }); });
  ASSERT_TRUE(f.Pump([&] { return accepted.has_value(); }));
  ASSERT_TRUE(*accepted);

  std::shared_ptr<QeHrx::IRoomCreationController> creation;
  ann.Do([&] { creation = KGM::CreateGameWithTeam([](StringMap& options) { options["mapIndex"] = "1"; }); });
  ASSERT_NE(creation, nullptr);
  ASSERT_TRUE(f.Pump([&] { return !spawns.empty(); }));
  EXPECT_EQ(spawns[0].Properties["mapIndex"], "1") << "the options the creation set";
  auto& server = msTesting::AnswerAccessChecks(f.master().Connect(), &checks);
  const std::int32_t room = msTesting::RunSpawnedGameServer(f.master(), server, spawns[0], 4);
  ASSERT_TRUE(f.Pump([&] { return checks.size() == 2; }));
  ASSERT_TRUE(f.Pump([&] { return creation->roomCreationStatus() == QeHrx::RoomCreationStatus::JoiningRoom; }));
  EXPECT_EQ(creation->failureReason(), std::nullopt);
  std::vector<std::string> checked;
  for (const auto& check : checks) {
    EXPECT_EQ(check.RoomId, room);
    ASSERT_TRUE(check.Properties.has_value());
    EXPECT_TRUE(check.Properties->contains("Team")) << check.Username;
    checked.push_back(check.Username);
  }
  std::sort(checked.begin(), checked.end());
  EXPECT_EQ(checked, (std::vector<std::string>{"Ann", "Bob"}));
}

}  // namespace sessionroomstest
}  // namespace Korvane::Testing
