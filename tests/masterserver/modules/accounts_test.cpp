// The accounts module over real loopback sockets: a master end (server socket, security
// extension per peer, key exchange) with the module and an SQLite store in a temporary
// folder, and reliable-UDP clients that exchange keys and send encrypted requests. The
// attacks on accounts run against the whole real master (testing/master_fixture.h).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/docdb/errors.h"
#include "masterserver/modules/account_info_packet.h"
#include "masterserver/modules/address_network.h"
#include "masterserver/modules/aes_key_request.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/mail_sink.h"
#include "masterserver/modules/mailer.h"
#include "masterserver/modules/peer_account_info_packet.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/server_socket_lidgren.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;
using Networking::StringMap;
using Bytes = std::vector<std::uint8_t>;

// Both ends of the fixture's connections are built with this id, and registration requests also
// send it as their identifier.
constexpr const char* kAppId = "KorvaneMasterServer";
// The module's GameVersion and the default version of SignIn are both this value. A sign-in that
// sends another version, or none, is refused with "IGV" before its password matters.
constexpr const char* kVersion = "1.4.2";

using RecordingMailer = Testing::MailSink;

// The real store, whose commit groups can be made to report a failure.
class CommitReportingStore : public AuthDbMongo {
 public:
  using AuthDbMongo::AuthDbMongo;
  // The base class ends the group first and the exception comes after it, so what fails is the
  // report and not necessarily the write. A test that turns this on must not count on the account
  // being absent from the store afterwards.
  void EndGroup() override {
    AuthDbMongo::EndGroup();
    if (failCommits) throw DocDb::IoError("disk gone");
  }
  // Atomic because the test thread flips it while the group may be ending on another thread.
  std::atomic<bool> failCommits{false};
};

// The reset code in a mail of the default reset text.
std::string CodeIn(const std::string& body) {
  // Must match the module's default reset text letter for letter. With a body that holds "...code
  // is: <b>12ab</b>" the four characters after the marker, "12ab", come back. A body without the
  // marker gives an empty string, which the tests then see as a wrong code.
  const std::string marker = "Your password reset code is: <b>";
  const auto at = body.find(marker);
  return at == std::string::npos ? std::string() : body.substr(at + marker.size(), 4);
}

// What a request came back with. The defaults are also what Send returns when no answer arrived in
// time, and Default is a real answer too (a failed reset mail), so tests of that case check the
// text as well as the status.
struct Answer {
  ResponseStatus status = ResponseStatus::Default;
  Bytes data;
  std::string Text() const { return std::string(data.begin(), data.end()); }
};

// A folder that lives as long as the fixture. Removing it through the error_code overload keeps
// the destructor from throwing: a file that is still in use leaves the folder behind and does not
// end the test program.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // The random suffix keeps test processes that run side by side from opening the same database
    // file.
    path_ = std::filesystem::temp_directory_path() / ("korvane-accounts-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One player's connection: its socket and the key it shares with the master.
struct Client {
  std::shared_ptr<Networking::ClientSocketLidgren> socket;
  std::unique_ptr<HrxSecurity> security;
  // Empty until the GetAesKey callback has run. It stays empty for clients made with
  // Connect(false), which is why those tests use Send and not SendEncrypted.
  std::optional<std::string> key;
};

// Runs both ends in one process. A request is sent, Pump steps the driver until its callback has
// fired, and the call returns the answer, so each test reads as a sequence of blocking calls.
// Messages reach the module through Accept's routing and the handlers the module registered with
// TestHost.
class AccountsTest : public ::testing::Test {
 protected:
  // The order matters: the store is registered with the accessors and the module's settings are in
  // place before Initialize, which is handed the host through which handlers are registered and
  // peers looked up.
  void SetUp() override {
    server = std::make_unique<Networking::ServerSocketLidgren>(kAppId, 2000, 4.0F, 180.0F);
    // Subscribed before Listen, so that no peer can connect without getting its security extension
    // and its routing.
    server->Connected().Subscribe([this](IPeer& peer) { Accept(peer); });
    server->Disconnected().Subscribe([this](IPeer& peer) { peers.erase(peer.Id()); });
    // Port 0 lets the system pick a free port, so parallel runs do not collide. Connect reads the
    // chosen one back from ListeningPort.
    server->Listen(0);
    ASSERT_GT(server->ListeningPort(), 0);

    store = std::make_shared<CommitReportingStore>("sqlite:" + (dir.Path() / "master.sqlite3").string(), dir.Path());
    mailer = engine::GameObject::Create("Mail")->AddComponent<RecordingMailer>();
    Hrx::Server().DbAccessors.SetAccessor<IAuthDatabase>(store);
    module = engine::GameObject::Create("Accounts")->AddComponent<AuthModule>();
    module->GameVersion = kVersion;
    // The peer account query test raises its game server to exactly this level.
    module->GetPeerDataPermissionsLevel = 5;
    module->mailer = mailer;
    // The module reads its time from a member, so a test moves it by an hour with one addition and
    // no waiting. The lambda reads the member at each call, so a change takes effect at once.
    module->Realtime = [this] { return realtime; };
    // High enough that the hourly total does not get in the way of the other tests. The test of
    // the limit lowers it to 1.
    module->SetAccountRegistrationLimit(2000);
    module->Initialize(host);
  }
  // Queued work is waited for first, while the module, the store and the sockets it may use still
  // exist. Then the clients go, then the module's game object. The remaining members follow in
  // reverse order of declaration.
  void TearDown() override {
    module->WaitForQueuedWork();
    clients.clear();
    engine::Object::DestroyImmediate(module->gameObject());
    module = nullptr;
  }

  // The master's per-peer set-up and routing, as the server host does it.
  void Accept(IPeer& peer) {
    // Has to be there before the first message, since the key exchange leaves the connection's
    // shared secret in this extension, and a payload is refused with "INSER" while there is none.
    peer.AddExtension(std::make_shared<PeerSecurityExtension>());
    // The event hands over a plain reference, but GetPeer needs something that can tell whether
    // the peer is still alive. So the owning pointer is found by comparing addresses and kept as a
    // weak one, which does not prolong the peer's life.
    for (const auto& known : server->GetPeers())
      if (known.get() == &peer) peers[peer.Id()] = known;
    // A plain pointer is enough, because the handler below is held by this peer's own event. A
    // shared pointer captured there would make the peer own itself and never be freed.
    IPeer* raw = &peer;
    peer.MessageReceived().Subscribe([this, raw](const IncommingMessagePtr& message) {
      // The key exchange is not in the handler table: it goes straight to HandleAesKeyRequest, and
      // everything else is looked up by op code.
      if (message->OpCode() == HrxOpCodes::AesKeyRequest) {
        HandleAesKeyRequest(*raw, *message);
        return;
      }
      auto it = handlers.find(message->OpCode());
      if (it != handlers.end()) {
        it->second(message);
      } else if (message->IsExpectingResponse()) {
        // Answered so that the client does not have to wait for its timeout. A message with an
        // unknown op code that expects no response is dropped.
        message->Respond(ResponseStatus::NotHandled);
      }
    });
  }

  // Tests the condition before each step, so one that already holds costs no frame. The ten
  // seconds are real time, not the driver's. On a timeout the failure is recorded but the test
  // goes on, and callers have to cope with a condition that is still false.
  bool Pump(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << "condition not met in time";
        return false;
      }
      driver.Step();
      // The sockets and the mailer run in real time: without a pause, frames of the manual
      // clock race ahead and a busy machine sees requests time out in game time.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }

  // The returned reference stays good when more clients connect: the vector holds unique pointers,
  // so its growth moves the pointers and not the clients. Tests rely on this when they keep two
  // connections at once.
  Client& Connect(bool exchangeKey = true) {
    auto& client = clients.emplace_back(std::make_unique<Client>());
    client->socket = std::make_shared<Networking::ClientSocketLidgren>(kAppId, 4.0F, 180.0F);
    client->socket->Connect("127.0.0.1", server->ListeningPort());
    client->security = std::make_unique<HrxSecurity>(client->socket);
    Pump([&] { return client->socket->IsConnected(); });
    if (exchangeKey) {
      bool done = false;
      client->security->GetAesKey(
          [&](const std::optional<std::string>& key) {
            client->key = key;
            done = true;
          },
          client->socket);
      Pump([&] { return done; });
      EXPECT_TRUE(client->key.has_value());
    }
    return *client;
  }

  // Sends the bytes as they are, which the tests need for garbage, for requests without a key and
  // for reset requests, whose payload is the bare address.
  Answer Send(Client& client, std::int16_t opCode, Bytes data) {
    std::optional<Answer> got;
    client.socket->SendMessage(opCode, std::move(data), [&](ResponseStatus status, const IncommingMessagePtr& m) {
      Answer answer{status, {}};
      // The message can be null, so it is checked first. Its bytes are copied because the answer
      // is used after the callback has returned.
      if (m) answer.data.assign(m->AsBytes().begin(), m->AsBytes().end());
      got = answer;
    });
    Pump([&] { return got.has_value(); });
    return got.value_or(Answer{});
  }
  Answer SendEncrypted(Client& client, std::int16_t opCode, const StringMap& data) {
    // The map is serialized first and then encrypted as a whole under this client's own key, so
    // even the field names do not travel in the clear.
    const Bytes plain = Networking::SerializationExtensions::ToBytes(data);
    return Send(client, opCode, client.security->EncryptAES(plain, client.key.value_or("")));
  }
  Answer SignIn(Client& client, const std::string& loginId, const std::string& password,
                const std::string& version = kVersion) {
    return SendEncrypted(client, HrxOpCodes::LogIn,
                         {{"version", version}, {"signinmethod", "0"}, {"loginid", loginId}, {"password", password}});
  }
  Answer Register(Client& client, const std::string& loginId, const std::string& username,
                  const std::string& password, const std::string& email) {
    return SendEncrypted(client, HrxOpCodes::RegisterAccount,
                         {{"signinmethod", "0"},
                          {"loginid", loginId},
                          {"username", username},
                          {"password", password},
                          {"email", email},
                          {"identifier", kAppId}});
  }
  // An account written straight to the store, for states no request makes.
  void StoreAccount(const std::string& loginId, const std::string& username, const std::string& password,
                    const std::function<void(IAccountData&)>& adjust = {}) {
    auto account = store->CreateAccountObject();
    account->SetSigninMethod(SigninMethod::Normal);
    account->SetLoginID(loginId);
    account->SetUsername(username);
    // The store gets a hash, as it would from a registration, so that a sign-in with the plain
    // password matches it.
    account->SetPassword(HrxSecurity::CreateHash(password));
    account->SetEmail(username + "@example.com");
    account->Properties()["level"] = "7";
    // Runs after the defaults and before the insert, so a test can override any field, for example
    // to suspend the account.
    if (adjust) adjust(*account);
    bool ok = false;
    // The result is read right after the call without pumping, which relies on the store running
    // the callback before it returns. StoredByLoginId relies on the same.
    store->InsertNewNormalAccount(*account, [&](bool success, const std::optional<std::string>&) { ok = success; });
    // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
    // without its account and reports further failures.
    ASSERT_TRUE(ok);
  }
  // Reads the store directly and so shows what was really saved, apart from what the module
  // answered. Null means that no account has this login id.
  std::shared_ptr<IAccountData> StoredByLoginId(const std::string& loginId) {
    std::shared_ptr<IAccountData> found;
    store->GetAccount(loginId, [&](std::shared_ptr<IAccountData> a) { found = std::move(a); });
    return found;
  }

  // Declared first and so destroyed last, after the fixture's own pointer to the store and the
  // sockets. The driver comes next, so it outlives the server and the clients as well.
  TempDir dir;
  engine::testing::Driver driver;
  std::unique_ptr<Networking::ServerSocketLidgren> server;
  std::map<std::int32_t, std::weak_ptr<IPeer>> peers;
  std::map<std::int16_t, Networking::IncommingMessageHandler> handlers;

  // The routing part of a server host; the test's Accept does the rest.
  class TestHost : public IServer {
   public:
    explicit TestHost(AccountsTest& test) : test_(test) {}
    // Only the op code form of SetHandler and GetPeer do anything in this host. The rest are
    // stubs: a module asking for another module gets null, and packet handler objects are ignored.
    void AddModule(ServerModuleBehaviour&) override {}
    void AddModuleAndInitialize(ServerModuleBehaviour&) override {}
    bool ContainsModule(const ServerModuleBehaviour&) const override { return false; }
    bool InitializeModules() override { return true; }
    ServerModuleBehaviour* GetModule(const engine::TypeInfo&) const override { return nullptr; }
    std::vector<ServerModuleBehaviour*> GetInitializedModules() const override { return {}; }
    std::vector<ServerModuleBehaviour*> GetUninitializedModules() const override { return {}; }
    void SetHandler(std::shared_ptr<Networking::IPacketHandler>) override {}
    void SetHandler(std::int16_t opCode, Networking::IncommingMessageHandler handler) override {
      test_.handlers[opCode] = std::move(handler);
    }
    IPeer* GetPeer(std::int32_t id) const override {
      auto it = test_.peers.find(id);
      // Null both for an id that was never connected and for a peer that has gone. The lock lasts
      // only for this expression, so the plain pointer is good only as long as the server itself
      // keeps the peer.
      return it == test_.peers.end() ? nullptr : it->second.lock().get();
    }

   private:
    AccountsTest& test_;
  };
  std::shared_ptr<CommitReportingStore> store;
  RecordingMailer* mailer = nullptr;
  TestHost host{*this};
  AuthModule* module = nullptr;
  // In seconds: the tests add 3600 to reach the next hour.
  double realtime = 100.0;
  std::vector<std::unique_ptr<Client>> clients;
};

// ---- sign-in ----

TEST_F(AccountsTest, SignInWithoutASharedSecretIsInsecure) {
  StoreAccount("player01", "Player", "secret12");
  Client& client = Connect(/*exchangeKey=*/false);
  // The account exists, so the refusal comes from the missing secret and not from an unknown user.
  // The bytes themselves are never meaningful.
  const Answer answer = Send(client, HrxOpCodes::LogIn, Bytes{1, 2, 3});
  EXPECT_EQ(answer.status, ResponseStatus::Invalid);
  EXPECT_EQ(answer.Text(), "INSER");
}

TEST_F(AccountsTest, SignInRefusalsFollowTheCheckOrder) {
  StoreAccount("player01", "Player", "secret12");
  StoreAccount("banned01", "Banned", "secret12", [](IAccountData& a) { a.SetIsSuspended(true); });
  StoreAccount("later001", "Later", "secret12", [](IAccountData& a) {
    a.SetSuspendedTillDay(5);
    a.SetSuspendedTillMonth(7);
    a.SetSuspendedTillYear(2031);
  });
  // The same day and month as the account above, but in a past year, so only the year decides
  // between refused and admitted.
  StoreAccount("over0001", "Over", "secret12", [](IAccountData& a) {
    a.SetSuspendedTillDay(5);
    a.SetSuspendedTillMonth(7);
    a.SetSuspendedTillYear(2001);
  });
  // Month 13 makes no date.
  StoreAccount("badday01", "BadDay", "secret12", [](IAccountData& a) {
    a.SetSuspendedTillDay(5);
    a.SetSuspendedTillMonth(13);
    a.SetSuspendedTillYear(2031);
  });
  struct Case {
    const char* name;
    StringMap request;
    ResponseStatus status;
    std::string text;
  };
  // Each request is built to fail at one check. The wrong version comes with a valid login and
  // password, and still gets "IGV"; the suspended accounts send the right password, and get the
  // suspension text, not "IC". A wrong password and an unknown login id share one answer, so the
  // reply does not tell which ids exist.
  const std::vector<Case> cases = {
      {"wrong version", {{"version", "0.9"}, {"signinmethod", "0"}, {"loginid", "player01"}, {"password", "secret12"}},
       ResponseStatus::Invalid, "IGV"},
      {"no version", {{"signinmethod", "0"}, {"loginid", "player01"}, {"password", "secret12"}},
       ResponseStatus::Invalid, "IGV"},
      {"method not a number", {{"version", kVersion}, {"signinmethod", "x"}, {"loginid", "player01"}},
       ResponseStatus::Invalid, "IR"},
      {"normal without password", {{"version", kVersion}, {"signinmethod", "0"}, {"loginid", "player01"}},
       ResponseStatus::Invalid, "IR"},
      {"wrong password", {{"version", kVersion}, {"signinmethod", "0"}, {"loginid", "player01"}, {"password", "nope"}},
       ResponseStatus::Unauthorized, "IC"},
      {"unknown login id", {{"version", kVersion}, {"signinmethod", "0"}, {"loginid", "ghost001"}, {"password", "x"}},
       ResponseStatus::Unauthorized, "IC"},
      {"suspended", {{"version", kVersion}, {"signinmethod", "0"}, {"loginid", "banned01"}, {"password", "secret12"}},
       ResponseStatus::Invalid, "Your account has been suspended. Please contact us."},
      {"suspended till", {{"version", kVersion}, {"signinmethod", "0"}, {"loginid", "later001"}, {"password", "secret12"}},
       ResponseStatus::Invalid, "Your account has been suspended till 5/7/2031. Please contact us."},
      {"provider without verifier", {{"version", kVersion}, {"signinmethod", "1"}, {"idtoken", "abc"}},
       ResponseStatus::Invalid, "SMNS"},
      {"unknown method", {{"version", kVersion}, {"signinmethod", "42"}}, ResponseStatus::Invalid, "IR"},
  };
  // One connection serves all cases because none of them signs in. After a success every further
  // sign-in on it would be answered "AlLI", which is also why the two admitted accounts below get
  // connections of their own.
  Client& client = Connect();
  for (const Case& c : cases) {
    const Answer answer = SendEncrypted(client, HrxOpCodes::LogIn, c.request);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.Text(), c.text) << c.name;
  }
  // A suspension that ended, and a date that cannot be formed, let the user in.
  EXPECT_EQ(SignIn(Connect(), "over0001", "secret12").status, ResponseStatus::Success);
  EXPECT_EQ(SignIn(Connect(), "badday01", "secret12").status, ResponseStatus::Success);
}

TEST_F(AccountsTest, SuccessfulSignInAnswersTheAccountAndRaisesTheEventOnTheMainThread) {
  StoreAccount("player01", "Player", "secret12");
  std::vector<std::string> signedIn;
  bool onMainThread = false;
  // Subscribed before the sign-in so that the event cannot be missed. The thread is recorded
  // inside the callback, since part of the module's work is queued and subscribers may touch
  // engine objects.
  module->LoggedIn().Subscribe([&](IUserExtension& user) {
    signedIn.push_back(user.Username());
    onMainThread = engine::World::Current().IsMainThread();
  });
  Client& client = Connect();
  const Answer answer = SignIn(client, "player01", "secret12");
  ASSERT_EQ(answer.status, ResponseStatus::Success);
  AccountInfoPacket info;
  Networking::SerializablePacket::FromBytes(answer.data, info);
  EXPECT_EQ(info.Username, "Player");
  EXPECT_EQ(info.Properties.at("level"), "7");
  // Comparing the whole list also proves that the event was raised once, not just that it was
  // raised.
  EXPECT_EQ(signedIn, std::vector<std::string>{"Player"});
  EXPECT_TRUE(onMainThread);
  // The account is named "Player", so this lookup shows that the signed-in table ignores case.
  EXPECT_TRUE(module->IsUserLoggedIn("PLAYER"));

  // The same peer again, whatever it sends.
  EXPECT_EQ(SignIn(client, "nobody00", "x").Text(), "AlLI");
}

TEST_F(AccountsTest, TheKeyExchangeReadiesThePayloadKeyThatTheSignInThenUses) {
  StoreAccount("player01", "Player", "secret12");
  Client& client = Connect();
  // The payload key is readied in queued work that can still be running when the client already
  // has its secret. Without this wait the checks below would race with it.
  module->WaitForQueuedWork();
  ASSERT_EQ(peers.size(), 1u);
  const std::shared_ptr<IPeer> peer = peers.begin()->second.lock();
  ASSERT_TRUE(peer);
  const auto security = peer->GetExtension<PeerSecurityExtension>();
  ASSERT_TRUE(security && security->AesKey);
  // Kept with the connection before it has sent any payload, for its own secret.
  const std::shared_ptr<const PayloadKey> kept = security->KeptPayloadKey;
  ASSERT_TRUE(kept);
  // The key must belong to this connection's secret and to the salt the module is set up with. The
  // HrxSecurity without a socket is made only to read that salt.
  EXPECT_TRUE(kept->IsFor(*security->AesKey, HrxSecurity(nullptr, module->Security).Salt()));

  ASSERT_EQ(SignIn(client, "player01", "secret12").status, ResponseStatus::Success);
  // Compares pointers, not contents: the sign-in must have used the very key that was readied and
  // not have replaced it with a new one.
  EXPECT_EQ(security->KeptPayloadKey, kept);
}

TEST_F(AccountsTest, TheSameUserTwiceDisconnectsTheOlderAndRefusesTheNewer) {
  StoreAccount("player01", "Player", "secret12");
  std::vector<std::string> signedOut;
  module->LoggedOut().Subscribe([&](IUserExtension& user) { signedOut.push_back(user.Username()); });
  Client& first = Connect();
  ASSERT_EQ(SignIn(first, "player01", "secret12").status, ResponseStatus::Success);
  Client& second = Connect();
  // The password is right, so the refusal is due to the session of the first client alone.
  const Answer refused = SignIn(second, "player01", "secret12");
  EXPECT_EQ(refused.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(refused.Text(), "TAIALI");
  // The disconnect takes some frames to reach the older client, so it has to be pumped for before
  // the reason can be read.
  Pump([&] { return !first.socket->IsConnected(); });
  EXPECT_EQ(first.socket->disconnectReason(), "Other user logged in");
  // The client's end closing does not mean the master has dropped the user yet. A retry before
  // that could meet the old session again and be refused a second time.
  Pump([&] { return !module->IsUserLoggedIn("player"); });
  EXPECT_EQ(signedOut, std::vector<std::string>{"Player"});
  // The client's one retry then gets in.
  EXPECT_EQ(SignIn(second, "player01", "secret12").status, ResponseStatus::Success);
}

TEST_F(AccountsTest, GarbageAndWronglyEncryptedPayloadsAreRefusedAndTheServerGoesOn) {
  StoreAccount("player01", "Player", "secret12");
  Client& client = Connect();
  // A fixed seed makes the sequence the same in every run, so a failing payload can be reproduced.
  std::mt19937 random(7);
  const std::vector<std::int16_t> opCodes = {HrxOpCodes::LogIn, HrxOpCodes::RegisterAccount,
                                             HrxOpCodes::ConvertGuestAccount, HrxOpCodes::PasswordChange};
  for (int i = 0; i < 40; ++i) {
    // Sizes run from 0 to 79 bytes, so empty payloads can occur too. With four op codes and 40
    // rounds each op code gets ten of them.
    Bytes garbage(random() % 80);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
    const Answer answer = Send(client, opCodes[i % opCodes.size()], garbage);
    EXPECT_NE(answer.status, ResponseStatus::Success);
    // Each refusal must also carry a text, so a request that was merely dropped or timed out does
    // not pass.
    EXPECT_FALSE(answer.data.empty());
  }
  // Encrypted under a key that is not the connection's.
  const Bytes plain = Networking::SerializationExtensions::ToBytes(
      StringMap{{"version", kVersion}, {"signinmethod", "0"}, {"loginid", "player01"}, {"password", "secret12"}});
  // A well-formed request with valid credentials, so the key is the only thing wrong with it.
  const Answer wrongKey = Send(client, HrxOpCodes::LogIn, client.security->EncryptAES(plain, "not-the-key"));
  EXPECT_EQ(wrongKey.status, ResponseStatus::Error);
  EXPECT_EQ(wrongKey.Text(), "ISE");
  // Sent on the same connection, which shows that the garbage neither closed it nor spoiled its
  // key.
  EXPECT_EQ(SignIn(client, "player01", "secret12").status, ResponseStatus::Success);
}

// ---- registration, guests, reset, password change, peer query ----

TEST_F(AccountsTest, RegistrationStoresANormalAccountThatCanSignIn) {
  Client& client = Connect();
  int registered = 0;
  module->Registered().Subscribe([&](IPeer&, IAccountData& account) {
    EXPECT_EQ(account.GetUsername(), "Newbie");
    ++registered;
  });
  const Answer answer = Register(client, "newbie01", "Newbie", "secret12", "NewBie@Example.com");
  ASSERT_EQ(answer.status, ResponseStatus::Success) << answer.Text();
  EXPECT_EQ(registered, 1);
  ASSERT_TRUE(StoredByLoginId("newbie01"));
  EXPECT_EQ(StoredByLoginId("newbie01")->GetEmail(), "newbie@example.com");

  struct Case {
    const char* name;
    std::string loginId, username, password, email, text;
  };
  const std::vector<Case> refused = {
      {"taken login id", "newbie01", "Other", "secret12", "other@example.com", "UIAR"},
      {"taken e-mail in other case", "other001", "Other", "secret12", "NEWBIE@example.com", "EAR"},
      {"short password", "other001", "Other", "short", "other@example.com", "IPLen"},
      {"bad e-mail", "other001", "Other", "secret12", "nowhere", "IE"},
      {"space in name", "other001", "Oth er", "secret12", "other@example.com", "IRR"},
      {"short login id", "o1", "Other", "secret12", "other@example.com", "IRR"},
  };
  for (const Case& c : refused) {
    const Answer no = Register(client, c.loginId, c.username, c.password, c.email);
    EXPECT_NE(no.status, ResponseStatus::Success) << c.name;
    EXPECT_EQ(no.Text(), c.text) << c.name;
  }
  EXPECT_EQ(SignIn(Connect(), "newbie01", "secret12").status, ResponseStatus::Success);
}

TEST_F(AccountsTest, AcknowledgementsWaitForTheCommitAndAFailedCommitTurnsSuccessIntoAnError) {
  Client& client = Connect();
  int registered = 0;
  module->Registered().Subscribe([&](IPeer&, IAccountData&) { ++registered; });
  store->failCommits = true;
  // Nothing is wrong with the request: the account is accepted, and only the end of its commit
  // group reports a failure. The client must then hear "ISE", and the Registered event must not be
  // raised.
  const Answer lost = Register(client, "lost0001", "Lost", "secret12", "lost@example.com");
  EXPECT_EQ(lost.status, ResponseStatus::Error);
  EXPECT_EQ(lost.Text(), "ISE");
  EXPECT_EQ(registered, 0);
  // A refusal stands whatever happens to the group.
  const Answer refused = Register(client, "x", "Lost", "secret12", "lost@example.com");
  EXPECT_EQ(refused.Text(), "IRR");

  store->failCommits = false;
  // Uses a new login id, name and address, because the account of the failed group may be in the
  // store all the same and would make them taken.
  EXPECT_EQ(Register(client, "kept0001", "Kept", "secret12", "kept@example.com").status, ResponseStatus::Success);
  EXPECT_EQ(registered, 1);
}

TEST_F(AccountsTest, RegistrationsBeyondTheHourlyLimitWaitForTheNextHour) {
  module->SetAccountRegistrationLimit(1);
  Client& client = Connect();
  ASSERT_EQ(Register(client, "first001", "First", "secret12", "first@example.com").status, ResponseStatus::Success);
  EXPECT_EQ(Register(client, "second01", "Second", "secret12", "second@example.com").Text(), "PTAL");
  // The request refused with "PTAL" is repeated unchanged and now succeeds, so the refusal stored
  // nothing under its login id or name.
  realtime += 3600;
  EXPECT_EQ(Register(client, "second01", "Second", "secret12", "second@example.com").status, ResponseStatus::Success);
}

TEST_F(AccountsTest, GuestRegistersSignsInWithItsTokenAndConvertsToANormalAccount) {
  Client& client = Connect();
  const Answer registered =
      SendEncrypted(client, HrxOpCodes::RegisterAccount, {{"signinmethod", "3"}, {"username", "Guest42"}});
  ASSERT_EQ(registered.status, ResponseStatus::Success) << registered.Text();
  const std::string token = registered.Text();
  // The answer to a guest registration is the login token itself, 32 characters long. It is the
  // guest's only credential, so the sign-in and the conversion below both depend on it.
  ASSERT_EQ(token.size(), 32U);

  const auto guestSignIn = [&](Client& c, const std::string& t) {
    return SendEncrypted(c, HrxOpCodes::LogIn, {{"version", kVersion}, {"signinmethod", "3"}, {"logintoken", t}});
  };
  EXPECT_EQ(guestSignIn(Connect(), "not-the-token").Text(), "IC");
  // This connection stays open in the clients list and keeps the guest signed in, which the end of
  // the test needs.
  EXPECT_EQ(guestSignIn(Connect(), token).status, ResponseStatus::Success);

  const auto convert = [&](const std::string& password) {
    // Sent on a connection that never signed in: the token in the payload picks the account to
    // convert, not the session.
    return SendEncrypted(client, HrxOpCodes::ConvertGuestAccount,
                         {{"guestlogintoken", token},
                          {"signinmethod", "0"},
                          {"loginid", "guest042"},
                          {"password", password},
                          {"email", "Guest42@Example.com"},
                          {"version", kVersion}});
  };
  // Five characters are too few. The refused attempts must leave the guest and its token as they
  // were, since the conversion that succeeds further down uses the same token.
  EXPECT_EQ(convert("12345").Text(), "IPLen");
  EXPECT_EQ(SendEncrypted(client, HrxOpCodes::ConvertGuestAccount,
                          {{"guestlogintoken", token}, {"signinmethod", "1"}, {"idtoken", "x"}})
                .Text(),
            "IR");
  ASSERT_EQ(convert(std::string(32, 'p')).status, ResponseStatus::Success);
  auto account = StoredByLoginId("guest042");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->GetSigninMethod(), SigninMethod::Normal);
  EXPECT_EQ(account->GetEmail(), "guest42@example.com");
  // The guest session above still holds the name: it is pushed out, and the retry gets in.
  Client& member = Connect();
  // The login id is new but the user name is still the guest's, and sessions are held by user
  // name. So the first sign-in as a member collides with the guest session although the login id
  // was never used before.
  EXPECT_EQ(SignIn(member, "guest042", std::string(32, 'p')).Text(), "TAIALI");
  Pump([&] { return !module->IsUserLoggedIn("guest42"); });
  EXPECT_EQ(SignIn(member, "guest042", std::string(32, 'p')).status, ResponseStatus::Success);
}

TEST_F(AccountsTest, PasswordResetMailsACodeThatChangesThePasswordOnce) {
  StoreAccount("player01", "Player", "secret12");
  Client& client = Connect();
  const std::string email = "Player@example.com";
  // This request is the bare address, not encrypted. The mail is looked up without further
  // pumping, so it must have been handed to the mailer by the time the success is answered.
  ASSERT_EQ(Send(client, HrxOpCodes::PasswordResetCodeRequest, Bytes(email.begin(), email.end())).status,
            ResponseStatus::Success);
  const auto mails = mailer->Mails();
  ASSERT_EQ(mails.size(), 1U);
  const std::string& body = mails[0].body;
  EXPECT_EQ(mails[0].subject, "Password Reset");
  EXPECT_NE(body.find("<b>player01</b>"), std::string::npos);
  const std::string code = CodeIn(body);

  const auto change = [&](const std::string& c) {
    return SendEncrypted(client, HrxOpCodes::PasswordChange,
                         {{"email", email}, {"code", c}, {"password", "brandnew1"}});
  };
  // A wrong code is tried before the right one to show that a single miss does not use up the
  // mailed code.
  EXPECT_EQ(change("zzzz").Text(), "ICP");
  EXPECT_EQ(change(code).status, ResponseStatus::Success);
  EXPECT_EQ(change(code).Text(), "ICP");  // the code is used up
  // Both passwords are tried after the change: the old one must have stopped working and the new
  // one must work.
  EXPECT_EQ(SignIn(Connect(), "player01", "secret12").Text(), "IC");
  EXPECT_EQ(SignIn(Connect(), "player01", "brandnew1").status, ResponseStatus::Success);

  // Without the connection's secret the change is refused before anything is read.
  EXPECT_EQ(Send(Connect(false), HrxOpCodes::PasswordChange, Bytes{0, 0, 0, 0}).Text(), "INSER");
}

TEST_F(AccountsTest, ResetRequestsAreSpacedAndAFailedMailFailsTheRequest) {
  StoreAccount("player01", "Player", "secret12");
  Client& client = Connect();
  const std::string email = "player@example.com";
  const Bytes request(email.begin(), email.end());
  ASSERT_EQ(Send(client, HrxOpCodes::PasswordResetCodeRequest, request).status, ResponseStatus::Success);
  realtime += 10;
  EXPECT_EQ(Send(client, HrxOpCodes::PasswordResetCodeRequest, request).Text(), "PTAL");
  // Now 40 seconds after the accepted request and 30 after the refused one, so the spacing no
  // longer applies and the answer can only come from the mailer, which is made to fail.
  realtime += 30;
  mailer->works = false;
  const Answer failed = Send(client, HrxOpCodes::PasswordResetCodeRequest, request);
  EXPECT_EQ(failed.status, ResponseStatus::Default);
  EXPECT_EQ(failed.Text(), "CSORCTYE");
  const std::string unknown = "ghost@example.com";
  // The mailer is still failing, yet the answer is "IR": the address is looked up before any mail
  // is tried.
  EXPECT_EQ(Send(client, HrxOpCodes::PasswordResetCodeRequest, Bytes(unknown.begin(), unknown.end())).Text(), "IR");
}

TEST_F(AccountsTest, PeerAccountQueryNeedsTheGameServerLevel) {
  StoreAccount("player01", "Player", "secret12");
  Client& player = Connect();
  Client& gameServer = Connect();
  const auto idOf = [&](std::size_t index) {
    // Peers are numbered in connection order; find the player's by its position.
    std::vector<std::int32_t> ids;
    // The map is ordered by id, so index 0 is the player, which connected first, and index 1 the
    // game server.
    for (const auto& [id, peer] : peers) ids.push_back(id);
    return ids.at(index);
  };
  const std::int32_t playerId = idOf(0);
  const auto ask = [&](std::int32_t id) {
    Bytes data(4);
    // Writes the id with its highest byte first: the shifts are 24, 16, 8 and 0, so id 258 becomes
    // 0, 0, 1, 2. The cast to unsigned keeps the shift free of the sign.
    for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(id) >> (24 - 8 * i));
    return Send(gameServer, HrxOpCodes::GetPeerAccountInfo, data);
  };
  const Answer refused = ask(playerId);
  EXPECT_EQ(refused.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(refused.Text(), "Unauthorized");

  // Set directly on the master's end of the game server's connection, to the level the module was
  // configured with. Only after this do the answers tell an id that is not connected from a peer
  // that has not signed in ("PHNBA").
  peers.at(idOf(1)).lock()->GetExtension<PeerSecurityExtension>()->PermissionLevel = 5;
  EXPECT_EQ(ask(playerId).Text(), "PHNBA");
  EXPECT_EQ(ask(987654).Text(), "Peer with a given ID is not in the game");
  ASSERT_EQ(SignIn(player, "player01", "secret12").status, ResponseStatus::Success);
  const Answer info = ask(playerId);
  ASSERT_EQ(info.status, ResponseStatus::Success);
  PeerAccountInfoPacket packet;
  Networking::SerializablePacket::FromBytes(info.data, packet);
  EXPECT_EQ(packet.PeerId, playerId);
  EXPECT_EQ(packet.Username, "Player");
  EXPECT_EQ(packet.Properties.at("level"), "7");
}


// ---- attacks on accounts, against the real master ----

class AccountsOnTheMasterTest : public ::testing::Test {
 protected:
  using Client = Testing::MasterFixture::Client;

  AccountsOnTheMasterTest() {
    // The limits and back-offs of the real master then run on the test's own clock, so a window of
    // 900 seconds passes in one addition.
    master.Auth().Realtime = [this] { return now; };
    mailer = engine::GameObject::Create("Mail")->AddComponent<RecordingMailer>();
    master.Auth().mailer = mailer;
  }
  // The clock lambda reads a member declared after the master and so destroyed before it. Waiting
  // here, before any member goes, makes sure that no queued work still reads the clock or uses the
  // mailer.
  ~AccountsOnTheMasterTest() override { master.Auth().WaitForQueuedWork(); }

  Testing::Answer Encrypted(Client& client, std::int16_t opCode, const StringMap& data) {
    HrxSecurity security(client.socket);
    return master.Ask(client, opCode,
                      security.EncryptAES(Networking::SerializationExtensions::ToBytes(data), client.aesKey));
  }
  Testing::Answer Register(Client& client, const std::string& loginId, const std::string& username,
                           const std::string& password = "password1") {
    return Encrypted(client, HrxOpCodes::RegisterAccount,
                     {{"signinmethod", "0"},
                      {"loginid", loginId},
                      {"username", username},
                      {"password", password},
                      {"email", loginId + "@example.com"},
                      {"identifier", kAppId}});
  }
  Testing::Answer SignIn(Client& client, const std::string& loginId, const std::string& password) {
    return Encrypted(client, HrxOpCodes::LogIn,
                     {{"version", "1.0.0"}, {"signinmethod", "0"}, {"loginid", loginId}, {"password", password}});
  }
  // A sign-in on a connection of its own, so that a success does not block the next one.
  Testing::Answer SignInFresh(const std::string& loginId, const std::string& password) {
    return SignIn(master.Connect(), loginId, password);
  }
  Testing::Answer AskReset(Client& client, const std::string& email) {
    return master.Ask(client, HrxOpCodes::PasswordResetCodeRequest, Bytes(email.begin(), email.end()));
  }
  Testing::Answer ChangePassword(Client& client, const std::string& email, const std::string& code,
                                 const std::string& password) {
    return Encrypted(client, HrxOpCodes::PasswordChange, {{"email", email}, {"code", code}, {"password", password}});
  }

  Testing::MasterFixture master;
  RecordingMailer* mailer = nullptr;
  double now = 1000;
};

TEST_F(AccountsOnTheMasterTest, NamesThatDifferOnlyInCaseCannotBothRegister) {
  master.SignedIn("Ann");
  Client& other = master.Connect();
  int id = 0;
  // The last name begins with the full-width letter A (U+FF21), so the comparison has to fold such
  // forms as well as upper and lower case. Each attempt has a fresh login id and address, which
  // leaves the name as the only possible clash.
  for (const std::string name : {"ANN", "ann", "aNn", "\xEF\xBC\xA1nn"}) {
    const Testing::Answer refused = Register(other, "imposter" + std::to_string(++id), name);
    EXPECT_EQ(refused.status, ResponseStatus::Failed) << name;
    EXPECT_EQ(refused.Text(), "UNAR") << name;
  }
  // The signed-in table, and every module that finds users through it, sees one user.
  const auto found = master.Auth().GetLoggedInUser("aNN");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Username(), "Ann");
}

TEST_F(AccountsOnTheMasterTest, UserNamesHoldPrintableCharactersOnly) {
  std::string accented16;
  for (int i = 0; i < 16; ++i) accented16 += "\xC3\xA9";
  struct Case {
    const char* what;
    std::string name;
    bool accepted;
  };
  // A hexadecimal escape in a string literal takes in every hex digit that follows it. A new case
  // whose next character is 0-9 or a-f has to split the literal after the escape.
  const std::vector<Case> cases = {
      {"terminal escape", "\x1B[2JAnn", false},
      {"zero-width space", "An\xE2\x80\x8Bn", false},
      {"right-to-left override", "\xE2\x80\xAEnnA", false},
      {"no-break space", "An\xC2\xA0n", false},
      {"private use", "Ann\xEE\x80\x80", false},
      {"invalid UTF-8", "Ann\xC0\xAF", false},
      {"Hangul fillers", "\xE3\x85\xA4\xE3\x85\xA4", false},
      {"accented", "Zo\xC3\xAB", true},
      {"CJK", "\xE7\x8E\xA9\xE5\xAE\xB6", true},
      {"punctuation", "[K]-Ann_1", true},
      // Lengths count characters: 16 two-byte letters fit, 17 letters do not.
      {"16 accented letters", accented16, true},
      {"17 letters", std::string(17, 'a'), false},
  };
  Client& client = master.Connect();
  int id = 0;
  for (const Case& c : cases) {
    const Testing::Answer answer = Register(client, "printable" + std::to_string(++id), c.name);
    if (c.accepted) {
      EXPECT_EQ(answer.status, ResponseStatus::Success) << c.what << ": " << answer.Text();
    } else {
      EXPECT_EQ(answer.status, ResponseStatus::Failed) << c.what;
      EXPECT_EQ(answer.Text(), "IRR") << c.what;
    }
  }
}

TEST_F(AccountsOnTheMasterTest, ReSpelledAddressesGetNeitherFreshCodesNorFreshTries) {
  Client& victim = master.Connect();
  ASSERT_EQ(Register(victim, "victim01", "Victim").status, ResponseStatus::Success);
  const std::string stored = "victim01@example.com";
  const std::vector<std::string> spellings = {"Victim01@example.com", "VICTIM01@EXAMPLE.COM", "victim01@Example.com",
                                              "vIcTiM01@example.com"};
  Client& attacker = master.Connect();
  int guess = 0;
  // Counts up through four-digit hex codes, 0 giving "0000" and 10 giving "000a", and skips the
  // real one, so every guess is certain to be wrong. The counter runs on across the spellings, so
  // no guess is repeated.
  const auto nextGuess = [&](const std::string& code) {
    std::string text;
    do {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04x", guess++);
      text = hex;
    } while (text == code);
    return text;
  };
  for (const std::string& spelling : spellings) {
    ASSERT_EQ(AskReset(attacker, spelling).status, ResponseStatus::Success) << spelling;
    // Another spelling right after is the same address.
    for (const std::string& other : spellings) EXPECT_EQ(AskReset(attacker, other).Text(), "PTAL") << other;
    // The refused requests in between sent no mail, so the last mail holds the code of the one
    // accepted for this spelling.
    const std::string code = CodeIn(mailer->Mails().back().body);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(ChangePassword(attacker, spelling, nextGuess(code), "taken0ver").Text(), "ICP");
    }
    // Takes the next spelling past the spacing between reset requests, so that its code request is
    // accepted and only the count of wrong codes carries over: four spellings with five guesses
    // each make twenty.
    now += 31;
  }
  // Twenty wrong codes in a day: even the right one is refused now.
  ASSERT_EQ(AskReset(attacker, stored).status, ResponseStatus::Success);
  const std::string code = CodeIn(mailer->Mails().back().body);
  const Testing::Answer refused = ChangePassword(attacker, stored, code, "taken0ver");
  EXPECT_EQ(refused.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(refused.Text(), "ICP");
  // "ICP" alone could hide a change that was made anyway, so both passwords are tried: the new one
  // must fail and the old one must still work.
  EXPECT_EQ(SignInFresh("victim01", "taken0ver").Text(), "IC");
  EXPECT_EQ(SignInFresh("victim01", "password1").status, ResponseStatus::Success);

  // A mailer that takes no more mail fails the request with the mail-failure answer.
  now += 31;
  mailer->full = true;
  const Testing::Answer full = AskReset(attacker, stored);
  EXPECT_EQ(full.status, ResponseStatus::Default);
  EXPECT_EQ(full.Text(), "CSORCTYE");
}

TEST_F(AccountsOnTheMasterTest, FailedSignInsOfAnAccountBackOffThenAreRefusedRevealingNothing) {
  Client& owner = master.Connect();
  ASSERT_EQ(Register(owner, "victim01", "Victim").status, ResponseStatus::Success);
  ASSERT_EQ(Register(owner, "victim02", "Victim2").status, ResponseStatus::Success);
  // The guesses come over two connections: the count is the account's, not a connection's.
  Client* attackers[] = {&master.Connect(), &master.Connect()};
  int attempt = 0;
  const auto guess = [&](const std::string& loginId, const std::string& password) {
    // Alternates between the two connections, so a count kept per connection would see only half
    // of the failures.
    return SignIn(*attackers[attempt++ % 2], loginId, password);
  };
  // The same attack on an account and on a login id nobody has gets the same answers.
  for (const std::string loginId : {"victim01", "ghost001"}) {
    for (int i = 0; i < 5; ++i) {
      const Testing::Answer wrong = guess(loginId, "wrong" + std::to_string(i));
      EXPECT_EQ(wrong.status, ResponseStatus::Unauthorized) << loginId << i;
      EXPECT_EQ(wrong.Text(), "IC") << loginId << i;
    }
    // Half the limit has failed: the next try must wait a second, even with the password.
    const Testing::Answer held = guess(loginId, "password1");
    EXPECT_EQ(held.status, ResponseStatus::Unauthorized) << loginId;
    EXPECT_EQ(held.Text(), "IC") << loginId;
  }
  now += 1;
  EXPECT_EQ(SignInFresh("victim01", "password1").status, ResponseStatus::Success);

  // Ten failures, each after its back-off: then the password is refused until the window
  // of the first failure has closed.
  const double first = now;
  // The failures fall at 0, 20 and so on up to 180 seconds after the first, each far enough from
  // the last to be past its back-off and to be counted. The loop leaves the clock at 200.
  for (int i = 0; i < 10; ++i, now += 20) EXPECT_EQ(guess("victim02", "wrong").Text(), "IC") << i;
  EXPECT_EQ(guess("victim02", "password1").Text(), "IC");
  // One second before the window closes. The window runs 900 seconds from the first failure, and
  // the refused tries at 200 and 899 do not extend it, as the success at 900 shows.
  now = first + 899;
  EXPECT_EQ(guess("victim02", "password1").Text(), "IC");
  now = first + 900;
  EXPECT_EQ(guess("victim02", "password1").status, ResponseStatus::Success);
}

// Wrong passwords from one address hold back that address only; guesses spread over many
// addresses wait a shared back-off at each address that has failed, never the owner's.
TEST_F(AccountsOnTheMasterTest, FailuresFromOtherAddressesNeverKeepTheOwnerOut) {
  // Sets the address that connections made from here on come from. Clients that are already
  // connected keep theirs.
  master.clientAddress = "127.0.0.5";
  ASSERT_EQ(Register(master.Connect(), "victim01", "Victim").status, ResponseStatus::Success);
  master.clientAddress = "127.0.0.66";
  Client& attacker = master.Connect();
  for (int i = 0; i < 10; ++i, now += 20) EXPECT_EQ(SignIn(attacker, "victim01", "wrong").Text(), "IC") << i;
  EXPECT_EQ(SignIn(attacker, "victim01", "password1").Text(), "IC");
  const auto ownerSignsIn = [&] {
    master.clientAddress = "127.0.0.5";
    Client& owner = master.Connect();
    EXPECT_EQ(SignIn(owner, "victim01", "password1").status, ResponseStatus::Success);
    // The owner signs in twice in this test. The session is closed and the master given time to
    // drop it, or the second sign-in would be refused for the first one's sake and say nothing
    // about the back-off.
    owner.socket->Disconnect();
    master.Pump([&] { return !master.Auth().IsUserLoggedIn("Victim"); });
  };
  ownerSignsIn();

  // More addresses, one wrong try each: each of them now waits for the others.
  for (int a = 0; a < 3; ++a) {
    master.clientAddress = "127.0.1." + std::to_string(10 + a);
    EXPECT_EQ(SignInFresh("victim01", "wrong").Text(), "IC") << a;
  }
  EXPECT_EQ(SignInFresh("victim01", "password1").Text(), "IC");  // from 127.0.1.12
  ownerSignsIn();
  // Set again because ownerSignsIn switched to the owner's address. After 60 seconds the shared
  // back-off has run out, and the address that had to wait gets in.
  master.clientAddress = "127.0.1.12";
  now += 60;
  EXPECT_EQ(SignInFresh("victim01", "password1").status, ResponseStatus::Success);
}

TEST_F(AccountsOnTheMasterTest, FailedSignInsFromOneAddressAreLimitedAcrossAccounts) {
  // Low enough to be reached by eight login ids with one failure each, none of which comes near
  // the limit of a single account.
  master.Auth().Config.FailedSignInsPerAddress = 8;
  Client& owner = master.Connect();
  ASSERT_EQ(Register(owner, "player01", "Player").status, ResponseStatus::Success);
  // Spraying login ids keeps each one under its own limit, not the address under its own.
  Client& attacker = master.Connect();
  for (int i = 0; i < 8; ++i, now += 20) {
    EXPECT_EQ(SignIn(attacker, "spray" + std::to_string(100 + i), "wrong").Text(), "IC") << i;
  }
  // No sign-in to this account has failed yet, and the password is right, so the refusal comes
  // from the count of the address.
  EXPECT_EQ(SignIn(attacker, "player01", "password1").Text(), "IC");
  now += 900;
  EXPECT_EQ(SignIn(attacker, "player01", "password1").status, ResponseStatus::Success);
}

TEST_F(AccountsOnTheMasterTest, SignInAdmitsTheConnection) {
  Client& client = master.Connect();
  ASSERT_EQ(Register(client, "player01", "Player").status, ResponseStatus::Success);
  ASSERT_NE(master.MasterPeer(client), nullptr);
  // Registering has not admitted the connection, and neither does the failed sign-in below. Only
  // the successful one does.
  EXPECT_FALSE(master.MasterPeer(client)->IsAdmitted());
  EXPECT_EQ(SignIn(client, "player01", "wrong").Text(), "IC");
  EXPECT_FALSE(master.MasterPeer(client)->IsAdmitted());
  ASSERT_EQ(SignIn(client, "player01", "password1").status, ResponseStatus::Success);
  EXPECT_TRUE(master.MasterPeer(client)->IsAdmitted());
}

TEST_F(AccountsOnTheMasterTest, OneAddressRegistersOnlyItsShareOfAnHour) {
  master.Auth().Config.RegistrationsPerAddressPerHour = 3;
  Client& first = master.Connect();
  Client& second = master.Connect();
  // Refused registrations use up nothing.
  EXPECT_EQ(Register(first, "spam0000", "Bad Name").Text(), "IRR");
  EXPECT_EQ(Register(first, "spam0001", "Spam1").status, ResponseStatus::Success);
  EXPECT_EQ(Register(second, "spam0002", "Spam2").status, ResponseStatus::Success);
  EXPECT_EQ(Register(first, "spam0003", "Spam3").status, ResponseStatus::Success);
  // The fourth is refused on any connection from that address.
  for (Client* client : {&first, &second, &master.Connect()}) {
    const Testing::Answer refused = Register(*client, "spam0004", "Spam4");
    EXPECT_EQ(refused.status, ResponseStatus::Failed);
    EXPECT_EQ(refused.Text(), "PTAL");
  }
  now += 3600;
  EXPECT_EQ(Register(second, "spam0004", "Spam4").status, ResponseStatus::Success);
}

// Many addresses of one network share its hourly share, so they cannot use up the total that
// players of other networks register under.
TEST_F(AccountsOnTheMasterTest, OneNetworkRegistersOnlyItsShareOfAnHour) {
  master.Auth().Config.RegistrationsPerAddressPerHour = 2;
  master.Auth().Config.RegistrationsPerNetworkPerHour = 3;
  // Each address registers once, below its own share of 2, and the fourth address has not
  // registered at all. Its refusal can therefore only come from the network's share of 3.
  const std::vector<std::string> addresses = {"127.0.3.1", "127.0.3.2", "127.0.3.3"};
  int made = 0;
  for (const std::string& address : addresses) {
    master.clientAddress = address;
    const Testing::Answer answer = Register(master.Connect(), "net0000" + std::to_string(made), "Net" + std::to_string(made));
    // Counted here and checked after the loop, so a registration refused too early shows up as a
    // count below 3.
    if (answer.status == ResponseStatus::Success) ++made;
  }
  master.clientAddress = "127.0.3.4";
  const Testing::Answer refused = Register(master.Connect(), "net00009", "Net9");
  EXPECT_EQ(made, 3);
  EXPECT_EQ(refused.status, ResponseStatus::Failed);
  EXPECT_EQ(refused.Text(), "PTAL");
  // Another network still registers; the hour over, this one does too.
  master.clientAddress = "127.0.4.1";
  EXPECT_EQ(Register(master.Connect(), "net00010", "Net10").status, ResponseStatus::Success);
  now += 3600;
  master.clientAddress = "127.0.3.4";
  EXPECT_EQ(Register(master.Connect(), "net00009", "Net9").status, ResponseStatus::Success);
}

TEST(AddressNetworkTest, AddressesFallIntoTheirSlash24OrSlash64) {
  // An IPv4 address loses its last number, and an IPv6 address keeps its first four groups, padded
  // to four digits. An IPv4 address in its IPv6 form falls into the same network as the plain one,
  // so the two forms do not get separate shares. Text that is no address is returned unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"127.0.3.1", "127.0.3.0/24"},
      {"10.1.2.255", "10.1.2.0/24"},
      {"::ffff:10.1.2.3", "10.1.2.0/24"},
      {"2001:db8:1:2:3:4:5:6", "2001:0db8:0001:0002::/64"},
      {"2001:db8:1:2::9", "2001:0db8:0001:0002::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& [address, network] : cases) EXPECT_EQ(NetworkOfAddress(address), network) << address;
}

TEST_F(AccountsOnTheMasterTest, NewPasswordsAreHashedWithTheConfiguredIterations) {
  master.Auth().Config.PasswordHashIterations = 2500;
  Client& client = master.Connect();
  ASSERT_EQ(Register(client, "player01", "Player").status, ResponseStatus::Success);
  std::shared_ptr<IAccountData> stored;
  Hrx::Server().DbAccessors.GetAccessor<IAuthDatabase>()->GetAccount(
      "player01", [&](std::shared_ptr<IAccountData> account) { stored = std::move(account); });
  ASSERT_TRUE(stored);
  // The stored hash begins with its iteration count. Searching backwards from position 0 can only
  // match at the start, so this is a prefix test.
  EXPECT_EQ(stored->GetPassword().rfind("2500:", 0), 0u) << stored->GetPassword();
  // Shows that a hash made with the changed count can also be verified, not only stored.
  EXPECT_EQ(SignIn(client, "player01", "password1").status, ResponseStatus::Success);
}

}  // namespace
}  // namespace Vessik::MasterServer
