/*
 * Builds a master server with its accounts store in a temporary folder and drives it frame by
 * frame, together with the clients a test connects to it. The constructor either wires up a master
 * or, for an external port, only notes where to connect, so the members that point at the master
 * stay null. The client helpers build on one another: a connection gets its socket and shared key
 * first, then may register, then sign in, and requests go out through a send-and-wait step.
 * Waiting is done by stepping the driver, so a reply can only arrive while one of the two wait
 * loops runs.
 */
#include "masterserver/modules/testing/master_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>

#include "engine/net/memory_transport.h"
#include "engine/net/network_transport.h"
#include "foundation/work_in_flight.h"

#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/client_socket_unet.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/server_socket_unet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer::Testing {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

namespace {

// Sent as the identifier when an account is registered, and also given to the real client sockets
// when they are made.
constexpr const char* kAppId = "KorvaneMasterServer";
constexpr const char* kGameVersion = "1.0.0";
// In seconds, as the driver's step length is.
constexpr double kRealSocketFrame = 0.001;

// The random number keeps fixtures that run at the same time, even in separate processes, out of
// each other's folders.
std::filesystem::path NewFolder() {
  std::random_device random;
  auto folder = std::filesystem::temp_directory_path() / ("korvane-master-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

MasterFixture::MasterFixture() : MasterFixture(Options{}) {}

// An external port forces real sockets, since the in-process transport cannot reach another
// program. The folder is made in both cases, and the destructor removes it in both.
MasterFixture::MasterFixture(Options options)
    : realSockets_(options.realSockets || options.externalPort != 0),
      signInsWaitOutside_(options.signInsWaitOutside),
      folder_(NewFolder()) {
  // Returning here leaves master_, auth_ and store_ null, which is why the destructor, LogIn and
  // MasterPeer test them before use.
  if (options.externalPort != 0) {
    port_ = options.externalPort;
    return;
  }
  if (!realSockets_) {
    // Before anything makes the world's facade: the host and every client of the facade
    // (Hrx::Connection, the API clients) then run on the in-process transport.
    Hrx::Setup([](HrxAdvancedSettings& settings) {
      settings.ServerSocketFactory = [] { return std::make_shared<Networking::ServerSocketUnet>(); };
      settings.ClientSocketFactory = [] { return std::make_shared<Networking::ClientSocketUnet>(); };
    });
  }
  // The store goes to the facade before the accounts module is added and activated further down.
  store_ = std::make_shared<AuthDbMongo>("sqlite:" + (folder_ / "master.sqlite3").string(), folder_);
  Hrx::Server().DbAccessors.SetAccessor<IAuthDatabase>(store_);

  MasterSettings settings;
  settings.permissionKeys = options.permissionKeys;
  settings.gameVersion = kGameVersion;
  // No address to bind: the host takes the facade's socket, the in-process one set above.
  if (!realSockets_) settings.bindAddress.clear();

  engine::GameObject* object = engine::GameObject::Create("MasterServer");
  // Held inactive while it is put together, so that settings, limits and the test's own modules
  // are all in place when SetActive(true) starts them at once.
  object->SetActive(false);
  master_ = object->AddComponent<MasterServerBehaviour>();
  master_->ApplySettings(settings);
  auth_ = object->AddComponent<AuthModule>();
  auth_->GameVersion = kGameVersion;
  // Raised, like the two hourly limits below, so that a test registering many accounts is not
  // turned away.
  auth_->SetAccountRegistrationLimit(1000000);
  // Every test client registers from clientAddress.
  auth_->Config.RegistrationsPerAddressPerHour = 1000000;
  auth_->Config.RegistrationsPerNetworkPerHour = 1000000;
  if (options.addModules) options.addModules(*object);
  object->SetActive(true);
  // Port 0 leaves the choice of port to the socket, so the real number is read back from
  // ListeningPort once the server runs.
  master_->StartServer(0);
  if (!master_->IsRunning()) throw std::runtime_error("the test master could not listen");
  port_ = master_->ListeningPort();
}

// The order matters: queued account work ends first, then the connections close while the master
// still exists, then the master goes with its modules, and only after that are the store reference
// and the folder let go.
MasterFixture::~MasterFixture() {
  if (auth_) auth_->WaitForQueuedWork();
  // The facade's connection is a world-local: closed now, while the objects it is registered
  // with still exist.
  if (Hrx::Exists()) {
    // Asked for only when the facade exists, so that tearing down does not create one. A
    // connection still being made is closed as well as a finished one.
    const auto& connection = Hrx::Connection();
    if (connection && (connection->IsConnected() || connection->IsConnecting())) connection->Disconnect();
  }
  // All sockets are disconnected before any client is destroyed.
  for (auto& client : clients_)
    if (client->socket) client->socket->Disconnect();
  clients_.clear();
  if (master_) engine::Object::DestroyImmediate(master_->gameObject());
  store_.reset();
  // The error_code overload reports a failed removal here instead of throwing, because an
  // exception leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// The condition is tested before each frame, so one that already holds returns true without moving
// the world's time. A timeout is recorded as a test failure and also returned as false, and the
// caller carries on.
bool MasterFixture::Pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // Real sockets move data a little each frame: short frames keep a large message from
  // taking many seconds.
  const double frameLength = realSockets_ ? kRealSocketFrame : engine::testing::kDefaultFrame;
  const double seconds = std::chrono::duration<double>(limit).count();
  // The limit becomes a count of frames. Ten seconds over real sockets gives 10 / 0.001 + 1 =
  // 10001 steps before the wait fails; the added one guarantees at least one step for a tiny
  // limit.
  const auto frames = static_cast<long long>(seconds / frameLength) + 1;
  const auto started = std::chrono::steady_clock::now();
  for (long long frame = 0; !done(); ++frame) {
    if (frame >= frames) {
      ADD_FAILURE() << "condition not met in " << seconds << " s";
      return false;
    }
    if (realSockets_) {
      // Each wake-up time is counted from the start and not from the previous frame, so small
      // delays do not add up. A loop that has fallen behind does not sleep until it has caught up.
      std::this_thread::sleep_until(
          started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(frame) * frameLength)));
    } else if (!Threading::WorkInFlight::WaitUntilNone(kWorkInFlightLimit)) {
      ADD_FAILURE() << "the worker threads were still busy after "
                    << std::chrono::duration<double>(kWorkInFlightLimit).count() << " s of wall time";
      return false;
    }
    driver.Step(frameLength);
  }
  return true;
}

// Unlike Pump, this measures its limit on the wall clock and does not wait for the worker threads
// to go idle before a frame.
bool MasterFixture::AwaitOutside(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto started = std::chrono::steady_clock::now();
  const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(engine::testing::kDefaultFrame));
  // Counting starts at 1, so a full frame of real time passes before the first step.
  for (long long frames = 1; !done(); ++frames) {
    if (std::chrono::steady_clock::now() > started + limit) {
      ADD_FAILURE() << "condition not met in " << std::chrono::duration<double>(limit).count() << " s of wall time";
      return false;
    }
    std::this_thread::sleep_until(started + frames * frame);
    driver.Step();
  }
  return true;
}

// In process the source address belongs to the shared transport, so ConnectSocket sets it again
// just before connecting. A real socket copies clientAddress here, and changing the field
// afterwards does not affect that socket.
std::shared_ptr<Networking::BaseClientSocket> MasterFixture::NewSocket() {
  if (!realSockets_) {
    if (auto* memory = dynamic_cast<engine::MemoryTransport*>(&engine::NetworkTransport::Active())) {
      memory->SetSourceAddress(clientAddress);
    }
    return std::make_shared<Networking::ClientSocketUnet>();
  }
  return std::make_shared<Networking::ClientSocketLidgren>(kAppId, 4.0F, 180.0F,
                                                           [address = clientAddress](engine::RudpConfig& config) {
                                                             config.localAddress = address;
                                                             config.dualStack = false;
                                                           });
}

// Connect only starts the attempt; the connection completes during the frames that Pump steps.
bool MasterFixture::ConnectSocket(Networking::BaseClientSocket& socket) {
  if (!realSockets_) {
    if (auto* memory = dynamic_cast<engine::MemoryTransport*>(&engine::NetworkTransport::Active())) {
      memory->SetSourceAddress(clientAddress);
    }
  }
  socket.Connect("127.0.0.1", port_);
  return Pump([&] { return socket.IsConnected(); });
}

MasterFixture::Client& MasterFixture::Connect() {
  // Clients are held through unique_ptr, so references handed to tests stay valid when the vector
  // grows.
  auto& client = *clients_.emplace_back(std::make_unique<Client>());
  client.socket = NewSocket();
  ConnectSocket(*client.socket);
  HrxSecurity security(client.socket);
  bool done = false;
  security.GetAesKey(
      [&](const std::optional<std::string>& key) {
        // A missing key is stored as an empty string, which the expectation below reports.
        client.aesKey = key.value_or("");
        done = true;
      },
      client.socket);
  Pump([&] { return done; });
  // EXPECT is used in these helpers because gtest's ASSERT macros return without a value and so do
  // not fit functions that return one.
  EXPECT_FALSE(client.aesKey.empty()) << "no shared secret";
  return client;
}

MasterFixture::Client& MasterFixture::Registered(const std::string& username) {
  Client& client = Connect();
  // The counter is static, so login ids differ between all fixtures in the process and not just
  // within one.
  static int accounts = 0;
  const std::string number = std::to_string(++accounts);
  // Pads the number to six digits: account 12 becomes "u000012", while 1234567 is kept whole as
  // "u1234567". The min stops the unsigned subtraction from wrapping once there are more than six
  // digits.
  const std::string loginId = "u" + std::string(6 - std::min<std::size_t>(6, number.size()), '0') + number;
  HrxSecurity security(client.socket);
  const Answer registered =
      Ask(client, HrxOpCodes::RegisterAccount,
          security.EncryptAES(Networking::SerializationExtensions::ToBytes(Networking::StringMap{
                                  {"signinmethod", "0"},
                                  {"loginid", loginId},
                                  {"username", username},
                                  {"password", "password1"},
                                  {"email", loginId + "@example.com"},
                                  {"identifier", kAppId}}),
                              client.aesKey));
  EXPECT_EQ(registered.status, ResponseStatus::Success) << "registering " << username << ": " << registered.Text();
  client.loginId = loginId;
  client.username = username;
  return client;
}

MasterFixture::Client& MasterFixture::SignedIn(const std::string& username) { return LogIn(Registered(username)); }

// The new connection exchanges its own key; only the login id and name are taken over, and the
// earlier client stays connected if it was.
MasterFixture::Client& MasterFixture::SignedInAgain(const Client& earlier) {
  Client& client = Connect();
  client.loginId = earlier.loginId;
  client.username = earlier.username;
  return LogIn(client);
}

// Works only for a client with a login id and a key, and with the password that Registered sets.
// The status is handed back unchecked, so a test can expect a refusal.
Answer MasterFixture::LogInAnswer(Client& client) {
  HrxSecurity security(client.socket);
  auto payload = security.EncryptAES(Networking::SerializationExtensions::ToBytes(Networking::StringMap{
                                         {"version", kGameVersion},
                                         {"signinmethod", "0"},
                                         {"loginid", client.loginId},
                                         {"password", "password1"}}),
                                     client.aesKey);
  if (!signInsWaitOutside_) return Ask(client, HrxOpCodes::LogIn, std::move(payload));
  // The same exchange as in Ask, but the wait runs on the wall clock.
  std::optional<Answer> got;
  client.socket->SendMessage(HrxOpCodes::LogIn, std::move(payload),
                             [&](ResponseStatus status, const IncommingMessagePtr& m) {
                               Answer answer{status, {}};
                               if (m) answer.data.assign(m->AsBytes().begin(), m->AsBytes().end());
                               got = std::move(answer);
                             });
  AwaitOutside([&] { return got.has_value(); });
  return got.value_or(Answer{});
}

MasterFixture::Client& MasterFixture::LogIn(Client& client) {
  const Answer signedIn = LogInAnswer(client);
  EXPECT_EQ(signedIn.status, ResponseStatus::Success) << "signing in " << client.username << ": " << signedIn.Text();
  // The sign-in event reaches the other modules on the main thread; let it arrive.
  if (auth_) Pump([&] { return auth_->IsUserLoggedIn(client.username); });
  // One more frame after the accounts module knows the user, for modules that handle the event
  // later.
  driver.Step();
  return client;
}

// The characters of the key are the whole payload. With a master made here, the key has to be
// among the permissionKeys of the options for the request to succeed.
MasterFixture::Client& MasterFixture::GameServer(const std::string& key) {
  Client& client = Connect();
  const std::vector<std::uint8_t> payload(key.begin(), key.end());
  const Answer answer = Ask(client, HrxOpCodes::RequestPermissionLevel, payload);
  EXPECT_EQ(answer.status, ResponseStatus::Success) << "permission key refused";
  return client;
}

Answer MasterFixture::Ask(Client& from, std::int16_t opCode, std::vector<std::uint8_t> payload) {
  std::optional<Answer> got;
  from.socket->SendMessage(opCode, std::move(payload), [&](ResponseStatus status, const IncommingMessagePtr& m) {
    Answer answer{status, {}};
    // The bytes are copied out so the Answer does not depend on the message, which may also be
    // null; the data then stays empty.
    if (m) answer.data.assign(m->AsBytes().begin(), m->AsBytes().end());
    got = std::move(answer);
  });
  Pump([&] { return got.has_value(); });
  return got.value_or(Answer{});
}

// This is a request of its own, so it steps frames and the world's time moves on. The const_cast
// is there because Ask takes a mutable client, though Ask only uses its socket.
Networking::IPeer* MasterFixture::MasterPeer(const Client& client) {
  if (!master_) return nullptr;
  const Answer answer = Ask(const_cast<Client&>(client), HrxOpCodes::PeerGuidRequest);
  // A guid is exactly 16 bytes; checking the size first keeps the copy below within the array.
  if (answer.status != ResponseStatus::Success || answer.data.size() != 16) return nullptr;
  PeerGuidBytes guid{};
  std::copy(answer.data.begin(), answer.data.end(), guid.begin());
  return master_->GetPeerByGuid(guid);
}

}  // namespace Vessik::MasterServer::Testing
