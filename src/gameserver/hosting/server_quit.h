#pragma once
// Moved below the roles, where the phone's own host mode reaches it as well.
#include "gameserver/network/server_quit.h"
