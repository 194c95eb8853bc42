#pragma once
// Where the foundation's scene components find the local player: the player camera rig's
// transform and the local player's object. The player code (a higher layer) fills them
// when its camera rig and its own controller come up and clears them when they go; until
// then they read null. Per world; main thread only.

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace Korvane {

struct PlayerReferences {
  static engine::Transform* cameraRig();
  static void SetCameraRig(engine::Transform* rig);
  // The object that carries the local player's controller.
  static engine::GameObject* localPlayer();
  static void SetLocalPlayer(engine::GameObject* player);
};

}  // namespace Korvane
