// A game server's side of rooms over real loopback connections: its room controller answers
// the master's admission requests, the client's rooms API hands the access to the scene's
// connector, and tokens are confirmed once.

#include "masterserver/modules/rooms/room_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/modules/rooms/room_connector.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {

// Records what it was asked to connect to.
class RecordingRoomConnector : public RoomConnector {
  KORVANE_TYPE(RecordingRoomConnector, RoomConnector, "Vessik.MasterServer.Tests.RecordingRoomConnector")

 public:
  // Keeps the packet and opens no connection, so a test can check how often and with what the
  // client API called the connector.
  void ConnectToGame(const RoomAccessPacket& access) override { accesses.push_back(access); }
  std::vector<RoomAccessPacket> accesses;
};

namespace {

using Networking::HrxOpCodes;
using Networking::ResponseStatus;

// The master, the game server and the players run in one process, and answers arrive only while
// the fixture pumps. Each helper therefore starts a call, pumps until its callback sets a flag,
// and returns what the callback stored. RegisterRoom must come first, since GetAccess and Validate
// go through the controller it stores.
class RoomControllerTest : public ::testing::Test {
 protected:
  RoomsModule* rooms = nullptr;
  SpawnersModule* spawners = nullptr;
  // rooms and spawners are declared above master because this lambda fills them: declared below,
  // their nullptr initializers would run later and wipe what was set during construction.
  Testing::MasterFixture master{{.addModules = [this](engine::GameObject& object) {
    spawners = object.AddComponent<SpawnersModule>();
    rooms = object.AddComponent<RoomsModule>();
    rooms->RegisterRoomPermissionLevel = 100;
  }}};
  Testing::MasterFixture::Client* gameServer = nullptr;
  std::shared_ptr<HrxRoomsServer> server;
  std::shared_ptr<RoomController> controller;

  void RegisterRoom(const RoomOptions& options = {}) {
    gameServer = &master.GameServer();
    server = std::make_shared<HrxRoomsServer>(gameServer->socket);
    bool done = false;
    server->RegisterRoom(options,
                         [&](const std::shared_ptr<RoomController>& made, const std::optional<std::string>& error) {
                           // The text is streamed only when the check fails, so the empty optional
                           // is not dereferenced on success.
                           EXPECT_FALSE(error) << *error;
                           controller = made;
                           done = true;
                         });
    master.Pump([&] { return done; });
    // A failure here ends this helper only, not the test that called it.
    ASSERT_NE(controller, nullptr);
  }

  // The access a player's client is given, through the client API.
  std::optional<RoomAccessPacket> GetAccess(HrxRoomsClient& client) {
    std::optional<RoomAccessPacket> got;
    bool done = false;
    client.GetAccess(controller->RoomId(),
                     [&](const RoomAccessPacket* access, const std::optional<std::string>& error) {
                       EXPECT_FALSE(error) << *error;
                       if (access) got = *access;
                       done = true;
                     });
    // The callback writes to locals by reference, so it has to have run before this method
    // returns.
    master.Pump([&] { return done; });
    return got;
  }

  struct Validation {
    std::optional<UsernameAndPeerIdPacket> player;
    std::optional<std::string> error;
  };
  Validation Validate(const std::string& token) {
    Validation result;
    bool done = false;
    controller->ValidateAccess(token,
                               [&](const UsernameAndPeerIdPacket* player, const std::optional<std::string>& error) {
                                 if (player) result.player = *player;
                                 result.error = error;
                                 done = true;
                               });
    master.Pump([&] { return done; });
    return result;
  }

  // Sends the request as a bare message, past the client API, so that tests see the status and the
  // text just as the master sent them.
  Testing::Answer AskAccess(Testing::MasterFixture::Client& player, std::int32_t roomId) {
    RoomAccessRequestPacket request;
    request.RoomId = roomId;
    return master.Ask(player, HrxOpCodes::GetRoomAccess, request.ToBytes());
  }
};

TEST_F(RoomControllerTest, TheDefaultProviderAdmitsWithAFreshGuidThatIsConfirmedOnce) {
  // Signing in takes many frames, each moving the driver's clock: everybody signs in first,
  // and the tokens get ample time, since lapsing is not what this test is about.
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  RoomOptions options;
  options.RoomIp = "10.1.2.3";
  options.RoomPort = 1500;
  options.AccessTimeoutPeriod = 3600;
  options.Properties = Networking::StringMap{{"map", "dock"}};
  RegisterRoom(options);
  // Has to exist before access is asked for, because the client API hands each access to the
  // connector it finds in the scene.
  auto* connector = engine::GameObject::Create("Connector")->AddComponent<RecordingRoomConnector>();

  HrxRoomsClient annClient(ann.socket);
  int received = 0;
  annClient.AccessReceived().Subscribe([&](const RoomAccessPacket&) { ++received; });
  const auto access = GetAccess(annClient);
  ASSERT_TRUE(access);
  // The pattern is that of a random GUID: a 4 opens the third group and one of 8, 9, a or b the
  // fourth.
  EXPECT_TRUE(std::regex_match(access->Token,
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << access->Token;
  EXPECT_EQ(access->RoomIp, "10.1.2.3");
  EXPECT_EQ(access->RoomPort, 1500);
  EXPECT_EQ(access->RoomId, controller->RoomId());
  // The address, port and properties come from the options the room was registered with; the
  // provider supplies the token.
  EXPECT_EQ(access->Properties, (Networking::StringMap{{"map", "dock"}}));
  ASSERT_TRUE(annClient.LastReceivedAccess());
  EXPECT_EQ(annClient.LastReceivedAccess()->Token, access->Token);
  EXPECT_EQ(received, 1);
  ASSERT_EQ(connector->accesses.size(), 1U);
  EXPECT_EQ(connector->accesses[0].Token, access->Token);

  EXPECT_EQ(GetAccess(annClient)->Token, access->Token) << "asking again within the time-out gives the same token";
  HrxRoomsClient bobClient(bob.socket);
  EXPECT_NE(GetAccess(bobClient)->Token, access->Token);

  const Validation first = Validate(access->Token);
  ASSERT_TRUE(first.player) << first.error.value_or("");
  EXPECT_EQ(first.player->Username, "ann");
  const std::int32_t annId = master.MasterPeer(ann)->Id();
  EXPECT_EQ(first.player->PeerId, annId);
  // The first confirmation used the token up, so the master refuses the second.
  EXPECT_EQ(Validate(access->Token).error, "FCTA");

  auto room = rooms->GetRoom(controller->RoomId());
  EXPECT_EQ(room->OnlineCount(), 1);
  controller->PlayerLeft(annId);
  // PlayerLeft is called without a callback, so the test waits for the master's own count to drop.
  master.Pump([&] { return room->OnlineCount() == 0; });
}

TEST_F(RoomControllerTest, TheProvidersDecisionOrItsTimeOutIsTheOneAnswer) {
  RegisterRoom();
  auto& ann = master.SignedIn("ann");
  // Declared outside the cases because the last provider stores its callback here, to be called
  // after the loop is over.
  RoomAccessProviderCallback late;
  struct Case {
    std::string name;
    RoomAccessProvider provider;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"refused with a reason",
       [](const RoomAccessProvideCheckPacket&, RoomAccessProviderCallback give) { give(nullptr, "Banned"); }, "Banned"},
      {"refused without a reason",
       [](const RoomAccessProvideCheckPacket&, RoomAccessProviderCallback give) { give(nullptr, std::nullopt); },
       "Unknown error"},
      {"never decides",
       [&](const RoomAccessProvideCheckPacket& data, RoomAccessProviderCallback give) {
         EXPECT_EQ(data.Username, "ann");
         // Keeping the callback without calling it leaves the request undecided, so the
         // controller's time-out has to answer.
         late = std::move(give);
       },
       "TO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->SetAccessProvider(c.provider);
    const Testing::Answer answer = AskAccess(ann, controller->RoomId());
    // A reason, a missing reason and a time-out reach the player with the same status; only the
    // text differs. Each answer also frees ann to ask again in the next case.
    EXPECT_EQ(answer.status, ResponseStatus::Unauthorized);
    EXPECT_EQ(answer.Text(), c.text);
  }

  // Deciding after the time-out changes nothing: the master never learns this token.
  ASSERT_TRUE(late);
  RoomAccessPacket tooLate;
  tooLate.Token = "too-late";
  late(&tooLate, std::nullopt);
  // A few frames give a wrongly sent answer time to reach the master before the token is tried.
  master.driver.Steps(5);
  EXPECT_EQ(Validate("too-late").error, "FCTA");
}

TEST_F(RoomControllerTest, ARoomWithoutAControllerHereIsNotHandled) {
  RegisterRoom();
  // Registered on the same connection, but not through the rooms API: no controller for it.
  const Testing::Answer registered = master.Ask(*gameServer, HrxOpCodes::RegisterRoom, RoomOptions().ToBytes());
  ASSERT_EQ(registered.status, ResponseStatus::Success);
  auto& ann = master.SignedIn("ann");
  // Ids count up from 0: the fixture's room has 0, and the one registered by bare message has 1.
  // The master knows room 1 and passes the request on, and the refusal comes from the game
  // server's side.
  const Testing::Answer answer = AskAccess(ann, 1);
  EXPECT_EQ(answer.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(answer.Text(), "There's no room controller with room id 1");
}

TEST_F(RoomControllerTest, ALapsedTokenFreesItsPlaceAfterTheSweep) {
  auto& ann = master.SignedIn("ann");
  auto& bob = master.SignedIn("bob");
  auto& cid = master.SignedIn("cid");
  // Every frame the fixture steps moves the clock: a period no test run can exhaust by itself.
  RoomOptions options;
  options.MaxPlayers = 2;
  options.AccessTimeoutPeriod = 3600;
  RegisterRoom(options);
  EXPECT_EQ(AskAccess(ann, 0).status, ResponseStatus::Success);
  EXPECT_EQ(AskAccess(bob, 0).status, ResponseStatus::Success);
  // Two unconfirmed tokens already fill the two places, though nobody has entered the room.
  EXPECT_EQ(AskAccess(cid, 0).Text(), "Room is already full");

  master.driver.AdvanceRealTime(options.AccessTimeoutPeriod + 0.5);
  // Waits for the rooms module to sweep by itself. The clock stands at least 0.5 s past the
  // period, so both tokens have lapsed and their places come free.
  master.Pump([&] { return rooms->GetRoom(0)->UnconfirmedCount() == 0; });
  EXPECT_EQ(AskAccess(cid, 0).status, ResponseStatus::Success);
}

TEST_F(RoomControllerTest, TheRoomIsChangedAndDestroyedThroughItsController) {
  RegisterRoom();
  const std::int32_t id = controller->RoomId();
  std::vector<RoomController*> destroyed;
  server->RoomDestroyed().Subscribe([&](RoomController& c) { destroyed.push_back(&c); });

  // Starts from a copy of the current options, since saving sends the whole set and not just the
  // changed name.
  RoomOptions renamed = controller->Options();
  renamed.Name = "Renamed";
  // Empty means not answered yet, which a plain bool could not tell from a failed save.
  std::optional<bool> saved;
  controller->SaveOptions(renamed, [&](bool ok, const std::optional<std::string>&) { saved = ok; });
  master.Pump([&] { return saved.has_value(); });
  EXPECT_TRUE(*saved);
  // The new name has to show on both sides: in the controller's own copy and in the master's
  // record.
  EXPECT_EQ(controller->Options().Name, "Renamed");
  EXPECT_EQ(rooms->GetRoom(id)->Options().Name, "Renamed");

  bool answered = false;
  controller->MakePublic([&] { answered = true; });
  master.Pump([&] { return answered; });
  EXPECT_TRUE(rooms->GetRoom(id)->Options().IsPublic);

  // Kept for comparing identity. The fixture still owns the controller, so the pointer stays valid
  // although the server has forgotten it.
  RoomController* raw = controller.get();
  std::optional<bool> gone;
  controller->Destroy([&](bool ok, const std::optional<std::string>&) { gone = ok; });
  master.Pump([&] { return gone.has_value(); });
  EXPECT_TRUE(*gone);
  EXPECT_EQ(rooms->GetRoom(id), nullptr);
  EXPECT_EQ(server->GetRoomController(id), nullptr);
  EXPECT_EQ(destroyed, std::vector<RoomController*>{raw});
}

TEST_F(RoomControllerTest, TheClientGetsRefusalsTranslated) {
  // The translator is shared by the whole process, so the test takes it away again at the end.
  // Codes other than this one pass through unchanged.
  Networking::SystemTerms::SetTranslator(
      [](std::string_view code) { return code == "RDNE" ? std::string("That room is gone") : std::string(code); });
  auto& ann = master.SignedIn("ann");
  HrxRoomsClient client(ann.socket);
  std::optional<std::string> error;
  client.GetAccess(42, [&](const RoomAccessPacket* access, const std::optional<std::string>& e) {
    EXPECT_EQ(access, nullptr);
    error = e.value_or("(none)");
  });
  master.Pump([&] { return error.has_value(); });
  EXPECT_EQ(error, "That room is gone");
  EXPECT_FALSE(client.LastReceivedAccess());
  Networking::SystemTerms::SetTranslator(nullptr);
}

TEST(RoomsApiFacadeTest, InstallGivesBothSidesARoomsModuleOverTheSharedConnection) {
  engine::testing::Driver driver;
  HrxRoomsClient::Install();
  HrxRoomsServer::Install();
  const auto client = Hrx::Client().Get<HrxRoomsClient>();
  const auto server = Hrx::Server().Get<HrxRoomsServer>();
  ASSERT_TRUE(client);
  ASSERT_TRUE(server);
  EXPECT_EQ(client->Connection(), Hrx::Connection());
  EXPECT_EQ(server->Connection(), Hrx::Connection());
  EXPECT_EQ(server->AccessProviderTimeout, 3.0F);
}

TEST(RoomsApiWithoutConnectionTest, CallsBackAtOnce) {
  engine::testing::Driver driver;
  HrxRoomsClient client(nullptr);
  HrxRoomsServer server(nullptr);
  std::vector<std::optional<std::string>> errors;
  // The generic pointer parameter lets one callback serve both GetAccess and ValidateAccess, whose
  // packet types differ.
  const auto record = [&](const auto*, const std::optional<std::string>& error) { errors.push_back(error); };
  client.GetAccess(1, record);
  server.RegisterRoom(
      [&](const std::shared_ptr<RoomController>&, const std::optional<std::string>& e) { errors.push_back(e); });
  server.ValidateAccess(1, "t", record);
  server.DestroyRoom(1, [&](bool, const std::optional<std::string>& e) { errors.push_back(e); });
  server.SaveOptions(1, RoomOptions(), [&](bool, const std::optional<std::string>& e) { errors.push_back(e); });
  // Nothing is pumped before this check: each of the five calls has to run its callback before it
  // returns.
  EXPECT_EQ(errors, std::vector<std::optional<std::string>>(5, "Not connected"));

  std::optional<bool> left;
  // Unlike the five calls above, this one reports failure by false alone, without an error text.
  server.NotifyPlayerLeft(1, 2, [&](bool ok, const std::optional<std::string>& e) {
    left = ok;
    EXPECT_FALSE(e);
  });
  EXPECT_EQ(left, false);

  // The scene has no connector here, so the call logs an error and returns.
  RoomConnector::Connect(RoomAccessPacket());
  EXPECT_TRUE(driver.capture().Contains(engine::LogSeverity::Error,
                                        "Failed to connect to game server. No Game Connector was found in the scene"));
}

}  // namespace
}  // namespace Vessik::MasterServer
