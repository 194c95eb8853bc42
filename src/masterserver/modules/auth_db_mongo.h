#pragma once
// The account store on the master's document database (docdb): the collections "accounts",
// "pswResetCodes" and "emailConfirmCodes". The name is kept from the store's original home on a MongoDB
// server; our document layer plays that role here, on SQLite or PostgreSQL.
//
// Every database call goes through MongoDbHelper with 10 attempts. See auth_database.h for
// the threads each call runs on.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masterserver/docdb/commit_stage.h"
#include "masterserver/docdb/database.h"
#include "masterserver/modules/auth_database.h"

namespace Vessik::MasterServer {

// One document of "accounts".
class AccountDataMongo final : public IAccountData {
 public:
  // The document id; empty until the account was stored.
  std::string Id;

  SigninMethod GetSigninMethod() const override { return signinMethod_; }
  void SetSigninMethod(SigninMethod value) override { signinMethod_ = value; }
  const std::optional<std::string>& GetLoginID() const override { return loginID_; }
  void SetLoginID(std::optional<std::string> value) override { loginID_ = std::move(value); }
  const std::optional<std::string>& GetLoginToken() const override { return loginToken_; }
  void SetLoginToken(std::optional<std::string> value) override { loginToken_ = std::move(value); }
  const std::string& GetUsername() const override { return username_; }
  void SetUsername(std::string value) override { username_ = std::move(value); }
  const std::string& GetPassword() const override { return password_; }
  void SetPassword(std::string value) override { password_ = std::move(value); }
  const std::optional<std::string>& GetEmail() const override { return email_; }
  void SetEmail(std::optional<std::string> value) override { email_ = std::move(value); }
  bool GetIsAdmin() const override { return isAdmin_; }
  void SetIsAdmin(bool value) override { isAdmin_ = value; }
  bool GetIsChatSuspended() const override { return isChatSuspended_; }
  void SetIsChatSuspended(bool value) override { isChatSuspended_ = value; }
  const std::map<std::string, std::string>& GetProperties() const override { return properties_; }
  std::map<std::string, std::string>& Properties() override { return properties_; }
  void SetProperties(std::map<std::string, std::string> value) override { properties_ = std::move(value); }
  Clock::time_point GetRegisterTime() const override { return registerTime_; }
  void SetRegisterTime(Clock::time_point value) override { registerTime_ = value; }
  bool GetIsSuspended() const override { return isSuspended_; }
  void SetIsSuspended(bool value) override { isSuspended_ = value; }
  std::int32_t GetSuspendedTillYear() const override { return suspendedTillYear_; }
  void SetSuspendedTillYear(std::int32_t value) override { suspendedTillYear_ = value; }
  std::int32_t GetSuspendedTillMonth() const override { return suspendedTillMonth_; }
  void SetSuspendedTillMonth(std::int32_t value) override { suspendedTillMonth_ = value; }
  std::int32_t GetSuspendedTillDay() const override { return suspendedTillDay_; }
  void SetSuspendedTillDay(std::int32_t value) override { suspendedTillDay_ = value; }
  bool GetIsEmailConfirmed() const override { return isEmailConfirmed_; }
  void SetIsEmailConfirmed(bool value) override { isEmailConfirmed_ = value; }

  // The old guest token's hash of a converted guest account.
  const std::optional<std::string>& GuestLoginTokenBeforeBinding() const { return guestLoginTokenBeforeBinding_; }

  // The stored form: the login token hashed (unless it is the hash read from the store),
  // the e-mail lower-cased, the user name's lookup key beside the name (UsernameKey), the
  // register time in milliseconds since 1970 UTC, null texts left out so the sparse unique
  // indexes skip them.
  DocDb::Document ToDocument() const;
  static std::shared_ptr<AccountDataMongo> FromDocument(const DocDb::Document& document);

 private:
  SigninMethod signinMethod_ = SigninMethod::Normal;
  std::optional<std::string> loginID_;
  std::optional<std::string> loginToken_;
  std::string username_;
  std::string password_;
  std::optional<std::string> email_;
  bool isAdmin_ = false;
  bool isSuspended_ = false;
  bool isChatSuspended_ = false;
  std::int32_t suspendedTillYear_ = 0;
  std::int32_t suspendedTillMonth_ = 0;
  std::int32_t suspendedTillDay_ = 0;
  std::optional<std::string> guestLoginTokenBeforeBinding_;
  Clock::time_point registerTime_{};
  std::map<std::string, std::string> properties_;
  bool isEmailConfirmed_ = false;
  // The LoginToken element as read, so saving the account back does not hash a hash.
  std::optional<std::string> storedLoginToken_;
  // The name and its key as read: an account keeps the key it was stored under while its
  // name stays the same (see KeyUnkeyedAccounts).
  std::string storedUsername_;
  std::optional<std::string> storedUsernameKey_;
};

// One document of "pswResetCodes": the waiting code of one address as a salted hash, when
// it stops being good, how many wrong tries it has had, and the times of the wrong tries of
// the last day whatever code they were made against.
class PasswordResetData final : public IPasswordResetData {
 public:
  std::string Id;

  const std::string& GetEmail() const override { return email_; }
  void SetEmail(std::string value) override { email_ = std::move(value); }
  const std::optional<std::string>& GetCode() const override { return code_; }
  void SetCode(std::optional<std::string> value) override { code_ = std::move(value); }

  std::string CodeSalt;
  std::chrono::system_clock::time_point ExpiresAt{};
  int FailedTries = 0;
  std::vector<std::chrono::system_clock::time_point> RecentWrongTries;
  // Grows with every check that changed the record; none in records older than it.
  std::optional<std::int64_t> Revision;

  static std::shared_ptr<PasswordResetData> FromDocument(const DocDb::Document& document);

 private:
  std::string email_;
  std::optional<std::string> code_;
};

class AuthDbMongo : public IAuthDatabase {
 public:
  using NowFunction = std::function<std::chrono::system_clock::time_point()>;

  static constexpr int Attempts = 10;
  static constexpr std::chrono::minutes ResetCodeLifetime{30};
  static constexpr int ResetCodeMaxFailedTries = 5;
  static constexpr std::chrono::hours EmailConfirmationCodeLifetime{24};
  static constexpr int EmailConfirmationMaxFailedTries = 5;
  // Wrong codes per address across all its codes: with 4 hexadecimal digits, 20 guesses a
  // day succeed with a chance of 20 in 65,536 (0.03 %).
  static constexpr int ResetCodeWrongTriesPerDay = 20;
  static constexpr std::chrono::hours ResetCodeWrongTriesWindow{24};

  // Opens the database named by the connection string (see OpenDatabase) and continues as
  // the other constructor.
  AuthDbMongo(const std::string& connectionString, const std::filesystem::path& dataFolder);
  // Binds the two collections, makes sure the unique indexes of "accounts" exist (the four
  // of the stored form and UsernameKey, sparse) and keys the accounts stored without a
  // UsernameKey (see KeyUnkeyedAccounts).
  // The store should have a connection of its own: calls through one connection run one at
  // a time, and the accounts fiber should not queue behind other stores.
  explicit AuthDbMongo(std::shared_ptr<DocDb::Database> database);

  // The clock behind register times and reset-code expiry (tests drive it by hand).
  void SetNow(NowFunction now) { now_ = std::move(now); }

  // Where the store shares its connection with another store (one SQLite file): its groups
  // are the stage's, which that store's writers join too, so the two never take turns on
  // the file's write lock. The stage must be over this store's connection; set it before
  // the first group.
  void ShareCommits(std::shared_ptr<DocDb::CommitStage> stage);

  std::shared_ptr<IAccountData> CreateAccountObject() override;
  void BeginGroup() override;
  void EndGroup() override;
  void GetAccount(const std::string& loginID, AccountCallback callback) override;
  void GetTokenAccount(const std::string& loginToken, AccountCallback callback) override;
  void GetAccountByEmail(const std::string& email, AccountCallback callback) override;
  void SavePasswordResetCode(const IAccountData& account, const std::optional<std::string>& code,
                             DoneCallback doneCallback) override;
  void GetPasswordResetData(const std::string& email, PasswordResetCallback callback) override;
  void CheckPasswordResetCode(const std::string& email, const std::string& code, CheckCallback callback) override;
  void UpdateAccount(IAccountData& account, DoneCallback doneCallback) override;
  void SuspendAccount(const std::string& username, bool permanent, std::int32_t tillDay, std::int32_t tillMonth,
                      std::int32_t tillYear, SuccessCallback successCallback) override;
  void UnsuspendAccount(const std::string& username, SuccessCallback successCallback) override;
  void InsertNewNormalAccount(IAccountData& account, SuccessCallback successCallback) override;
  void InsertNewTokenAccount(SigninMethod signinMethod, IAccountData& account,
                             SuccessCallback successCallback) override;
  void ConvertGuestAccountToNormalAccount(const std::string& guestLoginToken, const std::string& loginID,
                                          const std::string& passwordHash, const std::string& email,
                                          SuccessCallback successCallback) override;
  void ConvertGuestAccountToTokenAccount(const std::string& guestLoginToken, const std::string& loginToken,
                                         SigninMethod signinMethod, SuccessCallback successCallback) override;
  void RemoveAccount(const std::string& username, SuccessCallback successCallback) override;
  void SaveEmailConfirmationCode(const IAccountData& account, const std::string& code,
                                 DoneCallback doneCallback) override;
  void ConfirmEmail(const IAccountData& account, const std::string& code, CheckCallback callback) override;

  // The stored form of a login token: hex SHA-256.
  static std::string HashLoginToken(const std::string& token);
  // The stored form of a reset code: hex SHA-256 of the code and the record's salt.
  static std::string HashResetCode(const std::string& code, const std::string& saltHex);
  // ASCII lower case, as addresses are stored (account_names.h).
  static std::string NormalizeEmail(const std::string& email);

 private:
  void SetSuspension(const std::string& username, bool permanent, std::int32_t day, std::int32_t month,
                     std::int32_t year, const SuccessCallback& callback);
  void ConvertGuest(const std::string& guestLoginToken, const DocDb::Update& update,
                    const SuccessCallback& callback);
  bool AnyAccountWith(const std::string& field, const std::string& value);
  // Stores a new account once `prepare` (which may refuse with a code) has set its fields,
  // and reports; a key another account holds refuses with the code of that key.
  void InsertAccount(IAccountData& account, const SuccessCallback& successCallback,
                     const std::function<std::optional<std::string_view>(AccountDataMongo&)>& prepare);
  // Accounts stored before names were unique without regard to case have no UsernameKey:
  // each gets the key of its name, or, when an earlier account already holds that key, one
  // of its own made from its document id, which no name's key can equal. Such an account
  // keeps working under its name; only a new account cannot take a name of that key.
  void KeyUnkeyedAccounts();

  std::shared_ptr<DocDb::CommitStage> sharedCommits_;
  std::shared_ptr<DocDb::Database> database_;
  DocDb::Collection accounts_;
  DocDb::Collection pswResetCodes_;
  // One document per account that was mailed a confirmation code: AccountId, Email, Code
  // (hashed as reset codes are), CodeSalt, ExpiresAt, FailedTries.
  DocDb::Collection emailConfirmCodes_;
  NowFunction now_ = [] { return std::chrono::system_clock::now(); };
};

}  // namespace Vessik::MasterServer
