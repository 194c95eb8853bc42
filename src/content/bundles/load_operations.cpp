/*
 * Runs bundle, asset, scene, download and size work as operations that are polled: Begin starts
 * the work, and Update returns true as long as it has to be called again. The operations meet in
 * the manager's shared state, where they look up bundles and where the manifest, the content
 * information and header sizes are stored for later ones. The manifest has to be loaded first,
 * since named bundle loads fail without it and the total size is worked out from its list. Asset
 * and scene loads first wait for their bundle and then start one engine request.
 */
#include "content/bundles/load_operations.h"

#include <charconv>

#include "content/bundles/content_info.h"
#include "content/bundles/content_requests.h"
#include "engine/scene/scene_registry.h"

namespace AssetBundles {
namespace {

using Base = AssetBundleManagerBase;

constexpr const char* kManifestAssetName = "AssetBundleManifest";
constexpr const char* kContentInfoBundle = "contentinfo/downloadcontentinfo";
constexpr const char* kContentInfoAssetName = "DownloadContentInfo";


// Progress of one bundle: its running load, 1 once loaded, else 0.
float BundleProgress(const std::string& name) {
  const auto& s = Base::state();
  if (auto it = s.loadingAssetBudles.find(name); it != s.loadingAssetBudles.end()) return it->second->progress();
  return s.loadedAssetBundles.count(name) ? 1.0f : 0.0f;
}

}  // namespace

// ---- bundle load -----------------------------------------------------------------------------

void LoadAssetBundleOperation::Begin() {
  if (!startsLoad_) return;
  // Without a manifest no request is ever made, so the operation fails now; a waiter on
  // it would otherwise wait for ever. A bundle opened directly needs none.
  if (!Base::state().assetBundleManifest && !Base::state().loadedAssetBundles.count(assetBundleName_))
    error_ = kPleaseInitialize;
  Base::LoadAssetBundleInternal(assetBundleName_);
}

// Returns true only while the bundle is still awaited. Once a bundle or an error is held the
// result is settled, and later calls change nothing.
bool LoadAssetBundleOperation::UpdateBundle() {
  if (bundle_ || !error_.empty()) return false;
  std::string error;
  // A null bundle with an empty error means not ready yet; only the error text marks a failure.
  LoadedAssetBundle bundle = Base::GetLoadedAssetBundle(assetBundleName_, error);
  if (!error.empty()) {
    error_ = error;
    Base::Log(LogType::Error, error_);
    return false;
  }
  bundle_ = std::move(bundle);
  return !bundle_;
}

// Averages the bundle and its direct list of dependencies with equal weight, whatever their sizes.
// A bundle at 0.5 with one loaded and one unstarted dependency gives (0.5 + 1 + 0) / 3 = 0.5.
float LoadAssetBundleOperation::progress() {
  const auto& s = Base::state();
  float sum = BundleProgress(assetBundleName_);
  int count = 1;
  if (auto it = s.assetBundleDependencies.find(assetBundleName_); it != s.assetBundleDependencies.end())
    for (const std::string& dep : it->second) {
      sum += BundleProgress(dep);
      ++count;
    }
  return sum / static_cast<float>(count);
}

// ---- asset load ---------------------------------------------------------------------------------

bool LoadAssetOperation::Update() {
  if (!request_) {
    UpdateBundle();
    if (!error_.empty()) return false;
    if (!bundle_) return true;
    // Reached once, on the first update that finds the bundle; from then on only the asset request
    // is polled.
    request_ = bundle_->LoadAssetAsync(assetName_, *assetType_);
  }
  return !request_->isDone();
}

bool LoadAssetOperation::isDone() {
  // An error counts as done so that waiters stop; check for it before using the asset.
  if (!error_.empty()) {
    Base::Log(LogType::Error, error_);
    return true;
  }
  return request_ && request_->isDone();
}

std::shared_ptr<void> LoadAssetOperation::untypedAsset() {
  // Also null when the loaded asset has another type, which lets callers cast the pointer
  // statically without a check of their own.
  return request_ && request_->isDone() && request_->assetType() == assetType_->type ? request_->asset() : nullptr;
}

float LoadAssetOperation::progress() {
  // The bundle fills the first half and the asset the second: a bundle at 0.5 gives 0.25, an asset
  // request at 0.5 gives 0.75.
  if (request_) return (request_->progress() + 1) / 2;
  return LoadAssetBundleOperation::progress() / 2;
}

// ---- manifest and content information ------------------------------------------------------

LoadAssetBundleManifestOperation::LoadAssetBundleManifestOperation(std::string manifestBundleName)
    : LoadAssetOperation(std::move(manifestBundleName), kManifestAssetName,
                         engine::AssetTypeOf<AssetBundleManifest>(), false) {}

void LoadAssetBundleManifestOperation::Begin() {
  // The old manifest goes at once, not when the new one arrives. Until then, loads of bundles that
  // are not already open fail with kPleaseInitialize.
  Base::state().assetBundleManifest.reset();
  StartRawDownload();
}

// Shared by both Begin methods. It goes through the download call and not through
// LoadAssetBundleInternal, as no manifest is present while the manifest itself is fetched.
void LoadAssetBundleManifestOperation::StartRawDownload() {
  Base::DownloadAssetBundleInternal(assetBundleName_, true, true);
}

// The content information is read beside a loaded manifest: sizes and downloads that
// follow still need that manifest.
void GetDownloadContentInfoOperation::Begin() { StartRawDownload(); }

bool LoadAssetBundleManifestOperation::Update() {
  if (!request_) {
    std::string error;
    // The error is read only after this returns true, so true together with a text means that the
    // download ended in failure.
    if (!Base::IsAssetBundleDownloaded(assetBundleName_, true, error)) return true;
    if (!error.empty()) {
      error_ = error;
      Base::Log(LogType::Error, error_);
      return false;
    }
  }
  if (LoadAssetOperation::Update()) return true;
  // The base update also returns false on failure, so the error is tested before anything is
  // published. manifestSet_ keeps a further Update from publishing twice.
  if (!error_.empty() || manifestSet_) return false;
  manifestSet_ = true;
  OnAssetLoaded();
  return false;
}

// Reuses the manifest's download and load steps with another bundle, asset name and type. The base
// constructor has set the manifest's values, so they are replaced here before Begin can run.
GetDownloadContentInfoOperation::GetDownloadContentInfoOperation() : LoadAssetBundleManifestOperation(kContentInfoBundle) {
  assetName_ = kContentInfoAssetName;
  assetType_ = &engine::AssetTypeOf<engine::TextAsset>();
}


void LoadAssetBundleManifestOperation::OnAssetLoaded() { Base::state().assetBundleManifest = manifest(); }

void GetDownloadContentInfoOperation::OnAssetLoaded() {
  auto text = std::static_pointer_cast<engine::TextAsset>(untypedAsset());
  // A missing asset or one of the wrong type leaves the content information already in the state
  // as it was.
  if (!text) return;
  downloadContentInfo_ = std::make_shared<DownloadContentInfo>();
  downloadContentInfo_->FromJson(text->text);
  // Published after parsing, so readers of the state do not meet an empty record.
  Base::state().downloadContentInfo = downloadContentInfo_;
}

// ---- scene load ------------------------------------------------------------------------------------

bool LoadLevelOperation::Update() {
  // Once the scene request exists this operation needs no more updates, although the scene may
  // still be loading; isDone follows the request itself.
  if (request_) return false;
  UpdateBundle();
  if (!error_.empty()) return false;
  if (!bundle_) return true;
  request_ = engine::SceneAsync::LoadSceneAsync(
      levelName_, isAdditive_ ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single);
  // Null is taken to mean that the scene name is unknown. It has to be tested before the
  // activation flag is written through the pointer.
  if (!request_) {
    error_ = "There is no scene with name \"" + levelName_ + "\" in " + assetBundleName_;
    Base::Log(LogType::Error, error_);
    return false;
  }
  // Hands over the value that SetAllowSceneActivation may have changed while the bundle was still
  // loading.
  request_->allowSceneActivation = allowSceneActivation_;
  return false;
}

bool LoadLevelOperation::isDone() { return !error_.empty() || (request_ && request_->isDone()); }

bool LoadLevelOperation::allowSceneActivation() const {
  return request_ ? request_->allowSceneActivation : allowSceneActivation_;
}

void LoadLevelOperation::SetAllowSceneActivation(bool allow) {
  // After the request exists the flag lives there, and the member is no longer read.
  if (request_) request_->allowSceneActivation = allow;
  else allowSceneActivation_ = allow;
}

float LoadLevelOperation::progress() {
  if (!request_) return LoadAssetBundleOperation::progress() / 2;
  const float p = request_->progress();
  // Stretches 0 to 0.9 over the first 0.8 and the last 0.1 over the remaining 0.2. At p = 0.45, q
  // is 0.4 and the result 0.7; at p = 0.9, q is 0.8 and the result 0.9.
  const float q = p < 0.9f ? 0.8f * p / 0.9f : 0.8f + 0.2f * (p - 0.9f) / 0.1f;
  return (q + 1) / 2;
}

// ---- downloads --------------------------------------------------------------------------------------

bool DownloadAssetBundleOperation::Update() {
  std::string error;
  // This operation only watches a download; DownloadAssetBundlesOperation::Advance starts it
  // before making the operation.
  const bool downloaded = Base::IsAssetBundleDownloaded(assetBundleName_, error);
  if (!error.empty()) {
    error_ = error;
    Base::Log(LogType::Error, error_);
    return false;
  }
  done_ = downloaded;
  return !done_;
}

float DownloadAssetBundleOperation::progress() {
  const auto& s = Base::state();
  if (auto it = s.downloadingAssetBundles.find(assetBundleName_); it != s.downloadingAssetBundles.end())
    return it->second->progress();
  // A finished download is no longer looked up as running, so the flag supplies the 1; an entry
  // that is present but false still gives 0.
  if (auto it = s.isAssetBundleDownloaded.find(assetBundleName_); it != s.isAssetBundleDownloaded.end() && it->second)
    return 1;
  return 0;
}

uint64_t DownloadAssetBundleOperation::bytes() {
  const auto& s = Base::state();
  if (auto it = s.downloadingAssetBundles.find(assetBundleName_); it != s.downloadingAssetBundles.end())
    return it->second->bytes();
  return 0;
}

void DownloadAssetBundlesOperation::Begin() {
  // Overall progress counts bundles, not bytes, so its maximum is the length of the list.
  maxOverallDownloadProgress_ = static_cast<int32_t>(assetBundles_.size());
  currentIndex_ = 0;
  Advance();
}

// Skips bundles that are already present until one download starts or the list ends. An empty
// currentRequest_ afterwards tells Update that the batch is finished.
void DownloadAssetBundlesOperation::Advance() {
  overallDownloadProgress_ = 0;
  currentRequest_.reset();
  while (currentIndex_ < static_cast<int32_t>(assetBundles_.size())) {
    const std::string name = Base::StripExtension(assetBundles_[currentIndex_]);
    Base::Log(LogType::Info, "Download Next:" + name);
    // The call returns true when there is nothing to download, hence the negation.
    const bool started = !Base::DownloadAssetBundleInternal(name, false, false);
    if (started) {
      downloadingAssetBundleName_ = name;
      currentRequest_ = Make<DownloadAssetBundleOperation>(name);
    } else {
      Base::Log(LogType::Info, name + " is already downloaded");
    }
    // Moved on before the return, so the next Advance takes the following bundle. The count
    // includes the running one: the first of three downloads shows 1.
    ++currentIndex_;
    overallDownloadProgress_ = currentIndex_;
    if (started) return;
  }
}

bool DownloadAssetBundlesOperation::Update() {
  // The first failure ends the whole batch, and the bundles behind it are not tried. It is tested
  // before isDone, so a failed download is not unloaded and passed over as a success.
  if (currentRequest_ && currentRequest_->isError()) {
    error_ = currentRequest_->error();
    currentRequest_.reset();
    downloadingAssetBundleName_.clear();
    finialized_ = true;
    Base::Log(LogType::Error, error_);
    return false;
  }
  if (currentRequest_ && currentRequest_->isDone()) {
    // The download opened the bundle; nothing needs it open now.
    Base::UnloadAssetBundle(downloadingAssetBundleName_, true);
    // Must follow the unload, because Advance overwrites downloadingAssetBundleName_ with the next
    // name.
    Advance();
  }
  if (currentRequest_) return true;
  downloadingAssetBundleName_.clear();
  finialized_ = true;
  return false;
}

float DownloadAssetBundlesOperation::progress() {
  if (!currentRequest_) return 0;
  const float p = currentRequest_->progress();
  // Progress of the current bundle alone; values below zero are reported as 0.
  return p > 0 ? p : 0;
}

// ---- sizes -------------------------------------------------------------------------------------------

void GetAssetBundleDownloadSizeOperation::Begin() {
  auto& s = Base::state();
  const std::string base = Base::GetBaseDownloadingURL(assetBundleName_);
  if (IsWebAddress(base)) {
    // A stored 0 from an earlier failure counts as an answer too, so the server is not asked
    // again.
    if (auto it = s.bytesCaches.find(assetBundleName_); it != s.bytesCaches.end()) {
      bytes_ = it->second;
    } else {
      request_ = engine::WebRequest::Head(base + assetBundleName_);
      request_->timeout = timeout_;
      request_->Send();
    }
  } else if (s.downloadContentInfo) {
    // Outside the web no header can be asked for, so the size comes from the content information
    // and stays at its initial value if the bundle is not listed.
    if (auto it = s.downloadContentInfo->contentInfos.find(assetBundleName_); it != s.downloadContentInfo->contentInfos.end())
      bytes_ = it->second.bytes;
  }
  // Without a request the answer is already settled, and Update must not touch the null pointer.
  if (!request_) finialized_ = true;
}

bool GetAssetBundleDownloadSizeOperation::Update() {
  if (finialized_) return false;
  if (!request_->isDone()) return true;
  if (request_->isNetworkError() || request_->isHttpError()) {
    // A failed header request is not an error of this operation: the size becomes 0 and the caller
    // carries on.
    bytes_ = 0;
    Base::Log(LogType::Info, request_->error());
  } else {
    const std::string length = request_->GetResponseHeader("Content-Length");
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), value);
    // The whole header text has to be a number that fits: "1048576" is taken, while "12ab", an
    // empty text or an overflow gives 0.
    bytes_ = ec == std::errc() && end == length.data() + length.size() && !length.empty() ? value : 0;
  }
  // Kept for later size operations and for DownloadLimit, which passes over a 0.
  Base::state().bytesCaches[assetBundleName_] = bytes_;
  request_->Dispose();
  request_.reset();
  finialized_ = true;
  return false;
}

void GetDownloadSizeOperation::Begin() {
  manifest_ = Base::state().assetBundleManifest;
  // With no manifest the list stays empty, and Update then finishes with nothing to download.
  if (manifest_) allAssetBundles_ = manifest_->GetAllAssetBundles();
  Advance();
}

// Finds the next bundle that is not yet downloaded and starts its size lookup, one at a time.
void GetDownloadSizeOperation::Advance() {
  currentOperation_.reset();
  while (currentIndex_ < allAssetBundles_.size()) {
    const std::string fullName = allAssetBundles_[currentIndex_];
    const std::string name = Base::StripExtension(fullName);
    const OptionalHash hash = Base::GetAssetBundleHash(fullName);
    auto& creator = Base::GetContentRequestCreator(Base::GetBaseDownloadingURL(fullName));
    // Has to come before the continue below, or a bundle that is already present would be examined
    // for ever.
    ++currentIndex_;
    if (creator.IsAssetBundleDownloaded(name, fullName, hash)) {
      Base::Log(LogType::Info, fullName + " is already downloaded");
      continue;
    }
    Base::Log(LogType::Info, "Getting size of " + fullName + " (" + HashText(hash) + ")");
    currentAssetBundleName_ = fullName;
    currentOperation_ = Make<GetAssetBundleDownloadSizeOperation>(fullName, timeout_);
    return;
  }
}

bool GetDownloadSizeOperation::Update() {
  if (finialized_) return false;
  // A loop and not a single test, since a size that is already known can be finished as soon as
  // its operation is made; several bundles may pass in one update.
  while (currentOperation_ && currentOperation_->isDone()) {
    // Name and size must be taken before Advance, which replaces both the name and the operation.
    list_.emplace_back(currentAssetBundleName_, currentOperation_->bytes());
    totalBytes_ += currentOperation_->bytes();
    Advance();
  }
  if (currentOperation_) return true;
  // The list is handed over only when complete, while totalBytes_ grows as the sizes come in.
  undownloadedAssetBundles_ = list_;
  finialized_ = true;
  return false;
}

float GetDownloadSizeOperation::progress() {
  if (allAssetBundles_.empty()) return finialized_ ? 1.0f : 0.0f;
  // Counts bundles taken up, including the one being sized: with four bundles and the first in
  // progress it gives 0.25, and it reaches 1 while the last is still being asked.
  return static_cast<float>(currentIndex_) / static_cast<float>(allAssetBundles_.size());
}

// ---- scene references ---------------------------------------------------------------------------------

SceneLinker::LoadLevelOperation::LoadLevelOperation(std::string levelName, bool isAdditive, bool allowSceneActivation)
    : levelName_(std::move(levelName)), isAdditive_(isAdditive) {
  // Uses the member, because the parameter has been moved from. The load starts in the
  // constructor, as there is no bundle to wait for.
  loadSceneOperation = engine::SceneAsync::LoadSceneAsync(
      levelName_, isAdditive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single);
  if (loadSceneOperation) loadSceneOperation->allowSceneActivation = allowSceneActivation;
}

std::shared_ptr<ILoadLevelOperation> SceneLinker::LoadSceneAsync(bool isAdditive, bool allowSceneActivation) const {
  // An empty bundle name means that the scene is loaded by name alone; otherwise the manager opens
  // the bundle first.
  if (assetBundleName.empty())
    return std::make_shared<SceneLinker::LoadLevelOperation>(sceneName, isAdditive, allowSceneActivation);
  return AssetBundleManager::LoadLevelAsync(assetBundleName, sceneName, isAdditive, allowSceneActivation);
}

}  // namespace AssetBundles
