/*
 * Turns a weapon into lists of floats that run parallel to the ability titles.
 * GetWeaponAbilityValue does the work: it has the gun calculate its stats at a level with a set of
 * attachments, then reduces them to one number for the ability asked for. The list methods call it
 * once per ability, or twice for gains, where the bare gun at the owned level is subtracted.
 * Nothing is kept between calls except the fixed order list.
 */
#include "ui/equipment/ability_data_manager.h"

#include <algorithm>
#include <cmath>

#include "client/playerdata/player_data_manager.h"
#include "engine/core/debug.h"

namespace Korvane {

namespace {

float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// A null item reads level 0, so callers need no check of their own.
uint32_t OwnedLevel(const ItemSystem::Item* item) { return item ? PlayerDataManager::GetItemLevel(item->GetID()) : 0; }

}  // namespace

// The order differs from the enum's numbers: AntiInfected is 7 but stands at position 0. Index the
// lists by position here, never by casting the type.
const std::vector<WeaponAbilityType>& AbilityDataManager::WeaponAbilityOrder() {
  static const std::vector<WeaponAbilityType> order{
      WeaponAbilityType::AntiInfected, WeaponAbilityType::Damage,      WeaponAbilityType::PvpDamage,
      WeaponAbilityType::FireRate,     WeaponAbilityType::Inaccuracy,  WeaponAbilityType::Instability,
      WeaponAbilityType::FireRange,    WeaponAbilityType::MagazineCapacity};
  return order;
}

// Paired with WeaponAbilityOrder by index, so a change to one list needs the same change in the
// other. The detail rows are also looked up by these texts, so they must stay distinct.
std::vector<std::string> AbilityDataManager::GetWeaponAbilityTitleList() {
  return {"Anti-Infected Strength", "Damage", "Pvp Damage", "Fire Rate", "Inaccuracy", "Instability", "Fire Range",
          "Magazine Capacity"};
}

float AbilityDataManager::GetWeaponAbilityValue(const WeaponItem* weapon, WeaponAbilityType type,
                                                const Attachments* attachments, std::optional<uint32_t> level) {
  const auto* gun = dynamic_cast<const GenericWeaponItem*>(weapon);
  // A null weapon ends here too, since dynamic_cast of null gives null.
  if (!gun) {
    engine::Debug::LogError("weaponItem not Generic");
    return 0;
  }
  // Capped before the cast, so a level above INT32_MAX cannot turn negative.
  const auto atLevel = static_cast<int32_t>(std::min<uint32_t>(level.value_or(OwnedLevel(gun)), INT32_MAX));
  GenericWeaponInfo info;
  WeaponRecoilInfo recoil;
  if (attachments) {
    Attachments copy = *attachments;  // the calculation sorts its list
    gun->CalculateGenericWeaponInfo(atLevel, &copy, info, recoil);
  } else {
    gun->CalculateGenericWeaponInfo(atLevel, nullptr, info, recoil);
  }
  switch (type) {
    case WeaponAbilityType::FireRate: return info.fireRate;
    case WeaponAbilityType::Damage:
      // The mean damage is scaled first and the flat bonus added after: 20 to 30 with multiplier
      // 1.2 and bonus 5 gives 25 * 1.2 + 5 = 35, while PvpDamage shows the plain 25.
      return (info.minDamage + info.maxDamage) * 0.5f * gun->additionalPveDamageMultiplier + gun->additionalPveDamage;
    case WeaponAbilityType::PvpDamage: return (info.minDamage + info.maxDamage) * 0.5f;
    case WeaponAbilityType::Inaccuracy: return info.maxInaccuracy * info.inaccurarcyMultiplierWhenAiming;
    case WeaponAbilityType::Instability:
      // Folds the recoil into one number: the length of the position kick times 5 plus the length
      // of the rotation kick times 0.5. Left and right are added into one sideways axis first. Up
      // 0.3, left 0.2, right 0.2 and front 0 give 5 * 0.5 = 2.5 before the rotation part.
      return 5 * Length(recoil.cameraKickUpPosRange, recoil.cameraKickLeftPosRange + recoil.cameraKickRightPosRange,
                        recoil.cameraKickFrontPosRange) +
             0.5f * Length(recoil.cameraKickUpRot, recoil.cameraKickLeftRotRange + recoil.cameraKickRightRotRange, 0);
    case WeaponAbilityType::FireRange: return (info.damageDropOffStart + info.damageDropOffEnd) * 0.5f;
    case WeaponAbilityType::MagazineCapacity: return static_cast<float>(info.maxClipCapacity);
    // Depends on the gun and the level alone, so attachments add 0 to it.
    case WeaponAbilityType::AntiInfected: return static_cast<float>(gun->GetPveLevel(atLevel));
  }
  // Every enumerator returns above, so only a number outside the enum gets here.
  engine::Debug::LogError(std::string("have other abilityType") + std::to_string(static_cast<int32_t>(type)));
  return 0;
}

std::vector<float> AbilityDataManager::GetWeaponAbilityValueList(const WeaponItem* weapon, uint32_t level,
                                                                 const Attachments* attachments) {
  std::vector<float> values;
  for (WeaponAbilityType type : WeaponAbilityOrder()) values.push_back(GetWeaponAbilityValue(weapon, type, attachments, level));
  return values;
}

std::vector<float> AbilityDataManager::GetWeaponAbilityIncreaseValueList(const WeaponItem* weapon,
                                                                         const Attachments* attachments,
                                                                         bool previewUpgrade) {
  const uint32_t current = OwnedLevel(weapon);
  uint32_t target = current;
  if (previewUpgrade) {
    // With 5 steps, owned level 4 previews level 5; owned level 5 stays at 5, so without
    // attachments its gains are all 0.
    target = current + 1;
    if (const auto* gun = dynamic_cast<const GenericWeaponItem*>(weapon))
      target = std::min<uint32_t>(target, static_cast<uint32_t>(gun->upgradeInfos.size()));
  }
  std::vector<float> gains;
  for (WeaponAbilityType type : WeaponAbilityOrder())
    gains.push_back(GetWeaponAbilityValue(weapon, type, attachments, target) -
                    GetWeaponAbilityValue(weapon, type, nullptr, current));
  return gains;
}

// The gain of this one attachment at the owned level, measured against the gun with none, whatever
// the player has equipped.
std::vector<float> AbilityDataManager::GetWeaponAttachAbilityValue(const WeaponItem* weapon,
                                                                   const WeaponAttachmentItem* attachment) {
  const uint32_t level = OwnedLevel(weapon);
  const Attachments one{attachment};
  std::vector<float> gains;
  for (WeaponAbilityType type : WeaponAbilityOrder())
    gains.push_back(GetWeaponAbilityValue(weapon, type, &one, level) - GetWeaponAbilityValue(weapon, type, nullptr, level));
  return gains;
}

uint32_t AbilityDataManager::UpgradeStepCount(const ItemSystem::Item* item) {
  if (const auto* gun = dynamic_cast<const GenericWeaponItem*>(item)) return static_cast<uint32_t>(gun->upgradeInfos.size());
  if (const auto* equipment = dynamic_cast<const EquipmentItem*>(item))
    return static_cast<uint32_t>(equipment->upgradeInfos.size());
  return 0;
}

std::string AbilityDataManager::GetItemLevelStr(const ItemSystem::Item* item) {
  const uint32_t steps = UpgradeStepCount(item);
  // With 5 steps, levels 0 to 4 read "1" to "5" and level 5 reads "Max". Without steps the level
  // is not looked up, and 0 >= 0 leads to "Max".
  const uint32_t level = steps > 0 ? OwnedLevel(item) : 0;
  if (level >= steps) return "Max";
  return std::to_string(level + 1);
}

std::vector<std::string> AbilityDataManager::GetMeleeWeaponAbilityTitleList() { return {"Anti-Infected Strength", "Damage"}; }

std::vector<float> AbilityDataManager::GetMeleeWeaponAbilityValue(const MeleeWeaponItem* melee) {
  // Two zeros, not an empty list, keep the count equal to the melee titles, which SetupItemDetail
  // requires.
  if (!melee) return {0, 0};
  return {static_cast<float>(melee->pveLevel), melee->damage * melee->additionalPveDamageMultiplier + melee->additionalPveDamage};
}

}  // namespace Korvane
