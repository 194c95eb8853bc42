/*
 * Looks up configured sprite names and text colours for the interface, and builds the shared focus
 * image on demand. Lookups scan the lists set on the component, except equipment pictures, which
 * come from a map that Awake fills, so they are empty before it has run. A missing entry gives an
 * empty name rather than a failure, and SetLadderRankImage relies on that to hide an image without
 * a badge. The ladder lookups share EntryFor, and the coloured strings share ColorFormat and
 * FormatWith.
 */
#include "ui/toolkit/game_ui_setting_center.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/items/item.h"
#include "content/items/progression.h"
#include "content/items/weapons.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace Korvane::UI {

void GameUISettingCenter::Awake() {
  Singleton::Awake();
  // emplace keeps the first entry when a kind is listed twice. Later changes to equipSpriteList do
  // not reach the map.
  for (const EquipmentItemSprite& entry : equipSpriteList) equipSpriteDict_.emplace(entry.itemType, entry.sprite);
}

// A null item fails each cast and ends in the logging branch. The first matching class wins, so a
// new kind derived from one tested here must be tested before it. A known kind with no configured
// picture gives an empty name without logging.
std::string GameUISettingCenter::GetItemTypeSprite(const ItemSystem::Item* item) const {
  EquipmentItemType key;
  if (const auto* weapon = dynamic_cast<const WeaponItem*>(item))
    key = weapon->weaponType == WeaponType::PrimaryWeapon ? EquipmentItemType::PrimaryWeaponItem
                                                          : EquipmentItemType::SecondaryWeaponItem;
  else if (dynamic_cast<const MeleeWeaponItem*>(item)) key = EquipmentItemType::MeleeWeaponItem;
  else if (dynamic_cast<const HelmetItem*>(item)) key = EquipmentItemType::HelmetItem;
  else if (dynamic_cast<const VestItem*>(item)) key = EquipmentItemType::VestItem;
  else if (dynamic_cast<const SkinItem*>(item)) key = EquipmentItemType::SkinItem;
  else if (dynamic_cast<const BagItem*>(item)) key = EquipmentItemType::BagItem;
  else if (dynamic_cast<const FullSkinItem*>(item)) key = EquipmentItemType::FullSkin;
  else {
    engine::Debug::Log("not register item");
    return {};
  }
  const auto found = equipSpriteDict_.find(key);
  return found == equipSpriteDict_.end() ? std::string() : found->second;
}

// Takes a plain 64-bit number so that callers can ask for rank + 1 or rank - 1 without forming an
// enum value that may not exist. The first matching entry wins; the pointer refers into
// ladderRankSprite and is good only until that list changes.
const LadderRankSprite* GameUISettingCenter::EntryFor(int64_t rank) const {
  for (const LadderRankSprite& entry : ladderRankSprite)
    if (static_cast<int64_t>(entry.rank) == rank) return &entry;
  return nullptr;
}

std::string GameUISettingCenter::GetLadderRankSprite(LadderRank rank) const {
  const LadderRankSprite* entry = EntryFor(static_cast<int64_t>(rank));
  return entry ? entry->badgeSprite : std::string();
}

// Both outputs are always written, so a rank without an entry clears whatever the caller had in
// them.
void GameUISettingCenter::GetLadderRankSprite(LadderRank rank, std::string& badgeSprite, std::string& bgSprite) const {
  const LadderRankSprite* entry = EntryFor(static_cast<int64_t>(rank));
  badgeSprite = entry ? entry->badgeSprite : std::string();
  bgSprite = entry ? entry->bgSprite : std::string();
}

// Next means the numeric value plus one, not the next list entry, so the list order does not
// matter and a gap in the values gives an empty name.
std::string GameUISettingCenter::GetNextLadderRankSprite(LadderRank currentRank) const {
  const LadderRankSprite* entry = EntryFor(static_cast<int64_t>(currentRank) + 1);
  return entry ? entry->badgeSprite : std::string();
}

std::string GameUISettingCenter::GetPrevLadderRankSprite(LadderRank currentRank) const {
  // Below Undetermined there is no rank.
  const LadderRankSprite* entry = EntryFor(static_cast<int64_t>(currentRank) - 1);
  return entry && currentRank != LadderRank::Undetermined ? entry->badgeSprite : std::string();
}

// Only one icon is returned even for a mixed price: 5 coins and 3 diamonds give the coin icon.
// Coins use freeIconSprite and diamonds goldCoinIconSprite, a pairing the SaleFor overload must
// share.
std::string GameUISettingCenter::GetCurrenyIcon(const CurrencyAmount& amount) const {
  if (amount.coinAmount) return freeIconSprite;
  if (amount.diamondAmount) return goldCoinIconSprite;
  if (amount.copperAmount) return copperSprite;
  if (amount.steelAmount) return steelSprite;
  if (amount.staminaAmount) return staminaSprite;
  if (amount.arenaTicketAmount) return arenaTicketSprite;
  return {};
}

std::string GameUISettingCenter::GetCurrenyIcon(SaleFor saleFor) const {
  switch (saleFor) {
    case SaleFor::Coin: return freeIconSprite;
    case SaleFor::Diamond: return goldCoinIconSprite;
  }
  // Reached only by a value outside the two enumerators, such as a number cast to SaleFor.
  return {};
}

std::string GameUISettingCenter::GetCharacterIcon(CharacterType type) const {
  for (const CharacterIconSprite& entry : characterIcons)
    if (entry.type == type) return entry.sprite;
  return {};
}

std::string GameUISettingCenter::GetRankSpriteByLevel(uint32_t level) const {
  // Levels 0 to 9 give index 0 and level 37 gives 3. With only three pictures, index 3 is past the
  // end, so the error is logged and picture 0 is used.
  const auto index = static_cast<size_t>(std::floor(static_cast<float>(level) / 10.0f));
  if (index < rankSprite.size()) return rankSprite[index];
  engine::Debug::LogError("over rank Sprite length. targetIndex: " + std::to_string(index) +
                          "|| rankSprite.Length: " + std::to_string(rankSprite.size()));
  return rankSprite.empty() ? std::string() : rankSprite.front();
}

std::string GameUISettingCenter::ColorFormat(engine::Color color) {
  const auto byte = [](float channel) {
    // Clamping keeps each channel within two hex digits; 0.5 becomes 127.5, which rounds to 128,
    // or 80.
    return static_cast<unsigned>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
  };
  // Eight digits and the terminating null fill this exactly.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b), byte(color.a));
  return std::string("<color=#") + hex + ">{0}</color>";
}

namespace {
// Replaces the first {0} only and does not scan the inserted text, so a message that itself
// contains {0} comes out unchanged.
std::string FormatWith(std::string format, const std::string& message) {
  const size_t at = format.find("{0}");
  if (at != std::string::npos) format.replace(at, 3, message);
  return format;
}
}  // namespace

std::string GameUISettingCenter::ConvertDiamondColorStr(const std::string& message) const {
  return FormatWith(ColorFormat(goldCoinTextColor), message);
}

std::string GameUISettingCenter::ConvertCoinColorStr(const std::string& message) const {
  return FormatWith(ColorFormat(freeCoinTextColor), message);
}

// The image gets its sprite only when it is created, so a later change to focusSpr shows up only
// after the image has been destroyed and rebuilt. It is created without a parent, and placing it
// is left to the caller.
engine::Image* GameUISettingCenter::focusImage() {
  if (engine::Image* image = focusImage_.Get()) return image;
  engine::GameObject* object = engine::GameObject::Create("FocusImage");
  object->transform()->SetPosition(engine::Vector3{1000, 0, 0});
  object->AddComponent<engine::RectTransform>();
  auto* image = object->AddComponent<engine::Image>();
  image->sprite = focusSpr;
  focusImage_ = engine::Ref<engine::Image>(image);
  return image;
}

void GameUISettingCenter::SetLadderRankImage(LadderRank ladderRank, engine::Image* targetImage) const {
  if (!targetImage) return;
  targetImage->sprite = GetLadderRankSprite(ladderRank);
  // Set on each call, not just to hide: an image hidden for a rank without a badge comes back once
  // a rank with one is set.
  targetImage->gameObject()->SetActive(!targetImage->sprite.empty());
}

// Only stores the pair and notifies nobody. The index reads -1 until the first call.
void GameUISettingCenter::SetGameModeIndex(int32_t gameModeIndex, std::string gameModeKey) {
  gameModeIndex_ = gameModeIndex;
  gameModeKey_ = std::move(gameModeKey);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::GameUISettingCenter)
