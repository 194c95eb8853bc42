/*
 * Sets up a master server with the game-ops module on a test database, and gives tests the
 * client-side steps to drive it. Requests go out through a client's socket, and the helpers then
 * wait through the master fixture until a reply or a state change is seen. Work that runs per user
 * is flushed by Settle, which the sign-in and sign-out helpers call, so a test that reads a stored
 * record next finds the effects of earlier work. Rooms take two steps: GameServerWithRoom installs
 * the token handler that Admit later relies on.
 */
#include "game_ops_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "gameops/install.h"
#include "gameops/player_store.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/fibers/fiber_module.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/profiles_module.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/net/hrx_op_codes.h"

namespace Korvane::GameOps::Testing {
namespace {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::HrxOpCodes;
using Vessik::Networking::ResponseStatus;

// The random number in the name keeps fixtures that run side by side out of each other's files,
// since create_directories also accepts a folder that already exists.
std::filesystem::path NewFolder() {
  std::random_device random;
  auto path = std::filesystem::temp_directory_path() / ("korvane-gameops-" + std::to_string(random()));
  std::filesystem::create_directories(path);
  return path;
}

// An empty connection selects a SQLite file inside the folder. Calling this twice with the same
// arguments therefore opens the same file twice, which gives the fixture's separate read
// connection the same data.
std::shared_ptr<ms::DocDb::Database> OpenGameDatabase(const std::string& connection, const std::filesystem::path& folder) {
  return connection.empty() ? ms::DocDb::OpenSqliteDatabase(folder / "game.sqlite3")
                            : ms::DocDb::OpenDatabase(connection, folder);
}

}  // namespace

// The content is loaded on the first call and shared by every later one in the process, so a load
// failure is reported in the test that happened to call first, not in the ones after it.
std::shared_ptr<const ContentSet> DataContent() {
  static const std::shared_ptr<const ContentSet> content = [] {
    auto loaded = LoadContentSetFromFolder(KORVANE_DATA_DIR);
    if (!loaded.ok()) ADD_FAILURE() << loaded.ErrorText();
    return loaded.content;
  }();
  return content;
}

// Copies the characters alone, with no length prefix or terminating zero: "ab" gives two bytes.
Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

GameOpsFixture::GameOpsFixture() : GameOpsFixture(Options{}) {}

// The database initialiser reads folder, so folder has to be declared before database in the
// class. The module callback holds its own copy of options, because the parameter ends with the
// constructor.
GameOpsFixture::GameOpsFixture(Options options)
    : folder(options.folder.empty() ? NewFolder() : options.folder),
      database(OpenGameDatabase(options.connection, folder)),
      master({.addModules =
                  [this, options](engine::GameObject& object) {
                    object.AddComponent<FiberModule>();
                    object.AddComponent<ms::SpawnersModule>();
                    // Profiles without a store: they start from their defaults and are not saved.
                    object.AddComponent<ms::ProfilesModule>();
                    object.AddComponent<KorvanePlayerProfile>();
                    rooms = object.AddComponent<ms::RoomsModule>();
                    rooms->RegisterRoomPermissionLevel = 100;
                    core = &AddGameOps(object, DataContent(), database, ms::MasterGameOpsSettings{});
                    // As the master has it: reads that need no group go through a connection
                    // of their own.
                    if (options.readConnection) core->ReadDatabase = OpenGameDatabase(options.connection, folder);
                    core->GameServerPermissionLevel = 100;
                    // Both callbacks look up rooms through this when they are called, so they
                    // follow the fixture's own rooms module and need the fixture to stay at its
                    // address.
                    core->PlacesHostedBy = [this](Vessik::Networking::IPeer& server) {
                      return rooms->PlacesHostedBy(server);
                    };
                    core->IsUserHostedBy = [this](Vessik::Networking::IPeer& server, const std::string& name) {
                      return rooms->HostsUser(server, name);
                    };
                  },
              .realSockets = options.realSockets,
              .signInsWaitOutside = true}),
      ownsFolder_(options.folder.empty()) {}

// Only a folder made here is removed; one passed in through options is left, so a later fixture
// can open the same data. The error_code overload keeps a failed removal from throwing out of the
// destructor.
GameOpsFixture::~GameOpsFixture() {
  if (!ownsFolder_) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

Answer GameOpsFixture::Ask(Client& from, std::int16_t opCode, Bytes payload) {
  return AskOutside(master, from, opCode, std::move(payload));
}

// The reply is copied out of the message inside the callback, and a null message leaves the data
// empty. If no reply was stored when the wait ends, the caller gets a default Answer.
Answer AskOutside(ms::Testing::MasterFixture& master, Client& from, std::int16_t opCode, Bytes payload) {
  std::optional<Answer> got;
  from.socket->SendMessage(opCode, std::move(payload),
                           [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr& m) {
                             Answer answer{status, {}};
                             if (m) answer.data.assign(m->AsBytes().begin(), m->AsBytes().end());
                             got = std::move(answer);
                           });
  master.AwaitOutside([&] { return got.has_value(); });
  return got.value_or(Answer{});
}

// Queues a work that does nothing for this user and waits until its Finally callback has run.
void GameOpsFixture::Settle(const std::string& username) {
  std::atomic<bool> done{false};
  // Told on the main thread after what the earlier works told there.
  core->RunForUser(username, [&done](GameOpsModule::Outcome& outcome) { outcome.Finally([&done](bool) { done = true; }); });
  master.AwaitOutside([&] { return done.load(); });
}

Client& GameOpsFixture::SignedIn(const std::string& username) {
  Client& client = master.SignedIn(username);
  Settle(username);
  return client;
}

Client& GameOpsFixture::SignedInAgain(const Client& earlier) {
  Client& client = master.SignedInAgain(earlier);
  Settle(client.username);
  return client;
}

// A missing record fails the test without stopping it, so a default PlayerData is returned for the
// caller to go on with.
PlayerData GameOpsFixture::Stored(const std::string& username) {
  const auto stored = core->Store().Find(username);
  EXPECT_TRUE(stored) << username << " has no record";
  return stored ? stored->record : PlayerData();
}

void GameOpsFixture::SignOut(Client& client) {
  // The name is copied first, as both waits below need it after the disconnect.
  const std::string username = client.username;
  client.socket->Disconnect();
  master.AwaitOutside([&] { return !core->IsSignedIn(username); });
  // Being signed out does not mean the user's queued works have finished, hence the second wait.
  Settle(username);
}

Client& GameOpsFixture::GameServerWithRoom(std::int32_t& roomId, std::int32_t maxPlayers) {
  Client& server = master.GameServer();
  // Grants every access check with a token built from the username, such as "token-ann". Admit
  // builds the same string itself instead of reading it from the reply, so the two must change
  // together.
  server.socket->SetHandler(HrxOpCodes::ProvideRoomAccessCheck, [](const Vessik::Networking::IncommingMessagePtr& m) {
    ms::RoomAccessProvideCheckPacket check;
    m->Deserialize(check);
    ms::RoomAccessPacket access;
    access.Token = "token-" + check.Username;
    access.RoomId = check.RoomId;
    m->Respond(access, ResponseStatus::Success);
  });
  ms::RoomOptions options;
  options.MaxPlayers = maxPlayers;
  const Answer registered = master.Ask(server, HrxOpCodes::RegisterRoom, options.ToBytes());
  EXPECT_EQ(registered.status, ResponseStatus::Success);
  // The id goes out through the parameter because the return value is the server client.
  roomId = ms::Testing::Int32Of(registered.data);
  return server;
}

// The player must ask for access first, then the game server presents the token. ASSERT_EQ returns
// from this function alone, so a refused first step skips the second while the calling test
// carries on.
void GameOpsFixture::Admit(Client& gameServer, std::int32_t roomId, Client& player) {
  ms::RoomAccessRequestPacket request;
  request.RoomId = roomId;
  ASSERT_EQ(master.Ask(player, HrxOpCodes::GetRoomAccess, request.ToBytes()).status, ResponseStatus::Success);
  ms::RoomAccessValidatePacket validate;
  validate.RoomId = roomId;
  validate.Token = "token-" + player.username;
  ASSERT_EQ(master.Ask(gameServer, HrxOpCodes::ValidateRoomAccess, validate.ToBytes()).status, ResponseStatus::Success);
}

std::vector<Bytes>& GameOpsFixture::Pushes(Client& client, std::int16_t opCode) {
  // Each list has its own heap allocation, so growing pushes_ moves only the pointers. The
  // handler's pointer and the returned reference stay valid when Pushes is called again.
  pushes_.push_back(std::make_unique<std::vector<Bytes>>());
  std::vector<Bytes>* list = pushes_.back().get();
  client.socket->SetHandler(opCode, [list](const Vessik::Networking::IncommingMessagePtr& m) {
    list->emplace_back(m->AsBytes().begin(), m->AsBytes().end());
  });
  return *list;
}

}  // namespace Korvane::GameOps::Testing
