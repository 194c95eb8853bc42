#pragma once
// Moving an account from a retiring master (the source) to the master of another region
// (the target).
//
// The client asks the source: 11000 whether transfers are offered (Failed: not here), 11001
// to start (the record `Initiated`; NotHandled once done), 11006 for the record of a done
// transfer (NotHandled until then) and 11003, encrypted under the connection's secret like
// a sign-in, with the new account's credentials and name. The masters settle the rest over
// the transfer link (TLS, a certificate of the transfer authority on each end, and the
// shared transfer key in every request):
//   11002  the source checks the link at start-up; the target answers its region;
//   11004  the target makes the account and its player record (the source's record and
//          the compensation); a refusal of the name passes back to the client;
//   11005  the target undoes what an 11004 of that transfer made, and keeps a tombstone of
//          it so that a late 11004 of that id makes nothing; once confirmed, it is refused;
//   11004 with "confirm": the source has marked the account transferred: the target's
//          account is its own for good. Sent until the target has it.
// A repeated 11004 of an id answers what was made under it (its name), or is refused when
// it names another.
//
// The account lives on exactly one master: the source marks the transfer `Creating` before
// it sends 11004 and refuses the player's other codes from then on; it marks the account
// transferred (`Done`) only once the target has answered that the account is made, and
// when that answer does not come (a link failure, a crash of either master) it sends 11005
// until the target confirms, and only then gives the account back (`Initiated`); at once
// when nothing of the 11004 was written to the link. Records
// still `Creating` at start-up are cancelled that way, and again every RetryIntervalSeconds
// after a cancellation that failed.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "engine/routines/routine.h"
#include "gameops/family_modules.h"
#include "gameops/transfer_link.h"

namespace Vessik::MasterServer {
class AuthModule;
}

namespace Korvane::GameOps {

// The name refusal of the transfer's name checks, or none: "IUL" (length), "UCCW" (white
// space), "IUSER" (characters, a forbidden name), "FWUIU" (a forbidden word).
std::optional<std::string> TransferNameRefusal(const std::string& username, int minChars, int maxChars,
                                               const std::vector<std::string>& forbiddenNames,
                                               const std::vector<std::string>& forbiddenWords);

class AccountTransferOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(AccountTransferOpsModule, GameOpsFamily, "Korvane.GameOps.AccountTransferOpsModule")

 public:
  static constexpr const char* kTransfers = "accountTransfers";
  static constexpr const char* kTransfersIn = "transfersIn";
  // How soon a cancellation the target did not confirm is sent again.
  static constexpr float RetryIntervalSeconds = 2;

  AccountTransferOpsModule();
  ~AccountTransferOpsModule() override;

 protected:
  void Register(GameOpsModule& core) override;
  void OnDestroy() override;

 private:
  struct Pending;
  // The source's side.
  void SendCreate(std::shared_ptr<Pending> pending);
  void Cancel(const std::string& username, const std::string& transferId);
  // Tells the target that the account is its own for good (no cancellation undoes it then).
  void Confirm(const std::string& username, const std::string& transferId);
  // The account is the player's here again (its transfer still `Creating` under that id).
  void GiveBack(const std::string& username, const std::string& transferId);
  void RetryCancellations();
  engine::Routine WatchCancellations();
  // The target's side, on a link connection's thread.
  void OnLinkRequest(std::int16_t opCode, nlohmann::json body, TransferLinkServer::Answer answer);
  void CreateHere(nlohmann::json body, TransferLinkServer::Answer answer);
  void CancelHere(const std::string& transferId, TransferLinkServer::Answer answer);
  void ConfirmHere(const std::string& transferId, TransferLinkServer::Answer answer);
  void EndMaking(const std::string& transferId);

  // Runs `job` on the link worker (blocking link calls stay off the strands and the main thread).
  void OnWorker(std::function<void()> job);
  void WorkerLoop();

  Vessik::MasterServer::MasterTransferSettings settings_;
  engine::Ref<Vessik::MasterServer::AuthModule> auth_;
  std::shared_ptr<TransferTls> clientTls_;
  std::unique_ptr<TransferLinkServer> server_;
  // Lets work that arrives after the module is gone do nothing.
  std::shared_ptr<AccountTransferOpsModule*> self_;

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  // A cancellation or a confirmation the target did not answer: both are sent again.
  std::atomic<bool> retryDue_{false};
  // Main thread: the transfers whose 11004 is on its way, which no retry may cancel.
  std::set<std::string> inFlight_;
  // Main thread, on the target: the transfers whose 11004 is being made here now.
  std::multiset<std::string> making_;
  std::thread worker_;
};

}  // namespace Korvane::GameOps
