#pragma once
// The client's requests for changes to its economy: buy a market item or a currency pack,
// upgrade or disintegrate an owned item, finish a mission at once, redeem a code. Each sends
// one big-endian packet and reports once through its callback: success, or the master's
// message code translated ("Unknown error" without one, "Time out" when unanswered). The
// client never changes balances itself; the master's record push that follows does.

#include <cstdint>
#include <string>

#include "client/playerdata/operations/player_operations.h"
#include "playerdata/transactions.h"

namespace Korvane {

struct TransactionOperation {
  static void InitiateMarketItemTransaction(const std::string& marketItemID, InGameTransactionCurrency currency,
                                            SuccessCallback callback);
  static void InitiateMarketCurrencyItemTransaction(const std::string& marketCurrencyItemID,
                                                    InGameTransactionCurrency currency, SuccessCallback callback);
  static void InitiateItemUpgradeTransaction(std::uint32_t itemID, SuccessCallback callback);
  static void InitiateImmediateCompletingMissionTransaction(std::uint32_t missionItemID, SuccessCallback callback);
  static void InitiateItemDisintegrateTransaction(std::uint32_t itemID, SuccessCallback callback);
  static void SubmitRedeemCode(const std::string& code, SuccessCallback callback);
};

}  // namespace Korvane
