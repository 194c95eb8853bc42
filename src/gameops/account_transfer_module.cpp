/*
 * Moves a player's account from one master server to another and serves both ends of that move. On
 * the source, client requests take a transfer record from Initiated through Creating to Done,
 * while the blocking link calls run on one worker thread and post their results back to the main
 * thread. On the target, link requests create, confirm or cancel an account, guided by a stored
 * note for each transfer id. Because both sides keep these states in the database, a transfer cut
 * short is found again by RetryCancellations and then undone or confirmed.
 */
#include "gameops/account_transfer_module.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>

#include "engine/core/debug.h"
#include "engine/core/main_thread.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/store_collections.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/base64.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/net/serialization_extensions.h"
#include "playerdata/binary_form.h"

namespace Korvane::GameOps {
namespace {

namespace ms = Vessik::MasterServer;
namespace DocDb = Vessik::MasterServer::DocDb;
using nlohmann::json;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;

// The states of the source's record. A record goes from Initiated to Creating to Done, and falls
// back from Creating to Initiated when the target made nothing or has undone its work. The strings
// are stored in the database, so changing one would leave existing records unrecognised.
constexpr const char* kTransferInitiated = "Initiated";
constexpr const char* kTransferCreating = "Creating";
constexpr const char* kTransferDone = "Done";
// The states of a transfer's note on the target: its account being made, made, confirmed by
// the source (after which no cancellation undoes it), and cancelled (a tombstone: an 11004
// of that id makes nothing afterwards).
constexpr const char* kNoteMaking = "Making";
constexpr const char* kNoteMade = "Made";
constexpr const char* kNoteConfirmed = "Confirmed";
constexpr const char* kNoteCancelled = "Cancelled";
// Under a key no user name has, so it waits for no user's work; the notes' changes are
// taken one at a time there.
constexpr const char* kTransfersStrand = "\n transfers";
// What one credential value or the transfer's dictionary may hold.
constexpr std::size_t kTransferValueBytes = 4096;
// Both ends apply these limits: the source to the client's decrypted dictionary, the target to the
// credentials object in the link request.
constexpr std::size_t kTransferEntries = 16;

Reply TransferRefused(ResponseStatus status, std::string_view code) { return Reply::Refused(status, code); }

std::vector<std::uint8_t> TransferDictBytes(const StringMap& map) { return Vessik::Networking::SerializationExtensions::ToBytes(map); }

// The dictionary a client gets for a finished transfer, both right after it completes and on each
// later check. A field the record lacks becomes empty text, or 0 for the date, rather than an
// exception.
StringMap TransferRecordDict(const json& record) {
  return {{"sourceregion", record.value("SourceRegion", "")},
          {"targetregion", record.value("TargetRegion", "")},
          {"newusername", record.value("NewUsername", "")},
          {"transferdate", std::to_string(record.value("TransferDate", std::int64_t{0}))}};
}

// Sixteen random bytes written as 32 lowercase hex digits, high nibble first, so 0x3F gives "3f".
// That stays within the 64 characters the target accepts for an id. It throws when the random
// generator fails, so no predictable id is used.
std::string NewTransferId() {
  std::uint8_t bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random transfer id");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const std::uint8_t byte : bytes) {
    id += kHex[byte >> 4];
    id += kHex[byte & 15];
  }
  return id;
}

// An unset expected key matches no request, so a master without a key refuses them all. The
// lengths are compared first because CRYPTO_memcmp reads the same number of bytes from both
// buffers, and its running time does not depend on where they differ.
bool HasTransferKey(const std::string& expected, const json& body) {
  const auto found = body.find("key");
  if (found == body.end() || !found->is_string() || expected.empty()) return false;
  const std::string& given = found->get_ref<const std::string&>();
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// The credentials of each sign-in method that the new account is made with.
const std::vector<std::string>* TransferCredentialKeys(const std::string& method) {
  // Static, so the pointers handed out stay valid after the return. The lists also serve as a
  // filter: the source copies just these keys from what the client sent. A null result means the
  // method cannot be used for a transfer, and both ends then reject the request.
  static const std::vector<std::string> normal = {"loginid", "password", "email"};
  static const std::vector<std::string> google = {"idtoken"};
  static const std::vector<std::string> gameService = {"playerId", "publicKeyUrl", "timestamp", "signature", "salt"};
  static const std::vector<std::string> facebook = {"inputtoken"};
  if (method == "0") return &normal;
  if (method == "1") return &google;
  if (method == "4") return &gameService;
  if (method == "5") return &facebook;
  return nullptr;
}

// The error body of a link answer. SendCreate reads the same "error" field on the source to tell a
// refused name from other failures.
json LinkRefusal(std::string_view code) { return json{{"error", std::string(code)}}; }

// Notes written before the states were kept say only whether the account was made.
std::string NoteState(const json& note) {
  // The stored state wins when there is one. An older note with Made set to true reads as Made,
  // and one with false or no such field reads as Making, which a cancellation treats as half made
  // and undoes.
  if (const auto state = note.find("State"); state != note.end() && state->is_string()) return state->get<std::string>();
  return note.value("Made", false) ? kNoteMade : kNoteMaking;
}

// The refusals a player can solve by choosing another name. On one of these the source returns the
// record to Initiated without a cancellation, so a code belongs here only if the target made
// nothing when it sent it.
bool IsTransferNameRefusal(const std::string& code) {
  return code == ::SystemMsg::InvalidUsername || code == ::SystemMsg::InvalidUsernanmeLength ||
         code == ::SystemMsg::UsernameIsAlreadyRegistered || code == ::SystemMsg::UsernameCannotContainWhitespaces ||
         code == ::SystemMsg::ForbiddenWordUsedInUsername;
}

}  // namespace

// Returns the code of the first rule the name breaks, or nothing when it passes. The source runs
// this before it contacts the target. Whether the name is already taken is not tested here, since
// that is known only to the target.
std::optional<std::string> TransferNameRefusal(const std::string& username, int minChars, int maxChars,
                                               const std::vector<std::string>& forbiddenNames,
                                               const std::vector<std::string>& forbiddenWords) {
  const auto length = static_cast<int>(ms::NameLength(username));
  if (length < minChars || length > maxChars) return std::string(::SystemMsg::InvalidUsernanmeLength);
  // Covers the space and the ASCII control characters 9 to 13, tab through carriage return. Tested
  // before the printable check, so that a tab is reported as whitespace and not as an invalid
  // name.
  if (std::any_of(username.begin(), username.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }))
    return std::string(::SystemMsg::UsernameCannotContainWhitespaces);
  if (!ms::IsPrintableName(username)) return std::string(::SystemMsg::InvalidUsername);
  // Forbidden names and words go through the same UsernameKey as the name itself, so both sides of
  // each comparison have the same form.
  const std::string key = ms::UsernameKey(username);
  for (const auto& name : forbiddenNames)
    if (ms::UsernameKey(name) == key) return std::string(::SystemMsg::InvalidUsername);
  // A forbidden name must equal the whole key, while a forbidden word matches anywhere inside it:
  // the word "bad" would refuse "notbadatall". An empty word is skipped because find would locate
  // it in every name.
  for (const auto& word : forbiddenWords)
    if (!word.empty() && key.find(ms::UsernameKey(word)) != std::string::npos)
      return std::string(::SystemMsg::ForbiddenWordUsedInUsername);
  return std::nullopt;
}

// A transfer on its way: the client's request waits for the target's answer.
struct AccountTransferOpsModule::Pending {
  // Kept so that the client can be answered long after its handler has returned. Each path that
  // runs to its end in SendCreate's result handler responds through it once.
  Vessik::Networking::IncommingMessagePtr message;
  std::string username;
  // Empty until the work on the player's strand has passed its checks and draws an id. From then
  // on it ties together the source's record, the target's note and the entry in inFlight_.
  std::string transferId;
  std::string newUsername;
  StringMap credentials;
  // The player's record and progress as they stood when the transfer entered Creating. The target
  // receives this copy, not a later state.
  std::vector<std::uint8_t> record;
  json progress;
};

// self_ is a shared cell that holds this pointer. Callbacks that may outlive the module keep a
// weak reference to the cell and test twice: that the cell still exists, and that OnDestroy has
// not set the pointer inside it to null.
AccountTransferOpsModule::AccountTransferOpsModule()
    : self_(std::make_shared<AccountTransferOpsModule*>(this)) {
  worker_ = std::thread(engine::MainThread::Bind([this] { WorkerLoop(); }));
}

// Repeats the shutdown for a module whose OnDestroy did not run, since destroying a thread that is
// still joinable ends the process. After OnDestroy the thread is no longer joinable, and this does
// nothing more.
AccountTransferOpsModule::~AccountTransferOpsModule() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AccountTransferOpsModule::OnDestroy() {
  // The server stops first, so that requests cease before the cell is cleared. Callbacks already
  // posted to the main thread then find a null pointer and leave the module alone.
  if (server_) server_->Stop();
  *self_ = nullptr;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined with the lock released, because WorkerLoop must take it to see stopping_. The join can
  // last as long as the link call that is running, since a job is not interrupted.
  if (worker_.joinable()) worker_.join();
  GameOpsFamily::OnDestroy();
}

// Queues a job for the single worker thread, which runs jobs one at a time in the order they came.
// Link calls block, so they go here instead of holding up the main thread. After shutdown has
// begun a job is dropped without notice.
void AccountTransferOpsModule::OnWorker(std::function<void()> job) {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void AccountTransferOpsModule::WorkerLoop() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock guard(lock_);
      // The condition is tested under the lock before each sleep, so a job queued or a stop
      // requested before the wait began is not missed, and a spurious wake-up goes back to sleep.
      wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping wins over jobs still queued. A cancellation or confirmation lost this way leaves
      // its record in the database as it was, and the next start picks it up through
      // RetryCancellations.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs outside the lock, so OnWorker can queue more meanwhile. An exception that left
    // the thread function would end the whole process, so it is logged and the loop goes on.
    try {
      job();
    } catch (const std::exception& error) {
      engine::Debug::LogError(std::string("korvane: a transfer job failed: ") + error.what());
    }
  }
}

// Sets up one role or both: a listening port makes this master a target, and Offered() makes it a
// source. The client handlers are registered in either case and answer with a refusal when
// transfers are not offered.
void AccountTransferOpsModule::Register(GameOpsModule& core) {
  settings_ = core.Settings.transfer;
  auth_ = Server()->GetModule<ms::AuthModule>();
  const TransferLinkFiles files{settings_.certificateFile, settings_.privateKeyFile, settings_.caFile,
                                settings_.timeoutSeconds};
  // One record per player on the source and one note per transfer id on the target. The indexes
  // hold this even if two writers try to insert at once.
  core.Store().Database().GetCollection(kTransfers).CreateUniqueIndex("UsernameKey");
  core.Store().Database().GetCollection(kTransfersIn).CreateUniqueIndex("TransferId");

  if (settings_.listenPort != 0) {
    server_ = std::make_unique<TransferLinkServer>(
        std::make_shared<TransferTls>(files, true),
        [weak = std::weak_ptr<AccountTransferOpsModule*>(self_)](std::int16_t opCode, json body,
                                                                 TransferLinkServer::Answer answer) {
          // To the main thread, where the module and the accounts module live.
          engine::MainThread::Post([weak, opCode, body = std::move(body), answer]() mutable {
            // The cell is tested on the main thread, not where the request arrived, because the
            // module may be destroyed while the call waits in the queue. The other master still
            // gets an answer then.
            const auto self = weak.lock();
            if (!self || !*self) return answer({ResponseStatus::Error, LinkRefusal(GameOpsMsg::InternalServerError)});
            (*self)->OnLinkRequest(opCode, std::move(body), std::move(answer));
          });
        });
    std::string error;
    // A port that cannot be opened stops the registration with an exception, so a master set up as
    // a target does not run on without taking transfers.
    if (!server_->Start(settings_.listenAddress, settings_.listenPort, error))
      throw std::runtime_error(error);
    engine::Debug::Log("korvane: taking account transfers on port " + std::to_string(settings_.listenPort));
  }
  if (settings_.Offered()) {
    clientTls_ = std::make_shared<TransferTls>(files, false);
    // The link is tried once at start-up, so a deployment learns at once whether its
    // certificates and key work.
    OnWorker([this, tls = clientTls_, target = settings_.targetMaster,
              body = json{{"key", settings_.key}, {"region", settings_.sourceRegion}}] {
      std::string error;
      const auto answer = SendOverTransferLink(*tls, target, KorvaneOpCode::TargetInitiateAccountTransfer, body, error);
      if (answer && answer->status == ResponseStatus::Success) {
        // The outcome is logged and changes nothing else: transfers stay offered even when this
        // first try fails, since the target may simply start later.
        engine::Debug::Log("korvane: the transfer link to " + target + " works");
      } else {
        engine::Debug::LogWarning("korvane: the transfer link to " + target + " fails: " +
                                  (answer ? std::string("refused") : error));
      }
    });
    // Settles what an earlier run left open. inFlight_ is still empty at this point, so each
    // record found in Creating is cancelled.
    RetryCancellations();
    StartCoroutine(WatchCancellations());
  }

  // Read once and captured by value, so the handlers below keep the answer they were registered
  // with.
  const bool offered = settings_.Offered();
  const auto collection = [&core] { return core.Store().Database().GetCollection(kTransfers); };

  // A transfer half made when the master went down holds the account until it is cancelled.
  if (offered) {
    // The hold set by SetTransferred is renewed from the stored record at each sign-in. Without
    // this step a player could sign in after a restart and go on playing an account whose copy the
    // target may already have.
    core.AddSignInStep([collection](GameOpsModule& module, const std::string& username, const StoredPlayer&) {
      const auto record = collection().FindOne({{"UsernameKey", ms::UsernameKey(username)}});
      if (record && record->value("State", "") == kTransferCreating) module.SetTransferred(username, true);
      return std::vector<GameOpsModule::Push>{};
    });
  }

  core.HandleRead(KorvaneOpCode::SourceGetAccountTransferInfo, Sender::Self,
                  [this, offered](Call& call) {
                    return GameOpsModule::WithEmptyBody(call, [this, offered](const Call&) {
                      if (!offered) return Reply{ResponseStatus::Failed, {}, {}, {}, false};
                      return Reply::Ok(TransferDictBytes({{"sourceregion", settings_.sourceRegion},
                                                  {"targetregion", settings_.targetRegion},
                                                  {"diamondcompensation", std::to_string(settings_.diamondCompensation)}}));
                    });
                  });

  core.HandleRead(KorvaneOpCode::SourceCheckIfAccountTransferred, Sender::Self, [offered](Call& call) {
    return GameOpsModule::WithEmptyBody(call, [offered](const Call& call) {
      if (!offered) return TransferRefused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      const auto record =
          call.Store().Database().GetCollection(kTransfers).FindOne({{"UsernameKey", ms::UsernameKey(call.username)}});
      // A transfer in Initiated or Creating reads as not transferred here; the client gets a
      // record only once the move is Done.
      if (!record || record->value("State", "") != kTransferDone) return Reply{ResponseStatus::NotHandled, {}, {}, {}, false};
      return Reply::Ok(TransferDictBytes(TransferRecordDict(*record)));
    });
  });

  core.Handle(KorvaneOpCode::SourceInitiateAccountTransfer, Sender::Self, [offered](Call& call) {
    return GameOpsModule::WithEmptyBody(call, [offered](const Call& call) {
      if (!offered) return TransferRefused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
      const auto transfers = call.Store().Database().GetCollection(kTransfers);
      const std::string key = ms::UsernameKey(call.username);
      const auto record = transfers.FindOne({{"UsernameKey", key}});
      // No record gives an empty state, which passes both tests below and leads to a new record. A
      // record already in Initiated is left as it is and answered with Ok, so the client may
      // repeat this request.
      const std::string state = record ? record->value("State", "") : "";
      if (state == kTransferDone) return TransferRefused(ResponseStatus::NotHandled, GameOpsMsg::AccountIsTransferred);
      if (state == kTransferCreating) return TransferRefused(ResponseStatus::Failed, GameOpsMsg::PleaseTryAgainLater);
      // The last argument lets the call insert the record when the filter finds none. The unique
      // index on UsernameKey keeps it at one per player.
      if (!record)
        transfers.FindAndModify({{"UsernameKey", key}},
                                DocDb::Update{.set = {{"Username", call.username}, {"State", kTransferInitiated}}}, true);
      return Reply::Ok();
    });
  });

  // Runs in two parts. The outer function decrypts and checks the message on the main thread and
  // collects it in a Pending; the work it returns then runs on the player's strand, checks the
  // stored state and moves it to Creating. An empty result stands for a message that is malformed.
  core.Handle(KorvaneOpCode::SourceCreateTransferredAccount, Sender::Self,
              [this, offered, &core](Call& call) -> std::optional<Work> {
                // Credentials travel only under the connection's secret.
                const auto peer = call.message->Peer();
                const auto security = peer ? peer->GetExtension<ms::PeerSecurityExtension>() : nullptr;
                // Stays empty when the peer is gone or holds no kept key, and the request is then
                // refused before any of its content is read.
                std::optional<std::vector<std::uint8_t>> plain;
                if (security && security->KeptPayloadKey)
                  plain = ms::HrxSecurity::DecryptAES(call.message->AsBytes(), *security->KeptPayloadKey);
                if (!plain)
                  return [](const Call&) { return TransferRefused(ResponseStatus::Unauthorized, ::SystemMsg::InsecureRequest); };
                StringMap data;
                try {
                  // Throws on bytes that do not form a dictionary. That is a fault of the message,
                  // so it ends like the other malformed requests below.
                  Vessik::Networking::SerializationExtensions::FromBytes(data, *plain);
                } catch (const std::exception&) {
                  return std::nullopt;
                }
                if (data.size() > kTransferEntries) return std::nullopt;
                for (const auto& [name, value] : data)
                  if (name.size() > 64 || value.size() > kTransferValueBytes) return std::nullopt;
                const auto method = data.find("signinmethod");
                const auto username = data.find("username");
                const std::vector<std::string>* keys = method == data.end() ? nullptr : TransferCredentialKeys(method->second);
                if (!keys || username == data.end()) return std::nullopt;
                auto pending = std::make_shared<Pending>();
                pending->credentials["signinmethod"] = method->second;
                // Copies only the keys that belong to the method, and each of them is required.
                // For method "1" the target gets signinmethod and idtoken; whatever else the
                // client put in the dictionary stays here.
                for (const std::string& key : *keys) {
                  const auto found = data.find(key);
                  if (found == data.end()) return std::nullopt;
                  pending->credentials[key] = found->second;
                }
                pending->newUsername = username->second;
                pending->message = call.message;
                // Read here, on the main thread: the work below runs on the player's strand,
                // where no handle of the world may be resolved.
                auto config = std::make_shared<const ms::AuthModuleConfig>(auth_.Get() ? auth_.Get()->Config
                                                                                         : ms::AuthModuleConfig{});
                return [this, offered, &core, pending, config = std::move(config)](const Call& call) {
                  if (!offered) return TransferRefused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
                  // Tested against this master's rules first, so that a name that breaks them
                  // costs no link call and leaves the record in Initiated. The target checks again
                  // under its own rules.
                  if (auto refusal = TransferNameRefusal(pending->newUsername, config->UsernameMinChars,
                                                         config->UsernameMaxChars, config->ForbiddenUsernames,
                                                         config->ForbiddenWordsInUsernames))
                    return TransferRefused(ResponseStatus::Failed, *refusal);
                  const auto transfers = call.Store().Database().GetCollection(kTransfers);
                  const std::string key = ms::UsernameKey(call.username);
                  const auto record = transfers.FindOne({{"UsernameKey", key}});
                  // Only Initiated may go on. A second request while the first is in Creating is
                  // refused here, so at most one transfer id is active for a player.
                  if (!record || record->value("State", "") != kTransferInitiated)
                    return TransferRefused(ResponseStatus::Failed, GameOpsMsg::InvalidOperation);
                  const auto stored = call.Store().Find(call.username);
                  if (!stored) return TransferRefused(ResponseStatus::Failed, GameOpsMsg::NotAvailable);
                  pending->username = call.username;
                  // Drawn after the checks have passed and before the record is written. Each
                  // attempt has its own id, so a late answer or cancellation of an earlier attempt
                  // does not match the record of a newer one.
                  pending->transferId = NewTransferId();
                  pending->record = stored->record.Serialize();
                  pending->progress = call.Store().Progress(call.username).ToJson();
                  // State and TransferId go into one update. If the master stops right after it,
                  // the record in Creating names the id that has to be cancelled at the target.
                  transfers.FindAndModify({{"UsernameKey", key}},
                                          DocDb::Update{.set = {{"State", kTransferCreating},
                                                                {"TransferId", pending->transferId},
                                                                {"NewUsername", pending->newUsername}}});
                  Reply reply = Reply::Ok();
                  // The client gets no answer from this reply. SendCreate responds through the
                  // kept message once the target's result is known.
                  reply.deferred = true;
                  // Once `Creating` is durable: the account is held, and the target is asked.
                  reply.then = [this, &core, pending] {
                    core.SetTransferred(pending->username, true);
                    SendCreate(pending);
                  };
                  return reply;
                };
              });
}

// Sends the account to the target and brings the result back to the main thread. There are three
// endings: success marks the account as moved, a refused name reopens the choice of a name, and
// anything else leads to GiveBack or Cancel. The binary player record travels as Base64 because
// the body is JSON.
void AccountTransferOpsModule::SendCreate(std::shared_ptr<Pending> pending) {
  json body{{"key", settings_.key},
            {"transferId", pending->transferId},
            {"sourceRegion", settings_.sourceRegion},
            {"username", pending->newUsername},
            {"credentials", pending->credentials},
            {"player", ms::Base64Encode(pending->record)},
            {"progress", pending->progress},
            {"compensation", settings_.diamondCompensation}};
  // Entered before the job is queued, so that a RetryCancellations running meanwhile does not
  // cancel a transfer that is still being made.
  inFlight_.insert(pending->transferId);
  OnWorker([this, pending, body = std::move(body), tls = clientTls_, target = settings_.targetMaster,
            weak = std::weak_ptr<AccountTransferOpsModule*>(self_)] {
    std::string error;
    // Tells a request that never went out from one whose answer was lost. Only in the first case
    // is it certain that the target did nothing.
    bool left = false;
    auto answer = SendOverTransferLink(*tls, target, KorvaneOpCode::TargetCreateTransferredAccount, body, error, &left);
    engine::MainThread::Post([this, weak, pending, answer = std::move(answer), error, left] {
      const auto self = weak.lock();
      // With the module gone the result is dropped and the record stays in Creating. The next
      // start cancels that transfer, even if the target had made the account.
      if (!self || !*self) return;
      GameOpsModule& core = Core();
      // Empty when there is no answer or its error is not text, so a malformed body falls through
      // to the general failure below and is not taken for a refused name.
      const std::string code =
          answer && answer->body.contains("error") && answer->body["error"].is_string() ? answer->body["error"].get<std::string>() : "";
      if (answer && answer->status == ResponseStatus::Success) {
        const std::int64_t date = TicksOf(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
        core.RunForUser(pending->username, [this, &core, pending, date](GameOpsModule::Outcome& outcome) {
          auto& database = core.Store().Database();
          const std::string key = ms::UsernameKey(pending->username);
          // The player's mark and the record's change to Done are made in the same piece of work
          // on the player's strand, and Finally reports on both together. Confirmed starts as
          // false, so a run that ends before the target confirms leaves a record that
          // RetryCancellations will find.
          database.GetCollection(Collections::kPlayers)
              .FindAndModify({{"UsernameKey", key}}, DocDb::Update{.set = {{"Transferred", true}}, .inc = {{"Version", 1}}});
          const auto record = database.GetCollection(kTransfers).FindAndModify(
              {{"UsernameKey", key}}, DocDb::Update{.set = {{"State", kTransferDone},
                                                            {"Confirmed", false},
                                                            {"SourceRegion", settings_.sourceRegion},
                                                            {"TargetRegion", settings_.targetRegion},
                                                            {"TransferDate", date}}});
          outcome.Finally([this, pending, record, weak = std::weak_ptr<AccountTransferOpsModule*>(self_)](bool durable) {
            const auto self = weak.lock();
            if (self && *self) inFlight_.erase(pending->transferId);
            if (durable && record) {
              pending->message->Respond(TransferDictBytes(TransferRecordDict(*record)), ResponseStatus::Success);
              // The account is this side's no longer: the target keeps it for good.
              if (self && *self) Confirm(pending->username, pending->transferId);
              return;
            }
            // The mark is lost: the account stays here, and what the target made goes.
            pending->message->Respond(GameOpsMsg::InternalServerError, ResponseStatus::Error);
            if (self && *self) Cancel(pending->username, pending->transferId);
          });
        });
        return;
      }
      // The status is checked together with the code: a name code under any other status does not
      // prove that the target made nothing, and takes the cancelling path.
      if (answer && answer->status == ResponseStatus::Failed && IsTransferNameRefusal(code)) {
        // The target made nothing: the player picks another name.
        core.RunForUser(pending->username, [this, &core, pending, code](GameOpsModule::Outcome& outcome) {
          // Back to Initiated and without the id, so the client can send its create request again
          // at once, with no new initiation. The next attempt draws a new id.
          core.Store().Database().GetCollection(kTransfers).FindAndModify(
              {{"UsernameKey", ms::UsernameKey(pending->username)}, {"TransferId", pending->transferId}},
              DocDb::Update{.set = {{"State", kTransferInitiated}}, .unset = {"TransferId"}});
          outcome.Finally([this, &core, pending, code, weak = std::weak_ptr<AccountTransferOpsModule*>(self_)](bool durable) {
            const auto self = weak.lock();
            if (self && *self) inFlight_.erase(pending->transferId);
            // The hold is lifted only when the change is stored. Otherwise the record may still
            // say Creating, and the account stays held.
            if (durable) core.SetTransferred(pending->username, false);
            pending->message->Respond(durable ? code : std::string(GameOpsMsg::InternalServerError),
                                      durable ? ResponseStatus::Failed : ResponseStatus::Error);
          });
        });
        return;
      }
      core.Logger().Warn("an account transfer was not made: " +
                         (answer ? std::string("the target refused it") : error));
      // The client hears of the failure at once and does not wait for the cancellation. Its
      // account remains held until GiveBack has run.
      pending->message->Respond(GameOpsMsg::InternalServerError, ResponseStatus::Error);
      inFlight_.erase(pending->transferId);
      if (!answer && !left) {
        // Nothing of the request reached the target, so nothing there needs undoing.
        GiveBack(pending->username, pending->transferId);
        return;
      }
      // Whatever the target may have made goes before the account is given back.
      Cancel(pending->username, pending->transferId);
    });
  });
}

// Returns a held account to its player. To be called only when the target has nothing of this
// transfer: either the request never left, or the target has answered the cancellation with
// success.
void AccountTransferOpsModule::GiveBack(const std::string& username, const std::string& transferId) {
  GameOpsModule& core = Core();
  core.RunForUser(username, [&core, username, transferId](GameOpsModule::Outcome& outcome) {
    // The filter names the id and the state, so a cancellation that arrives twice, or after a
    // newer attempt has begun, matches nothing. The hold is then left alone, because back is
    // false.
    const auto back = core.Store().Database().GetCollection(kTransfers).FindAndModify(
        {{"UsernameKey", ms::UsernameKey(username)}, {"TransferId", transferId}, {"State", kTransferCreating}},
        DocDb::Update{.set = {{"State", kTransferInitiated}}, .unset = {"TransferId"}});
    outcome.Then([&core, username, back = back.has_value()] {
      if (back) core.SetTransferred(username, false);
    });
  });
}

// Asks the target to undo a transfer and gives the account back once it reports success. Repeating
// it does no harm: if the target's answer was lost, the second request finds the tombstone there
// and succeeds again.
void AccountTransferOpsModule::Cancel(const std::string& username, const std::string& transferId) {
  OnWorker([this, username, transferId, tls = clientTls_, target = settings_.targetMaster, key = settings_.key,
            weak = std::weak_ptr<AccountTransferOpsModule*>(self_)] {
    std::string error;
    const auto answer = SendOverTransferLink(*tls, target, KorvaneOpCode::TargetCancelAccountTransfer,
                                             json{{"key", key}, {"transferId", transferId}}, error);
    // The account stays held on any other outcome, since a player who got it back while the target
    // still had its copy would own it twice. retryDue_ is atomic because it is set on the worker
    // and read by WatchCancellations.
    if (!answer || answer->status != ResponseStatus::Success) {
      retryDue_.store(true);  // tried again soon
      return;
    }
    engine::MainThread::Post([this, weak, username, transferId] {
      const auto self = weak.lock();
      if (self && *self) GiveBack(username, transferId);
    });
  });
}

// Tells the target that the source has given the account up, after which the target refuses to
// cancel it. It uses the same op code as the creation, with a "confirm" field in place of the
// account's data.
void AccountTransferOpsModule::Confirm(const std::string& username, const std::string& transferId) {
  OnWorker([this, username, transferId, tls = clientTls_, target = settings_.targetMaster, key = settings_.key,
            weak = std::weak_ptr<AccountTransferOpsModule*>(self_)] {
    std::string error;
    const auto answer = SendOverTransferLink(*tls, target, KorvaneOpCode::TargetCreateTransferredAccount,
                                             json{{"key", key}, {"transferId", transferId}, {"confirm", true}}, error);
    // Three outcomes: success is recorded as Confirmed, no answer or an Error is tried again, and
    // any other status is recorded as ConfirmationRefused. Both recorded flags keep
    // RetryCancellations from picking the record up again.
    const bool confirmed = answer && answer->status == ResponseStatus::Success;
    // Asked again when the link or the target's store failed; any other answer is final.
    if (!confirmed && (!answer || answer->status == ResponseStatus::Error)) {
      retryDue_.store(true);
      return;
    }
    engine::MainThread::Post([this, weak, username, transferId, confirmed] {
      const auto self = weak.lock();
      if (!self || !*self) return;
      GameOpsModule& core = Core();
      // A target that holds no account of it, or does not know the confirmation, says so for
      // good: asking again would not help.
      if (!confirmed) core.Logger().Error("the target master does not confirm a finished transfer");
      core.RunForUser(username, [&core, username, transferId, confirmed] {
        core.Store().Database().GetCollection(kTransfers).FindAndModify(
            {{"UsernameKey", ms::UsernameKey(username)}, {"TransferId", transferId}, {"State", kTransferDone}},
            DocDb::Update{.set = {{confirmed ? "Confirmed" : "ConfirmationRefused", true}}});
      });
    });
  });
}

// Reads the records of unfinished transfers on the transfers strand, then starts the link calls
// from the main thread. It runs once at start-up and again whenever a failed Cancel or Confirm has
// set retryDue_.
void AccountTransferOpsModule::RetryCancellations() {
  GameOpsModule& core = Core();
  core.RunForUser(kTransfersStrand, [this, &core, weak = std::weak_ptr<AccountTransferOpsModule*>(self_)] {
    const auto transfers = core.Store().Database().GetCollection(kTransfers);
    std::vector<std::pair<std::string, std::string>> open, unconfirmed;
    for (const auto& record : transfers.Find({{"State", kTransferCreating}}))
      open.emplace_back(record.value("Username", ""), record.value("TransferId", ""));
    // Done before the target was told (records of before the confirmation step included).
    for (const auto& record : transfers.Find({{"State", kTransferDone}}))
      if (!record.value("Confirmed", false) && !record.value("ConfirmationRefused", false) &&
          record.contains("TransferId"))
        unconfirmed.emplace_back(record.value("Username", ""), record.value("TransferId", ""));
    if (open.empty() && unconfirmed.empty()) return;
    engine::MainThread::Post([this, weak, open, unconfirmed] {
      const auto self = weak.lock();
      if (!self || !*self) return;
      // Records still in flight also read as Creating, because their answer has not come yet.
      // Cancelling one of them would undo an account that is just being made.
      for (const auto& [username, transferId] : open)
        if (!inFlight_.contains(transferId)) Cancel(username, transferId);
      for (const auto& [username, transferId] : unconfirmed) Confirm(username, transferId);
    });
  });
}

engine::Routine AccountTransferOpsModule::WatchCancellations() {
  while (true) {
    co_await engine::WaitForSecondsRealtime(RetryIntervalSeconds);
    // The flag is cleared before the scan starts. A failure that is reported while the scan runs
    // sets it again and leads to another round, where clearing it afterwards would lose that
    // report.
    if (retryDue_.exchange(false)) RetryCancellations();
  }
}

// ---- the target's side ----------------------------------------------------------------------

void AccountTransferOpsModule::OnLinkRequest(std::int16_t opCode, json body, TransferLinkServer::Answer answer) {
  // Tested before any other field is looked at, for every op code, so a caller without the key
  // learns nothing about which transfers exist.
  if (!HasTransferKey(settings_.key, body)) {
    Core().Logger().Warn("a transfer request without the transfer key was refused");
    return answer({ResponseStatus::Unauthorized, LinkRefusal(GameOpsMsg::NotPermitted)});
  }
  // Yields an id of 1 to 64 characters. It reads body by reference, so it must not be called once
  // body has been moved into CreateHere.
  const auto transferId = [&body]() -> std::optional<std::string> {
    const auto id = body.find("transferId");
    if (id == body.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
        id->get_ref<const std::string&>().size() > 64)
      return std::nullopt;
    return id->get<std::string>();
  };
  switch (opCode) {
    case KorvaneOpCode::TargetInitiateAccountTransfer:
      // Proves that the link and the key work, which is what the source's check at start-up asks.
      // It stores nothing.
      return answer({ResponseStatus::Success, json{{"region", settings_.sourceRegion}}});
    case KorvaneOpCode::TargetCreateTransferredAccount: {
      // The source's confirmation that it gave the account up travels as a second 11004.
      const auto confirm = body.find("confirm");
      if (confirm == body.end()) return CreateHere(std::move(body), std::move(answer));
      // The mere presence of "confirm" rules out a creation. A value of false or of another type
      // is answered as Invalid, so a garbled confirmation does not make an account.
      const auto id = transferId();
      if (!id || !confirm->is_boolean() || !confirm->get<bool>())
        return answer({ResponseStatus::Invalid, LinkRefusal(GameOpsMsg::InvalidMessage)});
      return ConfirmHere(*id, std::move(answer));
    }
    case KorvaneOpCode::TargetCancelAccountTransfer: {
      const auto id = transferId();
      if (!id) return answer({ResponseStatus::Invalid, LinkRefusal(GameOpsMsg::InvalidMessage)});
      return CancelHere(*id, std::move(answer));
    }
    default:
      return answer({ResponseStatus::Invalid, LinkRefusal(GameOpsMsg::InvalidMessage)});
  }
}

// Makes the account on the target in three steps, each begun after the one before is stored: the
// note on the transfers strand, the sign-in account through the accounts module, and the player
// record on the new user's strand. The note's state links them, and a cancellation may change it
// between any two steps.
void AccountTransferOpsModule::CreateHere(json body, TransferLinkServer::Answer answer) {
  const auto text = [&body](const char* name) -> std::optional<std::string> {
    const auto found = body.find(name);
    if (found == body.end() || !found->is_string() || found->get_ref<const std::string&>().size() > 2 * kMaxFrameBytes)
      return std::nullopt;
    return found->get<std::string>();
  };
  const auto transferId = text("transferId");
  const auto username = text("username");
  const auto player = text("player");
  const auto credentials = body.find("credentials");
  const auto compensation = body.find("compensation");
  std::optional<std::vector<std::uint8_t>> recordBytes = player ? ms::Base64Decode(*player) : std::nullopt;
  PlayerData record;
  StringMap account;
  // A source that sends no progress hands over the record alone.
  const auto progressForm = body.find("progress");
  const std::optional<PlayerProgress> progress =
      progressForm == body.end() ? std::optional<PlayerProgress>(PlayerProgress{}) : PlayerProgress::FromJson(*progressForm);
  // The order matters: each test relies on the ones before it. The id is present before its length
  // is read, and compensation is a number before its range is tested. The upper bound of INT32_MAX
  // also makes the later conversion to 32 bits exact.
  bool readable = transferId && !transferId->empty() && transferId->size() <= 64 && username && recordBytes &&
                  record.Deserialize(*recordBytes) && credentials != body.end() && credentials->is_object() &&
                  credentials->size() <= kTransferEntries && compensation != body.end() &&
                  compensation->is_number_integer() && compensation->get<std::int64_t>() >= 0 &&
                  compensation->get<std::int64_t>() <= INT32_MAX && progress;
  if (readable) {
    for (const auto& [name, value] : credentials->items()) {
      if (!value.is_string() || value.get_ref<const std::string&>().size() > kTransferValueBytes) readable = false;
      else account[name] = value.get<std::string>();
    }
  }
  const auto method = account.find("signinmethod");
  if (!readable || method == account.end() || !TransferCredentialKeys(method->second))
    return answer({ResponseStatus::Invalid, LinkRefusal(GameOpsMsg::InvalidMessage)});
  // Set after the credentials were copied, so a "username" among them cannot replace the name that
  // the note and the player record use.
  account["username"] = *username;
  const auto diamonds = static_cast<std::uint32_t>(compensation->get<std::int64_t>());
  GameOpsModule& core = Core();
  const std::int64_t date = TicksOf(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  const json made{{"newusername", *username}, {"transferdate", date}};
  const auto weak = std::weak_ptr<AccountTransferOpsModule*>(self_);
  const auto failed = [answer] { answer({ResponseStatus::Error, LinkRefusal(GameOpsMsg::InternalServerError)}); };

  // 1. The transfer's note first, so that an 11005 finds whatever the steps below made; on the
  // strand the cancellations take, so that a cancellation that came first is seen.
  making_.insert(*transferId);
  // The id was entered in making_ on the main thread before this work was queued. A cancellation
  // that arrives from now on sees it there and can leave the undoing to this run.
  core.RunForUser(kTransfersStrand, [this, &core, weak, transferId = *transferId, username = *username, account,
                                     record, progress = *progress, diamonds, made, date, answer,
                                     failed](GameOpsModule::Outcome& outcome) mutable {
    const auto notes = core.Store().Database().GetCollection(kTransfersIn);
    if (const auto earlier = notes.FindOne({{"TransferId", transferId}})) {
      // The same transfer again (the source asking once more): what was made stands, under the
      // name it was made with; a request naming another, or one cancelled already, makes
      // nothing.
      const std::string state = NoteState(*earlier);
      const std::string madeName = earlier->value("Username", "");
      const bool same = ms::UsernameKey(madeName) == ms::UsernameKey(username);
      const json before{{"newusername", madeName}, {"transferdate", earlier->value("Date", date)}};
      // Success goes out only for an account that is fully made, and carries the original name and
      // date. A note still in Making ends in the last line as an Error, because nobody can say yet
      // whether that account will come to be.
      outcome.Finally([this, weak, transferId, state, same, before, answer, failed](bool durable) {
        if (const auto self = weak.lock(); self && *self) EndMaking(transferId);
        if (!durable) return failed();
        if (!same || state == kNoteCancelled)
          return answer({ResponseStatus::Failed, LinkRefusal(GameOpsMsg::InvalidOperation)});
        if (state == kNoteMade || state == kNoteConfirmed) return answer({ResponseStatus::Success, before});
        failed();
      });
      return;
    }
    // Written before anything else exists. If the run ends after this point, the note still tells
    // a cancellation which user name to clean up.
    notes.Insert(json{{"TransferId", transferId}, {"Username", username}, {"State", kNoteMaking}, {"Date", date}});
    outcome.Finally([this, &core, weak, transferId, username, account, record, progress, diamonds, made, answer,
                     failed](bool durable) mutable {
      const auto self = weak.lock();
      // Resolved here and not in the strand's work above, because world handles may not be
      // resolved on a strand.
      ms::AuthModule* auth = auth_.Get();
      if (!self || !*self || !auth) return failed();
      if (!durable) {
        EndMaking(transferId);
        return failed();
      }
      // 2. The account, checked as a registration is.
      auth->CreateTransferredAccount(account, [this, &core, weak, transferId, username, record, progress, diamonds,
                                               made, answer, failed](bool ok, const std::optional<std::string>& refusal) mutable {
        const auto self = weak.lock();
        if (!self || !*self) return failed();
        if (!ok) {
          std::string code = refusal.value_or(std::string(GameOpsMsg::InternalServerError));
          // The registration's refusal of a name's form reads as the transfer's.
          if (code == ::SystemMsg::InvalidRegistrationRequest) code = std::string(::SystemMsg::InvalidUsername);
          // Goes back to the transfers strand, so the removal takes its turn with cancellations.
          // The filter on Making leaves a tombstone standing, and with the note gone the id is
          // free for another try.
          core.RunForUser(kTransfersStrand, [this, &core, weak, transferId, code, answer](GameOpsModule::Outcome& outcome) {
            // Nothing was made: the note goes, unless a cancellation made it a tombstone.
            core.Store().Database().GetCollection(kTransfersIn).RemoveMany(
                {{"TransferId", transferId}, {"State", kNoteMaking}});
            outcome.Finally([this, weak, transferId, code, answer](bool) {
              if (const auto self = weak.lock(); self && *self) EndMaking(transferId);
              answer({ResponseStatus::Failed, LinkRefusal(code)});
            });
          });
          return;
        }
        // 3. The player record: the source's, under the new name, with the compensation; and the
        // progress beside it. Only while the note still says `Making`: a cancellation that came
        // meanwhile has the account undone instead.
        core.RunForUser(username, [this, &core, weak, transferId, username, record, progress, diamonds, made, answer,
                                   failed](GameOpsModule::Outcome& outcome) mutable {
          // This and the matching update in CancelHere both require Making and run on different
          // strands, so only one of them can succeed. If this one does, the cancellation has to
          // undo a finished account; if the other does, current is false and the account is
          // removed below.
          const bool current = core.Store().Database().GetCollection(kTransfersIn).FindAndModify(
                                   {{"TransferId", transferId}, {"State", kNoteMaking}},
                                   DocDb::Update{.set = {{"State", kNoteMade}}}).has_value();
          if (current) {
            bool created = false;
            core.Store().FindOrCreate(username, core.Defaults(), created, [&](PlayerData& fresh) {
              // Deserialize overwrites the whole record, including the number the source used for
              // this player. The id this master assigned is saved first and put back, and the name
              // is replaced by the new one.
              const std::int32_t userId = fresh.UserId;
              fresh.Deserialize(record.Serialize());
              fresh.UserId = userId;
              fresh.Username = username;
              // Added in 64 bits and then capped, so a large balance does not wrap around to a
              // small one: 4294967290 plus 10 is 4294967300 and is stored as 4294967295.
              const std::uint64_t sum = std::uint64_t{fresh.CurrencyData->Diamond} + diamonds;
              fresh.CurrencyData->Diamond = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
            });
            core.Store().AdoptProgress(username, progress);
          }
          outcome.Finally([this, weak, transferId, username, current, made, answer, failed](bool durable) {
            const auto self = weak.lock();
            if (self && *self) EndMaking(transferId);
            // Both conditions are needed: current says that this run won against a cancellation,
            // durable that its work is stored. When only durable is false the source gets an Error
            // and cancels the transfer.
            if (durable && current) return answer({ResponseStatus::Success, made});
            if (!current && self && *self && auth_.Get()) {
              // Cancelled while the account was being made: the account this request made goes.
              auth_.Get()->Unregister(username, [answer](bool, const std::optional<std::string>&) {
                answer({ResponseStatus::Failed, LinkRefusal(GameOpsMsg::InvalidOperation)});
              });
              return;
            }
            failed();
          });
        });
      });
    });
  });
}

// Erases through the iterator, so each call takes out a single entry, and an id that is not there
// is ignored.
void AccountTransferOpsModule::EndMaking(const std::string& transferId) {
  if (const auto found = making_.find(transferId); found != making_.end()) making_.erase(found);
}

// Moves the note from Made to Confirmed. A note that is already Confirmed succeeds too, so the
// source may ask again after a lost answer. An unknown, cancelled or unfinished transfer is
// refused, which the source records as final.
void AccountTransferOpsModule::ConfirmHere(const std::string& transferId, TransferLinkServer::Answer answer) {
  GameOpsModule& core = Core();
  core.RunForUser(kTransfersStrand, [&core, transferId, answer](GameOpsModule::Outcome& outcome) {
    const auto notes = core.Store().Database().GetCollection(kTransfersIn);
    const auto note = notes.FindOne({{"TransferId", transferId}});
    const std::string state = note ? NoteState(*note) : std::string();
    if (state == kNoteMade)
      notes.FindAndModify({{"TransferId", transferId}}, DocDb::Update{.set = {{"State", kNoteConfirmed}}});
    const bool kept = state == kNoteMade || state == kNoteConfirmed;
    outcome.Finally([answer, kept](bool durable) {
      if (!durable) return answer({ResponseStatus::Error, LinkRefusal(GameOpsMsg::InternalServerError)});
      answer(kept ? TransferLinkAnswer{ResponseStatus::Success, json::object()}
                  : TransferLinkAnswer{ResponseStatus::Failed, LinkRefusal(GameOpsMsg::InvalidOperation)});
    });
  });
}

// Undoes a transfer, whatever stage it has reached. With no note it leaves a tombstone, with a
// creation under way here it hands the undoing over, and a finished or abandoned account is
// removed. Only a confirmed one is refused.
void AccountTransferOpsModule::CancelHere(const std::string& transferId, TransferLinkServer::Answer answer) {
  GameOpsModule& core = Core();
  const auto weak = std::weak_ptr<AccountTransferOpsModule*>(self_);
  const auto failed = [answer] { answer({ResponseStatus::Error, LinkRefusal(GameOpsMsg::InternalServerError)}); };
  // Whether an 11004 of it is being made in this process now: that one undoes its own work.
  const bool makingHere = making_.contains(transferId);
  core.RunForUser(kTransfersStrand, [this, &core, weak, transferId, makingHere, answer,
                                     failed](GameOpsModule::Outcome& outcome) {
    const auto notes = core.Store().Database().GetCollection(kTransfersIn);
    const auto note = notes.FindOne({{"TransferId", transferId}});
    // Links can deliver the cancellation before the creation. CreateHere then finds this
    // tombstone, which has no user name, and refuses.
    if (!note) {
      // Nothing was made under that transfer; a tombstone keeps a late 11004 from making it.
      notes.Insert(json{{"TransferId", transferId}, {"State", kNoteCancelled}});
      outcome.Finally([answer, failed](bool durable) {
        if (!durable) return failed();
        answer({ResponseStatus::Success, json::object()});
      });
      return;
    }
    const std::string state = NoteState(*note);
    // True only if this update itself turned Making into Cancelled. If step 3 of CreateHere got
    // there first, the filter matches nothing, and the account, now complete, is removed by the
    // code further down.
    const bool handedOver = makingHere && state == kNoteMaking &&
                            notes.FindAndModify({{"TransferId", transferId}, {"State", kNoteMaking}},
                                                DocDb::Update{.set = {{"State", kNoteCancelled}}})
                                .has_value();
    if (state == kNoteConfirmed || state == kNoteCancelled || handedOver) {
      // Confirmed: the account is this master's for good, and a cancellation is refused.
      const bool refused = state == kNoteConfirmed;
      if (refused) core.Logger().Warn("a cancellation of a confirmed account transfer was refused");
      outcome.Finally([answer, failed, refused](bool durable) {
        // Success waits until the tombstone is stored, because the source gives the account back
        // to its player on the strength of it.
        if (!durable) return failed();
        answer(refused ? TransferLinkAnswer{ResponseStatus::Failed, LinkRefusal(GameOpsMsg::InvalidOperation)}
                       : TransferLinkAnswer{ResponseStatus::Success, json::object()});
      });
      return;
    }
    // Made, or left half made by a run that ended: undone, and then the tombstone.
    const std::string username = note->value("Username", "");
    engine::MainThread::Post([this, &core, weak, transferId, username, answer, failed] {
      const auto self = weak.lock();
      ms::AuthModule* auth = auth_.Get();
      if (!self || !*self || !auth) return failed();
      // The result is ignored: a half-made transfer may have no sign-in account yet, and the
      // record and progress must go all the same.
      auth->Unregister(username, [&core, transferId, username, answer, failed](bool, const std::optional<std::string>&) {
        // Runs on the new user's strand, behind any work on the player record that was queued
        // there before it, so a record just being written is removed as well.
        core.RunForUser(username, [&core, transferId, username, answer, failed](GameOpsModule::Outcome& outcome) {
          auto& database = core.Store().Database();
          database.GetCollection(Collections::kPlayers).RemoveMany({{"UsernameKey", ms::UsernameKey(username)}});
          core.Store().RemoveProgress(username);
          // The note becomes a tombstone in the same work that removes the player's data. Until
          // then it keeps its old state, so a run that ends halfway leaves the next cancellation
          // to go through these steps again.
          database.GetCollection(kTransfersIn).FindAndModify({{"TransferId", transferId}},
                                                             DocDb::Update{.set = {{"State", kNoteCancelled}}});
          outcome.Finally([answer, failed](bool durable) {
            if (!durable) return failed();
            answer({ResponseStatus::Success, json::object()});
          });
        });
      });
    });
  });
}

}  // namespace Korvane::GameOps

KORVANE_DEFINE_TYPE(Korvane::GameOps::AccountTransferOpsModule)
