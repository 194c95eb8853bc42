// The key exchange and the permission request between a client connection and the master's
// end of it, over an in-process wire.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/testing/wire_ints.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/aes_key_request.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/rsa_key.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/system_terms.h"
#include "security_bytes.h"
#include "security_test_socket.h"

namespace Vessik::MasterServer::testing {
namespace {

using Networking::HrxOpCodes;
using Networking::LoopbackPeer;
using Networking::ResponseStatus;

constexpr std::int16_t kKeyRequest = HrxOpCodes::AesKeyRequest;
constexpr std::int16_t kPermissionRequest = HrxOpCodes::RequestPermissionLevel;

// Every value a callback was given, in order.
struct Secrets {
  // One entry per call, so the size tells how often the callback ran; an empty entry is an
  // exchange that gave no secret.
  std::vector<std::optional<std::string>> got;
  // The callback holds a pointer to this object, which must stay in place until the last answer
  // has been delivered.
  HrxSecurity::AesKeyCallback Callback() {
    return [this](const std::optional<std::string>& key) { got.push_back(key); };
  }
};

struct Answer {
  ResponseStatus status;
  Bytes data;
};

// Client and master run in one process, and messages move only when a test pumps them. That lets a
// test disconnect, ask again or destroy the module while a request is still on its way.
class SecurityKeyExchange : public ::testing::Test {
 protected:
  SecurityKeyExchange() { socket->Connect("127.0.0.1", 5000); }

  // Enough rounds for a request to reach the master and its answer to come back.
  void Pump() {
    // The master goes first in each round, because it has to handle a request before the client
    // has an answer to read.
    for (int i = 0; i < 3; ++i) {
      server.Update();
      socket->Update();
    }
  }
  // What the client gets when it sends `payload` as a key request itself.
  Answer RawKeyRequest(const std::string& payload) {
    // Stays empty if the callback never runs. The check after the pump then reports it, and the
    // fallback value lets the calling test go on without reading an empty optional.
    std::optional<Answer> answer;
    socket->SendMessage(kKeyRequest, std::string_view(payload),
                        [&](ResponseStatus status, const Networking::IncommingMessagePtr& response) {
                          // A response can be null, and an empty span then stands in for its
                          // bytes. The bytes are copied into the answer, which outlives the
                          // message.
                          const auto bytes = response ? response->AsBytes() : std::span<const std::uint8_t>();
                          answer = Answer{status, Bytes(bytes.begin(), bytes.end())};
                        });
    Pump();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(Answer{ResponseStatus::Default, {}});
  }
  // Replaces the master's answer to one operation code.
  void AnswerWith(std::int16_t opCode, ResponseStatus status, Bytes data) {
    // Status and data are captured by copy because the handler runs later, during a pump. It stays
    // in place until the same operation code is assigned again.
    server.handlers[opCode] = [status, data](LoopbackPeer&, const IncommingMessagePtr& message) {
      message->Respond(data, status);
    };
  }

  // Declaration order matters here: the socket is built from the server and the security module
  // from the socket. The constructor body connects only after all of them exist.
  engine::testing::Driver driver;
  TestServer server;
  std::shared_ptr<LoopbackClientSocket> socket = std::make_shared<LoopbackClientSocket>(server);
  HrxSecurity security{socket};
  // Has no connection of its own; it only decrypts with the secret the server recorded for the
  // peer.
  HrxSecurity master{nullptr};
  Secrets secrets;
};

TEST_F(SecurityKeyExchange, AgreesOnASecretThatTheMasterDecryptsWith) {
  security.GetAesKey(secrets.Callback(), socket);
  EXPECT_TRUE(secrets.got.empty());  // the answer has not arrived yet
  Pump();

  ASSERT_EQ(secrets.got.size(), 1u);
  ASSERT_TRUE(secrets.got[0].has_value());
  const std::string secret = *secrets.got[0];
  EXPECT_EQ(secret.size(), 32u);
  // No position outside the set was found, so all 32 characters are lowercase hex digits.
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(server.Security().AesKey, secret);
  EXPECT_FALSE(server.Security().AesKeyEncrypted.empty());

  // The client sent a 2048-bit public key in the XML form.
  const std::optional<RsaPublicKey> sent = RsaPublicKey::FromXml(server.requests.at(0));
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->KeyBits(), 2048);

  const Bytes payload = BytesOf("signinmethod=0;loginid=someone");
  // The client encrypts with the secret it was handed and the master decrypts with the one it
  // stored, so this passes only if both ends hold the same working key.
  EXPECT_EQ(master.DecryptAES(security.EncryptAES(payload, secret), *server.Security().AesKey), payload);
}

TEST_F(SecurityKeyExchange, KnownSecretIsAnsweredAtOnceWithoutAMessage) {
  security.GetAesKey(secrets.Callback(), socket);
  Pump();
  security.GetAesKey(secrets.Callback(), socket);
  // Checked before the second pump: the callback must already have run inside the call, using the
  // secret kept from the first exchange.
  ASSERT_EQ(secrets.got.size(), 2u);
  EXPECT_EQ(secrets.got[1], secrets.got[0]);
  // Gives a needless second request time to reach the server, so that the count below would show
  // it.
  Pump();
  EXPECT_EQ(server.Count(kKeyRequest), 1);
}

TEST_F(SecurityKeyExchange, CallersBeforeTheAnswerEachAskAndGetTheSameSecret) {
  security.GetAesKey(secrets.Callback(), socket);
  // No answer has been pumped yet, so there is no kept secret to reuse and this call sends a
  // request of its own. The secrets still match because the master keeps one per peer.
  security.GetAesKey(secrets.Callback(), socket);
  Pump();
  EXPECT_EQ(server.Count(kKeyRequest), 2);
  ASSERT_EQ(secrets.got.size(), 2u);
  ASSERT_TRUE(secrets.got[0].has_value());
  EXPECT_EQ(secrets.got[1], secrets.got[0]);
  EXPECT_EQ(server.Security().AesKey, secrets.got[0]);
}

TEST_F(SecurityKeyExchange, ReconnectedConnectionMakesANewKeyAndSecret) {
  security.GetAesKey(secrets.Callback(), socket);
  Pump();
  socket->Reconnect();
  // The reconnect shows up as a second peer with its own security record, which is why the record
  // is read at index 1 below.
  ASSERT_EQ(server.peers.size(), 2u);
  security.GetAesKey(secrets.Callback(), socket);
  Pump();

  EXPECT_EQ(server.Count(kKeyRequest), 2);
  ASSERT_EQ(secrets.got.size(), 2u);
  ASSERT_TRUE(secrets.got[1].has_value());
  EXPECT_NE(secrets.got[1], secrets.got[0]);
  EXPECT_EQ(server.Security(1).AesKey, secrets.got[1]);
  // Compares the public keys from the two requests: the client must make a new key pair for the
  // new connection, not only receive a new secret.
  EXPECT_NE(RsaPublicKey::FromXml(server.requests.at(1)), RsaPublicKey::FromXml(server.requests.at(0)));
}

TEST_F(SecurityKeyExchange, ConnectionLostBeforeTheAnswerGivesEmptyOnce) {
  security.GetAesKey(secrets.Callback(), socket);
  // Cuts the connection before any pump, so the request is still unanswered. The callback must
  // report the loss, and the size check below catches a second call.
  socket->Disconnect();
  Pump();
  ASSERT_EQ(secrets.got.size(), 1u);
  EXPECT_FALSE(secrets.got[0].has_value());
}

TEST_F(SecurityKeyExchange, ConnectionThatIsDownGetsEmptyAtOnceAndSendsNothing) {
  // Created but never connected, unlike the fixture's socket.
  auto idle = std::make_shared<LoopbackClientSocket>(server);
  security.GetAesKey(secrets.Callback(), idle);
  ASSERT_EQ(secrets.got.size(), 1u);
  EXPECT_FALSE(secrets.got[0].has_value());
  // A null connection takes the same path as one that is down: the callback runs within the call.
  security.GetAesKey(secrets.Callback(), nullptr);
  EXPECT_EQ(secrets.got.size(), 2u);
  Pump();
  // Covers every operation code, not just the key request.
  EXPECT_TRUE(server.received.empty());
}

TEST_F(SecurityKeyExchange, FailedExchangeGivesEmptyAndTheNextCallAsksAgain) {
  AnswerWith(kKeyRequest, ResponseStatus::Failed, BytesOf("busy"));
  security.GetAesKey(secrets.Callback(), socket);
  Pump();
  // Puts the real key handler back, so the second call succeeds on the same connection. This shows
  // that a failed exchange leaves nothing behind that blocks a retry.
  server.handlers[kKeyRequest] = [](LoopbackPeer& peer, const IncommingMessagePtr& message) {
    HandleAesKeyRequest(peer, *message);
  };
  security.GetAesKey(secrets.Callback(), socket);
  Pump();

  ASSERT_EQ(secrets.got.size(), 2u);
  EXPECT_FALSE(secrets.got[0].has_value());
  ASSERT_TRUE(secrets.got[1].has_value());
  EXPECT_EQ(server.Security().AesKey, secrets.got[1]);
  EXPECT_EQ(server.Count(kKeyRequest), 2);
}

TEST_F(SecurityKeyExchange, AnswerThatDoesNotDecryptGivesEmpty) {
  const RsaKeyPair stranger = RsaKeyPair::Generate(2048);
  // The garbage is 256 bytes because that is the length of a ciphertext under a 2048-bit key, so
  // its size alone does not give it away. The last case is a proper ciphertext for a key the
  // client does not hold.
  const std::vector<std::pair<const char*, Bytes>> answers = {
      {"nothing", {}},
      {"garbage", Bytes(256, 0x5A)},
      {"under another key", *HrxSecurity::EncryptSharedSecret(stranger.PublicKey().ToXml(), "0123456789abcdef")},
  };
  for (const auto& [name, data] : answers) {
    AnswerWith(kKeyRequest, ResponseStatus::Success, data);
    // Cleared for each case, so the size check counts only the callbacks of this one.
    secrets.got.clear();
    security.GetAesKey(secrets.Callback(), socket);
    Pump();
    ASSERT_EQ(secrets.got.size(), 1u) << name;
    // The text compared here is the secret planted in the last case, which must not come out
    // without the stranger's private key.
    EXPECT_NE(secrets.got[0], std::optional<std::string>("0123456789abcdef")) << name;
  }
}

TEST_F(SecurityKeyExchange, AnswerAfterTheModuleIsGoneIsHarmless) {
  auto shortLived = std::make_unique<HrxSecurity>(socket);
  shortLived->GetAesKey(secrets.Callback(), socket);
  // Destroys the module while its request is pending. The callback must still get the secret, so
  // handling the answer may not depend on the module being alive.
  shortLived.reset();
  Pump();
  ASSERT_EQ(secrets.got.size(), 1u);
  EXPECT_TRUE(secrets.got[0].has_value());
  socket->Disconnect();  // the gone module no longer listens
  Pump();
}

TEST_F(SecurityKeyExchange, MasterRefusesRequestsThatAreNoUsablePublicKey) {
  // Well formed but too short, so the master has to check the key size as well as the XML.
  const RsaKeyPair weak = RsaKeyPair::Generate(1024);
  const std::vector<std::pair<const char*, std::string>> requests = {
      {"empty", ""},
      {"not XML", "hello"},
      {"a 1024-bit key", weak.PublicKey().ToXml()},
      {"a document with a private member",
       "<RSAParameters><Exponent>AQAB</Exponent><Modulus>AQAB</Modulus><D>AQAB</D></RSAParameters>"},
  };
  for (const auto& [name, payload] : requests) {
    const Answer answer = RawKeyRequest(payload);
    EXPECT_EQ(answer.status, ResponseStatus::Invalid) << name;
    EXPECT_EQ(answer.data, BytesOf("IR")) << name;
    // A refusal must leave the peer's record untouched; the proper request after the loop relies
    // on that to get a secret on the same connection.
    EXPECT_FALSE(server.Security().AesKey.has_value()) << name;
    EXPECT_TRUE(server.Security().AesKeyEncrypted.empty()) << name;
  }
  // The peer can still ask properly afterwards.
  security.GetAesKey(secrets.Callback(), socket);
  Pump();
  ASSERT_EQ(secrets.got.size(), 1u);
  EXPECT_TRUE(secrets.got[0].has_value());
}

TEST_F(SecurityKeyExchange, MasterAnswersARepeatedRequestWithTheSameCiphertext) {
  const RsaKeyPair first = RsaKeyPair::Generate(2048);
  const RsaKeyPair second = RsaKeyPair::Generate(2048);
  const Answer one = RawKeyRequest(first.PublicKey().ToXml());
  const std::string secret = server.Security().AesKey.value_or("");
  // Asks with a different key on the same connection. The master does not encrypt again but
  // repeats the stored bytes, which were made for the first key, so the first key pair decrypts
  // them below.
  const Answer two = RawKeyRequest(second.PublicKey().ToXml());
  EXPECT_EQ(one.status, ResponseStatus::Success);
  EXPECT_EQ(two.status, ResponseStatus::Success);
  EXPECT_EQ(two.data, one.data);
  EXPECT_EQ(server.Security().AesKey, secret);
  EXPECT_EQ(HrxSecurity::DecryptSharedSecret(first, one.data), secret);
}

TEST_F(SecurityKeyExchange, PeerWithoutSecurityRecordGetsAnInternalError) {
  auto ticks = std::make_shared<Networking::TickSource>();
  // A bare pair of peers outside the test server, so nothing attaches a security record to the
  // master's end.
  auto [client, master] = LoopbackPeer::CreatePair(ticks);
  // The handler lives in the peer's own event, so a plain pointer is enough and the handler does
  // not own the peer.
  LoopbackPeer* masterEnd = master.get();
  master->MessageReceived().Subscribe(
      [masterEnd](const IncommingMessagePtr& message) { HandleAesKeyRequest(*masterEnd, *message); });
  std::optional<ResponseStatus> status;
  std::string text;
  const RsaKeyPair key = RsaKeyPair::Generate(2048);
  client->SendMessage(kKeyRequest, std::string_view(key.PublicKey().ToXml()),
                      [&](ResponseStatus s, const IncommingMessagePtr& response) {
                        status = s;
                        text = response ? response->AsString() : "";
                      });
  // The fixture's pump does not reach these two peers, so they are updated by hand: first the
  // master to answer, then the client to receive.
  master->Update();
  client->Update();
  EXPECT_EQ(status, ResponseStatus::Error);
  EXPECT_EQ(text, "Internal Server Error");
}

// --- permission level ---

struct Levels {
  // A grant fills the level and leaves the error empty; a refusal does the reverse.
  struct Call {
    std::optional<std::int32_t> level;
    std::optional<std::string> error;
  };
  std::vector<Call> got;
  HrxSecurity::PermissionLevelCallback Callback() {
    return [this](std::optional<std::int32_t> level, const std::optional<std::string>& error) {
      got.push_back({level, error});
    };
  }
};

Bytes Int32Be(std::int32_t value) {
  return Testing::Int32Bytes(value);
}

TEST_F(SecurityKeyExchange, GrantedLevelIsKeptAndAnnounced) {
  AnswerWith(kPermissionRequest, ResponseStatus::Success, Int32Be(7));
  int announced = 0;
  // Subscribed before the request, so the count includes the announcement made when the answer
  // arrives.
  security.PermissionsLevelChanged().Subscribe([&] { ++announced; });
  Levels levels;
  security.RequestPermissionLevel("game-server-key", levels.Callback());
  Pump();

  ASSERT_EQ(levels.got.size(), 1u);
  EXPECT_EQ(levels.got[0].level, 7);
  EXPECT_FALSE(levels.got[0].error.has_value());
  EXPECT_EQ(security.CurrentPermissionLevel(), 7);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(server.requests.back(), "game-server-key");
}

TEST_F(SecurityKeyExchange, RefusedRequestCallsBackOnceWithoutALevel) {
  // The translator is shared by the whole process, so it is cleared at the end of the test. It
  // turns one code into a sentence and passes others through unchanged.
  Networking::SystemTerms::SetTranslator(
      [](std::string_view code) { return code == "IPK" ? std::string("Invalid permission key") : std::string(code); });
  struct Case {
    const char* name;
    ResponseStatus status;
    Bytes data;
    std::string error;
  };
  // The first text goes through the translator. An empty refusal falls back to a general message,
  // and so does a success of two bytes, since an int32 level needs four.
  const std::vector<Case> cases = {
      {"invalid key", ResponseStatus::Unauthorized, BytesOf("IPK"), "Invalid permission key"},
      {"refusal without text", ResponseStatus::Failed, {}, "Unknown error"},
      {"success without a level", ResponseStatus::Success, {0, 7}, "Unknown error"},
  };
  int announced = 0;
  security.PermissionsLevelChanged().Subscribe([&] { ++announced; });
  // Starts from a level other than the default, so the final check can tell that refusals leave it
  // alone. Setting it directly does not announce either: the count stays 0 with the subscriber
  // already in place.
  security.SetCurrentPermissionLevel(3);
  for (const Case& c : cases) {
    AnswerWith(kPermissionRequest, c.status, c.data);
    Levels levels;
    security.RequestPermissionLevel("wrong", levels.Callback());
    Pump();
    ASSERT_EQ(levels.got.size(), 1u) << c.name;
    EXPECT_FALSE(levels.got[0].level.has_value()) << c.name;
    EXPECT_EQ(levels.got[0].error, c.error) << c.name;
  }
  EXPECT_EQ(security.CurrentPermissionLevel(), 3);
  EXPECT_EQ(announced, 0);
  Networking::SystemTerms::SetTranslator({});
}

TEST_F(SecurityKeyExchange, PermissionRequestWithoutAConnection) {
  Levels levels;
  auto idle = std::make_shared<LoopbackClientSocket>(server);
  security.RequestPermissionLevel("key", levels.Callback(), idle);
  ASSERT_EQ(levels.got.size(), 1u);
  EXPECT_EQ(levels.got[0].error, "Not connected");

  // Lost while waiting: answered once, without a level.
  security.RequestPermissionLevel("key", levels.Callback());
  socket->Disconnect();
  Pump();
  ASSERT_EQ(levels.got.size(), 2u);
  EXPECT_FALSE(levels.got[1].level.has_value());
  EXPECT_TRUE(levels.got[1].error.has_value());
}

}  // namespace
}  // namespace Vessik::MasterServer::testing
