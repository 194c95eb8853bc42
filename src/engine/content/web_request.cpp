/*
 * Moves each request through a shared Job. Send fills it on the main thread, the worker's curl
 * loop writes the answer into it, and setting `finished` gives it back. From then on the main
 * thread reads it in Deliver, which runs in the AsyncOperations phase and calls Finish on each
 * waiting request. A cached bundle starts without a Job: it sits in the same waiting list until
 * OpenCached opens it, or starts a transfer if the copy is bad. The mutex guards only `stop_` and
 * `incoming_`.
 */
#include "engine/content/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/content/asset_bundle.h"
#include "engine/content/caching.h"
#include "engine/content/content_internal.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/prefs/files.h"

namespace engine {

// Shared by the request and the worker's Transfer. curl holds raw pointers to it and to its
// errorBuffer, so it must outlive the easy handle even if the request goes first.
struct WebRequest::Job {
  std::string url;
  bool head = false;
  long timeoutMs = 0, connectTimeoutMs = 0, lowSpeedBytes = 0, lowSpeedSeconds = 0;
  uint64_t maxBytes = 0;
  // A versioned bundle streams into this file (worker only until `finished`), the others
  // into `body`; with an expected hash the bytes are hashed as they arrive.
  std::FILE* file = nullptr;
  std::filesystem::path filePath;
  std::unique_ptr<Hash128Builder> hasher;
  bool writeFailed = false;
  uint64_t written = 0;
  // Atomic because both threads use these during a transfer: the main thread polls the byte counts
  // and sets `cancel` while the worker runs.
  std::atomic<bool> tooLarge{false};
  std::atomic<uint64_t> received{0}, expected{0};
  std::atomic<bool> finished{false}, cancel{false};
  // Written by the worker before `finished` is set, read by the main thread after.
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  long status = 0;
  CURLcode code = CURLE_OK;
  std::string curlError;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // Finish is private to WebRequest; as a nested type Job may call it, and WebClient gets in
  // through here.
  static bool Deliver(WebRequest& request) { return request.Finish(); }
};

namespace {

// curl's global set-up is per process while clients are per world, so the first client does it for
// all.
std::once_flag curlInit;

// The error_code overload does not throw when removal fails, and a file that is already gone is no
// error.
void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove(path, ec);
}
// 64 MiB. An announced 900 MiB under the default 1 GiB limit reserves this much, and the string
// grows further only as bytes arrive.
constexpr uint64_t kMaxReservation = uint64_t{64} << 20;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The size test must come first, since this form of std::equal reads as many characters of b as
  // a has. The casts keep negative chars out of std::tolower, where they are undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The result points into the caller's buffer and is valid only as long as that is. "  42\r\n"
// becomes "42".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// One worker thread per world runs every transfer of that world.
class WebClient {
 public:
  WebClient() : world_(&World::Current()) {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    world_->AddPhaseCallback(FramePhase::AsyncOperations, [this] { Deliver(); });
    // Started in the constructor body, once every member exists: Run uses the mutex and the lists
    // at once, and they are declared after `thread_`.
    thread_ = std::thread([this] { Run(); });
  }
  // The wake-up ends the worker's poll early. The join must precede the multi cleanup, because Run
  // still removes its remaining handles from it on the way out.
  ~WebClient() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
  }

  // The entry in `waiting_` keeps the request alive until it completes, even if the caller drops
  // its own pointer.
  void Start(std::shared_ptr<WebRequest> request, std::shared_ptr<WebRequest::Job> job) {
    waiting_.push_back(std::move(request));
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(job));
    }
    curl_multi_wakeup(multi_);
  }
  void Wake() { curl_multi_wakeup(multi_); }
  void Keep(std::shared_ptr<WebRequest> request) { waiting_.push_back(std::move(request)); }

 private:
  struct Transfer {
    CURL* easy;
    std::shared_ptr<WebRequest::Job> job;
  };

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<WebRequest::Job*>(user);
    const size_t n = size * count;
    // A chunk that would pass the limit is refused whole. With maxBytes 1000 and 900 written, 100
    // more bytes are taken and 200 are not.
    if (job->written + n > job->maxBytes) {
      job->tooLarge.store(true, std::memory_order_relaxed);
      return 0;  // ends the transfer
    }
    if (job->file) {
      if (std::fwrite(data, 1, n, job->file) != n) {
        // Any count other than n makes curl fail the transfer with a general write error; the flag
        // lets Finish name the real cause.
        job->writeFailed = true;
        return 0;
      }
    } else {
      job->body.append(data, n);
    }
    if (job->hasher) job->hasher->Update(std::string_view(data, n));
    job->written += n;
    job->received.store(job->written, std::memory_order_relaxed);
    return n;
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<WebRequest::Job*>(user);
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) job->headers.clear();  // a new answer (after a redirect)
    // Splits at the first colon, so a value keeps its own: "X-Time: 10:30" gives "X-Time" and
    // "10:30". The blank line that ends the headers has none and is skipped.
    if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      job->headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
      // An answer announced larger than the limit is refused before its body. Room for the
      // announced body at once spares copies while it grows; a server that announces more
      // than it sends gets no more than a modest reservation.
      uint64_t length = 0;
      const std::string& value = job->headers.back().second;
      // A HEAD answer's length describes a body that is not sent, so the limit does not apply to
      // it. A value that does not parse is ignored here, and OnBody still enforces the limit.
      if (!job->head && EqualsIgnoreCase(job->headers.back().first, "Content-Length") &&
          std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc()) {
        if (length > job->maxBytes) {
          job->tooLarge.store(true, std::memory_order_relaxed);
          return 0;
        }
        if (!job->file) job->body.reserve(static_cast<size_t>(std::min<uint64_t>(length, kMaxReservation)));
      }
    }
    return size * count;
  }
  // curl calls this regularly during a transfer, and a nonzero return ends it: this is how
  // `cancel` takes effect. The total is 0 while the size is unknown.
  static int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* job = static_cast<WebRequest::Job*>(user);
    job->expected.store(static_cast<uint64_t>(std::max<curl_off_t>(total, 0)), std::memory_order_relaxed);
    (void)now;
    return job->cancel.load(std::memory_order_relaxed) ? 1 : 0;
  }

  void Add(std::shared_ptr<WebRequest::Job> job) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
    // Keeps curl from using signals for time-outs, which is unsuitable with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Narrower than the list above: a caller may ask for a file address, but a server cannot
    // redirect a request to one.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (job->head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (job->timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, job->timeoutMs);
    if (job->connectTimeoutMs > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, job->connectTimeoutMs);
    // curl needs both values for this check; with either at zero it stays off.
    if (job->lowSpeedBytes > 0 && job->lowSpeedSeconds > 0) {
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, job->lowSpeedBytes);
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, job->lowSpeedSeconds);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, job.get());
    // Progress calls are off by default. Without this OnProgress would not run and Abort would
    // have no effect.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, job.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
    curl_multi_add_handle(multi_, easy);
    // curl points at the Job, not at the Transfer, so the vector may move its elements.
    transfers_.push_back({easy, std::move(job)});
  }

  // Each round takes in new jobs, advances all transfers without blocking, collects those that
  // ended, then sleeps until there is something to do.
  void Run() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        for (auto& job : incoming_) Add(std::move(job));
        incoming_.clear();
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const Transfer& t) { return t.easy == msg->easy_handle; });
        if (it == transfers_.end()) continue;
        WebRequest::Job& job = *it->job;
        // Read before the handle is removed below, since removal invalidates `msg`.
        job.code = msg->data.result;
        curl_easy_getinfo(it->easy, CURLINFO_RESPONSE_CODE, &job.status);
        if (job.code != CURLE_OK)
          job.curlError = job.errorBuffer[0] ? job.errorBuffer : curl_easy_strerror(job.code);
        // Must come before `finished` is set: closing flushes the file, and the main thread may
        // open it straight after.
        CloseFile(job, job.code != CURLE_OK);
        curl_multi_remove_handle(multi_, it->easy);
        curl_easy_cleanup(it->easy);
        // Pairs with the acquire load in WebRequest::Finish, which makes the plain fields written
        // above visible there. The worker must not write to the job after this.
        job.finished.store(true, std::memory_order_release);
        transfers_.erase(it);
        world_->Wake();
      }
      // Sleeps at most 100 ms; Start, Wake and the destructor cut it short.
      curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }
    // Transfers cut off by shutdown count as failed, so their part files are removed.
    for (Transfer& t : transfers_) {
      CloseFile(*t.job, true);
      curl_multi_remove_handle(multi_, t.easy);
      curl_easy_cleanup(t.easy);
    }
    transfers_.clear();
  }

  // Main thread: hands finished transfers to their requests.
  void Deliver() {
    if (waiting_.empty()) return;
    std::vector<std::shared_ptr<WebRequest>> now;
    // Finish can add to `waiting_` (OpenCached starts a new transfer), so the loop runs over a
    // list taken out of it.
    now.swap(waiting_);
    for (auto& request : now)
      if (!Finish(*request)) waiting_.push_back(std::move(request));
    // A cached request has no worker to wake the world for it, so while anything waits another
    // wake is requested 50 ms ahead.
    if (!waiting_.empty()) world_->RequestWakeAt(world_->realtimeSinceStartup() + 0.05);
  }
  static bool Finish(WebRequest& request);
  // A failed transfer leaves no part file behind, even when nobody takes its result.
  static void CloseFile(WebRequest::Job& job, bool failed) {
    // Nothing to do for a job that collects into memory, or on a second call.
    if (!job.file) return;
    if (std::fclose(job.file) != 0) job.writeFailed = true;
    job.file = nullptr;
    if (failed) RemoveQuietly(job.filePath);
  }

  World* world_;
  CURLM* multi_;
  std::thread thread_;
  std::mutex mutex_;
  bool stop_ = false;
  std::vector<std::shared_ptr<WebRequest::Job>> incoming_;
  std::vector<Transfer> transfers_;  // worker only
  std::vector<std::shared_ptr<WebRequest>> waiting_;  // main thread only
  friend class engine::WebRequest;
};

WorldLocal<WebClient> client;
WorldLocal<WebRequestLimits> limits;

}  // namespace

bool WebClient::Finish(WebRequest& request) { return WebRequest::Job::Deliver(request); }

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<WebRequest> r(new WebRequest());
  r->url_ = std::move(url);
  r->method_ = "GET";
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  auto r = Get(std::move(url));
  r->method_ = "HEAD";
  return r;
}

std::shared_ptr<WebRequest> WebRequest::GetAssetBundle(std::string url, std::string cacheName, Hash128 version,
                                                       Hash128 expectedHash) {
  auto r = Get(std::move(url));
  r->bundle_download_ = true;
  r->cacheName_ = std::move(cacheName);
  r->version_ = version;
  r->expectedHash_ = expectedHash;
  return r;
}

WebRequestLimits& WebRequestLimits::current() { return limits.Get(); }

WebRequest::~WebRequest() {
  // Finish resets `job_`, so this concerns only results not yet taken.
  if (job_) job_->cancel.store(true, std::memory_order_relaxed);
  // A finished transfer whose result nobody took: its part file goes with it (the worker
  // removes those of failed transfers itself).
  if (job_ && job_->finished.load(std::memory_order_acquire)) RemoveQuietly(temporary_);
}

void WebRequest::Send() {
  if (sent_) return;
  sent_ = true;
  sendFrame_ = Time::frameCount();
  if (bundle_download_ && version_.isValid() && Caching::IsVersionCached(cacheName_, version_)) {
    fromCache_ = true;
    // No Job exists on this path, so Abort does nothing and progress reads 0 until the bundle
    // opens.
    client.Get().Keep(shared_from_this());
    return;
  }
  StartTransfer();
  client.Get().Start(shared_from_this(), job_);
}

// Copies the settings into the Job so that the worker never reads the request; changing `timeout`
// later does not affect a running transfer.
void WebRequest::StartTransfer() {
  const WebRequestLimits& l = WebRequestLimits::current();
  job_ = std::make_shared<Job>();
  job_->url = url_;
  job_->head = method_ == "HEAD";
  // A timeout of 5 becomes 5000 ms; 0 takes the world's 600 s default, 600000 ms.
  job_->timeoutMs = static_cast<long>(timeout > 0 ? timeout : l.timeoutSeconds) * 1000;
  job_->connectTimeoutMs = static_cast<long>(l.connectTimeoutSeconds) * 1000;
  job_->lowSpeedBytes = l.lowSpeedBytesPerSecond;
  job_->lowSpeedSeconds = l.lowSpeedSeconds;
  job_->maxBytes = maxBytes;
  if (bundle_download_ && expectedHash_.isValid()) job_->hasher = std::make_unique<Hash128Builder>();
  if (bundle_download_ && version_.isValid()) {
    temporary_ = Caching::TemporaryPathOf(cacheName_, version_);
    if (!temporary_.empty()) job_->file = std::fopen(temporary_.c_str(), "wb");
    job_->filePath = temporary_;
    // The download goes on in memory. FinishBundle takes the empty `temporary_` to mean: load from
    // `body_` and cache nothing.
    if (!job_->file) {
      Debug::LogWarning("WebRequest: the bundle from " + url_ + " cannot be cached: " + temporary_.generic_string() +
                        " does not open for writing");
      temporary_.clear();
    }
  }
}

void WebRequest::Abort() {
  if (job_ && !isDone()) {
    // Only a request to stop: the result still arrives through Finish, and a transfer that
    // completes first keeps its outcome.
    job_->cancel.store(true, std::memory_order_relaxed);
    client.Get().Wake();
  }
}

void WebRequest::Dispose() {
  Abort();
  body_.clear();
  // clear() alone would keep the capacity allocated.
  body_.shrink_to_fit();
  bundle_.reset();
}

float WebRequest::downloadProgress() const {
  if (isDone()) return 1;
  if (!job_) return 0;
  const uint64_t expected = job_->expected.load(std::memory_order_relaxed);
  const uint64_t received = job_->received.load(std::memory_order_relaxed);
  // 300 of 1200 bytes gives 0.25, an unknown size 0. The two counters are read separately, so the
  // ratio is capped.
  return expected > 0 ? std::min(1.0f, static_cast<float>(received) / static_cast<float>(expected)) : 0.0f;
}

uint64_t WebRequest::downloadedBytes() const {
  // Stays 0 for a bundle opened from the cache.
  if (isDone()) return finalBytes_;
  return job_ ? job_->received.load(std::memory_order_relaxed) : 0;
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  for (auto it = headers_.rbegin(); it != headers_.rend(); ++it)
    if (EqualsIgnoreCase(it->first, name)) return it->second;
  return {};
}

// A cached copy that does not open, or whose bytes miss the expected hash, is damaged: it is
// evicted and the bundle fetched again. True when the request is done.
bool WebRequest::OpenCached() {
  const auto path = Caching::PathOf(cacheName_, version_);
  std::string bytes, why;
  if (ReadFile(path, bytes, &why)) {
    if (expectedHash_.isValid() && Hash128::Compute(bytes) != expectedHash_) {
      why = "its bytes do not match the hash " + expectedHash_.ToString();
    } else if ((bundle_ = AssetBundle::LoadFromMemory(bytes, &why))) {
      // No server answered, so a plain success status is filled in.
      status_ = 200;
      Complete();
      return true;
    }
  }
  Debug::LogWarning("WebRequest: the cached bundle " + path.generic_string() + " is damaged (" + why +
                    "); it is removed and fetched again from " + url_);
  Caching::Evict(cacheName_, version_);
  // Otherwise Finish would come back here instead of reading the new job.
  fromCache_ = false;
  sendFrame_ = Time::frameCount();
  StartTransfer();
  client.Get().Start(shared_from_this(), job_);
  return false;
}

bool WebRequest::Finish() {
  // Sent in frame 10, a request can complete in frame 11 at the earliest.
  if (Time::frameCount() <= sendFrame_) return false;
  if (fromCache_) {
    // Started again from the network: this entry of the waiting list is done, the new one waits.
    OpenCached();
    return true;
  }
  if (!job_->finished.load(std::memory_order_acquire)) return false;
  Job& job = *job_;
  status_ = job.status;
  headers_ = std::move(job.headers);
  body_ = std::move(job.body);
  finalBytes_ = job.written;
  if (job.code != CURLE_OK) {
    networkError_ = true;
    // An abort, the size limit and a failed write all arrive as curl errors, so the flags are
    // tested before curl's own text is used.
    error_ = job.cancel.load()     ? "Request aborted"
             : job.tooLarge.load() ? "the answer from " + url_ + " is larger than " + std::to_string(maxBytes) + " bytes"
             : job.writeFailed     ? "the bundle from " + url_ + " cannot be written to " + temporary_.generic_string()
                                   : job.curlError + " (" + url_ + ")";
    body_.clear();
  } else if (status_ >= 400) {
    // `body_` is kept here, so the caller can read an error page that was received into memory.
    httpError_ = true;
    error_ = "HTTP/1.1 " + std::to_string(status_);
  }
  if (bundle_download_ && !networkError_ && !httpError_) FinishBundle();
  // After an HTTP error the file holds the error page; if the cache took the file over, there is
  // nothing left to remove.
  RemoveQuietly(temporary_);
  temporary_.clear();
  job_.reset();
  // Last, so that whatever runs on completion sees the final state.
  Complete();
  return true;
}

void WebRequest::FinishBundle() {
  Job& job = *job_;
  // Checked before opening, so mismatched bytes are neither loaded nor cached.
  if (job.hasher && job.hasher->Finish() != expectedHash_) {
    networkError_ = true;
    error_ = "the downloaded bundle does not match its hash " + expectedHash_.ToString();
    return;
  }
  std::string why;
  bundle_ = temporary_.empty() ? AssetBundle::LoadFromMemory(body_, &why) : AssetBundle::LoadFromFile(temporary_, &why);
  body_.clear();
  if (!bundle_) {
    networkError_ = true;
    error_ = "the downloaded file is not a bundle: " + why;
    return;
  }
  if (temporary_.empty()) return;
  std::string cacheError;
  // The bundle is already open, so a cache failure only logs and the request still succeeds.
  if (!Caching::Adopt(cacheName_, version_, temporary_, &cacheError))
    Debug::LogWarning("WebRequest: the bundle from " + url_ + " was not cached: " + cacheError);
}

}  // namespace engine
