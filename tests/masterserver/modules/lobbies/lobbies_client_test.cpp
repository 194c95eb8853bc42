// The lobbies API of clients and game servers against a real master: the joined lobby's live
// copy, the refusals as callers see them, and a game server reading its lobby.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lobby_master.h"
#include "masterserver/modules/lobbies/hrx_lobbies_client.h"
#include "masterserver/modules/lobbies/hrx_lobbies_server.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer::Testing {
namespace {

// Writes down what it hears, one line per call.
class RecordingListener : public ILobbyListener {
 public:
  // The wording of these lines is compared literally, and in order, by the test of the pushes, so
  // a changed format here needs the same change there.
  void Initialize(JoinedLobby& lobby) override { lines.push_back("init " + lobby.LobbyName()); }
  void OnMemberPropertyChanged(LobbyMemberData& m, const std::string& p, const std::string& v) override {
    lines.push_back("member property " + m.Username + " " + p + "=" + v);
  }
  void OnMemberJoined(LobbyMemberData& m) override { lines.push_back("joined " + m.Username); }
  void OnMemberLeft(LobbyMemberData& m) override { lines.push_back("left " + m.Username); }
  void OnLobbyLeft() override { lines.push_back("lobby left"); }
  void OnChatMessageReceived(const LobbyChatPacket& c) override {
    lines.push_back("chat " + c.Sender + ": " + c.Message);
  }
  void OnLobbyPropertyChanged(const std::string& p, const std::string& v) override {
    lines.push_back("property " + p + "=" + v);
  }
  void OnMasterChanged(const std::string& name) override { lines.push_back("master " + name); }
  void OnMemberReadyStatusChanged(LobbyMemberData& m, bool ready) override {
    lines.push_back("ready " + m.Username + (ready ? " yes" : " no"));
  }
  void OnMemberTeamChanged(LobbyMemberData& m, LobbyTeamData& t) override {
    lines.push_back("team " + m.Username + " " + t.Name);
  }
  std::vector<std::string> lines;
};

class LobbiesClientTest : public LobbyMasterTest {
 protected:
  std::shared_ptr<HrxLobbiesClient> ClientOf(MasterFixture::Client& client) {
    return std::make_shared<HrxLobbiesClient>(client.socket);
  }
  // Waits for a success callback and gives its outcome.
  std::pair<bool, std::string> Await(const std::function<void(Networking::SuccessCallback)>& send) {
    // Stays empty until the callback runs, which tells a refusal from an answer that has not come.
    // If pumping ends first, the caller gets false with "no answer".
    std::optional<std::pair<bool, std::string>> result;
    send([&](bool ok, const std::optional<std::string>& error) { result.emplace(ok, error.value_or("")); });
    master.Pump([&] { return result.has_value(); });
    return result.value_or(std::pair<bool, std::string>{false, "no answer"});
  }
  std::shared_ptr<JoinedLobby> AwaitJoin(const std::function<void(HrxLobbiesClient::JoinLobbyCallback)>& send,
                                         std::string* error = nullptr) {
    // An engaged optional holding a null lobby is a refusal, an empty one means no answer yet.
    // Both come back as nullptr, so a caller who needs the reason passes `error`, which is
    // rewritten by the callback alone: to the refusal text, or to an empty string on success.
    std::optional<std::shared_ptr<JoinedLobby>> result;
    send([&](const std::shared_ptr<JoinedLobby>& lobby, const std::optional<std::string>& text) {
      result = lobby;
      if (error) *error = text.value_or("");
    });
    master.Pump([&] { return result.has_value(); });
    return result.value_or(nullptr);
  }
};

TEST_F(LobbiesClientTest, AJoinedLobbyFollowsThePushes) {
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  auto annLobbies = ClientOf(ann);
  auto bobLobbies = ClientOf(bob);
  int bobJoinEvents = 0;
  bobLobbies->LobbyJoined().Subscribe([&](const std::shared_ptr<JoinedLobby>&) { ++bobJoinEvents; });

  const auto annLobby = AwaitJoin([&](auto done) {
    annLobbies->CreateAndJoin("redblue", {{"hrx.lobbyName", "Dock"}}, std::move(done));
  });
  ASSERT_NE(annLobby, nullptr);
  auto listener = std::make_shared<RecordingListener>();
  // Attached after ann's own join, so the record opens with the listener's "init" call and holds
  // no line for ann joining.
  annLobby->SetListener(listener);
  EXPECT_EQ(annLobbies->LastJoinedLobby(), annLobby);

  const auto bobLobby = AwaitJoin([&](auto done) { bobLobbies->JoinLobby(annLobby->Id(), std::move(done)); });
  ASSERT_NE(bobLobby, nullptr);
  // Bob's copy arrives with ann already in it; he does not depend on a push to learn who was there
  // before him.
  EXPECT_EQ(bobLobby->Members().size(), 2U);
  EXPECT_EQ(Await([&](auto done) { bobLobby->SetReadyStatus(true, std::move(done)); }).first, true);
  // This reads the master's own lobby, not a client copy: by the time the success answer arrives
  // the change has been made there.
  EXPECT_TRUE(Lobby(annLobby->Id())->GetMember("bob")->IsReady);
  EXPECT_TRUE(Await([&](auto done) { bobLobby->SetMyProperty("skin", "7", std::move(done)); }).first);
  EXPECT_TRUE(Await([&](auto done) { annLobby->SetLobbyProperty("mode", "ctf", std::move(done)); }).first);
  // Ann joined first and is the game master, so bob's write is refused. The code carries the key
  // it failed on, "FTSP" followed by "mode", and no line for it may appear in ann's record.
  EXPECT_EQ(Await([&](auto done) { bobLobby->SetLobbyProperty("mode", "dm", std::move(done)); }),
            (std::pair<bool, std::string>{false, "FTSPmode"}));
  EXPECT_TRUE(Await([&](auto done) { bobLobby->JoinTeam("red", std::move(done)); }).first);
  // Chat has no callback to wait for. The ready change sent after it is awaited instead, and the
  // record below expects the two in the order they were sent.
  bobLobby->SendChatMessage("gg");
  EXPECT_TRUE(Await([&](auto done) { bobLobby->SetReadyStatus(false, std::move(done)); }).first);
  bool left = false;
  bobLobby->Leave([&] { left = true; });
  // Two things are awaited because the answer goes to bob and the last push to ann. Nine lines are
  // due: one for init and one for each of the eight events bob and ann caused.
  master.Pump([&] { return left && listener->lines.size() >= 9; });

  EXPECT_EQ(listener->lines, (std::vector<std::string>{"init Dock", "joined bob", "ready bob yes",
                                                       "member property bob skin=7", "property mode=ctf",
                                                       "team bob red", "chat bob: gg", "ready bob no", "left bob"}));
  EXPECT_EQ(annLobby->Properties().at("mode"), "ctf");
  EXPECT_EQ(annLobby->Members().count("bob"), 0U);
  // The copy learns that it was left separately from the Leave callback, so the rejoin below waits
  // until it knows.
  master.Pump([&] { return bobLobby->HasLeft; });

  // Joining the same lobby again on the same connection gives the same copy, and no new event.
  const auto again = AwaitJoin([&](auto done) { bobLobbies->JoinLobby(annLobby->Id(), std::move(done)); });
  EXPECT_EQ(again, bobLobby);
  EXPECT_EQ(bobJoinEvents, 1);
}

TEST_F(LobbiesClientTest, RefusalsReachTheCallerAsTheirCodes) {
  // Only "NP" gets a readable text and other codes pass through unchanged, so the expectations
  // below show which part of an error was translated.
  Networking::SystemTerms::SetTranslator(
      [](std::string_view code) { return code == "NP" ? std::string("Not permitted") : std::string(code); });
  auto& ann = master.SignedIn("ann");
  auto annLobbies = ClientOf(ann);
  std::string error;

  lobbies->CreateLobbiesPermissionLevel = 50;
  // The refusal is put together from two parts: the client's "MSG_FCL" for a failed creation and
  // the master's reason "NP", which comes out as "Not permitted".
  EXPECT_EQ(AwaitJoin([&](auto done) { annLobbies->CreateAndJoin("redblue", {}, std::move(done)); }, &error), nullptr);
  EXPECT_EQ(error, "MSG_FCLNot permitted");
  lobbies->CreateLobbiesPermissionLevel = 0;

  ASSERT_NE(AwaitJoin([&](auto done) { annLobbies->CreateAndJoin("redblue", {}, std::move(done)); }), nullptr);
  // With this check off, ann may create a second lobby while still in the first. The creation then
  // succeeds and the join half fails, which is what separates "MSG_FJL" from the "MSG_FCL" above.
  lobbies->DontAllowCreatingIfJoined = false;
  EXPECT_EQ(AwaitJoin([&](auto done) { annLobbies->CreateAndJoin("redblue", {}, std::move(done)); }, &error), nullptr);
  EXPECT_EQ(error, "MSG_FJLYAAIL");
  // Lobby 99 does not exist, yet the answer is that ann is already in a lobby: membership is
  // tested before the lobby is looked up. The plain JoinLobby also passes the code on without a
  // prefix.
  EXPECT_EQ(AwaitJoin([&](auto done) { annLobbies->JoinLobby(99, std::move(done)); }, &error), nullptr);
  EXPECT_EQ(error, "YAAIL");

  bool called = false;
  // Leaving a lobby that does not exist still calls back, so a caller waiting to move on is not
  // left hanging.
  annLobbies->LeaveLobby(99, [&] { called = true; });
  master.Pump([&] { return called; });

  // Never connected: refused before anything is sent.
  auto offline =
      std::make_shared<HrxLobbiesClient>(std::make_shared<Networking::ClientSocketLidgren>("offline", 4.0F, 180.0F));
  std::optional<std::string> created;
  offline->CreateLobby("redblue", {}, [&](std::optional<std::int32_t> id, const std::optional<std::string>& e) {
    EXPECT_FALSE(id.has_value());
    created = e;
  });
  // Checked without pumping, so the callback must already have run inside CreateLobby. The two
  // calls below are held to the same rule.
  EXPECT_EQ(created, "MSG_NCS");
  std::optional<std::string> ready;
  offline->SetReadyStatus(true, [&](bool ok, const std::optional<std::string>& e) {
    EXPECT_FALSE(ok);
    ready = e;
  });
  EXPECT_EQ(ready, "MSG_NCS");
  std::optional<std::string> access;
  offline->GetLobbyRoomAccess({}, [&](const RoomAccessPacket* a, const std::optional<std::string>& e) {
    EXPECT_EQ(a, nullptr);
    access = e;
  });
  EXPECT_EQ(access, "MSG_NCS");
}

TEST_F(LobbiesClientTest, AGameServerReadsItsLobbyAndItsMembers) {
  auto& ann = master.SignedIn("ann");
  const std::int32_t lobbyId = Create(ann, "redblue", {{"hrx.lobbyName", "Dock"}});
  Join(ann, lobbyId);
  // The id the master knows ann's connection by, which is what a game server names a member with.
  const std::int32_t annPeerId = PeerOf(ann)->Id();
  auto server = std::make_shared<HrxLobbiesServer>(master.GameServer().socket);

  std::optional<LobbyDataPacket> info;
  server->GetLobbyInfo(lobbyId, [&](const LobbyDataPacket* data, const std::optional<std::string>& e) {
    ASSERT_NE(data, nullptr) << e.value_or("");
    // Copied out so that it can be examined after the callback has returned; the callback itself
    // gets only a pointer.
    info = *data;
  });
  master.Pump([&] { return info.has_value(); });
  EXPECT_EQ(info->LobbyName, "Dock");
  // The asker is a game server and not a member, so no current user is filled in. A joining player
  // gets its own name in this field.
  EXPECT_EQ(info->CurrentUserUsername, "");
  EXPECT_EQ(info->Players.count("ann"), 1U);

  std::optional<LobbyMemberData> member;
  server->GetMemberData(lobbyId, annPeerId, [&](const LobbyMemberData* data, const std::optional<std::string>& e) {
    ASSERT_NE(data, nullptr) << e.value_or("");
    member = *data;
  });
  master.Pump([&] { return member.has_value(); });
  EXPECT_EQ(member->Username, "ann");
  // Ann is the first to join, and the first join goes to red.
  EXPECT_EQ(member->Team, "red");

  std::optional<std::string> error;
  // Ann is the lobby's only member, so an id offset from hers belongs to nobody in it. The refusal
  // arrives as a null pointer plus a code.
  server->GetMemberData(lobbyId, annPeerId + 1000,
                        [&](const LobbyMemberData* data, const std::optional<std::string>& e) {
                          EXPECT_EQ(data, nullptr);
                          error = e;
                        });
  master.Pump([&] { return error.has_value(); });
  EXPECT_EQ(error, "PINITL");
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
