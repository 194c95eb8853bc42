#pragma once
// AbilityDataManager: the numbers the item detail notices show as ability bars, computed anew
// on every call from the weapon's content definition at an item level and with a set of
// attachments (never changed: the lists given are copied), and the level label of an item.
//
// - A gun that is not a generic weapon reads 0 for every ability, with the error
//   "weaponItem not Generic" for each value.
// - Without a level the player's owned level is used.
// - The increase list holds, per ability, the value at the target level with the given
//   attachments minus the value at the owned level without any; with previewUpgrade the
//   target is the next level (never past the last step).
// - The level label is "Max" at or past the number of upgrade steps (every item without
//   steps: melee weapons, grenades, attachments, none), else the owned level plus 1.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/items/weapons.h"

namespace Korvane {

enum class WeaponAbilityType : int32_t {
  FireRate = 0,
  Damage = 1,
  Inaccuracy = 2,
  Instability = 3,
  FireRange = 4,
  MagazineCapacity = 5,
  PvpDamage = 6,
  AntiInfected = 7,
};

class AbilityDataManager {
 public:
  using Attachments = std::vector<const WeaponAttachmentItem*>;

  // The display order of every list below.
  static const std::vector<WeaponAbilityType>& WeaponAbilityOrder();
  static std::vector<std::string> GetWeaponAbilityTitleList();
  static std::vector<float> GetWeaponAbilityValueList(const WeaponItem* weapon, uint32_t level,
                                                      const Attachments* attachments);
  static float GetWeaponAbilityValue(const WeaponItem* weapon, WeaponAbilityType type, const Attachments* attachments,
                                     std::optional<uint32_t> level = std::nullopt);
  static std::vector<float> GetWeaponAbilityIncreaseValueList(const WeaponItem* weapon, const Attachments* attachments,
                                                              bool previewUpgrade);
  static std::vector<float> GetWeaponAttachAbilityValue(const WeaponItem* weapon, const WeaponAttachmentItem* attachment);
  static std::string GetItemLevelStr(const ItemSystem::Item* item);
  static std::vector<std::string> GetMeleeWeaponAbilityTitleList();
  static std::vector<float> GetMeleeWeaponAbilityValue(const MeleeWeaponItem* melee);

  // The number of upgrade steps of a gun or a piece of equipment, 0 for every other item.
  static uint32_t UpgradeStepCount(const ItemSystem::Item* item);
};

}  // namespace Korvane
