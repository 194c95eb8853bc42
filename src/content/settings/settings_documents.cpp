/*
 * Fills the settings documents from JSON and answers the lookups made on them. The ReadRecord
 * overloads name the fields of each record, and nested records and lists are read through their
 * own overloads. Some overloads go on to check ranges or required entries and report through the
 * reader's context, and some build derived data: the enabled modes and maps, or the country
 * lookup. The lookups depend on that work, so a document filled by other means must do the same
 * steps first.
 */
#include "content/settings/settings_documents.h"

#include <algorithm>

#include "content/items/content_reader.h"
#include "content/items/databases.h"

namespace Korvane {

// The first entry for the platform wins, so a later duplicate is never reached; a platform without
// an entry gets the default.
const std::string& Url::GetUrl(int32_t runningPlatform) const {
  for (const auto& entry : platformSpecificUrls)
    if (entry.platform == runningPlatform) return entry.url;
  return defaultUrl;
}

// Rebuilds the lists of enabled modes and maps from the full m_ lists, clearing first so that a
// second call adds no duplicates. Positions can differ between the two: if the second of three
// modes is disabled, the third has index 2 in m_gameModeSettings but 1 in gameModeSettings.
void KorvaneGameSettings::OnAfterDeserialize() {
  gameModeSettings.clear();
  for (auto& mode : m_gameModeSettings) {
    mode.gameMapSettings.clear();
    for (const auto& map : mode.m_gameMapSettings)
      if (map.enabled) mode.gameMapSettings.push_back(map);
    // The mode is copied, so its own map list has to be complete before this line.
    if (mode.enabled) gameModeSettings.push_back(mode);
  }
}

// The dictionary holds pointers into countryDataList, so this must run again after that list
// changes. If a country is listed twice, the later entry wins.
void CountrySettings::Initialize() {
  countrySpriteDict.clear();
  for (const auto& entry : countryDataList) countrySpriteDict[entry.country] = &entry.spriteProxy;
  initialized = true;
}

// Null when the country has no entry, which is also the answer for every country before Initialize
// has run.
const ItemSystem::BundleAssetReference* CountrySettings::GetTargetCountry(int32_t country) const {
  const auto it = countrySpriteDict.find(country);
  return it == countrySpriteDict.end() ? nullptr : it->second;
}

namespace {

// Falls back to the first entry for an index out of range, so the list must not be empty; reading
// ClanSettings reports an empty list as an error. The signed 64-bit comparison keeps a negative
// index negative instead of turning it into a huge unsigned one.
template <class T>
const T& EntryOr(const std::vector<T>& list, std::int64_t index) {
  return index >= 0 && index < static_cast<std::int64_t>(list.size()) ? list[static_cast<std::size_t>(index)] : list.front();
}

bool Within(std::int64_t index, std::size_t size) { return index >= 0 && index < static_cast<std::int64_t>(size); }

}  // namespace

const ClanSpriteOption& ClanSettings::GetFrameSpr(std::int32_t index) const { return EntryOr(_frameSprList, index); }
const ClanSpriteOption& ClanSettings::GetIconSpr(std::int32_t index) const { return EntryOr(_iconSprList, index); }
const ClanColorOption& ClanSettings::GetIconColor(std::int32_t index) const { return EntryOr(_iconColorList, index); }
// Custom sprites are numbered from one: index 1 gives entry 0. Index 0 becomes -1 and falls back
// to the first entry as well, so a caller that treats 0 as no custom sprite must test for it
// before calling. Widening before the subtraction keeps the smallest 32-bit value from
// overflowing.
const ClanSpriteOption& ClanSettings::GetCustomSpr(std::int32_t index) const {
  return EntryOr(_customSprList, static_cast<std::int64_t>(index) - 1);
}

// Strict where the getters are lenient: an index they would replace with the first entry is
// refused here. A customIconID of 0 is accepted; with three custom sprites, 1 to 3 pass, while 4
// becomes index 3 and fails.
bool ClanSettings::FitsEmblem(std::int32_t frameID, std::int32_t iconID, std::int32_t colorID,
                              std::int32_t customIconID) const {
  return Within(frameID, _frameSprList.size()) && Within(iconID, _iconSprList.size()) &&
         Within(colorID, _iconColorList.size()) &&
         (customIconID == 0 || Within(static_cast<std::int64_t>(customIconID) - 1, _customSprList.size()));
}

// Empties a default weapon slot that holds a weapon of the wrong type; an empty slot is left
// alone.
void CharacterSettings::OnBeforeSerialize() {
  if (defaultPrimaryWeapon && defaultPrimaryWeapon->weaponType != WeaponType::PrimaryWeapon) defaultPrimaryWeapon = {};
  if (defaultSecondaryWeapon && defaultSecondaryWeapon->weaponType != WeaponType::SecondaryWeapon)
    defaultSecondaryWeapon = {};
}

// ---- reading ---------------------------------------------------------------------------------

void ReadRecord(ObjectReader& r, PlatformSpecificURL& v) { r("platform", v.platform)("url", v.url); }
// The quoted names are the JSON keys, and the calls chain because each one returns something that
// can take the next field.
void ReadRecord(ObjectReader& r, Url& v) { r("defaultUrl", v.defaultUrl)("platformSpecificUrls", v.platformSpecificUrls); }
void ReadRecord(ObjectReader& r, GameMapSetting& v) {
  r("scenePath", v.scenePath)("enabled", v.enabled)("displayName", v.displayName)("customMatchSprite", v.customMatchSprite);
}
void ReadRecord(ObjectReader& r, GameModeSetting& v) {
  r("displayName", v.displayName)("enabled", v.enabled)("mapType", v.mapType)("gameRule", v.gameRule)(
      "m_gameMapSettings", v.m_gameMapSettings)("icon", v.icon);
}
void ReadRecord(ObjectReader& r, KorvaneGameSettings& v) {
  r("masterServerAddress", v.masterServerAddress)("gameVersion", v.gameVersion)("googleWebClientId", v.googleWebClientId)(
      "googleAppleBundleIdentifier", v.googleAppleBundleIdentifier)("ironSourceAppKeyAndroid", v.ironSourceAppKeyAndroid)(
      "ironSourceAppKeyIOS", v.ironSourceAppKeyIOS)("adRewardCountPerDay", v.adRewardCountPerDay)(
      "adStaminaRewardCountPerDay", v.adStaminaRewardCountPerDay)(
      "adArenaTicketRewardCountPerDay", v.adArenaTicketRewardCountPerDay)("adStaminaReward", v.adStaminaReward)(
      "adArenaTicketReward", v.adArenaTicketReward)(
      "isCreatingCustomGameVipPrivilege", v.isCreatingCustomGameVipPrivilege)(
      "dummyResetStartTime", v.dummyResetStartTime)("m_gameModeSettings", v.m_gameModeSettings);
  // A mode index names the same mode to the phone, the master and the game server, which picks
  // one of the mode's maps: an offered mode needs one.
  for (std::size_t i = 0; i < v.m_gameModeSettings.size(); ++i) {
    // The check uses the full lists, since the filtered ones are built only after this loop, and
    // the index it reports is the position in the document. A disabled mode may have no enabled
    // map.
    const GameModeSetting& mode = v.m_gameModeSettings[i];
    const bool anyMap = std::any_of(mode.m_gameMapSettings.begin(), mode.m_gameMapSettings.end(),
                                    [](const GameMapSetting& map) { return map.enabled; });
    if (mode.enabled && !anyMap)
      r.context().Error(r.FieldPath("m_gameModeSettings[" + std::to_string(i) + "].m_gameMapSettings"),
                        "an enabled mode without an enabled map");
  }
  // Must follow the reading of m_gameModeSettings, or the filtered lists would be built from
  // nothing.
  v.OnAfterDeserialize();
}
void ReadRecord(ObjectReader& r, CountryData& v) {
  r("country", v.country)("spriteProxy", v.spriteProxy);
  // Valid numbers run from 0 to kCountryCount - 1. The record itself is kept, but the recorded
  // error makes the whole set fail to load.
  if (v.country < 0 || v.country >= CountrySettings::kCountryCount)
    r.context().Error(r.FieldPath("country"), "no such country");
}
void ReadRecord(ObjectReader& r, CountrySettings& v) {
  r("countryDataList", v.countryDataList);
  // Runs once the list is complete, because growing it afterwards could move the entries the
  // dictionary points to.
  v.Initialize();
}
void ReadRecord(ObjectReader& r, ClanSpriteOption& v) { r("optionName", v.optionName)("sprite", v.sprite); }
void ReadRecord(ObjectReader& r, ClanColorOption& v) { r("optionName", v.optionName)("color", v.color); }
void ReadRecord(ObjectReader& r, ClanSettings& v) {
  r("_frameSprList", v._frameSprList)("_iconSprList", v._iconSprList)("_iconColorList", v._iconColorList)(
      "_customSprList", v._customSprList);
  // Guards the fallback of the sprite and colour getters, which return a list's first entry and so
  // need one to exist.
  const auto needsOne = [&r](const char* list, bool empty) {
    if (empty) r.context().Error(r.FieldPath(list), "needs at least one entry");
  };
  needsOne("_frameSprList", v._frameSprList.empty());
  needsOne("_iconSprList", v._iconSprList.empty());
  needsOne("_iconColorList", v._iconColorList.empty());
  needsOne("_customSprList", v._customSprList.empty());
}
void ReadRecord(ObjectReader& r, CharacterSettings& v) {
  r("characterBaseAttributesList", v.characterBaseAttributesList)("defaultPrimaryWeapon", v.defaultPrimaryWeapon)(
      "defaultSecondaryWeapon", v.defaultSecondaryWeapon)("defaultMeleeWeapon", v.defaultMeleeWeapon)(
      "defaultGrenade", v.defaultGrenade)("defaultHelmet", v.defaultHelmet)("defaultVest", v.defaultVest)(
      "defaultBag", v.defaultBag)("defaultSkin", v.defaultSkin)("defaultFullSkin", v.defaultFullSkin)(
      "defaultEmotionItems", v.defaultEmotionItems);
}
// Covers equipped items of any type T that have just an item and a level.
template <class T>
void ReadRecord(ObjectReader& r, EquippedItem<T>& v) {
  r("item", v.item)("itemLevel", v.itemLevel);
}
// Weapons need an overload of their own because they also carry attachments.
void ReadRecord(ObjectReader& r, EquippedGenericWeapon& v) {
  r("item", v.item)("itemLevel", v.itemLevel)("attachments", v.attachments);
}
void ReadRecord(ObjectReader& r, CharacterPrviewSetup& v) {
  r("key", v.key)("characterType", v.characterType)("weapon", v.weapon)("helmetItem", v.helmetItem)(
      "vestItem", v.vestItem)("bagItem", v.bagItem)("skinItems", v.skinItems)("fullSkinItem", v.fullSkinItem);
}
void ReadRecord(ObjectReader& r, CharacterPreviewSettings& v) { r("characterPreviewSetup", v.characterPreviewSetup); }
void ReadRecord(ObjectReader& r, RestSettings& v) {
  r("maxOfflineStamina", v.maxOfflineStamina)("staminaPerOfflineMinutes", v.staminaPerOfflineMinutes);
}
void ReadRecord(ObjectReader& r, KorvaneTutorialSettings& v) { r("playerTutorialLevel", v.playerTutorialLevel); }
void ReadRecord(ObjectReader& r, AppBuildVersion& v) {
  r("minCompatibleVersion", v.minCompatibleVersion)("maxCompatibleVersion", v.maxCompatibleVersion);
}
void ReadRecord(ObjectReader& r, VIPSettings& v) {
  // The same seven rewards appear twice, once for missions and once for the end of a game, and
  // each factor is read on its own.
  r("missionExperienceRewardsFactor", v.missionExperienceRewardsFactor)(
      "missionDiamondRewardsFactor", v.missionDiamondRewardsFactor)("missionCoinsRewardsFactor", v.missionCoinsRewardsFactor)(
      "missionMedalRewardsFactor", v.missionMedalRewardsFactor)("missionSteelRewardsFactor", v.missionSteelRewardsFactor)(
      "missionCopperRewardsFactor", v.missionCopperRewardsFactor)(
      "missionArenaTicketRewardsFactor", v.missionArenaTicketRewardsFactor)(
      "gameEndExperienceRewardsFactor", v.gameEndExperienceRewardsFactor)(
      "gameEndDiamondRewardsFactor", v.gameEndDiamondRewardsFactor)("gameEndCoinsRewardsFactor", v.gameEndCoinsRewardsFactor)(
      "gameEndMedalRewardsFactor", v.gameEndMedalRewardsFactor)("gameEndSteelRewardsFactor", v.gameEndSteelRewardsFactor)(
      "gameEndCopperRewardsFactor", v.gameEndCopperRewardsFactor)(
      "gameEndArenaTicketRewardsFactor", v.gameEndArenaTicketRewardsFactor);
}
void ReadRecord(ObjectReader& r, TransactionSettings& v) {
  // Keys are matched as spelled, "Radio" included, so renaming one here means renaming it in the
  // document too.
  r("itemDisintegrationBaseCost", v.itemDisintegrationBaseCost)("steelToCoinCostRadio", v.steelToCoinCostRadio)(
      "copperToCoinCostRadio", v.copperToCoinCostRadio);
}

}  // namespace Korvane
