#pragma once
// One saved set of what a player takes into a match: two guns, a melee weapon, a grenade,
// helmet, vest, bag, skin and full skin, and the attachments chosen for every gun the player
// configured. The items live in the record; what is stored are their identifiers.
//
// A stored loadout that names an unknown item, or an item of another kind than its slot's,
// or whose guns are not a primary and a secondary one, falls back to the defaults as a
// whole; inside a gun's attachment choice such an identifier drops only that choice.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/fields.h"

namespace Korvane {

struct WeaponConfig {
  uint32_t weaponID = 0;
  std::vector<uint32_t> weaponAttachmentIDs;
  static void DeclareFields(engine::Fields<WeaponConfig>& f) {
    f.Field("weaponID", &WeaponConfig::weaponID).Field("weaponAttachmentIDs", &WeaponConfig::weaponAttachmentIDs);
  }

  const WeaponItem* GetWeapon() const;
  // The stored attachments, then the gun's default attachment of every kind not stored;
  // none when an identifier is not an attachment or the gun is unknown.
  std::optional<std::vector<const WeaponAttachmentItem*>> GetWeaponAttachmentItems() const;
};

class PlayerLoadout {
 public:
  using Attachments = std::vector<const WeaponAttachmentItem*>;

  PlayerLoadout() { Reset(); }

  const WeaponItem* primaryWeapon = nullptr;
  const WeaponItem* secondaryWeapon = nullptr;
  const MeleeWeaponItem* meleeWeapon = nullptr;
  const GrenadeItem* grenade = nullptr;
  const HelmetItem* helmet = nullptr;
  const VestItem* vest = nullptr;
  const BagItem* bag = nullptr;
  const SkinItem* skin = nullptr;
  const FullSkinItem* fullSkin = nullptr;
  // Per gun, in the order the guns first got an entry.
  std::vector<std::pair<const WeaponItem*, Attachments>> weaponAttachmentsDictionary;

  // ---- stored form
  uint32_t primaryWeaponID = 0;
  uint32_t secondaryWeaponID = 0;
  uint32_t meleeWeaponID = 0;
  uint32_t grenadeID = 0;
  uint32_t helmetID = 0;
  uint32_t vestID = 0;
  uint32_t bagID = 0;
  uint32_t skinID = 0;
  uint32_t fullSkinID = 0;
  std::vector<WeaponConfig> weaponConfigs;
  static void DeclareFields(engine::Fields<PlayerLoadout>& f);

  // The character settings' default guns and the first item of every other kind in the
  // item database; no attachment choices.
  void Reset();
  // The gun's entry (made from its default attachments on first use); null for no gun. The
  // pointer holds until the next gun gets an entry.
  Attachments* GetWeaponAttachmentItems(const WeaponItem* weaponItem);
  // Replaces any attachment of the same kind on that gun and appends the new one.
  void EquipWeaponAttachment(const WeaponItem* weapon, const WeaponAttachmentItem* weaponAttachment);

  // Items into stored identifiers, before writing.
  void Serialize();
  // Stored identifiers into items, after reading; false when the loadout was reset.
  bool Deserialize();
};

}  // namespace Korvane
