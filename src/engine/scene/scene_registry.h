#pragma once
// SceneRegistry: the scenes a world can load, by name. A scene comes either from a builder
// (code that creates its objects) or from a JSON scene file (see scene_document.h). The
// build index of a scene is its position in registration order, from 0.
//
// The registry belongs to the current world (tests stay isolated); main thread only.
//
//   SceneRegistry::Register("Arena", [] { GameObject::Create("Floor"); });
//   SceneRegistry::RegisterFolder("content/Scenes");   // Menu.scene, Level1.scene ...
//   SceneManager::LoadScene("Level1");

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/scene.h"

namespace engine {

class SceneRegistry {
 public:
  // Creates the scene's objects. It runs while the scene is being loaded; every root object
  // created meanwhile belongs to that scene. The second form is handed the scene.
  using Builder = std::function<void()>;
  using SceneBuilder = std::function<void(Scene)>;

  // False (and an error) when the name is empty or already registered. `path` is what
  // Scene::path() reports for the loaded scene.
  static bool Register(std::string name, Builder builder, std::string path = {});
  static bool Register(std::string name, SceneBuilder builder, std::string path = {});
  // A "<name>.scene" file: the scene is called <name> and its path is the file's path as
  // given. The file is read each time the scene loads. False (and an error) when the file
  // does not exist, has another extension, or its name is taken.
  static bool RegisterFile(const std::filesystem::path& file);
  // Every "*.scene" file directly inside the folder, in file-name order, with the paths
  // "<folder>/<name>.scene". Returns how many were registered; an error when the folder
  // does not exist.
  static int RegisterFolder(const std::filesystem::path& folder);

  static int count();
  // The build index of the scene with that name or path; -1 when none.
  static int IndexOf(std::string_view nameOrPath);
  // Name and path by build index ("" out of range).
  static const std::string& GetNameAt(int buildIndex);
  static const std::string& GetPathAt(int buildIndex);
};

}  // namespace engine
