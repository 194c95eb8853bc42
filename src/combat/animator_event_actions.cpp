/*
 * Carries out what a character's animation events ask for: playing a clip, spawning a pooled
 * object or firing a projectile. The methods take their settings from the event and their place
 * from the handler's root transform; the two that make objects share FrameOf for position and
 * rotation. An event that lacks the needed clip, identifier or projectile is passed over without a
 * message.
 */
#include "combat/animator_event_actions.h"

#include "combat/damage_interfaces.h"
#include "combat/projectiles.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_source_pool.h"
#include "foundation/object_pool.h"

namespace Korvane {

namespace {

// The character's frame: where its root stands, turned by the event's Euler offset.
struct EventFrame {
  engine::Vector3 position;
  engine::Quaternion rotation;
};

// The offset is in the root's own space, so it turns with the character: a root at (5, 0, 0)
// turned 180 degrees about the y axis puts the offset (0, 0, 2) at (5, 0, -2). The Euler turn is
// applied after the root's and affects the rotation only.
EventFrame FrameOf(CharacterAnimatorEventHandler& handler, engine::Vector3 offset, engine::Vector3 euler) {
  engine::Transform* root = handler.rootTransform();
  const engine::Quaternion turn = root->rotation();
  return {root->position() + turn * offset, turn * engine::Quaternion::Euler(euler)};
}

}  // namespace

void SoldierAnimatorEventActions::PlayAudio(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event,
                                            uint32_t priority) {
  if (!event.audioClip) return;
  const float volume = Utilities::AudioSetting::soundEffectVolume();
  engine::Transform* root = handler.rootTransform();
  // With parentAudio the pool gets the root transform itself; otherwise it gets only the position
  // the root has at this moment.
  if (event.parentAudio)
    AudioSourcePooling::AudioSourcePoolManager::PlayClip(event.audioClip, root, event.audioSourceOptions, volume,
                                                         priority);
  else
    AudioSourcePooling::AudioSourcePoolManager::PlayClip(event.audioClip, root->position(), event.audioSourceOptions,
                                                         volume, priority);
}

void SoldierAnimatorEventActions::SpawnObjectFromPool(CharacterAnimatorEventHandler& handler,
                                                      const CharacterAnimatorEvent& event) {
  if (event.identifier.empty()) return;
  EventFrame at = FrameOf(handler, event.spawnedObjectPositionOffset, event.spawnedObjecRotationOffset);
  if (event.isSpawnedObjectGrounded) {
    engine::RaycastHit hit;
    constexpr float kProbe = 1;  // looks from a little above, so a point just under the floor still lands
    // The ray starts 1 above the point and is 4 long, so it reaches 3 below it: for a point at
    // height 0.5 it covers 1.5 down to -2.5. Without a hit the object keeps the computed position;
    // the rotation is the same either way.
    if (engine::Physics::Raycast(at.position + engine::Vector3{0, kProbe, 0}, {0, -1, 0}, hit, kProbe * 4,
                                 event.spawnedObjectGroundLayer))
      at.position = hit.point;
  }
  ObjectPooling::PoolManager::Spawn(ObjectPooling::PoolObject{event.identifier}, at.position, at.rotation);
}

void SoldierAnimatorEventActions::FireProjectile(CharacterAnimatorEventHandler& handler,
                                                 const CharacterAnimatorEvent& event) {
  engine::GameObject* original = event.projectile ? event.projectile->gameObject.Get() : nullptr;
  // The component is looked for on the template first, so a wrong template leaves no stray copy in
  // the scene.
  if (!original || !original->GetComponent<DamageDealerProjectile>()) return;
  const EventFrame at = FrameOf(handler, event.projectilePositionOffset, event.projectileRotationOffset);
  engine::GameObject* made = engine::Object::Instantiate(original, at.position, at.rotation);
  auto* projectile = made ? made->GetComponent<DamageDealerProjectile>() : nullptr;
  if (!projectile) return;
  IDamageDealer* dealer = handler.rootTransform()->GetComponentInParent<IDamageDealer>();
  const engine::Quaternion shooter = handler.rootTransform()->rotation();
  // Velocity and acceleration turn with the root alone; projectileRotationOffset turns the made
  // object but not its flight. With the root turned 180 degrees about y, a velocity of (0, 0, 10)
  // becomes (0, 0, -10) whatever that offset is.
  projectile->Setup(dealer, event.projectileDamage, shooter * event.projectileVelocity,
                    shooter * event.projecttileAcceleration);
}

}  // namespace Korvane
