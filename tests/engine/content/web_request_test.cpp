/*
 * Runs web requests against small servers started by the tests and checks status, errors, size and
 * time limits, and the bundle cache. The fixture packs a tiny bundle and serves the output folder.
 * A test makes a request, sets its limits, sends it, and steps the driver's frames until the
 * request is done; only then does it read the result. Requests that give a version also leave
 * files under the cache path, so those tests check both the server's log and the cached files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/content/caching.h"
#include "engine/content/web_request.h"
#include "engine/testing/driver.h"

namespace {

using namespace engine;

using bundletest::StepUntil;

// The order of the members matters, because they are initialised from top to bottom: root asks the
// driver for its data path, out packs under root, and the server serves root / "out". They are
// destroyed in reverse, so the server goes before the driver.
class WebRequestTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
  std::filesystem::path root = d.dataPath() / "site";
  // Folder "a" becomes bundle "a". The returned folder is the one the server offers as Android/,
  // so out / "a" and the address Android/a are the same file.
  std::filesystem::path out = bundletest::PackTree(root, {{"a/Doc.json", R"({"x": 1})"}, {"a/Note.txt", "hi"}});
  bundletest::HttpServer server{root / "out"};
};

// Three requests are under way at once: a plain GET, a HEAD for the same file and a GET for a file
// that isn't there.
TEST_F(WebRequestTest, GetAndHeadReportStatusTextAndHeaders) {
  bundletest::WriteTree(root / "out", {{"hello.txt", "hello world"}});
  auto get = WebRequest::Get(server.base() + "hello.txt");
  auto head = WebRequest::Head(server.base() + "hello.txt");
  auto missing = WebRequest::Get(server.base() + "nothing.txt");
  get->Send();
  head->Send();
  missing->Send();
  EXPECT_FALSE(get->isDone()) << "never in the frame it was sent";
  ASSERT_TRUE(StepUntil(d, [&] { return get->isDone() && head->isDone() && missing->isDone(); }));
  EXPECT_EQ(get->responseCode(), 200);
  EXPECT_EQ(get->text(), "hello world");
  EXPECT_EQ(get->downloadedBytes(), 11u);
  EXPECT_FALSE(get->isNetworkError() || get->isHttpError());
  // "hello world" is 11 bytes. HEAD reports that length in its header but brings no body, so its
  // text stays empty.
  EXPECT_EQ(head->GetResponseHeader("content-length"), "11");
  EXPECT_TRUE(head->text().empty());
  EXPECT_EQ(missing->responseCode(), 404);
  // A 404 is a complete answer, so it counts as an HTTP error and not as a network error, but it
  // still sets an error text.
  EXPECT_TRUE(missing->isHttpError());
  EXPECT_FALSE(missing->isNetworkError());
  EXPECT_FALSE(missing->error().empty());
  // The log holds the method with the path, which proves that a real HEAD was sent and not a GET
  // with its body dropped.
  EXPECT_EQ(server.Count("HEAD /hello.txt"), 1u);
}

TEST_F(WebRequestTest, AServerThatNeverAnswersTimesOut) {
  bundletest::SilentServer silent;
  auto head = WebRequest::Head(silent.base() + "a");
  // The limit is set on this one request, before Send; the test below uses the shared limits
  // instead.
  head->timeout = 1;
  head->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return head->isDone(); }));
  EXPECT_TRUE(head->isNetworkError());
  EXPECT_NE(head->error().find("timed out"), std::string::npos) << head->error();
}

// No server can hold a transfer for ever: not one that accepts and stays silent, nor one
// that drips a byte a second, nor one that sends for ever faster than the low-speed limit.
TEST_F(WebRequestTest, HostileServersFailWithinTheLimitsAndTheErrorNamesTheAddress) {
  // current() gives a reference to shared settings, so they are changed before the requests are
  // made.
  auto& limits = WebRequestLimits::current();
  limits.timeoutSeconds = 3;
  // One byte a second is far below 1024, so the dripping server breaks this limit. The endless one
  // stays above it, which leaves the three-second timeout to stop it.
  limits.lowSpeedBytesPerSecond = 1024;
  limits.lowSpeedSeconds = 1;
  bundletest::SilentServer silent;
  bundletest::HostileServer drip(bundletest::HostileServer::Mode::Drip);
  bundletest::HostileServer endless(bundletest::HostileServer::Mode::Endless);
  std::vector<std::shared_ptr<WebRequest>> requests = {
      WebRequest::Get(silent.base() + "list.json"), WebRequest::Head(silent.base() + "a"),
      WebRequest::Get(drip.base() + "list.json"), WebRequest::GetAssetBundle(endless.base() + "Android/a")};
  // The cast comes before the shift because 16 << 30 is 2 to the power 34, which doesn't fit in a
  // 32-bit int.
  requests.back()->maxBytes = uint64_t{16} << 30;  // the announced 5 GiB pass: only time ends it
  for (auto& r : requests) r->Send();
  ASSERT_TRUE(StepUntil(d, [&] {
    return std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->isDone(); });
  }));
  for (auto& r : requests) {
    EXPECT_TRUE(r->isNetworkError()) << r->url();
    EXPECT_NE(r->error().find(r->url()), std::string::npos) << r->error();
  }
}

TEST_F(WebRequestTest, AnAnswerAnnouncedLargerThanTheLimitIsRefusedBeforeItsBody) {
  bundletest::HostileServer drip(bundletest::HostileServer::Mode::Drip);
  // Giving a name and a version sends the download through the cache folder, which is why that
  // folder is checked at the end.
  auto request = WebRequest::GetAssetBundle(drip.base() + "Android/a", "a", Hash128::Compute("v"));
  request->maxBytes = 1 << 20;
  request->Send();
  // A byte a second: only the announced length can end this at once.
  ASSERT_TRUE(StepUntil(d, [&] { return request->isDone(); }));
  // A byte or two may arrive before the refusal takes hold. At one byte a second, fewer than three
  // also shows that it came quickly.
  EXPECT_LT(request->downloadedBytes(), 3u);
  EXPECT_NE(request->error().find("larger than 1048576 bytes"), std::string::npos) << request->error();
  std::error_code ec;
  // With an error code is_empty returns false for a missing folder instead of throwing, so the
  // folder must exist and hold nothing.
  EXPECT_TRUE(std::filesystem::is_empty(Caching::cachePath() / "a", ec)) << "no part file stays behind";
}

TEST_F(WebRequestTest, ADamagedCachedCopyIsRemovedAndFetchedAgain) {
  // The hash of the packed bytes serves twice below: as the version, which is the key in the
  // cache, and as the hash the downloaded bytes must match.
  const Hash128 hash = Hash128::Compute(bundletest::ReadAll(out / "a"));
  auto first = WebRequest::GetAssetBundle(server.base() + "Android/a", "a", hash, hash);
  first->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return first->isDone(); }));
  ASSERT_TRUE(first->assetBundle()) << first->error();
  // The bundle is unloaded before its cached file is overwritten and requested again.
  first->assetBundle()->Unload(true);
  const std::string good = bundletest::ReadAll(Caching::PathOf("a", hash));
  // The two kinds of damage need different checks: a flipped bit leaves the length as it was,
  // while truncation halves it.
  for (const std::string damage : {"flip", "truncate"}) {
    SCOPED_TRACE(damage);
    std::string bytes = good;
    if (damage == "flip") bytes[bytes.size() / 2] ^= 0x40;
    else bytes.resize(bytes.size() / 2);
    // The stream is a temporary, so it is closed and its bytes written out at the end of this
    // statement, before the next request can read the file.
    std::ofstream(Caching::PathOf("a", hash), std::ios::binary | std::ios::trunc) << bytes;
    // The log keeps growing over both rounds, so each round compares with its own starting count.
    const size_t before = server.Count("GET /Android/a");
    auto again = WebRequest::GetAssetBundle(server.base() + "Android/a", "a", hash, hash);
    again->Send();
    ASSERT_TRUE(StepUntil(d, [&] { return again->isDone(); }));
    ASSERT_TRUE(again->assetBundle()) << again->error();
    EXPECT_EQ(again->assetBundle()->LoadAsset<TextAsset>("Note")->text, "hi");
    again->assetBundle()->Unload(true);
    EXPECT_EQ(server.Count("GET /Android/a"), before + 1);
    EXPECT_EQ(bundletest::ReadAll(Caching::PathOf("a", hash)), good) << "the cache holds the good copy again";
  }
}

TEST_F(WebRequestTest, ABundleDownloadWithAVersionIsCachedAndNeverFetchedAgain) {
  const Hash128 hash = Hash128::Compute(bundletest::ReadAll(out / "a"));
  auto first = WebRequest::GetAssetBundle(server.base() + "Android/a", "a", hash, hash);
  first->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return first->isDone(); }));
  ASSERT_TRUE(first->assetBundle()) << first->error();
  EXPECT_FALSE(first->fromCache());
  EXPECT_TRUE(Caching::IsVersionCached("a", hash));
  first->assetBundle()->Unload(true);

  // The same name, version and hash again: the count of GETs stays at 1 because this answer comes
  // from the cache.
  auto second = WebRequest::GetAssetBundle(server.base() + "Android/a", "a", hash, hash);
  second->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return second->isDone(); }));
  ASSERT_TRUE(second->assetBundle());
  EXPECT_TRUE(second->fromCache());
  EXPECT_EQ(second->assetBundle()->LoadAsset<TextAsset>("Note")->text, "hi");
  EXPECT_EQ(server.Count("GET /Android/a"), 1u);

  auto uncached = WebRequest::GetAssetBundle(server.base() + "Android/a");
  uncached->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return uncached->isDone(); }));
  EXPECT_TRUE(uncached->assetBundle());
  EXPECT_EQ(server.Count("GET /Android/a"), 2u) << "without a version nothing is cached";
}

// The two requests fail for different reasons. The first gets a real bundle whose bytes don't have
// the expected hash; the second gives no hash to check, so its bytes are refused for not being a
// bundle.
TEST_F(WebRequestTest, BytesThatDoNotMatchTheHashOrAreNoBundleAreRefusedAndNotCached) {
  const Hash128 wrong = Hash128::Compute("something else");
  auto mismatch = WebRequest::GetAssetBundle(server.base() + "Android/a", "a", wrong, wrong);
  bundletest::WriteTree(root / "out", {{"Android/junk", "this is not a bundle"}});
  const Hash128 junkVersion = Hash128::Compute("v1");
  auto junk = WebRequest::GetAssetBundle(server.base() + "Android/junk", "junk", junkVersion);
  mismatch->Send();
  junk->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return mismatch->isDone() && junk->isDone(); }));
  EXPECT_FALSE(mismatch->assetBundle());
  EXPECT_NE(mismatch->error().find("does not match"), std::string::npos);
  EXPECT_FALSE(Caching::IsVersionCached("a", wrong));
  EXPECT_FALSE(junk->assetBundle());
  EXPECT_TRUE(junk->isNetworkError());
  EXPECT_FALSE(Caching::IsVersionCached("junk", junkVersion));
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(Caching::cachePath() / "a", ec)) << "no part file stays behind";
  EXPECT_TRUE(std::filesystem::is_empty(Caching::cachePath() / "junk", ec));
}

TEST_F(WebRequestTest, AnAnswerLargerThanTheLimitEndsTheTransfer) {
  bundletest::WriteTree(root / "out", {{"hello.txt", "hello world"}});
  auto request = WebRequest::Get(server.base() + "hello.txt");
  // Eleven bytes against a limit of five. The request fails as a whole: no shortened text is
  // handed out.
  request->maxBytes = 5;
  request->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return request->isDone(); }));
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_NE(request->error().find("larger than 5 bytes"), std::string::npos) << request->error();
  EXPECT_TRUE(request->text().empty());
}

TEST_F(WebRequestTest, FileAddressesAreReadWithoutAServer) {
  auto request = WebRequest::GetAssetBundle("file://" + (out / "a").string());
  request->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return request->isDone(); }));
  ASSERT_TRUE(request->assetBundle()) << request->error();
  // The empty log proves that the file was read from disk and not fetched over HTTP.
  EXPECT_TRUE(server.log().empty());
}

}  // namespace
