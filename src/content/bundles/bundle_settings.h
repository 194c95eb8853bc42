#pragma once
// The settings documents of the bundle subsystem itself, and the authoring record that says
// how a folder of assets becomes a bundle.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/bundles/bundle_documents.h"

namespace AssetBundles {

// One asset a document keeps loaded; an empty bundle name means the document's own bundle
// (the bundle's dependencies are open as well, so their assets can be named with them).
struct PreloadAsset {
  std::string assetBundleName;
  std::string assetName;
  static void DeclareFields(engine::Fields<PreloadAsset>& f) {
    f.Field("assetBundleName", &PreloadAsset::assetBundleName).Field("assetName", &PreloadAsset::assetName);
  }
};

// Loading the document loads every listed asset with it; they stay loaded for as long as the
// document is held. Audio clips are kept as their bytes (the engine has no clip type).
class PreloadSettings : public Document<PreloadSettings> {
  KORVANE_DECLARE_TYPE(PreloadSettings, void, "AssetBundles.PreloadSettings",
               DocumentAttribute("Settings", "settings/gamesettings", "PreloadSettings", ""))

 public:
  std::vector<PreloadAsset> gameObjectsPreload;
  std::vector<PreloadAsset> materialsPreload;
  std::vector<PreloadAsset> texturesPreload;
  std::vector<PreloadAsset> spritesPreload;
  std::vector<PreloadAsset> audioClipsPreload;
  std::vector<PreloadAsset> shadersPreload;
  static void DeclareFields(engine::Fields<PreloadSettings>& f) {
    f.Field("gameObjectsPreload", &PreloadSettings::gameObjectsPreload)
        .Field("materialsPreload", &PreloadSettings::materialsPreload)
        .Field("texturesPreload", &PreloadSettings::texturesPreload)
        .Field("spritesPreload", &PreloadSettings::spritesPreload)
        .Field("audioClipsPreload", &PreloadSettings::audioClipsPreload)
        .Field("shadersPreload", &PreloadSettings::shadersPreload);
  }

  // Called by the load that makes this the instance.
  void OnEnable();
  // What the document keeps loaded, in list order; a listed asset that could not be loaded
  // is left out (the manager logs why).
  const std::vector<std::shared_ptr<void>>& preloadedAssets() const { return preloaded_; }

 private:
  std::vector<std::shared_ptr<void>> preloaded_;
};

// A language source of the localization table: its languages and, per term, one text per
// language in that order.
struct LanguageSourceData {
  struct Term {
    std::string term;
    std::vector<std::string> texts;
    static void DeclareFields(engine::Fields<Term>& f) { f.Field("term", &Term::term).Field("texts", &Term::texts); }
  };
  std::vector<std::string> languages;
  std::vector<Term> terms;
  static void DeclareFields(engine::Fields<LanguageSourceData>& f) {
    f.Field("languages", &LanguageSourceData::languages).Field("terms", &LanguageSourceData::terms);
  }
};

class I2LanguageSourceSettings : public Document<I2LanguageSourceSettings> {
  KORVANE_DECLARE_TYPE(I2LanguageSourceSettings, void, "AssetBundles.I2LanguageSourceSettings",
               DocumentAttribute("Settings", "settings/languagesettings", "I2LanguageSourceSettings", ""))

 public:
  std::vector<LanguageSourceData> languageSources;
  static void DeclareFields(engine::Fields<I2LanguageSourceSettings>& f) {
    f.Field("languageSources", &I2LanguageSourceSettings::languageSources);
  }

  // Refreshes the localization table from the sources: its languages become every source's
  // languages in order of first mention (the current language the first), and each term
  // takes its texts by language name; a term in a later source replaces an earlier one.
  void Initialize() const;
};

enum class AssetType : int32_t {
  Texture = 1,
  Material = 2,
  Shader = 4,
  Audio = 8,
  ModelOrAnim = 16,
  Prefab = 32,
  Scene = 64,
  ScriptableObjectAsset = 128,
  Font = 256,
  Lightmap = 1024,
  Other = INT32_MIN,
};

// Authoring only: read when bundles are built, never at run time.
struct DependentAssetBundleDefinition {
  static constexpr const char* kMenuEntry = "AssetBundles/DependentAssetBundleDefinition";
  static constexpr const char* kFileName = "DependentAssetBundleDefinition.asset";

  std::string assetBundleName;
  std::string assetBundleVariant;
  bool persistent = true;
  AssetType assetTypeMask = static_cast<AssetType>(-1);  // every kind
  std::vector<std::string> persistentDependentObjects;

  static void DeclareFields(engine::Fields<DependentAssetBundleDefinition>& f) {
    f.Field("assetBundleName", &DependentAssetBundleDefinition::assetBundleName)
        .Field("assetBundleVariant", &DependentAssetBundleDefinition::assetBundleVariant)
        .Field("persistent", &DependentAssetBundleDefinition::persistent)
        .Field("assetTypeMask", &DependentAssetBundleDefinition::assetTypeMask)
        .Field("persistentDependentObjects", &DependentAssetBundleDefinition::persistentDependentObjects);
  }

  bool Includes(AssetType type) const {
    return (static_cast<uint32_t>(assetTypeMask) & static_cast<uint32_t>(type)) != 0;
  }
  // After an edit: characters a file name cannot hold leave the name (except "/", which
  // separates its folders) and the variant, spaces leave both, and both become lower case.
  void OnValidate();
  void UpdatePersistentDependentObjects(std::vector<std::string> objects) {
    persistentDependentObjects = std::move(objects);
  }
};

}  // namespace AssetBundles
