#pragma once
// From a saved loadout to the equipped-loadout message a client sends with its spawn
// request. The game server refuses a loadout naming items the player does not own, so the
// loadout is first repaired against the owned inventory: a slot whose item is not owned
// (an empty slot counts as not owned) takes the character settings' default for it.

#include <vector>

#include "character/equipment/player_loadout.h"
#include "playerdata/player_data.h"
#include "playerdata/player_inventory_data.h"

namespace Korvane {

// True when any slot took its default (an empty one always does).
bool FixPlayerLoadout(PlayerLoadout& loadout, const InventoryData& owned);

// Each gun carries the attachments its owned level and the owned enhancements allow, and
// every piece its owned level.
PlayerInventoryData LoadoutMessage(PlayerLoadout& loadout, const InventoryData& owned);

}  // namespace Korvane
