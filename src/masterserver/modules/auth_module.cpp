/*
 * Answers a game client's account requests: sign-in, registration, guest conversion, password
 * reset and change, e-mail confirmation and the query for another peer's account. Requests that
 * need the store are captured together with their peer and payload key, then worked off on one
 * fiber, where store calls, hashing and provider checks run. Work items that were waiting together
 * share one store group; their answers and events collect in pending_ and run on the main thread
 * once the group has ended. Both sides use LoggedInUsers and signedInPeers_, so lock_ guards them.
 * Initialize has to run before the first message, since it supplies the store and the cipher.
 */
#include "masterserver/modules/auth_module.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <cmath>
#include <ctime>
#include <exception>
#include <iterator>
#include <thread>
#include <utility>

#include "engine/core/held_wakes.h"
#include "engine/core/main_thread.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/address_network.h"
#include "masterserver/modules/aes_key_request.h"
#include "masterserver/modules/peer_account_info_packet.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_args.h"
#include "masterserver/net/hrx_helper.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {
namespace {

using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;

// Accepts an optional minus and digits, nothing else. The cap of 10 characters, sign included,
// keeps value far inside 64 bits, so the range check can wait until after the loop.
std::optional<std::int32_t> ParseInt(const std::string& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::size_t i = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and is no number.
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (text[0] == '-') value = -value;
  // Ten digits can still be too many for 32 bits: "4000000000" gets through the loop and is
  // refused here.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Null means the key is missing, which callers treat differently from an empty text. The pointer
// leads into the map, so it is good only while the map lives and the entry stays.
const std::string* Find(const StringMap& data, const char* key) {
  auto it = data.find(key);
  return it == data.end() ? nullptr : &it->second;
}

// The search goes on behind the inserted text, so a replacement that itself contains the
// placeholder is not replaced again and the loop ends. The text to look for must not be empty, as
// an empty one matches everywhere.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Signed, so it compares with the configured limits without mixing signed and unsigned.
int Length(const std::string& text) { return static_cast<int>(NameLength(text)); }

// In seconds, like Realtime and Request::arrival.
constexpr double kHour = 3600.0;

// The table, bounded by the configured number of keys.
AttemptWindows& Bounded(AttemptWindows& table, int limit) {
  // A limit of 0 or less becomes 1: cast to an unsigned size, a negative one would turn into a
  // huge capacity. As this is set at each use, a changed limit counts from the next request on.
  table.SetCapacity(static_cast<std::size_t>(std::max(1, limit)));
  return table;
}

}  // namespace

// What a queued work item needs to know about its message and sender. Queue fills it before the
// work goes to the fiber, so the worker does not have to read the address or the key from a peer
// that may change meanwhile.
struct AuthModule::Request {
  IncommingMessagePtr message;
  // Keeps the peer alive while the work waits and runs; Queue hands this hold back to the main
  // thread at the end.
  std::shared_ptr<Networking::IPeer> peer;
  std::int32_t peerId = 0;
  // The connection's payload key; null until the peer has a shared secret.
  std::shared_ptr<const PayloadKey> payloadKey;
  // Where the request came from, for the limits kept per address.
  std::string address;
  // Realtime when the request was queued. The attempt windows are measured from here, so time
  // spent waiting in the queue does not shift them.
  double arrival = 0;
};

// self_ is a shared pointer to a raw pointer to this object. Callbacks that may outlive the module
// hold it weakly and reach the module through it only while it can still be locked.
AuthModule::AuthModule()
    : transactionFiber_(QeConcurrencyUtility::PoolFiber::Create("AuthModule")),
      self_(std::make_shared<AuthModule*>(this)) {
  // The steady clock does not follow changes of the system time, so setting the wall clock neither
  // stretches nor cuts a rate-limit window.
  const auto started = std::chrono::steady_clock::now();
  Realtime = [started] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
}

AuthModule::~AuthModule() {
  // Dropped first: a callback that runs from here on fails to lock its weak pointer and leaves the
  // module alone.
  self_.reset();
  // Queued work touches this object: let it finish before the members go.
  if (auto finalizer = transactionFiber_->FinalizeFiber()) {
    while (!finalizer->isFinalized()) std::this_thread::yield();
  }
}

// Set verifiers before requests arrive, as VerifyProvider reads the map on the fiber without a
// lock. A null verifier counts as none, so the method is answered as not supported.
void AuthModule::SetVerifier(SigninMethod method, std::shared_ptr<IAuthProviderVerifier> verifier) {
  verifiers_[method] = std::move(verifier);
}

void AuthModule::Initialize(IServer& server) {
  auto database = Hrx::Server().DbAccessors.GetAccessor<IAuthDatabase>();
  // Checked before a member is changed, so a failed call leaves the module as it was.
  if (!database) throw std::logic_error("AuthModule: no IAuthDatabase accessor is registered");
  host_ = &server;
  database_ = std::move(database);
  // Made before the handlers and the subscription below, since Queue and KeepPayloadKey both read
  // its salt.
  cipher_ = std::make_unique<HrxSecurity>(nullptr, Security);
  // The command line belongs to the world, which the fiber may not touch: read it here.
  accountRegistrationLimit();
  {
    std::lock_guard guard(lock_);
    LoggedInUsers.clear();
    signedInPeers_.clear();
    // The first registration hour begins now, not at the first request.
    accountRegistrationWindowStart_ = Realtime();
  }
  using Networking::HrxOpCodes;
  // The handlers capture this directly and not through self_, so the server must not deliver
  // messages to them once the module is gone.
  host_->SetHandler(HrxOpCodes::LogIn, [this](const IncommingMessagePtr& m) { HandleLogIn(m); });
  host_->SetHandler(HrxOpCodes::RegisterAccount, [this](const IncommingMessagePtr& m) { HandleRegister(m); });
  host_->SetHandler(HrxOpCodes::PasswordResetCodeRequest,
                   [this](const IncommingMessagePtr& m) { HandlePasswordResetRequest(m); });
  host_->SetHandler(HrxOpCodes::PasswordChange, [this](const IncommingMessagePtr& m) { HandlePasswordChange(m); });
  host_->SetHandler(HrxOpCodes::ConvertGuestAccount,
                   [this](const IncommingMessagePtr& m) { HandleConvertGuestAccountToMember(m); });
  host_->SetHandler(HrxOpCodes::GetPeerAccountInfo,
                   [this](const IncommingMessagePtr& m) { HandleGetPeerAccountInfo(m); });
  host_->SetHandler(HrxOpCodes::RequestEmailConfirmCode,
                   [this](const IncommingMessagePtr& m) { HandleRequestEmailConfirmationCode(m); });
  host_->SetHandler(HrxOpCodes::ConfirmEmail, [this](const IncommingMessagePtr& m) { HandleConfirmEmail(m); });
  // A second Initialize keeps the first subscription; two would derive each key twice.
  if (!sharedSecretToken_) {
    sharedSecretToken_ = SharedSecretMade().Subscribe(
        [self = std::weak_ptr<AuthModule*>(self_)](Networking::IPeer&, PeerSecurityExtension& security) {
          const std::shared_ptr<AuthModule*> alive = self.lock();
          if (alive && *alive) (*alive)->KeepPayloadKey(security);
        });
  }
}

// FinishSignIn calls this on the fiber before the sign-in is certain: the extension is dropped
// again when the account turns out to be signed in already.
std::shared_ptr<IUserExtension> AuthModule::CreateUserExtension(Networking::IPeer& peer) {
  return std::make_shared<UserExtension>(peer);
}

// Compares by UsernameKey, so spellings with the same key find the same user. The entry is made on
// the fiber before the peer gets its answer, so a user found here may still be on the way in and
// not yet carry the extension.
std::shared_ptr<IUserExtension> AuthModule::GetLoggedInUser(const std::string& username) {
  std::lock_guard guard(lock_);
  auto it = LoggedInUsers.find(UsernameKey(username));
  return it == LoggedInUsers.end() ? nullptr : it->second.extension;
}

bool AuthModule::IsUserLoggedIn(const std::string& username) { return GetLoggedInUser(username) != nullptr; }

bool AuthModule::IsUsernameValid(const std::string& username) const {
  // Names are shown to other players: printable characters only, white space included in
  // what is refused.
  return !username.empty() && IsPrintableName(username);
}

bool AuthModule::ValidateEmail(const std::string& email) const {
  return !email.empty() && email.find('@') != std::string::npos && email.find('.') != std::string::npos;
}

// A peer without the security extension has no level to compare and is refused.
bool AuthModule::HasGetPeerInfoPermissions(Networking::IPeer& peer) const {
  auto security = peer.GetExtension<PeerSecurityExtension>();
  return security && security->PermissionLevel >= GetPeerDataPermissionsLevel;
}

// Reads the command line on the first call and keeps the result. Initialize makes that first call,
// so the one in Register, on the fiber, finds the value ready.
std::int32_t AuthModule::accountRegistrationLimit() {
  std::lock_guard guard(lock_);
  if (!accountRegistrationLimit_) {
    accountRegistrationLimit_ = Hrx::Args().ExtractValueInt("-accountRegistrationLimitPerHour", 2000);
  }
  return *accountRegistrationLimit_;
}

// Set before Initialize, this wins over the command line, which is read only while no limit is
// known.
void AuthModule::SetAccountRegistrationLimit(std::int32_t limit) {
  std::lock_guard guard(lock_);
  accountRegistrationLimit_ = limit;
}

// Counts towards the current hour; Register sets the count back to 0 when a new hour begins.
void AuthModule::OnAccountRegistered() {
  std::lock_guard guard(lock_);
  ++accountRegistered;
}

// The callback runs on the main thread once the store's group has ended. LoggedInUsers is not
// touched here, so removing an account does not by itself sign its user out.
void AuthModule::Unregister(const std::string& username, IAuthDatabase::SuccessCallback callback) {
  QueueStoreChange([this, username](const auto& report) { database_->RemoveAccount(username, report); },
                   std::move(callback));
}

// Felt at the next sign-in, where FinishSignIn reads the flag and the date from the account;
// nothing here disconnects a user who is online.
void AuthModule::SuspendAccount(const std::string& username, bool permanent, std::int32_t tillDay,
                                std::int32_t tillMonth, std::int32_t tillYear, IAuthDatabase::SuccessCallback callback) {
  // Copies the arguments, since the caller's references may be gone by the time the fiber runs
  // this.
  QueueStoreChange(
      [=, this](const auto& report) {
        database_->SuspendAccount(username, permanent, tillDay, tillMonth, tillYear, report);
      },
      std::move(callback));
}

void AuthModule::UnsuspendAccount(const std::string& username, IAuthDatabase::SuccessCallback callback) {
  QueueStoreChange([this, username](const auto& report) { database_->UnsuspendAccount(username, report); },
                   std::move(callback));
}

// Runs one store call on the fiber and reports once, whatever the call does. The store has to
// report before its call returns, because the report function refers to locals of this work item.
void AuthModule::QueueStoreChange(std::function<void(const IAuthDatabase::SuccessCallback&)> storeCall,
                                  IAuthDatabase::SuccessCallback callback) {
  QueueWork([this, storeCall = std::move(storeCall), callback = std::move(callback)] {
    bool reported = false;
    try {
      if (!database_) throw std::logic_error("AuthModule: a store change before Initialize");
      storeCall([&](bool ok, const std::optional<std::string>& error) {
        // Only the first report counts; exchange sets the flag and tells whether it was set
        // before.
        if (std::exchange(reported, true)) return;
        ReportAfterCommit(callback, ok, error);
      });
    } catch (const std::exception& error) {
      Networking::VTimer::ThreadSafeLogError(error);
    }
    // Reached when the call threw or returned without a report. If it threw after reporting, the
    // first report stands.
    if (!reported) ReportAfterCommit(callback, false, std::string(AuthMsg::InternalServerError));
  });
}

// Turns a success into an internal error when the group that carried the write is lost, so the
// caller never hears of a change that did not last.
void AuthModule::ReportAfterCommit(const IAuthDatabase::SuccessCallback& callback, bool ok,
                                   const std::optional<std::string>& error) {
  // Callers may pass no callback; then nothing has to wait for the commit.
  if (!callback) return;
  AfterCommit([callback, ok, error] { callback(ok, error); },
              [callback] { callback(false, std::string(AuthMsg::InternalServerError)); });
}

// This and the three triggers below call the subscribers on the caller's thread, without waiting
// for a commit. Call them where subscribers expect to run, which inside this module is the main
// thread.
void AuthModule::TriggerLoggedInEvent(IUserExtension& user) {
  if (!loggedIn_.empty()) loggedIn_(user);
}

void AuthModule::TriggerLoggedOutEvent(IUserExtension& user) {
  if (!loggedOut_.empty()) loggedOut_(user);
}

void AuthModule::TriggerRegisteredEvent(Networking::IPeer& peer, IAccountData& account) {
  if (!registered_.empty()) registered_(peer, account);
}

void AuthModule::TriggerEmailConfirmed(IAccountData& account) {
  if (!emailConfirmed_.empty()) emailConfirmed_(account);
}

// Waits until the work queued before this call has run. The end of the last group may be queued
// behind the marker, and answers still have to reach the main thread, so neither is certain to
// have happened on return.
void AuthModule::WaitForQueuedWork() {
  std::atomic<bool> done{false};
  // The reference to the local flag holds because this frame does not return before the marker has
  // set it.
  transactionFiber_->Enqueue([&done] { done.store(true); });
  engine::HeldWakes::Release();  // else, on a holding thread, the wait would wait for itself
  while (!done.load()) std::this_thread::yield();
}

// ---- plumbing ----

void AuthModule::Queue(const IncommingMessagePtr& message, std::function<void(Request&)> work) {
  // Everything read from the peer is read here, before the work changes threads.
  Request request;
  request.message = message;
  request.peer = message->Peer();
  if (!request.peer) return;  // gone: nobody to answer
  request.peerId = request.peer->Id();
  if (auto security = request.peer->GetExtension<PeerSecurityExtension>(); security && security->AesKey) {
    // Derived on the worker by the first request that decrypts, then kept for the rest.
    if (!security->KeptPayloadKey || !security->KeptPayloadKey->IsFor(*security->AesKey, cipher_->Salt())) {
      // Made anew when the connection's secret or the salt differs from those of the kept key.
      // Work that is already queued keeps the key it was given through its own pointer.
      security->KeptPayloadKey = std::make_shared<const PayloadKey>(*security->AesKey, cipher_->Salt());
    }
    request.payloadKey = security->KeptPayloadKey;
  }
  request.address = request.peer->RemoteAddress();
  request.arrival = Realtime();
  // The lambda is mutable because the work gets the request by plain reference and the peer is
  // moved out of it at the end.
  QueueWork([request = std::move(request), work = std::move(work)]() mutable {
    try {
      work(request);
    } catch (const std::exception& error) {
      Networking::VTimer::ThreadSafeLogError(error);
      // Work should throw only while it has not answered yet, since this sends an answer of its
      // own.
      Answer(request.message, std::string(AuthMsg::InternalServerError), ResponseStatus::Error);
    } catch (...) {
      Answer(request.message, std::string(AuthMsg::InternalServerError), ResponseStatus::Error);
    }
    // The request's hold on the peer is let go on the main thread, with the answer: a peer
    // that disconnected meanwhile would otherwise end here, its pending callbacks answered
    // and its extensions destroyed on the worker.
    AfterCommit([peer = std::move(request.peer)] {});
  });
}

// Called when a connection has got its shared secret. The key goes straight to the fiber and not
// through QueueWork, so deriving it opens no store group.
void AuthModule::KeepPayloadKey(PeerSecurityExtension& security) {
  if (!security.AesKey) return;
  auto key = std::make_shared<const PayloadKey>(*security.AesKey, cipher_->Salt());
  // Stored before the worker has derived it, so requests queued in the meantime share this one
  // object.
  security.KeptPayloadKey = key;
  // Queued ahead of anything the peer can send under the secret, so its first sign-in pays
  // for the password hash alone; the worker keeps the main thread free of the derivation.
  transactionFiber_->Enqueue([key = std::move(key)] { key->Bytes(); });
}

// Every item that may touch the store goes through here. The work must catch its own exceptions:
// one that escaped would skip the reset of currentGroup_ below.
void AuthModule::QueueWork(std::function<void()> work) {
  transactionFiber_->Enqueue([this, work = std::move(work)] {
    OpenGroup();
    // Null when no group could be opened; AfterCommit then posts straight to the main thread.
    currentGroup_ = groupOpen_ ? &pending_ : nullptr;
    work();
    // A call to AfterCommit while no item is running must not add to a group that may already have
    // ended.
    currentGroup_ = nullptr;
  });
}

// Joins the open group or begins one. After a failed begin groupOpen_ stays false, so the next
// work item tries again.
void AuthModule::OpenGroup() {
  if (groupOpen_) return;
  try {
    database_->BeginGroup();
  } catch (const std::exception& error) {
    // Without a group every write commits by itself: slower, not less safe.
    Networking::VTimer::ThreadSafeLogError(error);
    return;
  }
  groupOpen_ = true;
  // Queued and not called, which is what makes items share a commit. With A, B and C waiting, A
  // opens the group and this lands behind C, so all three commit together; a D queued later opens
  // the next group.
  transactionFiber_->Enqueue([this] { CloseGroup(); });
}

void AuthModule::CloseGroup() {
  // Cleared before EndGroup, so the next item opens a new group even when this one fails to
  // commit.
  groupOpen_ = false;
  bool durable = true;
  try {
    database_->EndGroup();
  } catch (const std::exception& error) {
    // All writes of the group count as lost, and each waiting result takes its lost side.
    durable = false;
    Networking::VTimer::ThreadSafeLogError(error);
  }
  if (pending_.empty()) return;
  // One post carries all results of the group, in the order they were added. The exchange leaves
  // pending_ empty for the next group.
  Networking::VTimer::ExecuteOnMainThread([done = std::exchange(pending_, {}), durable] {
    for (const Pending& result : done) (durable ? result.committed : result.lost)();
  });
}

// Runs one of the two functions on the main thread: committed when the group lasted, lost when it
// did not.
void AuthModule::AfterCommit(std::function<void()> committed, std::function<void()> lost) {
  if (std::vector<Pending>* group = currentGroup_) {
    // A result that depends on no write, such as a refusal, gives no lost side and runs the same
    // way in both cases.
    if (!lost) lost = committed;
    group->push_back(Pending{std::move(committed), std::move(lost)});
    return;
  }
  // Without a group each write has already committed by itself, so there is nothing left to lose.
  Networking::VTimer::ExecuteOnMainThread(std::move(committed));
}

void AuthModule::Answer(const IncommingMessagePtr& message, std::vector<std::uint8_t> data, ResponseStatus status) {
  // Shared, because the function object may be copied when it also serves as the lost side. Only
  // one of the copies ever runs, so the bytes can be moved out there.
  auto answer = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
  std::function<void()> respond = [message, answer, status] { message->Respond(std::move(*answer), status); };
  // A refusal promises no stored change and goes out whether or not the group lasts.
  if (status != ResponseStatus::Success) {
    AfterCommit(std::move(respond));
    return;
  }
  // A success may stand for a write; when that write is lost, so is the success.
  AfterCommit(std::move(respond), [message] {
    message->Respond(std::string_view(AuthMsg::InternalServerError), ResponseStatus::Error);
  });
}

void AuthModule::Answer(const IncommingMessagePtr& message, const std::string& text, ResponseStatus status) {
  Answer(message, std::vector<std::uint8_t>(text.begin(), text.end()), status);
}

// Needs a payload key, which ReadSecureDictionary checks first. A failed decryption and bytes that
// form no dictionary both give nothing, so the caller cannot tell them apart.
std::optional<StringMap> AuthModule::DecryptDictionary(const Request& request) const {
  auto plain = HrxSecurity::DecryptAES(request.message->AsBytes(), *request.payloadKey);
  if (!plain) return std::nullopt;
  StringMap data;
  try {
    Networking::SerializationExtensions::FromBytes(data, *plain);
  } catch (const std::exception&) {
    // Left uncaught, the exception would reach Queue and be logged as an error of the server,
    // although it comes from what the client sent.
    return std::nullopt;
  }
  return data;
}

// The dictionary of a request that must travel encrypted under the connection's secret, or
// nothing after answering the refusal: no secret yet, or a wrong key or damaged payload (an
// internal error for the sender, and nothing more).
std::optional<StringMap> AuthModule::ReadSecureDictionary(const Request& request,
                                                          ResponseStatus noSecretStatus) const {
  // Sign-in passes Invalid as the status for this case, the other callers Unauthorized.
  if (!request.payloadKey) {
    Answer(request.message, std::string(AuthMsg::InsecureRequest), noSecretStatus);
    return std::nullopt;
  }
  auto data = DecryptDictionary(request);
  if (!data) Answer(request.message, std::string(AuthMsg::InternalServerError), ResponseStatus::Error);
  return data;
}

// Returns the account token the provider vouches for, or nothing with refusal set. Callers compare
// refusal by pointer to pick their status, so it must be the AuthMsg constant itself and not a
// copy of its text.
std::optional<std::string> AuthModule::VerifyProvider(SigninMethod method, const StringMap& data,
                                                      const char*& refusal) {
  auto it = verifiers_.find(method);
  if (it == verifiers_.end() || !it->second) {
    refusal = AuthMsg::SigninMethodNotSupported;
    return std::nullopt;
  }
  auto token = it->second->Verify(method, data);
  // An empty token identifies nobody and counts as a failed proof, so it never reaches the store
  // as a lookup key.
  if (!token || token->empty()) {
    refusal = AuthMsg::InvalidCredentials;
    return std::nullopt;
  }
  return token;
}

// ---- sign-in ----

void AuthModule::HandleLogIn(const IncommingMessagePtr& message) {
  Queue(message, [this](Request& request) { SignIn(request); });
}

// Checks run from cheap to costly: a peer already signed in, the payload, the game version, the
// method, the limit of the address, and only then the store and the password hash. Each case must
// leave account set or answer and return, since FinishSignIn uses it without a check.
void AuthModule::SignIn(Request& request) {
  {
    std::lock_guard guard(lock_);
    // FinishSignIn adds the peer on the fiber, so a second sign-in queued right behind a
    // successful first is refused here, even if the first answer is not out yet.
    if (signedInPeers_.count(request.peerId) != 0) {
      Answer(request.message, std::string(AuthMsg::AlreadyLoggedIn), ResponseStatus::Invalid);
      return;
    }
  }
  auto data = ReadSecureDictionary(request, ResponseStatus::Invalid);
  if (!data) return;
  const std::string* version = Find(*data, "version");
  if (!version || *version != GameVersion) {
    Answer(request.message, std::string(AuthMsg::InvalidGameVersion), ResponseStatus::Invalid);
    return;
  }
  const std::string* methodText = Find(*data, "signinmethod");
  const auto method = methodText ? ParseInt(*methodText) : std::nullopt;
  if (!method) {
    Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Invalid);
    return;
  }

  std::shared_ptr<IAccountData> account;
  // The store runs this before its call returns, so account can be read on the next line; it stays
  // null when nothing was found.
  const auto keep = [&account](std::shared_ptr<IAccountData> found) { account = std::move(found); };
  // The same answer for unknown accounts, wrong passwords and held attempts, so it does not tell
  // which one it was.
  const auto refuse = [&request] {
    Answer(request.message, std::string(AuthMsg::InvalidCredentials), ResponseStatus::Unauthorized);
  };
  // Held back before anything is looked up or hashed, in the answer a wrong password gets.
  if (SignInHeld(failedSignInsByAddress_, request.address, Config.FailedSignInsPerAddress, request.arrival)) {
    refuse();
    return;
  }
  // The number comes from the client and may match no method; such values end in the default case.
  const auto signinMethod = static_cast<SigninMethod>(*method);
  switch (signinMethod) {
    case SigninMethod::Normal: {
      const std::string* loginId = Find(*data, "loginid");
      const std::string* password = Find(*data, "password");
      if (!loginId || !password) {
        Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Invalid);
        return;
      }
      // Held attempts return before CountFailedSignIn, so trying again during a back-off does not
      // lengthen it.
      if (AccountSignInHeld(*loginId, request)) {
        refuse();
        return;
      }
      database_->GetAccount(*loginId, keep);
      // A login ID that does not exist counts as a failure exactly like a wrong password.
      if (!account || !HrxSecurity::ValidatePassword(*password, account->GetPassword())) {
        CountFailedSignIn(request, loginId);
        refuse();
        return;
      }
      // Forgets only this address's failures on this account. Its count over all accounts stays,
      // so one good sign-in does not wipe out failures made on others.
      failedSignInsByAccountAddress_.Forget(AccountAddressKey(*loginId, request.address));
      break;
    }
    case SigninMethod::Guest: {
      const std::string* token = Find(*data, "logintoken");
      if (!token) {
        Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Invalid);
        return;
      }
      if (!token->empty()) database_->GetTokenAccount(*token, keep);
      // The store looks a token up without regard to the method. Without this check the token of a
      // provider account, sent as a guest token, would sign in without the provider's proof.
      if (!account || account->GetSigninMethod() != SigninMethod::Guest) {
        CountFailedSignIn(request, nullptr);
        refuse();
        return;
      }
      break;
    }
    case SigninMethod::Google:
    case SigninMethod::Huawei:
    case SigninMethod::GameCenter:
    case SigninMethod::Facebook: {
      const char* refusal = nullptr;
      auto token = VerifyProvider(signinMethod, *data, refusal);
      if (!token) {
        // Asking for a method this server has no verifier for is no failed attempt and is not
        // counted.
        if (refusal != AuthMsg::SigninMethodNotSupported) CountFailedSignIn(request, nullptr);
        Answer(request.message, std::string(refusal),
               refusal == AuthMsg::SigninMethodNotSupported ? ResponseStatus::Invalid : ResponseStatus::Unauthorized);
        return;
      }
      database_->GetTokenAccount(*token, keep);
      // A token identifies an account only together with its provider: the same text from another
      // provider must not open it.
      if (!account || account->GetSigninMethod() != signinMethod) {
        CountFailedSignIn(request, nullptr);
        refuse();
        return;
      }
      break;
    }
    default:
      Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Invalid);
      return;
  }
  FinishSignIn(request, account);
}

// Tells whether a key has to wait. With a limit of 10, failures 1 to 4 cost nothing, the 5th holds
// the key for 1 second after it, the 6th for 2, the 9th for 16, and from the 10th on it is held
// for as long as the table returns its window.
bool AuthModule::SignInHeld(AttemptWindows& failures, const std::string& key, int limit, double now) {
  const double window = Config.FailedSignInWindowSeconds;
  const AttemptWindows::Window* counted = Bounded(failures, Config.TrackedKeysLimit).Find(key, now, window);
  if (!counted) return false;
  if (counted->count >= limit) return true;
  const int free = limit / 2;
  // At least one failure is needed before a wait starts, even when half of the limit rounds down
  // to 0.
  if (counted->count < std::max(1, free)) return false;
  // Doubles with each failure beyond the free ones and never exceeds the window; the exponent
  // stops at 30.
  const double backOff = std::min(window, std::ldexp(1.0, std::min(counted->count - free, 30)));
  return now < counted->last + backOff;
}

// The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would give
// the same key.
std::string AuthModule::AccountAddressKey(const std::string& loginId, const std::string& address) {
  return loginId + '\n' + address;
}

bool AuthModule::AccountSignInHeld(const std::string& loginId, const Request& request) {
  // Only an address that has failed on this account itself is ever held for it: failures
  // from elsewhere never keep the owner out. From its own address the account's limit
  // applies in full; guesses spread over many addresses share one back-off across them.
  const std::string pair = AccountAddressKey(loginId, request.address);
  const double now = request.arrival;
  const double window = Config.FailedSignInWindowSeconds;
  const AttemptWindows::Window* own =
      Bounded(failedSignInsByAccountAddress_, Config.TrackedKeysLimit).Find(pair, now, window);
  if (!own) return false;
  // Copied before SignInHeld searches the same table again, so nothing below depends on the
  // pointer staying good.
  const int ownCount = own->count;
  if (SignInHeld(failedSignInsByAccountAddress_, pair, Config.FailedSignInsPerAccount, now)) return true;
  const AttemptWindows::Window* spread = Bounded(failedSignInsByAccount_, Config.TrackedKeysLimit).Find(loginId, now, window);
  if (!spread) return false;
  // The account's failures from other addresses. Take a limit of 10, so 5 are free, with 2
  // failures from here and 8 in all: 6 came from elsewhere, one above the free ones, which holds
  // this address for 2 seconds after the account's last failure. A result below zero counts as too
  // few.
  const int elsewhere = spread->count - ownCount;
  const int free = std::max(1, Config.FailedSignInsPerAccount / 2);
  if (elsewhere < free) return false;
  // Has a cap of its own besides the window, so failures made elsewhere can hold this address only
  // that long at a time.
  const double backOff =
      std::min({window, kLongestAccountBackOffSeconds, std::ldexp(1.0, std::min(elsewhere - free, 30))});
  return now < spread->last + backOff;
}

// The login ID is null for guest and provider sign-ins, which name no account; for them only the
// address is counted. Otherwise all three tables must be fed together, because AccountSignInHeld
// subtracts one count from another.
void AuthModule::CountFailedSignIn(const Request& request, const std::string* loginId) {
  const double window = Config.FailedSignInWindowSeconds;
  Bounded(failedSignInsByAddress_, Config.TrackedKeysLimit).Add(request.address, request.arrival, window);
  if (!loginId) return;
  Bounded(failedSignInsByAccount_, Config.TrackedKeysLimit).Add(*loginId, request.arrival, window);
  Bounded(failedSignInsByAccountAddress_, Config.TrackedKeysLimit)
      .Add(AccountAddressKey(*loginId, request.address), request.arrival, window);
}

// Works in three steps: refuse suspended accounts, claim the name under lock_ on the fiber, and
// finish on the main thread, where the peer gets its extension and its answer.
void AuthModule::FinishSignIn(Request& request, const std::shared_ptr<IAccountData>& account) {
  // The flag is tested first and holds whatever the date says.
  if (account->GetIsSuspended()) {
    Answer(request.message, std::string(AuthMsg::Suspended), ResponseStatus::Invalid);
    return;
  }
  const int day = account->GetSuspendedTillDay();
  const int month = account->GetSuspendedTillMonth();
  const int year = account->GetSuspendedTillYear();
  // All three parts must be set; a 0 in one of them means that no end date is stored.
  if (day > 0 && month > 0 && year > 0) {
    // chrono keeps a month or day in one byte, so 257 would wrap to 1 and make a date the
    // account never had: anything above the largest stays above it, and is no date.
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(std::min(month, 13))),
                                           std::chrono::day(static_cast<unsigned>(std::min(day, 32)))};
    // A date that does not exist, such as 31/2/2030, is logged and then ignored: the sign-in goes
    // on as if none were set.
    if (!date.ok() || year > 9999) {
      Networking::VTimer::ThreadSafeLogError("Invalid suspension date of account " + account->GetUsername() + ": " +
                                             std::to_string(day) + "/" + std::to_string(month) + "/" +
                                             std::to_string(year));
    } else {
      std::tm local{};
      // A tm counts years from 1900 and months from 0, so 5/3/2030 becomes 130, 2 and 5.
      local.tm_year = year - 1900;
      local.tm_mon = month - 1;
      local.tm_mday = day;
      // Lets the library work out whether daylight saving applies on that day.
      local.tm_isdst = -1;
      // Midnight at the start of the day in the server's local time: suspended till 5/3/2030, an
      // account can sign in again from the first second of that day.
      const std::time_t till = std::mktime(&local);
      // Compared in seconds: the clock's nanoseconds end in 2262, and a later day would wrap.
      if (till != static_cast<std::time_t>(-1) && std::chrono::system_clock::to_time_t(Now()) < till) {
        std::string text = ReplaceAll(AuthMsg::SuspendedTill, "{0}", std::to_string(day));
        text = ReplaceAll(text, "{1}", std::to_string(month));
        text = ReplaceAll(text, "{2}", std::to_string(year));
        Answer(request.message, text, ResponseStatus::Invalid);
        return;
      }
    }
  }

  const std::string name = UsernameKey(account->GetUsername());
  auto extension = CreateUserExtension(*request.peer);
  // Loaded before it enters LoggedInUsers, so GetLoggedInUser on another thread never returns an
  // extension without its account.
  extension->Load(account);
  {
    // Search and claim share one guard, since the main thread may remove entries at the same time.
    std::lock_guard guard(lock_);
    auto it = LoggedInUsers.find(name);
    if (it != LoggedInUsers.end()) {
      // The newcomer is refused and the older connection is closed, so a second try succeeds once
      // that one has gone. Held weakly: if the older peer is already gone there is nothing to
      // close.
      std::weak_ptr<Networking::IPeer> older = it->second.peer;
      Networking::VTimer::ExecuteOnMainThread([older] {
        if (auto peer = older.lock()) peer->Disconnect(AuthMsg::OtherUserLoggedIn);
      });
      Answer(request.message, std::string(AuthMsg::ThisAccountIsAlreadyLoggedIn), ResponseStatus::Unauthorized);
      return;
    }
    // Claimed now and not on the main thread, so the next sign-in in the queue already sees the
    // name as taken.
    LoggedInUsers[name] = LoggedInUser{extension, request.peer};
    signedInPeers_.insert(request.peerId);
  }
  auto packet = extension->CreateInfoPacket().ToBytes();
  std::weak_ptr<AuthModule*> weak = self_;
  // Signing in writes nothing, so the same thing happens whether or not its group lasts.
  AfterCommit([weak, request, extension, name, packet = std::move(packet)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    AuthModule& module = **self;
    if (!request.peer->IsConnected()) {
      // The peer left while the sign-in was on its way: its name is free again.
      std::lock_guard guard(module.lock_);
      auto it = module.LoggedInUsers.find(name);
      // Removed only while the entry is still this sign-in's own, so a later one under the same
      // name keeps its place.
      if (it != module.LoggedInUsers.end() && it->second.extension == extension) module.LoggedInUsers.erase(it);
      module.signedInPeers_.erase(request.peerId);
      return;
    }
    // From here on SignedInUser accepts the peer and OnUserDisconnect has something to undo; the
    // subscription below relies on it.
    request.peer->AddExtension<IUserExtension>(extension);
    request.peer->MarkAdmitted();
    // The token is kept so OnUserDisconnect can unsubscribe. A connection whose sign-in is taken
    // back may sign in again, and an old subscription would then still be attached.
    module.disconnectTokens_[request.peerId] = request.peer->Disconnected().Subscribe(
        [weak](Networking::IPeer& peer) {
          if (auto alive = weak.lock()) (**alive).OnUserDisconnect(peer);
        });
    // Subscribers run before the answer is sent, so what they set up is there when the client's
    // next request comes.
    if (!module.loggedIn_.empty()) module.loggedIn_(*extension);
    if (!module.BeforeSignInAnswer) {
      request.message->Respond(std::move(packet), ResponseStatus::Success);
      return;
    }
    // Shared because finish is copied on its way through the hook, while the bytes exist once.
    // They are moved out on success, so the hook must report only once.
    auto answer = std::make_shared<std::vector<std::uint8_t>>(std::move(packet));
    std::weak_ptr<Networking::IPeer> peer = request.peer;
    auto finish = [weak, answer, peer, message = request.message](bool stored) {
      if (stored) {
        message->Respond(std::move(*answer), ResponseStatus::Success);
        return;
      }
      // Not signed in after all: the connection may try again.
      const auto self = weak.lock();
      const auto alive = peer.lock();
      if (self && alive) {
        (**self).OnUserDisconnect(*alive);
        // Cleared after OnUserDisconnect, which needs the extension to find the name. Left in
        // place, it would make SignedInUser still accept this connection.
        alive->AddExtension<IUserExtension>(nullptr);
      }
      message->Respond(std::string_view(AuthMsg::InternalServerError), ResponseStatus::Error);
    };
    // Told on the main thread (as the game's record store tells), the answer goes out in the
    // same frame: a post would cost the loop another wake and frame for each sign-in.
    module.BeforeSignInAnswer(*extension, [finish = std::move(finish), main = std::this_thread::get_id()](bool stored) {
      if (std::this_thread::get_id() == main) return finish(stored);
      engine::MainThread::Post([finish, stored] { finish(stored); });
    });
  });
}

// Takes back what FinishSignIn set up: the name, the peer id, the subscription and, for
// subscribers, the signed-in state. It runs when the peer disconnects and when BeforeSignInAnswer
// reports a failure.
void AuthModule::OnUserDisconnect(Networking::IPeer& peer) {
  auto extension = peer.GetExtension<IUserExtension>();
  // Without an extension there is no finished sign-in to undo, which also ends a second call after
  // the first sign-in was taken back.
  if (!extension) return;
  const std::int32_t peerId = peer.Id();
  {
    std::lock_guard guard(lock_);
    auto it = LoggedInUsers.find(UsernameKey(extension->Username()));
    if (it != LoggedInUsers.end() && it->second.extension == extension) LoggedInUsers.erase(it);
    signedInPeers_.erase(peerId);
  }
  auto token = disconnectTokens_.find(peerId);
  if (token != disconnectTokens_.end()) {
    peer.Disconnected().Unsubscribe(token->second);
    disconnectTokens_.erase(token);
  }
  // Raised after lock_ is released, so a subscriber may ask IsUserLoggedIn, which takes the same
  // lock.
  if (!loggedOut_.empty()) loggedOut_(*extension);
}

// ---- registration ----

void AuthModule::HandleRegister(const IncommingMessagePtr& message) {
  Queue(message, [this](Request& request) {
    auto data = ReadSecureDictionary(request, ResponseStatus::Unauthorized);
    if (!data) return;
    Register(request, *data);
  });
}

// Returns the code to refuse with, or nothing for a good name. Both length limits are inclusive.
std::optional<std::string> AuthModule::CheckNewUsername(const std::string& username) const {
  if (!IsUsernameValid(username) || Length(username) < Config.UsernameMinChars ||
      Length(username) > Config.UsernameMaxChars)
    return std::string(AuthMsg::InvalidRegistrationRequest);
  const std::string key = UsernameKey(username);
  // Compared by key, so a forbidden name is refused in every spelling that shares its key.
  for (const auto& forbidden : Config.ForbiddenUsernames)
    if (UsernameKey(forbidden) == key) return std::string(AuthMsg::InvalidRegistrationRequest);
  if (HoldsForbiddenWord(username)) return std::string(AuthMsg::InvalidRegistrationRequest);
  return std::nullopt;
}

// Finds a word anywhere inside the name, with both sides turned into keys: "admin" on the list
// also refuses "xAdmin1". Empty words are skipped, because an empty text is found in every name
// and would refuse them all.
bool AuthModule::HoldsForbiddenWord(const std::string& name) const {
  const std::string key = UsernameKey(name);
  for (const auto& word : Config.ForbiddenWordsInUsernames)
    if (!word.empty() && key.find(UsernameKey(word)) != std::string::npos) return true;
  return false;
}

// Shared by Register and CreateTransferredAccount. Returns nothing once the store has taken the
// account; successText is then what the client must be told, the login token for a guest and an
// empty text otherwise. Whether the account lasts is known only when the group ends.
std::optional<AuthModule::Refusal> AuthModule::InsertAccount(const StringMap& data, std::int32_t method,
                                                             std::shared_ptr<IAccountData>& account,
                                                             std::string& successText, bool withGuests) {
  const std::string* username = Find(data, "username");
  if (!username) {
    // A missing field gets the status Error; a field that is present but breaks a rule gets
    // Failed.
    return Refusal{AuthMsg::InvalidRegistrationRequest, ResponseStatus::Error};
  }
  if (auto refusal = CheckNewUsername(*username)) return Refusal{*refusal, ResponseStatus::Failed};

  account = database_->CreateAccountObject();
  account->SetUsername(*username);
  account->SetRegisterTime(Now());
  // Stays false if the store never reports, so silence ends as a refusal.
  bool inserted = false;
  std::optional<std::string> failure;
  const auto report = [&](bool ok, const std::optional<std::string>& error) {
    inserted = ok;
    failure = error;
  };
  const auto signinMethod = static_cast<SigninMethod>(method);
  switch (signinMethod) {
    case SigninMethod::Normal: {
      const std::string* loginId = Find(data, "loginid");
      const std::string* password = Find(data, "password");
      const std::string* email = Find(data, "email");
      if (!loginId || !password || !email) {
        return Refusal{AuthMsg::InvalidRegistrationRequest, ResponseStatus::Error};
      }
      if (Length(*loginId) < Config.LoginIDMinChars || Length(*loginId) > Config.LoginIDMaxChars ||
          !IsUsernameValid(*loginId)) {
        return Refusal{AuthMsg::InvalidRegistrationRequest, ResponseStatus::Failed};
      }
      if (Length(*password) < Config.PasswordMinChars || Length(*password) > Config.PasswordMaxChars) {
        return Refusal{AuthMsg::InvalidPasswordLength, ResponseStatus::Failed};
      }
      // Normalized before it is checked and stored, so the later search by address, which uses the
      // same form, finds the account.
      const std::string lowerEmail = NormalizeEmail(*email);
      if (!ValidateEmail(lowerEmail)) {
        return Refusal{AuthMsg::InvalidEmail, ResponseStatus::Failed};
      }
      account->SetSigninMethod(SigninMethod::Normal);
      account->SetLoginID(*loginId);
      // The account object only ever holds the hash; the plain password stays in the request's
      // dictionary.
      account->SetPassword(HrxSecurity::CreateHash(*password, Config.PasswordHashIterations));
      account->SetEmail(lowerEmail);
      database_->InsertNewNormalAccount(*account, report);
      successText = "";
      break;
    }
    case SigninMethod::Guest: {
      // CreateTransferredAccount passes false: it drops successText, so nobody would receive the
      // token of a guest made there and the account could never be entered.
      if (!withGuests) return Refusal{AuthMsg::InvalidRequest, ResponseStatus::Error};
      // The guest's only credential: as hard to guess as a shared secret.
      const std::string token = HrxSecurity::CreateSharedSecret();
      account->SetSigninMethod(SigninMethod::Guest);
      account->SetLoginToken(token);
      database_->InsertNewTokenAccount(SigninMethod::Guest, *account, report);
      // The client gets the plain token here and must keep it, since the stored form is only its
      // hash.
      successText = token;
      break;
    }
    case SigninMethod::Google:
    case SigninMethod::Huawei:
    case SigninMethod::GameCenter:
    case SigninMethod::Facebook: {
      const char* refusal = nullptr;
      auto token = VerifyProvider(signinMethod, data, refusal);
      if (!token) {
        return Refusal{refusal, ResponseStatus::Failed};
      }
      account->SetSigninMethod(signinMethod);
      account->SetLoginToken(*token);
      database_->InsertNewTokenAccount(signinMethod, *account, report);
      successText = "";
      break;
    }
    default:
      return Refusal{AuthMsg::InvalidRequest, ResponseStatus::Error};
  }
  // Falls back to an internal error when the store refused without giving a code.
  if (!inserted) return Refusal{failure.value_or(std::string(AuthMsg::InternalServerError)), ResponseStatus::Failed};
  return std::nullopt;
}

// Creates an account with the checks of InsertAccount but outside of registration: no hourly
// limits, no counting and no registered event. Takes the data by value because the work runs after
// the caller has returned.
void AuthModule::CreateTransferredAccount(StringMap data, IAuthDatabase::SuccessCallback callback) {
  QueueWork([this, data = std::move(data), callback = std::move(callback)] {
    try {
      const std::string* methodText = Find(data, "signinmethod");
      const auto method = methodText ? ParseInt(*methodText) : std::nullopt;
      if (!method) return ReportAfterCommit(callback, false, std::string(AuthMsg::InvalidRequest));
      std::shared_ptr<IAccountData> account;
      std::string unused;
      if (auto refusal = InsertAccount(data, *method, account, unused, false))
        return ReportAfterCommit(callback, false, refusal->code);
      ReportAfterCommit(callback, true, std::nullopt);
    } catch (const std::exception& error) {
      Networking::VTimer::ThreadSafeLogError(error);
      ReportAfterCommit(callback, false, std::string(AuthMsg::InternalServerError));
    }
  });
}

void AuthModule::Register(Request& request, const StringMap& data) {
  const std::string* methodText = Find(data, "signinmethod");
  const auto method = methodText ? ParseInt(*methodText) : std::nullopt;
  if (!method) {
    Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Error);
    return;
  }
  // Read before the guard below, because accountRegistrationLimit takes lock_ itself.
  const std::int32_t limit = accountRegistrationLimit();
  {
    std::lock_guard guard(lock_);
    const double now = Realtime();
    // A new hour starts with the first request after the old one has run out: with a start at 0
    // and the next request at 4000 seconds, it runs from 4000 and not from 3600.
    if (now - accountRegistrationWindowStart_ >= kHour) {
      accountRegistrationWindowStart_ = now;
      accountRegistered = 0;
    }
    // With a limit of 2000, the 2000th account of the hour is still made and the next request is
    // refused.
    if (accountRegistered >= limit) {
      Answer(request.message, std::string(AuthMsg::PleaseTryAgainLater), ResponseStatus::Failed);
      return;
    }
  }
  // One address, or one network, may not use up the hour's total for everybody else.
  AttemptWindows& byAddress = Bounded(registrationsByAddress_, Config.TrackedKeysLimit);
  AttemptWindows& byNetwork = Bounded(registrationsByNetwork_, Config.TrackedKeysLimit);
  const std::string network = NetworkOfAddress(request.address);
  // Only looked up here and counted further down. A null result means that no registration is on
  // record for that key in the current window.
  const auto* ofAddress = byAddress.Find(request.address, request.arrival, kHour);
  const auto* ofNetwork = byNetwork.Find(network, request.arrival, kHour);
  if ((ofAddress && ofAddress->count >= Config.RegistrationsPerAddressPerHour) ||
      (ofNetwork && ofNetwork->count >= Config.RegistrationsPerNetworkPerHour)) {
    Answer(request.message, std::string(AuthMsg::PleaseTryAgainLater), ResponseStatus::Failed);
    return;
  }
  std::shared_ptr<IAccountData> account;
  std::string successText;
  if (auto refusal = InsertAccount(data, *method, account, successText, true)) {
    Answer(request.message, refusal->code, refusal->status);
    return;
  }
  // Checked and counted under separate guards. That holds because the fiber runs one Register at a
  // time, so no other one gets between the two.
  OnAccountRegistered();
  // Counted once it is made: refusals (a taken name, a short password) use up nothing.
  byAddress.Add(request.address, request.arrival, kHour);
  byNetwork.Add(network, request.arrival, kHour);
  std::weak_ptr<AuthModule*> weak = self_;
  // The event and the answer wait for the commit, so subscribers never see an account that was
  // lost. The client is answered even if the module has gone by then.
  AfterCommit(
      [weak, request, account, text = successText] {
        if (auto self = weak.lock()) {
          if (!(**self).registered_.empty()) (**self).registered_(*request.peer, *account);
        }
        request.message->Respond(std::string_view(text), ResponseStatus::Success);
      },
      [message = request.message] {
        message->Respond(std::string_view(AuthMsg::InternalServerError), ResponseStatus::Error);
      });
}

// ---- guest conversion ----

void AuthModule::HandleConvertGuestAccountToMember(const IncommingMessagePtr& message) {
  Queue(message, [this](Request& request) {
    auto data = ReadSecureDictionary(request, ResponseStatus::Unauthorized);
    if (!data) return;
    // The guest's token names the account to convert and is the proof of owning it; this handler
    // does not ask whether the peer is signed in.
    const std::string* guestToken = Find(*data, "guestlogintoken");
    const std::string* methodText = Find(*data, "signinmethod");
    const auto method = methodText ? ParseInt(*methodText) : std::nullopt;
    if (!guestToken || !method) {
      Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Error);
      return;
    }
    std::optional<std::string> failure;
    bool converted = false;
    // The store calls this before the conversion call returns, so converted and failure can be
    // read below. If it never does, the client gets an internal error.
    const auto report = [&](bool ok, const std::optional<std::string>& error) {
      converted = ok;
      failure = error;
    };
    const auto signinMethod = static_cast<SigninMethod>(*method);
    if (signinMethod == SigninMethod::Normal) {
      const std::string* loginId = Find(*data, "loginid");
      const std::string* password = Find(*data, "password");
      const std::string* email = Find(*data, "email");
      if (!loginId || !password || !email) {
        Answer(request.message, std::string(AuthMsg::InvalidRegistrationRequest), ResponseStatus::Error);
        return;
      }
      const std::string lowerEmail = NormalizeEmail(*email);
      if (Length(*password) < Config.PasswordMinChars || Length(*password) > Config.PasswordMaxChars) {
        Answer(request.message, std::string(AuthMsg::InvalidPasswordLength), ResponseStatus::Failed);
        return;
      }
      if (!ValidateEmail(lowerEmail)) {
        Answer(request.message, std::string(AuthMsg::InvalidEmail), ResponseStatus::Failed);
        return;
      }
      // The password is hashed here, so the store receives only the hash.
      database_->ConvertGuestAccountToNormalAccount(
          *guestToken, *loginId, HrxSecurity::CreateHash(*password, Config.PasswordHashIterations), lowerEmail, report);
    } else if (signinMethod == SigninMethod::Google || signinMethod == SigninMethod::Huawei ||
               signinMethod == SigninMethod::GameCenter || signinMethod == SigninMethod::Facebook) {
      const char* refusal = nullptr;
      auto token = VerifyProvider(signinMethod, *data, refusal);
      if (!token) {
        // A provider whose proof nobody here can check is no conversion this master offers.
        const bool unsupported = refusal == AuthMsg::SigninMethodNotSupported;
        Answer(request.message, std::string(unsupported ? AuthMsg::InvalidRequest : refusal),
               unsupported ? ResponseStatus::Error : ResponseStatus::Failed);
        return;
      }
      database_->ConvertGuestAccountToTokenAccount(*guestToken, *token, signinMethod, report);
    } else {
      Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Error);
      return;
    }
    if (converted) {
      Answer(request.message, std::vector<std::uint8_t>(), ResponseStatus::Success);
    } else {
      // The store's own code, such as that of a key already taken, goes to the client as it is.
      Answer(request.message, failure.value_or(std::string(AuthMsg::InternalServerError)), ResponseStatus::Failed);
    }
  });
}

// ---- password reset and change ----

void AuthModule::HandlePasswordResetRequest(const IncommingMessagePtr& message) {
  Queue(message, [this](Request& request) {
    // Spaced by the address as it is stored, so spellings in other letter cases share one
    // interval.
    const std::string email = NormalizeEmail(request.message->AsString());
    AttemptWindows& intervals = Bounded(lastMailSentTime, Config.TrackedKeysLimit);
    // An entry means that a mail to this address was asked for less than the interval ago.
    if (intervals.Find(email, request.arrival, leastMailSendInterval)) {
      Answer(request.message, std::string(AuthMsg::PleaseTryAgainLater), ResponseStatus::Failed);
      return;
    }
    // Noted before the account is looked up, so addresses without an account are spaced in the
    // same way as the others.
    intervals.Add(email, request.arrival, leastMailSendInterval);
    std::shared_ptr<IAccountData> account;
    database_->GetAccountByEmail(email, [&account](std::shared_ptr<IAccountData> found) { account = std::move(found); });
    if (!account || !account->GetEmail()) {
      Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Error);
      return;
    }
    const std::string code = HrxHelper::CreateRandomString(4);
    // Saved before the mail goes out: if saving throws, no mail leaves with a code the store does
    // not know.
    database_->SavePasswordResetCode(*account, code, [] {});
    std::string body = ReplaceAll(PasswordResetMailContent, "{0}", account->GetLoginID().value_or(""));
    body = ReplaceAll(body, "{1}", code);
    // Sent to the address stored with the account, not to the text of the request.
    MailAndAnswer(request.message, *account->GetEmail(), PasswordResetMailSubject, body);
  });
}

void AuthModule::HandlePasswordChange(const IncommingMessagePtr& message) {
  Queue(message, [this](Request& request) {
    // The new password travels encrypted under the connection's secret, like a sign-in.
    auto data = ReadSecureDictionary(request, ResponseStatus::Unauthorized);
    if (!data) return;
    const std::string* code = Find(*data, "code");
    const std::string* password = Find(*data, "password");
    const std::string* email = Find(*data, "email");
    if (!code || !password || !email) {
      Answer(request.message, std::string(AuthMsg::InvalidRequest), ResponseStatus::Error);
      return;
    }
    // Starts as a refusal, so a store that does not report cannot let a change through.
    PasswordResetCodeCheck check = PasswordResetCodeCheck::NoCode;
    database_->CheckPasswordResetCode(*email, *code, [&check](PasswordResetCodeCheck result) { check = result; });
    // Every failed check gets the same answer, whatever the reason was.
    if (check != PasswordResetCodeCheck::Valid) {
      Answer(request.message, std::string(AuthMsg::InvalidCodeProvided), ResponseStatus::Unauthorized);
      return;
    }
    std::shared_ptr<IAccountData> account;
    database_->GetAccountByEmail(*email, [&account](std::shared_ptr<IAccountData> found) { account = std::move(found); });
    // Queue catches this, logs it and answers with an internal error.
    if (!account) throw std::runtime_error("no account for a valid reset code");
    // Saving no code takes the used one away, so it cannot change the password a second time. In
    // an open group this and the new password commit together, and if the group is lost the client
    // gets an error instead of the success below.
    database_->SavePasswordResetCode(*account, std::nullopt, [] {});
    account->SetPassword(HrxSecurity::CreateHash(*password, Config.PasswordHashIterations));
    database_->UpdateAccount(*account, [] {});
    Answer(request.message, std::vector<std::uint8_t>(), ResponseStatus::Success);
  });
}

// ---- e-mail confirmation ----

std::shared_ptr<IUserExtension> AuthModule::SignedInUser(const IncommingMessagePtr& message) {
  // Runs on the main thread and answers directly. On null the refusal has been sent, or the peer
  // is gone, so callers just return.
  auto peer = message->Peer();
  if (!peer) return nullptr;
  auto user = peer->GetExtension<IUserExtension>();
  if (!user || !user->AccountData()) {
    message->Respond(AuthMsg::YouMustSigninFirst, ResponseStatus::Unauthorized);
    return nullptr;
  }
  return user;
}

void AuthModule::HandleRequestEmailConfirmationCode(const IncommingMessagePtr& message) {
  auto user = SignedInUser(message);
  if (!user) return;
  std::shared_ptr<IAccountData> account = user->AccountData();
  // Read here: the main thread is the one that changes the flag.
  if (!account->GetEmail() || account->GetEmail()->empty() || account->GetIsEmailConfirmed()) {
    message->Respond(AuthMsg::InvalidRequest, ResponseStatus::Error);
    return;
  }
  // The name's key is worked out here, on the main thread, and passed along. Mails are spaced by
  // account, not by address.
  Queue(message, [this, account, name = UsernameKey(account->GetUsername())](Request& request) {
    AttemptWindows& intervals = Bounded(lastConfirmationMailTime_, Config.TrackedKeysLimit);
    if (intervals.Find(name, request.arrival, leastMailSendInterval)) {
      Answer(request.message, std::string(AuthMsg::PleaseTryAgainLater), ResponseStatus::Failed);
      return;
    }
    // Noted before the mail is tried, so a mail that fails uses up the interval too.
    intervals.Add(name, request.arrival, leastMailSendInterval);
    const std::string code = HrxHelper::CreateRandomString(EmailConfirmationCodeLength);
    database_->SaveEmailConfirmationCode(*account, code, {});
    MailAndAnswer(request.message, *account->GetEmail(), EmailConfirmationMailSubject,
                  ReplaceAll(EmailConfirmationMailContent, "{0}", code));
  });
}

void AuthModule::HandleConfirmEmail(const IncommingMessagePtr& message) {
  auto user = SignedInUser(message);
  if (!user) return;
  std::shared_ptr<IAccountData> account = user->AccountData();
  const std::string code = message->AsString();
  // An empty code is answered at once and never reaches the store.
  if (code.empty()) {
    message->Respond(AuthMsg::InvalidRequest, ResponseStatus::Error);
    return;
  }
  Queue(message, [this, account, code](Request& request) {
    // As with the reset code, it stays a refusal unless the store says Valid.
    PasswordResetCodeCheck check = PasswordResetCodeCheck::NoCode;
    database_->ConfirmEmail(*account, code, [&check](PasswordResetCodeCheck result) { check = result; });
    if (check != PasswordResetCodeCheck::Valid) {
      Answer(request.message, std::string(AuthMsg::InvalidCodeProvided), ResponseStatus::Unauthorized);
      return;
    }
    std::weak_ptr<AuthModule*> weak = self_;
    AfterCommit(
        [weak, account, message = request.message] {
          // The account in memory changes only after the commit and on the main thread, so it
          // never claims a confirmation the store has lost. The event follows, so subscribers see
          // the flag set.
          account->SetIsEmailConfirmed(true);
          if (auto self = weak.lock()) (**self).TriggerEmailConfirmed(*account);
          message->Respond(std::vector<std::uint8_t>(), ResponseStatus::Success);
        },
        [message = request.message] {
          message->Respond(std::string_view(AuthMsg::InternalServerError), ResponseStatus::Error);
        });
  });
}

void AuthModule::MailAndAnswer(const IncommingMessagePtr& message, const std::string& to, const std::string& subject,
                               const std::string& body) {
  // Exactly one answer, whether the mailer refuses at once or reports later.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // Captures neither this nor the request, so the mailer may report long after the work item has
  // ended.
  const auto answer = [answered, message](bool sent) {
    if (answered->exchange(true)) return;
    if (sent) {
      Answer(message, std::vector<std::uint8_t>(), ResponseStatus::Success);
    } else {
      Answer(message, std::string(AuthMsg::CouldnNotSendPasswordResetCodeEmail), ResponseStatus::Default);
    }
  };
  // No mailer counts as a refused mail. The flag in answer also covers a mailer that both reports
  // and returns false.
  const bool taken =
      mailer && mailer->SendMail(to, subject, body, [answer](bool sent, const std::optional<std::string>&) {
        answer(sent);
      });
  if (!taken) answer(false);
}

// ---- peer account query ----

void AuthModule::HandleGetPeerAccountInfo(const IncommingMessagePtr& message) {
  // Nothing here needs the store, and peers belong to the main thread: answered at once.
  auto asking = message->Peer();
  if (!asking) return;
  // The id takes four bytes, so AsInt is called only when at least that many came.
  const bool hasPeerId = message->AsBytes().size() >= 4;
  // Permission comes before the check of the payload, so a peer without rights gets the same
  // answer whether its request was well formed or not. MayAskAboutPeer can allow a single id to a
  // peer below the required level.
  if (!HasGetPeerInfoPermissions(*asking) &&
      !(hasPeerId && MayAskAboutPeer && MayAskAboutPeer(*asking, message->AsInt()))) {
    message->Respond(AuthMsg::Unauthorized, ResponseStatus::Unauthorized);
    return;
  }
  if (!hasPeerId) {
    message->Respond(AuthMsg::InvalidRequest, ResponseStatus::Invalid);
    return;
  }
  const std::int32_t peerId = message->AsInt();
  // A plain pointer with no hold on the peer, used only within this call.
  Networking::IPeer* peer = host_ ? host_->GetPeer(peerId) : nullptr;
  if (!peer) {
    message->Respond(AuthMsg::PeerNotInGame, ResponseStatus::Error);
    return;
  }
  auto extension = peer->GetExtension<IUserExtension>();
  if (!extension) {
    message->Respond(AuthMsg::PeerHasNotBeenAuthenticated, ResponseStatus::Failed);
    return;
  }
  PeerAccountInfoPacket packet;
  packet.PeerId = peerId;
  packet.Username = extension->Username();
  // Without account data the properties stay empty and the name is still sent.
  if (extension->AccountData()) packet.Properties = extension->AccountData()->GetProperties();
  message->Respond(packet, ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::AuthModule)
