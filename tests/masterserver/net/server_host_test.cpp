// The server host over real loopback (reliable UDP, port 0): module initialization order,
// message routing and its refusals, and the built-in permission and identifier requests.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "log_capture.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/server_behaviour.h"
#include "test_host.h"

namespace Vessik::MasterServer {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;
using Networking::testing::FrameworkLogCapture;
using Networking::testing::LoggedLine;
using Bytes = std::vector<std::uint8_t>;

using Testing::TestHost;
using Testing::TestPeerRecord;

// The order in which modules came up, by name.
std::vector<std::string>& InitOrder() {
  static std::vector<std::string> order;
  return order;
}

class RecordingModule : public ServerModuleBehaviour {
  KORVANE_TYPE(RecordingModule, ServerModuleBehaviour, "Tests.ServerHost.RecordingModule")
 public:
  void Initialize(IServer& server) override {
    EXPECT_EQ(Server(), &server);
    InitOrder().push_back(GetType().name.substr(GetType().name.rfind('.') + 1));
  }
};
class ModuleC : public RecordingModule {
  KORVANE_TYPE(ModuleC, RecordingModule, "Tests.ServerHost.C")
};
class ModuleB : public RecordingModule {
  KORVANE_TYPE(ModuleB, RecordingModule, "Tests.ServerHost.B")
 public:
  ModuleB() { AddOptionalDependency<ModuleC>(); }
};
class ModuleA : public RecordingModule {
  KORVANE_TYPE(ModuleA, RecordingModule, "Tests.ServerHost.A")
 public:
  ModuleA() { AddDependency<ModuleB>(); }
};
class BaseService : public RecordingModule {
  KORVANE_TYPE(BaseService, RecordingModule, "Tests.ServerHost.BaseService")
};
class DerivedService : public BaseService {
  KORVANE_TYPE(DerivedService, BaseService, "Tests.ServerHost.DerivedService")
};
class NeedsBaseService : public RecordingModule {
  KORVANE_TYPE(NeedsBaseService, RecordingModule, "Tests.ServerHost.NeedsBaseService")
 public:
  NeedsBaseService() { AddDependency<BaseService>(); }
};
class Lonely : public RecordingModule {  // requires a module that is never added
  KORVANE_TYPE(Lonely, RecordingModule, "Tests.ServerHost.Lonely")
 public:
  Lonely() { AddDependency<ModuleC>(); }
};
class WantsC : public RecordingModule {  // its optional dependency is never added
  KORVANE_TYPE(WantsC, RecordingModule, "Tests.ServerHost.WantsC")
 public:
  WantsC() { AddOptionalDependency<ModuleC>(); }
};
class CycleY;
class CycleX : public RecordingModule {
  KORVANE_TYPE(CycleX, RecordingModule, "Tests.ServerHost.CycleX")
 public:
  CycleX();
};
class CycleY : public RecordingModule {
  KORVANE_TYPE(CycleY, RecordingModule, "Tests.ServerHost.CycleY")
 public:
  CycleY() { AddDependency<CycleX>(); }
};
CycleX::CycleX() { AddDependency<CycleY>(); }

struct Answer {
  ResponseStatus status = ResponseStatus::Default;
  Bytes data;
  std::string Text() const { return std::string(data.begin(), data.end()); }
};

class ServerHostTest : public ::testing::Test {
 protected:
  ServerHostTest() {
    InitOrder().clear();
    root = engine::GameObject::Create("Host");
    host = root->AddComponent<TestHost>();
  }

  template <class T>
  T* AddModuleObject() {
    return engine::GameObject::Create(std::string(engine::TypeOf<T>().name), root->transform())->AddComponent<T>();
  }

  void Start() {
    host->StartServer(0);
    ASSERT_TRUE(host->IsRunning());
    ASSERT_GT(host->ListeningPort(), 0);
  }
  Networking::ClientSocketLidgren& Connect() {
    clients.push_back(std::make_unique<Networking::ClientSocketLidgren>("KorvaneMasterServer", 4.0F, 180.0F));
    Networking::ClientSocketLidgren& client = *clients.back();
    client.Connect("127.0.0.1", host->ListeningPort());
    Pump([&] { return client.IsConnected() && host->ConnectedPeers().size() == clients.size(); });
    return client;
  }
  // Frames until the condition holds; delivery needs short real waits, bounded by frames
  // and by wall-clock time.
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
  Answer Ask(Networking::IMsgDispatcher& from, std::int16_t opCode, Bytes payload = {}) {
    std::optional<Answer> got;
    from.SendMessage(opCode, std::move(payload), [&](ResponseStatus status, const IncommingMessagePtr& m) {
      Answer answer{status, {}};
      if (m) answer.data.assign(m->AsBytes().begin(), m->AsBytes().end());
      got = answer;
    });
    Pump([&] { return got.has_value(); });
    return got.value_or(Answer{});
  }
  static Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
  static std::int32_t IntOf(const Bytes& data) {
    EXPECT_EQ(data.size(), 4u);
    if (data.size() != 4) return -1;
    return static_cast<std::int32_t>((std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                                     (std::uint32_t{data[2]} << 8) | data[3]);
  }
  bool Logged(Networking::LogLevel level, const std::string& message) const {
    for (const LoggedLine& line : logs.lines)
      if (line.level == level && line.message == message) return true;
    return false;
  }

  FrameworkLogCapture logs;
  engine::testing::Driver driver;
  engine::GameObject* root = nullptr;
  TestHost* host = nullptr;
  std::vector<std::unique_ptr<Networking::ClientSocketLidgren>> clients;
};

// ---- modules

TEST_F(ServerHostTest, ModulesComeUpAfterWhatTheyNeedWhateverTheOrderFound) {
  AddModuleObject<ModuleA>();
  AddModuleObject<ModuleB>();
  AddModuleObject<ModuleC>();
  Start();
  EXPECT_THAT(InitOrder(), ElementsAre("C", "B", "A"));
  EXPECT_THAT(host->GetUninitializedModules(), IsEmpty());
  EXPECT_EQ(host->GetInitializedModules().size(), 3u);
}

TEST_F(ServerHostTest, AbsentOptionalDependencyWaitsUntilNothingElseCanProgress) {
  AddModuleObject<WantsC>();
  AddModuleObject<BaseService>();
  Start();
  EXPECT_THAT(InitOrder(), ElementsAre("BaseService", "WantsC"));
}

TEST_F(ServerHostTest, ModuleOfADerivedTypeSatisfiesADependencyOnItsBase) {
  AddModuleObject<NeedsBaseService>();
  DerivedService* derived = AddModuleObject<DerivedService>();
  Start();
  EXPECT_THAT(InitOrder(), ElementsAre("DerivedService", "NeedsBaseService"));
  EXPECT_EQ(host->GetModule<BaseService>(), derived);
  EXPECT_EQ(host->GetModule<DerivedService>(), derived);
  EXPECT_EQ(host->GetModule<ModuleA>(), nullptr);
}

TEST_F(ServerHostTest, MissingRequiredDependencyAndCyclesStayUninitialized) {
  auto* lonely = AddModuleObject<Lonely>();
  auto* x = AddModuleObject<CycleX>();
  auto* y = AddModuleObject<CycleY>();
  AddModuleObject<BaseService>();
  Start();
  EXPECT_THAT(InitOrder(), ElementsAre("BaseService"));
  EXPECT_THAT(host->GetUninitializedModules(), ElementsAre(lonely, x, y));
  EXPECT_FALSE(host->InitializeModules());

  // Adding what was missing brings the waiting module up.
  EXPECT_FALSE(host->ContainsModule(*AddModuleObject<ModuleC>()));
  host->AddModuleAndInitialize(*root->GetComponentInChildren<ModuleC>());
  EXPECT_THAT(InitOrder(), ElementsAre("BaseService", "C", "Lonely"));
}

TEST_F(ServerHostTest, SecondModuleOfTheSameTypeIsRefused) {
  host->LookForModules = false;
  Start();
  ModuleC* first = AddModuleObject<ModuleC>();
  ModuleC* second = AddModuleObject<ModuleC>();
  host->AddModule(*first);
  EXPECT_TRUE(host->ContainsModule(*second));
  try {
    host->AddModule(*second);
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_EQ(std::string(error.what()), "A module already exists in the server: Tests.ServerHost.C");
  }
  EXPECT_TRUE(InitOrder().empty());  // LookForModules off: nothing initialized by itself
}

TEST_F(ServerHostTest, ModulesOutsideTheHostAreFoundOnlyWhenLookingInTheWholeScene) {
  engine::GameObject::Create("Elsewhere")->AddComponent<ModuleC>();
  host->LookInChildrenOnly = true;
  Start();
  EXPECT_TRUE(InitOrder().empty());
  host->StopServer();
  EXPECT_FALSE(host->IsRunning());
  host->LookInChildrenOnly = false;
  Start();
  EXPECT_THAT(InitOrder(), ElementsAre("C"));
}

// ---- routing

TEST_F(ServerHostTest, UnhandledOperationCodeIsAnsweredNotHandledOnlyWhenAnAnswerIsExpected) {
  Start();
  auto& client = Connect();
  int plainAnswers = 0;
  client.SetHandler(4242, [&](const IncommingMessagePtr&) { ++plainAnswers; });
  client.SendMessage(4242, std::string_view("no answer wanted"));

  const Answer answer = Ask(client, 4242);
  EXPECT_EQ(answer.status, ResponseStatus::NotHandled);
  EXPECT_EQ(answer.Text(), "Internal Server Error");
  EXPECT_EQ(plainAnswers, 0);
  EXPECT_TRUE(Logged(Networking::LogLevel::Error, "Handler for OpCode 4242 does not exist"));
}

TEST_F(ServerHostTest, FailingHandlerIsAnsweredErrorAndTheHostGoesOnServing) {
  Start();
  host->SetHandler(100, [](const IncommingMessagePtr&) { throw std::runtime_error("store unreachable"); });
  host->SetHandler(101, [](const IncommingMessagePtr&) { throw 7; });
  host->SetHandler(102, [](const IncommingMessagePtr& m) { m->Respond("first", ResponseStatus::Success); });
  host->SetHandler(102, [](const IncommingMessagePtr& m) { m->Respond("second", ResponseStatus::Success); });
  auto& client = Connect();

  for (std::int16_t opCode : {100, 101}) {
    const Answer answer = Ask(client, opCode);
    EXPECT_EQ(answer.status, ResponseStatus::Error) << opCode;
    EXPECT_EQ(answer.Text(), "Internal Server Error") << opCode;
  }
  EXPECT_TRUE(Logged(Networking::LogLevel::Error, "Error while handling a message from Client. OpCode: 100"));
  EXPECT_TRUE(Logged(Networking::LogLevel::Error, "store unreachable"));
  const Answer answer = Ask(client, 102);
  EXPECT_EQ(answer.status, ResponseStatus::Success);
  EXPECT_EQ(answer.Text(), "second");
}

TEST_F(ServerHostTest, PeersAreKeptByIdentifierAndByGuidWhileConnected) {
  Start();
  int connected = 0;
  int disconnected = 0;
  host->PeerConnected().Subscribe([&](IPeer&) { ++connected; });
  host->PeerDisconnected().Subscribe([&](IPeer&) { ++disconnected; });
  auto& first = Connect();
  Connect();
  ASSERT_EQ(host->ConnectedPeers().size(), 2u);
  for (const auto& [id, peer] : host->ConnectedPeers()) {
    EXPECT_EQ(host->GetPeer(id), peer);
    EXPECT_EQ(host->GetPeerByGuid(peer->GetExtension<TestPeerRecord>()->guid), peer);
  }
  first.Disconnect();
  Pump([&] { return host->ConnectedPeers().size() == 1; });
  EXPECT_EQ(connected, 2);
  EXPECT_EQ(disconnected, 1);
  PeerGuidBytes firstGuid;
  firstGuid.fill(1);
  firstGuid[15] = 0xAB;
  EXPECT_EQ(host->GetPeerByGuid(firstGuid), nullptr);
}

TEST_F(ServerHostTest, RestartingDisconnectsEveryPeerOnceAndServesNewOnes) {
  Start();
  std::vector<IPeer*> disconnected;
  host->PeerDisconnected().Subscribe([&](IPeer& peer) { disconnected.push_back(&peer); });
  Connect();
  Connect();
  std::vector<IPeer*> before;
  for (const auto& [id, peer] : host->ConnectedPeers()) before.push_back(peer);

  host->StopServer();
  driver.Step();  // the socket reports the disconnections from its update
  EXPECT_THAT(host->ConnectedPeers(), IsEmpty());
  EXPECT_THAT(disconnected, ::testing::UnorderedElementsAreArray(before));
  clients.clear();

  Start();
  auto& client = Connect();
  ASSERT_EQ(host->ConnectedPeers().size(), 1u);
  EXPECT_EQ(Ask(client, HrxOpCodes::PeerGuidRequest).status, ResponseStatus::Success);
  EXPECT_EQ(disconnected.size(), 2u);
  // The host is destroyed with the world, letting go of the peer it still has.
}

// ---- built-in requests

TEST_F(ServerHostTest, PermissionLevelFollowsTheLastMatchingKey) {
  host->Permissions = {{"spawner-key", 5}, {"admin-key", 10}, {"spawner-key", 7}};
  Start();
  auto& client = Connect();
  IPeer& peer = *host->ConnectedPeers().begin()->second;
  auto level = [&] { return peer.GetExtension<TestPeerRecord>()->level; };

  struct Case {
    const char* key;
    ResponseStatus status;
    std::optional<std::int32_t> answeredLevel;  // none: "IPK"
    std::int32_t levelAfter;
    bool admittedAfter;  // a key that matched admits the connection for good
  };
  const std::vector<Case> cases = {
      {"", ResponseStatus::Success, 0, 0, false},  // a new peer's level
      {"wrong-key", ResponseStatus::Unauthorized, {}, 0, false},
      {"spawner-ke", ResponseStatus::Unauthorized, {}, 0, false},    // a prefix of a key
      {"spawner-keyy", ResponseStatus::Unauthorized, {}, 0, false},  // a key and more
      {"spawner-key", ResponseStatus::Success, 7, 7, true},         // the last entry wins
      {"", ResponseStatus::Success, 7, 7, true},                    // the current level
      {"SPAWNER-KEY", ResponseStatus::Unauthorized, {}, 7, true},   // keys are case-sensitive
      {"admin-key", ResponseStatus::Success, 10, 10, true},
  };
  for (const Case& c : cases) {
    const Answer answer = Ask(client, HrxOpCodes::RequestPermissionLevel, BytesOf(c.key));
    EXPECT_EQ(answer.status, c.status) << c.key;
    if (c.answeredLevel) {
      EXPECT_EQ(IntOf(answer.data), *c.answeredLevel) << c.key;
    } else {
      EXPECT_EQ(answer.Text(), "IPK") << c.key;
    }
    EXPECT_EQ(level(), c.levelAfter) << c.key;
    EXPECT_EQ(peer.IsAdmitted(), c.admittedAfter) << c.key;
  }
}

TEST_F(ServerHostTest, PeerGuidRequestAnswersThePeersSixteenBytes) {
  Start();
  auto& first = Connect();
  auto& second = Connect();
  const Answer a = Ask(first, HrxOpCodes::PeerGuidRequest);
  const Answer b = Ask(second, HrxOpCodes::PeerGuidRequest);
  ASSERT_EQ(a.status, ResponseStatus::Success);
  ASSERT_EQ(a.data.size(), 16u);
  ASSERT_EQ(b.data.size(), 16u);
  EXPECT_NE(a.data, b.data);
  PeerGuidBytes guid;
  std::copy(a.data.begin(), a.data.end(), guid.begin());
  ASSERT_NE(host->GetPeerByGuid(guid), nullptr);
  EXPECT_EQ(Ask(first, HrxOpCodes::PeerGuidRequest).data, a.data);  // stable for the connection
}

// A host that attaches no security record cannot answer what needs one, but says so.
class BareHost : public ServerBehaviour {
  KORVANE_TYPE(BareHost, ServerBehaviour, "Tests.ServerHost.BareHost")
};

TEST_F(ServerHostTest, HostWithoutSecurityRecordsRefusesTheBuiltInRequestsWithAnAnswer) {
  BareHost* bare = engine::GameObject::Create("Bare")->AddComponent<BareHost>();
  bare->StartServer(0);
  clients.push_back(std::make_unique<Networking::ClientSocketLidgren>("KorvaneMasterServer", 4.0F, 180.0F));
  auto& client = *clients.back();
  client.Connect("127.0.0.1", bare->ListeningPort());
  Pump([&] { return client.IsConnected(); });

  EXPECT_EQ(Ask(client, HrxOpCodes::AesKeyRequest, BytesOf("<RSAKeyValue/>")).status, ResponseStatus::NotHandled);
  EXPECT_EQ(Ask(client, HrxOpCodes::RequestPermissionLevel).status, ResponseStatus::Error);
  EXPECT_EQ(Ask(client, HrxOpCodes::PeerGuidRequest).status, ResponseStatus::Error);
}

TEST_F(ServerHostTest, GarbageFramesDoNotStopTheHost) {
  Start();
  auto& client = Connect();
  // Payloads no built-in request expects: binary junk as a key, data where none is wanted.
  const Bytes junk = {0xFF, 0x00, 0xFE, 0x80, 0x7F};
  EXPECT_EQ(Ask(client, HrxOpCodes::RequestPermissionLevel, junk).status, ResponseStatus::Unauthorized);
  EXPECT_EQ(Ask(client, HrxOpCodes::PeerGuidRequest, junk).status, ResponseStatus::Success);
  EXPECT_EQ(Ask(client, HrxOpCodes::Error, junk).status, ResponseStatus::NotHandled);
  EXPECT_TRUE(host->IsRunning());
}

}  // namespace
}  // namespace Vessik::MasterServer
