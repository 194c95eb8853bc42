#pragma once
// Networked scene objects: objects that are part of a scene on both ends rather than
// spawned from a template. When a scene loads, each of its networked objects without a
// sceneId of its own gets one from the scene's name and its place in the scene (depth
// first over the root objects, inactive ones included), so that the server and every
// client give the same object the same id. Then:
// - a server running in this world spawns them (NetworkServer::SpawnObjects; it does so
//   too when it starts);
// - a pure client (a client without a server in its world) puts them to sleep until their
//   spawn arrives, as it does with the scene objects already loaded when it connects.
// The layer watches the world's scene loads once a network manager, server or client
// comes up; a scene built otherwise can be given its ids with AssignSceneIds.

#include <cstdint>
#include <string_view>

#include "engine/core/scene.h"

namespace engine {

class NetworkScene {
 public:
  // Never 0.
  static std::uint32_t SceneIdFor(std::string_view sceneName, int ordinal);
  static void AssignSceneIds(Scene scene);
  // Deactivates the loaded scenes' networked objects that are not spawned yet.
  static void MakeSceneObjectsDormant();
  // Follows the current world's scene loads from now on (idempotent).
  static void Watch();
};

}  // namespace engine
