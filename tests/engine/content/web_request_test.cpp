#include <gtest/gtest.h>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_test_support.h"
#include "engine/content/caching.h"
#include "engine/content/web_request.h"
#include "engine/testing/driver.h"

namespace {

using namespace engine;

using bundletest::StepUntil;

class WebRequestTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;
  std::filesystem::path root = d.dataPath() / "site";
  std::filesystem::path out = bundletest::PackTree(root, {{"a/Doc.json", R"({"x": 1})"}, {"a/Note.txt", "hi"}});
  bundletest::HttpServer server{root / "out"};
};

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
  EXPECT_EQ(head->GetResponseHeader("content-length"), "11");
  EXPECT_TRUE(head->text().empty());
  EXPECT_EQ(missing->responseCode(), 404);
  EXPECT_TRUE(missing->isHttpError());
  EXPECT_FALSE(missing->isNetworkError());
  EXPECT_FALSE(missing->error().empty());
  EXPECT_EQ(server.Count("HEAD /hello.txt"), 1u);
}

TEST_F(WebRequestTest, AServerThatNeverAnswersTimesOut) {
  bundletest::SilentServer silent;
  auto head = WebRequest::Head(silent.base() + "a");
  head->timeout = 1;
  head->Send();
  ASSERT_TRUE(StepUntil(d, [&] { return head->isDone(); }));
  EXPECT_TRUE(head->isNetworkError());
  EXPECT_NE(head->error().find("timed out"), std::string::npos) << head->error();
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
}

TEST_F(WebRequestTest, AnAnswerLargerThanTheLimitEndsTheTransfer) {
  bundletest::WriteTree(root / "out", {{"hello.txt", "hello world"}});
  auto request = WebRequest::Get(server.base() + "hello.txt");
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
  EXPECT_TRUE(server.log().empty());
}

}  // namespace
