/*
 * Calls StaticType() once on each animation event, weapon-layer, footstep and soldier-action class
 * listed and drops the returned values, so the calls count only for their effect. A class joining
 * the list needs its header included here as well.
 */
#include "character/animation/install.h"

#include "character/animation/animator_events.h"
#include "character/animation/footsteps.h"
#include "character/animation/soldier_action_smb.h"
#include "character/animation/weapon_layers.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/random.h"
#include "engine/core/world_local.h"
#include "engine/net/network_server.h"
#include "foundation/audio_setting.h"
#include "foundation/player_references.h"

namespace Korvane::character::animation {

void RegisterTypes() {
  CharacterAnimatorEventSMB::StaticType();
  CharacterAbsoluteAnimatorEventSMB::StaticType();
  CharacterSoundEventSMB::StaticType();
  CharacterAnimatorEventHandler::StaticType();
  WeaponLayerHandler::StaticType();
  AnimatorLayerOptimizer::StaticType();
  FootstepTrigger::StaticType();
  SoldierActionSMB::StaticType();
}

}  // namespace Korvane::character::animation
