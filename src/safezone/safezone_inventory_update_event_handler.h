#pragma once
// SafeZoneInventoryUpdateEventHandler: on the local player's hub avatar, sends the loadout to
// the hub server (message 15000) and saves the per-user loadout file once when the equipment
// panel closes after the loadouts changed; a close without changes sends and saves nothing.
// A save that fails keeps the previous file and the change mark, and raises the hub screen's
// onLoadoutSaveFailed.
//
// The player's cached data is the client's: the client fills `clientLoadout` (whether the
// loadouts changed since the last upload, clearing that mark, and the owned inventory the
// loadout is repaired against).

#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"

namespace Korvane {

class InventoryData;
class PlayerProperties;

class SafeZoneInventoryUpdateEventHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneInventoryUpdateEventHandler, engine::Behaviour, "SafeZoneInventoryUpdateEventHandler")

 public:
  struct ClientLoadout {
    std::function<bool()> isInventoryDirty;
    std::function<void()> clearInventoryDirty;
    std::function<const InventoryData*()> ownedInventory;
  };
  static inline engine::WorldLocal<ClientLoadout> clientLoadout;

  bool registeredOnEquipmentPanelClose() const { return registered_; }
  // The panel closed: uploads and saves when the loadouts changed.
  void OnEquipmentPanelClose();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<PlayerProperties> playerProperties_;
  bool registered_ = false;
  engine::EventToken token_;
};

}  // namespace Korvane
