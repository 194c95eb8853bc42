/*
 * Keeps accounts, password-reset codes and e-mail confirmation codes in three collections of a
 * document database and answers through callbacks that run before the call returns. Accounts pass
 * between documents and AccountDataMongo objects, where login tokens become hashes and e-mail
 * addresses are normalized on the way in. Rules that must hold between several masters rest on the
 * database: unique indexes decide who gets a name, address or token, and code checks write only if
 * the record still matches what was read. The constructor builds the indexes and gives older
 * accounts their name keys, so both are done before the first request. Writes may be grouped
 * between BeginGroup and EndGroup, on the store's own connection or through a shared commit stage.
 */
#include "masterserver/modules/auth_db_mongo.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "masterserver/docdb/object_id.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/mongo_db_helper.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {
namespace {

using DocDb::Document;
using DocDb::Filter;
using DocDb::Update;
using Clock = std::chrono::system_clock;

// Stored records are found by these collection names, so a changed name opens another collection
// and leaves the existing records behind.
constexpr char kAccounts[] = "accounts";
constexpr char kResetCodes[] = "pswResetCodes";
constexpr char kEmailConfirmCodes[] = "emailConfirmCodes";

// Gives two lower-case digits per byte, high half first, so 0xAF becomes "af". Stored hashes are
// matched as text, so the letter case must stay the same for existing records to be found.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const auto byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

// Reads digit pairs and stops at the first pair that is not hex, without an error: "12zz34" gives
// the single byte 0x12. An odd last digit is ignored, so "0af" gives only 0x0a.
std::vector<std::uint8_t> FromHex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = value(text[i]);
    const int low = value(text[i + 1]);
    if (high < 0 || low < 0) break;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

// Each code gets 16 fresh random bytes, stored as 32 hex digits, so equal codes do not have equal
// hashes. A failing generator throws before anything is written, so no code is stored with a
// predictable salt.
std::string NewSaltHex() {
  std::vector<std::uint8_t> salt(16);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    throw std::runtime_error("the system's random generator failed");
  }
  return Hex(salt);
}

// Drops whatever is finer than a millisecond, so a time read back through FromMillis can be
// slightly earlier than the one saved.
std::int64_t ToMillis(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// The readers pass 0 for a missing time, which gives the clock's epoch; a code without an expiry
// time therefore counts as long expired.
Clock::time_point FromMillis(std::int64_t millis) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(millis)));
}

// Absent, null and non-string values all give no value. The code checks depend on this: a used or
// killed code is written as null and must read as no code.
std::optional<std::string> OptionalText(const Document& document, const char* field) {
  const auto found = document.find(field);
  if (found == document.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Only an absent or null field takes the fallback. A value of another type still goes to get<T>()
// and is not replaced.
template <class T>
T ValueOr(const Document& document, const char* field, T fallback) {
  const auto found = document.find(field);
  if (found == document.end() || found->is_null()) return fallback;
  return found->get<T>();
}

// Copies the message code into a string the callback can own, and does nothing when the caller
// passed no callback.
void Report(const IAuthDatabase::SuccessCallback& callback, bool success, std::optional<std::string_view> error) {
  if (!callback) return;
  callback(success, error ? std::optional<std::string>(std::string(*error)) : std::nullopt);
}

}  // namespace

// --- documents --------------------------------------------------------------------------

Document AccountDataMongo::ToDocument() const {
  // Optional values that are not set are left out of the document instead of being written as
  // null.
  Document document = Document::object();
  if (!Id.empty()) document["_id"] = Id;
  document["SigninMethod"] = static_cast<std::int32_t>(signinMethod_);
  if (loginID_) document["LoginID"] = *loginID_;
  // A token equal to the one loaded is already a hash and is written back as it is; hashing it
  // again would make GetTokenAccount miss the account. A token set since then is plain text and is
  // hashed here.
  if (loginToken_) {
    document["LoginToken"] =
        loginToken_ == storedLoginToken_ ? *loginToken_ : AuthDbMongo::HashLoginToken(*loginToken_);
  }
  document["Username"] = username_;
  // The stored key is kept while the name is unchanged. KeyUnkeyedAccounts gives some accounts a
  // substitute key because their computed one is taken; computing it afresh on each save would run
  // into the unique index.
  document["UsernameKey"] =
      storedUsernameKey_ && username_ == storedUsername_ ? *storedUsernameKey_ : UsernameKey(username_);
  document["Password"] = password_;
  // GetAccountByEmail searches by the normalized form, so the address is normalized here whatever
  // form the object holds.
  if (email_) document["Email"] = AuthDbMongo::NormalizeEmail(*email_);
  document["IsAdmin"] = isAdmin_;
  document["IsSuspended"] = isSuspended_;
  document["IsChatSuspended"] = isChatSuspended_;
  document["SuspendedTillYear"] = suspendedTillYear_;
  document["SuspendedTillMonth"] = suspendedTillMonth_;
  document["SuspendedTillDay"] = suspendedTillDay_;
  if (guestLoginTokenBeforeBinding_) document["GuestLoginTokenBeforeBinding"] = *guestLoginTokenBeforeBinding_;
  document["RegisterTime"] = ToMillis(registerTime_);
  document["Properties"] = properties_;
  document["IsEmailConfirmed"] = isEmailConfirmed_;
  return document;
}

std::shared_ptr<AccountDataMongo> AccountDataMongo::FromDocument(const Document& document) {
  auto account = std::make_shared<AccountDataMongo>();
  account->Id = ValueOr<std::string>(document, "_id", "");
  account->signinMethod_ = static_cast<SigninMethod>(ValueOr<std::int32_t>(document, "SigninMethod", 0));
  account->loginID_ = OptionalText(document, "LoginID");
  account->loginToken_ = OptionalText(document, "LoginToken");
  account->storedLoginToken_ = account->loginToken_;
  account->username_ = ValueOr<std::string>(document, "Username", "");
  account->storedUsername_ = account->username_;
  account->storedUsernameKey_ = OptionalText(document, "UsernameKey");
  account->password_ = ValueOr<std::string>(document, "Password", "");
  account->email_ = OptionalText(document, "Email");
  account->isAdmin_ = ValueOr<bool>(document, "IsAdmin", false);
  account->isSuspended_ = ValueOr<bool>(document, "IsSuspended", false);
  account->isChatSuspended_ = ValueOr<bool>(document, "IsChatSuspended", false);
  account->suspendedTillYear_ = ValueOr<std::int32_t>(document, "SuspendedTillYear", 0);
  account->suspendedTillMonth_ = ValueOr<std::int32_t>(document, "SuspendedTillMonth", 0);
  account->suspendedTillDay_ = ValueOr<std::int32_t>(document, "SuspendedTillDay", 0);
  account->guestLoginTokenBeforeBinding_ = OptionalText(document, "GuestLoginTokenBeforeBinding");
  account->registerTime_ = FromMillis(ValueOr<std::int64_t>(document, "RegisterTime", 0));
  if (const auto found = document.find("Properties"); found != document.end() && found->is_object()) {
    for (const auto& [key, value] : found->items()) {
      if (value.is_string()) account->properties_[key] = value.get<std::string>();
    }
  }
  // Absent in accounts stored before addresses were confirmed: not confirmed.
  account->isEmailConfirmed_ = ValueOr<bool>(document, "IsEmailConfirmed", false);
  return account;
}

// The code in this object is the salted hash from the record, never the code that was mailed, so
// it can only be compared with the result of HashResetCode using the same salt.
std::shared_ptr<PasswordResetData> PasswordResetData::FromDocument(const Document& document) {
  auto data = std::make_shared<PasswordResetData>();
  data->Id = ValueOr<std::string>(document, "_id", "");
  data->email_ = ValueOr<std::string>(document, "Email", "");
  data->code_ = OptionalText(document, "Code");
  data->CodeSalt = ValueOr<std::string>(document, "CodeSalt", "");
  data->ExpiresAt = FromMillis(ValueOr<std::int64_t>(document, "ExpiresAt", 0));
  data->FailedTries = ValueOr<int>(document, "FailedTries", 0);
  if (const auto found = document.find("RecentWrongTries"); found != document.end() && found->is_array()) {
    for (const auto& time : *found) {
      if (time.is_number_integer()) data->RecentWrongTries.push_back(FromMillis(time.get<std::int64_t>()));
    }
  }
  // A missing revision stays empty instead of becoming 0, because CheckPasswordResetCode has to
  // match the record exactly as stored: null for a missing revision, the number for a present one.
  if (const auto found = document.find("Revision"); found != document.end() && found->is_number_integer()) {
    data->Revision = found->get<std::int64_t>();
  }
  return data;
}

// --- the store --------------------------------------------------------------------------

std::string AuthDbMongo::HashLoginToken(const std::string& token) {
  // Login tokens are long random values, so a plain hash cannot be guessed back, and an
  // unsalted one can still be looked up by equality.
  return Hex(HrxSecurity::Hash(std::string_view(token), std::span<const std::uint8_t>()));
}

// Serves reset codes and e-mail confirmation codes alike. The salt is turned back into bytes
// before hashing, so the text passed in must be the CodeSalt stored beside the hash.
std::string AuthDbMongo::HashResetCode(const std::string& code, const std::string& saltHex) {
  const auto salt = FromHex(saltHex);
  return Hex(HrxSecurity::Hash(std::string_view(code), salt));
}

std::string AuthDbMongo::NormalizeEmail(const std::string& email) { return MasterServer::NormalizeEmail(email); }

AuthDbMongo::AuthDbMongo(const std::string& connectionString, const std::filesystem::path& dataFolder)
    : AuthDbMongo(DocDb::OpenDatabase(connectionString, dataFolder)) {}

// The collections are taken from database_, so that member has to be declared before them in the
// class: members are initialized in declaration order, not in the order of this list.
AuthDbMongo::AuthDbMongo(std::shared_ptr<DocDb::Database> database)
    : database_(std::move(database)),
      accounts_(database_->GetCollection(kAccounts)),
      pswResetCodes_(database_->GetCollection(kResetCodes)),
      emailConfirmCodes_(database_->GetCollection(kEmailConfirmCodes)) {
  // These indexes have the last word on taken values. The lookups before an insert only find most
  // clashes early; two inserts racing past them are settled here, and the loser gets
  // DuplicateKeyError.
  MongoDbHelper::SafeCreateUniqueIndex(accounts_, "LoginID", true, Attempts);
  MongoDbHelper::SafeCreateUniqueIndex(accounts_, "LoginToken", true, Attempts);
  MongoDbHelper::SafeCreateUniqueIndex(accounts_, "Username", false, Attempts);
  MongoDbHelper::SafeCreateUniqueIndex(accounts_, "Email", true, Attempts);
  MongoDbHelper::SafeCreateUniqueIndex(accounts_, "UsernameKey", true, Attempts);
  // Has to follow the UsernameKey index, since it learns that a key is taken from the index's
  // DuplicateKeyError.
  KeyUnkeyedAccounts();
}

// Collects the ids of all accounts without a key first and then updates them one by one, so the
// updates do not disturb the search. Once every account has a key, later starts end after the
// search.
void AuthDbMongo::KeyUnkeyedAccounts() {
  std::vector<std::string> ids;
  for (const auto& document : MongoDbHelper::SafeFind(accounts_, {{"UsernameKey", nullptr}}, Attempts))
    ids.push_back(ValueOr<std::string>(document, "_id", ""));
  if (ids.empty()) return;
  // Only the key is added: every other element of the documents stays as it was. Batches
  // share a commit, so a large store is keyed in a few flushes rather than one per account.
  constexpr std::size_t kBatch = 500;
  // With 1200 ids the groups cover 0 to 499, 500 to 999 and 1000 to 1199; std::min keeps the last
  // one inside the list.
  for (std::size_t start = 0; start < ids.size(); start += kBatch) {
    database_->BeginGroup();
    for (std::size_t i = start; i < std::min(ids.size(), start + kBatch); ++i) {
      // The null key is part of the filter for both the read and the write, so a key set by
      // another master in between is not overwritten.
      const Filter unkeyed = {{"_id", ids[i]}, {"UsernameKey", nullptr}};
      const auto document = MongoDbHelper::SafeFindOne(accounts_, unkeyed, Attempts);
      if (!document) continue;  // keyed meanwhile by another master on the same database
      Update update;
      update.set = {{"UsernameKey", UsernameKey(ValueOr<std::string>(*document, "Username", ""))}};
      try {
        MongoDbHelper::SafeFindAndModify(accounts_, unkeyed, update, false, Attempts);
      } catch (const DocDb::DuplicateKeyError&) {
        // A name that differs only in case from an account keyed before: a key of its own.
        update.set = {{"UsernameKey", "\x01" + ids[i]}};
        // Ids are unique, so keys built from them cannot clash with each other. If "Ann" already
        // holds the key that "ann" would get, "ann" keeps its name and is keyed by its id instead.
        MongoDbHelper::SafeFindAndModify(accounts_, unkeyed, update, false, Attempts);
      }
    }
    database_->EndGroup();
  }
  Networking::VTimer::ThreadSafeLog("Account store: keyed the user names of " + std::to_string(ids.size()) +
                                    " accounts stored without a name key");
}

void AuthDbMongo::ShareCommits(std::shared_ptr<DocDb::CommitStage> stage) {
  // A stage on another connection would commit that connection's writes, and EndGroup would then
  // confirm a group that does not hold this store's. A null stage is accepted and returns the
  // store to groups of its own.
  if (stage && &stage->Db() != database_.get())
    throw std::invalid_argument("the accounts store shares the groups of its own connection only");
  // Must not change between BeginGroup and EndGroup: both choose their branch by this pointer, and
  // a group opened one way has to be closed the same way.
  sharedCommits_ = std::move(stage);
}

void AuthDbMongo::BeginGroup() {
  // Each Enter is paired with one LeaveAndWait in EndGroup.
  if (sharedCommits_) {
    sharedCommits_->Enter();
  } else {
    database_->BeginGroup();
  }
}

void AuthDbMongo::EndGroup() {
  if (!sharedCommits_) {
    database_->EndGroup();
    return;
  }
  // The stage reports failure as false, while callers of EndGroup expect an exception when their
  // writes are not durable; without the throw they would acknowledge requests that were lost.
  if (!sharedCommits_->LeaveAndWait())
    throw DocDb::IoError("the accounts store's group, shared with another store, could not be committed");
}

std::shared_ptr<IAccountData> AuthDbMongo::CreateAccountObject() { return std::make_shared<AccountDataMongo>(); }

void AuthDbMongo::GetAccount(const std::string& loginID, AccountCallback callback) {
  // The sign-in method is part of the filter, so an account of any other method is not returned
  // even if its login id matches.
  const auto found = MongoDbHelper::SafeFindOne(
      accounts_, {{"SigninMethod", static_cast<std::int32_t>(SigninMethod::Normal)}, {"LoginID", loginID}}, Attempts);
  callback(found ? AccountDataMongo::FromDocument(*found) : nullptr);
}

void AuthDbMongo::GetTokenAccount(const std::string& loginToken, AccountCallback callback) {
  if (loginToken.empty()) {
    callback(nullptr);
    return;
  }
  // The database holds only the hash, so the given token is hashed before the search. The account
  // handed to the callback carries that hash as its token.
  const auto found = MongoDbHelper::SafeFindOne(accounts_, {{"LoginToken", HashLoginToken(loginToken)}}, Attempts);
  callback(found ? AccountDataMongo::FromDocument(*found) : nullptr);
}

void AuthDbMongo::GetAccountByEmail(const std::string& email, AccountCallback callback) {
  const auto found = MongoDbHelper::SafeFindOne(accounts_, {{"Email", NormalizeEmail(email)}}, Attempts);
  callback(found ? AccountDataMongo::FromDocument(*found) : nullptr);
}

void AuthDbMongo::SavePasswordResetCode(const IAccountData& account, const std::optional<std::string>& code,
                                        DoneCallback doneCallback) {
  const std::string email = NormalizeEmail(account.GetEmail().value_or(""));
  // Neither branch touches RecentWrongTries, so asking for new codes does not give an address more
  // tries for the day. Revision is not touched either, which is why CheckPasswordResetCode also
  // compares the code itself.
  Update update;
  // The address is written only when the record is created; an existing record was found by that
  // address and already has it.
  update.setOnInsert = {{"Email", email}};
  if (code) {
    const auto salt = NewSaltHex();
    update.set = {{"Code", HashResetCode(*code, salt)},
                  {"CodeSalt", salt},
                  {"ExpiresAt", ToMillis(now_() + ResetCodeLifetime)},
                  {"FailedTries", 0}};
  } else {
    // With the count back at 0 the record reads as no code waiting. Had it stayed at 5, the next
    // check would answer TooManyTries.
    update.set = {{"Code", nullptr}, {"CodeSalt", nullptr}, {"ExpiresAt", nullptr}, {"FailedTries", 0}};
  }
  MongoDbHelper::SafeFindAndModify(pswResetCodes_, {{"Email", email}}, update, true, Attempts);
  if (doneCallback) doneCallback();
}

void AuthDbMongo::GetPasswordResetData(const std::string& email, PasswordResetCallback callback) {
  const auto found = MongoDbHelper::SafeFindOne(pswResetCodes_, {{"Email", NormalizeEmail(email)}}, Attempts);
  callback(found ? PasswordResetData::FromDocument(*found) : nullptr);
}

// Answers in a fixed order: no record, the day's limit, expiry, then the code itself. Only the
// last step writes, and each answer that depends on a write is given after that write has
// succeeded.
void AuthDbMongo::CheckPasswordResetCode(const std::string& email, const std::string& code, CheckCallback callback) {
  // Every change is made only if the record is still the one read (same code, same
  // revision), so checks racing on one record, from this master or another on the same
  // database, can neither both use the code nor leave a wrong try uncounted: the loser reads
  // the record again and is judged on what is stored now.
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    const auto found = MongoDbHelper::SafeFindOne(pswResetCodes_, {{"Email", NormalizeEmail(email)}}, Attempts);
    const auto data = found ? PasswordResetData::FromDocument(*found) : nullptr;
    if (!data) {
      callback(PasswordResetCodeCheck::NoCode);
      return;
    }
    // Read afresh on each round, so a check that lost a race is judged by the current time.
    const auto now = now_();
    std::vector<std::int64_t> recent;
    for (const auto time : data->RecentWrongTries) {
      // Only tries younger than the window are kept, and this shortened list is what gets written
      // back. At 12:00 with a 24-hour window, a try from 11:59 yesterday is dropped and one from
      // 12:01 yesterday stays.
      if (time + ResetCodeWrongTriesWindow > now) recent.push_back(ToMillis(time));
    }
    // Comes before the code is compared, so even the right code is refused once the day's tries
    // are spent. Nothing is written, so refused tries do not prolong the block.
    if (static_cast<int>(recent.size()) >= ResetCodeWrongTriesPerDay) {
      callback(PasswordResetCodeCheck::TooManyTries);
      return;
    }
    // A code killed by its wrong tries, or none waiting: whatever is tried now is a wrong
    // code of the account, and counts toward its day as any other.
    const bool killed = data->FailedTries >= ResetCodeMaxFailedTries;
    // A code is live only if it is present and its own tries are not used up. Without a live code
    // nothing is compared, but the try is still counted below.
    const bool live = !killed && data->GetCode();
    // An expired code is neither compared nor counted as a wrong try. The exact moment of expiry
    // already counts as expired.
    if (live && now >= data->ExpiresAt) {
      callback(PasswordResetCodeCheck::Expired);
      return;
    }
    const std::optional<std::string> storedHash = data->GetCode();
    // Both values are needed. SavePasswordResetCode leaves Revision alone, so only Code reveals a
    // replacement; a wrong try leaves Code alone, so only Revision reveals that one.
    const Filter unchanged = {{"_id", data->Id},
                              {"Code", storedHash ? DocDb::Document(*storedHash) : DocDb::Document()},
                              {"Revision", data->Revision ? DocDb::Document(*data->Revision) : DocDb::Document()}};
    const std::int64_t revision = data->Revision.value_or(0) + 1;
    if (live) {
      const std::string givenHash = HashResetCode(code, data->CodeSalt);
      if (HrxSecurity::SlowEquals(
              std::span(reinterpret_cast<const std::uint8_t*>(storedHash->data()), storedHash->size()),
              std::span(reinterpret_cast<const std::uint8_t*>(givenHash.data()), givenHash.size()))) {
        // FailedTries and RecentWrongTries stay as they are, so a success does not erase the wrong
        // tries already made that day.
        Update consume;
        consume.set = {{"Code", nullptr}, {"CodeSalt", nullptr}, {"ExpiresAt", nullptr}, {"Revision", revision}};
        // Valid is given only to the check whose write went through. A racing check with the same
        // code reads again, finds no code, and is counted as a wrong try with the answer NoCode.
        if (MongoDbHelper::SafeFindAndModify(pswResetCodes_, unchanged, consume, false, Attempts)) {
          callback(PasswordResetCodeCheck::Valid);
          return;
        }
        continue;
      }
    }
    // A wrong try on a live code raises 4 to 5, which kills the code. Later tries leave the 5
    // unchanged but still lengthen the day's list. With no code waiting and a count of 0 the count
    // stays 0, so the answer is NoCode.
    const int tries = live ? data->FailedTries + 1 : data->FailedTries;
    recent.push_back(ToMillis(now));
    Update count;
    count.set = {{"FailedTries", tries}, {"RecentWrongTries", recent}, {"Revision", revision}};
    const bool dead = tries >= ResetCodeMaxFailedTries;
    if (dead) {
      // A dead code is removed, so nothing about it stays that could be guessed at offline.
      count.set["Code"] = nullptr;
      count.set["CodeSalt"] = nullptr;
      count.set["ExpiresAt"] = nullptr;
    }
    if (MongoDbHelper::SafeFindAndModify(pswResetCodes_, unchanged, count, false, Attempts)) {
      // The try that reaches the day's limit is told so at once: with a limit of 20 and 19 recent
      // tries, this one gets TooManyTries even if the code itself is not dead.
      if (dead || static_cast<int>(recent.size()) >= ResetCodeWrongTriesPerDay) {
        callback(PasswordResetCodeCheck::TooManyTries);
      } else {
        callback(live ? PasswordResetCodeCheck::Wrong : PasswordResetCodeCheck::NoCode);
      }
      return;
    }
  }
  // Reached only when each round lost its race. The callback has not been called in that case, so
  // the caller gets the exception instead of an answer.
  throw std::runtime_error("the reset record kept changing while its code was checked");
}

void AuthDbMongo::UpdateAccount(IAccountData& account, DoneCallback doneCallback) {
  // The object must be this store's own type; the cast throws std::bad_cast for any other
  // implementation.
  auto& stored = dynamic_cast<AccountDataMongo&>(account);
  // The new id is set on the caller's object, so the next save of that object goes to the same
  // document. All fields are written, so the caller must hold current values for every one,
  // including suspension and e-mail confirmation.
  if (stored.Id.empty()) stored.Id = DocDb::NewObjectId();
  MongoDbHelper::SafeSave(accounts_, stored.ToDocument(), Attempts);
  if (doneCallback) doneCallback();
}

// IsSuspended marks only a permanent suspension; one with an end date is stored as false plus the
// date, so both have to be read to tell whether an account is suspended. Suspending until 5 March
// 2030 stores false, 5, 3, 2030. The account is found by Username, not by its name key.
void AuthDbMongo::SetSuspension(const std::string& username, bool permanent, std::int32_t day, std::int32_t month,
                                std::int32_t year, const SuccessCallback& callback) {
  try {
    Update update;
    update.set = {{"IsSuspended", permanent},
                  {"SuspendedTillDay", day},
                  {"SuspendedTillMonth", month},
                  {"SuspendedTillYear", year}};
    const auto modified = MongoDbHelper::SafeFindAndModify(accounts_, {{"Username", username}}, update, false, Attempts);
    if (modified) {
      Report(callback, true, std::nullopt);
    } else {
      Report(callback, false, SystemMsg::AccountNotFound);
    }
  } catch (const std::exception&) {
    Report(callback, false, SystemMsg::AccountIsAlreadyRegistered);
  }
}

void AuthDbMongo::SuspendAccount(const std::string& username, bool permanent, std::int32_t tillDay,
                                 std::int32_t tillMonth, std::int32_t tillYear, SuccessCallback successCallback) {
  SetSuspension(username, permanent, tillDay, tillMonth, tillYear, successCallback);
}

void AuthDbMongo::UnsuspendAccount(const std::string& username, SuccessCallback successCallback) {
  SetSuspension(username, false, 0, 0, 0, successCallback);
}

// Compares with the stored form, so the caller must pass an e-mail already normalized and a login
// token already hashed.
bool AuthDbMongo::AnyAccountWith(const std::string& field, const std::string& value) {
  return MongoDbHelper::SafeFindOne(accounts_, {{field, value}}, Attempts).has_value();
}

namespace {

// A unique index that refused the insert tells which value was taken; the refusal the
// checks before the insert would have given is the one to answer.
std::string_view CodeForDuplicate(const DocDb::DuplicateKeyError& error) {
  if (error.Field() == "LoginID") return SystemMsg::UserIDIsAlreadyRegistered;
  if (error.Field() == "Email") return SystemMsg::EmailIsAlreadyRegistered;
  if (error.Field() == "LoginToken") return SystemMsg::AccountIsAlreadyRegistered;
  // Covers both name indexes, Username and UsernameKey: a name that clashes only by its key gets
  // the same answer as an identical one.
  return SystemMsg::UsernameIsAlreadyRegistered;
}

}  // namespace

// Shared path for new accounts. `prepare` checks and adjusts the object before anything is
// written; returning a message code refuses the insert, returning nothing lets it go on. Failures
// become message codes here, because callers of the insert operations are promised no exceptions.
void AuthDbMongo::InsertAccount(IAccountData& account, const SuccessCallback& successCallback,
                                const std::function<std::optional<std::string_view>(AccountDataMongo&)>& prepare) {
  try {
    auto& stored = dynamic_cast<AccountDataMongo&>(account);
    if (const auto refusal = prepare(stored)) {
      Report(successCallback, false, *refusal);
      return;
    }
    stored.SetRegisterTime(now_());
    auto document = stored.ToDocument();
    // An id the object may already carry is not used: the insert creates a new document, and the
    // id it returns is put on the object.
    document.erase("_id");
    stored.Id = MongoDbHelper::SafeInsert(accounts_, document, Attempts);
    Report(successCallback, true, std::nullopt);
  } catch (const DocDb::DuplicateKeyError& error) {
    // Without an id the object counts as never stored, so a later UpdateAccount cannot write over
    // the document an earlier id pointed to.
    dynamic_cast<AccountDataMongo&>(account).Id.clear();
    Report(successCallback, false, CodeForDuplicate(error));
  } catch (const std::exception& error) {
    Networking::VTimer::ThreadSafeLogError(error);
    Report(successCallback, false, SystemMsg::InternalServerError);
  }
}

void AuthDbMongo::InsertNewNormalAccount(IAccountData& account, SuccessCallback successCallback) {
  InsertAccount(account, successCallback, [this](AccountDataMongo& stored) -> std::optional<std::string_view> {
    // Must come before the e-mail check below, which compares with the normalized addresses in the
    // database.
    if (stored.GetEmail()) stored.SetEmail(NormalizeEmail(*stored.GetEmail()));
    // The login id and e-mail are looked up first to give a precise refusal. The user name is not
    // looked up; a taken one is found by the unique index during the insert.
    if (stored.GetLoginID() && AnyAccountWith("LoginID", *stored.GetLoginID())) return SystemMsg::UserIDIsAlreadyRegistered;
    if (stored.GetEmail() && AnyAccountWith("Email", *stored.GetEmail())) return SystemMsg::EmailIsAlreadyRegistered;
    stored.SetSigninMethod(SigninMethod::Normal);
    stored.SetLoginToken(std::nullopt);
    return std::nullopt;
  });
}

void AuthDbMongo::InsertNewTokenAccount(SigninMethod signinMethod, IAccountData& account,
                                        SuccessCallback successCallback) {
  InsertAccount(account, successCallback,
                [this, signinMethod](AccountDataMongo& stored) -> std::optional<std::string_view> {
                  if (!stored.GetLoginToken() || stored.GetLoginToken()->empty()) return SystemMsg::InvalidRequest;
                  if (AnyAccountWith("LoginToken", HashLoginToken(*stored.GetLoginToken())))
                    return SystemMsg::AccountIsAlreadyRegistered;
                  stored.SetSigninMethod(signinMethod);
                  // A token account is stored without login id and e-mail, even if the caller's
                  // object had them.
                  stored.SetLoginID(std::nullopt);
                  stored.SetEmail(std::nullopt);
                  return std::nullopt;
                });
}

void AuthDbMongo::ConvertGuest(const std::string& guestLoginToken, const Update& update,
                               const SuccessCallback& callback) {
  try {
    // Requiring the Guest method together with the token makes the check and the change one step.
    // Once converted, the account no longer matches, so repeating the request gives
    // AccountNotFound.
    const Filter guest = {{"SigninMethod", static_cast<std::int32_t>(SigninMethod::Guest)},
                          {"LoginToken", HashLoginToken(guestLoginToken)}};
    const auto modified = MongoDbHelper::SafeFindAndModify(accounts_, guest, update, false, Attempts);
    if (modified) {
      Report(callback, true, std::nullopt);
    } else {
      Report(callback, false, SystemMsg::AccountNotFound);
    }
  } catch (const std::exception& error) {
    Networking::VTimer::ThreadSafeLogError(error);
    Report(callback, false, SystemMsg::AccountIsAlreadyRegistered);
  }
}

void AuthDbMongo::ConvertGuestAccountToNormalAccount(const std::string& guestLoginToken, const std::string& loginID,
                                                     const std::string& passwordHash, const std::string& email,
                                                     SuccessCallback successCallback) {
  const std::string lowerEmail = NormalizeEmail(email);
  try {
    if (AnyAccountWith("LoginID", loginID)) {
      Report(successCallback, false, SystemMsg::UserIDIsAlreadyRegistered);
      return;
    }
    if (AnyAccountWith("Email", lowerEmail)) {
      Report(successCallback, false, SystemMsg::EmailIsAlreadyRegistered);
      return;
    }
  } catch (const std::exception& error) {
    Networking::VTimer::ThreadSafeLogError(error);
    Report(successCallback, false, SystemMsg::AccountIsAlreadyRegistered);
    return;
  }
  Update update;
  // Removing the token ends sign-in with the old guest token. Its hash stays in
  // GuestLoginTokenBeforeBinding, which GetTokenAccount does not search.
  update.unset = {"LoginToken"};
  update.set = {{"LoginID", loginID},
                {"Email", lowerEmail},
                {"Password", passwordHash},
                {"GuestLoginTokenBeforeBinding", HashLoginToken(guestLoginToken)},
                {"SigninMethod", static_cast<std::int32_t>(SigninMethod::Normal)}};
  ConvertGuest(guestLoginToken, update, successCallback);
}

void AuthDbMongo::ConvertGuestAccountToTokenAccount(const std::string& guestLoginToken, const std::string& loginToken,
                                                    SigninMethod signinMethod, SuccessCallback successCallback) {
  // Only these four methods can take over a guest account; Guest, Normal and any other value are
  // refused before the database is touched.
  switch (signinMethod) {
    case SigninMethod::Google:
    case SigninMethod::Huawei:
    case SigninMethod::GameCenter:
    case SigninMethod::Facebook:
      break;
    default:
      Report(successCallback, false, SystemMsg::InvalidRequest);
      return;
  }
  if (loginToken.empty()) {
    Report(successCallback, false, SystemMsg::InvalidRequest);
    return;
  }
  Update update;
  // The new token's hash replaces the guest's in the same field, so the account is found by the
  // new token from then on. If another account already holds that token, the unique index refuses
  // the update and ConvertGuest reports it.
  update.set = {{"LoginToken", HashLoginToken(loginToken)},
                {"GuestLoginTokenBeforeBinding", HashLoginToken(guestLoginToken)},
                {"SigninMethod", static_cast<std::int32_t>(signinMethod)}};
  ConvertGuest(guestLoginToken, update, successCallback);
}

void AuthDbMongo::RemoveAccount(const std::string& username, SuccessCallback successCallback) {
  try {
    MongoDbHelper::SafeRemove(accounts_, {{"Username", username}}, Attempts);
    Report(successCallback, true, std::nullopt);
  } catch (const std::exception&) {
    Report(successCallback, false, SystemMsg::AccountNotFound);
  }
}

namespace {

bool SameInConstantTime(const std::string& a, const std::string& b) {
  return HrxSecurity::SlowEquals(std::span(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()),
                                 std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

// Confirmation codes are filed under the account's id; without this check all accounts never
// stored would share the record of the empty id. The reference points into the account and lasts
// only as long as it does.
const std::string& StoredId(const IAccountData& account) {
  const auto& stored = dynamic_cast<const AccountDataMongo&>(account);
  if (stored.Id.empty()) throw std::invalid_argument("the account was never stored");
  return stored.Id;
}

}  // namespace

void AuthDbMongo::SaveEmailConfirmationCode(const IAccountData& account, const std::string& code,
                                            DoneCallback doneCallback) {
  const std::string salt = NewSaltHex();
  Update update;
  // Records the address the code is for, so ConfirmEmail can notice that the account has changed
  // its address since.
  update.set = {{"Email", NormalizeEmail(account.GetEmail().value_or(""))},
                {"Code", HashResetCode(code, salt)},
                {"CodeSalt", salt},
                {"ExpiresAt", ToMillis(now_() + EmailConfirmationCodeLifetime)},
                {"FailedTries", 0}};
  MongoDbHelper::SafeFindAndModify(emailConfirmCodes_, {{"AccountId", StoredId(account)}}, update, true, Attempts);
  if (doneCallback) doneCallback();
}

// Makes a single pass, without the repeated rounds of CheckPasswordResetCode: a check with the
// right code that loses a race is answered NoCode.
void AuthDbMongo::ConfirmEmail(const IAccountData& account, const std::string& code, CheckCallback callback) {
  const std::string& accountId = StoredId(account);
  const auto record = MongoDbHelper::SafeFindOne(emailConfirmCodes_, {{"AccountId", accountId}}, Attempts);
  const std::optional<std::string> hash = record ? OptionalText(*record, "Code") : std::nullopt;
  const int tries = record ? ValueOr<int>(*record, "FailedTries", 0) : 0;
  if (!hash) {
    // The last wrong try removes the code but leaves the count at its limit, so later checks still
    // get TooManyTries until a new code sets the count to 0.
    callback(tries >= EmailConfirmationMaxFailedTries ? PasswordResetCodeCheck::TooManyTries
                                                      : PasswordResetCodeCheck::NoCode);
    return;
  }
  if (now_() >= FromMillis(ValueOr<std::int64_t>(*record, "ExpiresAt", 0))) {
    callback(PasswordResetCodeCheck::Expired);
    return;
  }
  // Matching the code and the count as read lets only one of two racing checks use the
  // code or count a given try.
  const Filter unchanged = {{"_id", ValueOr<std::string>(*record, "_id", "")}, {"Code", *hash}, {"FailedTries", tries}};
  // The same change serves a code that was used and one killed by wrong tries; only the killed one
  // also gets a new count.
  const Update dead = [] {
    Update update;
    update.set = {{"Code", nullptr}, {"CodeSalt", nullptr}, {"ExpiresAt", nullptr}};
    return update;
  }();
  if (!SameInConstantTime(*hash, HashResetCode(code, ValueOr<std::string>(*record, "CodeSalt", "")))) {
    const bool last = tries + 1 >= EmailConfirmationMaxFailedTries;
    // With a limit of 5, a count of 4 makes this the last try: the code is removed and the count
    // becomes 5. A count of 1 only becomes 2.
    Update count = last ? dead : Update{};
    count.set["FailedTries"] = tries + 1;
    MongoDbHelper::SafeFindAndModify(emailConfirmCodes_, unchanged, count, false, Attempts);
    callback(last ? PasswordResetCodeCheck::TooManyTries : PasswordResetCodeCheck::Wrong);
    return;
  }
  // The code is used up before the account is marked, so of two racing checks with the right code
  // only one gets past this point.
  if (!MongoDbHelper::SafeFindAndModify(emailConfirmCodes_, unchanged, dead, false, Attempts)) {
    callback(PasswordResetCodeCheck::NoCode);
    return;
  }
  Update confirmed;
  confirmed.set = {{"IsEmailConfirmed", true}};
  // Matching the address from the code record keeps a code mailed to an old address from
  // confirming a new one; the code is spent all the same. The caller's object is const and keeps
  // its old flag, which UpdateAccount would write back unless the caller sets it.
  const auto marked = MongoDbHelper::SafeFindAndModify(
      accounts_, {{"_id", accountId}, {"Email", ValueOr<std::string>(*record, "Email", "")}}, confirmed, false,
      Attempts);
  callback(marked ? PasswordResetCodeCheck::Valid : PasswordResetCodeCheck::NoCode);
}

}  // namespace Vessik::MasterServer
