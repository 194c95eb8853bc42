/*
 * Keeps one MatchHooks per world, empty until its slots are filled.
 */
#include "gameserver/network/match_hooks.h"

#include "engine/core/world_local.h"

namespace Korvane {

namespace {
engine::WorldLocal<MatchHooks> hooks;
}

MatchHooks& MatchHooks::Current() { return hooks.Get(); }

}  // namespace Korvane
