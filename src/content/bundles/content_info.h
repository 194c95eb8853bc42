#pragma once
// Where a bundle lives and how big it is: the platform's bundle folder name, the packaged
// data folder, the per-platform address and version overrides, and the download-content
// information (byte sizes for addresses where no header can be asked).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/bundles/bundle_documents.h"
#include "engine/content/hash128.h"
#include "engine/core/application.h"
#include "engine/core/fields.h"
#include "foundation/json_saver.h"

namespace AssetBundles {

struct Utility {
  // "Android" for the client; none (empty) for the server platforms.
  static std::string GetPlatformName();
  static std::string GetPlatformForAssetBundles(engine::RuntimePlatform platform);
  static const std::string& GetStreamingAssetsPath();
};

struct AssetBundleInfoOverride {
  std::string assetBundleName;
  bool overrideBaseDownloadingUrl = false;
  std::string baseDownloadingUrl = "[StreamingAssetsPath]/[PlatformName]/";
  bool overrideHash = false;
  std::string version;

  std::string GetHashString() const { return assetBundleName + "_" + version; }
  static void DeclareFields(engine::Fields<AssetBundleInfoOverride>& f) {
    f.Field("assetBundleName", &AssetBundleInfoOverride::assetBundleName)
        .Field("overrideBaseDownloadingUrl", &AssetBundleInfoOverride::overrideBaseDownloadingUrl)
        .Field("baseDownloadingUrl", &AssetBundleInfoOverride::baseDownloadingUrl)
        .Field("overrideHash", &AssetBundleInfoOverride::overrideHash)
        .Field("version", &AssetBundleInfoOverride::version);
  }
};

struct PlatformAssetBundleInfoOverride {
  bool expand = false;
  engine::RuntimePlatform platform = engine::RuntimePlatform::Android;
  std::vector<AssetBundleInfoOverride> overrides;
  static void DeclareFields(engine::Fields<PlatformAssetBundleInfoOverride>& f) {
    f.Field("expand", &PlatformAssetBundleInfoOverride::expand)
        .Field("platform", &PlatformAssetBundleInfoOverride::platform)
        .Field("overrides", &PlatformAssetBundleInfoOverride::overrides);
  }
};

struct RuntimeAssetBundleInfoOverride {
  std::string assetBundleName;
  bool overrideBaseDownloadingUrl = false;
  std::string baseDownloadingUrl;
  bool overrideHash = false;
  engine::Hash128 hash;
};

class AssetBundleInfoOverrider : public Document<AssetBundleInfoOverrider> {
  KORVANE_DECLARE_TYPE(AssetBundleInfoOverrider, void, "AssetBundles.AssetBundleInfoOverrider",
               DocumentAttribute("Helpers", "settings/general", "AssetBundleInfoOverrider", "Assets/Settings"))

 public:
  std::vector<PlatformAssetBundleInfoOverride> platformAssetBundleInfoOverrides;

  std::map<engine::RuntimePlatform, std::map<std::string, RuntimeAssetBundleInfoOverride>> infoDictionary;
  std::string streamingAssetsPath;
  std::string platformName;

  // Builds infoDictionary (runs when the document is enabled, so right after it loads).
  void OnEnable();
  bool GetInfoOverride(const std::string& assetBundleName, RuntimeAssetBundleInfoOverride& infoOverride) const;
  bool GetBaseDownloadingUrlOverride(const std::string& assetBundleName, std::string& url) const;
  bool GetHashOverride(const std::string& assetBundleName, engine::Hash128& hash) const;
  std::string ParseBaseDownloadingUrl(std::string url) const;

  static void DeclareFields(engine::Fields<AssetBundleInfoOverrider>& f) {
    f.Field("platformAssetBundleInfoOverrides", &AssetBundleInfoOverrider::platformAssetBundleInfoOverrides);
  }
};

struct ContentInfo {
  engine::Hash128 hash;
  uint64_t bytes = 0;
  std::string hashString;
  ContentInfo() = default;
  ContentInfo(engine::Hash128 h, uint64_t b) : hash(h), bytes(b) {}
  static void DeclareFields(engine::Fields<ContentInfo>& f) {
    f.Field("bytes", &ContentInfo::bytes).Field("hashString", &ContentInfo::hashString);
  }
};

// The byte sizes of the bundles, kept as a versioned JSON record. Without a file path it is
// only read from text (the content-information bundle's text asset).
class DownloadContentInfo : public Utilities::JsonSaver {
  KORVANE_DECLARE_TYPE(DownloadContentInfo, Utilities::JsonSaver, "AssetBundles.DownloadContentInfo")

 public:
  static constexpr const char* DefaultName = "DownloadContentInfo.json";
  explicit DownloadContentInfo(std::string path = {}) : filePath_(std::move(path)) {}

  std::map<std::string, ContentInfo> contentInfos;
  std::vector<std::string> serializedContents;
  std::vector<ContentInfo> serializedContentInfos;

  int currentVersion() const override { return 0; }
  const std::string& filePath() const { return filePath_; }
  void Reset() override;
  void Save() { JsonSaver::Save(filePath_); }
  void Load() { JsonSaver::Load(filePath_); }
  // Reads the record from JSON text, as a load from a file with that text would.
  void FromJson(const std::string& jsonString);

  std::unique_ptr<Utilities::TextReader> GetStreamReader(const std::string& filePath) override;

  static void DeclareFields(engine::Fields<DownloadContentInfo>& f) {
    f.Field("serializedContents", &DownloadContentInfo::serializedContents)
        .Field("serializedContentInfos", &DownloadContentInfo::serializedContentInfos);
  }

 protected:
  void Serialize() override;
  void Deserialize() override;

 private:
  std::string filePath_;
  // The text FromJson reads in place of a file, while it runs.
  const std::string* pendingText_ = nullptr;
};

}  // namespace AssetBundles
