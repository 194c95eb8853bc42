// The entrance's wrappers of the account transfer that the transfer panel starts.

#include <memory>

#include "client/session/account_linking_helper.h"
#include "client/session/account_transfer_operation.h"
#include "engine/services/platform_kits.h"
#include "ui/menus/entrance_screen.h"

namespace Korvane::UI {

namespace {

constexpr const char* kMigrating = "Migrating";

// Packs the panel's two callbacks into the one handler that the external transfers take; both are
// moved, so the caller's copies are spent.
UsernameRequestHandler RequestHandler(KorvaneSafeZoneEntrance::TransferUsernameProvider usernameProvider,
                                      KorvaneSafeZoneEntrance::TransferErrorHandler errorHandler) {
  return UsernameRequestHandler{std::move(usernameProvider), std::move(errorHandler)};
}

// The account the platform signed in is the one to move: no question to the player.
template <class Account>
void ConfirmAtOnce(const Account&, std::shared_ptr<ConfirmationCheck> check) {
  // The account argument is ignored; it is there so that one template fits the confirmation
  // signature of each platform's account type.
  check->Confirm(true);
}

}  // namespace

// Wraps the panel's callback for all four transfers, so that the waiting closes on success and on
// failure alike.
AccountTransferCallback KorvaneSafeZoneEntrance::TransferAnswer(AccountTransferCallback callback) {
  return Guarded([callback](KorvaneSafeZoneEntrance& e, bool successful, const AccountTransferredInfo& info,
                            const OptionalText& error) {
    // The waiting closes before the callback runs; the other way round, it would also close a
    // waiting that the callback has just opened.
    e.CloseWaiting();
    // The callback may be empty; the waiting is closed even then.
    if (callback) callback(successful, info, error);
  });
}

void KorvaneSafeZoneEntrance::TransferAsNormalAccount(const std::string& loginID, const std::string& password,
                                                      const std::string& username, const std::string& email,
                                                      AccountTransferCallback callback) {
  // Shown before the transfer starts, so that an answer arriving within the call still finds a
  // waiting to close.
  ShowWaiting(kMigrating);
  // No start result is checked here, unlike in the external transfers: closing the waiting is left
  // to TransferAnswer alone.
  AccountTransferOperation::TransferAsNormalAccount(loginID, password, username, email,
                                                    TransferAnswer(std::move(callback)));
}

// An external transfer that cannot start on this platform says nothing: the waiting closes.
void KorvaneSafeZoneEntrance::TransferAsGoogleAccount(TransferUsernameProvider usernameProvider,
                                                      TransferErrorHandler errorHandler,
                                                      AccountTransferCallback callback) {
  ShowWaiting(kMigrating);
  // The result decides who closes the waiting: after true it is TransferAnswer, once the answer
  // comes; after false it is the CloseWaiting below.
  if (!AccountTransferOperation::TransferAsGoogleAccount(RequestHandler(std::move(usernameProvider), std::move(errorHandler)),
                                                         &ConfirmAtOnce<engine::GoogleSignInUser>,
                                                         TransferAnswer(std::move(callback))))
    CloseWaiting();
}

void KorvaneSafeZoneEntrance::TransferAsFacebookAccount(TransferUsernameProvider usernameProvider,
                                                        TransferErrorHandler errorHandler,
                                                        AccountTransferCallback callback) {
  ShowWaiting(kMigrating);
  // Same split as for Google: a false start closes the waiting here, a true one leaves it to the
  // answer.
  if (!AccountTransferOperation::TransferAsFacebookAccount(
          RequestHandler(std::move(usernameProvider), std::move(errorHandler)),
          &ConfirmAtOnce<engine::FacebookLoginResult>, TransferAnswer(std::move(callback))))
    CloseWaiting();
}

void KorvaneSafeZoneEntrance::TransferAsGameCenterAccount(TransferUsernameProvider usernameProvider,
                                                          TransferErrorHandler errorHandler,
                                                          AccountTransferCallback callback) {
  ShowWaiting(kMigrating);
  // The account type in ConfirmAtOnce must match the platform's own, here the game service player.
  if (!AccountTransferOperation::TransferAsGameCenterAccount(
          RequestHandler(std::move(usernameProvider), std::move(errorHandler)),
          &ConfirmAtOnce<engine::GameServicePlayer>, TransferAnswer(std::move(callback))))
    CloseWaiting();
}

}  // namespace Korvane::UI
