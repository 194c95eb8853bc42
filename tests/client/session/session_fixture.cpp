/*
 * Runs a real master on loopback sockets together with headless clients in one process. The
 * constructor starts the master on a fresh temporary SQLite file, NewClient adds a world to the
 * client list, and Pump drives the master while stepping every client from inside the master's own
 * wait. A call made through Do only starts a request; its answer arrives while Pump runs, so the
 * waiting helpers pair the two. The content is loaded once and shared by the master's operations
 * and all clients. Teardown goes clients, master, then files.
 */
#include "client/session/session_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>

#include "engine/ui/canvas_raster.h"

#include "gameops/install.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/fibers/fiber_module.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/net/hrx.h"

namespace Korvane::Testing {

namespace ms = Vessik::MasterServer;

namespace {

// The game's operations of the one master a fixture makes at a time.
GameOps::GameOpsModule* gameOps = nullptr;

// Only ever counts up, so the clients of a later test in the same process carry on from the last
// number instead of starting again at 1.
std::atomic<int> clientWorlds{0};

// A client of a test that failed leaves a picture of its screen in the test's working folder,
// beside the test's log, and names it there.
void PictureOfAFailure(int client) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // There is no current test outside a running one. HasFailure speaks for the whole test, so each
  // client still alive then leaves a picture, not just the one whose check failed.
  if (!test || !::testing::Test::HasFailure()) return;
  std::string name = std::string(test->test_suite_name()) + "." + test->name() + ".client" + std::to_string(client) + ".png";
  // Parameterised tests have slashes in their names, which would be read as folders:
  // "A/B.C/0.client1.png" becomes "A_B.C_0.client1.png".
  for (char& c : name)
    if (c == '/' || c == ' ') c = '_';
  if (engine::ScreenCapture::CaptureScreenshot(name))
    std::cout << "the screen of client " << client << " at the failure: " << std::filesystem::absolute(name).string() << "\n";
}

}  // namespace

std::shared_ptr<const ContentSet> SharedGameContent() {
  // The static keeps a failed result too, so later calls throw the same error without reading the
  // folder again.
  static const ContentLoadResult result = LoadContentSetFromFolder(KORVANE_DATA_DIR);
  if (!result.ok()) throw std::runtime_error("the game content cannot be loaded: " + result.ErrorText());
  return result.content;
}

const ContentSet& GameContent() { return *SharedGameContent(); }

ClientWorld::ClientWorld() : index_(++clientWorlds) {
  engine::World::Scope scope(test_.world());
  ms::HrxAuthClient::Install();
  ms::HrxSecurity::Install(ms::SecuritySettings{});
  GameContent().Install();
}

// The picture comes first, while the world still has its scene, and the connection is closed
// before the content is uninstalled. The scope is a local, so it ends before the world itself is
// destroyed.
ClientWorld::~ClientWorld() {
  engine::World::Scope scope(test_.world());
  PictureOfAFailure(index_);
  if (ms::Hrx::Exists()) {
    const auto& connection = ms::Hrx::Connection();
    if (connection && (connection->IsConnected() || connection->IsConnecting())) connection->Disconnect();
  }
  GameContent().Uninstall();
}

void ClientWorld::Do(const std::function<void()>& action) {
  engine::World::Scope scope(test_.world());
  action();
}

bool RecordingListener::Heard(const std::string& event) const {
  return std::find(events.begin(), events.end(), event) != events.end();
}

// The callback writes through `this`, so the outcome must stay at its address until the callback
// has run. With a null account, username keeps its former value.
KorvaneGameManager::LoginCallback LoginOutcome::Callback() {
  return [this](Vessik::Networking::ResponseStatus got, const ms::AccountInfoPacket* account,
                const std::optional<std::string>& text) {
    called = true;
    ++calls;
    status = got;
    hadAccount = account != nullptr;
    if (account) username = account->Username;
    error = text;
  };
}

SessionFixture::SessionFixture(std::function<void(engine::GameObject&)> addModules) {
  ms::Testing::MasterFixture::Options options;
  options.realSockets = true;
  std::random_device random;
  // The random number keeps test processes running side by side from sharing one store.
  gameStoreFile_ = std::filesystem::temp_directory_path() / ("korvane-game-" + std::to_string(random()) + ".sqlite3");
  options.addModules = [addModules = std::move(addModules), file = gameStoreFile_](engine::GameObject& object) {
    object.AddComponent<FiberModule>();
    auto database = ms::DocDb::OpenSqliteDatabase(file);
    gameOps = &GameOps::AddGameOps(object, SharedGameContent(), database, ms::MasterGameOpsSettings{});
    // Every client of a test signs in from the one loopback address.
    gameOps->Settings.requestsPerSecond = 1000;
    gameOps->Settings.requestBurst = 1000;
    // Runs last, so the caller can look up the modules AddGameOps has just added and change their
    // settings.
    if (addModules) addModules(object);
  };
  master_ = std::make_unique<ms::Testing::MasterFixture>(options);
}

SessionFixture::~SessionFixture() {
  // Client destructors disconnect, so they run while the master still exists. The master goes
  // before its files are removed.
  clients_.clear();
  master_.reset();
  gameOps = nullptr;
  // The store's file and its journal go with the master that used them.
  std::error_code ignored;
  // The empty suffix is the database itself. The others exist only in some SQLite journal modes,
  // and the error code overload lets a missing one pass.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(gameStoreFile_.string() + suffix, ignored);
}

MasterServerInfo SessionFixture::ServerInfo() const {
  MasterServerInfo info;
  info.serverNameKey = "Loopback";
  info.address = "127.0.0.1";
  info.port = master_->Port();
  return info;
}

// Each client is held by pointer, so the returned reference stays valid when the list grows.
ClientWorld& SessionFixture::NewClient() { return *clients_.emplace_back(std::make_unique<ClientWorld>()); }

bool SessionFixture::Pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The master paces its frames by the wall clock; each of its frames steps every client too.
  return master_->Pump(
      [&] {
        // Clients step before `done` is asked, so it sees what this round delivered to them.
        for (auto& client : clients_) client->Step(0.001);
        return done();
      },
      limit);
}

bool SessionFixture::Connect(ClientWorld& client) {
  client.Do([&] { KorvaneGameManager::ConnectToMasterSrevrer(ServerInfo()); });
  return Pump([&] { return client.Get([] { return KorvaneGameManager::IsConnected(); }); });
}

std::string SessionFixture::RegisterGuest(ClientWorld& client, const std::string& username) {
  std::optional<std::string> token;
  client.Do([&] {
    EXPECT_TRUE(KorvaneGameManager::RegisterGuestAccount(
        username, [&](bool ok, const std::string& guestToken, const OptionalText& error) {
          EXPECT_TRUE(ok) << error.value_or("");
          token = guestToken;
        }));
  });
  // Waits for a value, not a non-empty one, so a refused registration ends the wait at once
  // instead of running to the limit.
  Pump([&] { return token.has_value(); });
  return token.value_or("");
}

LoginOutcome SessionFixture::GuestLogin(ClientWorld& client, const std::string& token) {
  LoginOutcome outcome;
  client.Do([&] { EXPECT_TRUE(KorvaneGameManager::GuestLogin(token, outcome.Callback())); });
  Pump([&] { return outcome.called; });
  return outcome;
}

void SessionFixture::ReplaceHandler(std::int16_t opCode, Vessik::Networking::IncommingMessageHandler reply) {
  master_->Master().SetHandler(opCode, std::move(reply));
}

void SessionFixture::PushTo(const std::string& username, std::int16_t opCode, std::vector<std::uint8_t> data) {
  // On failure this returns from PushTo only; the calling test goes on with the failure recorded.
  ASSERT_NE(gameOps, nullptr);
  gameOps->PushToUser(username, opCode, std::move(data));
}

}  // namespace Korvane::Testing
