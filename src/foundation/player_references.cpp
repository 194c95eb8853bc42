/*
 * Keeps the camera rig's transform and the local player's object in one pair of slots per world,
 * held through references, so a getter reads null once its object is gone, even if nobody cleared
 * it.
 */
#include "foundation/player_references.h"

#include "engine/core/ref.h"
#include "engine/core/world_local.h"

namespace Korvane {

namespace {
struct Slots {
  engine::Ref<engine::Transform> cameraRig;
  engine::Ref<engine::GameObject> localPlayer;
};
engine::WorldLocal<Slots> slots;
}  // namespace

engine::Transform* PlayerReferences::cameraRig() { return slots.Get().cameraRig.Get(); }
void PlayerReferences::SetCameraRig(engine::Transform* rig) { slots.Get().cameraRig = rig; }
engine::GameObject* PlayerReferences::localPlayer() { return slots.Get().localPlayer.Get(); }
void PlayerReferences::SetLocalPlayer(engine::GameObject* player) { slots.Get().localPlayer = player; }

}  // namespace Korvane
