#pragma once
// The client's copy of the signed-in player's record, replaced a part at a time by the
// master's pushes, with one event per replaced part. It lives in the world (one per client
// role), holds the guest record until the first sign-in, and nothing clears it on
// disconnection: the next sign-in replaces it.
//
// Main thread, except that subscribing to and leaving an event is safe from any thread.
// The saved loadouts that the same cache keeps come with the equipment's loadout records.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "playerdata/player_data.h"
#include "engine/core/event.h"

namespace Korvane {

class PlayerDataManager {
 public:
  static PlayerData& playerData();
  static UtcTime registerTime();
  static void SetRegisterTime(UtcTime time);
  static bool isInventoryDirty();
  static void SetInventoryDirty(bool dirty);
  static void ClearInventoryDirtyFlag() { SetInventoryDirty(false); }

  static engine::Event<>& onLevelUp();
  static engine::Event<>& onLevelingDataUpdate();
  static engine::Event<>& onInventoryDataUpdate();
  static engine::Event<>& onCurrencyDataUpdate();
  static engine::Event<>& onVIPSubscriptionDataUpdate();
  static engine::Event<>& onRestDataUpdate();

  static CharacterType GetCharacterType() { return playerData().CharacterType; }
  static Country GetCountry() { return playerData().Country; }
  static ReadOnlyLevelingData GetLevelingData() { return playerData().LevelingData->GetReadOnlyData(); }
  static ReadOnlyCurrencyData GetCurrencyData() { return playerData().CurrencyData->GetReadOnlyData(); }
  static ReadOnlyVIPSubscriptionData GetVIPSubscriptionData() {
    return playerData().VIPSubscriptionData->GetReadOnlyData();
  }
  static ReadOnlyRestData GetRestData() { return playerData().RestData->GetReadOnlyData(); }
  static std::vector<OwnedItemInfo>& GetOwnedItems() { return playerData().InventoryData->GetOwnedItems(); }
  static const OwnedItemInfo* GetOwnedItem(std::uint32_t itemID) { return playerData().InventoryData->GetOwnedItem(itemID); }
  static std::uint32_t GetItemLevel(std::uint32_t itemID) { return playerData().InventoryData->GetItemLevel(itemID); }

  // The part replacements of a push; each raises its event after the change. A level
  // event follows the levelling one only when the level rose.
  static void SetLevelingData(std::shared_ptr<LevelingData> levelingData);
  static void SetInventoryData(std::shared_ptr<InventoryData> inventoryData);
  static void SetCurrencyData(std::shared_ptr<CurrencyData> currencyData);
  static void SetVIPSubscriptionData(std::shared_ptr<VIPSubscriptionData> vipSubscriptionData);
  static void SetRestData(std::shared_ptr<RestData> restData);
  static void SetCharacterType(CharacterType characterType) { playerData().CharacterType = characterType; }
  static void SetCountry(Country country) { playerData().Country = country; }

  // After sign-in: the record replaces the cached one without an event.
  static void SetPlayerData(const PlayerData& record, UtcTime accountRegisterTime);

  // Applies the body of push 5025: the mask, then each part it names in bit order. False
  // when the body ends early; the parts read before stay applied.
  static bool ApplyRefreshPlayerData(std::span<const std::uint8_t> body);
};

}  // namespace Korvane
