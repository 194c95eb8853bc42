/*
 * Stores one raw room pointer per world; setting it neither copies nor frees a room.
 */
#include "match/match_room.h"

#include "engine/core/world_local.h"

namespace Korvane {

namespace {
engine::WorldLocal<IMatchRoom*> roomSlot;
}

IMatchRoom* MatchRoom::Current() { return roomSlot.Get(); }
void MatchRoom::Set(IMatchRoom* room) { roomSlot.Get() = room; }

}  // namespace Korvane
