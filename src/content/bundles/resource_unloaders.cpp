/*
 * Does the counting for three components through two shared templates. Each TryAdd method walks
 * the component's references and passes every asset to Add, which raises the world's count and
 * notes the asset in the instance's own list. OnDestroy hands that list to Reduce, which lowers
 * the counts and unloads what nobody else uses. The list links both halves: only assets noted
 * there are given back.
 */
#include "content/bundles/resource_unloaders.h"

#include <algorithm>

#include "engine/content/resources.h"
#include "engine/core/world_local.h"

namespace AssetBundles {
namespace {

engine::WorldLocal<AssetRefCountDictionary<engine::Material>> materialCounts;
engine::WorldLocal<AssetRefCountDictionary<engine::Mesh>> meshCounts;
engine::WorldLocal<AssetRefCountDictionary<const engine::AnimatorController>> controllerCounts;

template <class Asset>
bool SameAsset(const std::weak_ptr<Asset>& a, const std::weak_ptr<Asset>& b) {
  // Compares owners, not addresses, which still works after an asset has expired, and matches the
  // ordering of the count maps.
  return !a.owner_before(b) && !b.owner_before(a);
}

// One count per asset per instance: a new entry starts at 1.
template <class Asset>
void Add(AssetRefCountDictionary<Asset>& counts, std::vector<std::weak_ptr<Asset>>& added,
         const std::shared_ptr<Asset>& asset) {
  if (!asset) return;
  const std::weak_ptr<Asset> key = asset;
  // An instance whose renderers use materials A, B and A again raises A once, not twice.
  if (std::any_of(added.begin(), added.end(), [&](const auto& a) { return SameAsset(a, key); })) return;
  ++counts[key];
  added.push_back(key);
}

// Gives back this instance's counts; the last user unloads the asset.
template <class Asset>
void Reduce(AssetRefCountDictionary<Asset>& counts, std::vector<std::weak_ptr<Asset>>& added) {
  for (const auto& key : added) {
    // The strong reference keeps the asset alive until UnloadAsset has returned.
    const auto asset = key.lock();
    if (!asset) continue;
    auto it = counts.find(key);
    if (it == counts.end()) continue;
    // With two users, the first to go lowers 2 to 1; the second finds 1, removes the entry and
    // unloads.
    if (it->second >= 2) {
      --it->second;
    } else {
      counts.erase(it);
      engine::Resources::UnloadAsset(asset.get());
    }
  }
  // Emptying the list makes a second call harmless, as when counts are reduced by hand before
  // OnDestroy.
  added.clear();
}

}  // namespace

AssetRefCountDictionary<engine::Material>& MaterialResourcesUnloader::materialRefCountDictionary() {
  return materialCounts.Get();
}

void MaterialResourcesUnloader::TryAddMeshRefCount() {
  // Forgets the noted materials without lowering their counts, so call ReduceMaterialRefCount
  // before running this again.
  addedMaterials_.clear();
  for (const auto& renderer : renderers) {
    if (!renderer) continue;
    const std::vector<std::shared_ptr<engine::Material>> sharedMaterials = renderer->sharedMaterials();
    for (const auto& material : sharedMaterials) AddMaterialRefCount(material);
  }
}

void MaterialResourcesUnloader::AddMaterialRefCount(const std::shared_ptr<engine::Material>& material) {
  // A material added by hand is also given back on destruction, provided it is added after
  // TryAddMeshRefCount, which clears the list.
  Add(materialCounts.Get(), addedMaterials_, material);
}

void MaterialResourcesUnloader::ReduceMaterialRefCount() { Reduce(materialCounts.Get(), addedMaterials_); }

void MaterialResourcesUnloader::OnDestroy() {
  ReduceMaterialRefCount();
  renderers.clear();
}

AssetRefCountDictionary<engine::Mesh>& MeshResourcesUnloader::meshRefCountDictionary() { return meshCounts.Get(); }

void MeshResourcesUnloader::TryAddMeshRefCount() {
  addedMeshs_.clear();
  for (const auto& filter : meshFilters)
    if (filter) AddMeshRefCount(filter->sharedMesh);
  // Both loops share one list, so a mesh used by a filter and a skinned renderer counts once.
  for (const auto& skinned : skinnedMeshRenderers)
    if (skinned) AddMeshRefCount(skinned->sharedMesh);
}

void MeshResourcesUnloader::AddMeshRefCount(const std::shared_ptr<engine::Mesh>& mesh) {
  Add(meshCounts.Get(), addedMeshs_, mesh);
}

void MeshResourcesUnloader::ReduceMeshRefCount() { Reduce(meshCounts.Get(), addedMeshs_); }

void MeshResourcesUnloader::OnDestroy() {
  ReduceMeshRefCount();
  meshFilters.clear();
  skinnedMeshRenderers.clear();
}

AssetRefCountDictionary<const engine::AnimatorController>&
AnimatorControllerResourcesUnloader::animatorControllerRefCountDictionary() {
  return controllerCounts.Get();
}

void AnimatorControllerResourcesUnloader::TryAddAnimatorControllerRefCount() {
  addedAnimatorControllers_.clear();
  // Animators without a controller pass null, which Add ignores.
  for (const auto& animator : animators)
    if (animator) AddAnimatorControllerRefCount(animator->runtimeAnimatorController());
}

void AnimatorControllerResourcesUnloader::AddAnimatorControllerRefCount(const std::shared_ptr<Controller>& controller) {
  Add(controllerCounts.Get(), addedAnimatorControllers_, controller);
}

void AnimatorControllerResourcesUnloader::ReduceAnimatorControllerRefCount() {
  Reduce(controllerCounts.Get(), addedAnimatorControllers_);
}

void AnimatorControllerResourcesUnloader::OnDestroy() {
  ReduceAnimatorControllerRefCount();
  animators.clear();
}

}  // namespace AssetBundles

KORVANE_DEFINE_TYPE(AssetBundles::MaterialResourcesUnloader)
KORVANE_DEFINE_TYPE(AssetBundles::MeshResourcesUnloader)
KORVANE_DEFINE_TYPE(AssetBundles::AnimatorControllerResourcesUnloader)
