/*
 * Carries a closing equipment panel through to the hub server and the loadout file. Start
 * subscribes only where the avatar's identity has authority, and OnDestroy undoes just that. Each
 * close asks the client's hooks whether anything changed, sends the first saved loadout through
 * PlayerProperties, saves, and clears the change mark last.
 */
#include "safezone/safezone_inventory_update_event_handler.h"

#include "character/equipment/loadout_message.h"
#include "character/equipment/saved_loadouts.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "match/player_properties.h"
#include "playerdata/player_data.h"
#include "safezone/safezone_ui_event_handler.h"

namespace Korvane {

void SafeZoneInventoryUpdateEventHandler::Start() {
  playerProperties_ = gameObject()->GetComponent<PlayerProperties>();
  SafeZoneUIEventHandler* events = SafeZoneUIEventHandler::instance();
  const engine::NetworkIdentity* identity = gameObject()->GetComponent<engine::NetworkIdentity>();
  if (!events || !identity || !identity->hasAuthority()) return;
  // The callback tests its own Ref on each call, so a close raised after this component is gone
  // does nothing.
  engine::Ref<SafeZoneInventoryUpdateEventHandler> self(this);
  token_ = events->onEquipmentPanelClose.Subscribe([self] {
    if (SafeZoneInventoryUpdateEventHandler* alive = self.Get()) alive->OnEquipmentPanelClose();
  });
  registered_ = true;
}

void SafeZoneInventoryUpdateEventHandler::OnDestroy() {
  if (!registered_) return;
  if (SafeZoneUIEventHandler* events = SafeZoneUIEventHandler::instance()) events->onEquipmentPanelClose.Unsubscribe(token_);
  registered_ = false;
}

void SafeZoneInventoryUpdateEventHandler::OnEquipmentPanelClose() {
  const ClientLoadout& client = clientLoadout.Get();
  // A client that has not filled in the hook counts as unchanged.
  if (!client.isInventoryDirty || !client.isInventoryDirty()) return;
  auto& loadouts = SavedLoadouts::playerLoadouts();
  const InventoryData* owned = client.ownedInventory ? client.ownedInventory() : nullptr;
  if (PlayerProperties* properties = playerProperties_.Get(); properties && owned && !loadouts.empty()) {
    PlayerLoadout loadout = loadouts.front();
    properties->RefreshInventoryData(LoadoutMessage(loadout, *owned));
  }
  // The save runs even when the upload was skipped for want of properties, owned inventory or
  // loadouts. A retry after a failure uploads again too.
  if (!SavedLoadouts::Save()) {
    // The change stays marked, so the next close tries the file again.
    if (SafeZoneUIEventHandler* events = SafeZoneUIEventHandler::instance()) events->onLoadoutSaveFailed.Invoke();
    return;
  }
  if (client.clearInventoryDirty) client.clearInventoryDirty();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SafeZoneUIEventHandler)
KORVANE_DEFINE_TYPE(Korvane::SafeZoneInventoryUpdateEventHandler)
