/*
 * Turns each economy request into a filled packet and hands it, with its operation code, to one
 * shared helper that serialises it, sends it and passes the outcome to the caller's callback. The
 * methods keep no state between calls: the callback travels inside the reply handler. Arguments
 * are put into the packet without a check in these methods.
 */
#include "client/playerdata/operations/transaction_operation.h"

#include <stdexcept>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"

namespace Korvane {
namespace {

namespace net = Vessik::Networking;

// The callback may be empty, in which case the outcome is dropped. A packet that cannot be
// serialised is reported before this returns, so a caller must be ready for its callback to run
// inside its own call.
void Send(std::int16_t opCode, const net::SerializablePacket& packet, SuccessCallback callback) {
  std::vector<std::uint8_t> body;
  try {
    // Only the serialising sits in the try, so an invalid_argument thrown while sending is not
    // taken for an oversized string.
    body = packet.ToBytes();
  } catch (const std::invalid_argument&) {
    // A string beyond the packet form's 16-bit count: nothing is sent.
    if (callback) callback(false, TranslatedFailure(nullptr));
    return;
  }
  // The callback can be moved here because the failure path above, the only other user, has
  // already returned.
  SendToMaster(opCode, std::move(body),
               [callback = std::move(callback)](net::ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status == net::ResponseStatus::Success) return callback(true, std::nullopt);
                 callback(false, TranslatedFailure(message));
               });
}

}  // namespace

void TransactionOperation::InitiateMarketItemTransaction(const std::string& marketItemID,
                                                         InGameTransactionCurrency currency, SuccessCallback callback) {
  MarketItemTransactionPacket packet;
  packet.marketItemID = marketItemID;
  packet.transactionCurrency = currency;
  Send(KorvaneOpCode::PurchaseMarketItem, packet, std::move(callback));
}

void TransactionOperation::InitiateMarketCurrencyItemTransaction(const std::string& marketCurrencyItemID,
                                                                 InGameTransactionCurrency currency,
                                                                 SuccessCallback callback) {
  MarketCurrencyItemTransactionPacket packet;
  packet.marketCurrencyItemID = marketCurrencyItemID;
  packet.transactionCurrency = currency;
  Send(KorvaneOpCode::PurchaseMarketCurrencyItem, packet, std::move(callback));
}

void TransactionOperation::InitiateItemUpgradeTransaction(std::uint32_t itemID, SuccessCallback callback) {
  ItemUpgradeTransactionPacket packet;
  packet.itemID = itemID;
  Send(KorvaneOpCode::UpgradeItem, packet, std::move(callback));
}

void TransactionOperation::InitiateImmediateCompletingMissionTransaction(std::uint32_t missionItemID,
                                                                         SuccessCallback callback) {
  ImmediateCompletingMissionTransactionPacket packet;
  packet.missionItemID = missionItemID;
  Send(KorvaneOpCode::ImmediatelyCompleteMission, packet, std::move(callback));
}

void TransactionOperation::InitiateItemDisintegrateTransaction(std::uint32_t itemID, SuccessCallback callback) {
  ItemDisintegrateTransactionPacket packet;
  packet.itemID = itemID;
  Send(KorvaneOpCode::DisintegrateItem, packet, std::move(callback));
}

void TransactionOperation::SubmitRedeemCode(const std::string& code, SuccessCallback callback) {
  RedeemCodePacket packet;
  packet.redeemCode = code;
  Send(KorvaneOpCode::SubmitRedeemCode, packet, std::move(callback));
}

}  // namespace Korvane
