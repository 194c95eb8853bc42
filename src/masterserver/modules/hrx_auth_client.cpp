/*
 * Signs a user in to the master, keeps the resulting account record, and carries the other account
 * requests. Requests that hold credentials go through WithKey, which gets the connection's shared
 * secret from the security module; the map is then serialized, encrypted and sent. Password reset
 * codes and e-mail confirmation go out in clear through SendPlain. The sign-in flags are shared
 * state: the sign-in answer and LogOut change them, and Register and the e-mail calls test them
 * before sending. Answers that touch the client first lock a weak copy of self_, so they stop
 * there once it is destroyed.
 */
#include "masterserver/modules/hrx_auth_client.h"

#include <exception>
#include <utility>

#include "masterserver/modules/hrx_security.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;

// A null connection counts as not connected, so one test covers both cases before the pointer is
// used.
bool Connected(const HrxAuthClient::ConnectionPtr& connection) { return connection && connection->IsConnected(); }

}  // namespace

// self_ is a small box holding this. The client is its owner and callbacks keep weak copies, so
// those copies expire when the client is destroyed.
HrxAuthClient::HrxAuthClient(ConnectionPtr connection, std::shared_ptr<HrxSecurity> security)
    : HrxBaseClient(std::move(connection)),
      security_(std::move(security)),
      self_(std::make_shared<HrxAuthClient*>(this)) {
  // The handler captures the raw this, so it must not outlive the client: the token is kept for
  // the destructor to remove it. Without a connection there is nothing to watch.
  if (Connection()) {
    // The connection is down by then: this only forgets the sign-in.
    disconnectedToken_ = Connection()->Disconnected().Subscribe([this] { LogOut(Connection(), true); });
  }
}

HrxAuthClient::~HrxAuthClient() {
  if (Connection()) Connection()->Disconnected().Unsubscribe(disconnectedToken_);
}

void HrxAuthClient::Install() {
  Hrx::Install<HrxAuthClient>(HrxModulePlace::Client);
}

// A module given to the constructor wins over the facade's. The facade lookup can yield null,
// which WithKey tests for.
HrxSecurity* HrxAuthClient::Security() const {
  if (security_) return security_.get();
  // The facade makes its security module after its clients: looked up when first needed.
  return Hrx::Security().Get<HrxSecurity>().get();
}

// Runs either send or failed, or neither if the client is destroyed while the key is awaited. Both
// can run before WithKey returns, because GetAesKey calls back at once when the connection is down
// or its secret is already known; otherwise they run when the master answers.
void HrxAuthClient::WithKey(const ConnectionPtr& connection, std::function<void(const std::string& key)> send,
                            std::function<void()> failed) {
  HrxSecurity* security = Security();
  if (!security) {
    failed();
    return;
  }
  std::weak_ptr<HrxAuthClient*> weak = self_;
  security->GetAesKey(
      [weak, send = std::move(send), failed = std::move(failed)](const std::optional<std::string>& key) {
        // The send and failed functions passed in by LogIn, Register and SendEncrypted may hold
        // the raw this. This test is what lets them use it, so it must stay ahead of both calls.
        if (weak.expired()) return;
        if (key) {
          send(*key);
        } else {
          failed();
        }
      },
      connection);
}

// Dereferences Security() without a test, so call it only from a send function: WithKey reaches
// those after it has found a security module.
std::vector<std::uint8_t> HrxAuthClient::Encrypt(const StringMap& data, const std::string& key) const {
  const std::vector<std::uint8_t> plain = Networking::SerializationExtensions::ToBytes(data);
  return Security()->EncryptAES(plain, key);
}

// ---- sign-in ----

void HrxAuthClient::LogIn(const StringMap& data, LoginCallback callback) { LogIn(data, std::move(callback), Connection()); }

// The other sign-in forms end here with a map of fields. The steps are: check the connection, get
// the key, send the encrypted map, then read the account record from the answer.
void HrxAuthClient::LogIn(const StringMap& data, LoginCallback callback, const ConnectionPtr& connection) {
  if (!Connected(connection)) {
    callback(ResponseStatus::Error, nullptr, std::string(NotConnectedToServer));
    return;
  }
  // Set before the key is requested, so Register is refused during the key exchange as well as
  // while the answer is awaited. Each way out has to clear it again.
  isLoggingIn_ = true;
  std::weak_ptr<HrxAuthClient*> weak = self_;
  WithKey(
      connection,
      [this, weak, data, callback, connection](const std::string& key) {
        // The lambda owns a copy of the connection pointer, so the socket still exists when the
        // key arrives, however long that takes.
        connection->SendMessage(
            HrxOpCodes::LogIn, Encrypt(data, key),
            [weak, callback](ResponseStatus status, const IncommingMessagePtr& response) {
              // Checked anew because the client may have been destroyed between sending and the
              // answer; the check in WithKey covers only the wait for the key.
              auto self = weak.lock();
              if (!self) return;
              HrxAuthClient& client = **self;
              client.isLoggingIn_ = false;
              if (auto refusal = Networking::Refusal(status, response, Networking::AnswerBody::Optional))
                return callback(status, nullptr, *refusal);
              AccountInfoPacket info;
              try {
                // A success without a body is accepted: the record then keeps its default values
                // and the sign-in still counts.
                if (response) Networking::SerializablePacket::FromBytes(response->AsBytes(), info);
              } catch (const std::exception&) {
                // A record the client cannot read is no sign-in.
                callback(ResponseStatus::Error, nullptr, Networking::SystemTerms::Translate(UnknownError));
                return;
              }
              // The flag and the record are set before the callback and the LoggedIn event, so
              // both find IsLoggedIn() true and AccountInfo() filled.
              client.isLoggedIn_ = true;
              client.accountInfo_ = std::move(info);
              // The pointer refers to the client's own record. LogOut destroys that record, so a
              // caller that needs the data for longer must copy it.
              callback(ResponseStatus::Success, &*client.accountInfo_, std::nullopt);
              if (!client.loggedIn_.empty()) client.loggedIn_();
            });
      },
      [this, callback] {
        // No key means no answer will come to clear the flag. Left set, it would make Register
        // report LoginAlreadyInProgress from then on.
        isLoggingIn_ = false;
        callback(ResponseStatus::Error, nullptr, Networking::SystemTerms::Translate(ServerUnderMaintenance));
      });
}

void HrxAuthClient::LogIn(const std::string& username, const std::string& password, LoginCallback callback) {
  LogIn(username, password, std::move(callback), Connection());
}

void HrxAuthClient::LogIn(const std::string& username, const std::string& password, LoginCallback callback,
                          const ConnectionPtr& connection) {
  LogIn(StringMap{{"username", username}, {"password", password}}, std::move(callback), connection);
}

void HrxAuthClient::LogInAsGuest(LoginCallback callback) { LogInAsGuest(std::move(callback), Connection()); }

void HrxAuthClient::LogInAsGuest(LoginCallback callback, const ConnectionPtr& connection) {
  LogIn(StringMap{{"guest", ""}}, std::move(callback), connection);
}

// ---- registration and conversion ----

void HrxAuthClient::Register(const StringMap& data, SuccessCallbackWithMessage callback) {
  Register(data, std::move(callback), Connection());
}

// The refusals are tested in a fixed order: with a sign-in under way and the connection down, the
// caller gets LoginAlreadyInProgress. A successful registration does not sign the user in; the
// flags stay as they were.
void HrxAuthClient::Register(const StringMap& data, SuccessCallbackWithMessage callback,
                             const ConnectionPtr& connection) {
  if (isLoggingIn_) {
    callback(false, std::nullopt, std::string(LoginAlreadyInProgress));
    return;
  }
  if (isLoggedIn_) {
    callback(false, std::nullopt, std::string(AlreadyLoggedIn));
    return;
  }
  if (!Connected(connection)) {
    callback(false, std::nullopt, std::string(NotConnectedToServer));
    return;
  }
  std::weak_ptr<HrxAuthClient*> weak = self_;
  WithKey(
      connection,
      [this, weak, data, callback, connection](const std::string& key) {
        connection->SendMessage(HrxOpCodes::RegisterAccount, Encrypt(data, key),
                                [weak, callback](ResponseStatus status, const IncommingMessagePtr& response) {
                                  auto self = weak.lock();
                                  if (!self) return;
                                  if (auto refusal =
                                          Networking::Refusal(status, response, Networking::AnswerBody::Optional))
                                    return callback(false, std::nullopt, *refusal);
                                  // Without a body the message is an empty string rather than
                                  // nullopt, so on success the caller can read it without a test.
                                  callback(true, response ? response->AsString() : std::string(), std::nullopt);
                                  if (!(**self).registered_.empty()) (**self).registered_();
                                });
      },
      [callback] {
        callback(false, std::nullopt, Networking::SystemTerms::Translate(ServerUnderMaintenance));
      });
}

// Common path of guest conversion and password change. The answer touches no member of the client,
// so it reaches the callback even if the client has gone since the request was sent.
void HrxAuthClient::SendEncrypted(std::int16_t opCode, const StringMap& data, const ConnectionPtr& connection,
                                  SuccessCallback callback) {
  if (!Connected(connection)) {
    callback(false, std::string(NotConnectedToServer));
    return;
  }
  WithKey(
      connection,
      [this, opCode, data, callback, connection](const std::string& key) {
        connection->SendMessage(opCode, Encrypt(data, key), Networking::ReportingTo(callback));
      },
      [callback] { callback(false, Networking::SystemTerms::Translate(ServerUnderMaintenance)); });
}

void HrxAuthClient::ConvertGuestAccount(const StringMap& data, SuccessCallback callback) {
  ConvertGuestAccount(data, std::move(callback), Connection());
}

void HrxAuthClient::ConvertGuestAccount(const StringMap& data, SuccessCallback callback,
                                        const ConnectionPtr& connection) {
  // Success is only reported to the callback: accountInfo_ keeps the record from the sign-in.
  SendEncrypted(HrxOpCodes::ConvertGuestAccount, data, connection, std::move(callback));
}

// ---- password reset ----

void HrxAuthClient::RequestPasswordReset(const std::string& email, SuccessCallback callback) {
  RequestPasswordReset(email, std::move(callback), Connection());
}

void HrxAuthClient::RequestPasswordReset(const std::string& email, SuccessCallback callback,
                                         const ConnectionPtr& connection) {
  // SendPlain uses the connection without testing it, so the test has to come first.
  if (!Connected(connection)) {
    callback(false, std::string(NotConnectedToServer));
    return;
  }
  SendPlain(HrxOpCodes::PasswordResetCodeRequest, email, connection, std::move(callback));
}

void HrxAuthClient::SendPlain(std::int16_t opCode, std::string_view data, const ConnectionPtr& connection,
                              SuccessCallback callback) {
  connection->SendMessage(opCode, data, Networking::ReportingTo(std::move(callback)));
}

void HrxAuthClient::ChangePassword(const PasswordChangeData& data, SuccessCallback callback) {
  ChangePassword(data, std::move(callback), Connection());
}

void HrxAuthClient::ChangePassword(const PasswordChangeData& data, SuccessCallback callback,
                                   const ConnectionPtr& connection) {
  // The new password travels under the key "password", the same name that a sign-in uses.
  SendEncrypted(HrxOpCodes::PasswordChange,
                StringMap{{"email", data.Email}, {"code", data.Code}, {"password", data.NewPassword}}, connection,
                std::move(callback));
}

// ---- e-mail confirmation ----

bool HrxAuthClient::RefuseUnlessSignedIn(const ConnectionPtr& connection, const SuccessCallback& callback) const {
  // The connection is tested first, so a signed-out client without a connection gets the
  // not-connected code. On true the callback has already run, and the caller must return without
  // calling it again.
  if (!Connected(connection)) {
    callback(false, std::string(NotConnectedToServer));
    return true;
  }
  if (!isLoggedIn_) {
    callback(false, std::string(YoureNotLoggedIn));
    return true;
  }
  return false;
}

void HrxAuthClient::RequestEmailConfirmationCode(SuccessCallback callback) {
  RequestEmailConfirmationCode(std::move(callback), Connection());
}

void HrxAuthClient::RequestEmailConfirmationCode(SuccessCallback callback, const ConnectionPtr& connection) {
  if (RefuseUnlessSignedIn(connection, callback)) return;
  // The body is empty: the request does not name an account or address.
  SendPlain(HrxOpCodes::RequestEmailConfirmCode, {}, connection, std::move(callback));
}

void HrxAuthClient::ConfirmEmail(const std::string& code, SuccessCallback callback) {
  ConfirmEmail(code, std::move(callback), Connection());
}

void HrxAuthClient::ConfirmEmail(const std::string& code, SuccessCallback callback, const ConnectionPtr& connection) {
  if (RefuseUnlessSignedIn(connection, callback)) return;
  SendPlain(HrxOpCodes::ConfirmEmail, code, connection, std::move(callback));
}

// ---- logout ----

void HrxAuthClient::LogOut() { LogOut(Connection(), true); }

void HrxAuthClient::LogOut(const ConnectionPtr& connection, bool reconnect) {
  // Makes a second call do nothing. Because the flag is cleared before Reconnect, a Disconnected
  // event raised by the reconnect also ends here, and LoggedOut is raised once.
  if (!isLoggedIn_) return;
  isLoggedIn_ = false;
  accountInfo_.reset();
  // The Disconnected handler also passes true for reconnect, but its connection is already down,
  // so this test keeps it from asking for a reconnect.
  if (connection && reconnect && connection->IsConnected()) connection->Reconnect();
  if (!loggedOut_.empty()) loggedOut_();
}

}  // namespace Vessik::MasterServer
