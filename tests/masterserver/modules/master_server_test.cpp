// The master's host over real loopback (reliable UDP): the key exchange end to end, the
// per-peer security record, start-up from the command line, module reports, and one run of
// the real program (start, "listening", SIGINT, exit code 0).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "korvane_program.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/logging.h"

extern char** environ;

namespace Vessik::MasterServer {
namespace {

using ::testing::HasSubstr;
using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Bytes = std::vector<std::uint8_t>;

// Records every framework log line.
struct LogLines {
  LogLines() {
    Networking::LogManager::Reset();
    Networking::LogManager::Initialize(
        {[this](Networking::WqLogger&, Networking::LogLevel, std::string_view m) { lines.emplace_back(m); }},
        Networking::LogLevel::All);
  }
  ~LogLines() { Networking::LogManager::Reset(); }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::vector<std::string> lines;
};

class RequiresMissing : public ServerModuleBehaviour {
  KORVANE_TYPE(RequiresMissing, ServerModuleBehaviour, "Tests.Master.RequiresMissing")
 public:
  RequiresMissing();
};
class NeverAdded : public ServerModuleBehaviour {
  KORVANE_TYPE(NeverAdded, ServerModuleBehaviour, "Tests.Master.NeverAdded")
};
RequiresMissing::RequiresMissing() { AddDependency<NeverAdded>(); }
class Standalone : public ServerModuleBehaviour {
  KORVANE_TYPE(Standalone, ServerModuleBehaviour, "Tests.Master.Standalone")
};

class MasterServerTest : public ::testing::Test {
 protected:
  // A master made with its settings in place before it becomes active.
  MasterServerBehaviour* MakeMaster(const MasterSettings& settings = {}) {
    engine::GameObject* object = engine::GameObject::Create("MasterServer");
    object->SetActive(false);
    auto* master = object->AddComponent<MasterServerBehaviour>();
    master->ApplySettings(settings);
    object->SetActive(true);
    return master;
  }
  Networking::ClientSocketLidgren& Connect(int port) {
    clients.push_back(std::make_shared<Networking::ClientSocketLidgren>("KorvaneMasterServer", 4.0F, 180.0F));
    auto& client = *clients.back();
    client.Connect("127.0.0.1", port);
    Pump([&] { return client.IsConnected(); });
    return client;
  }
  bool Pump(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int frame = 0; frame < 10000000 && !done(); ++frame) {
      driver.Step();
      if (std::chrono::steady_clock::now() > giveUp) break;
    }
    if (done()) return true;
    ADD_FAILURE() << "condition not met in time";
    return false;
  }
  std::pair<ResponseStatus, Bytes> Ask(Networking::IMsgDispatcher& from, std::int16_t opCode, Bytes payload = {}) {
    std::optional<std::pair<ResponseStatus, Bytes>> got;
    from.SendMessage(opCode, std::move(payload), [&](ResponseStatus status, const IncommingMessagePtr& m) {
      got.emplace(status, m ? Bytes(m->AsBytes().begin(), m->AsBytes().end()) : Bytes{});
    });
    Pump([&] { return got.has_value(); });
    return got.value_or(std::pair{ResponseStatus::Default, Bytes{}});
  }
  PeerSecurityExtension& OnlyPeerSecurity(MasterServerBehaviour& master) {
    EXPECT_EQ(master.ConnectedPeers().size(), 1u);
    return *master.ConnectedPeers().begin()->second->GetExtension<PeerSecurityExtension>();
  }

  LogLines logs;
  engine::testing::Driver driver;
  std::vector<std::shared_ptr<Networking::ClientSocketLidgren>> clients;
};

TEST_F(MasterServerTest, KeyExchangeAgreesOnTheSecretTheMasterKeepsForThePeer) {
  MasterServerBehaviour* master = MakeMaster();
  master->StartServer(0);
  ASSERT_TRUE(master->IsRunning());
  auto& client = Connect(master->ListeningPort());
  Pump([&] { return master->ConnectedPeers().size() == 1; });

  auto connection = clients.back();
  HrxSecurity security(connection);
  std::optional<std::optional<std::string>> secret;
  security.GetAesKey([&](const std::optional<std::string>& key) { secret = key; }, connection);
  Pump([&] { return secret.has_value(); });
  ASSERT_TRUE(secret.has_value() && secret->has_value());
  const PeerSecurityExtension& record = OnlyPeerSecurity(*master);
  EXPECT_EQ(record.AesKey, **secret);

  // What the client encrypts under the secret, the master decrypts under its copy.
  const Bytes payload = {'s', 'i', 'g', 'n', '-', 'i', 'n'};
  EXPECT_EQ(HrxSecurity(nullptr).DecryptAES(security.EncryptAES(payload, **secret), *record.AesKey), payload);

  // A repeated request gets the same ciphertext; a request that is no key is refused.
  const RsaKeyPair keys = RsaKeyPair::Generate(2048);
  const std::string xml = keys.PublicKey().ToXml();
  const auto again = Ask(client, HrxOpCodes::AesKeyRequest, Bytes(xml.begin(), xml.end()));
  EXPECT_EQ(again.first, ResponseStatus::Success);
  EXPECT_EQ(again.second, record.AesKeyEncrypted);
}

TEST_F(MasterServerTest, GarbageKeyRequestIsRefusedAndTheMasterGoesOn) {
  MasterServerBehaviour* master = MakeMaster();
  master->StartServer(0);
  auto& client = Connect(master->ListeningPort());
  EXPECT_EQ(Ask(client, HrxOpCodes::AesKeyRequest, Bytes{0x00, 0xFF, '<', 'R'}).first, ResponseStatus::Invalid);
  EXPECT_EQ(Ask(client, HrxOpCodes::PeerGuidRequest).first, ResponseStatus::Success);
}

TEST_F(MasterServerTest, PermissionKeysFromTheSettingsSetThePeersLevel) {
  MasterSettings settings;
  settings.permissionKeys = {{"game-server-key", 10}};
  MasterServerBehaviour* master = MakeMaster(settings);
  master->StartServer(0);
  auto& client = Connect(master->ListeningPort());
  Pump([&] { return master->ConnectedPeers().size() == 1; });

  const auto wrong = Ask(client, HrxOpCodes::RequestPermissionLevel, Bytes{'n', 'o', 'p', 'e'});
  EXPECT_EQ(wrong.first, ResponseStatus::Unauthorized);
  EXPECT_EQ(std::string(wrong.second.begin(), wrong.second.end()), "IPK");
  EXPECT_EQ(OnlyPeerSecurity(*master).PermissionLevel, 0);

  const std::string key = "game-server-key";
  const auto right = Ask(client, HrxOpCodes::RequestPermissionLevel, Bytes(key.begin(), key.end()));
  EXPECT_EQ(right.first, ResponseStatus::Success);
  EXPECT_EQ(right.second, (Bytes{0, 0, 0, 10}));
  EXPECT_EQ(OnlyPeerSecurity(*master).PermissionLevel, 10);
}

TEST_F(MasterServerTest, PeerGuidRequestAnswersTheGuidOfThePeersRecord) {
  MasterServerBehaviour* master = MakeMaster();
  master->StartServer(0);
  auto& client = Connect(master->ListeningPort());
  const auto answer = Ask(client, HrxOpCodes::PeerGuidRequest);
  EXPECT_EQ(answer.first, ResponseStatus::Success);
  const auto& guid = OnlyPeerSecurity(*master).UniqueGuid.ToByteArray();
  EXPECT_EQ(answer.second, Bytes(guid.begin(), guid.end()));
  PeerGuidBytes bytes = guid;
  EXPECT_NE(master->GetPeerByGuid(bytes), nullptr);
}

TEST_F(MasterServerTest, StartsByItselfOnTheMachinePortOfTheCommandLine) {
  const int port = engine::testing::FreePort();
  engine::Application::SetCommandLineArgs({"korvane", "-hrxStartMaster", "-hrxMachinePort", std::to_string(port)});
  int started = 0;
  MasterServerBehaviour::MasterStarted().Subscribe([&](MasterServerBehaviour&) { ++started; });
  MasterServerBehaviour* master = MakeMaster();
  EXPECT_EQ(master->Port, port);
  EXPECT_FALSE(master->IsRunning());
  Pump([&] { return master->IsRunning(); });
  EXPECT_EQ(master->ListeningPort(), port);
  EXPECT_TRUE(MasterServerBehaviour::IsMasterRunning());
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(logs.Has("Started on port: " + std::to_string(port)));
  Connect(port);
}

TEST_F(MasterServerTest, WithoutTheStartArgumentNothingStarts) {
  MasterServerBehaviour* master = MakeMaster();
  driver.Steps(5);
  EXPECT_FALSE(master->IsRunning());
  EXPECT_FALSE(MasterServerBehaviour::IsMasterRunning());
  EXPECT_EQ(master->Port, 5000);
}

TEST_F(MasterServerTest, ReportsTheModulesThatCameUpAndThoseThatDidNot) {
  MasterServerBehaviour* master = MakeMaster();
  master->LogLevel = Networking::LogLevel::Debug;
  Networking::LogManager::GetLogger("MasterServerBehaviour").logLevel = Networking::LogLevel::Debug;
  engine::GameObject::Create("Standalone", master->transform())->AddComponent<Standalone>();
  engine::GameObject::Create("Waiting", master->transform())->AddComponent<RequiresMissing>();
  master->StartServer(0);
  EXPECT_TRUE(logs.Has("Some of the Master Server modules failed to initialize: \nTests.Master.RequiresMissing"));
  EXPECT_TRUE(logs.Has("Successfully initialized modules: \nTests.Master.Standalone"));
  EXPECT_EQ(master->GetModule<Standalone>()->Server(), master);
}

TEST_F(MasterServerTest, SecondMasterDestroysItsOwnObject) {
  MasterServerBehaviour* first = MakeMaster();
  engine::Ref<engine::GameObject> second = MakeMaster()->gameObject();
  driver.Step();
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(MasterServerBehaviour::Instance(), first);
}

// ---- the real program

using korvane_program::ProgramRun;

class KorvaneProgramTest : public ::testing::Test {
 protected:
  KorvaneProgramTest() {
    folder = std::filesystem::temp_directory_path() /
             ("korvane-master-e2e-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  ~KorvaneProgramTest() override { std::filesystem::remove_all(folder); }
  std::string Settings(const std::string& text) {
    const auto path = folder / "master.json";
    std::ofstream(path) << text;
    return path.string();
  }
  std::filesystem::path folder;
};

TEST_F(KorvaneProgramTest, MasterListensAndStopsCleanlyOnSigint) {
  const int port = engine::testing::FreePort();
  const std::string settings = Settings(R"({"dataFolder": ")" + (folder / "data").string() +
                                        R"(", "smtp": {"password": "e2e-smtp-secret"}})");
  ProgramRun run;
  run.Start({"-hrxStartMaster", "-hrxMachinePort", std::to_string(port), "-hrxSettings", settings},
            {"KORVANE_PASSWORD_SALT=e2e-salt-secret"});
  ASSERT_TRUE(run.WaitFor("listening on 127.0.0.1:" + std::to_string(port))) << run.text;
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "masterserver.sqlite3"));
  ASSERT_EQ(kill(run.pid, SIGINT), 0);
  EXPECT_EQ(run.Wait(), 0) << run.text;
  EXPECT_THAT(run.text, ::testing::Not(HasSubstr("secret")));
}

TEST_F(KorvaneProgramTest, MalformedSettingsRefuseToStart) {
  ProgramRun run;
  run.Start({"-hrxStartMaster", "-hrxMachinePort", std::to_string(engine::testing::FreePort()), "-hrxSettings",
             Settings(R"({"passwordSalt": "e2e-secret",})")},
            {});
  EXPECT_EQ(run.Wait(), 1) << run.text;
  EXPECT_THAT(run.text, HasSubstr("not valid JSON"));
  EXPECT_THAT(run.text, ::testing::Not(HasSubstr("listening")));
  EXPECT_THAT(run.text, ::testing::Not(HasSubstr("e2e-secret")));
}

}  // namespace
}  // namespace Vessik::MasterServer
