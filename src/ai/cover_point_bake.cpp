/*
 * Bakes the cover points of one scene from its JSON text into a byte string. The text is parsed,
 * stripped of components the scan does not need, and instantiated as a temporary scene in the
 * current world. Once physics has the colliders' placement, EnvironmentQuerySystem::Scan fills
 * coverPointInfos, which SerializeCoverPoints turns into the result's bytes. The temporary objects
 * and their scene are removed again before returning.
 */
#include "ai/cover_point_bake.h"

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ai/environment_query_system.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_surface.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_document.h"
#include "engine/nav/install.h"

namespace Korvane {

namespace {

// The components a cover bake scans: the scene's geometry, its navigation surface and its query
// system. A game scene's other components (its network manager, stage, rules, templates) are
// not made in the bake: they are no part of the scan and would run their own start-up there.
bool ScannedComponent(const nlohmann::json& component) {
  static const std::set<std::string, std::less<>> kinds = {"BoxCollider", "SphereCollider", "CapsuleCollider",
                                                          "MeshCollider", "NavSurface", "Korvane.EnvironmentQuerySystem"};
  const auto type = component.find("type");
  return type != component.end() && type->is_string() && kinds.count(type->get<std::string>()) > 0;
}

// Works in place and recurses through "children". An object that loses all its components still
// stays in the tree, so the objects below it keep their parent.
void KeepScannedComponents(nlohmann::json& objects) {
  if (!objects.is_array()) return;
  for (nlohmann::json& object : objects) {
    if (!object.is_object()) continue;
    if (auto components = object.find("components"); components != object.end() && components->is_array()) {
      nlohmann::json kept = nlohmann::json::array();
      for (const nlohmann::json& component : *components)
        if (ScannedComponent(component)) kept.push_back(component);
      *components = std::move(kept);
    }
    if (auto children = object.find("children"); children != object.end()) KeepScannedComponents(*children);
  }
}

}  // namespace

CoverBakeResult BakeSceneCoverPoints(std::string_view sceneText, const std::string& sceneName,
                                     const std::string& navMeshFolder, const std::string& source) {
  CoverBakeResult result;
  // A plain text search spares scenes without a query system the JSON parse. They return ok with
  // asked false, which tells "nothing to bake" apart from a failure.
  if (sceneText.find("\"Korvane.EnvironmentQuerySystem\"") == std::string_view::npos) {
    result.ok = true;
    return result;
  }
  result.asked = true;
  EnvironmentQuerySystem::StaticType();
  // With exceptions turned off, malformed text gives a discarded value, tested below, instead of a
  // throw.
  nlohmann::json tree = nlohmann::json::parse(sceneText, nullptr, false);
  if (tree.is_discarded() || !tree.is_object()) {
    result.error = source + ": the scene cannot be read";
    return result;
  }
  if (auto objects = tree.find("objects"); objects != tree.end()) KeepScannedComponents(*objects);
  engine::SceneDocument document;
  if (!document.Parse(tree.dump(), source)) {
    result.error = source + ": the scene cannot be read";
    return result;
  }
  engine::nav::RegisterTypes();
  engine::World& world = engine::World::Current();
  const engine::Scene scene =
      world.CreateScene(sceneName, (std::filesystem::path(navMeshFolder) / (sceneName + ".scene")).string());
  document.Instantiate(scene);
  // The scan casts rays, so the colliders must stand at their instantiated transforms before it
  // starts.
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
  // Reached on success and on failure alike, since the scene exists by now; the earlier returns
  // happen before it is created. The roots are collected first so that destroying them does not
  // disturb the list being walked.
  std::vector<engine::GameObject*> roots;
  scene.GetRootGameObjects(roots);
  for (engine::GameObject* root : roots) engine::Object::DestroyImmediate(root);
  world.RemoveScene(scene);
  return result;
}

}  // namespace Korvane
