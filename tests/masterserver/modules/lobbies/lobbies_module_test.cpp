// The master's lobbies over real loopback connections: joining and teams, the game master,
// refused starts, a game started by the countdown through to room access, the end of a
// lobby and of its game, and refusals of bad requests.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lobby_master.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/modules/lobbies/hrx_lobbies_client.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"

namespace Vessik::MasterServer::Testing {
namespace {

using LobbiesModuleTest = LobbyMasterTest;

TEST_F(LobbiesModuleTest, JoinsAlternateTeamsAndAFullLobbyRefuses) {
  std::vector<MasterFixture::Client*> players;
  // One player more than the four seats, so that the last can be turned away.
  for (const char* name : {"ann", "bob", "cid", "dee", "eve"}) players.push_back(&master.SignedIn(name));
  const std::int32_t lobbyId = Create(*players[0], "redblue", {{"hrx.lobbyName", "Dock"}});
  // Lobby ids start at zero, so zero is a valid id and must not be read as "no lobby".
  EXPECT_EQ(lobbyId, 0);

  const LobbyDataPacket first = Join(*players[0], lobbyId);
  EXPECT_EQ(first.LobbyName, "Dock");
  EXPECT_EQ(first.LobbyType, "redblue");
  EXPECT_EQ(first.CurrentUserUsername, "ann");
  // Creating a lobby does not seat its maker; ann becomes game master by being the first to join
  // it.
  EXPECT_EQ(first.GameMaster, "ann");
  EXPECT_EQ(first.MaxPlayers, 4);
  // Each join goes to the side with fewer players: ann makes red 1 to 0, bob evens it, cid makes
  // it 2 to 1 and dee fills blue.
  for (int i = 1; i < 4; ++i) Join(*players[i], lobbyId);
  EXPECT_EQ(TeamOf(lobbyId, "ann"), "red");
  EXPECT_EQ(TeamOf(lobbyId, "bob"), "blue");
  EXPECT_EQ(TeamOf(lobbyId, "cid"), "red");
  EXPECT_EQ(TeamOf(lobbyId, "dee"), "blue");

  const Answer full = master.Ask(*players[4], HrxOpCodes::JoinLobby, Int(lobbyId));
  EXPECT_EQ(full.status, ResponseStatus::Failed);
  EXPECT_EQ(full.Text(), "Lobby is full");
  EXPECT_EQ(Lobby(lobbyId)->PlayerCount(), 4);

  // The lobby is full and bob is in it, so both refusals would fit. The answer shows that
  // membership is checked before the free seats.
  const Answer again = master.Ask(*players[1], HrxOpCodes::JoinLobby, Int(lobbyId));
  EXPECT_EQ(again.Text(), "YAAIL");
}

TEST_F(LobbiesModuleTest, TheGameMasterPassesInJoinOrder) {
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  auto& cid = master.SignedIn("cid");
  // Recorders are attached before the joins, so that no push can slip by before anyone is
  // listening.
  PushRecorder annSees(ann);
  PushRecorder cidSees(cid);
  const std::int32_t lobbyId = Create(ann, "redblue");
  for (auto* player : {&ann, &bob, &cid}) Join(*player, lobbyId);
  // Joins are told to the members already there, never to the one who joins.
  master.Pump([&] { return annSees.Of(HrxOpCodes::LobbyMemberJoined).size() == 2; });
  // Two joins are told to ann, bob's and then cid's. If her own were pushed too, the first entry
  // would name ann.
  EXPECT_EQ(Read<LobbyMemberData>(annSees.Of(HrxOpCodes::LobbyMemberJoined)[0].data).Username, "bob");

  EXPECT_EQ(master.Ask(ann, HrxOpCodes::LeaveLobby, Int(lobbyId)).status, ResponseStatus::Success);
  EXPECT_EQ(Lobby(lobbyId)->GameMaster()->Username(), "bob");
  // The one who leaves is told as well, through a push that carries the lobby's id, apart from the
  // answer to the request.
  master.Pump([&] { return !annSees.Of(HrxOpCodes::LeftLobby).empty(); });
  EXPECT_EQ(AsInt(annSees.Of(HrxOpCodes::LeftLobby)[0].data), lobbyId);

  // A lost connection must hand the role on just as a leave request does. There is no answer to
  // wait for here, so the player count is watched.
  bob.socket->Disconnect();
  master.Pump([&] { return Lobby(lobbyId)->PlayerCount() == 1; });
  EXPECT_EQ(Lobby(lobbyId)->GameMaster()->Username(), "cid");
  master.Pump([&] { return cidSees.Texts(HrxOpCodes::LobbyMasterChange).size() == 2; });
  // Cid joined last, after ann had become master, and so sees exactly two changes of master: bob
  // when ann left, then herself when bob's connection closed.
  EXPECT_EQ(cidSees.Texts(HrxOpCodes::LobbyMasterChange), (std::vector<std::string>{"bob", "cid"}));
  EXPECT_EQ(cidSees.Texts(HrxOpCodes::LobbyMemberLeft), (std::vector<std::string>{"ann", "bob"}));
}

TEST_F(LobbiesModuleTest, RefusedStartsTellTheStarterWhy) {
  // A game server is there to be asked, so the empty request list at the end shows that the
  // refusals stopped the starts before any spawn.
  TestGameServer gameServer(master);
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  PushRecorder annSees(ann);
  PushRecorder bobSees(bob);
  const std::int32_t lobbyId = Create(ann, "redblue");
  Join(ann, lobbyId);

  // The answer itself says only "FSTG"; the reason follows as an error line in the starter's chat.
  // `who` and `sees` must therefore belong to the same client.
  const auto start = [&](MasterFixture::Client& who, PushRecorder& sees, const std::string& reason) {
    SCOPED_TRACE(reason);
    // Ann is refused several times, so the lines already received are counted first. Waiting for a
    // non-empty chat would return at once and compare the previous reason.
    const std::size_t before = sees.Chat().size();
    const Answer answer = master.Ask(who, HrxOpCodes::LobbyStartGame);
    EXPECT_EQ(answer.status, ResponseStatus::Failed);
    EXPECT_EQ(answer.Text(), "FSTG");
    master.Pump([&] { return sees.Chat().size() > before; });
    const LobbyChatPacket line = sees.Chat().back();
    EXPECT_EQ(line.Sender, "System");
    EXPECT_TRUE(line.IsError);
    EXPECT_EQ(line.Message, reason);
  };
  // Ann is alone and two players are needed. The space at the end is part of the message.
  start(ann, annSees, "Not enough players. Need 1 more ");
  Join(bob, lobbyId);
  // Bob is not ready at this point either, but who is asking is judged before whether the players
  // are ready.
  start(bob, bobSees, "You're not the master of this game");
  start(ann, annSees, "Not all players are ready");
  // Clears the ready refusal, so that the next start can fail only on the teams.
  EXPECT_EQ(master.Ask(bob, HrxOpCodes::LobbySetReady, Int(1)).status, ResponseStatus::Success);
  EXPECT_EQ(master
                .Ask(bob, HrxOpCodes::JoinLobbyTeam,
                     [] {
                       LobbyJoinTeamPacket p;
                       p.LobbyId = 99;  // not used: a member moves within its own lobby
                       p.TeamName = "red";
                       return p.ToBytes();
                     }())
                .status,
            ResponseStatus::Success);
  EXPECT_EQ(TeamOf(lobbyId, "bob"), "red");
  // Bob's move leaves two players on red and none on blue: enough players in total, too few on one
  // side.
  start(ann, annSees, "Team blue does not have enough players");
  EXPECT_TRUE(gameServer.record->requests.empty()) << "a refused start asked for a game server";
  EXPECT_EQ(Lobby(lobbyId)->State(), LobbyState::Preparations);
}

TEST_F(LobbiesModuleTest, TheCountdownStartsTheGameAndMembersGetRoomAccess) {
  TestGameServer gameServer(master);
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  PushRecorder bobSees(bob);
  // Members write lobby properties; only the keys a spawner may be asked for reach it.
  const std::int32_t lobbyId =
      Create(ann, "3v3", {{"hrx.lobbyName", "Queue"}, {"hrx.sceneName", "Arena"}, {"hrx.exePath", "/bin/false"}});
  Join(ann, lobbyId);
  Join(bob, lobbyId);
  // Bob is not the game master, yet this kind of lobby lets him write properties, which a
  // "redblue" lobby refuses. His two keys, one overwritten and one new, must both be missing from
  // the spawn request below.
  LobbyPropertiesSetPacket set;
  set.LobbyId = lobbyId;
  set.Properties = {{"hrx.exePath", "/tmp/other"}, {"map", "dust"}};
  EXPECT_EQ(master.Ask(bob, HrxOpCodes::SetLobbyProperties, set.ToBytes()).status, ResponseStatus::Success);

  // Two players, one a side: the countdown runs from 9 to 0.
  for (int second = 0; second < 10; ++second) Second();
  master.Pump([&] { return !gameServer.record->requests.empty(); });
  const SpawnRequestPacket request = gameServer.record->requests.front();
  // The lobby's id travels as a command line argument, which ties the started process back to this
  // lobby.
  EXPECT_EQ(request.CustomArgs, "-hrxLobbyId " + std::to_string(lobbyId));
  // Of everything set on the lobby only the scene name gets through, joined by a privacy flag that
  // no member wrote. The executable path, the lobby name and "map" stay behind.
  EXPECT_EQ(request.Properties, (StringMap{{"hrx.isPrivate", "false"}, {"hrx.sceneName", "Arena"}}));
  const auto lobby = Lobby(lobbyId);
  EXPECT_EQ(lobby->State(), LobbyState::StartingGameServer);

  const std::int32_t roomId = gameServer.StartProcess(request);
  // A registered room is what takes the lobby from starting to in progress; the spawn request
  // alone left it at StartingGameServer.
  master.Pump([&] { return lobby->Room() != nullptr; });
  EXPECT_EQ(lobby->State(), LobbyState::GameInProgress);
  EXPECT_EQ(lobby->GameIp(), TestGameServer::RoomIp);
  EXPECT_EQ(lobby->GamePort(), TestGameServer::RoomPort);
  master.Pump([&] { return !bobSees.Texts(HrxOpCodes::LobbyStateChange).empty(); });
  // The last text is taken, because the countdown and the start have changed the status several
  // times before it.
  EXPECT_EQ(bobSees.Texts(HrxOpCodes::LobbyStatusTextChange).back(), "Game in progress");

  // Through the client API, which hands the access on to the rooms client as well.
  auto bobRooms = std::make_shared<HrxRoomsClient>(bob.socket);
  // The rooms client is handed in so that the access ends up there too; below, the token is
  // compared in both places.
  HrxLobbiesClient bobLobbies(bob.socket, bobRooms);
  std::optional<RoomAccessPacket> access;
  bobLobbies.GetLobbyRoomAccess({{"skin", "7"}}, [&](const RoomAccessPacket* packet, const auto& error) {
    ASSERT_NE(packet, nullptr) << error.value_or("");
    access = *packet;
  });
  master.Pump([&] { return access.has_value(); });
  EXPECT_EQ(access->RoomId, roomId);
  EXPECT_EQ(access->RoomIp, TestGameServer::RoomIp);
  EXPECT_EQ(access->RoomPort, TestGameServer::RoomPort);
  ASSERT_TRUE(bobRooms->LastReceivedAccess().has_value());
  EXPECT_EQ(bobRooms->LastReceivedAccess()->Token, access->Token);
  // Access is not granted by the master alone: the game server was asked once, and by the name of
  // the member who wants in.
  ASSERT_EQ(gameServer.record->accessChecks.size(), 1U);
  EXPECT_EQ(gameServer.record->accessChecks[0].Username, "bob");

  // The last member to go takes the lobby along, and its game server with it.
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::LeaveLobby, Int(lobbyId)).status, ResponseStatus::Success);
  // Bob is still a member, so ann's leaving, although she is the game master, must not end the
  // lobby.
  EXPECT_NE(lobbies->GetLobby(lobbyId), nullptr);
  EXPECT_EQ(master.Ask(bob, HrxOpCodes::LeaveLobby, Int(lobbyId)).status, ResponseStatus::Success);
  EXPECT_EQ(lobbies->GetLobby(lobbyId), nullptr);
  // The module no longer knows the lobby, so this reads the object taken earlier.
  EXPECT_TRUE(lobby->IsDestroyed());
  master.Pump([&] { return !gameServer.record->kills.empty(); });
  // The kill names the spawn id of the original request, so it reaches this lobby's process and no
  // other.
  EXPECT_EQ(gameServer.record->kills, std::vector<std::int32_t>{request.SpawnId});
}

TEST_F(LobbiesModuleTest, AFinishedGameIsNotReportedAsAFailedStart) {
  TestGameServer gameServer(master);
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  // One way for a game to end or fail, and what the lobby must look like afterwards.
  struct Case {
    std::string kind;
    bool refuseSpawn;
    LobbyState after;
    std::string status;
  };
  // Both kinds of lobby go through both endings. "redblue" returns to Preparations either way and
  // can be played again, while "noreplay" stops for good, in GameOver after a played game and in
  // FailedToStart after a refused one.
  const std::vector<Case> cases = {
      {"redblue", false, LobbyState::Preparations, "Waiting for the next game"},
      {"noreplay", false, LobbyState::GameOver, "Game is over"},
      {"redblue", true, LobbyState::Preparations, "Failed to start server"},
      {"noreplay", true, LobbyState::FailedToStart, "Failed to start server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + (c.refuseSpawn ? ", start fails" : ", game ends"));
    gameServer.record->refuseSpawns = c.refuseSpawn;
    // The record outlives a case. A request left over from the case before would end the wait
    // below at once and hand StartProcess an old spawn.
    gameServer.record->requests.clear();
    const std::int32_t lobbyId = Create(ann, c.kind);
    Join(ann, lobbyId);
    Join(bob, lobbyId);
    // A new recorder for each case, so that a failure line from an earlier lobby cannot satisfy
    // the chat check.
    PushRecorder bobSees(bob);
    // Only bob sets himself ready: the game master starts the game without a ready flag of her
    // own.
    ASSERT_EQ(master.Ask(bob, HrxOpCodes::LobbySetReady, Int(1)).status, ResponseStatus::Success);
    ASSERT_EQ(master.Ask(ann, HrxOpCodes::LobbyStartGame).status, ResponseStatus::Success);
    master.Pump([&] { return !gameServer.record->requests.empty(); });
    const auto lobby = Lobby(lobbyId);
    if (c.refuseSpawn) {
      master.Pump([&] { return lobby->State() != LobbyState::StartingGameServer; });
      master.driver.Steps(30);  // the rest of the failed spawn's status changes
      master.Pump([&] { return !bobSees.Chat().empty(); });
      EXPECT_EQ(bobSees.Chat().back().Message, "Failed to start a game server");
    } else {
      const std::int32_t roomId = gameServer.StartProcess(gameServer.record->requests.front());
      // Waits for the state and the room together, since the room is about to be destroyed and the
      // lobby must be attached to it by then.
      master.Pump([&] { return lobby->State() == LobbyState::GameInProgress && lobby->Room(); });
      gameServer.DestroyRoom(roomId);
      master.Pump([&] { return lobby->State() != LobbyState::GameInProgress; });
      // Gives later status changes the time to arrive. A finished game whose process also goes
      // away must keep its own text and not end up as "Failed to start server".
      master.driver.Steps(30);
      // The address of the finished game is cleared, so members cannot be sent to a room that is
      // gone: the address becomes empty and the port -1.
      EXPECT_EQ(lobby->GameIp(), "");
      EXPECT_EQ(lobby->GamePort(), -1);
    }
    EXPECT_EQ(lobby->State(), c.after);
    EXPECT_EQ(lobby->StatusText(), c.status);
    EXPECT_FALSE(lobby->GetMember("bob")->IsReady) << "a change of state keeps ready flags";
    // Ann and bob can be in one lobby at a time, so this one has to go before the next case can
    // seat them.
    lobby->Destroy();
  }
}

TEST_F(LobbiesModuleTest, TheLastPlayerReadyStartsTheGameOnlyWithEveryTeamAtItsMinimum) {
  TestGameServer gameServer(master);
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  const std::int32_t lobbyId = Create(ann, "allready");
  Join(ann, lobbyId);
  Join(bob, lobbyId);
  // Bob's join put him on blue. Moving him to red makes two ready players and one empty team.
  LobbyJoinTeamPacket toRed;
  toRed.LobbyId = lobbyId;
  toRed.TeamName = "red";
  ASSERT_EQ(master.Ask(bob, HrxOpCodes::JoinLobbyTeam, toRed.ToBytes()).status, ResponseStatus::Success);
  ASSERT_EQ(master.Ask(ann, HrxOpCodes::LobbySetReady, Int(1)).status, ResponseStatus::Success);
  ASSERT_EQ(master.Ask(bob, HrxOpCodes::LobbySetReady, Int(1)).status, ResponseStatus::Success);
  EXPECT_EQ(Lobby(lobbyId)->State(), LobbyState::Preparations) << "blue has nobody";

  // A copy of the first packet, so the lobby id is carried over and only the team differs.
  LobbyJoinTeamPacket toBlue = toRed;
  toBlue.TeamName = "blue";
  ASSERT_EQ(master.Ask(bob, HrxOpCodes::JoinLobbyTeam, toBlue.ToBytes()).status, ResponseStatus::Success);
  // Ready is withdrawn and given again, so that the last ready comes while each side has its one
  // player. That is the moment the lobby has to weigh up a start.
  ASSERT_EQ(master.Ask(bob, HrxOpCodes::LobbySetReady, Int(0)).status, ResponseStatus::Success);
  ASSERT_EQ(master.Ask(bob, HrxOpCodes::LobbySetReady, Int(1)).status, ResponseStatus::Success);
  // Ann never asked for a start. The state has changed by the time bob's ready is answered, so no
  // pumping is needed before this check.
  EXPECT_EQ(Lobby(lobbyId)->State(), LobbyState::StartingGameServer);
  master.Pump([&] { return gameServer.record->requests.size() == 1; });
}

TEST_F(LobbiesModuleTest, AMakerHoldsAtMostFourEmptyLobbiesAndTheyGoWithItsConnection) {
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  std::vector<std::int32_t> made;
  // Made but not joined, so all of them count as empty lobbies held by ann's connection.
  for (int i = 0; i < lobbies->LobbiesPerConnection; ++i) made.push_back(Create(ann, "redblue"));
  StringMap fifth{{"hrx.lobbyFactory", "redblue"}};
  const Answer refused = master.Ask(ann, HrxOpCodes::CreateLobby, Dict(fifth));
  EXPECT_EQ(refused.status, ResponseStatus::Failed);
  EXPECT_EQ(refused.Text(), "IR");
  // A lobby someone joined no longer counts, and stays when its maker goes.
  Join(bob, made.front());
  const std::int32_t another = Create(ann, "redblue");
  ann.socket->Disconnect();
  master.Pump([&] { return !lobbies->GetLobby(another); });
  // Starts at 1 because made[0] is the lobby bob joined, the one that must outlive ann's
  // connection.
  for (std::size_t i = 1; i < made.size(); ++i) EXPECT_EQ(lobbies->GetLobby(made[i]), nullptr) << made[i];
  EXPECT_NE(lobbies->GetLobby(made.front()), nullptr);
}

TEST_F(LobbiesModuleTest, AConnectionWhoseFirstCreationFailedStillTakesItsEmptyLobbiesAlong) {
  auto& ann = master.SignedIn("ann");
  // The failure comes first on purpose, on a connection that has made no lobby yet. Whatever the
  // master sets up at a first creation must still be in place for the lobby made next, or that one
  // would remain after the disconnect.
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::CreateLobby, Dict({{"hrx.lobbyFactory", "broken"}})).Text(), "LRF");
  const std::int32_t made = Create(ann, "redblue");
  ann.socket->Disconnect();
  ASSERT_TRUE(master.Pump([&] { return !lobbies->GetLobby(made); }));
}

TEST_F(LobbiesModuleTest, TheMasterHoldsAtMostMaxLobbies) {
  lobbies->MaxLobbies = 2;
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  // Two makers with one lobby each, far below what a connection may hold, so the refusal can only
  // come from the master's total.
  const std::int32_t first = Create(ann, "redblue");
  Create(bob, "redblue");
  const Answer refused = master.Ask(bob, HrxOpCodes::CreateLobby, Dict({{"hrx.lobbyFactory", "redblue"}}));
  // The full master answers Error with "LRF", whereas a maker over its own limit gets Failed with
  // "IR".
  EXPECT_EQ(refused.status, ResponseStatus::Error);
  EXPECT_EQ(refused.Text(), "LRF");
  EXPECT_EQ(lobbies->Lobbies().size(), 2u);
  // A lobby that goes makes room.
  Lobby(first)->Destroy();
  Create(bob, "redblue");
  EXPECT_EQ(lobbies->Lobbies().size(), 2u);
}

TEST_F(LobbiesModuleTest, MembersGiveTheLobbyAndThemselvesABoundedNumberOfProperties) {
  auto& ann = master.SignedIn("ann");
  StringMap full;  // with the factory's key, as many as a request may carry
  // Stops one short of the limit, because Create adds the factory's key to the same dictionary.
  // For a limit of 64 the loop would end at 63 entries and the request would carry 64.
  for (std::size_t i = 0; full.size() + 1 < LobbiesModule::MaxDictionaryEntries; ++i) full["k" + std::to_string(i)] = "v";
  const std::int32_t lobbyId = Create(ann, "redblue", full);
  Join(ann, lobbyId);
  ASSERT_EQ(Lobby(lobbyId)->Properties().size(), LobbiesModule::MaxDictionaryEntries);
  // Sends a single small packet each time. The limit under test is the total the lobby holds, not
  // the size of one request.
  const auto set = [&](const StringMap& map) {
    LobbyPropertiesSetPacket packet;
    packet.LobbyId = lobbyId;
    packet.Properties = map;
    return master.Ask(ann, HrxOpCodes::SetLobbyProperties, packet.ToBytes());
  };
  EXPECT_EQ(set({{"k1", "changed"}}).status, ResponseStatus::Success) << "a property it has may change";
  // The lobby is at its limit, so a key it does not have yet is refused by name, although ann is
  // the game master and may write.
  EXPECT_EQ(set({{"more", "x"}}).Text(), "FTSPmore");
  EXPECT_EQ(Lobby(lobbyId)->Properties().size(), LobbiesModule::MaxDictionaryEntries);

  StringMap own;
  // A member's own properties hold no factory key, so here the test's entries alone fill the
  // limit.
  for (std::size_t i = 0; own.size() < LobbiesModule::MaxDictionaryEntries; ++i) own["m" + std::to_string(i)] = "v";
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::SetMyLobbyProperties, Dict(own)).status, ResponseStatus::Success);
  // The earlier request was within bounds and so is this one; only the sum is too large.
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::SetMyLobbyProperties, Dict({{"another", "x"}})).Text(), "FTSPanother");
  EXPECT_EQ(Lobby(lobbyId)->GetMember("ann")->Properties.size(), LobbiesModule::MaxDictionaryEntries);
}

TEST_F(LobbiesModuleTest, ChatLinesThatAreNotUtf8NeverReachTheOthers) {
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  const std::int32_t lobbyId = Create(ann, "redblue");
  Join(ann, lobbyId);
  Join(bob, lobbyId);
  PushRecorder bobSees(bob);
  // The one valid line is sent last. Once it reaches bob, the three before it have been dealt
  // with, and any that got through would stand ahead of it in his chat.
  for (const std::string text : {"\xC0\xAFup", "\xF4\x90\x80\x80", "\xE2\x82", "caf\xC3\xA9 \xE2\x80\xAE"}) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Sent without asking for an answer, so bob's chat is the only place where the outcome shows.
    ann.socket->SendMessage(HrxOpCodes::LobbySendChatMessage, bytes);
  }
  ASSERT_TRUE(master.Pump([&] { return !bobSees.Chat().empty(); }));
  // A few more steps, so that a line arriving late would still be counted.
  master.driver.Steps(10);
  ASSERT_EQ(bobSees.Chat().size(), 1u) << "only the valid line";
  EXPECT_EQ(bobSees.Chat()[0].Message, "caf\xC3\xA9 \xE2\x80\xAE");
  EXPECT_EQ(bobSees.Chat()[0].Sender, "ann");
}

TEST_F(LobbiesModuleTest, ALobbysGamesAreChargedToItsGameMastersSpawnCredit) {
  // Three starts of 60 make the full credit of 180 checked below.
  spawners->maxClientSpawnRequestPerMinute = 3;  // the default: three starts a minute
  TestGameServer gameServer(master);
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  const auto annUser = PeerOf(ann)->GetExtension<IUserExtension>();
  ASSERT_NE(annUser, nullptr);
  // The fallback of -1 makes a user without any credit record fail the next check instead of
  // passing as full.
  const float full = spawners->SpawnCredit(*annUser).value_or(-1);
  ASSERT_EQ(full, 180.0F);
  // Start and leave, over and over.
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A new lobby for every round, so the charge has to stick to the user; one kept on the lobby
    // would begin afresh each time.
    const std::int32_t lobbyId = Create(ann, "redblue");
    Join(ann, lobbyId);
    Join(bob, lobbyId);
    ASSERT_EQ(master.Ask(bob, HrxOpCodes::LobbySetReady, Int(1)).status, ResponseStatus::Success);
    ASSERT_EQ(master.Ask(ann, HrxOpCodes::LobbyStartGame).status, ResponseStatus::Success);
    // Each start costs a minute of credit (less the few seconds it earns back meanwhile).
    EXPECT_LE(spawners->SpawnCredit(*annUser).value_or(full), full - 60.0F * static_cast<float>(round) + 5.0F);
    // The fourth start is accepted by the lobby but reaches no game server, so waiting for its
    // request would be in vain.
    if (round <= 3) {
      ASSERT_TRUE(master.Pump([&] { return gameServer.record->requests.size() == static_cast<std::size_t>(round); }));
    }
    // Both have to go, since the last one out ends the lobby and each must be free to join the
    // next.
    master.Ask(ann, HrxOpCodes::LeaveLobby, Int(lobbyId));
    master.Ask(bob, HrxOpCodes::LeaveLobby, Int(lobbyId));
  }
  // The fourth start waits for the credit to come back.
  master.driver.Steps(30);
  // Still three after the extra steps, so the fourth start was held back and not merely slow.
  EXPECT_EQ(gameServer.record->requests.size(), 3u);
  EXPECT_EQ(spawners->SpawnCredit(*PeerOf(bob)->GetExtension<IUserExtension>()), 180.0F) << "the others pay nothing";
}

TEST_F(LobbiesModuleTest, BadRequestsAreRefusedAndChangeNothing) {
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  auto& outsider = master.SignedIn("zed");
  const std::int32_t lobbyId = Create(ann, "redblue", {{"mode", "ctf"}});
  Join(ann, lobbyId);
  Join(bob, lobbyId);
  // A snapshot of the whole lobby as it would be sent, so a change to any member, team or property
  // made by a refused request shows up as a difference.
  const auto before = Lobby(lobbyId)->GenerateLobbyData().ToBytes();

  StringMap crowded;
  // 65 entries are one too many for a request, so both the creation and the own properties sent
  // with them are refused whole.
  for (int i = 0; i < 65; ++i) crowded["k" + std::to_string(i)] = "v";
  const std::string longText(257, 'x');
  const auto properties = [&](std::int32_t id, const StringMap& map) {
    LobbyPropertiesSetPacket p;
    p.LobbyId = id;
    p.Properties = map;
    return p.ToBytes();
  };
  const auto team = [&](const std::string& name) {
    LobbyJoinTeamPacket p;
    p.LobbyId = lobbyId;
    p.TeamName = name;
    return p.ToBytes();
  };
  // The payload for member data: the lobby's id followed by the peer's id. Sending the lobby id
  // alone is the wrong-size case in the table.
  const auto pair = [](std::int32_t a, std::int32_t b) {
    Bytes bytes = Int(a);
    const Bytes second = Int(b);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
  };
  const Bytes truncated = {0, 0, 0, 5, 0, 1};

  // `from` is a reference to a client declared above, so the table can pick the sender by role:
  // ann as game master, bob as plain member, zed as outsider.
  struct Case {
    std::string name;
    MasterFixture::Client& from;
    std::int16_t opCode;
    Bytes payload;
    ResponseStatus status;
    std::string text;
  };
  // The cases run in turn against the same lobby. Where a code ends in a name, as in "FTSPmode" or
  // "FTJTgreen", the name is the rejected key or team. The last two are not refusals: leaving a
  // lobby one is not in succeeds and does nothing.
  const std::vector<Case> cases = {
      {"join with a short id", outsider, HrxOpCodes::JoinLobby, {0, 1}, ResponseStatus::Failed, "IR"},
      {"join an unknown lobby", outsider, HrxOpCodes::JoinLobby, Int(99), ResponseStatus::Failed, "LNF"},
      {"create without a factory", outsider, HrxOpCodes::CreateLobby, Dict({{"a", "b"}}), ResponseStatus::Failed,
       "IRUF"},
      {"create of an unknown factory", outsider, HrxOpCodes::CreateLobby, Dict({{"hrx.lobbyFactory", "none"}}),
       ResponseStatus::Failed, "ISE"},
      {"create while in a lobby", ann, HrxOpCodes::CreateLobby, Dict({{"hrx.lobbyFactory", "redblue"}}),
       ResponseStatus::Failed, "YAAIL"},
      {"create with too many properties", outsider, HrxOpCodes::CreateLobby, Dict(crowded), ResponseStatus::Failed,
       "IR"},
      {"create from a broken dictionary", outsider, HrxOpCodes::CreateLobby, truncated, ResponseStatus::Failed, "IR"},
      {"create named in broken UTF-8", outsider, HrxOpCodes::CreateLobby,
       Dict({{"hrx.lobbyFactory", "redblue"}, {"hrx.lobbyName", "Dock\xC3\x28"}}), ResponseStatus::Failed, "IR"},
      {"a property value in broken UTF-8", ann, HrxOpCodes::SetLobbyProperties,
       properties(lobbyId, {{"mode", "\xFF"}}), ResponseStatus::Failed, "IR"},
      {"a property key in broken UTF-8", ann, HrxOpCodes::SetLobbyProperties,
       properties(lobbyId, {{"mo\xC0\xAF" "de", "dm"}}), ResponseStatus::Failed, "IR"},
      {"an own property that is a lone surrogate", bob, HrxOpCodes::SetMyLobbyProperties,
       Dict({{"skin", "\xED\xA0\x80"}}), ResponseStatus::Failed, "IR"},
      {"properties of an unknown lobby", ann, HrxOpCodes::SetLobbyProperties, properties(99, {{"mode", "dm"}}),
       ResponseStatus::Failed, "LNF"},
      {"properties by a member who is not the master", bob, HrxOpCodes::SetLobbyProperties,
       properties(lobbyId, {{"mode", "dm"}}), ResponseStatus::Failed, "FTSPmode"},
      {"properties by an outsider", outsider, HrxOpCodes::SetLobbyProperties, properties(lobbyId, {{"mode", "dm"}}),
       ResponseStatus::Failed, "FTSPmode"},
      {"a property value too long", ann, HrxOpCodes::SetLobbyProperties, properties(lobbyId, {{"mode", longText}}),
       ResponseStatus::Failed, "IR"},
      {"a scene name a spawner would refuse", ann, HrxOpCodes::SetLobbyProperties,
       properties(lobbyId, {{"hrx.sceneName", "../etc"}}), ResponseStatus::Failed, "FTSPhrx.sceneName"},
      {"a broken properties packet", ann, HrxOpCodes::SetLobbyProperties, truncated, ResponseStatus::Failed, "IR"},
      {"own properties outside a lobby", outsider, HrxOpCodes::SetMyLobbyProperties, Dict({{"skin", "1"}}),
       ResponseStatus::Failed, "LNF"},
      {"too many own properties", bob, HrxOpCodes::SetMyLobbyProperties, Dict(crowded), ResponseStatus::Failed, "IR"},
      {"ready outside a lobby", outsider, HrxOpCodes::LobbySetReady, Int(1), ResponseStatus::Failed, "PINITL"},
      {"ready of the wrong size", bob, HrxOpCodes::LobbySetReady, {1}, ResponseStatus::Failed, "IR"},
      {"an unknown team", bob, HrxOpCodes::JoinLobbyTeam, team("green"), ResponseStatus::Failed, "FTJTgreen"},
      {"a team name too long", bob, HrxOpCodes::JoinLobbyTeam, team(longText), ResponseStatus::Failed, "IR"},
      {"a team outside a lobby", outsider, HrxOpCodes::JoinLobbyTeam, team("red"), ResponseStatus::Failed, "PINITL"},
      {"start outside a lobby", outsider, HrxOpCodes::LobbyStartGame, {}, ResponseStatus::Error, "PINITL"},
      {"room access outside a lobby", outsider, HrxOpCodes::GetLobbyRoomAccess, Dict({}), ResponseStatus::Error,
       "PINITL"},
      {"room access without a game", bob, HrxOpCodes::GetLobbyRoomAccess, Dict({}), ResponseStatus::Failed, "GINR"},
      {"member data of an unknown lobby", outsider, HrxOpCodes::GetLobbyMemberData, pair(99, 0), ResponseStatus::Failed,
       "LNF"},
      {"member data of an unknown peer", outsider, HrxOpCodes::GetLobbyMemberData, pair(lobbyId, 9999),
       ResponseStatus::Failed, "PINITL"},
      {"member data of the wrong size", outsider, HrxOpCodes::GetLobbyMemberData, Int(lobbyId), ResponseStatus::Failed,
       "IR"},
      {"info of an unknown lobby", outsider, HrxOpCodes::GetLobbyInfo, Int(99), ResponseStatus::Failed, "LNF"},
      {"leave with a short id", bob, HrxOpCodes::LeaveLobby, {7}, ResponseStatus::Failed, "IR"},
      {"leave an unknown lobby", bob, HrxOpCodes::LeaveLobby, Int(99), ResponseStatus::Success, ""},
      {"leave a lobby one is not in", outsider, HrxOpCodes::LeaveLobby, Int(lobbyId), ResponseStatus::Success, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = master.Ask(c.from, c.opCode, c.payload);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.Text(), c.text);
  }
  // None of the refused creations may leave a half-made lobby behind.
  EXPECT_EQ(lobbies->Lobbies().size(), 1U);
  EXPECT_EQ(Lobby(lobbyId)->GenerateLobbyData().ToBytes(), before) << "a refused request changed the lobby";

  // Pairs are taken in turn: those before a refused one stay set.
  EXPECT_EQ(master
                .Ask(ann, HrxOpCodes::SetLobbyProperties,
                     properties(lobbyId, {{"a", "1"}, {"hrx.maxPlayers", "lots"}, {"z", "2"}}))
                .Text(),
            "FTSPhrx.maxPlayers");
  // "a" was stored, "lots" was refused as a player limit, and "z" was never reached. The other two
  // entries date from the lobby's creation.
  EXPECT_EQ(Lobby(lobbyId)->Properties(), (StringMap{{"a", "1"}, {"hrx.lobbyFactory", "redblue"}, {"mode", "ctf"}}));
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
