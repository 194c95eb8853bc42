#pragma once
// The client's requests about rewarded advertisements and the daily sign-in reward. The
// master keeps the claims left, the cool-downs and the calendar; these only ask and claim,
// and report every failure (refusal, time-out, no connection) as the failure form of their
// callback, without text. Balances change through the master's later record push.

#include <cstdint>
#include <functional>
#include <string>

#include "content/items/lootbox.h"

namespace Korvane {

struct PlayerAdRewardOperations {
  // (success, claims left today, seconds until the next claim); (false, 0, 0) on failure.
  using ObtainAdRewardRecordDelegate = std::function<void(bool isSuccessful, std::int32_t remaining, float cooldown)>;
  using ObtainAdStaminaRewardRecordDelegate = ObtainAdRewardRecordDelegate;
  // The advertisement lootbox granted; null on failure and when the local content holds
  // no advertisement lootbox under the answered identifier.
  using ObtainAdRewardDelegate = std::function<void(bool isSuccessful, const LootboxAds* lootbox)>;

  static void ObtainAdRewardRecord(ObtainAdRewardRecordDelegate callback);
  static void ObtainAdStaminaRewardRecord(ObtainAdStaminaRewardRecordDelegate callback);
  static void ObtainAdArenaTicketRewardRecord(ObtainAdStaminaRewardRecordDelegate callback);
  static void ObtainAdReward(ObtainAdRewardDelegate callback);
  static void ObtainAdStaminaReward(std::function<void(bool)> callback);
  static void ObtainAdArenaTicketReward(std::function<void(bool)> callback);

  // The same claims for a screen that tells the player why one failed: on failure `error`
  // is the master's text translated ("Unknown error" translated when it gave none, and for
  // a granted lootbox the local content does not hold). The lootbox is null but for 7011.
  using ClaimAnswer = std::function<void(bool isSuccessful, const LootboxAds* lootbox, const std::string& error)>;
  static void ClaimAdReward(ClaimAnswer callback);
  static void ClaimAdStaminaReward(ClaimAnswer callback);
  static void ClaimAdArenaTicketReward(ClaimAnswer callback);
};

struct KorvaneDailyRewardsManager {
  // (true, the calendar position just rewarded); (false, 0) on failure.
  using ObtainDailyRewardCallbackDelegate = std::function<void(bool isSuccessful, std::uint32_t currentIndex)>;
  static void SendObtainDailyRewardRequest(ObtainDailyRewardCallbackDelegate callback);
};

}  // namespace Korvane
