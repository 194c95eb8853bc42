/*
 * Builds a game rule from JSON text: "type" picks the class to create, and each entry of "fields"
 * replaces one default of the new object. LoadGameModeRule takes the text from a loaded bundle and
 * passes it to LoadGameRuleAsset, which finds the kind through FindKind and searches that kind's
 * setter tables for each name. A setter checks the JSON value and writes it through a static
 * downcast, so a table may be listed only for kinds derived from the class it names. A plain
 * refusal returns false and a deeper one throws SettingError; both end as a null rule and an error
 * with the path. The item and effect databases must exist before a rule that names their entries
 * is read.
 */
#include "match/game_rule_asset.h"

#include <functional>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "content/settings/settings_documents.h"
#include "engine/content/asset_bundle.h"
#include "content/items/effects.h"
#include "match/control.h"
#include "match/dungeon_rule.h"
#include "match/free_for_all.h"
#include "match/pvp_game_rule.h"
#include "match/team_based_game_rule.h"
#include "match/tutorial_rule.h"

namespace Korvane {

namespace {

using Json = nlohmann::json;

// Reads one setting into `target`; false when the value is of another kind.
template <class T>
bool ReadInto(const Json& value, T& target) {
  // The bool branch has to come first: std::is_unsigned_v<bool> is true, so further down a bool
  // setting would demand a number and refuse true and false.
  if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return false;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return false;
  } else if constexpr (std::is_floating_point_v<T>) {
    // A float setting takes whole numbers too, so both 4 and 4.5 are read.
    if (!value.is_number()) return false;
  } else if constexpr (std::is_unsigned_v<T>) {
    // The parser stores a whole number without a minus sign as unsigned. 300 passes here, while -1
    // and 300.0 are refused instead of being converted.
    if (!value.is_number_unsigned()) return false;
  } else {
    // True for signed and unsigned JSON integers alike, so a signed setting takes 5 and -1, but
    // not 5.0.
    if (!value.is_number_integer()) return false;
  }
  target = value.get<T>();
  return true;
}

using Setter = std::function<bool(GameRule&, const Json&)>;

// Turns a member pointer into a setter. T decides which JSON kinds are accepted, so changing a
// member's type also changes which assets still load.
template <class R, class T>
Setter Field(T R::*member) {
  // The cast is not checked at run time. It holds because Kinds pairs each table with rules
  // derived from R.
  return [member](GameRule& rule, const Json& value) { return ReadInto(value, static_cast<R&>(rule).*member); };
}

// Targets, time limits, speeds and steps: a negative one would end the match at once,
// never, or run it backwards.
template <class R, class T>
Setter NonNegative(T R::*member) {
  // The same setter as Field: the sign is tested before it runs, in LoadGameRuleAsset, for the
  // names that MustNotBeNegative lists. A setting added with NonNegative needs its name in that
  // list as well.
  return Field(member);
}

bool MustNotBeNegative(const std::string& name) {
  // Names are matched without regard to the rule kind, so a registered kind that has a setting
  // called "delay" or "gameDuration" falls under the same limit.
  static const std::set<std::string> names = {
      "minTimeToWait", "targetKillCount", "gameDuration", "delay", "targetBufferSize", "maxBufferSize",
      "maxDebufferSize", "capturingSpeed", "capturerSpeedUpFactor", "scoreUpdateInterval", "updateInterval",
      "targetScore", "firstRankedPlayerExp", "playerExpDecreaseStep", "firstRankedPlayerCoin",
      "playerCoinDecreaseStep", "deadFailDelay"};
  return names.count(name) != 0;
}

// [r, g, b, a], each 0 to 1.
template <class R>
Setter ColorField(engine::Color R::*member) {
  return [member](GameRule& rule, const Json& value) {
    if (!value.is_array() || value.size() != 4) return false;
    // The four parts are collected here first, so a bad third or fourth part cannot leave the rule
    // with a half-changed color.
    float c[4];
    for (std::size_t i = 0; i < 4; ++i) {
      if (!value[i].is_number()) return false;
      c[i] = value[i].get<float>();
      if (!(c[i] >= 0 && c[i] <= 1)) return false;
    }
    static_cast<R&>(rule).*member = engine::Color{c[0], c[1], c[2], c[3]};
    return true;
  };
}

// {"CoinReward": 30, ...}: the amounts named, the others 0.
template <class R>
Setter CurrencyField(CurrencyReward R::*member) {
  return [member](GameRule& rule, const Json& value) {
    if (!value.is_object()) return false;
    // Starts from a fresh reward, not from the rule's current one. An asset that names only
    // CoinReward therefore drops every default amount of that reward, and an empty object is
    // accepted too.
    CurrencyReward read;
    const std::pair<const char*, std::uint32_t CurrencyReward::*> amounts[] = {
        {"DiamondReward", &CurrencyReward::DiamondReward}, {"CoinReward", &CurrencyReward::CoinReward},
        {"MedalReward", &CurrencyReward::MedalReward},     {"SteelReward", &CurrencyReward::SteelReward},
        {"CopperReward", &CurrencyReward::CopperReward},   {"ArenaTicketReward", &CurrencyReward::ArenaTicketReward}};
    std::size_t known = 0;
    for (const auto& [name, amount] : amounts) {
      const auto it = value.find(name);
      if (it == value.end()) continue;
      if (!ReadInto(*it, read.*amount)) return false;
      ++known;
    }
    // Detects names outside the table without a second loop. {"CoinReward": 30, "Other": 5} gives
    // known = 1 but a size of 2, so the whole value is refused.
    if (known != value.size()) return false;
    static_cast<R&>(rule).*member = read;
    return true;
  };
}

// A setting whose value is refused deeper than its own name: the path below the setting and
// the reason.
using SettingError = GameRuleSettingError;

// The preset fill-in loadouts, every item named by its identifier in the item database:
//   {"fakePlayerInventoryDatas": [{"chance": 1,
//       "primaryWeapon": {"weapon": 200, "attachments": [100], "itemLevel": 0},
//       "secondaryWeapon": {"weapon": 210}, "meleeWeapon": 300, "grenade": 310,
//       "helmet": {"item": 410, "itemLevel": 0}, "vest": {"item": 400}, "bag": {"item": 420},
//       "skin": {"item": 430}, "fullSkin": {"item": 440}}],
//    "randomizeInventoryProbability": 0.3,
//    "randomWeapons": [{"weapon": 201}], "randomHelmets": [{"item": 411}], "randomVests": [{"item": 401}]}
// A preset names all nine pieces. Throws SettingError.
class LoadoutListReader {
 public:
  // Together the two limits keep a sum of weights small: 64 presets of 1000000 add up to 64000000,
  // well inside a signed 32-bit integer.
  static constexpr std::size_t kMaxEntries = 64;
  static constexpr std::int32_t kMaxChance = 1000000;

  // Every key is optional, so an empty object gives a list with no presets and no random pieces.
  // The first bad entry throws and the partly filled list is dropped, so a caller gets either a
  // complete list or none.
  std::shared_ptr<const PlayerInventoryDataList> Read(const Json& value) {
    database_ = ItemDatabase::instance();
    if (!database_) throw SettingError{"", "no item database to name its items"};
    Object(value, "", {"fakePlayerInventoryDatas", "randomizeInventoryProbability", "randomWeapons", "randomHelmets",
                       "randomVests"});
    auto list = std::make_shared<PlayerInventoryDataList>();
    ForEach(value, "fakePlayerInventoryDatas", "", [&](const Json& entry, const std::string& at) {
      list->fakePlayerInventoryDatas.push_back(Preset(entry, at));
    });
    if (auto it = value.find("randomizeInventoryProbability"); it != value.end()) {
      // Compared as a double before it is narrowed to float, so the limits apply to the number as
      // parsed. Both 0 and 1 are allowed.
      if (!it->is_number() || !(it->get<double>() >= 0 && it->get<double>() <= 1))
        throw SettingError{".randomizeInventoryProbability", "not a probability from 0 to 1"};
      list->randomizeInventoryProbability = it->get<float>();
    }
    // Random weapons must be primary ones; a secondary weapon's identifier is refused here even
    // though it names a WeaponItem.
    ForEach(value, "randomWeapons", "", [&](const Json& entry, const std::string& at) {
      list->randomWeapons.push_back(Weapon(entry, at, WeaponType::PrimaryWeapon));
    });
    ForEach(value, "randomHelmets", "", [&](const Json& entry, const std::string& at) {
      list->randomHelmets.push_back(Equipped<HelmetItem>(entry, at, "HelmetItem"));
    });
    ForEach(value, "randomVests", "", [&](const Json& entry, const std::string& at) {
      list->randomVests.push_back(Equipped<VestItem>(entry, at, "VestItem"));
    });
    return list;
  }

  // One loadout of the same form as a preset, without its chance.
  std::shared_ptr<const PlayerInventoryData> ReadLoadout(const Json& value) {
    database_ = ItemDatabase::instance();
    if (!database_) throw SettingError{"", "no item database to name its items"};
    // Preset accepts "chance", so it has to be refused before the call. A value that is not an
    // object passes this line and is reported by Preset.
    if (value.is_object() && value.contains("chance")) throw SettingError{".chance", "no such setting"};
    // The cast copies just the PlayerInventoryData part of the preset, which leaves the chance
    // behind.
    return std::make_shared<const PlayerInventoryData>(static_cast<const PlayerInventoryData&>(Preset(value, "")));
  }

 private:
  // Refuses any key outside the given list, so a misspelled optional key gives an error instead of
  // silently keeping its default. Callers run it before reading, and Required and ForEach rely on
  // it having established that the value is an object.
  static void Object(const Json& value, const std::string& at, std::initializer_list<const char*> keys) {
    if (!value.is_object()) throw SettingError{at, "not an object"};
    for (const auto& [key, unused] : value.items()) {
      bool known = false;
      for (const char* k : keys) known = known || key == k;
      if (!known) throw SettingError{at + "." + key, "no such setting"};
    }
  }

  template <class F>
  static void ForEach(const Json& owner, const char* key, const std::string& at, F each) {
    const auto it = owner.find(key);
    if (it == owner.end()) return;
    const std::string path = at + "." + key;
    if (!it->is_array()) throw SettingError{path, "not a list"};
    if (it->size() > kMaxEntries) throw SettingError{path, "more than " + std::to_string(kMaxEntries) + " entries"};
    // The index goes into the path handed to the entry's reader. A wrong identifier 5 in the third
    // random weapon is reported as ".randomWeapons[2].weapon", and LoadGameRuleAsset puts
    // "fields.playerInventoryDataList" in front of it.
    for (std::size_t i = 0; i < it->size(); ++i) each((*it)[i], path + "[" + std::to_string(i) + "]");
  }

  static const Json& Required(const Json& owner, const char* key, const std::string& at) {
    const auto it = owner.find(key);
    if (it == owner.end()) throw SettingError{at + "." + key, "missing"};
    return *it;
  }

  // Looks an identifier up and checks that the item is of class T. The result is a plain pointer
  // to the database's item: the loadout does not own it, so the item has to outlive every rule
  // that uses the loadout.
  template <class T>
  const T* Item(const Json& value, const std::string& at, const char* kind) const {
    // The limit is tested on 64 bits before narrowing. Otherwise 4294967296 would wrap to 0 and
    // could pick another item.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 0xFFFFFFFFu)
      throw SettingError{at, "not an item identifier"};
    const auto id = value.get<std::uint32_t>();
    // dynamic_cast gives null for a null input and for an item of another class, so an unknown
    // identifier and one of the wrong kind share the error below.
    const auto* item = dynamic_cast<const T*>(database_->GetItemByID(id));
    if (!item) throw SettingError{at, std::to_string(id) + " names no " + kind};
    return item;
  }

  // A missing level means 0. The limit is tested on 64 bits before the value is narrowed, as in
  // Item.
  static std::uint32_t Level(const Json& owner, const std::string& at) {
    const auto it = owner.find("itemLevel");
    if (it == owner.end()) return 0;
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFFFFFFu) throw SettingError{at + ".itemLevel", "not a level"};
    return it->get<std::uint32_t>();
  }

  WeaponWithAttachments Weapon(const Json& value, const std::string& at, WeaponType type) const {
    Object(value, at, {"weapon", "attachments", "itemLevel"});
    WeaponWithAttachments weapon;
    weapon.weapon = Item<WeaponItem>(Required(value, "weapon", at), at + ".weapon", "WeaponItem");
    // Primary and secondary weapons share the class WeaponItem, so the cast in Item cannot tell
    // them apart and the slot is checked by weaponType.
    if (weapon.weapon->weaponType != type)
      throw SettingError{at + ".weapon", std::string("is no ") +
                                             (type == WeaponType::PrimaryWeapon ? "primary" : "secondary") + " weapon"};
    // Attachments may be left out, which leaves the weapon with none. The count is checked before
    // any of them is looked up.
    if (auto it = value.find("attachments"); it != value.end()) {
      if (!it->is_array() || it->size() > PlayerInventoryData::MaxAttachmentsPerWeapon)
        throw SettingError{at + ".attachments", "not a list of at most " +
                                                    std::to_string(PlayerInventoryData::MaxAttachmentsPerWeapon) + " items"};
      for (std::size_t i = 0; i < it->size(); ++i)
        weapon.weaponAttachments.push_back(Item<WeaponAttachmentItem>(
            (*it)[i], at + ".attachments[" + std::to_string(i) + "]", "WeaponAttachmentItem"));
    }
    weapon.itemLevel = Level(value, at);
    return weapon;
  }

  template <class T>
  EquippedItemOf<T> Equipped(const Json& value, const std::string& at, const char* kind) const {
    Object(value, at, {"item", "itemLevel"});
    return EquippedItemOf<T>(Item<T>(Required(value, "item", at), at + ".item", kind), Level(value, at));
  }

  // Reads one full loadout for both Read and ReadLoadout. The nine pieces go through Required, so
  // a missing one throws with its path; "chance" alone may be absent and then keeps the default of
  // FakePlayerInventoryData.
  FakePlayerInventoryData Preset(const Json& value, const std::string& at) const {
    Object(value, at, {"chance", "primaryWeapon", "secondaryWeapon", "meleeWeapon", "grenade", "helmet", "vest", "bag",
                       "skin", "fullSkin"});
    FakePlayerInventoryData preset;
    if (auto it = value.find("chance"); it != value.end()) {
      // The range is tested on 64 bits, so the narrowing to 32 bits below cannot change the value.
      // 0 is a valid weight.
      if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > kMaxChance)
        throw SettingError{at + ".chance", "not a weight from 0 to " + std::to_string(kMaxChance)};
      preset.chance = it->get<std::int32_t>();
    }
    preset.primaryWeapon = Weapon(Required(value, "primaryWeapon", at), at + ".primaryWeapon", WeaponType::PrimaryWeapon);
    preset.secondaryWeapon =
        Weapon(Required(value, "secondaryWeapon", at), at + ".secondaryWeapon", WeaponType::SecondaryWeapon);
    preset.meleeWeapon = Item<MeleeWeaponItem>(Required(value, "meleeWeapon", at), at + ".meleeWeapon", "MeleeWeaponItem");
    preset.grenade = Item<GrenadeItem>(Required(value, "grenade", at), at + ".grenade", "GrenadeItem");
    preset.helmet = Equipped<HelmetItem>(Required(value, "helmet", at), at + ".helmet", "HelmetItem");
    preset.vest = Equipped<VestItem>(Required(value, "vest", at), at + ".vest", "VestItem");
    preset.bag = Equipped<BagItem>(Required(value, "bag", at), at + ".bag", "BagItem");
    preset.skin = Equipped<SkinItem>(Required(value, "skin", at), at + ".skin", "SkinItem");
    preset.fullSkin = Equipped<FullSkinItem>(Required(value, "fullSkin", at), at + ".fullSkin", "FullSkinItem");
    return preset;
  }

  const ItemDatabase* database_ = nullptr;
};

// A sound or medal of the effect database, by its identifier. Throws SettingError.
template <class R, class T>
Setter EffectField(const T* R::*member, const char* kind) {
  // Two ways to refuse: a value that is no 32-bit identifier returns false and gets the general
  // message, while a missing database or an unknown identifier throws to give its own reason. JSON
  // null is refused as well, so an asset that wants no sound or medal leaves the setting out.
  return [member, kind](GameRule& rule, const Json& value) {
    const EffectDatabase* database = EffectDatabase::instance();
    if (!database) throw SettingError{"", "no effect database to name it"};
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 0xFFFFFFFFu) return false;
    const auto id = value.get<std::uint32_t>();
    const auto* item = dynamic_cast<const T*>(database->GetItemByID(id));
    if (!item) throw SettingError{"", std::to_string(id) + " names no " + kind};
    static_cast<R&>(rule).*member = item;
    return true;
  };
}

const std::map<std::string, Setter>& BaseFields() {
  // Built on the first call and then kept for the whole run, which lets Kinds and FindKind store
  // the table's address. The key is the name used in the asset, so renaming one breaks the assets
  // that use it.
  static const std::map<std::string, Setter> fields = {
      {"playerTemplateID", Field(&GameRule::playerTemplateID)},
      {"femalePlayerTemplateID", Field(&GameRule::femalePlayerTemplateID)},
      {"useAreaOfInterest", Field(&GameRule::useAreaOfInterest)},
      {"gameStartDelay", Field(&GameRule::gameStartDelay)},
      {"minPlayerCountToStart", Field(&GameRule::minPlayerCountToStart)},
      {"allowHealthRecovery", Field(&GameRule::allowHealthRecovery)},
      {"healthRecoveryDelay", Field(&GameRule::healthRecoveryDelay)},
      {"healthRecoveryRate", Field(&GameRule::healthRecoveryRate)},
      {"suicidePenalty", Field(&GameRule::suicidePenalty)},
      {"assistScore", Field(&GameRule::assistScore)},
      {"killScore", Field(&GameRule::killScore)},
      {"meleeKillBonusScore", Field(&GameRule::meleeKillBonusScore)},
      {"headshotBonusScore", Field(&GameRule::headshotBonusScore)},
      {"doubleKillBonusScore", Field(&GameRule::doubleKillBonusScore)},
      {"doubleKillTimeThreshold", Field(&GameRule::doubleKillTimeThreshold)},
      {"restartOnGameEnded", Field(&GameRule::restartOnGameEnded)},
      {"restartOnGameFailed", Field(&GameRule::restartOnGameFailed)},
      {"restartDelay", Field(&GameRule::restartDelay)},
      {"terminateOnGameEnded", Field(&GameRule::terminateOnGameEnded)},
      {"terminateDelay", Field(&GameRule::terminateDelay)},
      {"killSound", EffectField(&GameRule::killSound, "SoundItem")},
      {"meleeKillSound", EffectField(&GameRule::meleeKillSound, "SoundItem")},
      {"killMedalFeed", EffectField(&GameRule::killMedalFeed, "MedalFeedItem")},
      {"headshotMedalFeed", EffectField(&GameRule::headshotMedalFeed, "MedalFeedItem")},
      {"meleeKillMedalFeed", EffectField(&GameRule::meleeKillMedalFeed, "MedalFeedItem")},
      {"explosionKillMedalFeed", EffectField(&GameRule::explosionKillMedalFeed, "MedalFeedItem")},
  };
  return fields;
}

const std::map<std::string, Setter>& PvpFields() {
  static const std::map<std::string, Setter> fields = {
      {"enableSpawningFakePlayer", Field(&PvpGameRule::enableSpawningFakePlayer)},
      {"desiredPlayerCount", Field(&PvpGameRule::desiredPlayerCount)},
      {"fakePlayerTemplateID", Field(&PvpGameRule::fakePlayerTemplateID)},
      {"fakeFemalePlayerTemplateID", Field(&PvpGameRule::fakeFemalePlayerTemplateID)},
      {"spawningFakePlayerCooldownMin",
       [](GameRule& r, const Json& v) {
         // The range lies inside another member, which a single member pointer cannot reach, hence
         // a lambda. Minimum and maximum are separate settings, and setting one leaves the other
         // at its default.
         return ReadInto(v, static_cast<PvpGameRule&>(r).spawningFakePlayerCooldown.cooldownRange.min);
       }},
      {"spawningFakePlayerCooldownMax",
       [](GameRule& r, const Json& v) {
         return ReadInto(v, static_cast<PvpGameRule&>(r).spawningFakePlayerCooldown.cooldownRange.max);
       }},
      {"nameList",
       [](GameRule& r, const Json& v) { return ReadGameRuleNameList(v, static_cast<PvpGameRule&>(r).nameList); }},
      {"killstreakMedalFeed", EffectField(&PvpGameRule::killstreakMedalFeed, "MedalFeedItem")},
      {"playerInventoryDataList",
       [](GameRule& r, const Json& v) {
         // Nothing to test here: a refused loadout list leaves by SettingError, so reaching the
         // next line means success.
         static_cast<PvpGameRule&>(r).playerInventoryDataList = ReadGameRuleLoadoutList(v);
         return true;
       }},
  };
  return fields;
}

const std::map<std::string, Setter>& TeamFields() {
  using T = TeamBasedGameRule;
  // Listed for the team modes only. The two rewards are objects of named amounts and the two
  // colors are lists of four numbers; the rest are single values.
  static const std::map<std::string, Setter> fields = {
      {"winMerits", Field(&T::winMerits)},
      {"drawMerits", Field(&T::drawMerits)},
      {"loseMerits", Field(&T::loseMerits)},
      {"minTimeToWait", NonNegative(&T::minTimeToWait)},
      {"alliedTeamColor", ColorField(&T::alliedTeamColor)},
      {"enemyTeamColor", ColorField(&T::enemyTeamColor)},
      {"winnerExp", Field(&T::winnerExp)},
      {"loserExp", Field(&T::loserExp)},
      {"baseBattleExp", Field(&T::baseBattleExp)},
      {"winnerExtraBattleExp", Field(&T::winnerExtraBattleExp)},
      {"winnerCurrencyReward", CurrencyField(&T::winnerCurrencyReward)},
      {"loserCurrencyReward", CurrencyField(&T::loserCurrencyReward)},
  };
  return fields;
}

const std::map<std::string, Setter>& TeamDeathmatchFields() {
  static const std::map<std::string, Setter> fields = {
      {"targetKillCount", NonNegative(&TeamDeathmatch::targetKillCount)},
      {"gameDuration", NonNegative(&TeamDeathmatch::gameDuration)},
  };
  return fields;
}

const std::map<std::string, Setter>& ControlFields() {
  static const std::map<std::string, Setter> fields = {
      {"delay", NonNegative(&Control::delay)},
      {"targetBufferSize", NonNegative(&Control::targetBufferSize)},
      {"maxBufferSize", NonNegative(&Control::maxBufferSize)},
      {"maxDebufferSize", NonNegative(&Control::maxDebufferSize)},
      {"capturingSpeed", NonNegative(&Control::capturingSpeed)},
      {"capturerSpeedUpFactor", NonNegative(&Control::capturerSpeedUpFactor)},
      {"scoreUpdateInterval", NonNegative(&Control::scoreUpdateInterval)},
      {"capturingZoneScore", Field(&Control::capturingZoneScore)},
      {"updateInterval", NonNegative(&Control::updateInterval)},
      {"targetScore", NonNegative(&Control::targetScore)},
      {"gameDuration", NonNegative(&Control::gameDuration)},
  };
  return fields;
}

const std::map<std::string, Setter>& FreeForAllFields() {
  using F = FreeForAll;
  static const std::map<std::string, Setter> fields = {
      {"headWinnerMerits", Field(&F::headWinnerMerits)},
      {"otherWinnerMerits", Field(&F::otherWinnerMerits)},
      {"loserMerits", Field(&F::loserMerits)},
      {"firstRankedPlayerExp", NonNegative(&F::firstRankedPlayerExp)},
      {"playerExpDecreaseStep", NonNegative(&F::playerExpDecreaseStep)},
      {"firstRankedPlayerCoin", NonNegative(&F::firstRankedPlayerCoin)},
      {"playerCoinDecreaseStep", NonNegative(&F::playerCoinDecreaseStep)},
      {"baseBattleExp", Field(&F::baseBattleExp)},
      {"winnerExtraBattleExp", Field(&F::winnerExtraBattleExp)},
      {"gameDuration", NonNegative(&F::gameDuration)},
  };
  return fields;
}

const std::map<std::string, Setter>& DungeonFields() {
  // respawnLimit uses Field and is not in MustNotBeNegative, so whether a negative number is
  // accepted depends on the member's type alone.
  static const std::map<std::string, Setter> fields = {
      {"deadFailDelay", NonNegative(&DungeonRule::deadFailDelay)},
      {"respawnLimit", Field(&DungeonRule::respawnLimit)},
  };
  return fields;
}

const std::map<std::string, Setter>& TutorialFields() {
  static const std::map<std::string, Setter> fields = {
      {"inventoryData",
       [](GameRule& r, const Json& v) {
         // A single loadout, not a list of weighted presets: the nine pieces stand directly under
         // "inventoryData" and a "chance" is refused.
         static_cast<TutorialRule&>(r).inventoryData = LoadoutListReader().ReadLoadout(v);
         return true;
       }},
  };
  return fields;
}

using FieldTables = std::vector<const std::map<std::string, Setter>*>;

// How to create a rule and which tables its settings may come from. The tables are borrowed
// pointers, searched in order, and the first one with the name wins.
struct RuleKind {
  std::function<std::shared_ptr<GameRule>()> make;
  FieldTables fields;
};

template <class R>
std::function<std::shared_ptr<GameRule>()> Make() {
  return [] { return std::make_shared<R>(); };
}

// The kinds of the layers above, with their own settings after the base's. Filled at
// start-up, before any asset is read, like the type registry.
struct RegisteredKind {
  std::function<std::shared_ptr<GameRule>()> make;
  std::map<std::string, Setter> fields;
};
// Kept behind a function so that the map exists whenever the first registration runs, even one
// made during static initialization. It has no lock, so registrations must be finished before
// rules are loaded on other threads.
std::map<std::string, RegisteredKind>& RegisteredKinds() {
  static std::map<std::string, RegisteredKind> kinds;
  return kinds;
}

const std::map<std::string, RuleKind>& Kinds() {
  static const std::map<std::string, RuleKind> kinds = [] {
    // Each list extends a copy of its parent's, following the class hierarchy. Control gets the
    // base, PvP, team and control tables, while DungeonRule has no PvP table, so
    // "desiredPlayerCount" in a dungeon asset is refused as no such setting.
    const FieldTables pvp = {&BaseFields(), &PvpFields()};
    FieldTables team = pvp;
    team.push_back(&TeamFields());
    FieldTables deathmatch = team;
    deathmatch.push_back(&TeamDeathmatchFields());
    FieldTables control = team;
    control.push_back(&ControlFields());
    FieldTables ffa = pvp;
    ffa.push_back(&FreeForAllFields());
    return std::map<std::string, RuleKind>{
        {"Korvane.PvpGameRule", {Make<PvpGameRule>(), pvp}},
        {"Korvane.TeamDeathmatch", {Make<TeamDeathmatch>(), deathmatch}},
        {"Korvane.RankedTeamDeathmatch", {Make<RankedTeamDeathmatch>(), deathmatch}},
        {"Korvane.Control", {Make<Control>(), control}},
        {"Korvane.FreeForAll", {Make<FreeForAll>(), ffa}},
        {"Korvane.TestRule", {Make<TestRule>(), pvp}},
        {"Korvane.DungeonRule", {Make<DungeonRule>(), {&BaseFields(), &DungeonFields()}}},
        {"Korvane.TutorialRule", {Make<TutorialRule>(), {&BaseFields(), &TutorialFields()}}},
    };
  }();
  return kinds;
}

// Built-in kinds are looked up first, so a registered kind with a built-in name is not reached.
// For a registered kind the result points to scratch, which the caller must keep alive as long as
// it uses the result.
const RuleKind* FindKind(const std::string& type, RuleKind& scratch) {
  if (auto it = Kinds().find(type); it != Kinds().end()) return &it->second;
  auto it = RegisteredKinds().find(type);
  if (it == RegisteredKinds().end()) return nullptr;
  scratch.make = it->second.make;
  // A registered kind gets the base table and its own. One derived from PvpGameRule must bring the
  // PvP settings itself, and one that reuses a base name has the base setter run instead of its
  // own.
  scratch.fields = {&BaseFields(), &it->second.fields};
  return &scratch;
}

}  // namespace

// Registering the same type again replaces the earlier entry along with its settings. The setters
// must fit the class that make creates, since no type check happens when they run.
void RegisterGameRuleKind(const std::string& type, std::function<std::shared_ptr<GameRule>()> make,
                          std::map<std::string, GameRuleSetter> fields) {
  RegisteredKinds()[type] = RegisteredKind{std::move(make), std::move(fields)};
}

bool ReadGameRuleNameList(const Json& value, std::vector<std::string>& names) {
  if (!value.is_array()) return false;
  // Read into a local list first, so one entry that is not a string leaves the rule's names as
  // they were. A good list replaces the old names completely, and an empty one clears them.
  std::vector<std::string> read;
  for (const auto& name : value) {
    if (!name.is_string()) return false;
    read.push_back(name.get<std::string>());
  }
  names = std::move(read);
  return true;
}

std::shared_ptr<const PlayerInventoryDataList> ReadGameRuleLoadoutList(const Json& value) {
  return LoadoutListReader().Read(value);
}

// Returns a new rule with the asset's settings applied, or null with the reason in error, which
// may itself be null. On success error is left untouched, so the returned pointer is what tells
// the two apart.
std::shared_ptr<GameRule> LoadGameRuleAsset(std::string_view json, const std::string& source, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<GameRule> {
    if (error) *error = source + ": " + why;
    return nullptr;
  };
  // The last argument turns parse exceptions off: malformed text comes back as a discarded value,
  // which the next line reports.
  const Json document = Json::parse(json, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return fail("not a JSON object");
  const auto type = document.find("type");
  if (type == document.end() || !type->is_string()) return fail("\"type\" names no rule kind");
  // Declared here because kind may point into it until the last setting has been applied.
  RuleKind scratch;
  const RuleKind* kind = FindKind(type->get<std::string>(), scratch);
  if (!kind) return fail("type: unknown rule kind " + type->get<std::string>());
  std::shared_ptr<GameRule> rule = kind->make();
  const auto fields = document.find("fields");
  // Without "fields" the rule keeps the defaults of its class.
  if (fields == document.end()) return rule;
  if (!fields->is_object()) return fail("\"fields\" is not an object");
  // The JSON object is sorted by key, so settings are applied in name order, not in the order of
  // the text. A setter must not depend on another having run before it, and with several bad
  // settings the first by name is reported.
  for (const auto& [name, value] : fields->items()) {
    const Setter* setter = nullptr;
    for (const auto* table : kind->fields) {
      if (auto it = table->find(name); it != table->end()) {
        setter = &it->second;
        break;
      }
    }
    if (!setter) return fail("fields." + name + ": no such setting");
    // Runs before the setter because NonNegative does not look at the sign. -5 for "gameDuration"
    // stops here, while the text "-5" is no number and goes on to the setter, which refuses its
    // kind.
    if (MustNotBeNegative(name) && value.is_number() && value.get<double>() < 0)
      return fail("fields." + name + ": must not be negative");
    try {
      // Any failure from here on returns null, and the partly filled rule is released, so a caller
      // never sees half of an asset's settings.
      if (!(*setter)(*rule, value)) return fail("fields." + name + ": a value of the wrong kind");
    } catch (const SettingError& e) {
      return fail("fields." + name + e.path + ": " + e.why);
    }
  }
  return rule;
}

// Null has two meanings, told apart by error: empty means the mode names no rule, and a text means
// the rule could not be loaded. That is why error is cleared before the first return.
std::shared_ptr<GameRule> LoadGameModeRule(const GameModeSetting& mode, std::string& error) {
  error.clear();
  const ItemSystem::BundleAssetReference& asset = mode.gameRule;
  if (asset.empty()) return nullptr;
  const std::string source = asset.assetName + "@" + asset.bundleName;
  std::string why;
  AssetBundles::LoadedAssetBundle bundle = AssetBundles::AssetBundleManager::GetLoadedAssetBundle(asset.bundleName, why);
  std::shared_ptr<engine::TextAsset> text = bundle ? bundle->LoadAsset<engine::TextAsset>(asset.assetName) : nullptr;
  // Covers both a bundle that is not loaded and a bundle without that text asset. The extra reason
  // is added only if the bundle lookup gave one.
  if (!text) {
    error = source + " is not in an open bundle" + (why.empty() ? "" : ": " + why);
    return nullptr;
  }
  std::shared_ptr<GameRule> rule = LoadGameRuleAsset(text->text, source, &why);
  if (!rule) error = source + " does not read: " + why;
  return rule;
}

}  // namespace Korvane
