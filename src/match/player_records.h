#pragma once
// The records the match carries for each player besides the account data: the loadout
// (playerdata/player_inventory_data.h) and the clan membership (playerdata/clan_data.h).

#include "playerdata/clan_data.h"
#include "playerdata/player_inventory_data.h"
