#pragma once
// Moved below the roles, where the phone's own host mode reaches it as well.
#include "gameserver/network/qe_unet_hrx_network_manager.h"
