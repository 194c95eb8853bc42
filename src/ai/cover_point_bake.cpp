#include "ai/cover_point_bake.h"

#include <filesystem>
#include <vector>

#include "ai/environment_query_system.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_surface.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_document.h"

namespace Korvane {

CoverBakeResult BakeSceneCoverPoints(std::string_view sceneText, const std::string& sceneName,
                                     const std::string& navMeshFolder, const std::string& source) {
  CoverBakeResult result;
  if (sceneText.find("\"Korvane.EnvironmentQuerySystem\"") == std::string_view::npos) {
    result.ok = true;
    return result;
  }
  result.asked = true;
  EnvironmentQuerySystem::StaticType();
  engine::SceneDocument document;
  if (!document.Parse(sceneText, source)) {
    result.error = source + ": the scene cannot be read";
    return result;
  }
  engine::RegisterNavTypes();
  engine::World& world = engine::World::Current();
  const engine::Scene scene =
      world.CreateScene(sceneName, (std::filesystem::path(navMeshFolder) / (sceneName + ".scene")).string());
  document.Instantiate(scene);
  engine::Physics::SyncTransforms();
  auto* surface = engine::GameObject::FindObjectOfType<engine::NavSurface>(true);
  auto* system = engine::GameObject::FindObjectOfType<EnvironmentQuerySystem>(true);
  if (!surface || !surface->navMeshData()) {
    result.error = source + ": its navigation mesh is missing (bake it first)";
  } else if (system) {
    system->Scan();
    result.points = static_cast<int>(system->coverPointInfos.size());
    result.bytes = EnvironmentQuerySystem::SerializeCoverPoints(system->coverPointInfos);
    result.ok = true;
  } else {
    result.error = source + ": its EnvironmentQuerySystem was not made";
  }
  std::vector<engine::GameObject*> roots;
  scene.GetRootGameObjects(roots);
  for (engine::GameObject* root : roots) engine::Object::DestroyImmediate(root);
  world.RemoveScene(scene);
  return result;
}

}  // namespace Korvane
