#include "content/bundles/content_info.h"

#include <exception>
#include <fstream>
#include <nlohmann/json.hpp>

#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/prefs/files.h"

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
  streamingAssetsPath = Utility::GetStreamingAssetsPath();
  platformName = Utility::GetPlatformName();
  infoDictionary.clear();
  for (const PlatformAssetBundleInfoOverride& record : platformAssetBundleInfoOverrides) {
    auto& inner = infoDictionary[record.platform];
    for (const AssetBundleInfoOverride& authored : record.overrides) {
      RuntimeAssetBundleInfoOverride runtime;
      runtime.assetBundleName = authored.assetBundleName;
      if (authored.overrideBaseDownloadingUrl && !authored.baseDownloadingUrl.empty()) {
        runtime.overrideBaseDownloadingUrl = true;
        runtime.baseDownloadingUrl = ParseBaseDownloadingUrl(authored.baseDownloadingUrl);
      }
      if (authored.overrideHash && !authored.version.empty()) {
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
    for (size_t at = url.find(token); at != std::string::npos; at = url.find(token, at + value.size()))
      url.replace(at, token.size(), value);
  };
  replaceAll("[StreamingAssetsPath]", streamingAssetsPath);
  replaceAll("[PlatformName]", platformName);
  if (url.empty() || url.back() != '/') url += "/";
  return url;
}

bool AssetBundleInfoOverrider::GetInfoOverride(const std::string& assetBundleName,
                                               RuntimeAssetBundleInfoOverride& infoOverride) const {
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

void JsonSaver::Upgrade(int32_t) { Reset(); }

void JsonSaver::FromJson(const std::string& jsonString) {
  try {
    if (!ReadJson(jsonString)) throw std::runtime_error("the text is not a JSON record of the expected form");
    Deserialize();
    if (version != currentVersion()) Upgrade(version);
  } catch (const std::exception& e) {
    Reset();
    AssetBundleManagerBase::Log(LogType::Error, std::string("Reading ") + DownloadContentInfo::DefaultName + " failed: " + e.what());
  }
}

void JsonSaver::Save() {
  try {
    Serialize();
    std::string error;
    if (!engine::WriteFileAtomic(filePath(), WriteJson(), &error)) throw std::runtime_error(error);
  } catch (const std::exception& e) {
    AssetBundleManagerBase::Log(LogType::Error, std::string("Saving failed: ") + e.what());
  }
}

void JsonSaver::Load() {
  std::string text;
  if (filePath().empty() || !engine::ReadFile(filePath(), text)) {
    Reset();
    return;
  }
  FromJson(text);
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
    written.hashString = info.hash.ToString();
    serializedContentInfos.push_back(written);
  }
}

void DownloadContentInfo::Deserialize() {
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

bool DownloadContentInfo::ReadJson(const std::string& text) {
  const auto root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return false;
  // Members that are present overwrite the record; absent ones keep their values.
  if (auto it = root.find("version"); it != root.end()) {
    if (!it->is_number_integer()) return false;
    version = it->get<int32_t>();
  }
  if (auto it = root.find("serializedContents"); it != root.end()) {
    if (!it->is_array()) return false;
    serializedContents.clear();
    for (const auto& name : *it) {
      if (!name.is_string()) return false;
      serializedContents.push_back(name.get<std::string>());
    }
  }
  if (auto it = root.find("serializedContentInfos"); it != root.end()) {
    if (!it->is_array()) return false;
    serializedContentInfos.clear();
    for (const auto& entry : *it) {
      if (!entry.is_object()) return false;
      ContentInfo info;
      if (auto b = entry.find("bytes"); b != entry.end()) {
        if (!b->is_number_unsigned()) return false;
        info.bytes = b->get<uint64_t>();
      }
      if (auto h = entry.find("hashString"); h != entry.end() && h->is_string()) info.hashString = h->get<std::string>();
      serializedContentInfos.push_back(info);
    }
  }
  return true;
}

std::string DownloadContentInfo::WriteJson() const {
  nlohmann::ordered_json root;
  root["version"] = version;
  root["serializedContents"] = serializedContents;
  root["serializedContentInfos"] = nlohmann::ordered_json::array();
  for (const ContentInfo& info : serializedContentInfos)
    root["serializedContentInfos"].push_back({{"bytes", info.bytes}, {"hashString", info.hashString}});
  return root.dump(2);
}

}  // namespace AssetBundles
