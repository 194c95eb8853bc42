#pragma once
// The player's persistent record and its five parts, with their engine binary forms. The
// master keeps the authoritative copy; clients and game servers hold copies read from
// these forms (reply of 5002 and 5029, push 5025).
//
// What the content decides (the default items of a new inventory, the stamina rules) is
// handed in by the caller, so the records hold no process-wide state.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "playerdata/binary_form.h"
#include "content/settings/settings_documents.h"

namespace Korvane {

class ItemDatabase;
class HelmetItem;
class VestItem;
class BagItem;
class SkinItem;
class FullSkinItem;
class WeaponItem;
class GrenadeItem;
class MeleeWeaponItem;

// Countries are numbered from None 0 to HongKong 192.
enum class Country : std::uint8_t { None = 0, Belarus = 1, Zimbabwe = 191, HongKong = 192 };
inline constexpr int kCountryCount = 193;

struct PlayerDefinition {
  static constexpr std::uint32_t maxLevel = 50;
  static constexpr std::uint32_t maxBattlePassLevel = 200;
  static std::uint32_t GetNextLevelingExperience(std::uint32_t level);
  static std::uint32_t GetNextLevelingBattleExperience(std::uint32_t) { return 10; }
};

// The stamina rules of the content's rest settings.
struct RestRules {
  std::int32_t maxOfflineStamina = 50;
  float staminaPerOfflineMinutes = 0.5F;
  static RestRules Of(const RestSettings& settings) {
    return {settings.maxOfflineStamina, settings.staminaPerOfflineMinutes};
  }
};

struct ReadOnlyLevelingData {
  std::uint32_t level = 1;
  std::uint32_t experience = 0;
  static constexpr std::uint32_t maxLevel = PlayerDefinition::maxLevel;
  std::uint32_t nextLevelingExperience() const { return PlayerDefinition::GetNextLevelingExperience(level); }
};

class LevelingData {
 public:
  std::uint32_t level = 1;
  std::uint32_t experience = 0;

  void GainExperience(std::uint32_t expGain);
  ReadOnlyLevelingData GetReadOnlyData() const { return {level, experience}; }
  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

struct OwnedItemInfo {
  std::uint32_t itemID = 0;
  std::uint32_t itemLevel = 0;
  friend bool operator==(const OwnedItemInfo&, const OwnedItemInfo&) = default;
};

class InventoryData {
 public:
  // Empty: a record read from its form, or one without content.
  InventoryData() = default;
  // One entry per default item, in the given order, each at level 0 (a repeated default is
  // listed twice).
  explicit InventoryData(const std::vector<std::uint32_t>& defaultItems);

  std::vector<OwnedItemInfo> items;
  std::int32_t lastDummyItemResetSeason = 0;

  // Owns every default again; entries already present keep their levels.
  void Fix(const std::vector<std::uint32_t>& defaultItems);
  bool TryAddItem(std::uint32_t itemID, std::uint32_t itemLevel);
  std::vector<OwnedItemInfo>& GetOwnedItems() { return items; }
  const OwnedItemInfo* GetOwnedItem(std::uint32_t itemID) const;
  bool CheckForItem(std::uint32_t itemID) const { return GetOwnedItem(itemID) != nullptr; }
  bool CheckForItem(std::uint32_t itemID, std::uint32_t itemLevel) const;
  std::uint32_t GetItemLevel(std::uint32_t itemID) const;
  // Sorts the owned items that the database knows by kind, in list order, appending to the
  // given lists (never clearing them): guns by their type, then grenades, melee weapons,
  // helmets, vests, bags, skins and full skins; other kinds go nowhere.
  void GetItemList(const ItemDatabase& database, std::vector<const HelmetItem*>& helmetItems,
                   std::vector<const VestItem*>& vestItems, std::vector<const BagItem*>& bagItems,
                   std::vector<const SkinItem*>& skinItems, std::vector<const FullSkinItem*>& fullSkinItems,
                   std::vector<const WeaponItem*>& primaryWeaponItems,
                   std::vector<const WeaponItem*>& secondaryWeaponItems, std::vector<const GrenadeItem*>& grenadeItems,
                   std::vector<const MeleeWeaponItem*>& meleeWeaponItems) const;
  // Owns every item of the database at level 0, in its order, but missions and mission
  // conditions.
  void TempFullInventory(const ItemDatabase& database);

  void Serialize(engine::NetworkWriter& writer) const { SerializeOwnedItemInfoList(writer, items); }
  void Deserialize(engine::NetworkReader& reader) { DeserializeOwnedItemInfoList(reader, items); }
  static void SerializeOwnedItemInfoList(engine::NetworkWriter& writer, const std::vector<OwnedItemInfo>& list);
  static void DeserializeOwnedItemInfoList(engine::NetworkReader& reader, std::vector<OwnedItemInfo>& list);
};

struct ReadOnlyCurrencyData {
  std::uint32_t diamond = 0, coin = 0, medal = 0, steel = 0, copper = 0, arenaTicket = 0;
};

class CurrencyData {
 public:
  std::uint32_t Diamond = 0;
  std::uint32_t Coin = 0;
  std::uint32_t Medal = 0;
  std::uint32_t Steel = 0;
  std::uint32_t Copper = 0;
  std::uint32_t ArenaTicket = 0;

  ReadOnlyCurrencyData GetReadOnlyData() const { return {Diamond, Coin, Medal, Steel, Copper, ArenaTicket}; }
  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

struct ReadOnlyVIPSubscriptionData {
  UtcTime subscriptionEndTime;
  std::chrono::system_clock::duration GetRemainingTime() const {
    return subscriptionEndTime - std::chrono::system_clock::now();
  }
};

class VIPSubscriptionData {
 public:
  // Now: no VIP time.
  UtcTime subscriptionEndTime = std::chrono::system_clock::now();

  std::chrono::system_clock::duration GetRemainingTime() const {
    return subscriptionEndTime - std::chrono::system_clock::now();
  }
  bool Extend(int hrs);
  ReadOnlyVIPSubscriptionData GetReadOnlyData() const { return {subscriptionEndTime}; }
  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);
};

struct ReadOnlyRestData {
  UtcTime lastOfflineUtcTime;
  std::int32_t stamina = 0;
};

class RestData {
 public:
  explicit RestData(const RestRules& rules = {});
  RestData(const RestData& other);
  RestData& operator=(const RestData& other);

  UtcTime lastOfflineUtcTime;
  UtcTime lastOnlineUtcTime;
  std::int32_t stamina = 0;

  void RecordOnlineTime();
  void RecordOfflineTime();
  void ObtainStaminaFromOfflineRest(const RestRules& rules);
  std::int32_t ChangeStamina(std::int32_t delta);
  ReadOnlyRestData GetReadOnlyData() const;
  void Serialize(engine::NetworkWriter& writer) const;
  void Deserialize(engine::NetworkReader& reader);

 private:
  mutable std::mutex lock_;
};

struct ReadonlyPlayerData {
  std::int32_t UserId = 0;
  std::string Username;
  Korvane::CharacterType CharacterType = Korvane::CharacterType::None;
  Korvane::Country Country = Korvane::Country::None;
  ReadOnlyLevelingData LevelingData;
  ReadOnlyCurrencyData CurrencyData;
  ReadOnlyVIPSubscriptionData VIPSubscriptionData;
  ReadOnlyRestData RestData;
};

// The parts a 5025 push carries, by bit.
enum PlayerDataParts : std::uint32_t {
  LevelingPart = 1,
  InventoryPart = 2,
  CurrencyPart = 4,
  VIPPart = 8,
  RestPart = 16,
};

class PlayerData {
 public:
  PlayerData();
  PlayerData(const PlayerData& other);
  PlayerData& operator=(const PlayerData& other);

  // The store's document id; not in the binary form.
  std::string Id;
  std::int32_t UserId = 0;
  // Unset (null) until given; written as an empty string.
  std::optional<std::string> Username;
  Korvane::CharacterType CharacterType = Korvane::CharacterType::None;
  Korvane::Country Country = Korvane::Country::None;
  // Never null.
  std::shared_ptr<Korvane::LevelingData> LevelingData;
  std::shared_ptr<Korvane::InventoryData> InventoryData;
  std::shared_ptr<Korvane::CurrencyData> CurrencyData;
  std::shared_ptr<Korvane::VIPSubscriptionData> VIPSubscriptionData;
  std::shared_ptr<Korvane::RestData> RestData;

  // UserId 0, "GUEST", Male, country 1, fresh parts.
  static PlayerData GuestData();

  void Serialize(engine::NetworkWriter& writer) const;
  std::vector<std::uint8_t> Serialize() const;
  // Replaces every part with a new one, then fills it; parts held before stay untouched.
  // A body that does not hold a whole record fails the reader.
  void Deserialize(engine::NetworkReader& reader);
  // False when the bytes do not hold a whole record.
  bool Deserialize(std::span<const std::uint8_t> bytes);
  ReadonlyPlayerData GetReadonlyData() const;

  // The body of a 5025 push: the packed mask, then each part whose bit is set, in bit order.
  std::vector<std::uint8_t> SerializeParts(std::uint32_t mask) const;

 private:
  mutable std::recursive_mutex lock_;
};

}  // namespace Korvane
