#pragma once
// The account store: accounts and password-reset codes of the master server.
//
// Threads: every operation runs on the thread that calls it and blocks that thread until
// the database has answered; each callback is called once, on that same thread, before the
// operation returns. The accounts module therefore calls the store only from the work it
// queues on its own fiber, never from the main thread, so a slow database holds up sign-ins
// but not the master's frame. Calls from several threads are safe but run one at a time.
//
// Safety: login tokens and reset codes are kept only as SHA-256 hashes; e-mail addresses
// are lower-cased before they are stored or looked up; user names are unique by their
// lookup key (account_names.h), so two accounts never differ only in letter case; a reset
// code is good for 30 minutes and dies after 5 wrong tries, and an address has at most 20
// wrong tries in 24 hours whatever codes they were made against.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/account_data.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

enum class PasswordResetCodeCheck {
  Valid,         // the code matched; it is used up and cannot be checked again
  Wrong,         // another try is allowed while fewer than 5 went wrong
  NoCode,        // no code is waiting for this address (never asked, used up or cleared)
  Expired,       // the code was made more than 30 minutes ago
  TooManyTries,  // 5 wrong tries killed the code, or the address had its wrong tries of the day
};

class IAuthDatabase {
 public:
  using AccountCallback = std::function<void(std::shared_ptr<IAccountData> account)>;
  using PasswordResetCallback = std::function<void(std::shared_ptr<IPasswordResetData> data)>;
  using CheckCallback = std::function<void(PasswordResetCodeCheck result)>;
  using DoneCallback = std::function<void()>;
  using SuccessCallback = Networking::SuccessCallback;

  virtual ~IAuthDatabase() = default;

  virtual std::shared_ptr<IAccountData> CreateAccountObject() = 0;

  // Group commit: the accounts module opens a group for a burst of requests and
  // acknowledges them once EndGroup has made their writes durable (it throws when it could
  // not). A store without groups writes through and ignores both.
  virtual void BeginGroup() {}
  virtual void EndGroup() {}

  // Lookups hand the callback null when nothing matches; database errors are thrown.
  // The Normal account with that login id.
  virtual void GetAccount(const std::string& loginID, AccountCallback callback) = 0;
  // An empty token finds nothing.
  virtual void GetTokenAccount(const std::string& loginToken, AccountCallback callback) = 0;
  virtual void GetAccountByEmail(const std::string& email, AccountCallback callback) = 0;

  // Stores a new code for the account's e-mail (replacing an older one, restarting the 30
  // minutes and the code's own tries, not the day's); no code clears it. Database errors
  // are thrown.
  virtual void SavePasswordResetCode(const IAccountData& account, const std::optional<std::string>& code,
                                     DoneCallback doneCallback) = 0;
  virtual void GetPasswordResetData(const std::string& email, PasswordResetCallback callback) = 0;
  // Checks `code` against the one waiting for `email` and counts a wrong try. Database
  // errors are thrown.
  virtual void CheckPasswordResetCode(const std::string& email, const std::string& code,
                                      CheckCallback callback) = 0;

  // Saves the whole account (inserting it when it was never stored). Database errors,
  // including a taken unique value, are thrown.
  virtual void UpdateAccount(IAccountData& account, DoneCallback doneCallback) = 0;

  // The rest report failures as message codes (system_msg.h) and never throw.
  virtual void SuspendAccount(const std::string& username, bool permanent, std::int32_t tillDay,
                              std::int32_t tillMonth, std::int32_t tillYear, SuccessCallback successCallback) = 0;
  virtual void UnsuspendAccount(const std::string& username, SuccessCallback successCallback) = 0;
  virtual void InsertNewNormalAccount(IAccountData& account, SuccessCallback successCallback) = 0;
  virtual void InsertNewTokenAccount(SigninMethod signinMethod, IAccountData& account,
                                     SuccessCallback successCallback) = 0;
  virtual void ConvertGuestAccountToNormalAccount(const std::string& guestLoginToken, const std::string& loginID,
                                                  const std::string& passwordHash, const std::string& email,
                                                  SuccessCallback successCallback) = 0;
  virtual void ConvertGuestAccountToTokenAccount(const std::string& guestLoginToken, const std::string& loginToken,
                                                 SigninMethod signinMethod, SuccessCallback successCallback) = 0;
  virtual void RemoveAccount(const std::string& username, SuccessCallback successCallback) = 0;

  // E-mail confirmation: one code waits per account, for the address the account had when
  // it was made, as a salted hash; it is good for 24 hours and dies after 5 wrong tries. A
  // new code replaces the old one. Database errors are thrown.
  virtual void SaveEmailConfirmationCode(const IAccountData& account, const std::string& code,
                                         DoneCallback doneCallback) = 0;
  // Checks `code` against the account's waiting one and counts a wrong try. Valid uses the
  // code up and marks the account's e-mail confirmed in the store, as long as the account
  // still has the address the code was mailed to (else NoCode). Database errors are thrown.
  virtual void ConfirmEmail(const IAccountData& account, const std::string& code, CheckCallback callback) = 0;
};

}  // namespace Vessik::MasterServer
