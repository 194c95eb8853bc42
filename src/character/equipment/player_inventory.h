#pragma once
// The equipment handler of a networked player, and the match soldier's inventory.
//
// PlayerEquipmentHandler takes what to wear and carry from the player's loadout and
// re-equips when the loadout arrives again. PlayerInventory adds the carried ammunition and
// grenade counts (only where the player is under this process's authority), the choice
// between the primary and the secondary gun with its switch, the replication of that choice
// as one keyframe byte, and the resets at respawn.
//
// The player's own record (its loadout, character type, rendering layer, damage dealer) is
// the player code's: it puts an IPlayerEquipmentSource on the same object. Without one the
// handler keeps a loadout of its own.

#include <cstdint>
#include <map>
#include <vector>

#include "character/equipment/character_equipment_handler.h"
#include "engine/net/network_identity.h"
#include "gameserver/replication/keyframe.h"

namespace Korvane {

class IPlayerEquipmentSource {
 public:
  virtual ~IPlayerEquipmentSource() = default;
  virtual PlayerInventoryData* inventoryData() = 0;
  // Null: no list given.
  virtual const std::vector<const EnhancementItem*>* enhancementItems() = 0;
  virtual CharacterType characterType() = 0;
  virtual int GetRendererLayer() = 0;
  virtual engine::Transform* GetProbeAnchor() = 0;
  virtual IDamageDealer* damageDealer() { return nullptr; }
  virtual IAfterSuccessfulShootingCallbackReceiver* afterSuccessfulShootingCallbackReceiver() { return nullptr; }
  // The end-of-match statistics count reloads.
  virtual void RecordReload() {}
  // The player's restrictions may forbid switching weapons.
  virtual bool CanSwitchWeapon() { return true; }
};

class PlayerEquipmentHandler : public CharacterEquipmentHandler {
  KORVANE_DECLARE_TYPE(PlayerEquipmentHandler, CharacterEquipmentHandler, "Korvane.PlayerEquipmentHandler")

 public:
  using CharacterEquipmentHandler::UpdateEquipment;

  IPlayerEquipmentSource* source();
  engine::NetworkIdentity* networkIdentity();
  // Without a network identity the player is this process's own.
  bool hasAuthority();
  bool isLocalPlayer();
  PlayerInventoryData& inventoryData();
  const std::vector<const EnhancementItem*>* enhancementItems();
  CharacterType characterType();
  bool inventorySynchronized() const { return inventorySynchronized_; }
  bool started() const { return started_; }

  void SerializeInventory(engine::NetworkWriter& writer);
  // A record that does not read cleanly changes nothing; false then.
  bool DeserializeInventory(engine::NetworkReader& reader);

  // The melee weapon prepared (shown only while attacking) and the worn equipment loaded.
  virtual void UpdateEquipment();
  virtual int GetRendererLayer();
  virtual engine::Transform* GetProbeAnchor();

 protected:
  void Start() override;
  virtual void OnDeserializeInventory(bool initial);
  bool started_ = false;

 private:
  engine::Ref<engine::NetworkIdentity> networkIdentity_;
  IPlayerEquipmentSource* source_ = nullptr;
  bool sourceLooked_ = false;
  bool identityLooked_ = false;
  bool inventorySynchronized_ = false;
  PlayerInventoryData ownInventoryData_;
};

// Bit 0: the gun in hand is the secondary; bit 1: the wanted gun is.
class PlayerInventoryKeyframe : public QeSynchronization::Keyframe {
 public:
  WeaponType currentWeaponType = WeaponType::PrimaryWeapon;
  WeaponType targetWeaponType = WeaponType::PrimaryWeapon;
  void OnRelease() override;
  void Serialize(engine::NetworkWriter& writer) override;
  void Deserialize(engine::NetworkReader& reader) override;
};

class PlayerInventory : public PlayerEquipmentHandler,
                        public QeSynchronization::IKeyframeSynchronization,
                        public IAmmoInventory,
                        public IGrenadeInventory {
  KORVANE_DECLARE_TYPE(PlayerInventory, PlayerEquipmentHandler, "Korvane.PlayerInventory")

 public:
  static constexpr int kUnlimitedCapacity = 32767;

  // ---- weapons
  WeaponWithAttachments& GetWeaponWithAttachments(WeaponType weaponType);
  WeaponWithAttachments& GetTargetWeapon() { return GetWeaponWithAttachments(targetWeaponType); }
  WeaponWithAttachments& GetCurrentWeapon() { return GetWeaponWithAttachments(currentWeaponType); }
  CharacterWeaponProxy* GetCharacterWeaponProxy(const WeaponItem* weaponItem);
  CharacterWeaponProxy* GetCharacterWeaponProxy(uint32_t weaponID);
  bool ShouldSwitchWeapon(int& targetWeaponAnimationID);
  void ApplyWeaponSwitch(bool force);
  void ApplyWeaponSwitchIfNeeded(bool force);
  // The local player's input step: a press of "SetPrevWeapon" or "SetNextWeapon" flips the
  // wanted gun.
  void UpdateInventoryInput();
  void ApplyWeaponTypesSynchronization();
  void ForceApplyingWeaponSwitch();
  const MeleeWeaponItem* GetCurrentMeleeWeaponItem();
  void Preload();

  WeaponType targetWeaponType = WeaponType::PrimaryWeapon;
  WeaponType currentWeaponType = WeaponType::PrimaryWeapon;
  WeaponType syncCurrentWeaponType = WeaponType::PrimaryWeapon;
  WeaponType syncTargetWeaponType = WeaponType::PrimaryWeapon;
  uint64_t currentLocalKeyframeID() const { return currentLocalKeyframeID_; }

  // ---- ammunition (counts change only with authority)
  engine::GameObject* owner() override { return gameObject(); }
  void ResetAmmo() override;
  void InitializeAmmoAmount(const WeaponWithAttachments& weaponWithAttachments);
  int AmmoCapacity(const AmmoItem* ammo);
  void SetAmmoAmount(const AmmoItem* ammo, int amount) override;
  bool AmmoAmountChange(const AmmoItem* ammo, int changedAmount) override;
  int GetAmmoAmount(const AmmoItem* ammo) override;
  int ReloadFill(const AmmoItem* ammo, int currentClipCapacity, int maxClipCapacity) override;
  int ReloadIncrement(const AmmoItem* ammo, int currentClipCapacity, int maxClipCapacity,
                      int incrementAmount) override;
  int Reload(const AmmoItem* ammo, int currentClipCapacity, int change);

  // ---- grenades
  const GrenadeItem* GetCurrentGrenadeItem() override;
  void ResetGrenade() override;
  int GrenadeCapacity(const GrenadeItem* grenade);
  void SetGrenadeAmount(const GrenadeItem* grenade, int amount) override;
  bool GrenadeAmountChange(const GrenadeItem* grenade, int changedAmount) override;
  int GetGrenadeAmount(const GrenadeItem* grenade) override;
  int GetCurrentGrenadeAmount() { return GetGrenadeAmount(GetCurrentGrenadeItem()); }

  // ---- keyframe part
  QeSynchronization::Keyframe* CreateEmptyKeyframe() override;
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override;
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe* nextKeyframe,
                             float playbackTime, float deltaTime) override;
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {}

  void OnRespawn();

 protected:
  void Start() override;
  void OnDeserializeInventory(bool initial) override;

 private:
  const BagItem* bag() { return inventoryData().bag.item; }

  std::map<const AmmoItem*, int> ammoAmountDictionary_;
  std::map<const GrenadeItem*, int> grenadeAmountDictionary_;
  uint64_t currentLocalKeyframeID_ = 0;
};

}  // namespace Korvane
