/*
 * Ties a fill-in's health, loadout and gun to the player record on the same object. Death starts a
 * random delay, after which Update asks for the respawn. The record holds the loadout; the
 * inventory reads it there at each call and keeps no copy. ApplyWeapon passes the primary weapon
 * to the equipment handler, which gives the gun its soldier during weapon set-up.
 */
#include "ai/fake_player.h"

#include "ai/ai_generic_weapon.h"

#include "character/equipment/character_equipment_handler.h"
#include "engine/core/game_object.h"
#include "match/game_manager.h"

namespace Korvane {

float FakePlayerHealth::GetInvulnerableDurationAfterRespawn() const {
  GameManager* manager = GameManager::instance();
  return manager ? manager->GetInvulnerableDurationAfterRespawn(netIdentity()) : 0;
}

void FakePlayerHealth::Die(engine::NetworkIdentity* killer, const KillInfo& info, std::uint32_t deathCount) {
  AIUnitHealth::Die(killer, info, deathCount);
  if (hasAuthority() && canRespawn && autoRespawn) respawnDelay.Trigger();
}

// Conditions are tested again each frame, so a respawn that could not be requested yet is tried
// later without another death.
void FakePlayerHealth::Update() {
  AIUnitHealth::Update();
  // Health refuses it while the match is over or a request is pending.
  if (hasAuthority() && health() == 0 && canRespawn && autoRespawn && respawnDelay.IsCooldownFinish() &&
      !requestingRespawn())
    RequestRespawn();
}

// Registers with the record, which needs this handler to write and read its loadout.
void FakePlayerInventory::Awake() {
  if (auto* record = GetComponent<PlayerProperties>()) record->SetEquipmentHandler(this);
}

void FakePlayerInventory::WriteLoadout(engine::NetworkWriter& writer, const PlayerInventoryData& loadout) const {
  loadout.SerializeInventoryData(writer);
}

// Decodes into a temporary first: a reader that fails halfway leaves the previous loadout whole.
void FakePlayerInventory::ReadLoadout(engine::NetworkReader& reader, PlayerInventoryData& loadout) const {
  PlayerInventoryData read;
  read.DeserializeInventoryData(reader);
  if (!reader.Failed()) loadout = read;
}

const PlayerInventoryData* FakePlayerInventory::Loadout() const {
  auto* record = GetComponent<PlayerProperties>();
  return record ? record->playerInventoryData().get() : nullptr;
}

// The pointer leads into the record's own loadout, so don't keep it beyond a loadout change.
const WeaponWithAttachments* FakePlayerInventory::GetCurrentWeapon() const {
  const PlayerInventoryData* loadout = Loadout();
  return loadout && loadout->primaryWeapon.weapon ? &loadout->primaryWeapon : nullptr;
}

const GrenadeItem* FakePlayerInventory::GetCurrentGrenadeWeapon() const {
  const PlayerInventoryData* loadout = Loadout();
  return loadout ? loadout->grenade : nullptr;
}

void FakePlayerInventory::ApplyWeapon(IDamageDealer* soldier, IAfterSuccessfulShootingCallbackReceiver* afterShot) {
  auto* handler = GetComponent<CharacterEquipmentHandler>();
  const WeaponWithAttachments* weapon = GetCurrentWeapon();
  if (!handler || !weapon) return;
  handler->Initialize();
  handler->CollectProxies();
  CharacterEquipmentHandler::Attachments attachments;
  for (const WeaponAttachmentItem* a : weapon->weaponAttachments)
    if (a) attachments.push_back(a);
  auto* record = GetComponent<PlayerProperties>();
  const auto type = static_cast<CharacterType>(record ? record->soldierCharacterType() : 0);
  // Must precede EquipWeapon: OnSetupWeapon passes on whatever gunner holds at that moment. A
  // soldier that is no IAIGunner leaves it null.
  if (auto* fillIn = dynamic_cast<FakePlayerEquipmentHandler*>(handler)) fillIn->gunner = dynamic_cast<IAIGunner*>(soldier);
  // The callback holds a Ref, not the raw pointer, because the handler may be gone by the time it
  // runs.
  engine::Ref<CharacterEquipmentHandler> equipped(handler);
  handler->EquipWeapon(weapon->weapon, attachments, nullptr, weapon->itemLevel, type, nullptr, soldier, afterShot,
                       false, 0, nullptr, false, [equipped] {
                         if (CharacterEquipmentHandler* h = equipped.Get()) h->EnableCurrentWeapon();
                       });
}

void FakePlayerEquipmentHandler::OnSetupWeapon(CharacterWeaponModel* weapon) { SetupForAISolider(weapon, gunner); }

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::FakePlayerHealth)
KORVANE_DEFINE_TYPE(Korvane::FakePlayerInventory)
KORVANE_DEFINE_TYPE(Korvane::FakePlayerProperties)
KORVANE_DEFINE_TYPE(Korvane::FakePlayerEquipmentHandler)
