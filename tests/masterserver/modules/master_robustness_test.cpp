// The master under hostile input and hard crashes: random frames at the accounts op codes
// against a master in this process, and the real program killed with SIGKILL while
// clients register, with the database read directly afterwards.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "korvane_program.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/docdb/test_backends.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/message.h"

extern char** environ;

namespace Vessik::MasterServer {
namespace master_robustness_test {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kAppId = "KorvaneMasterServer";
constexpr const char* kVersion = "3.1.0";

StringMap Registration(const std::string& loginId, const std::string& password) {
  return {{"signinmethod", "0"},
          {"loginid", loginId},
          {"username", "U" + loginId},
          {"password", password},
          {"email", loginId + "@example.com"}};
}

// Steps the world until `done`, for at most `frames` steps and a few seconds. With
// `realTime` each frame is as long as the real time since the previous one, so the
// clients' time-outs keep pace with a master in another process.
bool PumpUntil(engine::testing::Driver& driver, const std::function<bool()>& done, int frames = 2000000,
               std::chrono::seconds wall = std::chrono::seconds(15), bool realTime = false) {
  const auto giveUp = std::chrono::steady_clock::now() + wall;
  auto last = std::chrono::steady_clock::now();
  for (int frame = 0; frame < frames && !done(); ++frame) {
    const auto now = std::chrono::steady_clock::now();
    if (now > giveUp) break;
    if (realTime) {
      driver.Step(std::max(std::chrono::duration<double>(now - last).count(), 1e-6));
      last = now;
    } else {
      driver.Step();
    }
  }
  return done();
}

// ---- random frames against a master in this process

class MasterRandomFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database = DocDb::OpenSqliteDatabase(dir.Path() / "master.sqlite3");
    Hrx::Server().DbAccessors.SetAccessor<IAuthDatabase>(std::make_shared<AuthDbMongo>(database));

    engine::GameObject* object = engine::GameObject::Create("MasterServer");
    object->SetActive(false);
    master = object->AddComponent<MasterServerBehaviour>();
    master->ApplySettings(MasterSettings{});
    accounts = object->AddComponent<AuthModule>();
    accounts->GameVersion = kVersion;
    object->SetActive(true);
    master->StartServer(0);
    ASSERT_TRUE(master->IsRunning());
  }
  void TearDown() override {
    accounts->WaitForQueuedWork();
    players.clear();
    fuzzSockets.clear();
    engine::Object::DestroyImmediate(master->gameObject());
  }

  // The master and its clients talk over real sockets: each frame lasts the real time since
  // the last, so the master's time-outs (an unadmitted connection's among them) never run
  // ahead of the packets a loaded machine delays.
  bool Pump(const std::function<bool()>& done) {
    return PumpUntil(driver, done, 2000000, std::chrono::seconds(15), true);
  }

  std::shared_ptr<Networking::ClientSocketLidgren> NewSocket() {
    auto socket = std::make_shared<Networking::ClientSocketLidgren>(kAppId, 4.0F, 180.0F);
    socket->Connect("127.0.0.1", master->ListeningPort());
    EXPECT_TRUE(Pump([&] { return socket->IsConnected(); }));
    return socket;
  }
  struct Player {
    std::shared_ptr<Networking::ClientSocketLidgren> socket;
    std::unique_ptr<HrxAuthClient> auth;
  };
  HrxAuthClient& Connect() {
    auto& player = players.emplace_back();
    player.socket = NewSocket();
    player.auth = std::make_unique<HrxAuthClient>(player.socket, std::make_shared<HrxSecurity>(player.socket));
    return *player.auth;
  }
  bool Register(HrxAuthClient& auth, const StringMap& data) {
    std::optional<bool> ok;
    auth.Register(data, [&](bool success, const std::optional<std::string>&, const std::optional<std::string>&) {
      ok = success;
    });
    Pump([&] { return ok.has_value(); });
    return ok.value_or(false);
  }
  ResponseStatus SignIn(HrxAuthClient& auth, const std::string& loginId, const std::string& password) {
    std::optional<ResponseStatus> got;
    auth.LogIn({{"version", kVersion}, {"signinmethod", "0"}, {"loginid", loginId}, {"password", password}},
               [&](ResponseStatus status, const AccountInfoPacket*, const std::optional<std::string>&) { got = status; });
    Pump([&] { return got.has_value(); });
    return got.value_or(ResponseStatus::Default);
  }
  // A connection that has done the key exchange, so encrypted garbage gets past decryption.
  std::string KeyedConnection() {
    auto socket = NewSocket();
    fuzzSockets.push_back(socket);
    HrxSecurity security(socket);
    std::optional<std::optional<std::string>> key;
    security.GetAesKey([&](const std::optional<std::string>& k) { key = k; }, socket);
    Pump([&] { return key.has_value(); });
    EXPECT_TRUE(key.has_value() && key->has_value());
    return key && *key ? **key : std::string();
  }
  std::optional<DocDb::Document> StoredAccount(const std::string& loginId) {
    return database->GetCollection("accounts").FindOne({{"LoginID", loginId}});
  }

  docdb_test::TempDir dir;
  std::shared_ptr<DocDb::Database> database;
  engine::testing::Driver driver;
  MasterServerBehaviour* master = nullptr;
  AuthModule* accounts = nullptr;
  std::vector<Player> players;
  std::vector<std::shared_ptr<Networking::ClientSocketLidgren>> fuzzSockets;
};

TEST_F(MasterRandomFramesTest, ThousandRandomFramesChangeNoStoredAccount) {
  HrxAuthClient& setup = Connect();
  ASSERT_TRUE(Register(setup, Registration("alpha001", "alpha-pass")));
  HrxAuthClient& setup2 = Connect();
  ASSERT_TRUE(Register(setup2, Registration("bravo002", "bravo-pass")));
  accounts->WaitForQueuedWork();
  const auto alphaBefore = StoredAccount("alpha001");
  const auto bravoBefore = StoredAccount("bravo002");
  ASSERT_TRUE(alphaBefore.has_value());
  ASSERT_TRUE(bravoBefore.has_value());

  const std::vector<std::int16_t> opCodes = {HrxOpCodes::LogIn,          HrxOpCodes::RegisterAccount,
                                             HrxOpCodes::PasswordResetCodeRequest, HrxOpCodes::PasswordChange,
                                             HrxOpCodes::GetPeerAccountInfo, HrxOpCodes::ConvertGuestAccount};
  std::string key = KeyedConnection();
  ASSERT_FALSE(key.empty());
  HrxSecurity cipher(nullptr);
  std::mt19937 random(20261226);
  auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };

  int reconnects = 0;
  for (int frame = 0; frame < 1000; ++frame) {
    // The master may drop a connection that sends nonsense; carry on with a fresh one.
    if (!fuzzSockets.back()->IsConnected()) {
      ASSERT_LT(++reconnects, 200) << "the master keeps refusing connections";
      key = KeyedConnection();
      ASSERT_FALSE(key.empty());
    }
    Bytes payload(below(400));
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    if (below(2) == 0) payload = cipher.EncryptAES(payload, key);

    Networking::Message message(opCodes[below(static_cast<std::uint32_t>(opCodes.size()))], std::move(payload));
    message.SetFlags(static_cast<std::uint8_t>(random()));
    if (below(2) == 0) message.SetAckRequestId(static_cast<std::int32_t>(random()));
    if (below(4) == 0) {
      message.SetAckResponseId(static_cast<std::int32_t>(random()));
      message.SetStatus(static_cast<ResponseStatus>(below(256)));
    }
    fuzzSockets.back()->Peer()->SendMessage(message);
    driver.Step();
  }

  // Frames arrive in order: once a plain request is answered, every frame before it was read.
  // The last connection may yet be dropped for what it sent; a fresh one then asks.
  std::optional<ResponseStatus> guid;
  for (int attempt = 0; attempt < 3 && !guid; ++attempt) {
    if (!fuzzSockets.back()->IsConnected()) KeyedConnection();
    const auto socket = fuzzSockets.back();
    socket->SendMessage(HrxOpCodes::PeerGuidRequest,
                        [&](ResponseStatus status, const IncommingMessagePtr&) { guid = status; });
    Pump([&] { return guid.has_value() || !socket->IsConnected(); });
  }
  ASSERT_TRUE(guid.has_value());
  EXPECT_EQ(*guid, ResponseStatus::Success);
  accounts->WaitForQueuedWork();
  driver.Steps(5);
  accounts->WaitForQueuedWork();

  EXPECT_EQ(StoredAccount("alpha001"), alphaBefore);
  EXPECT_EQ(StoredAccount("bravo002"), bravoBefore);

  HrxAuthClient& player = Connect();
  EXPECT_EQ(SignIn(player, "alpha001", "alpha-pass"), ResponseStatus::Success);
}

// ---- SIGKILL of the real program during registrations

using korvane_program::ProgramRun;

class MasterKillTest : public ::testing::TestWithParam<docdb_test::Backend> {
 protected:
  void TearDown() override { registrars.clear(); }

  struct Registrar {
    std::shared_ptr<Networking::ClientSocketLidgren> socket;
    std::unique_ptr<HrxAuthClient> auth;
  };

  docdb_test::TempDir dir;
  engine::testing::Driver driver;
  std::vector<Registrar> registrars;
};

TEST_P(MasterKillTest, KilledMasterKeepsEveryAcknowledgedRegistration) {
  std::string connection;
  if (GetParam() == docdb_test::Backend::Postgres) {
    auto& server = docdb_test::PostgresServer::Get();
    ASSERT_TRUE(server.Running()) << server.Problem();
    connection = server.NewDatabase();
  }
  const std::filesystem::path data = dir.Path() / "data";
  const std::filesystem::path settings = dir.Path() / "master.json";
  // The registrars share one address: the settings lift its hourly share, which also shows
  // that the limits of the settings file reach the accounts module.
  std::ofstream(settings) << R"({"dataFolder": ")" + data.string() +
                                 R"(", "limits": {"registrationsPerAddressPerHour": 1000, "registrationsPerNetworkPerHour": 1000}})";

  const int port = engine::testing::FreePort();
  std::vector<std::string> args = {"-hrxStartMaster", "-hrxMachinePort", std::to_string(port), "-hrxSettings",
                                   settings.string()};
  if (!connection.empty()) args.insert(args.end(), {"-hrxDbConnectionString", connection});
  ProgramRun run;
  run.Start(args);
  ASSERT_TRUE(run.WaitFor("listening on 127.0.0.1:" + std::to_string(port))) << run.text;

  for (int i = 0; i < 4; ++i) {
    auto& registrar = registrars.emplace_back();
    registrar.socket = std::make_shared<Networking::ClientSocketLidgren>(kAppId, 4.0F, 180.0F);
    registrar.socket->Connect("127.0.0.1", port);
    registrar.auth = std::make_unique<HrxAuthClient>(registrar.socket, std::make_shared<HrxSecurity>(registrar.socket));
  }
  ASSERT_TRUE(PumpUntil(driver, [&] {
    for (auto& r : registrars)
      if (!r.socket->IsConnected()) return false;
    return true;
  }, 2000000, std::chrono::seconds(15), true));

  // Each connection keeps one registration in flight; the kill lands while several are.
  // The answers live apart from the connections: a request still waiting when a connection
  // goes is answered then, after the test has stopped counting.
  struct Burst {
    std::vector<std::string> acknowledged;
    std::vector<bool> busy;
    int refused = 0;
    std::string firstRefusal;
  };
  auto burst = std::make_shared<Burst>();
  burst->busy.assign(registrars.size(), false);
  constexpr std::size_t kAcknowledgedBeforeKill = 40;
  int sent = 0;
  const bool reached = PumpUntil(
      driver,
      [&] {
        for (std::size_t i = 0; i < registrars.size(); ++i) {
          if (burst->busy[i]) continue;
          burst->busy[i] = true;
          const std::string loginId = "burst" + std::to_string(sent++);
          registrars[i].auth->Register(
              Registration(loginId, "burst-pass"),
              [burst, i, loginId](bool ok, const std::optional<std::string>&, const std::optional<std::string>& e) {
                burst->busy[i] = false;
                if (ok) {
                  burst->acknowledged.push_back(loginId);
                } else if (burst->refused++ == 0) {
                  burst->firstRefusal = e.value_or("(no reason)");
                }
              });
        }
        return burst->acknowledged.size() >= kAcknowledgedBeforeKill || burst->refused > 0;
      },
      2000000, std::chrono::seconds(30), true);
  run.Kill();
  // Only what the client had received before the kill counts as acknowledged.
  const std::vector<std::string> known = burst->acknowledged;
  const int refused = burst->refused;
  ASSERT_TRUE(reached) << "registrations acknowledged: " << known.size() << "\n" << run.text;
  ASSERT_EQ(refused, 0) << burst->firstRefusal << "\n" << run.text;
  EXPECT_GT(sent, static_cast<int>(known.size())) << "no registration was in flight at the kill";
  registrars.clear();

  auto database = connection.empty() ? DocDb::OpenSqliteDatabase(data / DocDb::kDefaultSqliteFileName)
                                     : DocDb::OpenPostgresDatabase(connection);
  auto stored = database->GetCollection("accounts");
  for (const auto& loginId : known) {
    const auto document = stored.FindOne({{"LoginID", loginId}});
    ASSERT_TRUE(document.has_value()) << loginId << " was acknowledged but is not stored";
    EXPECT_EQ(document->value("Username", ""), "U" + loginId);
  }
}

DOCDB_ALL_BACKENDS(MasterKillTest);

}  // namespace master_robustness_test
}  // namespace Vessik::MasterServer
