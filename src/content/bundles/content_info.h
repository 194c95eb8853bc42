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
  KORVANE_TYPE(AssetBundleInfoOverrider, void, "AssetBundles.AssetBundleInfoOverrider",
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

// A JSON document with a format version, saved to and loaded from a file.
class JsonSaver {
 public:
  virtual ~JsonSaver() = default;
  int32_t version = 0;

  virtual int32_t currentVersion() const = 0;
  virtual std::string filePath() const = 0;
  virtual void Reset() = 0;
  virtual void Serialize() = 0;
  virtual void Deserialize() = 0;
  virtual void Upgrade(int32_t previousVersion);

  void Save();
  void Load();
  void FromJson(const std::string& jsonString);

 protected:
  // The record's JSON members, read over the record and written from it.
  virtual bool ReadJson(const std::string& text) = 0;
  virtual std::string WriteJson() const = 0;
};

class DownloadContentInfo : public JsonSaver {
 public:
  static constexpr const char* DefaultName = "DownloadContentInfo.json";
  explicit DownloadContentInfo(std::string path = {}) : filePath_(std::move(path)) {}

  std::map<std::string, ContentInfo> contentInfos;
  std::vector<std::string> serializedContents;
  std::vector<ContentInfo> serializedContentInfos;

  int32_t currentVersion() const override { return 0; }
  std::string filePath() const override { return filePath_; }
  void Reset() override;
  void Serialize() override;
  void Deserialize() override;

 protected:
  bool ReadJson(const std::string& text) override;
  std::string WriteJson() const override;

 private:
  std::string filePath_;
};

}  // namespace AssetBundles
