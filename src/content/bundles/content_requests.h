/*
 * Callers work through three interfaces: a creator turns a bundle name and optional hash into a
 * request, and the request is then polled until it is done or in error. There is no start method,
 * because a request is already running when the creator hands it out. The web classes wrap an
 * engine web request and the file classes wrap an asynchronous file open, so both kinds can be
 * polled in the same way. Download requests also report a size and notify their creator at the
 * end.
 */
#pragma once
// Download and load requests of the asset-bundle manager, and the creators that decide for
// one bundle whether anything needs fetching (web addresses through the version cache, or
// the app's packaged data folder).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/asset_bundle.h"
#include "engine/content/hash128.h"
#include "engine/content/web_request.h"

namespace AssetBundles {

using engine::Hash128;
using OptionalHash = std::optional<Hash128>;
using LoadedAssetBundle = std::shared_ptr<engine::AssetBundle>;
using AssetBundleManifest = engine::AssetBundleManifest;

// The largest bundle fetched when neither a header request nor the content information
// gave its size (the manifest and the content information themselves, or an unsized
// server). A bundle's GET is otherwise held to its known size.
inline constexpr uint64_t kUnsizedBundleBytes = uint64_t{256} << 20;

// The text form of an optional hash in log lines ("none" when absent).
std::string HashText(const OptionalHash& hash);
// Whether a bundle address is fetched over HTTP(S) rather than read from the data folder.
bool IsWebAddress(const std::string& url);

// A poller must test isError as well as isDone. A file request whose open never started is in
// error but never becomes done, so waiting for isDone alone would not end.
class IDownloadRequest {
 public:
  virtual ~IDownloadRequest() = default;
  virtual LoadedAssetBundle assetBundle() const = 0;
  virtual const std::string& assetBundleName() const = 0;  // the full bundle name
  virtual std::string error() const = 0;
  virtual bool isDone() const = 0;
  virtual bool isError() const = 0;
  virtual float progress() const = 0;
  // Not const, because the web request starts its size lookup on the first call.
  virtual uint64_t bytes() = 0;
  virtual const std::string& url() const = 0;
  virtual bool downloadAndLoad() const = 0;
  virtual void Dispose() = 0;
  virtual void Update() = 0;
  virtual void OnDownloadFinished(const AssetBundleManifest* manifest) = 0;
};

// The same polling contract as a download request, without a size or a finish notice. For web
// requests path() returns the address.
class ILoadingRequest {
 public:
  virtual ~ILoadingRequest() = default;
  virtual LoadedAssetBundle assetBundle() const = 0;
  virtual const std::string& assetBundleName() const = 0;
  virtual std::string error() const = 0;
  virtual bool isDone() const = 0;
  virtual bool isError() const = 0;
  virtual float progress() const = 0;
  virtual const std::string& path() const = 0;
  virtual void Dispose() = 0;
  virtual void Update() = 0;
};

// Methods take the bundle name in two forms. The full name builds the address and finds the
// manifest and size entries; the other form gives the web creator its cache name.
class ContentRequestCreator {
 public:
  virtual ~ContentRequestCreator() = default;
  // May return null, which means that the bundle needs no download. Callers have to handle that
  // before they poll.
  virtual std::shared_ptr<IDownloadRequest> CreateDownloadRequest(const std::string& assetBundleName,
                                                                  const std::string& fullAssetBundleName,
                                                                  const OptionalHash& hash, bool downloadAndLoad) = 0;
  virtual std::shared_ptr<ILoadingRequest> CreateLoadingRequest(const std::string& assetBundleName,
                                                                const std::string& fullAssetBundleName,
                                                                const OptionalHash& hash) = 0;
  // Not const, because the web creator refills a member list while it answers.
  virtual bool IsAssetBundleDownloaded(const std::string& assetBundleName, const std::string& fullAssetBundleName,
                                       const OptionalHash& hash) = 0;
  // Hooks with empty defaults; the web and file creators below both keep them.
  virtual void OnDownloadFinished(IDownloadRequest&, const AssetBundleManifest*) {}
  virtual void OnFatalErrorOccur() {}
};

// Serves every address the web client can read; keeps hashed downloads in the version cache
// under the bundle's short name.
class WebRequestCreator : public ContentRequestCreator {
 public:
  std::shared_ptr<IDownloadRequest> CreateDownloadRequest(const std::string& assetBundleName,
                                                          const std::string& fullAssetBundleName,
                                                          const OptionalHash& hash, bool downloadAndLoad) override;
  std::shared_ptr<ILoadingRequest> CreateLoadingRequest(const std::string& assetBundleName,
                                                        const std::string& fullAssetBundleName,
                                                        const OptionalHash& hash) override;
  // True for an address outside the web, or when this exact hash is in the cache. Without a hash
  // it is false whatever the address.
  bool IsAssetBundleDownloaded(const std::string& assetBundleName, const std::string& fullAssetBundleName,
                               const OptionalHash& hash) override;

  // "character/player" -> "player"; "props" -> "props".
  static std::string ShortName(const std::string& assetBundleName);

 private:
  // Calls share this list, so one creator must not run the check on two threads at once.
  std::vector<Hash128> cachedVersions;  // scratch, refilled on every check
};

// Opens bundles straight from the app's packaged data folder.
class LoadFromFileRequestCreator : public ContentRequestCreator {
 public:
  // Does not ask IsAssetBundleDownloaded: a given hash returns null, and a missing hash opens the
  // file.
  std::shared_ptr<IDownloadRequest> CreateDownloadRequest(const std::string& assetBundleName,
                                                          const std::string& fullAssetBundleName,
                                                          const OptionalHash& hash, bool downloadAndLoad) override;
  std::shared_ptr<ILoadingRequest> CreateLoadingRequest(const std::string& assetBundleName,
                                                        const std::string& fullAssetBundleName,
                                                        const OptionalHash& hash) override;
  // Packaged bundles count as present, so GetDownloadSizeOperation leaves them out of its total.
  bool IsAssetBundleDownloaded(const std::string&, const std::string&, const OptionalHash&) override { return true; }
};

// A forward declaration is enough, since only a shared pointer to the type is held here. The
// source file includes the full definition.
class GetAssetBundleDownloadSizeOperation;

class WebDownloadRequest : public IDownloadRequest {
 public:
  WebDownloadRequest(WebRequestCreator& creator, std::string fullAssetBundleName,
                     std::shared_ptr<engine::WebRequest> request);
  LoadedAssetBundle assetBundle() const override;
  const std::string& assetBundleName() const override { return fullAssetBundleName; }
  // With no request held, the getters report no error text, not done and zero progress instead of
  // failing.
  std::string error() const override { return downloadRequest ? downloadRequest->error() : std::string(); }
  bool isDone() const override { return downloadRequest && downloadRequest->isDone(); }
  bool isError() const override;
  float progress() const override { return downloadRequest ? downloadRequest->downloadProgress() : 0; }
  uint64_t bytes() override;
  const std::string& url() const override { return url_; }
  bool downloadAndLoad() const override { return true; }
  void Dispose() override;
  // Nothing to advance here; the state is read from the engine request when asked for.
  void Update() override {}
  void OnDownloadFinished(const AssetBundleManifest* manifest) override { creator.OnDownloadFinished(*this, manifest); }

 private:
  WebRequestCreator& creator;
  // url_ must stay declared above downloadRequest. Members are initialised in declaration order,
  // and the constructor reads the address from the request before moving it away; swapped, it
  // would read a null pointer.
  std::string fullAssetBundleName, url_;
  std::shared_ptr<engine::WebRequest> downloadRequest;
  std::shared_ptr<GetAssetBundleDownloadSizeOperation> getDownloadSizeOperation;
};

class WebLoadingRequest : public ILoadingRequest {
 public:
  WebLoadingRequest(std::string fullAssetBundleName, std::shared_ptr<engine::WebRequest> request);
  LoadedAssetBundle assetBundle() const override;
  const std::string& assetBundleName() const override { return fullAssetBundleName; }
  std::string error() const override { return loadingRequest ? loadingRequest->error() : std::string(); }
  bool isDone() const override { return loadingRequest && loadingRequest->isDone(); }
  bool isError() const override;
  float progress() const override { return loadingRequest ? loadingRequest->downloadProgress() : 0; }
  const std::string& path() const override { return url_; }
  void Dispose() override;
  void Update() override {}

 private:
  // The same order rule holds here: url_ is filled from the request before loadingRequest takes it
  // over.
  std::string fullAssetBundleName, url_;
  std::shared_ptr<engine::WebRequest> loadingRequest;
};

// Both file requests: the open of a bundle file of the packaged data folder.
class FileRequestBase {
 protected:
  FileRequestBase(std::string path, std::string fullAssetBundleName);
  std::string loadingPath, fullAssetBundleName, path_;
  // Null means that no open was started, which the derived classes report as their error state.
  std::shared_ptr<engine::AssetBundleCreateRequest> loadingRequest;
};

// FileRequestBase is a private base, so its paths and its engine request stay hidden from users of
// this class.
class DownloadFromFileRequest : public IDownloadRequest, FileRequestBase {
 public:
  DownloadFromFileRequest(LoadFromFileRequestCreator& creator, std::string path, std::string fullAssetBundleName);
  LoadedAssetBundle assetBundle() const override { return loadingRequest ? loadingRequest->assetBundle() : nullptr; }
  const std::string& assetBundleName() const override { return fullAssetBundleName; }
  // No text is kept for a failed open, so callers have to go by isError and not by an empty error
  // string.
  std::string error() const override { return {}; }
  bool isDone() const override { return loadingRequest && loadingRequest->isDone(); }
  // Looks only at whether an open was started; its outcome shows in assetBundle().
  bool isError() const override { return !loadingRequest; }
  float progress() const override { return loadingRequest ? loadingRequest->progress() : 0; }
  // The file comes from the packaged folder, so no bytes count as downloaded.
  uint64_t bytes() override { return 0; }
  const std::string& url() const override { return path_; }
  bool downloadAndLoad() const override { return true; }
  // The open needs no early release; the shared pointer lets go of it when this object is
  // destroyed.
  void Dispose() override {}
  void Update() override {}
  void OnDownloadFinished(const AssetBundleManifest* manifest) override { creator.OnDownloadFinished(*this, manifest); }

 private:
  LoadFromFileRequestCreator& creator;
};

// Differs from DownloadFromFileRequest in holding no creator, because a load has no finish notice
// to pass on.
class LoadFromFileRequest : public ILoadingRequest, FileRequestBase {
 public:
  LoadFromFileRequest(std::string path, std::string fullAssetBundleName);
  LoadedAssetBundle assetBundle() const override { return loadingRequest ? loadingRequest->assetBundle() : nullptr; }
  const std::string& assetBundleName() const override { return fullAssetBundleName; }
  std::string error() const override { return {}; }
  bool isDone() const override { return loadingRequest && loadingRequest->isDone(); }
  bool isError() const override { return !loadingRequest; }
  float progress() const override { return loadingRequest ? loadingRequest->progress() : 0; }
  const std::string& path() const override { return path_; }
  void Dispose() override {}
  void Update() override {}
};

}  // namespace AssetBundles
