#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_internal.h"

namespace engine {
namespace {

constexpr const char* kPlaceholder = "Untitled";

struct Request {
  bool unload = false;
  int entry = -1;  // registry index of a load
  LoadSceneMode mode = LoadSceneMode::Single;
  Scene scene;     // of an unload
};

struct ManagerState {
  ManagerState() {
    World& world = World::Current();
    world.AddPhaseCallback(FramePhase::SceneChanges, [this] { RunRequests(); });
    // The empty scene a world starts with.
    for (int i = 0; i < world.sceneCount(); ++i)
      if (Scene scene = world.GetSceneAt(i);
          scene.name() == kPlaceholder && scene.path().empty() && scene.buildIndex() == -1)
        placeholders.insert(scene.handle());
  }

  std::vector<Request> pending, running;
  std::unordered_set<int> unloading;  // handles of scenes with a pending unload
  // Untitled scenes that stand in while nothing is loaded; they are never announced.
  std::unordered_set<int> placeholders;
  Event<Scene, LoadSceneMode> loaded;
  Event<Scene> unloaded;
  Event<Scene, Scene> activeChanged;
  // While a scene is built it is the active scene; this one becomes active afterwards.
  bool building = false;
  Scene activeAfterBuild;

  void RunRequests();
  void Load(const detail::SceneEntry& entry, int buildIndex, LoadSceneMode mode);
  void Unload(Scene scene);
  void RaiseUnloaded(Scene scene);
};

WorldLocal<ManagerState> manager;

std::vector<Scene> LoadedScenes(World& world) {
  std::vector<Scene> scenes;
  for (int i = 0, n = world.sceneCount(); i < n; ++i)
    if (Scene scene = world.GetSceneAt(i); scene.isLoaded()) scenes.push_back(scene);
  return scenes;
}

// A handler that throws is logged, so that the scene change still completes.
template <class... Args>
void Raise(const Event<Args...>& event, const char* name, Args... args) {
  try {
    event.Invoke(args...);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("A ") + name + " handler threw: " + e.what());
  } catch (...) {
    Debug::LogError(std::string("A ") + name + " handler threw an exception");
  }
}

bool ReadFile(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  text = buffer.str();
  return true;
}

void ManagerState::RunRequests() {
  if (pending.empty()) return;
  // Requests made while these run (from hooks or handlers) wait for the next frame.
  running.swap(pending);
  const auto& entries = detail::SceneEntries();
  for (const Request& request : running) {
    if (request.unload) {
      unloading.erase(request.scene.handle());
      if (request.scene.isLoaded()) Unload(request.scene);  // else a single load took it already
    } else {
      // A copy: a builder may register more scenes while it runs.
      const detail::SceneEntry entry = entries[request.entry];
      Load(entry, request.entry, request.mode);
    }
  }
  running.clear();
  // The new scenes' behaviours start, and the requests their start-up made are carried out,
  // in the next frame: an idle loop runs it at once instead of at its frame rate's pace (a
  // spawned game server starts listening only after its match scene's first frame).
  World::Current().Wake();
}

void ManagerState::Load(const detail::SceneEntry& entry, int buildIndex, LoadSceneMode mode) {
  // A file is read and checked before anything changes, so a bad one leaves the world as it was.
  SceneDocument document;
  if (!entry.builder) {
    std::string text;
    if (!ReadFile(entry.file, text)) {
      Debug::LogError("LoadScene: cannot read the scene file " + entry.file.generic_string());
      return;
    }
    if (!document.Parse(text, entry.file.generic_string())) return;
  }

  World& world = World::Current();
  const Scene previousActive = world.activeScene();
  std::vector<Scene> old;
  if (mode == LoadSceneMode::Single) {
    old = LoadedScenes(world);
    for (Scene scene : old) world.DestroySceneObjects(scene);
  }

  const Scene scene = world.CreateScene(entry.name, entry.path, buildIndex);
  world.SetActiveScene(scene);
  building = true;
  activeAfterBuild = mode == LoadSceneMode::Single ? scene : previousActive;
  if (entry.builder) {
    try {
      entry.builder(scene);
    } catch (const std::exception& e) {
      Debug::LogError("LoadScene: building the scene \"" + entry.name + "\" threw: " + e.what());
    } catch (...) {
      Debug::LogError("LoadScene: building the scene \"" + entry.name + "\" threw an exception");
    }
  } else {
    document.Instantiate(scene);
  }
  building = false;
  if (std::find(old.begin(), old.end(), activeAfterBuild) != old.end()) activeAfterBuild = scene;
  world.SetActiveScene(activeAfterBuild);

  for (Scene gone : old) world.SetSceneLoaded(gone, false);
  for (Scene gone : old) RaiseUnloaded(gone);
  if (world.activeScene() != previousActive)
    Raise(activeChanged, "activeSceneChanged", previousActive, world.activeScene());
  for (Scene gone : old)
    if (gone.IsValid()) world.RemoveScene(gone);
  Raise(loaded, "sceneLoaded", scene, mode);
}

void ManagerState::Unload(Scene scene) {
  World& world = World::Current();
  world.DestroySceneObjects(scene);
  const Scene previousActive = world.activeScene();
  if (previousActive == scene) {
    Scene next;
    for (Scene candidate : LoadedScenes(world))
      if (candidate != scene) {
        next = candidate;
        break;
      }
    if (!next.IsValid()) {
      next = world.CreateScene(kPlaceholder);
      placeholders.insert(next.handle());
    }
    world.SetActiveScene(next);
  }
  world.SetSceneLoaded(scene, false);
  RaiseUnloaded(scene);
  if (world.activeScene() != previousActive)
    Raise(activeChanged, "activeSceneChanged", previousActive, world.activeScene());
  if (scene.IsValid()) world.RemoveScene(scene);
}

void ManagerState::RaiseUnloaded(Scene scene) {
  if (placeholders.erase(scene.handle()) == 0) Raise(unloaded, "sceneUnloaded", scene);
}

Scene FindLoaded(std::string_view name) {
  World& world = World::Current();
  for (Scene scene : LoadedScenes(world))
    if (scene.name() == name) return scene;
  for (Scene scene : LoadedScenes(world))
    if (!scene.path().empty() && scene.path() == name) return scene;
  return Scene();
}

}  // namespace

void detail::AttachSceneManager() { manager.Get(); }

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  const int entry = SceneRegistry::IndexOf(name);
  if (entry < 0) {
    Debug::LogError("LoadScene: no scene named \"" + std::string(name) + "\" is registered");
    return;
  }
  ManagerState& state = manager.Get();
  if (mode == LoadSceneMode::Single)
    std::erase_if(state.pending, [](const Request& r) { return !r.unload; });
  state.pending.push_back({false, entry, mode, {}});
}

void SceneManager::UnloadScene(std::string_view name) {
  const Scene scene = FindLoaded(name);
  if (!scene.IsValid())
    throw std::invalid_argument("UnloadScene: no loaded scene is named \"" + std::string(name) + "\"");
  UnloadScene(scene);
}

void SceneManager::UnloadScene(Scene scene) {
  World& world = World::Current();
  if (scene == world.persistentScene())
    throw std::invalid_argument("UnloadScene: the DontDestroyOnLoad scene cannot be unloaded");
  if (!scene.isLoaded()) throw std::invalid_argument("UnloadScene: the scene is not loaded");
  ManagerState& state = manager.Get();
  if (!state.unloading.insert(scene.handle()).second)
    throw std::invalid_argument("UnloadScene: the scene \"" + scene.name() + "\" is already being unloaded");
  state.pending.push_back({true, -1, LoadSceneMode::Single, scene});
}

Scene SceneManager::GetActiveScene() { return World::Current().activeScene(); }

bool SceneManager::SetActiveScene(Scene scene) {
  World& world = World::Current();
  ManagerState& state = manager.Get();
  const Scene previous = world.activeScene();
  if (!world.SetActiveScene(scene)) return false;
  // During a build the change is announced with the load.
  if (state.building) state.activeAfterBuild = scene;
  else if (scene != previous) state.activeChanged.Invoke(previous, scene);
  return true;
}

Scene SceneManager::GetSceneByName(std::string_view name) { return FindLoaded(name); }
Scene SceneManager::GetSceneAt(int index) {
  const std::vector<Scene> scenes = LoadedScenes(World::Current());
  return index >= 0 && index < static_cast<int>(scenes.size()) ? scenes[index] : Scene();
}

int SceneManager::sceneCount() { return static_cast<int>(LoadedScenes(World::Current()).size()); }

Event<Scene, LoadSceneMode>& SceneManager::sceneLoaded() { return manager.Get().loaded; }
Event<Scene>& SceneManager::sceneUnloaded() { return manager.Get().unloaded; }
Event<Scene, Scene>& SceneManager::activeSceneChanged() { return manager.Get().activeChanged; }

}  // namespace engine
