#pragma once
// The client's requests of an account transfer to the master of another region: whether
// one is offered (11000), whether the account moved already (11006), starting one (11001)
// and the transfer itself (11003, sent encrypted under the connection's secret), with the
// user-name retry loop of the platform variants. The masters do the rest between
// themselves. Keeps nothing between calls; main thread only.
//
// Error texts reaching the callbacks are translated (no text for an unknown code); the
// user-name codes handed to the screen's error handler are not.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/session/account_linking_helper.h"
#include "masterserver/net/serialization_extensions.h"

namespace Korvane {

struct AccountTransferredInfo {
  std::optional<std::string> sourceRegion;
  std::optional<std::string> targetRegion;
  std::optional<std::string> newUsername;
  // 100-ns ticks since 0001-01-01 UTC; 0 is the zero date.
  std::int64_t transferDate = 0;
};

struct UsernameRequestHandler {
  std::function<void(std::function<void(const std::string&)>)> usernameProvider;
  std::function<void(const std::string& error, std::function<void(bool)>)> errorHandler;

  void RequestUsername(std::function<void(const std::string&)> callback) const { usernameProvider(std::move(callback)); }
  void ProvideErrorMessage(const std::string& error, std::function<void(bool)> callback) const {
    errorHandler(error, std::move(callback));
  }
};

using GetAccountTransferInfoCallback =
    std::function<void(bool enabled, const OptionalText& sourceRegion, const OptionalText& targetRegion,
                       std::int32_t diamondCompensation, const OptionalText& error)>;
using InitiateAccountTransferCallback =
    std::function<void(bool successful, bool isAccountTransferred, const OptionalText& error)>;
using CheckIfAccountTransferredCallback =
    std::function<void(bool transferred, const AccountTransferredInfo& info, const OptionalText& error)>;
using AccountTransferCallback =
    std::function<void(bool successful, const AccountTransferredInfo& info, const OptionalText& error)>;

struct AccountTransferOperation {
  using StringMap = Vessik::Networking::StringMap;

  static void GetAccountTransferInfo(GetAccountTransferInfoCallback callback);
  static void CheckIfAccountTransferred(CheckIfAccountTransferredCallback callback);
  static void InitiateAccountTransfer(InitiateAccountTransferCallback callback);
  // Always true.
  static bool TransferAccount(StringMap data, AccountTransferCallback callback);
  static bool TransferAsNormalAccount(const std::string& loginID, const std::string& password,
                                      const std::string& username, const std::string& email,
                                      AccountTransferCallback callback);
  // False off Android and the other phone platform.
  static bool TransferAsGoogleAccount(UsernameRequestHandler usernameRequestHandler,
                                      GoogleAccountConfirmationCallback confirmationCallback,
                                      AccountTransferCallback successCallback);
  static bool TransferAsGameCenterAccount(UsernameRequestHandler usernameRequestHandler,
                                          GameCenterAccountConfirmationCallback confirmationCallback,
                                          AccountTransferCallback successCallback);
  static bool TransferAsFacebookAccount(UsernameRequestHandler usernameRequestHandler,
                                        FacebookAccountConfirmationCallback confirmationCallback,
                                        AccountTransferCallback successCallback);

  // The reply's record: a missing key reads as no text, a date that is no decimal 64-bit
  // number as the zero date.
  static AccountTransferredInfo ReadInfo(const StringMap& reply);
};

}  // namespace Korvane
