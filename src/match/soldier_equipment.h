#pragma once
// The match soldier's equipment record: what the player's record (PlayerProperties) learns of
// the loadout reaches the soldier's inventory, which mounts the guns and worn pieces from it.
// It carries the loadout in its wire form for the record and answers the inventory's
// questions (the loadout, the body type, the dealer the guns fire for).

#include "character/equipment/player_inventory.h"
#include "match/player_properties.h"

namespace Korvane {

class PlayerSoldierEquipment final : public engine::Behaviour,
                                     public IPlayerEquipmentHandler,
                                     public IPlayerEquipmentSource {
  KORVANE_DECLARE_TYPE(PlayerSoldierEquipment, engine::Behaviour, "Korvane.PlayerSoldierEquipment")

 public:
  // ---- the player record's side
  void WriteLoadout(engine::NetworkWriter& writer, const PlayerInventoryData& loadout) const override;
  void ReadLoadout(engine::NetworkReader& reader, PlayerInventoryData& loadout) const override;
  // A loadout that arrives once the inventory has started re-mounts the gun in hand with a
  // fresh ammunition count.
  void RefreshEquipment(const PlayerInventoryData& loadout) override;

  // ---- the inventory's side
  PlayerInventoryData* inventoryData() override { return &loadout_; }
  const std::vector<const EnhancementItem*>* enhancementItems() override;
  CharacterType characterType() override;
  int GetRendererLayer() override { return gameObject()->layer(); }
  engine::Transform* GetProbeAnchor() override { return nullptr; }
  IDamageDealer* damageDealer() override;
  IAfterSuccessfulShootingCallbackReceiver* afterSuccessfulShootingCallbackReceiver() override;
  void RecordReload() override;

 protected:
  void Awake() override;

 private:
  PlayerInventoryData loadout_;
};

}  // namespace Korvane
