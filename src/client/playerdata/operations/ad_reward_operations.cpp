/*
 * Sends the advertisement and daily sign-in requests to the master and turns each answer into one
 * callback. The public methods mostly choose an op code and hand it to a shared helper; the
 * helpers differ in what they take from the answer: a record, the bare status, or a lootbox id
 * looked up in the local content. Every request goes out with an empty body. Nothing is kept
 * between calls: the callback travels inside the answer handler, and an empty callback means the
 * answer is dropped.
 */
#include "client/playerdata/operations/ad_reward_operations.h"

#include <string>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "content/items/databases.h"
#include "engine/core/debug.h"
#include "engine/net/network_writer.h"
#include "masterserver/net/endian_bit_converter.h"

namespace Korvane {
namespace {

namespace net = Vessik::Networking;

// Demands exactly four bytes, so an empty, short or longer body gives no value instead of a
// misread number. The bytes 00 00 01 02 give 258.
std::optional<std::int32_t> BigEndianInt(std::span<const std::uint8_t> body) {
  if (body.size() != 4) return std::nullopt;
  return net::EndianBitConverter::Big.ToInt32(body, 0);
}

// The record answers: int32 claims left, float seconds of cool-down, little-endian.
void RequestRecord(std::int16_t opCode, const char* logLabel, PlayerAdRewardOperations::ObtainAdRewardRecordDelegate callback) {
  // The handler keeps logLabel as a bare pointer, so the text must outlive the request; the
  // callers here pass string literals, or null for no log line.
  SendToMaster(opCode, {}, [logLabel, callback = std::move(callback)](net::ResponseStatus status,
                                                                      const net::IncommingMessagePtr& message) {
    if (!callback) return;
    if (status != net::ResponseStatus::Success) return callback(false, 0, 0);
    engine::NetworkReader reader(AnswerBytes(message));
    const std::int32_t remaining = reader.ReadInt32();
    const float cooldown = reader.ReadSingle();
    // One check after both reads covers either of them coming up short, so a half-read record is
    // reported as a failure and never as numbers.
    if (reader.Failed()) return callback(false, 0, 0);
    if (logLabel) engine::Debug::Log(std::string(logLabel) + std::to_string(remaining));
    callback(true, remaining, cooldown);
  });
}

// Only the status decides here; the body of the answer is not looked at, so a caller that needs
// the granted item has to use a path through GrantedLootbox.
void RequestClaim(std::int16_t opCode, std::function<void(bool)> callback) {
  SendToMaster(opCode, {}, [callback = std::move(callback)](net::ResponseStatus status, const net::IncommingMessagePtr&) {
    if (callback) callback(status == net::ResponseStatus::Success);
  });
}

// The lootbox of the content named by a 7011 answer; null when it holds none.
const LootboxAds* GrantedLootbox(const net::IncommingMessagePtr& message) {
  // -1 stands for no answer: a box id is never negative.
  const auto id = BigEndianInt(AnswerBytes(message)).value_or(-1);
  const LootboxDatabase* lootboxes = LootboxDatabase::instance();
  // The sign is tested before the cast, since -1 would turn into 4294967295 and be looked up like
  // a real id. The dynamic_cast also gives null when the item found is a lootbox of another kind.
  return id >= 0 && lootboxes ? dynamic_cast<const LootboxAds*>(lootboxes->GetItemByID(static_cast<std::uint32_t>(id)))
                              : nullptr;
}

// `lootbox` says whether a successful answer names a box. When it is false the body is ignored and
// success is reported with a null box, so callers must not take null alone as failure.
void ClaimWithText(std::int16_t opCode, bool lootbox, PlayerAdRewardOperations::ClaimAnswer callback) {
  SendToMaster(opCode, {}, [lootbox, callback = std::move(callback)](net::ResponseStatus status,
                                                                     const net::IncommingMessagePtr& message) {
    if (!callback) return;
    // The status comes first because the body means different things: an error text on failure, a
    // box id on success.
    if (status != net::ResponseStatus::Success) return callback(false, nullptr, TranslatedFailure(message));
    if (!lootbox) return callback(true, nullptr, {});
    const LootboxAds* box = GrantedLootbox(message);
    if (!box) {
      engine::Debug::LogWarning("the granted advertisement lootbox is not in the content");
      // The master answered with success, so its message holds an id and no error text; passing
      // null asks for the general failure text instead.
      return callback(false, nullptr, TranslatedFailure(nullptr));
    }
    callback(true, box, {});
  });
}

}  // namespace

void PlayerAdRewardOperations::ClaimAdReward(ClaimAnswer callback) {
  ClaimWithText(KorvaneOpCode::ObtainAdReward, true, std::move(callback));
}

void PlayerAdRewardOperations::ClaimAdStaminaReward(ClaimAnswer callback) {
  ClaimWithText(KorvaneOpCode::ObtainAdStaminaReward, false, std::move(callback));
}

void PlayerAdRewardOperations::ClaimAdArenaTicketReward(ClaimAnswer callback) {
  ClaimWithText(KorvaneOpCode::ObtainAdArenaTicketReward, false, std::move(callback));
}

void PlayerAdRewardOperations::ObtainAdRewardRecord(ObtainAdRewardRecordDelegate callback) {
  RequestRecord(KorvaneOpCode::ObtainAdRewardRecord, nullptr, std::move(callback));
}

void PlayerAdRewardOperations::ObtainAdStaminaRewardRecord(ObtainAdStaminaRewardRecordDelegate callback) {
  RequestRecord(KorvaneOpCode::ObtainAdStaminaRewardRecord, "remainingAdStiminaRewardCount:", std::move(callback));
}

void PlayerAdRewardOperations::ObtainAdArenaTicketRewardRecord(ObtainAdStaminaRewardRecordDelegate callback) {
  RequestRecord(KorvaneOpCode::ObtainAdArenaTicketRewardRecord, "remainingAdArenaTicketRewardCount: ",
                std::move(callback));
}

void PlayerAdRewardOperations::ObtainAdReward(ObtainAdRewardDelegate callback) {
  SendToMaster(KorvaneOpCode::ObtainAdReward, {},
               [callback = std::move(callback)](net::ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (!callback) return;
                 // The success flag follows the box, not the status: a granted id that the local
                 // content can't resolve is reported as (false, null), so a true result always
                 // comes with a box.
                 const LootboxAds* box = status == net::ResponseStatus::Success ? GrantedLootbox(message) : nullptr;
                 callback(box != nullptr, box);
               });
}

void PlayerAdRewardOperations::ObtainAdStaminaReward(std::function<void(bool)> callback) {
  RequestClaim(KorvaneOpCode::ObtainAdStaminaReward, std::move(callback));
}

void PlayerAdRewardOperations::ObtainAdArenaTicketReward(std::function<void(bool)> callback) {
  RequestClaim(KorvaneOpCode::ObtainAdArenaTicketReward, std::move(callback));
}

void KorvaneDailyRewardsManager::SendObtainDailyRewardRequest(ObtainDailyRewardCallbackDelegate callback) {
  SendToMaster(KorvaneOpCode::RequestObtainDailyReward, {},
               [callback = std::move(callback)](net::ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (!callback) return;
                 const auto index = status == net::ResponseStatus::Success ? BigEndianInt(AnswerBytes(message)) : std::nullopt;
                 // Position 0 is a valid answer, so callers must tell failure by the flag and not
                 // by the index. Negative values are turned away before the cast, which would make
                 // -1 into 4294967295.
                 if (!index || *index < 0) return callback(false, 0);
                 callback(true, static_cast<std::uint32_t>(*index));
               });
}

}  // namespace Korvane
