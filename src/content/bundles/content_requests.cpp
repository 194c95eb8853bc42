/*
 * Decides whether a bundle has to be fetched and starts the web request or file open that brings
 * it in. The creators return requests that are already running: StartBundleDownload sends before
 * it returns, and FileRequestBase opens its file in the constructor. Web requests take their
 * address, expected hash and size limit from the manager's shared state, so the manifest and known
 * sizes should be in place before a bundle is requested. The request classes then pass polled
 * questions on to the engine object they hold.
 */
#include "content/bundles/content_requests.h"

#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/content_info.h"
#include "content/bundles/load_operations.h"
#include "engine/content/caching.h"
#include "engine/core/debug.h"

namespace AssetBundles {
namespace {


// The manifest's content hash, when the version asked for is that hash: then the bytes of a
// fresh download must match it. A pinned version (an override) names a cache slot only.
Hash128 ExpectedContentHash(const std::string& fullAssetBundleName, const OptionalHash& hash) {
  const auto& manifest = AssetBundleManagerBase::state().assetBundleManifest;
  if (!hash || !manifest) return {};
  const Hash128 listed = manifest->GetAssetBundleHash(fullAssetBundleName);
  // If the manifest lists hash A, asking for A returns A, while asking for a pinned B returns the
  // default hash, which stands for nothing to compare.
  return listed == *hash ? listed : Hash128{};
}

// The size a bundle's GET may reach: what a header request announced (the size the silent
// download was decided on), else what the content information lists, else a bound for a
// bundle nobody sized.
uint64_t DownloadLimit(const std::string& fullAssetBundleName) {
  const auto& s = AssetBundleManagerBase::state();
  // A stored 0 means the header request failed or gave no usable length, so it must not become the
  // limit; the search moves on to the content information.
  if (auto it = s.bytesCaches.find(fullAssetBundleName); it != s.bytesCaches.end() && it->second > 0) return it->second;
  if (s.downloadContentInfo) {
    const auto& infos = s.downloadContentInfo->contentInfos;
    if (auto it = infos.find(fullAssetBundleName); it != infos.end() && it->second.bytes > 0) return it->second.bytes;
  }
  return kUnsizedBundleBytes;
}

std::shared_ptr<engine::WebRequest> StartBundleDownload(const std::string& assetBundleName,
                                                        const std::string& fullAssetBundleName,
                                                        const OptionalHash& hash) {
  // The base has to end in a slash: one ending in "/Android/" and the bundle "character/player"
  // give an address ending in "/Android/character/player".
  const std::string url = AssetBundleManagerBase::GetBaseDownloadingURL(fullAssetBundleName) + fullAssetBundleName;
  // The cache name must be the same short name that IsAssetBundleDownloaded looks up, or stored
  // versions would not be found again. Without a hash there is no version to store under, so the
  // plain form is used.
  auto request = hash ? engine::WebRequest::GetAssetBundle(url, WebRequestCreator::ShortName(assetBundleName), *hash,
                                                           ExpectedContentHash(fullAssetBundleName, hash))
                      : engine::WebRequest::GetAssetBundle(url);
  // The limit has to be set before Send, so that it holds from the start of the transfer.
  request->maxBytes = DownloadLimit(fullAssetBundleName);
  request->Send();
  return request;
}

}  // namespace

std::string HashText(const OptionalHash& hash) { return hash ? hash->ToString() : "none"; }

// Keeps what follows the last slash. Bundles in different folders with the same last part share
// one cache name, and their hashes tell them apart.
std::string WebRequestCreator::ShortName(const std::string& assetBundleName) {
  const auto slash = assetBundleName.rfind('/');
  return slash == std::string::npos ? assetBundleName : assetBundleName.substr(slash + 1);
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. It is
// case-sensitive.
bool IsWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

bool WebRequestCreator::IsAssetBundleDownloaded(const std::string& assetBundleName,
                                                const std::string& fullAssetBundleName, const OptionalHash& hash) {
  // Without a hash no cached version can be recognised, so the bundle counts as missing and is
  // fetched.
  if (!hash) return false;
  // An address outside the web is read in place, so there is nothing to download.
  if (!IsWebAddress(AssetBundleManagerBase::GetBaseDownloadingURL(fullAssetBundleName))) return true;
  engine::Caching::GetCachedVersions(ShortName(assetBundleName), cachedVersions);
  return std::find(cachedVersions.begin(), cachedVersions.end(), *hash) != cachedVersions.end();
}

std::shared_ptr<IDownloadRequest> WebRequestCreator::CreateDownloadRequest(const std::string& assetBundleName,
                                                                           const std::string& fullAssetBundleName,
                                                                           const OptionalHash& hash, bool) {
  if (IsAssetBundleDownloaded(assetBundleName, fullAssetBundleName, hash)) {
    engine::Debug::Log("Asset Bundle Already Downloaded: " + assetBundleName + " (" + HashText(hash) + ")");
    // Null tells the caller that nothing needs fetching; it is not a failure.
    return nullptr;
  }
  return std::make_shared<WebDownloadRequest>(*this, fullAssetBundleName,
                                              StartBundleDownload(assetBundleName, fullAssetBundleName, hash));
}

// Makes no cache check of its own. It sends a request with the same address, short name and hash
// as a download would, so both refer to the same cache slot.
std::shared_ptr<ILoadingRequest> WebRequestCreator::CreateLoadingRequest(const std::string& assetBundleName,
                                                                         const std::string& fullAssetBundleName,
                                                                         const OptionalHash& hash) {
  return std::make_shared<WebLoadingRequest>(fullAssetBundleName,
                                             StartBundleDownload(assetBundleName, fullAssetBundleName, hash));
}

// The request must not be null, since its address is read here. The creator is kept by reference
// and has to outlive this object.
WebDownloadRequest::WebDownloadRequest(WebRequestCreator& c, std::string fullName,
                                       std::shared_ptr<engine::WebRequest> request)
    : creator(c), fullAssetBundleName(std::move(fullName)), url_(request->url()), downloadRequest(std::move(request)) {}

LoadedAssetBundle WebDownloadRequest::assetBundle() const {
  return downloadRequest ? downloadRequest->assetBundle() : nullptr;
}

bool WebDownloadRequest::isError() const {
  return downloadRequest && (downloadRequest->isNetworkError() || downloadRequest->isHttpError());
}

uint64_t WebDownloadRequest::bytes() {
  // The size operation is made on the first call and kept, so repeated polling does not start
  // another one.
  if (!getDownloadSizeOperation)
    getDownloadSizeOperation = LoadOperation::Make<GetAssetBundleDownloadSizeOperation>(fullAssetBundleName, 5);
  // A 0 can mean that the size is not known yet or that it could not be found out.
  return getDownloadSizeOperation->isDone() ? getDownloadSizeOperation->bytes() : 0;
}

void WebDownloadRequest::Dispose() {
  if (downloadRequest) downloadRequest->Dispose();
}

WebLoadingRequest::WebLoadingRequest(std::string fullName, std::shared_ptr<engine::WebRequest> request)
    : fullAssetBundleName(std::move(fullName)), url_(request->url()), loadingRequest(std::move(request)) {}

LoadedAssetBundle WebLoadingRequest::assetBundle() const {
  return loadingRequest ? loadingRequest->assetBundle() : nullptr;
}

bool WebLoadingRequest::isError() const {
  return loadingRequest && (loadingRequest->isNetworkError() || loadingRequest->isHttpError());
}

void WebLoadingRequest::Dispose() {
  if (loadingRequest) loadingRequest->Dispose();
}

FileRequestBase::FileRequestBase(std::string path, std::string fullName)
    : fullAssetBundleName(std::move(fullName)), path_(std::move(path)) {
  loadingPath = path_.rfind("file://", 0) == 0 ? path_.substr(7) : path_;
  loadingRequest = engine::AssetBundle::LoadFromFileAsync(loadingPath);
}

DownloadFromFileRequest::DownloadFromFileRequest(LoadFromFileRequestCreator& c, std::string path, std::string fullName)
    : FileRequestBase(std::move(path), std::move(fullName)), creator(c) {}

LoadFromFileRequest::LoadFromFileRequest(std::string path, std::string fullName)
    : FileRequestBase(std::move(path), std::move(fullName)) {}

std::shared_ptr<IDownloadRequest> LoadFromFileRequestCreator::CreateDownloadRequest(const std::string&,
                                                                                    const std::string& fullAssetBundleName,
                                                                                    const OptionalHash& hash, bool) {
  // A bundle with a hash is already in the data folder and needs no download step. One asked for
  // without a hash is opened here instead.
  if (hash) return nullptr;
  return std::make_shared<DownloadFromFileRequest>(
      *this, AssetBundleManagerBase::GetBaseDownloadingURL(fullAssetBundleName) + fullAssetBundleName,
      fullAssetBundleName);
}

// The hash is ignored, because the folder holds one file per address and offers no choice of
// version.
std::shared_ptr<ILoadingRequest> LoadFromFileRequestCreator::CreateLoadingRequest(const std::string&,
                                                                                  const std::string& fullAssetBundleName,
                                                                                  const OptionalHash&) {
  return std::make_shared<LoadFromFileRequest>(
      AssetBundleManagerBase::GetBaseDownloadingURL(fullAssetBundleName) + fullAssetBundleName, fullAssetBundleName);
}

}  // namespace AssetBundles
