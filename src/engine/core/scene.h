#pragma once
// Scene: a handle to one scene of the current world. Every GameObject belongs to exactly one
// scene; root objects are kept in order. Loading scenes from files is the scene module's
// work, built on World::CreateScene / RemoveScene and the SceneChanges frame phase.
// A handle whose scene is gone (or that belongs to another world) is invalid and reads as
// empty.

#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  Scene() = default;

  bool IsValid() const;
  int handle() const { return handle_; }
  const std::string& name() const;
  const std::string& path() const;  // "<folder>/<name>.scene" for scenes from files
  int buildIndex() const;           // -1 when not in the build list
  bool isLoaded() const;
  int rootCount() const;
  // Clears `out`, then appends the root objects in order.
  void GetRootGameObjects(std::vector<GameObject*>& out) const;

  friend bool operator==(Scene a, Scene b) { return a.handle_ == b.handle_; }

 private:
  friend class World;
  friend class GameObject;
  explicit Scene(int handle) : handle_(handle) {}
  int handle_ = 0;
};

}  // namespace engine
