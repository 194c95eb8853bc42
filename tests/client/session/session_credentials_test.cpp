// The credentials dictionaries exactly as the master receives them, decrypted on its side.

#include <gtest/gtest.h>

#include <map>

#include "client/session/korvane_game_manager.h"
#include "client/session/platform.h"
#include "client/session/session_fixture.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane::Testing {
namespace {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::HrxOpCodes;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
using KGM = KorvaneGameManager;

// One facade call and the whole dictionary it should produce. The maps are compared for equality,
// so an extra key fails a case just as a missing one does.
struct Case {
  const char* name;
  std::int16_t opCode;
  std::function<void()> send;
  StringMap expected;
};

TEST(SessionCredentialsTest, SignInsAndConversionsCarryVersionAndIdentifierAndRegistrationsOnlyTheIdentifier) {
  SessionFixture f;
  std::map<std::int16_t, StringMap> received;
  // The three account operations get a recording handler in place of the master's own, so no
  // account is created, converted or signed in here.
  for (const std::int16_t code : {HrxOpCodes::LogIn, HrxOpCodes::RegisterAccount, HrxOpCodes::ConvertGuestAccount}) {
    // The code is captured by value because the loop variable is gone by the time a message
    // arrives.
    f.ReplaceHandler(code, [&received, code](const IncommingMessagePtr& message) {
      const auto security = message->Peer()->GetExtension<ms::PeerSecurityExtension>();
      // A failed ASSERT leaves only this handler. Nothing is recorded or answered then, and the
      // pump in the loop below fails the case.
      ASSERT_TRUE(security && security->AesKey);
      // The payload is encrypted with the key held for this peer, so it can be read only with the
      // key from the peer's own extension.
      const auto plain = ms::HrxSecurity(nullptr).DecryptAES(message->AsBytes(), *security->AesKey);
      ASSERT_TRUE(plain.has_value());
      StringMap map;
      Vessik::Networking::SerializationExtensions::FromBytes(map, *plain);
      received[code] = map;
      // The refusal completes the client's operation, which lets managingAccount drop so that the
      // next case can start.
      message->Respond("NP", ResponseStatus::Unauthorized);
    });
  }
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  // Version and identifier are taken from the client's side, so the expected maps follow the build
  // instead of fixed text.
  const std::string version = client.Get([] { return KGM::gameVersion(); });
  const std::string identifier(Platform::ApplicationIdentifier());
  // The values are all text, so the timestamp 42 is expected as "42" and the sign-in methods as
  // digits: 0 for password, 3 for guest, 4 for the game service and 5 for Facebook. The two
  // registrations expect no version.
  const std::vector<Case> cases = {
      {"password sign-in", HrxOpCodes::LogIn,
       [] { KGM::NormalLogin("u1", "pw", nullptr); },
       {{"signinmethod", "0"}, {"loginid", "u1"}, {"password", "pw"}, {"version", version}, {"identifier", identifier}}},
      {"guest sign-in", HrxOpCodes::LogIn, [] { KGM::GuestLogin("tok", nullptr); },
       {{"signinmethod", "3"}, {"logintoken", "tok"}, {"version", version}, {"identifier", identifier}}},
      {"game-service sign-in", HrxOpCodes::LogIn,
       [] { KGM::GameCenterLogin("p", "https://k", 42, "sig", "salt", nullptr); },
       {{"signinmethod", "4"}, {"playerId", "p"}, {"publicKeyUrl", "https://k"}, {"timestamp", "42"},
        {"signature", "sig"}, {"salt", "salt"}, {"version", version}, {"identifier", identifier}}},
      {"password registration", HrxOpCodes::RegisterAccount,
       [] { KGM::RegisterNormalAccount("u1", "Ann", "pw", "a@example.com", nullptr); },
       {{"signinmethod", "0"}, {"loginid", "u1"}, {"username", "Ann"}, {"password", "pw"},
        {"email", "a@example.com"}, {"identifier", identifier}}},
      {"guest registration", HrxOpCodes::RegisterAccount, [] { KGM::RegisterGuestAccount("Ann", nullptr); },
       {{"signinmethod", "3"}, {"username", "Ann"}, {"identifier", identifier}}},
      {"conversion to Facebook", HrxOpCodes::ConvertGuestAccount,
       [] { KGM::ConvertGuestAccountToFacebookAccount("tok", "fb", nullptr); },
       {{"guestlogintoken", "tok"}, {"signinmethod", "5"}, {"inputtoken", "fb"}, {"version", version},
        {"identifier", identifier}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases share an operation code; without the clear, the map of an earlier LogIn would
    // satisfy the wait for the next one.
    received.clear();
    client.Do(c.send);
    // Waits for the master's copy and also for the client to finish with the answer, as the next
    // call must not begin while an account operation is still running.
    ASSERT_TRUE(f.Pump([&] {
      return received.contains(c.opCode) && !client.Get([] { return KGM::state().managingAccount; });
    }));
    EXPECT_EQ(received[c.opCode], c.expected);
  }
}

// The name "a b" is turned down by the client itself. The call still returns true, and the failure
// comes through the callback with an empty token.
TEST(SessionCredentialsTest, AnInvalidUserNameNeverReachesTheMaster) {
  SessionFixture f;
  int registrations = 0;
  f.ReplaceHandler(HrxOpCodes::RegisterAccount, [&](const IncommingMessagePtr& message) {
    ++registrations;
    message->Respond(ResponseStatus::Failed);
  });
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  std::optional<std::string> error;
  client.Do([&] {
    EXPECT_TRUE(KGM::RegisterGuestAccount("a b", [&](bool ok, const std::string& token, const OptionalText& e) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(token, "");
      // Stores empty text when no error is given, so nullopt would mean that the callback was
      // never called.
      error = e.value_or("");
    }));
  });
  // Checked without pumping, so the callback must already have run inside the registration call.
  EXPECT_EQ(error, "UCCW") << "the term itself without a translation";
  f.Pump([&] { return true; });
  EXPECT_EQ(registrations, 0);
}

}  // namespace
}  // namespace Korvane::Testing
