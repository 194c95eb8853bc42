#pragma once
// SoldierAnimatorEventActions: what a character's animation events do in the game. A clip
// plays through the audio-source pool at the character (following it when the event says
// so); a projectile template is launched from the character's frame with the event's
// velocity, acceleration and damage, dealt by the character; a pooled object is spawned at
// the character's offset, set on the ground below when asked. Events naming sound items
// play nothing yet: the items' clips are bundle references that no one loads into clips.
// The roles install one per world (ICharacterAnimatorEventActions::Install).

#include "character/animation/animator_events.h"

namespace Korvane {

class SoldierAnimatorEventActions final : public ICharacterAnimatorEventActions {
 public:
  void PlayAudio(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event,
                 uint32_t priority) override;
  void SpawnObjectFromPool(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event) override;
  void FireProjectile(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event) override;
  void SpawnCustom(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void FlexibleSpawn(CharacterAnimatorEventHandler&, const CharacterAnimatorEvent&) override {}
  void PlaySound(std::string_view, engine::Vector3, float, uint32_t) override {}
};

}  // namespace Korvane
