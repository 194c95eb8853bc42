/*
 * Runs the bundle pipeline from manifest to unloading against a small test site, with bundle a
 * depending on b and c. A test asks for an operation, lets Wait step the engine until it is done,
 * and then reads its result, its error and the manager's shared state. The manifest has to be
 * loaded before sizes, downloads or dependency loads can work, so the pipeline tests usually start
 * there. NewWorld imitates a restart of the app over the same download cache, while Finialize ends
 * a run inside the same world.
 */
#include <gtest/gtest.h>

#include "content/bundles/bundles_test_support.h"
#include "engine/content/caching.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_registry.h"

namespace {

using namespace AssetBundles;
using bundlestest::Doc;
using bundlestest::PipelineTest;

// Gives the live state and not a copy: tests also write through it to plant sizes, an override or
// an extension that the manager then uses.
AssetBundleManagerState& S() { return AssetBundleManagerBase::state(); }

// Names of the open bundles in the container's own order. The manifest bundle is among them under
// its platform name, so a fully unloaded run still lists Android.
std::vector<std::string> LoadedNames() {
  std::vector<std::string> names;
  for (const auto& [name, bundle] : S().loadedAssetBundles) names.push_back(name);
  return names;
}

TEST_F(PipelineTest, SizesDownloadsAndASecondRunThatFetchesNothing) {
  ASSERT_TRUE(InitializeManifest());
  // The argument is the timeout of a size request in seconds. Sizes come from HEAD requests, so
  // nothing is downloaded at this point.
  auto sizes = AssetBundleManager::GetDownloadSize(5);
  ASSERT_TRUE(Wait(sizes));
  const auto all = S().assetBundleManifest->GetAllAssetBundles();
  ASSERT_EQ(sizes->undownloadedAssetBundles().size(), all.size());
  uint64_t expected = 0;
  for (const std::string& name : all) expected += std::filesystem::file_size(out / name);
  EXPECT_EQ(sizes->totalBytes(), expected);
  // The list follows the order of the manifest, so its first pair has to be the manifest's first
  // bundle with the size of that file on disk.
  EXPECT_EQ(sizes->undownloadedAssetBundles()[0], (std::pair<std::string, uint64_t>{all[0], std::filesystem::file_size(out / all[0])}));
  EXPECT_FLOAT_EQ(sizes->progress(), 1.0f);
  EXPECT_EQ(server->Count("HEAD /Android/a.bundle"), 1u);

  auto download = AssetBundleManager::DownloadAllAssetBundles();
  ASSERT_TRUE(Wait(download));
  EXPECT_FALSE(download->isError()) << download->error();
  EXPECT_EQ(download->maxOverallDownloadProgress(), static_cast<int>(all.size()));
  for (const std::string& name : all) {
    EXPECT_EQ(server->Count("GET /Android/" + name), 1u) << name;
    // The cache key is the last part of the name without extension, together with the manifest's
    // hash. A changed hash therefore counts as not cached, even when the name is the same.
    EXPECT_TRUE(engine::Caching::IsVersionCached(WebRequestCreator::ShortName(AssetBundleManagerBase::StripExtension(name)),
                                                 S().assetBundleManifest->GetAssetBundleHash(name)));
  }
  EXPECT_EQ(LoadedNames(), std::vector<std::string>{"Android"}) << "each bundle is unloaded right after its download";
  EXPECT_EQ(engine::AssetBundle::GetAllLoadedAssetBundles().size(), 1u) << "only the manifest bundle stays open";

  // The second run of the app: a new world over the same cache.
  NewWorld();
  // Without this the requests of the first run would still be in the log, and the exact comparison
  // at the end would fail.
  server->ClearLog();
  ASSERT_TRUE(InitializeManifest());
  auto again = AssetBundleManager::GetDownloadSize(5);
  ASSERT_TRUE(Wait(again));
  EXPECT_TRUE(again->undownloadedAssetBundles().empty());
  EXPECT_EQ(again->totalBytes(), 0u);
  EXPECT_FLOAT_EQ(again->progress(), 1.0f);
  auto none = AssetBundleManager::DownloadAllAssetBundles();
  ASSERT_TRUE(Wait(none));
  // The whole log is compared, so a stray HEAD would fail here as well as a GET. The manifest
  // itself is fetched again in the new run, since it is what tells which cached versions are
  // current.
  EXPECT_EQ(server->log(), (std::vector<std::string>{"GET /Android/Android"})) << "only the raw manifest is fetched";
}

TEST_F(PipelineTest, ABundleOpenedDirectlyServesItsAssetsWithoutAManifest) {
  // As a game server opens its match bundles from a folder, with no manifest to ask.
  std::string why;
  auto bundle = engine::AssetBundle::LoadFromFile(out / "b.bundle", &why);
  ASSERT_TRUE(bundle) << why;
  // Registers the opened bundle under the name b, which is what lets the asset request below find
  // it without asking a manifest for hash or dependencies.
  AssetBundleManager::LoadAssetBundleDirectly("b", bundle);
  auto op = AssetBundleManager::LoadAssetAsync<Doc>("b", "Doc");
  ASSERT_TRUE(Wait(op));
  ASSERT_TRUE(op->asset()) << op->error();
  EXPECT_EQ(op->asset()->value, 2);
  // The log carries the manager's prefix in front of the text, while the error of an operation,
  // compared further down, is the bare constant.
  const std::string refused = std::string("[AssetBundleManager] ") + AssetBundles::kPleaseInitialize;
  EXPECT_FALSE(driver->capture().Contains(engine::LogSeverity::Error, refused));
  // A bundle nobody opened still needs the manifest.
  auto missing = AssetBundleManager::LoadAssetAsync<Doc>("a", "Doc");
  ASSERT_TRUE(Wait(missing));
  EXPECT_EQ(missing->error(), AssetBundles::kPleaseInitialize);
}

TEST_F(PipelineTest, ADocumentWithTwoDependenciesCountsThemOnceAndUnloadsInCascade) {
  ASSERT_TRUE(InitializeManifest());
  auto op = AssetBundleManager::LoadAssetAsync<Doc>("a", "Doc");
  // Asked for while the first request is still under way. Both must share one load of a, so b and
  // c are counted once and not twice, and both operations return the same object.
  auto twice = AssetBundleManager::LoadAssetAsync<Doc>("a", "Doc");
  ASSERT_TRUE(Wait(op));
  ASSERT_TRUE(Wait(twice));
  ASSERT_TRUE(op->asset()) << op->error();
  EXPECT_EQ(op->asset()->label, "from a");
  EXPECT_EQ(twice->asset(), op->asset());
  EXPECT_EQ(AssetBundleManagerBase::GetDependencyCount("b"), 1);
  EXPECT_EQ(AssetBundleManagerBase::GetDependencyCount("c"), 1);
  EXPECT_EQ(S().assetBundleDependencies["a"], (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(AssetBundleManager::LoadAsset<Doc>("b", "Doc")->value, 2);
  EXPECT_EQ(AssetBundleManager::LoadAsset<engine::TextAsset>("c", "Notes")->text, "c notes");

  // The count of b is 1 because a holds it, so a direct request to unload it has no effect while a
  // is open.
  AssetBundleManagerBase::UnloadAssetBundle("b", false);
  EXPECT_TRUE(S().loadedAssetBundles.count("b")) << "a bundle another one depends on stays open";

  // Closing a lowers the counts of b and c from 1 to 0, which closes them too and leaves the
  // manifest bundle alone.
  AssetBundleManagerBase::UnloadAssetBundle("a", true);
  EXPECT_EQ(LoadedNames(), std::vector<std::string>{"Android"});
  EXPECT_EQ(AssetBundleManagerBase::GetDependencyCount("b"), 0);
  EXPECT_EQ(AssetBundleManagerBase::GetDependencyCount("c"), 0);
  EXPECT_FALSE(AssetBundleManager::LoadAsset<Doc>("a", "Doc"));
  EXPECT_TRUE(d().capture().Contains(engine::LogSeverity::Error, "[AssetBundleManager] Asset Bundle a is not loaded yet"));
}

TEST_F(PipelineTest, APinnedVersionForcesOneNewDownload) {
  ASSERT_TRUE(InitializeManifest());
  auto first = AssetBundleManager::DownloadAllAssetBundles();
  ASSERT_TRUE(Wait(first));
  EXPECT_EQ(server->Count("GET /Android/b.bundle"), 1u);

  // Two later runs of the app whose override document pins b to version 2.
  for (int run = 0; run < 2; ++run) {
    // The cache outlives the world. The first pass finds no entry for the pinned hash and
    // downloads b again; the second finds the entry that the first one stored. That makes 1 + 1 =
    // 2 requests for b over three runs, and 1 for a.
    NewWorld();
    ASSERT_TRUE(InitializeManifest());
    auto overrider = std::make_shared<AssetBundleInfoOverrider>();
    PlatformAssetBundleInfoOverride platform;
    AssetBundleInfoOverride pin;
    pin.assetBundleName = "b.bundle";
    pin.overrideHash = true;
    pin.version = "2";
    platform.overrides.push_back(pin);
    overrider->platformAssetBundleInfoOverrides.push_back(platform);
    overrider->OnEnable();
    // Installed after the manifest and before the download, because the download compares the
    // cache with the overridden hash.
    S().assetBundleInfoOverrider = overrider;
    // The pinned hash is computed from the bundle name, an underscore and the version, here
    // b.bundle_2, so a new version text is enough to miss the old cache entry.
    EXPECT_EQ(*AssetBundleManagerBase::GetAssetBundleHash("b.bundle"), engine::Hash128::Compute("b.bundle_2"));
    auto again = AssetBundleManager::DownloadAllAssetBundles();
    ASSERT_TRUE(Wait(again));
    EXPECT_FALSE(again->isError()) << again->error();
  }
  EXPECT_EQ(server->Count("GET /Android/b.bundle"), 2u);
  EXPECT_EQ(server->Count("GET /Android/a.bundle"), 1u);
}

TEST_F(PipelineTest, ThePackagedFolderServesEverythingWithoutAServer) {
  // With the server gone, a step that still went to the network would fail, so every success below
  // has to come from the folder.
  server.reset();
  engine::StreamingAssets::SetPath(out.parent_path().string());
  S().allowLoadFromFile = true;
  // The base address becomes the packaged folder plus the platform name, which is the directory
  // out itself, since the packaged path was set to its parent.
  AssetBundleManagerBase::SetBaseDownloadingURL(Utility::GetStreamingAssetsPath() + "/" + Utility::GetPlatformName());
  auto init = AssetBundleManager::Initialize();
  ASSERT_TRUE(Wait(init));
  ASSERT_TRUE(init->manifest()) << init->error();
  auto sizes = AssetBundleManager::GetDownloadSize(5);
  ASSERT_TRUE(Wait(sizes));
  EXPECT_TRUE(sizes->undownloadedAssetBundles().empty()) << "packaged bundles are never sized";
  EXPECT_EQ(AssetBundleManager::DownloadAssetBundle("a"), nullptr) << "nor downloaded";
  auto op = AssetBundleManager::LoadAssetAsync<Doc>("a", "Doc");
  ASSERT_TRUE(Wait(op));
  ASSERT_TRUE(op->asset()) << op->error();
  EXPECT_EQ(op->asset()->value, 1);
  EXPECT_EQ(AssetBundleManagerBase::GetDependencyCount("b"), 1);

  // Fetched before the size query below, which relies on it: that query reads the byte count from
  // this table and is done when it returns, without a Wait.
  auto info = AssetBundleManager::GetDownloadContentInfo();
  ASSERT_TRUE(Wait(info));
  ASSERT_TRUE(info->downloadContentInfo());
  EXPECT_EQ(info->downloadContentInfo()->contentInfos.at("a.bundle").bytes, std::filesystem::file_size(out / "a.bundle"));
  auto size = AssetBundleManager::GetAssetBundleDownloadSize("b.bundle", 5);
  EXPECT_TRUE(size->isDone()) << "a local address is sized from the content information at once";
  EXPECT_EQ(size->bytes(), std::filesystem::file_size(out / "b.bundle"));
}

TEST_F(PipelineTest, LoadsAskedForBeforeTheManifestFailAtOnce) {
  // All four kinds of load are created with no engine step in between, so the checks in the loop
  // prove that each is already finished when it is handed out.
  const std::vector<std::pair<const char*, std::shared_ptr<ILoadOperation>>> cases = {
      {"bundle", AssetBundleManager::LoadAssetBundle("a")},
      {"typed asset", AssetBundleManager::LoadAssetAsync<Doc>("a", "Doc")},
      {"asset", AssetBundleManager::LoadAssetAsync("a", "Doc", engine::AssetTypeOf<Doc>())},
      {"level", AssetBundleManager::LoadLevelAsync("a", "Arena", false)},
  };
  for (const auto& [what, op] : cases) {
    ASSERT_TRUE(op) << what;
    EXPECT_TRUE(op->isDone()) << what << ": a waiter must not hang";
    EXPECT_TRUE(op->isError()) << what;
    EXPECT_EQ(op->error(), kPleaseInitialize) << what;
  }
  // Failed operations are still cleared from the update list by the manager's own update, which
  // takes one step.
  driver->Step();
  EXPECT_TRUE(S().inProgressOperations.empty()) << "failed operations leave the update list";
  EXPECT_TRUE(S().loadingAssetBudles.empty());
  // The table holds the common base type, so entry 3, the level, is cast back before asking
  // whether it is still done after the step.
  auto level = std::dynamic_pointer_cast<ILoadLevelOperation>(cases[3].second);
  ASSERT_TRUE(level);
  EXPECT_TRUE(level->isDone()) << "a level that never starts stays failed";
}

TEST_F(PipelineTest, TheContentInformationLeavesTheLoadedManifestInPlace) {
  ASSERT_TRUE(InitializeManifest());
  const auto manifest = S().assetBundleManifest;
  auto info = AssetBundleManager::GetDownloadContentInfo();
  // Checked before the Wait as well as after it, as a fetch that cleared the manifest at its start
  // and restored it later would otherwise go unnoticed.
  EXPECT_EQ(S().assetBundleManifest, manifest) << "starting the fetch keeps the manifest";
  ASSERT_TRUE(Wait(info));
  ASSERT_FALSE(info->isError()) << info->error();
  ASSERT_TRUE(info->downloadContentInfo());
  EXPECT_EQ(S().downloadContentInfo, info->downloadContentInfo());
  EXPECT_EQ(S().assetBundleManifest, manifest) << "finishing it keeps the manifest too";
  auto sizes = AssetBundleManager::GetDownloadSize(5);
  ASSERT_TRUE(sizes) << "sizes still see the manifest";
  ASSERT_TRUE(Wait(sizes));
  EXPECT_EQ(sizes->undownloadedAssetBundles().size(), manifest->GetAllAssetBundles().size());
}

TEST_F(PipelineTest, FailuresCarryTheirFixedTexts) {
  // A load returns an operation that has already failed, while the two calls below return null.
  // Each of the three logs the same text once, hence the count of 3.
  auto early = AssetBundleManager::LoadAssetBundle("a");
  EXPECT_EQ(AssetBundleManager::DownloadAllAssetBundles(), nullptr);
  EXPECT_EQ(AssetBundleManager::GetDownloadSize(5), nullptr);
  EXPECT_EQ(d().capture().Count(engine::LogSeverity::Error,
                                "[AssetBundleManager] Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()"),
            3u);
  EXPECT_TRUE(S().loadingAssetBudles.empty()) << "no request before the manifest";

  ASSERT_TRUE(InitializeManifest());
  // Removed after the manifest was read, so c is still a known bundle with a hash and the failure
  // comes from the download itself.
  std::filesystem::remove(site / "out" / "Android" / "c.bundle");
  auto download = AssetBundleManager::DownloadAssetBundle("c");
  ASSERT_TRUE(Wait(download));
  EXPECT_TRUE(download->isError());
  const std::string expected = "Failed downloading bundle c from " + server->base() + "Android/c.bundle: ";
  // Finding the text at position 0 means the error starts with it. What follows the colon is the
  // reason given for the failed transfer and is not fixed.
  EXPECT_EQ(download->error().rfind(expected, 0), 0u) << download->error();
  EXPECT_EQ(S().downloadingErrors["c"], download->error());

  auto level = AssetBundleManager::LoadLevelAsync("a", "Arena", false);
  ASSERT_TRUE(Wait(level));
  EXPECT_TRUE(level->isError());
  // The level was asked from a, yet the error names c: the failure of a dependency is passed up to
  // the operation that needs it.
  EXPECT_EQ(level->error().rfind("Failed loading bundle c: from ", 0), 0u) << "a failed dependency: " << level->error();
}

TEST_F(PipelineTest, DownloadedBytesThatDoNotMatchTheManifestAreRefusedAndNotCached) {
  ASSERT_TRUE(InitializeManifest());
  const auto path = site / "out" / "Android" / "c.bundle";
  std::string bytes = bundletest::ReadAll(path);
  // Flips one bit in the middle byte. The length stays the same, so a size check cannot notice it
  // and the content has to be compared with the manifest.
  bytes[bytes.size() / 2] ^= 0x1;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  auto download = AssetBundleManager::DownloadAssetBundle("c");
  ASSERT_TRUE(Wait(download));
  EXPECT_TRUE(download->isError());
  EXPECT_NE(download->error().find("does not match"), std::string::npos) << download->error();
  EXPECT_FALSE(engine::Caching::IsVersionCached("c", S().assetBundleManifest->GetAssetBundleHash("c.bundle")));
  EXPECT_FALSE(S().loadedAssetBundles.count("c"));
}

TEST_F(PipelineTest, ManifestNamesThatCouldLeaveTheirFolderAreRefused) {
  for (const char* evil : {"../evil", "a/../../evil", "/etc/passwd", "a\\b", "c:x"}) {
    engine::BundleArchive manifest;
    manifest.name = "Android";
    // A backslash has to be doubled inside JSON; a single one before the b would be read as the
    // escape for a backspace, and the name under test would never reach the manager.
    manifest.entries.push_back({"AssetBundleManifest", engine::AssetKind::Manifest,
                                std::string(R"({"bundles": [{"name": ")") + (evil[0] == 'a' && evil[1] == '\\' ? "a\\\\b" : evil) +
                                    R"(", "hash": "0102030405060708090a0b0c0d0e0f10"}]})"});
    std::ofstream(site / "out" / "Android" / "Android", std::ios::binary | std::ios::trunc) << manifest.Write();
    // Ends the previous round first, so that Initialize has to read the manifest just written and
    // a null result belongs to the current name.
    AssetBundleManager::Finialize();
    S().isAssetBundleDownloaded.clear();
    auto init = AssetBundleManager::Initialize();
    ASSERT_TRUE(Wait(init));
    EXPECT_FALSE(init->manifest()) << evil;
    EXPECT_FALSE(S().assetBundleManifest);
  }
  for (const char* evil : {"..", "../x", "a//b"}) {
    EXPECT_EQ(AssetBundleManager::DownloadAssetBundle(evil), nullptr);
  }
}

// The silent-download decision rests on the announced sizes: a GET may not bring more.
TEST_F(PipelineTest, ABundleLargerThanItsAnnouncedSizeIsRefusedAndNotCached) {
  ASSERT_TRUE(InitializeManifest());
  // Plants an announced size of 10 bytes under the full file name. The real bundle is larger, so
  // the transfer must be stopped and nothing stored in the cache.
  S().bytesCaches["a.bundle"] = 10;
  auto download = AssetBundleManager::DownloadAssetBundle("a");
  ASSERT_TRUE(Wait(download));
  EXPECT_TRUE(download->isError());
  EXPECT_NE(download->error().find("is larger than 10 bytes"), std::string::npos) << download->error();
  EXPECT_FALSE(engine::Caching::IsVersionCached("a", S().assetBundleManifest->GetAssetBundleHash("a.bundle")));
  // Sized by the content information instead: the same holds.
  auto info = AssetBundleManager::GetDownloadContentInfo();
  ASSERT_TRUE(Wait(info));
  ASSERT_TRUE(S().downloadContentInfo);
  S().downloadContentInfo->contentInfos["b.bundle"].bytes = 10;
  auto other = AssetBundleManager::DownloadAssetBundle("b");
  ASSERT_TRUE(Wait(other));
  EXPECT_NE(other->error().find("is larger than 10 bytes"), std::string::npos) << other->error();
  // The limit is inclusive: a bundle of exactly the announced size still downloads without an
  // error.
  S().downloadContentInfo->contentInfos["c.bundle"].bytes = std::filesystem::file_size(out / "c.bundle");
  auto exact = AssetBundleManager::DownloadAssetBundle("c");
  ASSERT_TRUE(Wait(exact));
  EXPECT_FALSE(exact->isError()) << exact->error();
}

TEST_F(PipelineTest, AServerThatNeverAnswersCountsAsZeroBytes) {
  bundletest::SilentServer silent;
  ASSERT_TRUE(InitializeManifest());
  // The manifest comes from the working server first; after that the address is switched, so the
  // size request is the one that meets the silence.
  AssetBundleManagerBase::SetBaseDownloadingURL(silent.base() + "Android");
  auto size = AssetBundleManager::GetAssetBundleDownloadSize("a.bundle", 1);
  // A size request that is still waiting reports one half, since there is no partial result to
  // measure.
  EXPECT_FLOAT_EQ(size->progress(), 0.5f);
  ASSERT_TRUE(Wait(size));
  EXPECT_EQ(size->bytes(), 0u);
  // A timeout is not treated as a failure: the operation ends with 0 bytes and no error, and the
  // reason goes to the log as information.
  EXPECT_FALSE(size->isError());
  // libcurl's text names the milliseconds it actually waited, 1000 or a little more.
  EXPECT_EQ(d().capture().Count(engine::LogSeverity::Info, "[AssetBundleManager] Operation timed out after "), 1u);
  auto remembered = AssetBundleManager::GetAssetBundleDownloadSize("a.bundle", 1);
  EXPECT_TRUE(remembered->isDone()) << "the 0 is remembered for the process";
}

TEST_F(PipelineTest, AHeadAnswerWithoutContentLengthGivesZero) {
  ASSERT_TRUE(InitializeManifest());
  server->SetHeadWithoutLength(true);
  auto size = AssetBundleManager::GetAssetBundleDownloadSize("a.bundle", 5);
  ASSERT_TRUE(Wait(size));
  EXPECT_EQ(size->bytes(), 0u);
}

TEST_F(PipelineTest, SceneProgressMapsTheHeldNineTenths) {
  ASSERT_TRUE(InitializeManifest());
  auto level = AssetBundleManager::LoadLevelAsync("scenes", "Arena", false, false);
  // Waits for the progress value and not for the operation, because with activation held back the
  // level cannot become done and a Wait on it would not succeed.
  ASSERT_TRUE(Wait([&] { return level->progress() >= 0.9f; }));
  EXPECT_FLOAT_EQ(level->progress(), 0.9f);
  // Three more frames show that the hold is lasting: the scene's objects must not appear until
  // activation is allowed.
  for (int i = 0; i < 3; ++i) d().Step();
  EXPECT_FALSE(level->isDone());
  EXPECT_FALSE(engine::GameObject::Find("ArenaFloor"));
  level->SetAllowSceneActivation(true);
  ASSERT_TRUE(Wait(level));
  EXPECT_FLOAT_EQ(level->progress(), 1.0f);
  EXPECT_TRUE(engine::GameObject::Find("ArenaFloor"));
}

TEST(FullNameTest, ExtensionsAndDependencyNames) {
  engine::testing::Driver d;
  EXPECT_EQ(AssetBundleManagerBase::GetFullAssetBundleName("props"), "props");
  S().assetBundleExtension = "ext";
  EXPECT_EQ(AssetBundleManagerBase::GetFullAssetBundleName("props"), "props.ext");
  EXPECT_EQ(AssetBundleManagerBase::StripExtension("shared/common.ext"), "shared/common");
  // A dot at the very start is part of the name and not the beginning of an extension; cutting
  // there would leave nothing.
  EXPECT_EQ(AssetBundleManagerBase::StripExtension(".hidden"), ".hidden");
  EXPECT_EQ(WebRequestCreator::ShortName("character/player"), "player");
  EXPECT_EQ(WebRequestCreator::ShortName("props"), "props");
  AssetBundleManagerBase::SetBaseDownloadingURL("http://x/Android");
  // The missing slash at the end is added, so that bundle names can be appended to the address
  // directly.
  EXPECT_EQ(S().baseDownloadingURL, "http://x/Android/");
}

TEST(ManagerComponentTest, ASecondManagerRemovesItself) {
  engine::testing::Driver d;
  auto* first = AssetBundleManager::instance();
  engine::Ref<AssetBundleManager> other(engine::GameObject::Create("Another")->AddComponent<AssetBundleManager>());
  // The surplus component goes away during the frame, after which the Ref reads as empty although
  // the pointer it was made from was valid.
  d.Step();
  EXPECT_EQ(AssetBundleManager::instance(), first);
  EXPECT_FALSE(other);
  AssetBundleManager::LoadAssetBundleDirectly("x", nullptr);
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "[AssetBundleManager] Asset Bundle cannot be null"));
}

TEST(SceneLinkerTest, ABuiltInSceneLoadsWithoutTheManager) {
  engine::testing::Driver d;
  engine::SceneRegistry::Register("Menu", [] { engine::GameObject::Create("MenuRoot"); });
  const SceneLinker linker = SceneLinker::FromScenePath("Menu");
  EXPECT_FALSE(linker.IsNull());
  EXPECT_TRUE(SceneLinker{}.IsNull());
  auto op = linker.LoadSceneAsync(false, false);
  // The operation runs without the manager's update list, so it has to make progress by engine
  // steps alone, as the checks below show.
  EXPECT_TRUE(AssetBundleManagerBase::state().inProgressOperations.empty()) << "not registered with the manager";
  d.Steps(3);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_TRUE(op->keepWaiting());
  op->SetAllowSceneActivation(true);
  d.Steps(2);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->isError());
  EXPECT_TRUE(op->assetBundleName().empty());
  EXPECT_TRUE(engine::GameObject::Find("MenuRoot"));
}

TEST_F(PipelineTest, FinializeUnloadsEveryBundleAndDropsTheManifest) {
  ASSERT_TRUE(InitializeManifest());
  auto op = AssetBundleManager::LoadAssetBundle("a");
  ASSERT_TRUE(Wait(op));
  // At least four are open: the manifest bundle, a, and its dependencies b and c.
  EXPECT_GE(engine::AssetBundle::GetAllLoadedAssetBundles().size(), 4u);
  AssetBundleManager::Finialize();
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_FALSE(S().assetBundleManifest);
  EXPECT_EQ(AssetBundleManager::DownloadAssetBundle("a"), nullptr);
}

// The restart after an outage asks for the same bundles again; what failed then must not
// answer for them now.
TEST_F(PipelineTest, FinializeForgetsTheErrorsAndCountsOfTheRunSoThatARestartSucceeds) {
  ASSERT_TRUE(InitializeManifest());
  const auto c = site / "out" / "Android" / "c.bundle";
  std::filesystem::rename(c, site / "c.aside");
  auto load = AssetBundleManager::LoadAssetBundle("a");
  // Waits for the state and not for the load operation: c must have failed and no bundle may still
  // be loading, so that b has been counted when the run is ended.
  ASSERT_TRUE(Wait([&] { return S().loadingErrors.count("c") && S().loadingAssetBudles.empty(); }));
  auto download = AssetBundleManager::DownloadAssetBundle("c");
  ASSERT_TRUE(Wait(download));
  ASSERT_TRUE(download->isError());
  // The failed load leaves b counted once. If Finialize kept that count, the reload at the end
  // would bring it to 2.
  EXPECT_EQ(AssetBundleManagerBase::GetDependencyCount("b"), 1);

  AssetBundleManager::Finialize();
  EXPECT_TRUE(S().downloadingErrors.empty());
  EXPECT_TRUE(S().loadingErrors.empty());
  EXPECT_TRUE(S().dependencyCount.empty());
  EXPECT_TRUE(S().assetBundleDependencies.empty());
  EXPECT_TRUE(S().isAssetBundleDownloaded.empty());
  EXPECT_TRUE(S().inProgressOperations.empty());

  // The bundle is put back before the restart, so an error seen from here on could only be left
  // over from the first run.
  std::filesystem::rename(site / "c.aside", c);
  ASSERT_TRUE(InitializeManifest());
  auto again = AssetBundleManager::DownloadAssetBundle("c");
  ASSERT_TRUE(Wait(again));
  EXPECT_FALSE(again->isError()) << again->error();
  auto reload = AssetBundleManager::LoadAssetBundle("a");
  ASSERT_TRUE(Wait(reload));
  EXPECT_FALSE(reload->isError()) << reload->error();
  EXPECT_EQ(AssetBundleManagerBase::GetDependencyCount("b"), 1) << "counted once, not once per run";
}

}  // namespace
