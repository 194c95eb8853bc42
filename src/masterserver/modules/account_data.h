#pragma once
// One account as the accounts module sees it, and the password-reset record of one e-mail
// address. The store (auth_database.h) makes and fills them; the module reads and changes
// them and hands them back to be saved.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "masterserver/modules/signin_method.h"

namespace Vessik::MasterServer {

class IAccountData {
 public:
  using Clock = std::chrono::system_clock;

  virtual ~IAccountData() = default;

  virtual SigninMethod GetSigninMethod() const = 0;
  virtual void SetSigninMethod(SigninMethod value) = 0;
  virtual const std::optional<std::string>& GetLoginID() const = 0;
  virtual void SetLoginID(std::optional<std::string> value) = 0;
  // As given when the account was made in this process; an account read from the store
  // carries the stored hash instead, since the clear token is never kept.
  virtual const std::optional<std::string>& GetLoginToken() const = 0;
  virtual void SetLoginToken(std::optional<std::string> value) = 0;
  virtual const std::string& GetUsername() const = 0;
  virtual void SetUsername(std::string value) = 0;
  // The password hash text (HrxSecurity::CreateHash), never the password.
  virtual const std::string& GetPassword() const = 0;
  virtual void SetPassword(std::string value) = 0;
  // Lower-cased by the store when it is written.
  virtual const std::optional<std::string>& GetEmail() const = 0;
  virtual void SetEmail(std::optional<std::string> value) = 0;
  virtual bool GetIsAdmin() const = 0;
  virtual void SetIsAdmin(bool value) = 0;
  virtual bool GetIsChatSuspended() const = 0;
  virtual void SetIsChatSuspended(bool value) = 0;
  virtual const std::map<std::string, std::string>& GetProperties() const = 0;
  virtual std::map<std::string, std::string>& Properties() = 0;
  virtual void SetProperties(std::map<std::string, std::string> value) = 0;
  virtual Clock::time_point GetRegisterTime() const = 0;
  virtual void SetRegisterTime(Clock::time_point value) = 0;
  virtual bool GetIsSuspended() const = 0;
  virtual void SetIsSuspended(bool value) = 0;
  // 0 in any of the three means no dated suspension.
  virtual std::int32_t GetSuspendedTillYear() const = 0;
  virtual void SetSuspendedTillYear(std::int32_t value) = 0;
  virtual std::int32_t GetSuspendedTillMonth() const = 0;
  virtual void SetSuspendedTillMonth(std::int32_t value) = 0;
  virtual std::int32_t GetSuspendedTillDay() const = 0;
  virtual void SetSuspendedTillDay(std::int32_t value) = 0;
  // Set once the owner proved the address by the code mailed to it.
  virtual bool GetIsEmailConfirmed() const = 0;
  virtual void SetIsEmailConfirmed(bool value) = 0;

  // Raised by MarkAsDirty with the account.
  engine::Event<IAccountData&>& OnChange() { return onChange_; }
  void MarkAsDirty() {
    if (!onChange_.empty()) onChange_(*this);
  }

 private:
  engine::Event<IAccountData&> onChange_;
};

class IPasswordResetData {
 public:
  virtual ~IPasswordResetData() = default;
  virtual const std::string& GetEmail() const = 0;
  virtual void SetEmail(std::string value) = 0;
  // The code as stored: its salted SHA-256 hash in hex, or empty when there is none. Codes
  // are checked with IAuthDatabase::CheckPasswordResetCode, never compared here.
  virtual const std::optional<std::string>& GetCode() const = 0;
  virtual void SetCode(std::optional<std::string> value) = 0;
};

}  // namespace Vessik::MasterServer
