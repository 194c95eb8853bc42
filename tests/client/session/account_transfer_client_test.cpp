// The client's transfer requests against a master whose transfer answers the test scripts:
// how each status reads, and the platform transfer's user-name retry loop.

#include <gtest/gtest.h>

#include "client/session/account_transfer_operation.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_message_center.h"
#include "engine/services/platform_kits.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/net/serialization_extensions.h"
#include "playerdata/korvane_op_code.h"

namespace Korvane::Testing {
namespace account_transfer_client_test {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;

// Turns a string map into the body bytes a scripted answer carries. It is the counterpart of the
// FromBytes call with which the scripted master below reads a decrypted request.
std::vector<std::uint8_t> DictBytes(const StringMap& map) {
  return Vessik::Networking::SerializationExtensions::ToBytes(map);
}

// Expected error texts are looked up by code instead of being spelled out, so the tests follow
// whatever table is loaded. An empty translation becomes no text at all, which lets the result be
// compared directly with the optional error a callback receives.
OptionalText Translated(std::string_view code) {
  const std::string text = LocalizationMessageCenter::GetTermTranslation(code);
  return text.empty() ? OptionalText{} : OptionalText{text};
}

class AccountTransferClientTest : public ::testing::Test {
 protected:
  // Every test starts with a connected client. The check is an EXPECT because the ASSERT macros
  // return from the function they stand in, which a constructor does not allow.
  AccountTransferClientTest() { EXPECT_TRUE(f_.Connect(client_)); }

  // Installs one fixed reply for an op code. Status and data are captured by value because the
  // handler runs later, while the client is pumped, when the caller's arguments are gone. A second
  // call for the same code replaces the earlier reply, and the loops below rely on that to go
  // through their cases on one connection.
  void Answer(std::int16_t opCode, ResponseStatus status, std::vector<std::uint8_t> data = {}) {
    f_.ReplaceHandler(opCode, [status, data](const IncommingMessagePtr& message) { message->Respond(data, status); });
  }

  // Starts a request inside the client's world and then pumps until done holds. The callers'
  // callbacks write to locals by reference, so done has to become true only once the callback has
  // run. The function returns void because ASSERT_TRUE needs that.
  template <typename Done>
  void Run(const std::function<void()>& start, const Done& done) {
    client_.Do(start);
    ASSERT_TRUE(f_.Pump(done));
  }

  // Declared before client_, which is initialized from it: members are built in declaration order.
  SessionFixture f_;
  ClientWorld& client_ = f_.NewClient();
};

TEST_F(AccountTransferClientTest, EachReplyStatusReadsAsItsTableSays) {
  // The full record a master sends for a moved account, with a date that is deliberately no
  // number, so the check further down can show that the other fields still come through.
  const StringMap record{{"sourceregion", "SEA"}, {"targetregion", "EU"}, {"newusername", "moved"},
                         {"transferdate", "not a number"}};
  struct InfoCase {
    ResponseStatus status;
    std::vector<std::uint8_t> data;
    bool enabled;
    std::int32_t compensation;
    OptionalText error;
  };
  // Success enables the transfer even though "5x" is no whole number and its compensation falls
  // back to 0. Failed and Error both disable it, and they differ in the text: Failed is a plain no
  // without an error, while Error carries the translation of "Unknown".
  const InfoCase infoCases[] = {
      {ResponseStatus::Success, DictBytes({{"sourceregion", "SEA"}, {"targetregion", "EU"}, {"diamondcompensation", "5x"}}),
       true, 0, std::nullopt},
      {ResponseStatus::Failed, {}, false, 0, std::nullopt},
      {ResponseStatus::Error, {}, false, 0, Translated("Unknown")},
  };
  for (const InfoCase& c : infoCases) {
    Answer(KorvaneOpCode::SourceGetAccountTransferInfo, c.status, c.data);
    std::optional<bool> enabled;
    OptionalText error, target;
    // Starts at -1, a value no case expects, so a 0 can only have been written by the callback.
    std::int32_t compensation = -1;
    // The optional flag doubles as the sign that the answer has arrived: it stays empty until the
    // callback runs, so a false answer still ends the wait.
    Run([&] {
          AccountTransferOperation::GetAccountTransferInfo(
              [&](bool on, const OptionalText&, const OptionalText& to, std::int32_t diamonds, const OptionalText& e) {
                enabled = on;
                target = to;
                compensation = diamonds;
                error = e;
              });
        },
        [&] { return enabled.has_value(); });
    EXPECT_EQ(*enabled, c.enabled);
    EXPECT_EQ(compensation, c.compensation) << "a compensation that does not parse reads 0";
    EXPECT_EQ(error, c.error);
    if (c.enabled) {
      EXPECT_EQ(target, "EU");
    }
  }

  // Each row holds the status, then the two flags the callback should hear: successful and
  // transferred. NotHandled counts as a success here, with the second flag telling that the
  // account has already moved; Failed clears both.
  const std::tuple<ResponseStatus, bool, bool> initiateCases[] = {{ResponseStatus::Success, true, false},
                                                                   {ResponseStatus::NotHandled, true, true},
                                                                   {ResponseStatus::Failed, false, false}};
  for (const auto& [status, successful, transferred] : initiateCases) {
    Answer(KorvaneOpCode::SourceInitiateAccountTransfer, status);
    std::optional<std::pair<bool, bool>> heard;
    Run([&] {
          AccountTransferOperation::InitiateAccountTransfer(
              [&](bool ok, bool moved, const OptionalText&) { heard = std::pair{ok, moved}; });
        },
        [&] { return heard.has_value(); });
    EXPECT_EQ(*heard, (std::pair{successful, transferred})) << static_cast<int>(status);
  }

  // For this question NotHandled reads the other way round: the account has not been transferred,
  // and that is an ordinary answer without an error text. Only the Success reply has a body to
  // read.
  for (const ResponseStatus status : {ResponseStatus::Success, ResponseStatus::NotHandled}) {
    Answer(KorvaneOpCode::SourceCheckIfAccountTransferred, status, status == ResponseStatus::Success ? DictBytes(record)
                                                                                                      : std::vector<std::uint8_t>{});
    std::optional<bool> transferred;
    AccountTransferredInfo info;
    // A placeholder text, so that finding nullopt afterwards proves the callback cleared it.
    OptionalText error{"unset"};
    Run([&] {
          AccountTransferOperation::CheckIfAccountTransferred(
              [&](bool moved, const AccountTransferredInfo& got, const OptionalText& e) {
                transferred = moved;
                info = got;
                error = e;
              });
        },
        [&] { return transferred.has_value(); });
    EXPECT_EQ(*transferred, status == ResponseStatus::Success);
    EXPECT_EQ(error, std::nullopt);
    if (status == ResponseStatus::Success) {
      EXPECT_EQ(info.newUsername, "moved");
      EXPECT_EQ(info.sourceRegion, "SEA");
      EXPECT_EQ(info.transferDate, 0) << "a date that does not parse is the zero date";
    } else {
      EXPECT_EQ(info.newUsername, std::nullopt);
    }
  }
}

TEST_F(AccountTransferClientTest, ATakenNameAsksForAnotherAndSendsTheSameIdentityAgain) {
  // The master decrypts what it got under the connection's secret, refuses the first name
  // and takes the second.
  std::vector<StringMap> requests;
  f_.ReplaceHandler(KorvaneOpCode::SourceCreateTransferredAccount, [&](const IncommingMessagePtr& message) {
    // The key is kept on the peer's security extension, so the handler decrypts with the secret of
    // the very connection that sent the message. A body sent unencrypted is meant to be caught
    // here. A failed ASSERT leaves the handler without a reply, and the wait in Run then fails as
    // well.
    const auto security = message->Peer()->GetExtension<ms::PeerSecurityExtension>();
    ASSERT_TRUE(security && security->KeptPayloadKey);
    const auto plain = ms::HrxSecurity::DecryptAES(message->AsBytes(), *security->KeptPayloadKey);
    ASSERT_TRUE(plain.has_value()) << "sent in clear";
    StringMap data;
    Vessik::Networking::SerializationExtensions::FromBytes(data, *plain);
    requests.push_back(data);
    // The request has already been stored, so a size of 1 means this is the first attempt. It is
    // refused with the code "UNAR" as plain text, not as a string map.
    if (requests.size() == 1) return message->Respond(std::string_view("UNAR"), ResponseStatus::Failed);
    // The reply echoes the name that was sent, so "fresh" in the final info shows that the second
    // request's name travelled both ways.
    message->Respond(DictBytes({{"newusername", data["username"]}, {"transferdate", "638400000000000000"}}),
                     ResponseStatus::Success);
  });
  std::vector<std::string> names{"taken", "fresh"}, errors;
  // The first callback supplies a name each time one is wanted, the second hears why a name was
  // refused and decides whether to go on. The trace is "taken", then "UNAR" and retry(true), then
  // "fresh". A third question would find the list empty, so the loop has to stop after the
  // accepted name.
  UsernameRequestHandler handler{
      [&](std::function<void(const std::string&)> answer) {
        const std::string next = names.front();
        names.erase(names.begin());
        answer(next);
      },
      [&](const std::string& error, std::function<void(bool)> retry) {
        errors.push_back(error);
        retry(true);
      }};
  std::optional<bool> moved;
  AccountTransferredInfo info;
  Run([&] {
        // Just one sign-in is scripted, so both requests have to be served by the same signed-in
        // user. It is queued inside the client's world, where the transfer will look for it.
        engine::HeadlessPlatformKits::current().googleSignIns.push_back(
            engine::GoogleSignInTask::Succeeds({"google-ann", "ann@example.com", "Ann"}));
        // The return value only tells that the transfer was started; its outcome comes through the
        // last callback. The middle callback has to confirm the signed-in account before any
        // request goes out.
        EXPECT_TRUE(AccountTransferOperation::TransferAsGoogleAccount(
            handler, [](const engine::GoogleSignInUser&, std::shared_ptr<ConfirmationCheck> check) { check->Confirm(true); },
            [&](bool ok, const AccountTransferredInfo& got, const OptionalText&) {
              moved = ok;
              info = got;
            }));
      },
      [&] { return moved.has_value(); });
  EXPECT_TRUE(*moved);
  EXPECT_EQ(errors, std::vector<std::string>{"UNAR"});
  ASSERT_EQ(requests.size(), 2U);
  // Picks request 0 for "taken" and request 1 for "fresh". Between the two only the user name may
  // differ: the identity token, the sign-in method and the application identifier have to be the
  // same.
  for (const std::string name : {"taken", "fresh"}) {
    const StringMap& sent = requests[name == std::string("taken") ? 0 : 1];
    EXPECT_EQ(sent.at("username"), name);
    EXPECT_EQ(sent.at("idtoken"), "google-ann");
    EXPECT_EQ(sent.at("signinmethod"), "1");
    EXPECT_EQ(sent.at("identifier"), "com.vessik.korvane");
  }
  EXPECT_EQ(info.newUsername, "fresh");
  EXPECT_EQ(info.transferDate, 638400000000000000);
}

// The call still returns true and reports the failure through the callback, with the translated
// "VF" text and an empty record. A caller can therefore wait for the callback even where the
// platform has no game service. The empty name handler and the confirmation that never confirms
// are enough, because the transfer ends before it needs either.
TEST_F(AccountTransferClientTest, TheGameServiceTransferCannotStartOnAndroid) {
  std::optional<bool> moved;
  OptionalText error{"unset"};
  AccountTransferredInfo info;
  Run([&] {
        EXPECT_TRUE(AccountTransferOperation::TransferAsGameCenterAccount(
            {}, [](const engine::GameServicePlayer&, std::shared_ptr<ConfirmationCheck>) {},
            [&](bool ok, const AccountTransferredInfo& got, const OptionalText& e) {
              moved = ok;
              info = got;
              error = e;
            }));
      },
      [&] { return moved.has_value(); });
  EXPECT_FALSE(*moved);
  EXPECT_EQ(info.newUsername, std::nullopt);
  EXPECT_EQ(error, Translated("VF"));
}

}  // namespace account_transfer_client_test
}  // namespace Korvane::Testing
