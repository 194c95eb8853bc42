/*
 * Gives a model's renderers their bundle materials and records which loaders use each one.
 * LoadAsync starts a routine that waits for the assets and then calls the immediate Load, which
 * picks each reference through Swapped, registers it through Count and hands the whole slot list
 * to the renderer. OnDestroy gives back what Count registered, so the two must stay in step.
 */
#include "content/bundles/bundle_material_loader.h"

#include <algorithm>

#include "engine/content/resources.h"
#include "engine/core/world_local.h"

namespace AssetBundles {
namespace {

// Both maps gain a key when the first loader counts it and lose it when the last one is destroyed.
struct LoadedMaterials {
  std::map<LoadedMaterialInfo, uint32_t> counts;
  std::map<LoadedMaterialInfo, std::shared_ptr<engine::Material>> materials;
};
engine::WorldLocal<LoadedMaterials> loaded;

}  // namespace

BundleMaterialAssetReferenceProxy* VariantMaterial::GetMaterialProxy(
    const std::string& variantName, const BundleMaterialAssetReferenceProxy& originalMaterial) {
  if (!initialized) {
    // The map holds pointers into variantMaterialDataSet, so growing or reassigning that vector
    // afterwards would leave them dangling.
    for (auto& data : variantMaterialDataSet) variantMaterialDataDictionary[data.variantName] = &data;
    initialized = true;
  }
  auto it = variantMaterialDataDictionary.find(variantName);
  if (it == variantMaterialDataDictionary.end()) return nullptr;
  VariantMaterialData& data = *it->second;
  if (!data.built) {
    // Keys are names, not addresses, so any reference with the same bundle and asset finds its
    // variant. If an original is listed twice, the later variation wins.
    for (auto& variation : data.materialVariations)
      data.materialVariationDictionary[AssetBundleAsset::Of(variation.originalMaterial)] = &variation.variantMaterial;
    data.built = true;
  }
  auto found = data.materialVariationDictionary.find(AssetBundleAsset::Of(originalMaterial));
  return found == data.materialVariationDictionary.end() ? nullptr : found->second;
}

std::map<LoadedMaterialInfo, uint32_t>& BundleMaterialLoader::loadedMaterialRefCount() { return loaded.Get().counts; }

std::map<LoadedMaterialInfo, std::shared_ptr<engine::Material>>& BundleMaterialLoader::loadedMaterialDictionary() {
  return loaded.Get().materials;
}

VariantMaterial* BundleMaterialLoader::variantMaterial() {
  // The flag, not the reference, marks the search as done, so a model without a VariantMaterial is
  // not searched again for every slot.
  if (!initialized) {
    _variantMaterial = engine::Ref<VariantMaterial>(GetComponent<VariantMaterial>());
    initialized = true;
  }
  return _variantMaterial.Get();
}

BundleMaterialAssetReferenceProxy& BundleMaterialLoader::Swapped(BundleMaterialAssetReferenceProxy& reference,
                                                                 const std::string& variantName) {
  if (variantName.empty()) return reference;
  VariantMaterial* variants = variantMaterial();
  if (!variants) return reference;
  BundleMaterialAssetReferenceProxy* variant = variants->GetMaterialProxy(variantName, reference);
  return variant ? *variant : reference;
}

void BundleMaterialLoader::Count(const BundleMaterialAssetReferenceProxy& reference,
                                 const std::shared_ptr<engine::Material>& material) {
  const LoadedMaterialInfo key = AssetBundleAsset::Of(reference);
  // OnDestroy takes one off the count per key, so repeated slots and repeated loads must add only
  // one. Slots A, A, B on a first loader give A and B a count of 1 each; a second loader using A
  // raises it to 2 and leaves the stored material alone.
  if (std::find(loadedMaterialInfos_.begin(), loadedMaterialInfos_.end(), key) != loadedMaterialInfos_.end()) return;
  // Keys of an earlier variant stay here after a switch to another one, so those materials remain
  // counted until this loader is destroyed.
  loadedMaterialInfos_.push_back(key);
  if (++loadedMaterialRefCount()[key] == 1) loadedMaterialDictionary()[key] = material;
}

void BundleMaterialLoader::Load(const std::string& variantName) {
  try {
    std::vector<engine::Renderer*> renderers;
    GetComponentsInChildren<engine::Renderer>(renderers, true);
    for (engine::Renderer* renderer : renderers) {
      auto data = std::find_if(bundleMaterialDataList.begin(), bundleMaterialDataList.end(),
                               [&](const BundleMaterialData& d) { return d.renderer.Get() == renderer; });
      if (data == bundleMaterialDataList.end()) continue;
      std::vector<std::shared_ptr<engine::Material>> materials;
      for (auto& proxy : data->materialProxies) {
        BundleMaterialAssetReferenceProxy& used = Swapped(proxy, variantName);
        auto material = used.asset();
        Count(used, material);
        // A null material is pushed too, so the ones after it keep their slot index. The move
        // comes after Count, which still reads the pointer.
        materials.push_back(std::move(material));
      }
      renderer->SetSharedMaterials(std::move(materials));
    }
  } catch (...) {
    // A model half filled is still shown; the loader is asked again on the next change.
  }
}

void BundleMaterialLoader::LoadAsync(const std::string& variantName, std::function<void()> callback) {
  // The routine runs on the persistent handler and can outlive this model, hence the Ref instead
  // of a plain pointer and the name and callback held by value.
  CoroutineHandler::StartStaticCoroutine(
      LoadRoutine(engine::Ref<BundleMaterialLoader>(this), variantName, std::move(callback)));
}

engine::Routine BundleMaterialLoader::LoadRoutine(engine::Ref<BundleMaterialLoader> self, std::string variantName,
                                                  std::function<void()> callback) {
  std::vector<std::shared_ptr<ILoadOperation>> operations;
  for (auto& data : self->bundleMaterialDataList)
    for (auto& proxy : data.materialProxies)
      if (auto op = self->Swapped(proxy, variantName).LoadAsync()) operations.push_back(std::move(op));
  self->isLoading_ = true;
  // The wait comes before the first check, so a frame passes even when there is nothing to load.
  do {
    co_await engine::NextFrame{};
    // The model may be gone before its materials arrive: then nothing is filled.
    if (!self) co_return;
    std::erase_if(operations, [](const auto& op) { return op->isDone(); });
  } while (!operations.empty());
  self->isLoading_ = false;
  // Load resolves the variants again from the same name, so it asks for the references requested
  // above.
  self->Load(variantName);
  if (callback) callback();
}

void BundleMaterialLoader::OnDestroy() {
  auto& counts = loadedMaterialRefCount();
  auto& materials = loadedMaterialDictionary();
  for (const LoadedMaterialInfo& key : loadedMaterialInfos_) {
    auto it = counts.find(key);
    // With a count of 2 it drops to 1 and the material stays; with a count of 1 the code below
    // unloads the material and removes the key from both maps.
    if (it != counts.end() && it->second >= 2) {
      --it->second;
      continue;
    }
    if (auto m = materials.find(key); m != materials.end()) {
      // Unloading goes first because erasing the entry ends the pointer it reads.
      engine::Resources::UnloadAsset(m->second.get());
      materials.erase(m);
    }
    if (it != counts.end()) counts.erase(it);
  }
  loadedMaterialInfos_.clear();
}

}  // namespace AssetBundles

KORVANE_DEFINE_TYPE(AssetBundles::VariantMaterial)
KORVANE_DEFINE_TYPE(AssetBundles::BundleMaterialLoader)
