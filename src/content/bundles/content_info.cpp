/*
 * Turns authored per-platform bundle overrides into a lookup table, and a bundle size record into
 * a map and back. OnEnable must run before the override getters: it fills infoDictionary, so a
 * later edit of the authored list has no effect until it runs again. DownloadContentInfo works on
 * contentInfos; Serialize flattens that map into two lists matched by index, and Deserialize
 * rebuilds it from them.
 */
#include "content/bundles/content_info.h"


#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"

namespace AssetBundles {

std::string Utility::GetPlatformForAssetBundles(engine::RuntimePlatform platform) {
  switch (platform) {
    case engine::RuntimePlatform::Android: return "Android";
    default: return {};
  }
}

std::string Utility::GetPlatformName() { return GetPlatformForAssetBundles(engine::Application::platform()); }

const std::string& Utility::GetStreamingAssetsPath() { return engine::StreamingAssets::path(); }

// ---- overrides --------------------------------------------------------------------------------

void AssetBundleInfoOverrider::OnEnable() {
  // Both values must be set before the loop, because ParseBaseDownloadingUrl puts them in place of
  // the tokens.
  streamingAssetsPath = Utility::GetStreamingAssetsPath();
  platformName = Utility::GetPlatformName();
  infoDictionary.clear();
  for (const PlatformAssetBundleInfoOverride& record : platformAssetBundleInfoOverrides) {
    // Two records for the same platform share one inner map; for a repeated bundle name the later
    // entry replaces the earlier one whole.
    auto& inner = infoDictionary[record.platform];
    for (const AssetBundleInfoOverride& authored : record.overrides) {
      RuntimeAssetBundleInfoOverride runtime;
      runtime.assetBundleName = authored.assetBundleName;
      // An empty address is no override; parsing it would give just "/".
      if (authored.overrideBaseDownloadingUrl && !authored.baseDownloadingUrl.empty()) {
        runtime.overrideBaseDownloadingUrl = true;
        runtime.baseDownloadingUrl = ParseBaseDownloadingUrl(authored.baseDownloadingUrl);
      }
      if (authored.overrideHash && !authored.version.empty()) {
        // The hash covers name and version text, not the bundle's bytes: "props" with version "3"
        // hashes "props_3".
        const engine::Hash128 hash = engine::Hash128::Compute(authored.GetHashString());
        if (hash.isValid()) {
          runtime.overrideHash = true;
          runtime.hash = hash;
        }
      }
      inner[authored.assetBundleName] = runtime;
    }
  }
}

std::string AssetBundleInfoOverrider::ParseBaseDownloadingUrl(std::string url) const {
  auto replaceAll = [&](const std::string& token, const std::string& value) {
    // The search resumes behind the inserted value, so a value that contains its own token cannot
    // loop for ever.
    for (size_t at = url.find(token); at != std::string::npos; at = url.find(token, at + value.size()))
      url.replace(at, token.size(), value);
  };
  replaceAll("[StreamingAssetsPath]", streamingAssetsPath);
  replaceAll("[PlatformName]", platformName);
  // Bundle names are joined on without a separator, so the address has to end in a slash. With the
  // data folder "/data" on Android, "[StreamingAssetsPath]/[PlatformName]" becomes
  // "/data/Android/".
  if (url.empty() || url.back() != '/') url += "/";
  return url;
}

bool AssetBundleInfoOverrider::GetInfoOverride(const std::string& assetBundleName,
                                               RuntimeAssetBundleInfoOverride& infoOverride) const {
  // Cleared first, so a false return leaves defaults and not values from an earlier call.
  infoOverride = {};
  const auto platform = infoDictionary.find(engine::Application::platform());
  if (platform == infoDictionary.end()) return false;
  const auto entry = platform->second.find(assetBundleName);
  if (entry == platform->second.end()) return false;
  infoOverride = entry->second;
  return true;
}

bool AssetBundleInfoOverrider::GetBaseDownloadingUrlOverride(const std::string& assetBundleName, std::string& url) const {
  RuntimeAssetBundleInfoOverride info;
  // An entry may override only the hash, so its own flag is tested too; on false, url is left
  // untouched.
  if (!GetInfoOverride(assetBundleName, info) || !info.overrideBaseDownloadingUrl) return false;
  url = info.baseDownloadingUrl;
  return true;
}

bool AssetBundleInfoOverrider::GetHashOverride(const std::string& assetBundleName, engine::Hash128& hash) const {
  RuntimeAssetBundleInfoOverride info;
  if (!GetInfoOverride(assetBundleName, info) || !info.overrideHash) return false;
  hash = info.hash;
  return true;
}

// ---- the JSON record and the content information ---------------------------------------------

namespace {

class TextInMemoryReader final : public Utilities::TextReader {
 public:
  explicit TextInMemoryReader(std::string text) : text_(std::move(text)) {}
  std::string ReadToEnd() override { return text_; }

 private:
  std::string text_;
};

}  // namespace

std::unique_ptr<Utilities::TextReader> DownloadContentInfo::GetStreamReader(const std::string& filePath) {
  if (pendingText_) return std::make_unique<TextInMemoryReader>(*pendingText_);
  return JsonSaver::GetStreamReader(filePath);
}

void DownloadContentInfo::FromJson(const std::string& jsonString) {
  pendingText_ = &jsonString;
  JsonSaver::Load(DefaultName);
  // The pointer borrows the caller's string, so it must not outlive this call; clearing it also
  // sends later loads back to the file.
  pendingText_ = nullptr;
}

void DownloadContentInfo::Reset() {
  contentInfos.clear();
  serializedContents.clear();
  serializedContentInfos.clear();
}

void DownloadContentInfo::Serialize() {
  serializedContents.clear();
  serializedContentInfos.clear();
  for (auto& [name, info] : contentInfos) {
    serializedContents.push_back(name);
    ContentInfo written = info;
    // ContentInfo declares only bytes and hashString as fields, so the hash has to travel as text.
    written.hashString = info.hash.ToString();
    serializedContentInfos.push_back(written);
  }
}

void DownloadContentInfo::Deserialize() {
  // Names and infos pair up by index, so lists of unequal length cannot be matched and the whole
  // record is dropped.
  if (serializedContents.size() != serializedContentInfos.size()) {
    Reset();
    return;
  }
  contentInfos.clear();
  for (size_t i = 0; i < serializedContents.size(); ++i) {
    ContentInfo info = serializedContentInfos[i];
    info.hash = engine::Hash128::Parse(info.hashString);
    contentInfos[serializedContents[i]] = info;
  }
}

}  // namespace AssetBundles

KORVANE_DEFINE_TYPE(AssetBundles::AssetBundleInfoOverrider)
KORVANE_DEFINE_TYPE(AssetBundles::DownloadContentInfo)
