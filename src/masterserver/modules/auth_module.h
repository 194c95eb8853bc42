#pragma once
// The master's accounts module: signs players in, keeps the table of signed-in users by
// name, registers accounts, turns guest accounts into normal ones, mails password-reset
// codes, changes passwords and tells game servers who a connected peer is.
//
// Threads: handlers are called on the main thread and only capture the request; the work
// (decryption, hashing, every store call) runs one request at a time on the fiber
// "AuthModule", so a slow database never holds up the master's frame. Every answer, every
// change to a peer and the LoggedIn event go back to the main thread. The table of
// signed-in users is guarded by the module's lock; a name is reserved in it by the fiber,
// so two sign-ins of one account cannot both pass the duplicate check.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "foundation/pool_fiber.h"
#include "foundation/system_msg.h"
#include "masterserver/modules/account_data.h"
#include "masterserver/modules/attempt_windows.h"
#include "masterserver/modules/auth_database.h"
#include "masterserver/modules/auth_provider_verifier.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/mailer.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/server_behaviour.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {

struct PeerSecurityExtension;

// Message codes the accounts module answers with: the shared table's (foundation/system_msg.h),
// and the sentences it answers with that are no code of the table.
namespace AuthMsg {
inline constexpr const char* AlreadyLoggedIn = ::SystemMsg::AlreadyLoggedIn.data();
inline constexpr const char* InsecureRequest = ::SystemMsg::InsecureRequest.data();
inline constexpr const char* InvalidGameVersion = ::SystemMsg::InvalidGameVersion.data();
inline constexpr const char* InvalidRequest = ::SystemMsg::InvalidRequest.data();
inline constexpr const char* InvalidCredentials = ::SystemMsg::InvalidCredentials.data();
inline constexpr const char* ThisAccountIsAlreadyLoggedIn = ::SystemMsg::ThisAccountIsAlreadyLoggedIn.data();
inline constexpr const char* InternalServerError = ::SystemMsg::InternalServerError.data();
inline constexpr const char* PleaseTryAgainLater = ::SystemMsg::PleaseTryAgainLater.data();
inline constexpr const char* CouldnNotSendPasswordResetCodeEmail =
    ::SystemMsg::CouldnNotSendPasswordResetCodeEmail.data();
inline constexpr const char* InvalidCodeProvided = ::SystemMsg::InvalidCodeProvided.data();
inline constexpr const char* InvalidRegistrationRequest = ::SystemMsg::InvalidRegistrationRequest.data();
inline constexpr const char* InvalidPasswordLength = ::SystemMsg::InvalidPasswordLength.data();
inline constexpr const char* InvalidEmail = ::SystemMsg::InvalidEmail.data();
inline constexpr const char* PeerHasNotBeenAuthenticated = ::SystemMsg::PeerHasNotBeenAuthenticated.data();
inline constexpr const char* YouMustSigninFirst = ::SystemMsg::YouMustSigninFirst.data();
inline constexpr const char* Unauthorized = "Unauthorized";
inline constexpr const char* PeerNotInGame = "Peer with a given ID is not in the game";
// A provider sign-in this deployment has no verifier for.
inline constexpr const char* SigninMethodNotSupported = "SMNS";
inline constexpr const char* OtherUserLoggedIn = "Other user logged in";
inline constexpr const char* Suspended = "Your account has been suspended. Please contact us.";
inline constexpr const char* SuspendedTill = "Your account has been suspended till {0}/{1}/{2}. Please contact us.";
}  // namespace AuthMsg

struct AuthModuleConfig {
  // Compared by the names' lookup key (account_names.h), as the words inside names are.
  std::vector<std::string> ForbiddenUsernames;
  std::vector<std::string> ForbiddenWordsInUsernames;
  // Name and login id lengths count UTF-16 code units.
  int LoginIDMaxChars = 12;
  int LoginIDMinChars = 6;
  int UsernameMaxChars = 16;
  int UsernameMinChars = 2;
  int PasswordMaxChars = 32;
  int PasswordMinChars = 6;

  // Accounts one source address may register in an hour, besides the hourly total
  // (accountRegistrationLimit); more are answered "PTAL".
  int RegistrationsPerAddressPerHour = 20;
  // The same for the network an address belongs to (its /24 for IPv4, its /64 for IPv6),
  // so that many addresses of one network cannot use up the hour's total either.
  int RegistrationsPerNetworkPerHour = 100;
  // Failed sign-ins counted per login id (an unknown one counts the same) and per source
  // address, in a window that opens with the first failure. From half the limit on, each
  // further attempt waits for a back-off that doubles from one second; at the limit every
  // attempt is refused until the window closes. Refusals are "IC" like a wrong password and
  // check nothing, so they reveal no account.
  int FailedSignInsPerAccount = 10;
  int FailedSignInsPerAddress = 50;
  int FailedSignInWindowSeconds = 900;
  // PBKDF2 iterations of the hashes made for new passwords; stored hashes keep their own.
  int PasswordHashIterations = 1000;
  // The most addresses, login ids and e-mails each of the limits above (and the reset-mail
  // interval) keeps track of; past it the oldest are forgotten.
  int TrackedKeysLimit = 100000;
};

// A component on the master's object: the host initializes it, and it takes its store from
// the server's accessor registry (the IAuthDatabase accessor).
class AuthModule : public ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(AuthModule, ServerModuleBehaviour, "Vessik.MasterServer.AuthModule")

 public:
  using AuthEventHandler = engine::Event<IUserExtension&>;
  // Seconds since the server started, for the reset-mail interval.
  using RealtimeFunction = std::function<double()>;
  using NowFunction = std::function<std::chrono::system_clock::time_point()>;

  AuthModule();
  ~AuthModule() override;
  AuthModule(const AuthModule&) = delete;
  AuthModule& operator=(const AuthModule&) = delete;

  // Deployment values, set before Initialize.
  std::int32_t GetPeerDataPermissionsLevel = 0;
  // Filled by the rooms module: whether a connection below that level may still ask about
  // one peer (a spawned game server, about the players who asked to join its rooms). Null:
  // the level alone decides.
  std::function<bool(Networking::IPeer& asking, std::int32_t peerId)> MayAskAboutPeer;
  AuthModuleConfig Config;
  // Whether the name holds one of Config.ForbiddenWordsInUsernames, compared by lookup key:
  // other names players choose (clans) hold to the same words.
  bool HoldsForbiddenWord(const std::string& name) const;
  // The game version sign-ins must carry.
  std::string GameVersion;
  SecuritySettings Security;
  float leastMailSendInterval = 30.0F;
  std::string PasswordResetMailSubject = "Password Reset";
  std::string PasswordResetMailContent =
      "<h1>Password Reset Code</h1><p>Your username is: <b>{0}</b> </p><p>Your password reset code is: "
      "<b>{1}</b> </p>";
  // {0}: the code.
  std::string EmailConfirmationMailSubject = "E-mail Confirmation";
  std::string EmailConfirmationMailContent =
      "<h1>E-mail Confirmation Code</h1><p>Your e-mail confirmation code is: <b>{0}</b> </p>";
  // Long enough that the tries a code allows, one code per mail interval, leave a guess
  // no real chance (see IAuthDatabase::ConfirmEmail).
  static constexpr int EmailConfirmationCodeLength = 8;
  // Null: reset requests fail with the mail-failure code.
  Mailer* mailer = nullptr;
  // Clocks; tests drive them by hand.
  RealtimeFunction Realtime;
  NowFunction Now = [] { return std::chrono::system_clock::now(); };

  // Main thread, after LoggedIn and before the sign-in is answered: makes or brings up to date
  // what the game keeps for the user, then calls `ready` once, from any thread working for
  // this world. The sign-in is acknowledged only when `ready(true)` says all that is
  // stored; `ready(false)` undoes the sign-in (LoggedOut follows) and answers "ISE". Null:
  // answered at once.
  using SignInReady = std::function<void(bool stored)>;
  std::function<void(IUserExtension& user, SignInReady ready)> BeforeSignInAnswer;

  // Provider sign-ins (Google, Huawei, GameCenter, Facebook) go through these.
  void SetVerifier(SigninMethod method, std::shared_ptr<IAuthProviderVerifier> verifier);

  // Binds the store registered as the IAuthDatabase accessor and registers the six
  // handlers with the host. Main thread. Throws std::logic_error when no store is registered:
  // a master without one cannot answer a single request.
  void Initialize(IServer& server) override;

  virtual std::shared_ptr<IUserExtension> CreateUserExtension(Networking::IPeer& peer);
  std::shared_ptr<IUserExtension> GetLoggedInUser(const std::string& username);
  bool IsUserLoggedIn(const std::string& username);
  virtual bool IsUsernameValid(const std::string& username) const;
  virtual bool ValidateEmail(const std::string& email) const;
  bool HasGetPeerInfoPermissions(Networking::IPeer& peer) const;

  // From -accountRegistrationLimitPerHour, 2000 when absent; read once.
  std::int32_t accountRegistrationLimit();
  void SetAccountRegistrationLimit(std::int32_t limit);
  void OnAccountRegistered();

  // Store changes queued on the fiber. Each callback runs once, on the main thread, when
  // the change is durable; a store that threw, or a change that was lost, reports "ISE".
  // Removes the account.
  void Unregister(const std::string& username, IAuthDatabase::SuccessCallback callback);
  // A permanent suspension refuses every sign-in; a dated one (day, month and year all
  // above 0) refuses sign-ins before that day. Signed-in users stay signed in.
  void SuspendAccount(const std::string& username, bool permanent, std::int32_t tillDay, std::int32_t tillMonth,
                      std::int32_t tillYear, IAuthDatabase::SuccessCallback callback);
  void UnsuspendAccount(const std::string& username, IAuthDatabase::SuccessCallback callback);
  // Makes the account another master moves here, from a registration's dictionary (a
  // password or provider account; no guest): the same checks of the name and credentials
  // as a registration, without the per-address limits. A refusal reports its message code.
  void CreateTransferredAccount(Networking::StringMap data, IAuthDatabase::SuccessCallback callback);

  // Main thread: raised when a user signs in; LoggedOut when its peer goes.
  AuthEventHandler& LoggedIn() { return loggedIn_; }
  AuthEventHandler& LoggedOut() { return loggedOut_; }
  // On the main thread after a registration: the peer and the new account.
  engine::Event<Networking::IPeer&, IAccountData&>& Registered() { return registered_; }
  // On the main thread once a signed-in user has confirmed the account's e-mail address.
  engine::Event<IAccountData&>& EmailConfirmed() { return emailConfirmed_; }

  // Raise the event when it has subscribers. Main thread.
  void TriggerLoggedInEvent(IUserExtension& user);
  void TriggerLoggedOutEvent(IUserExtension& user);
  void TriggerRegisteredEvent(Networking::IPeer& peer, IAccountData& account);
  void TriggerEmailConfirmed(IAccountData& account);

  // Runs on the fiber once everything queued before has run; for orderly shut-down.
  void WaitForQueuedWork();

 protected:
  virtual void HandleLogIn(const Networking::IncommingMessagePtr& message);
  virtual void HandleRegister(const Networking::IncommingMessagePtr& message);
  virtual void HandlePasswordResetRequest(const Networking::IncommingMessagePtr& message);
  virtual void HandlePasswordChange(const Networking::IncommingMessagePtr& message);
  virtual void HandleConvertGuestAccountToMember(const Networking::IncommingMessagePtr& message);
  virtual void HandleGetPeerAccountInfo(const Networking::IncommingMessagePtr& message);
  // Both need a signed-in user with an e-mail address.
  virtual void HandleRequestEmailConfirmationCode(const Networking::IncommingMessagePtr& message);
  virtual void HandleConfirmEmail(const Networking::IncommingMessagePtr& message);

 private:
  struct Request;
  // Queues `work` on the fiber; a throw there answers "ISE"/Error.
  void Queue(const Networking::IncommingMessagePtr& message, std::function<void(Request&)> work);
  // Runs `work` on the fiber inside the burst's commit group, so its AfterCommit waits for it.
  void QueueWork(std::function<void()> work);
  // Keeps the payload key of a secret the key exchange just made and derives it on the
  // worker, so that the connection's first payload finds it ready.
  void KeepPayloadKey(PeerSecurityExtension& security);
  // Fiber side: `callback` gets the store's report on the main thread once it is durable.
  static void ReportAfterCommit(const IAuthDatabase::SuccessCallback& callback, bool ok,
                                const std::optional<std::string>& error);
  // Fiber side: `storeCall` hands its report to the callback; a throw reports "ISE".
  void QueueStoreChange(std::function<void(const IAuthDatabase::SuccessCallback&)> storeCall,
                        IAuthDatabase::SuccessCallback callback);
  // Fiber side: mails `body` and answers Success once the mailer has sent it, or the
  // mail-failure code when it could not.
  void MailAndAnswer(const Networking::IncommingMessagePtr& message, const std::string& to,
                     const std::string& subject, const std::string& body);
  // The signed-in user behind the message, or null after answering "YMSF". Main thread.
  static std::shared_ptr<IUserExtension> SignedInUser(const Networking::IncommingMessagePtr& message);
  // Main thread: the answer goes out (or nowhere, when the peer left meanwhile).
  static void Answer(const Networking::IncommingMessagePtr& message, std::vector<std::uint8_t> data,
                     Networking::ResponseStatus status);
  static void Answer(const Networking::IncommingMessagePtr& message, const std::string& text,
                     Networking::ResponseStatus status);
  // Fiber side: what the main thread does with a request's result. Inside a commit group it
  // waits until the group is durable: `committed` runs then, `lost` (default: `committed`)
  // when the group failed and its writes are gone. Outside a group it is posted at once.
  static void AfterCommit(std::function<void()> committed, std::function<void()> lost = {});
  // A burst of queued requests shares one commit group: the first opens it and queues its
  // closing behind the requests already waiting.
  void OpenGroup();
  void CloseGroup();

  std::optional<Networking::StringMap> DecryptDictionary(const Request& request) const;
  std::optional<Networking::StringMap> ReadSecureDictionary(const Request& request,
                                                            Networking::ResponseStatus noSecretStatus) const;
  void SignIn(Request& request);
  // Whether `key` must wait (back-off) or is refused (limit) after its failed sign-ins.
  bool SignInHeld(AttemptWindows& failures, const std::string& key, int limit, double now);
  void CountFailedSignIn(const Request& request, const std::string* loginId);
  // Whether a sign-in to the login id from the request's address must wait or is refused.
  bool AccountSignInHeld(const std::string& loginId, const Request& request);
  static std::string AccountAddressKey(const std::string& loginId, const std::string& address);
  // The account-wide back-off never grows past this, so guessing from many addresses slows
  // down without the account being shut for the window.
  static constexpr double kLongestAccountBackOffSeconds = 60;
  void FinishSignIn(Request& request, const std::shared_ptr<IAccountData>& account);
  void OnUserDisconnect(Networking::IPeer& peer);
  void Register(Request& request, const Networking::StringMap& data);
  struct Refusal {
    std::string code;
    Networking::ResponseStatus status;
  };
  // Fiber side: checks the name and credentials of `data` and inserts the account.
  std::optional<Refusal> InsertAccount(const Networking::StringMap& data, std::int32_t method,
                                       std::shared_ptr<IAccountData>& account, std::string& successText,
                                       bool withGuests);
  std::optional<std::string> CheckNewUsername(const std::string& username) const;
  std::optional<std::string> VerifyProvider(SigninMethod method, const Networking::StringMap& data,
                                            const char*& refusal);

  std::shared_ptr<QeConcurrencyUtility::PoolFiber> transactionFiber_;
  std::shared_ptr<IAuthDatabase> database_;
  IServer* host_ = nullptr;
  std::unique_ptr<HrxSecurity> cipher_ = std::make_unique<HrxSecurity>(nullptr);
  std::map<SigninMethod, std::shared_ptr<IAuthProviderVerifier>> verifiers_;

  mutable std::mutex lock_;
  struct LoggedInUser {
    std::shared_ptr<IUserExtension> extension;
    std::weak_ptr<Networking::IPeer> peer;
  };
  std::map<std::string, LoggedInUser> LoggedInUsers;
  // Peers with a sign-in reserved or done; guarded by lock_.
  std::set<std::int32_t> signedInPeers_;
  std::int32_t accountRegistered = 0;
  double accountRegistrationWindowStart_ = 0;
  std::optional<std::int32_t> accountRegistrationLimit_;

  // Touched on the fiber only. Reset mails by stored e-mail, in windows of
  // leastMailSendInterval.
  AttemptWindows lastMailSentTime{100000};
  AttemptWindows registrationsByAddress_{100000};
  AttemptWindows registrationsByNetwork_{100000};
  // Failures per login id (from every address) and per login id and address.
  AttemptWindows failedSignInsByAccount_{100000};
  AttemptWindows failedSignInsByAccountAddress_{100000};
  AttemptWindows failedSignInsByAddress_{100000};
  // The same for confirmation mails, by the account's name key.
  AttemptWindows lastConfirmationMailTime_{100000};
  struct Pending {
    std::function<void()> committed;
    std::function<void()> lost;
  };
  bool groupOpen_ = false;
  std::vector<Pending> pending_;
  // The open group of the request running on this thread, if any.
  static inline thread_local std::vector<Pending>* currentGroup_ = nullptr;

  // Main thread only: the disconnect subscription of each signed-in peer.
  std::map<std::int32_t, engine::EventToken> disconnectTokens_;

  AuthEventHandler loggedIn_;
  AuthEventHandler loggedOut_;
  engine::Event<Networking::IPeer&, IAccountData&> registered_;
  engine::Event<IAccountData&> emailConfirmed_;
  // Lets work that reaches the main thread after the module is gone do nothing.
  std::shared_ptr<AuthModule*> self_;
  engine::EventToken sharedSecretToken_;
};

// Takes back a registration that a later step could not complete: removes the account
// (AuthModule::Unregister). The module must outlive the call.
class UndoAccountRegistration {
 public:
  UndoAccountRegistration(std::string username, AuthModule& module)
      : username(std::move(username)), module(&module) {}

  void Undo(IAuthDatabase::SuccessCallback callback) { module->Unregister(username, std::move(callback)); }

  std::string username;
  AuthModule* module;
};

}  // namespace Vessik::MasterServer
