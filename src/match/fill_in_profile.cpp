/*
 * Creates computer-made players for a match, from their traits and gear to the spawned object. A
 * profile can be invented with the Random functions and a preset, or borrowed from an account:
 * RequestRandomAccount fetches the data, Borrowable turns it into a profile, LoadoutFromOwned
 * picks the gear and RequestClan adds the clan. Spawn then copies the finished profile onto a new
 * networked object. The two requests answer later through callbacks, so the caller passes a test
 * of whether it still wants the answer.
 */
#include "match/fill_in_profile.h"

#include <algorithm>
#include <stdexcept>

#include "content/items/databases.h"
#include "content/settings/settings_documents.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/net/network_server.h"
#include "foundation/list_extension.h"
#include "match/game_rule.h"
#include "match/master_operations.h"
#include "match/player_properties.h"
#include "playerdata/player_data.h"
#include "playerdata/player_inventory_data.h"
#include "playerdata/player_inventory_data_list.h"

namespace Korvane::FillIns {

// The upper bound of Range is exclusive for integers, so this gives 1 to 4.
std::uint32_t RandomLevel() { return static_cast<std::uint32_t>(engine::Random::Range(1, 5)); }

std::uint8_t RandomCountry() { return static_cast<std::uint8_t>(engine::Random::Range(0, kCountryCount)); }

// Gives 1 to 4, the same span to which Borrowable clamps a borrowed type.
std::uint8_t RandomCharacterType() { return static_cast<std::uint8_t>(engine::Random::Range(1, 5)); }

// Prefers names that no current player bears. With no list the name is "Unknown".
std::string RandomName(const std::vector<std::string>& nameList) {
  if (nameList.empty()) return "Unknown";
  // Pointers into nameList, valid for this call; the chosen name is copied on return.
  std::vector<const std::string*> free;
  for (const std::string& name : nameList) {
    const auto& players = PlayerProperties::playerPropertiesList();
    if (std::none_of(players.begin(), players.end(), [&](const PlayerProperties* p) { return p->playerName() == name; }))
      free.push_back(&name);
  }
  // With every name taken, a duplicate is accepted rather than no name at all.
  if (free.empty()) return nameList[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(nameList.size())))];
  return *free[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(free.size())))];
}

// Returns a new object holding the base part of the preset, so replacing its items leaves the
// list's own entry as it was. Null without a list or a preset.
std::shared_ptr<PlayerInventoryData> RandomPreset(const PlayerInventoryDataList* list) {
  const FakePlayerInventoryData* preset = list ? list->GetRandomInventoryData() : nullptr;
  if (!preset) return nullptr;
  return std::make_shared<PlayerInventoryData>(static_cast<const PlayerInventoryData&>(*preset));
}

// Picks random gear from what the account owns, topped up with the preset and the game's defaults.
// An account without an inventory gets the preset as it is, even a null one; with an inventory a
// missing preset throws.
std::shared_ptr<PlayerInventoryData> LoadoutFromOwned(const PlayerData& borrowed,
                                                      std::shared_ptr<PlayerInventoryData> preset,
                                                      const PlayerInventoryDataList* list, bool ownPresetSecondary) {
  if (!borrowed.InventoryData) return preset;
  if (!preset) throw std::runtime_error("a borrowed profile needs a preset loadout");
  // A reference through the pointer: the items added below go into the borrowed data's own
  // inventory, although borrowed itself is const.
  InventoryData& owned = *borrowed.InventoryData;
  auto own = [&](const ItemSystem::Item* item) {
    if (item) owned.TryAddItem(item->GetID(), 0);
  };
  // The preset's items join the pool to be sampled, so an account that owns little still has gear
  // to draw from. The caller decides whether the preset's secondary weapon takes part.
  own(preset->primaryWeapon.weapon);
  if (ownPresetSecondary) own(preset->secondaryWeapon.weapon);
  own(preset->helmet.item);
  own(preset->vest.item);
  own(preset->skin.item);
  own(preset->fullSkin.item);
  const CharacterSettings* character = CharacterSettings::instance();
  if (character) {
    std::vector<std::uint32_t> defaults;
    // The casts give the differing item classes one pointer type, which the braced list needs.
    // Defaults that are not set are skipped.
    for (const ItemSystem::Item* item :
         {static_cast<const ItemSystem::Item*>(character->defaultPrimaryWeapon.get()),
          static_cast<const ItemSystem::Item*>(character->defaultSecondaryWeapon.get()),
          static_cast<const ItemSystem::Item*>(character->defaultMeleeWeapon.get()),
          static_cast<const ItemSystem::Item*>(character->defaultGrenade.get()),
          static_cast<const ItemSystem::Item*>(character->defaultHelmet.get()),
          static_cast<const ItemSystem::Item*>(character->defaultVest.get()),
          static_cast<const ItemSystem::Item*>(character->defaultBag.get()),
          static_cast<const ItemSystem::Item*>(character->defaultSkin.get()),
          static_cast<const ItemSystem::Item*>(character->defaultFullSkin.get())})
      if (item) defaults.push_back(item->GetID());
    for (const auto& emotion : character->defaultEmotionItems)
      if (emotion) defaults.push_back(emotion->GetID());
    owned.Fix(defaults);
  }

  // The owned items by kind (the scratch lists live only for this build).
  std::vector<const HelmetItem*> helmets;
  std::vector<const VestItem*> vests;
  std::vector<const BagItem*> bags;
  std::vector<const SkinItem*> skins;
  std::vector<const FullSkinItem*> fullSkins;
  std::vector<const WeaponItem*> primaries, secondaries;
  std::vector<const GrenadeItem*> grenades;
  std::vector<const MeleeWeaponItem*> melees;
  if (const ItemDatabase* database = ItemDatabase::instance()) {
    // An identifier the database cannot resolve to an item gives null, which fails each cast below
    // and is left out.
    for (const auto& entry : owned.items) {
      const ItemSystem::Item* item = database->GetItemByID(entry.itemID);
      // The first matching kind wins. Among weapons, whatever is not a PrimaryWeapon lands with
      // the secondaries.
      if (auto* x = dynamic_cast<const HelmetItem*>(item)) helmets.push_back(x);
      else if (auto* x = dynamic_cast<const VestItem*>(item)) vests.push_back(x);
      else if (auto* x = dynamic_cast<const BagItem*>(item)) bags.push_back(x);
      else if (auto* x = dynamic_cast<const SkinItem*>(item)) skins.push_back(x);
      else if (auto* x = dynamic_cast<const FullSkinItem*>(item)) fullSkins.push_back(x);
      else if (auto* x = dynamic_cast<const WeaponItem*>(item))
        (x->weaponType == WeaponType::PrimaryWeapon ? primaries : secondaries).push_back(x);
      else if (auto* x = dynamic_cast<const GrenadeItem*>(item)) grenades.push_back(x);
      else if (auto* x = dynamic_cast<const MeleeWeaponItem*>(item)) melees.push_back(x);
    }
  }
  using QeUtility::ListExtension;
  auto loadout = std::make_shared<PlayerInventoryData>();
  const WeaponItem* primary = ListExtension::Sample(primaries);
  // The fire mode is known only for generic weapons. A drawn gun of another kind or mode is
  // replaced by the default primary, not drawn again; without character settings the slot stays
  // empty.
  const auto* generic = dynamic_cast<const GenericWeaponItem*>(primary);
  // Fill-ins carry automatic guns.
  if (!generic || generic->weaponInfo.fireMode != FireMode::Auto)
    primary = character ? character->defaultPrimaryWeapon.get() : nullptr;
  loadout->primaryWeapon.weapon = primary;
  if (primary) loadout->primaryWeapon.weaponAttachments = primary->GetDefaultWeaponAttachmentItems();
  const WeaponItem* secondary = ListExtension::Sample(secondaries);
  // A secondary that is not generic is dropped, and unlike the primary it has no default to fall
  // back on.
  if (!dynamic_cast<const GenericWeaponItem*>(secondary)) secondary = nullptr;
  loadout->secondaryWeapon.weapon = secondary;
  if (secondary) loadout->secondaryWeapon.weaponAttachments = secondary->GetDefaultWeaponAttachmentItems();
  loadout->meleeWeapon = ListExtension::Sample(melees);
  loadout->grenade = ListExtension::Sample(grenades);
  loadout->helmet = {ListExtension::Sample(helmets), 0};
  loadout->vest = {ListExtension::Sample(vests), 0};
  loadout->bag = {ListExtension::Sample(bags), 0};
  loadout->skin = {ListExtension::Sample(skins), 0};
  // An owned full skin with probability 4 / (n + 5), else the default one.
  const int n = static_cast<int>(fullSkins.size());
  // Range excludes n + 5. With 3 owned skins the draw runs from 0 to 7: 4 to 7 pick an owned skin,
  // 4 chances in 8, and 0 to 3 take the default.
  const int draw = engine::Random::Range(0, n + 5);
  const FullSkinItem* fullSkin = draw > n ? ListExtension::Sample(fullSkins) : nullptr;
  if (!fullSkin && draw <= n && character) fullSkin = character->defaultFullSkin.get();
  loadout->fullSkin = {fullSkin, 0};
  // Comes last, so whatever the list changes replaces the choices made above.
  if (list) list->RandomizePlayerInventoryData(*loadout);
  return loadout;
}

// Nothing is borrowed without a username, or when a current player already has that name, which
// would put the same name in the match twice. The loadout and the clan are not filled here.
std::optional<FillInProfile> Borrowable(const PlayerData* data) {
  if (!data || !data->Username) return std::nullopt;
  for (PlayerProperties* props : PlayerProperties::playerPropertiesList())
    if (props->playerName() == *data->Username) return std::nullopt;
  FillInProfile profile;
  // Values outside the range move to its nearest end: 0 becomes 1 and 7 becomes 4.
  profile.characterType = static_cast<std::uint8_t>(std::clamp(static_cast<int>(data->CharacterType), 1, 4));
  profile.name = *data->Username;
  profile.level = data->LevelingData ? data->LevelingData->level : 1;
  profile.country = static_cast<std::uint8_t>(data->Country);
  profile.restData = data->RestData;
  // Spawn hands this to SetIsFakeData: a borrowed player is still marked fake, but its data is
  // not.
  profile.invented = false;
  return profile;
}

void RequestRandomAccount(std::int32_t minLevel, std::function<bool()> alive,
                          std::function<void(std::shared_ptr<PlayerData>)> answer) {
  MatchMasterOperations::GetRandomPlayerData(
      minLevel, [alive = std::move(alive), answer = std::move(answer)](std::shared_ptr<PlayerData> data) {
        // Tested when the answer arrives, not when the request is sent. If the caller is gone the
        // data is dropped and answer is never called, so nothing should wait on it.
        if (alive()) answer(std::move(data));
      });
}

void RequestClan(FillInProfile profile, std::function<bool()> alive, std::function<void(FillInProfile)> done) {
  // Copied first, because the same call moves profile into the callback and the order in which
  // arguments are evaluated is not fixed; profile.name could already be empty.
  const std::string name = profile.name;
  MatchMasterOperations::GetPlayerClanData(
      name, [profile = std::move(profile), alive = std::move(alive),
             done = std::move(done)](std::shared_ptr<PlayerClanData> clan) mutable {
        if (!alive()) return;
        // The profile goes on even when the clan is null. The lambda is mutable so that it can
        // move the profile out, which suits a single answer.
        profile.clan = std::move(clan);
        done(std::move(profile));
      });
}

// Types 2 and 4 take the female template, any other value the male one. The result refers to one
// of the arguments, so it must not outlive them.
const std::string& TemplateFor(std::uint8_t characterType, const std::string& male, const std::string& female) {
  return characterType == 2 || characterType == 4 ? female : male;
}

// Throws when the template is missing or has no PlayerProperties, so a returned pointer is not
// null. The rule chooses the place for the given team.
PlayerProperties* Spawn(GameRule& rule, const FillInProfile& profile, const std::string& templateId,
                        std::uint8_t team) {
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(templateId);
  if (!prefab) throw std::runtime_error("no fill-in template \"" + templateId + "\"");
  engine::Vector3 position;
  engine::Quaternion rotation = engine::Quaternion::identity;
  rule.GetSpawnPoint(team, position, rotation);
  engine::GameObject* object = engine::Object::Instantiate(prefab, position, rotation);
  auto* props = object ? object->GetComponent<PlayerProperties>() : nullptr;
  if (!props) {
    // The object already exists here, so it is destroyed before the throw; otherwise it would stay
    // in the scene without an owner.
    if (object) engine::Object::Destroy(object);
    throw std::runtime_error("the fill-in template \"" + templateId + "\" has no PlayerProperties");
  }
  // All properties are set before NetworkServer::Spawn, so the peers are told of a complete
  // player, not one whose name and team follow later.
  props->SetIsFake(true);
  props->SetIsFakeData(profile.invented);
  props->SetPlayerName(profile.name);
  props->SetCharacterType(profile.characterType);
  props->SetTeamID(team);
  props->SetLevel(profile.level);
  props->SetCountry(profile.country);
  props->SetPlayerInventoryData(profile.loadout);
  props->SetPlayerClanData(profile.clan);
  props->RefreshLadderRank();
  if (profile.restData) props->SetPlayerRestData(profile.restData);
  // The rule's hook reads properties that are already filled and runs before the object is
  // announced; keep it between the setters and the network spawn.
  rule.OnSpawnPlayerInternal(*props);
  engine::NetworkServer::Spawn(object);
  return props;
}

}  // namespace Korvane::FillIns
