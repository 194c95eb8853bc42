/*
 * Finds the navigation mesh that belongs to a scene and keeps it in the world between enable and
 * disable. The search runs at most once per component: its result stays in data_ for later
 * enables, while instance_ holds the handle that disabling gives back.
 */
#include "engine/nav/nav_surface.h"

#include <filesystem>
#include <system_error>

#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/prefs/files.h"

namespace engine {
namespace {

std::shared_ptr<const NavMeshData> FindSceneMesh(Scene scene) {
  const std::string& name = scene.name();
  const std::string file = NavMeshFileName(name);
  const auto bundles = AssetBundle::GetAllLoadedAssetBundles();
  for (auto it = bundles.rbegin(); it != bundles.rend(); ++it) {
    if (!(*it)->FindScene(name)) continue;
    // LoadAsset takes the mesh's name without the extension, so the file name is cut at its last
    // dot.
    const std::string asset = file.substr(0, file.rfind('.'));
    const auto text = (*it)->Contains(asset) ? (*it)->LoadAsset<TextAsset>(asset) : nullptr;
    if (!text) {
      Debug::LogError("NavSurface: the bundle \"" + (*it)->name() + "\" holds no navigation mesh for the scene \"" +
                      name + "\"");
      // The bundle that holds the scene settles the search: neither an older bundle nor the file
      // beside the scene is tried after it.
      return nullptr;
    }
    return NavMeshData::FromBytes(text->bytes(), (*it)->name() + "/" + file);
  }
  if (!scene.path().empty()) {
    const std::filesystem::path beside = std::filesystem::path(scene.path()).parent_path() / file;
    std::string bytes;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec) && ReadFile(beside, bytes))
      return NavMeshData::FromBytes(bytes, beside.string());
    Debug::LogError("NavSurface: the scene \"" + name + "\" has no navigation mesh (" + beside.string() + " is missing)");
    return nullptr;
  }
  Debug::LogError("NavSurface: the scene \"" + name + "\" has no navigation mesh");
  return nullptr;
}

}  // namespace

void NavSurface::OnEnable() {
  // A mesh set beforehand skips the search, and a failed search is not repeated, so its error is
  // logged once.
  if (!data_ && !looked_) data_ = FindSceneMesh(gameObject()->scene());
  looked_ = true;
  if (data_) instance_ = NavMesh::AddNavMeshData(data_);
}

void NavSurface::OnDisable() {
  if (instance_.valid()) NavMesh::RemoveNavMeshData(instance_);
  // Cleared so that a later disable without a mesh does not remove the old handle again.
  instance_ = {};
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::NavSurface)
