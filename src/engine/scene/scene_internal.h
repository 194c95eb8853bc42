#pragma once
// Private to the scene module: the registry's entries, shared with the scene manager.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/scene_registry.h"

namespace engine::detail {

struct SceneEntry {
  std::string name;
  std::string path;
  SceneRegistry::SceneBuilder builder;  // empty for scene files
  std::filesystem::path file;
};

// The current world's entries, in build order.
const std::vector<SceneEntry>& SceneEntries();

// Hooks the scene manager into the current world's frame. Callbacks added during a frame
// only run from the next one, so registering a scene does it already: a load requested in
// the first frame then still takes effect at the end of that frame.
void AttachSceneManager();

}  // namespace engine::detail
