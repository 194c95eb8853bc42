#pragma once
// The game-wide settings documents: values designers tune without a new app. Each is
// loaded once with the content set and read through its class-wide instance().

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "content/items/currency.h"
#include "content/items/item.h"
#include "content/items/progression.h"
#include "content/items/weapons.h"
#include "engine/core/world_local.h"

namespace Korvane {

struct PlatformSpecificURL {
  int32_t platform = 0;  // the runtime platform code
  std::string url;
};

struct Url {
  std::string defaultUrl;
  std::vector<PlatformSpecificURL> platformSpecificUrls;
  // The url of the first entry for that platform, else defaultUrl.
  const std::string& GetUrl(int32_t runningPlatform) const;
};

enum class MapType { PVP, PVE, SafeZone, Raid };

struct GameMapSetting {
  std::string scenePath;
  bool enabled = true;
  std::string displayName;
  ItemSystem::BundleAssetReference customMatchSprite;
};

struct GameModeSetting {
  std::string displayName;
  bool enabled = true;
  MapType mapType = MapType::PVP;
  ItemSystem::BundleAssetReference gameRule;
  std::vector<GameMapSetting> m_gameMapSettings;
  std::vector<GameMapSetting> gameMapSettings;  // derived: the enabled maps, in order
  ItemSystem::BundleAssetReference icon;
};

struct KorvaneGameSettings : SettingsDocument<KorvaneGameSettings> {
  Url masterServerAddress;
  std::string gameVersion;
  std::string googleWebClientId = "305718246190-k3v9q2m7x1c8p4n6w0r5t2y8u1i3o7a9.apps.googleusercontent.com";
  std::string googleAppleBundleIdentifier = "com.vessik.korvane";
  std::string ironSourceAppKeyAndroid = "c3e6b8f4";
  std::string ironSourceAppKeyIOS = "4b9d1e7c";
  uint32_t adRewardCountPerDay = 10;
  uint32_t adStaminaRewardCountPerDay = 10;
  uint32_t adArenaTicketRewardCountPerDay = 3;
  uint32_t adStaminaReward = 6;
  uint32_t adArenaTicketReward = 2;
  bool isCreatingCustomGameVipPrivilege = true;
  YearMonthDay dummyResetStartTime{2019, 9, 19};
  std::vector<GameModeSetting> m_gameModeSettings;
  std::vector<GameModeSetting> gameModeSettings;  // derived: the enabled modes, in order

  // What happens after the document is read: the enabled modes and maps are picked out.
  void OnAfterDeserialize();
};

struct CountryData {
  int32_t country = 0;  // the Country enumeration's number (0 = None)
  ItemSystem::BundleAssetReference spriteProxy;
};

struct CountrySettings : SettingsDocument<CountrySettings> {
  static constexpr int32_t kCountryCount = 193;
  std::vector<CountryData> countryDataList;
  bool initialized = false;

  void Initialize();
  // The sprite reference of that country, null when it has no entry.
  const ItemSystem::BundleAssetReference* GetTargetCountry(int32_t country) const;

 private:
  std::unordered_map<int32_t, const ItemSystem::BundleAssetReference*> countrySpriteDict;
};

// One choice of the clan emblem: a frame, an icon or a custom icon, or an icon colour.
struct ClanSpriteOption {
  std::string optionName;
  ItemSystem::BundleAssetReference sprite;
};

struct ClanColorOption {
  std::string optionName;
  engine::Color color;
};

// The clan emblem's choices; a clan stores indexes into these lists. Each list holds at
// least one entry.
struct ClanSettings : SettingsDocument<ClanSettings> {
  std::vector<ClanSpriteOption> _frameSprList;
  std::vector<ClanSpriteOption> _iconSprList;
  std::vector<ClanColorOption> _iconColorList;
  std::vector<ClanSpriteOption> _customSprList;

  const std::vector<ClanSpriteOption>& frameSprList() const { return _frameSprList; }
  const std::vector<ClanSpriteOption>& iconSprList() const { return _iconSprList; }
  const std::vector<ClanSpriteOption>& customSprList() const { return _customSprList; }
  const std::vector<ClanColorOption>& iconColorList() const { return _iconColorList; }

  // The entry at `index`, else the first. Custom icons count from 1, so 0 and every id out
  // of range give the first.
  const ClanSpriteOption& GetFrameSpr(std::int32_t index) const;
  const ClanSpriteOption& GetIconSpr(std::int32_t index) const;
  const ClanColorOption& GetIconColor(std::int32_t index) const;
  const ClanSpriteOption& GetCustomSpr(std::int32_t index) const;

  // Whether a clan's emblem ids name entries of the lists (the custom icon 0 for none).
  bool FitsEmblem(std::int32_t frameID, std::int32_t iconID, std::int32_t colorID, std::int32_t customIconID) const;
};

struct CharacterSettings : SettingsDocument<CharacterSettings> {
  std::vector<CharacterAttributes> characterBaseAttributesList;
  ItemSystem::ItemRef<WeaponItem> defaultPrimaryWeapon;
  ItemSystem::ItemRef<WeaponItem> defaultSecondaryWeapon;
  ItemSystem::ItemRef<MeleeWeaponItem> defaultMeleeWeapon;
  ItemSystem::ItemRef<GrenadeItem> defaultGrenade;
  ItemSystem::ItemRef<HelmetItem> defaultHelmet;
  ItemSystem::ItemRef<VestItem> defaultVest;
  ItemSystem::ItemRef<BagItem> defaultBag;
  ItemSystem::ItemRef<SkinItem> defaultSkin;
  ItemSystem::ItemRef<FullSkinItem> defaultFullSkin;
  std::vector<ItemSystem::ItemRef<EmotionItem>> defaultEmotionItems;

  // Before the document is stored: a default gun of the wrong slot is cleared.
  void OnBeforeSerialize();
};

enum class CharacterType { None, Male, Female, Male2, Female2, Limit };

template <class T>
struct EquippedItem {
  ItemSystem::ItemRef<T> item;
  int32_t itemLevel = 0;
};

struct EquippedGenericWeapon {
  ItemSystem::ItemRef<GenericWeaponItem> item;
  int32_t itemLevel = 0;
  std::vector<ItemSystem::ItemRef<WeaponAttachmentItem>> attachments;
};

struct CharacterPrviewSetup {
  std::string key;
  CharacterType characterType = CharacterType::None;
  EquippedGenericWeapon weapon;
  EquippedItem<HelmetItem> helmetItem;
  EquippedItem<VestItem> vestItem;
  EquippedItem<BagItem> bagItem;
  std::vector<EquippedItem<SkinItem>> skinItems;
  EquippedItem<FullSkinItem> fullSkinItem;
};

struct CharacterPreviewSettings : SettingsDocument<CharacterPreviewSettings> {
  std::vector<CharacterPrviewSetup> characterPreviewSetup;
};

struct RestSettings : SettingsDocument<RestSettings> {
  int32_t maxOfflineStamina = 50;
  float staminaPerOfflineMinutes = 0.5f;
};

struct KorvaneTutorialSettings : SettingsDocument<KorvaneTutorialSettings> {
  int32_t playerTutorialLevel = 12;
};

struct AppBuildVersion : SettingsDocument<AppBuildVersion> {
  float minCompatibleVersion = 0;
  float maxCompatibleVersion = std::numeric_limits<float>::infinity();
};

struct VIPSettings : SettingsDocument<VIPSettings> {
  float missionExperienceRewardsFactor = 2;
  float missionDiamondRewardsFactor = 2;
  float missionCoinsRewardsFactor = 2;
  float missionMedalRewardsFactor = 2;
  float missionSteelRewardsFactor = 2;
  float missionCopperRewardsFactor = 2;
  float missionArenaTicketRewardsFactor = 2;
  float gameEndExperienceRewardsFactor = 2;
  float gameEndDiamondRewardsFactor = 2;
  float gameEndCoinsRewardsFactor = 2;
  float gameEndMedalRewardsFactor = 2;
  float gameEndSteelRewardsFactor = 2;
  float gameEndCopperRewardsFactor = 2;
  float gameEndArenaTicketRewardsFactor = 2;
};

struct TransactionSettings : SettingsDocument<TransactionSettings> {
  CurrencyAmount itemDisintegrationBaseCost{0, 250, 0, 0, 0, 0, 0};
  int32_t steelToCoinCostRadio = 100;
  int32_t copperToCoinCostRadio = 10;
};

void ReadRecord(ObjectReader& r, KorvaneGameSettings& v);
void ReadRecord(ObjectReader& r, CountrySettings& v);
void ReadRecord(ObjectReader& r, ClanSettings& v);
void ReadRecord(ObjectReader& r, CharacterSettings& v);
void ReadRecord(ObjectReader& r, CharacterPreviewSettings& v);
void ReadRecord(ObjectReader& r, RestSettings& v);
void ReadRecord(ObjectReader& r, KorvaneTutorialSettings& v);
void ReadRecord(ObjectReader& r, AppBuildVersion& v);
void ReadRecord(ObjectReader& r, VIPSettings& v);
void ReadRecord(ObjectReader& r, TransactionSettings& v);

template <>
struct EnumNames<MapType> {
  static constexpr const char* names[] = {"PVP", "PVE", "SafeZone", "Raid"};
};
template <>
struct EnumNames<CharacterType> {
  static constexpr const char* names[] = {"None", "Male", "Female", "Male2", "Female2", "Limit"};
};

}  // namespace Korvane
