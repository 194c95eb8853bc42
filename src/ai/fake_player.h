#pragma once
// Fill-ins: computer-driven soldiers that pose as players in player-against-player matches
// that lack humans. The match rule spawns them from its fill-in template and fills in their
// player record (name, level, team, loadout); on the unit core their object carries:
// - FakePlayerHealth: it comes back by itself 5 to 8 s after each death (while the match
//   runs), invulnerable for the rule's player duration; the template must have the motor's
//   destroyAfterDie off, or the body is gone before its first respawn;
// - FakePlayerInventory: the loadout of its record (carried with the record to every peer),
//   the weapon and grenade it fights with;
// - FakePlayerProperties: its player record, listed on every peer's board like a player's;
// - FakePlayerEquipmentHandler: the body's equipment, whose player gun shoots for the soldier.
// A unit that carries a player record answers its record's team and name and counts as a
// player (AIUnitMotor).

#include <cstdint>

#include "ai/ai_unit_health.h"
#include "character/equipment/character_equipment_handler.h"
#include "engine/core/behaviour.h"
#include "foundation/cooldown_timer.h"
#include "match/player_properties.h"
#include "playerdata/player_inventory_data.h"

namespace Korvane {

class IAIGunner;
class IAfterSuccessfulShootingCallbackReceiver;
class IDamageDealer;

class FakePlayerHealth : public AIUnitHealth {
  KORVANE_DECLARE_TYPE(FakePlayerHealth, AIUnitHealth, "Korvane.FakePlayerHealth")

 public:
  bool autoRespawn = true;
  RandomCooldownTimer respawnDelay{5, 8};

  // The rule's spawn protection of players, for this unit's identity (0 without a match).
  float GetInvulnerableDurationAfterRespawn() const override;

  static void DeclareFields(engine::Fields<FakePlayerHealth>& f) {
    f.Field("autoRespawn", &FakePlayerHealth::autoRespawn).Field("respawnDelay", &FakePlayerHealth::respawnDelay);
  }

 protected:
  void Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) override;
  void Update() override;
};

// The player record's equipment handler: the loadout travels with the record in its
// inventory form.
class FakePlayerInventory : public engine::Behaviour, public IPlayerEquipmentHandler {
  KORVANE_DECLARE_TYPE(FakePlayerInventory, engine::Behaviour, "Korvane.FakePlayerInventory")

 public:
  void WriteLoadout(engine::NetworkWriter& writer, const PlayerInventoryData& loadout) const override;
  void ReadLoadout(engine::NetworkReader& reader, PlayerInventoryData& loadout) const override;

  // The loadout's primary weapon with its attachments and level; null without a record or
  // a loadout.
  const WeaponWithAttachments* GetCurrentWeapon() const;
  const GrenadeItem* GetCurrentGrenadeWeapon() const;
  // Puts the loadout's primary weapon in the hand of the body's equipment handler, with its
  // attachments and level, for the record's character type, with the soldier as damage
  // dealer and as receiver of the after-shot callback, and enables it. Nothing without a
  // handler or a primary weapon. The soldier's set-up calls it.
  void ApplyWeapon(IDamageDealer* soldier, IAfterSuccessfulShootingCallbackReceiver* afterShot);

 protected:
  void Awake() override;

 private:
  const PlayerInventoryData* Loadout() const;
};

// The body's equipment of a fill-in: the loadout's player gun, handed to the soldier, shoots
// from the soldier (a player's gun traces only for a phone's own soldier).
class FakePlayerEquipmentHandler : public CharacterEquipmentHandler {
  KORVANE_DECLARE_TYPE(FakePlayerEquipmentHandler, CharacterEquipmentHandler, "Korvane.FakePlayerEquipmentHandler")

 public:
  // The soldier the gun shoots for; set when the loadout's gun is put in hand.
  IAIGunner* gunner = nullptr;
  void OnSetupWeapon(CharacterWeaponModel* weapon) override;
};

class FakePlayerProperties : public PlayerProperties {
  KORVANE_DECLARE_TYPE(FakePlayerProperties, PlayerProperties, "Korvane.FakePlayerProperties")
};

}  // namespace Korvane
