/*
 * Keeps one terminator pointer per world and hands it out by reference, so a caller can fill or
 * empty the slot as well as read it.
 */
#include "gameserver/network/safe_zone_termination.h"

#include "engine/core/world_local.h"

namespace Korvane {
namespace {

engine::WorldLocal<ISafeZoneTermination*> safeZoneTermination;

}  // namespace

ISafeZoneTermination*& ISafeZoneTermination::Current() { return safeZoneTermination.Get(); }

}  // namespace Korvane
