#pragma once
// Bundle materials: BundleMaterialLoader fills the renderers of a model with materials from
// bundles, optionally swapped for a named variant (a weapon skin) that the model's
// VariantMaterial defines, and counts each (bundle, asset) once per loader in a world-wide
// count; the last loader to go unloads the material from memory.
//
// The authored lists come from the object templates; VariantMaterial builds its lookup on
// first use, so its lists must not change after that.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/bundles/bundle_asset_reference.h"
#include "engine/render/renderer.h"

namespace AssetBundles {

// (bundle name, asset name) of a material reference, compared field by field.
struct AssetBundleAsset {
  std::string assetBundleName;
  std::string assetName;
  auto operator<=>(const AssetBundleAsset&) const = default;
  static AssetBundleAsset Of(const BundleMaterialAssetReferenceProxy& reference) {
    return {reference.assetBundleName, reference.assetName};
  }
};
using LoadedMaterialInfo = AssetBundleAsset;

struct MaterialVariation {
  BundleMaterialAssetReferenceProxy originalMaterial;
  BundleMaterialAssetReferenceProxy variantMaterial;
  static void DeclareFields(engine::Fields<MaterialVariation>& f) {
    f.Field("originalMaterial", &MaterialVariation::originalMaterial)
        .Field("variantMaterial", &MaterialVariation::variantMaterial);
  }
};

struct VariantMaterialData {
  std::string variantName;
  std::vector<MaterialVariation> materialVariations;
  // Built on first use: the default material's (bundle, asset) -> the variant's reference.
  // It points into this record, so a copy starts without it.
  std::map<AssetBundleAsset, BundleMaterialAssetReferenceProxy*> materialVariationDictionary;
  bool built = false;

  VariantMaterialData() = default;
  VariantMaterialData(std::string name, std::vector<MaterialVariation> variations)
      : variantName(std::move(name)), materialVariations(std::move(variations)) {}
  VariantMaterialData(const VariantMaterialData& other)
      : variantName(other.variantName), materialVariations(other.materialVariations) {}
  VariantMaterialData& operator=(const VariantMaterialData& other) {
    if (this != &other) {
      variantName = other.variantName;
      materialVariations = other.materialVariations;
      materialVariationDictionary.clear();
      built = false;
    }
    return *this;
  }
  static void DeclareFields(engine::Fields<VariantMaterialData>& f) {
    f.Field("variantName", &VariantMaterialData::variantName)
        .Field("materialVariations", &VariantMaterialData::materialVariations);
  }
};

class VariantMaterial : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(VariantMaterial, engine::Behaviour, "AssetBundles.VariantMaterial")

 public:
  std::vector<VariantMaterialData> variantMaterialDataSet;
  static void DeclareFields(engine::Fields<VariantMaterial>& f) {
    f.Field("variantMaterialDataSet", &VariantMaterial::variantMaterialDataSet);
  }

  // The variant's reference for that default material; null when the variant or the default
  // material is not listed (a later entry of the same name replaces an earlier one).
  BundleMaterialAssetReferenceProxy* GetMaterialProxy(const std::string& variantName,
                                                      const BundleMaterialAssetReferenceProxy& originalMaterial);

 private:
  std::map<std::string, VariantMaterialData*> variantMaterialDataDictionary;
  bool initialized = false;
};

struct BundleMaterialData {
  engine::Ref<engine::Renderer> renderer;
  std::vector<BundleMaterialAssetReferenceProxy> materialProxies;  // one per slot, in order
  static void DeclareFields(engine::Fields<BundleMaterialData>& f) {
    f.Field("renderer", &BundleMaterialData::renderer).Field("materialProxies", &BundleMaterialData::materialProxies);
  }
};

class BundleMaterialLoader : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BundleMaterialLoader, engine::Behaviour, "AssetBundles.BundleMaterialLoader")

 public:
  std::vector<BundleMaterialData> bundleMaterialDataList;
  static void DeclareFields(engine::Fields<BundleMaterialLoader>& f) {
    f.Field("bundleMaterialDataList", &BundleMaterialLoader::bundleMaterialDataList);
  }

  // Immediate: only materials whose bundles are loaded arrive; a failed one leaves its slot
  // empty. Renderers without data keep their materials.
  void Load() { Load(std::string()); }
  void Load(const std::string& variantName);
  // Loads the bundles and materials first, then fills the renderers as Load does.
  void LoadAsync() { LoadAsync(std::string(), {}); }
  void LoadAsync(std::function<void()> callback) { LoadAsync(std::string(), std::move(callback)); }
  void LoadAsync(const std::string& variantName, std::function<void()> callback);

  bool isLoading() const { return isLoading_; }
  VariantMaterial* variantMaterial();
  const std::vector<LoadedMaterialInfo>& loadedMaterialInfos() const { return loadedMaterialInfos_; }

  static std::map<LoadedMaterialInfo, uint32_t>& loadedMaterialRefCount();
  static std::map<LoadedMaterialInfo, std::shared_ptr<engine::Material>>& loadedMaterialDictionary();

 protected:
  void OnDestroy() override;

 private:
  BundleMaterialAssetReferenceProxy& Swapped(BundleMaterialAssetReferenceProxy& reference, const std::string& variantName);
  void Count(const BundleMaterialAssetReferenceProxy& reference, const std::shared_ptr<engine::Material>& material);
  static engine::Routine LoadRoutine(engine::Ref<BundleMaterialLoader> self, std::string variantName,
                                     std::function<void()> callback);

  std::vector<LoadedMaterialInfo> loadedMaterialInfos_;
  bool initialized = false;
  engine::Ref<VariantMaterial> _variantMaterial;
  bool isLoading_ = false;
};

}  // namespace AssetBundles
