/*
 * Keeps the effects pointer in a world-local slot; setting replaces the pointer and takes no
 * ownership.
 */
#include "combat/weapon_effects.h"

#include "engine/core/world_local.h"

namespace Korvane {
namespace {
engine::WorldLocal<IWeaponEffects*> effects;
}

IWeaponEffects* WeaponEffects() { return effects.Get(); }
void SetWeaponEffects(IWeaponEffects* e) { effects.Get() = e; }

}  // namespace Korvane
