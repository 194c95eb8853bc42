#pragma once
// The client side of the accounts module: signs the user in with encrypted credentials,
// registers, converts guest accounts, confirms the account's e-mail address and resets
// passwords, and keeps whether the user is signed in and the account record the master
// answered.
//
// Every operation has a form that sends on a given connection and one that sends on the
// module's own. Every request is acknowledged, so each callback runs exactly once. Main
// thread only: answers arrive when the connection is polled.
//
// Credentials, registrations, conversions and password changes travel encrypted under the
// secret the connection shares with the master (see HrxSecurity::GetAesKey); the master
// refuses them in clear.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "foundation/system_msg.h"
#include "masterserver/modules/account_info_packet.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class HrxSecurity;

// The request of a password change: the address, the code that was mailed to it and the
// new password.
struct PasswordChangeData {
  std::string Email;
  std::string Code;
  std::string NewPassword;
};

class HrxAuthClient : public Networking::HrxBaseClient {
 public:
  using LoginCallback = std::function<void(Networking::ResponseStatus status, const AccountInfoPacket* accountInfo,
                                           const std::optional<std::string>& error)>;
  using SuccessCallback = std::function<void(bool isSuccessful, const std::optional<std::string>& error)>;
  using SuccessCallbackWithMessage =
      std::function<void(bool isSuccessful, const std::optional<std::string>& successMessage,
                         const std::optional<std::string>& error)>;
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;

  // Codes of refusals made before anything is sent; the user interface translates them.
  static constexpr const char* NotConnectedToServer = ::SystemMsg::NotConnectedToServer.data();
  static constexpr const char* YoureNotLoggedIn = ::SystemMsg::YoureNotLoggedIn.data();
  static constexpr const char* LoginAlreadyInProgress = ::SystemMsg::LoginAlreadyInProgress.data();
  static constexpr const char* AlreadyLoggedIn = ::SystemMsg::AlreadyLoggedIn.data();
  static constexpr const char* ServerUnderMaintenance = ::SystemMsg::ServerUnderMaintenance.data();
  static constexpr const char* UnknownError = "Unknown error";

  // `security` holds the per-connection secrets; null: the facade's (Hrx::Security().Get<HrxSecurity>()).
  explicit HrxAuthClient(ConnectionPtr connection, std::shared_ptr<HrxSecurity> security = nullptr);
  ~HrxAuthClient() override;

  // Gives the current world's facade an HrxAuthClient: Hrx::Client().Get<HrxAuthClient>().
  static void Install();

  bool IsLoggedIn() const { return isLoggedIn_; }
  // The record answered to the last successful sign-in; null when signed out.
  const AccountInfoPacket* AccountInfo() const { return accountInfo_ ? &*accountInfo_ : nullptr; }

  engine::Event<>& LoggedIn() { return loggedIn_; }
  engine::Event<>& Registered() { return registered_; }
  engine::Event<>& LoggedOut() { return loggedOut_; }

  void LogIn(const Networking::StringMap& data, LoginCallback callback);
  void LogIn(const Networking::StringMap& data, LoginCallback callback, const ConnectionPtr& connection);
  // The dictionary {"username", "password"}, encrypted like any sign-in.
  void LogIn(const std::string& username, const std::string& password, LoginCallback callback);
  void LogIn(const std::string& username, const std::string& password, LoginCallback callback,
             const ConnectionPtr& connection);
  // The dictionary {"guest": ""}.
  void LogInAsGuest(LoginCallback callback);
  void LogInAsGuest(LoginCallback callback, const ConnectionPtr& connection);
  void Register(const Networking::StringMap& data, SuccessCallbackWithMessage callback);
  void Register(const Networking::StringMap& data, SuccessCallbackWithMessage callback,
                const ConnectionPtr& connection);
  void ConvertGuestAccount(const Networking::StringMap& data, SuccessCallback callback);
  void ConvertGuestAccount(const Networking::StringMap& data, SuccessCallback callback,
                           const ConnectionPtr& connection);
  void RequestPasswordReset(const std::string& email, SuccessCallback callback);
  void RequestPasswordReset(const std::string& email, SuccessCallback callback, const ConnectionPtr& connection);
  void ChangePassword(const PasswordChangeData& data, SuccessCallback callback);
  void ChangePassword(const PasswordChangeData& data, SuccessCallback callback, const ConnectionPtr& connection);
  // Signed in only: the master mails a code to the account's address, and ConfirmEmail
  // with that code marks the address confirmed.
  void RequestEmailConfirmationCode(SuccessCallback callback);
  void RequestEmailConfirmationCode(SuccessCallback callback, const ConnectionPtr& connection);
  void ConfirmEmail(const std::string& code, SuccessCallback callback);
  void ConfirmEmail(const std::string& code, SuccessCallback callback, const ConnectionPtr& connection);

  // Forgets the sign-in and raises LoggedOut; nothing when signed out. There is no logout
  // message: the master ends the session when the old connection goes, which is why the
  // connection is asked to reconnect.
  void LogOut();
  void LogOut(const ConnectionPtr& connection, bool reconnect);

 private:
  // Hands `send` the connection's secret, or calls `failed` when there is none.
  void WithKey(const ConnectionPtr& connection, std::function<void(const std::string& key)> send,
               std::function<void()> failed);
  std::vector<std::uint8_t> Encrypt(const Networking::StringMap& data, const std::string& key) const;
  HrxSecurity* Security() const;
  void SendEncrypted(std::int16_t opCode, const Networking::StringMap& data, const ConnectionPtr& connection,
                     SuccessCallback callback);
  // Sends `data` as it is; true to the callback on Success, else the refusal's text.
  static void SendPlain(std::int16_t opCode, std::string_view data, const ConnectionPtr& connection,
                        SuccessCallback callback);
  // Refuses with the not-connected or not-signed-in code, or returns false.
  bool RefuseUnlessSignedIn(const ConnectionPtr& connection, const SuccessCallback& callback) const;

  std::shared_ptr<HrxSecurity> security_;
  bool isLoggingIn_ = false;
  bool isLoggedIn_ = false;
  std::optional<AccountInfoPacket> accountInfo_;
  engine::Event<> loggedIn_;
  engine::Event<> registered_;
  engine::Event<> loggedOut_;
  engine::EventToken disconnectedToken_;
  // Lets answers that arrive after the client is gone do nothing.
  std::shared_ptr<HrxAuthClient*> self_;
};

}  // namespace Vessik::MasterServer
