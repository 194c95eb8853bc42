#pragma once
// WebRequest: GET and HEAD over libcurl (http, https and file addresses), and bundle
// downloads through the version cache. Main thread only, apart from the transfer itself:
// every world has one worker thread that runs all of its transfers (libcurl's multi
// interface), and the results are handed over in the async-operations step of that world's
// frames, never in the frame the request was sent.
//
//   auto request = engine::WebRequest::Head(url);
//   request->timeout = 5;
//   request->Send();
//   co_await *request;
//   auto size = request->GetResponseHeader("Content-Length");
//
// A bundle download (GetAssetBundle) opens the fetched archive. With a valid version it
// first looks in the version cache under the cache name and opens the cached copy without
// any transfer; a cached copy that does not open, or whose bytes miss the expected hash, is
// removed and fetched again. A fetched copy with a version streams into a temporary file of
// the cache and takes its place once it opened. With a valid expected hash the fetched bytes
// must hash to it (Hash128::Compute, checked as they arrive), otherwise the download fails
// and nothing is cached.
//
// No transfer may hang: each has a connect time-out, a whole-transfer time-out and a
// low-speed limit (the world's WebRequestLimits unless the request sets its own time-out),
// and stops at maxBytes, already at the header when the server announces more. A failure
// that is no HTTP status names the address in its error text.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/hash128.h"
#include "engine/scene/async_operation.h"

namespace engine {

class AssetBundle;

// What every transfer of a world is held to.
struct WebRequestLimits {
  int connectTimeoutSeconds = 10;
  // The whole transfer, for requests that set no time-out of their own.
  int timeoutSeconds = 600;
  // A transfer slower than this for lowSpeedSeconds in a row fails.
  long lowSpeedBytesPerSecond = 1024;
  int lowSpeedSeconds = 15;

  static WebRequestLimits& current();  // of the current world
};

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);
  static std::shared_ptr<WebRequest> GetAssetBundle(std::string url, std::string cacheName = {},
                                                    Hash128 version = {}, Hash128 expectedHash = {});
  ~WebRequest() override;

  // Seconds for the whole transfer; 0: the world's WebRequestLimits::timeoutSeconds.
  int timeout = 0;
  // The largest answer taken in; a longer one (or a longer announced one) ends the transfer
  // with a network error, so that a server cannot fill the memory or the disk.
  uint64_t maxBytes = uint64_t{1} << 30;

  // Starts the transfer (once). A request that is never sent never finishes.
  void Send();
  // Stops a running transfer: it finishes with a network error "Request aborted".
  void Abort();
  // Releases the response (and the opened bundle reference).
  void Dispose();

  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }
  long responseCode() const { return status_; }
  bool isNetworkError() const { return networkError_; }
  bool isHttpError() const { return httpError_; }
  const std::string& error() const { return error_; }
  float downloadProgress() const;
  uint64_t downloadedBytes() const;
  const std::string& text() const { return body_; }
  const std::string& data() const { return body_; }
  // Case-insensitive; empty when the answer had no such header (the last one wins).
  std::string GetResponseHeader(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& GetResponseHeaders() const { return headers_; }
  // The opened bundle of a finished bundle download; null otherwise.
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  // Whether a bundle download was served from the version cache.
  bool fromCache() const { return fromCache_; }

  struct Job;  // the transfer as the worker sees it

 private:
  friend struct Job;
  WebRequest() = default;
  bool Finish();  // main thread: takes the worker's result once it is there
  void StartTransfer();
  bool OpenCached();
  void FinishBundle();

  std::string url_, method_;
  bool bundle_download_ = false;
  std::string cacheName_;
  Hash128 version_, expectedHash_;
  bool sent_ = false;
  long long sendFrame_ = 0;
  std::shared_ptr<Job> job_;
  long status_ = 0;
  bool networkError_ = false, httpError_ = false, fromCache_ = false;
  std::string error_, body_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::shared_ptr<AssetBundle> bundle_;
  uint64_t finalBytes_ = 0;
  std::filesystem::path temporary_;  // the cache file a versioned download streams into
};

}  // namespace engine
