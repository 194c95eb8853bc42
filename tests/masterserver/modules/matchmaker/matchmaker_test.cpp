// The game search against a real master: public rooms, then lobbies, whatever the filter;
// an empty list without providers; an empty list at once when not connected.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "masterserver/modules/lobbies/base_lobby.h"
#include "masterserver/modules/lobbies/lobbies_module.h"
#include "masterserver/modules/matchmaker/hrx_matchmaker_client.h"
#include "masterserver/modules/matchmaker/matchmaker_module.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::ResponseStatus;
using Networking::StringMap;

// Runs game searches against a master inside the test process and compares the answers with the
// rooms and lobbies set up beforehand. Find turns the client's callback into a return value by
// pumping the master until the answer is there. The fixture keeps pointers to the lobbies and
// matchmaker modules, so lobbies are added directly, while rooms are registered by message from a
// game server client. Two tests outside the fixture cover a master that has only the matchmaker
// and a client that is not connected.
std::vector<GameInfoPacket> Find(Testing::MasterFixture& master, Testing::MasterFixture::Client& client,
                                 const StringMap& filter) {
  HrxMatchmakerClient matchmaker(client.socket);
  // Optional, so that an empty answer still ends the wait: it has a value, while no answer yet has
  // none.
  std::optional<std::vector<GameInfoPacket>> games;
  matchmaker.FindGames(filter, [&](const std::vector<GameInfoPacket>& found) { games = found; });
  master.Pump([&] { return games.has_value(); });
  // If pumping ends without an answer, the result is an empty list, just like a search that found
  // nothing.
  return games.value_or(std::vector<GameInfoPacket>{});
}

class MatchmakerTest : public ::testing::Test {
 protected:
  // A lobby named `name` with one team of three.
  std::shared_ptr<BaseLobby> AddLobby(const std::string& name) {
    // The team's 3 is the number that the lobby's search entry later shows as MaxPlayers.
    auto lobby = std::make_shared<BaseLobby>(lobbies->GenerateLobbyId(),
                                             std::vector<BaseLobby::TeamPtr>{std::make_shared<LobbyTeam>("red", 1, 3)},
                                             lobbies, LobbyConfig());
    lobby->SetName(name);
    // The ASSERT macros need a function that returns void, so this one has to be an EXPECT.
    EXPECT_TRUE(lobbies->AddLobby(lobby));
    return lobby;
  }

  // Both pointers must be declared before master. Members are initialized in order of declaration,
  // and building master runs the callback that fills them; declared after it, they would be set
  // back to null.
  LobbiesModule* lobbies = nullptr;
  MatchmakerModule* matchmaker = nullptr;
  Testing::MasterFixture master{{.addModules = [this](engine::GameObject& object) {
    matchmaker = object.AddComponent<MatchmakerModule>();
    object.AddComponent<SpawnersModule>();
    object.AddComponent<RoomsModule>()->RegisterRoomPermissionLevel = 100;
    lobbies = object.AddComponent<LobbiesModule>();
  }}};
};

TEST_F(MatchmakerTest, ListsThePublicRoomsAndThenTheLobbies) {
  auto& server = master.GameServer();
  RoomOptions listed;
  listed.Name = "Dock";
  listed.RoomIp = "10.0.0.2";
  listed.RoomPort = 1500;
  listed.IsPublic = true;
  listed.MaxPlayers = 8;
  RoomOptions hidden;
  hidden.Name = "Hidden";
  // The room that is not public is registered first, so if it were listed it would take the first
  // place and the checks on Dock would fail.
  for (const RoomOptions* options : {&hidden, &listed}) {
    ASSERT_EQ(master.Ask(server, HrxOpCodes::RegisterRoom, options->ToBytes()).status, ResponseStatus::Success);
  }
  auto lobby = AddLobby("Queue");
  lobby->SetLobbyProperties({{"mode", "ctf"}});

  auto& player = master.SignedIn("ann");
  const std::vector<GameInfoPacket> games = Find(master, player, {});
  ASSERT_EQ(games.size(), 2U);
  EXPECT_EQ(games[0].Type, GameInfoType::Room);
  EXPECT_EQ(games[0].Name, "Dock");
  EXPECT_EQ(games[0].Address, "10.0.0.2:1500");
  EXPECT_EQ(games[0].MaxPlayers, 8);
  EXPECT_EQ(games[1].Type, GameInfoType::Lobby);
  EXPECT_EQ(games[1].Id, lobby->Id());
  EXPECT_EQ(games[1].Name, "Queue");
  EXPECT_EQ(games[1].Address, ":-1") << "a lobby without a game server has no address";
  EXPECT_EQ(games[1].MaxPlayers, 3);
  EXPECT_EQ(games[1].OnlinePlayers, 0);
  EXPECT_FALSE(games[1].IsPasswordProtected);
  EXPECT_EQ(games[1].Properties, (StringMap{{"mode", "ctf"}}));

  // Neither entry fits this filter: the lobby's mode is ctf, not dm, and no region was set
  // anywhere. The same list must come back all the same.
  const std::vector<GameInfoPacket> filtered = Find(master, player, {{"mode", "dm"}, {"region", "EU"}});
  ASSERT_EQ(filtered.size(), games.size());
  for (std::size_t i = 0; i < games.size(); ++i) EXPECT_EQ(filtered[i].ToBytes(), games[i].ToBytes());
}

TEST_F(MatchmakerTest, OneAnswerHoldsAtMostMaxResultsGamesRoomsFirst) {
  matchmaker->MaxResults = 3;
  auto& server = master.GameServer();
  RoomOptions room;
  room.Name = "Dock";
  room.IsPublic = true;
  ASSERT_EQ(master.Ask(server, HrxOpCodes::RegisterRoom, room.ToBytes()).status, ResponseStatus::Success);
  // Together with the room there are five candidates for three places. The room is taken first,
  // which leaves two for the lobbies in the order they were added: one and two.
  for (const char* name : {"one", "two", "three", "four"}) AddLobby(name);
  auto& player = master.SignedIn("ann");
  const std::vector<GameInfoPacket> games = Find(master, player, {});
  std::vector<std::string> names;
  for (const GameInfoPacket& game : games) names.push_back(game.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Dock", "one", "two"}));
}

TEST(MatchmakerAloneTest, AnswersAnEmptyListWithoutProvidersAndNothingBeforeSignIn) {
  Testing::MasterFixture master(
      {.addModules = [](engine::GameObject& object) { object.AddComponent<MatchmakerModule>(); }});
  const auto request = Networking::SerializationExtensions::ToBytes(StringMap{});
  // This client is connected but not signed in, and is refused before any list is made.
  const Testing::Answer anonymous = master.Ask(master.Connect(), HrxOpCodes::FindGames, request);
  EXPECT_EQ(anonymous.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(anonymous.Text(), "YMSF");
  const Testing::Answer answer = master.Ask(master.SignedIn("ann"), HrxOpCodes::FindGames, request);
  EXPECT_EQ(answer.status, ResponseStatus::Success);
  // An empty list is its count alone, four zero bytes, sent with a success status.
  EXPECT_EQ(answer.data, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(MatchmakerClientTest, CallsBackAtOnceWithNothingWhenNotConnected) {
  auto socket = std::make_shared<Networking::ClientSocketLidgren>("offline", 4.0F, 180.0F);
  HrxMatchmakerClient matchmaker(socket);
  std::optional<std::size_t> count;
  matchmaker.FindGames([&](const std::vector<GameInfoPacket>& games) { count = games.size(); });
  // Nothing is pumped in between, so the callback must have run inside FindGames. Had it not been
  // called, count would hold no value and would not equal 0.
  EXPECT_EQ(count, 0U);
}

}  // namespace
}  // namespace Vessik::MasterServer
