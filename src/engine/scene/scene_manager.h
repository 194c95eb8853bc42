#pragma once
// SceneManager: loading and unloading the scenes of the current world (main thread only).
//
// Requests take effect at the end of the frame (after the deferred destroys), in the order
// they were made; a request made while those changes run waits for the next frame.
// - LoadScene(name, Single): every object outside the DontDestroyOnLoad scene is destroyed
//   (OnDisable, OnDestroy), the new scene is created, made active and built (its objects
//   get Awake and OnEnable now, Start in the next frame), then sceneUnloaded fires for each
//   old scene, activeSceneChanged, and sceneLoaded. A Single request cancels the loads
//   requested before it in the same frame: the last one wins.
// - LoadScene(name, Additive): the new scene is built beside the loaded ones, then
//   sceneLoaded fires. The active scene stays as it was.
// - UnloadScene: the scene's objects are destroyed, then sceneUnloaded fires (and
//   activeSceneChanged when it was the active scene: the first remaining scene, or a new
//   empty one, takes over).
// While a scene is built it is the active scene, so what its builder and its objects' Awake
// and OnEnable create belongs to it; activeSceneChanged is raised once the build is done.
// sceneUnloaded handlers see the scene with isLoaded() false and can still read its name and
// path; right after them it is gone and its handle invalid.
// The empty "Untitled" scene a world starts with, and the one that takes over when the last
// scene is unloaded, only stand in for a loaded scene: replacing them raises no sceneUnloaded.
//
// A name may also be a registered scene's path. An unknown name, or a scene file that
// cannot be read, logs an error and changes nothing.

#include <string_view>

#include "engine/core/event.h"
#include "engine/core/scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

class SceneManager {
 public:
  static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);

  // Throws std::invalid_argument when no such scene is loaded (or its unload is already
  // requested); every caller catches it.
  static void UnloadScene(std::string_view name);
  static void UnloadScene(Scene scene);

  static Scene GetActiveScene();
  // False for a scene that is not loaded (and for the DontDestroyOnLoad scene).
  static bool SetActiveScene(Scene scene);
  // The first loaded scene with that name or path; an invalid handle when none.
  static Scene GetSceneByName(std::string_view name);
  // Loaded scenes in load order; the DontDestroyOnLoad scene is not among them.
  static Scene GetSceneAt(int index);
  static int sceneCount();

  static Event<Scene, LoadSceneMode>& sceneLoaded();
  static Event<Scene>& sceneUnloaded();
  static Event<Scene, Scene>& activeSceneChanged();  // (previous, new)
};

}  // namespace engine
