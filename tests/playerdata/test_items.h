#pragma once
// Item records a test makes itself, and the loadout of a new player, for the tests of the
// loadout message and of the admission that checks it.

#include <cstdint>
#include <memory>

#include "content/items/databases.h"
#include "content/settings/settings_documents.h"
#include "playerdata/player_inventory_data.h"

namespace Korvane::Testing {

// A database of the test's records; the test installs it (ItemDatabase::SetInstance) in
// the world that reads loadouts.
struct TestItems {
  ItemDatabase database;

  template <class T>
  const T* Add(std::uint32_t id) {
    auto item = std::make_unique<T>();
    item->Setup("item", id);
    const T* raw = item.get();
    database.items.push_back(std::move(item));
    return raw;
  }
};

// The content's default items at level 0: what a new player owns and wears.
inline PlayerInventoryData DefaultLoadout(const CharacterSettings& settings) {
  PlayerInventoryData loadout;
  loadout.primaryWeapon.weapon = settings.defaultPrimaryWeapon.get();
  loadout.secondaryWeapon.weapon = settings.defaultSecondaryWeapon.get();
  loadout.meleeWeapon = settings.defaultMeleeWeapon.get();
  loadout.grenade = settings.defaultGrenade.get();
  loadout.helmet = {settings.defaultHelmet.get(), 0};
  loadout.vest = {settings.defaultVest.get(), 0};
  loadout.bag = {settings.defaultBag.get(), 0};
  loadout.skin = {settings.defaultSkin.get(), 0};
  loadout.fullSkin = {settings.defaultFullSkin.get(), 0};
  return loadout;
}

}  // namespace Korvane::Testing
