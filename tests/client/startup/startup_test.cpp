// The client's start-up over a real loopback HTTP server serving the packed game data.

#include "client/startup/startup_test_support.h"

#include "character/player/map_marker.h"
#include "client/startup/startup_scenes.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "content/localization/localization_table.h"
#include "content/settings/content_set.h"
#include "content/settings/settings_documents.h"
#include "client/session/korvane_game_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/web_request.h"
#include "engine/input/input.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/video_player.h"
#include "engine/scene/scene_manager.h"
#include "ui/market/market_database.h"

namespace startuptest {
namespace {

using Korvane::UI::ConfirmOrTerminateDialog;
using Korvane::UI::ErrorDialog;
using Korvane::UI::NoticeDialog;

TEST_F(StartupTest, ReachesTheMainMenuWithTheContentInstalled) {
  Publish();
  NewWorld();
  ASSERT_TRUE(RunToMainMenu()) << status();
  ExpectStatusesInOrder({"Preparing For Update", "Updating Manifest", "Checking Game Version", "Checking For Updates",
                         "Initializing", "Loading", "Retrieving Server List"});
  EXPECT_TRUE(Logged("Base Downloading URL Path: " + root()));
  // The phases' texts are logged once each, the counting ones not at every change.
  EXPECT_TRUE(Logged("Initialization status: Updating Manifest"));
  EXPECT_TRUE(Logged("Initialization status: Retrieving Server List"));
  EXPECT_TRUE(Logged("App Version Check Passed"));
  EXPECT_TRUE(Logged("Main Menu UI => MainMenuUI"));
  EXPECT_NE(engine::GameObject::Find("MainMenuUI"), nullptr);
  EXPECT_EQ(engine::PlayerPrefs::GetString("CompleteInitialization"), "T");
  EXPECT_TRUE(Korvane::Initialization::initialized());
  EXPECT_EQ(init()->processHandler().status(), "Finished");
  EXPECT_FLOAT_EQ(init()->progressSlider.Get()->value(), 1.0f);
  // The table's documents became the world's content, the language source included.
  ASSERT_NE(Korvane::ItemDatabase::instance(), nullptr);
  ASSERT_NE(Korvane::KorvaneGameSettings::instance(), nullptr);
  EXPECT_EQ(Korvane::KorvaneGameSettings::instance()->gameVersion, "1.0.0");
  EXPECT_EQ(Korvane::LocalizationTable::instance().GetTranslation("Ammo_9mm"), "9 mm rounds");
  // The market's catalogue is a row of the table too.
  ASSERT_NE(Korvane::MarketDatabase::instance(), nullptr);
  // So are the minimap's marker templates and layer table.
  ASSERT_NE(Korvane::MapMarkerPrefabDatabase::loaded(), nullptr);
  EXPECT_EQ(Korvane::MapMarkerPrefabDatabase::loaded()->prefabs.size(), 3u);
  EXPECT_EQ(Korvane::MapMarkerLayerMask::NameToLayer("Enemy"), 2);
  EXPECT_FALSE(Korvane::MarketDatabase::instance()->marketItemDictionary.empty());
  // The application's video clips from the resources' document, found by their paths.
  const auto clip = engine::BuiltInVideoClips::Load("Cutscenes/MetroIntro");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->length, 24);
  ASSERT_EQ(Korvane::Initialization::masterServerList().masterServerInfos.size(), 1u);
  EXPECT_EQ(Korvane::Initialization::masterServerList().masterServerInfos[0].serverNameKey, "Asia");
  EXPECT_EQ(&Korvane::Initialization::masterServerList(), &Korvane::KorvaneGameManager::state().masterServerList)
      << "the session keeps the list it signs in with";
  EXPECT_FALSE(Shown(ErrorDialog::instance()));
  EXPECT_FALSE(Shown(ConfirmOrTerminateDialog::instance()));
}

// The download closes each bundle it fetched; the scenes and the bundles their objects name
// are opened again by the table, so that the hub's connecting scene and every match and
// stage scene still load once the start-up is done.
TEST_F(StartupTest, TheHubsConnectingSceneAndEveryMatchSceneLoadAfterTheStartUp) {
  Publish();
  NewWorld();
  ASSERT_TRUE(RunToMainMenu()) << status();
  for (const char* scene : {"SafeZoneConnectingScene", "SafeZone", "TestMatch", "PvpTestMatch", "DungeonTest",
                            "DungeonRaid", "ZombieRaid", "ZombieHorde", "GiantBossDungeon", "Tutorial"}) {
    SCOPED_TRACE(scene);
    engine::SceneManager::LoadScene(scene, engine::LoadSceneMode::Additive);
    driver->Step();
    EXPECT_TRUE(engine::SceneManager::GetSceneByName(scene).isLoaded());
    std::vector<engine::GameObject*> roots;
    engine::SceneManager::GetSceneByName(scene).GetRootGameObjects(roots);
    EXPECT_FALSE(roots.empty()) << "the scene's objects are built from its bundle";
    EXPECT_FALSE(LoggedStarting("LoadScene: the bundle that holds the scene"));
  }
  for (const char* bundle : {"scenes", "match", "safezone", "character/animators", "character/weapons",
                             "monsters/animators", "monsters/zombies", "monsters/bosses"})
  {
    std::string error;
    EXPECT_NE(AssetBundles::AssetBundleManager::GetLoadedAssetBundle(bundle, error), nullptr) << bundle << ": " << error;
  }
}

TEST_F(StartupTest, ASecondRunFindsEveryBundleCachedAndShowsNoNotice) {
  Publish();
  NewWorld();
  ASSERT_TRUE(RunToMainMenu()) << status();
  EXPECT_GT(Gets("GET /Android/"), 10u);
  server->ClearLog();
  NewWorld();
  ASSERT_TRUE(RunToMainMenu()) << status();
  // Only the manifest and the content information are fetched again; nothing is sized or
  // downloaded.
  EXPECT_EQ(Gets("GET /Android/"), 2u);
  EXPECT_EQ(Gets("HEAD "), 0u);
  EXPECT_FALSE(Shown(NoticeDialog::instance()));
  // Nothing to download: the download phase still runs, with the counting text.
  const auto bundles = AssetBundles::AssetBundleManagerBase::state().assetBundleManifest->GetAllAssetBundles().size();
  const std::string all = std::to_string(bundles);
  ExpectStatusesInOrder({"Checking For Updates", "Downloading " + all + "/" + all + " (0 MB)", "Loading"});
  // The milestone was recorded by the first run only.
  EXPECT_FALSE(LoggedStarting("[Analytics]"));
}

TEST_F(StartupTest, LoadingTheStartUpSceneAgainOnlyRefetchesTheListAndRecreatesTheMenu) {
  Publish();
  NewWorld();
  ASSERT_TRUE(RunToMainMenu()) << status();
  server->ClearLog();
  const size_t checks = engine::HeadlessDevice::current().calls.size();
  finalized = 0;
  engine::SceneManager::LoadScene("MainMenu");
  ASSERT_TRUE(RunToMainMenu()) << status();
  EXPECT_EQ(server->log(), std::vector<std::string>{"GET /android/MasterServerList.json"});
  EXPECT_EQ(engine::HeadlessDevice::current().calls.size(), checks) << "no permission check";
  EXPECT_NE(engine::GameObject::Find("MainMenuUI"), nullptr);
}

TEST_F(StartupTest, PackagedBundlesNeedNeitherTheOptionsNorTheBasePath) {
  Publish();
  NewWorld();
  Korvane::InitializationOptions::SetBuiltIn(nullptr);
  engine::StreamingAssets::SetPath((site / "out").string());
  Korvane::StartupSceneOptions::current().loadFromStreamingAsset = true;  // read when the scene builds
  ASSERT_TRUE(RunToMainMenu()) << status();
  EXPECT_EQ(server->log(), std::vector<std::string>{"GET /android/MasterServerList.json"});
  EXPECT_FALSE(LoggedStarting("Base Downloading URL Path"));
}

// ---- the failure injection table

TEST_F(StartupTest, AMissingManifestShowsTheConnectionDialogWhoseAnswerRestartsWithoutBundles) {
  files.erase("settings/general/AssetBundleInfoOverrider.json");
  Publish();
  fs::remove(site / "out/Android/Android");
  NewWorld();
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  EXPECT_EQ(status(), "Please check your internet connection");
  EXPECT_EQ(DialogText("ErrorDialog"), "Please check your internet connection");
  auto* first = init();
  ASSERT_TRUE(ErrorDialog::instance()->confirmButton.Get()->Click());
  // The answer unloads every bundle and loads the start-up scene anew, which starts over.
  ASSERT_TRUE(Run([&] { return init() && init() != first; }));
  EXPECT_TRUE(AssetBundles::AssetBundleManagerBase::state().loadedAssetBundles.empty());
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "MainMenu");
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); }));
  EXPECT_FALSE(Korvane::Initialization::initialized());
}

// The start-up's dialogs are the built-in dialogs' template: the connection dialog holds the
// screen blocker up, and the back key answers it as its close button would, restarting.
TEST_F(StartupTest, TheConnectionDialogHoldsTheBlockerAndTheBackKeyRestarts) {
  Publish();
  fs::remove(site / "out/Android/Android");
  NewWorld();
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("Dialogs/ScreenBlocker/Blocker").active);
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Dialogs/ErrorDialog/Content").active);
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Dialogs/ScreenBlocker/Blocker").active);
  auto* first = init();
  driver->input().PressBack();
  ASSERT_TRUE(Run([&] { return init() && init() != first; }));
  driver->input().ReleaseBack();
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("Dialogs/ScreenBlocker/Blocker").active);
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); }));
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Dialogs/ScreenBlocker/Blocker").active);
}

// An outage while starting up: the dialog's restart must succeed once the server answers.
TEST_F(StartupTest, TheConnectionDialogsRestartSucceedsOnceTheMissingFileIsBack) {
  for (const std::string file : {"Android/Android", "Android/itemdatabase"}) {
    SCOPED_TRACE(file);
    fs::remove_all(site / "user");
    Publish();
    fs::rename(site / "out" / file, site / "aside");
    NewWorld();
    ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
    fs::rename(site / "aside", site / "out" / file);
    ASSERT_TRUE(ErrorDialog::instance()->confirmButton.Get()->Click());
    ASSERT_TRUE(RunToMainMenu()) << status();
    EXPECT_NE(Korvane::ItemDatabase::instance(), nullptr);
  }
}

// A bundle server that accepts and never answers: the start-up stops with the dialog and
// says which address failed, instead of waiting for ever.
TEST_F(StartupTest, ASilentBundleServerStopsTheStartUpWithTheAddressLogged) {
  bundletest::SilentServer silent;
  Publish();
  const std::string silentRoot = silent.base().substr(0, silent.base().size() - 1);
  bundletest::WriteTree(site / "out", {{"options/Android", silentRoot + "\n"}});
  NewWorld();
  engine::WebRequestLimits::current().timeoutSeconds = 1;
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  EXPECT_EQ(finalized, 0);
  bool named = false;
  for (const auto& l : driver->logs()) named |= l.text.find(silentRoot + "/Android/Android") != std::string::npos;
  EXPECT_TRUE(named) << "the log names the address that failed";
}

// The downloads that are plain texts, the base-path file and the master-server list: one
// that never answers or answers with a status stops the start-up with the dialog, and the log
// names the address that failed.
TEST_F(StartupTest, AFailedTextDownloadStopsTheStartUpWithItsAddressLogged) {
  bundletest::SilentServer silent;
  struct Case {
    const char* what;
    bool silentServer;  // else a missing file (404)
    bool list;          // else the base-path file
  };
  const std::string settings = files.at("settings/networking/KorvaneGameSettings.json");
  for (const Case c : {Case{"silent options", true, false}, Case{"missing options", false, false},
                       Case{"silent list", true, true}, Case{"missing list", false, true}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(site / "user");
    files["settings/networking/KorvaneGameSettings.json"] = settings;
    optionsContainer.clear();
    std::string address;
    if (c.list) {
      address = c.silentServer ? silent.base() + "android/MasterServerList.json" : server->base() + "android/Missing.json";
      auto json = nlohmann::json::parse(settings);
      json["masterServerAddress"]["defaultUrl"] = address;
      for (auto& url : json["masterServerAddress"]["platformSpecificUrls"]) url["url"] = address;
      files["settings/networking/KorvaneGameSettings.json"] = json.dump(2);
    } else {
      optionsContainer = c.silentServer ? silent.base() + "options" : server->base() + "missing";
      address = optionsContainer + "/Android";
    }
    Publish();
    NewWorld();
    engine::WebRequestLimits::current().timeoutSeconds = 1;
    ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
    EXPECT_EQ(status(), "Please check your internet connection");
    EXPECT_EQ(finalized, 0);
    bool named = false;
    for (const auto& l : driver->logs())
      named |= l.severity == engine::LogSeverity::Error && l.text.find(address) != std::string::npos;
    EXPECT_TRUE(named) << "the log names " << address;
  }
}

TEST_F(StartupTest, AppVersionsOutsideTheBoundsStopTheStartUpAndTheBoundsPass) {
  files["setting/appbuildversioncheck/AppBuildVersion.json"] = R"({"minCompatibleVersion": 1.5, "maxCompatibleVersion": 2.0})";
  Publish();
  struct Case {
    std::string version;
    bool passes;
  };
  for (const Case& c : {Case{"1.5", true}, Case{"2.0", true}, Case{"1.49", false}, Case{"2.01", false},
                        Case{"1.0.0", true}}) {
    SCOPED_TRACE(c.version);
    version = c.version;
    NewWorld();
    if (c.passes) {
      ASSERT_TRUE(RunToMainMenu()) << status();
      // A version that is no number skips the check.
      EXPECT_EQ(Logged("Unable To Parse Current App Build Version"), c.version == "1.0.0");
      EXPECT_EQ(Logged("App Version Check Passed"), c.version != "1.0.0");
      continue;
    }
    ASSERT_TRUE(Run([&] { return status() == "A newer version of the game is required. Please update the app."; }));
    Idle();
    EXPECT_EQ(status(), "A newer version of the game is required. Please update the app.");
    EXPECT_FALSE(Shown(ErrorDialog::instance()));
    EXPECT_EQ(finalized, 0);
    EXPECT_FALSE(Logged("App Version Check Passed"));
  }
}

TEST_F(StartupTest, UpToOneMebibyteDownloadsSilentlyAndMoreShowsTheNotice) {
  Publish();
  struct Case {
    uint64_t bytes;
    bool notice;
  };
  for (const Case& c : {Case{1048576, false}, Case{1048577, true}, Case{1500000, true}}) {
    SCOPED_TRACE(c.bytes);
    fs::remove_all(site / "user");
    NewWorld();
    // The manifest's bundles are sized from the header cache: one carries every byte.
    ASSERT_TRUE(Run([&] { return AssetBundles::AssetBundleManagerBase::state().assetBundleManifest != nullptr; }));
    auto bundles = AssetBundles::AssetBundleManagerBase::state().assetBundleManifest->GetAllAssetBundles();
    auto& sizes = AssetBundles::AssetBundleManagerBase::state().bytesCaches;
    for (const auto& b : bundles) sizes[b] = 0;
    sizes[bundles.front()] = c.bytes;
    if (!c.notice) {
      ASSERT_TRUE(RunToMainMenu()) << status();
      EXPECT_FALSE(Shown(NoticeDialog::instance()));
      ExpectStatusesInOrder({"Checking For Updates", "Initializing", "Loading"});
      continue;
    }
    ASSERT_TRUE(Run([&] { return Shown(NoticeDialog::instance()); })) << status();
    const std::string size = c.bytes == 1500000 ? "1.43" : "1";
    // The version bundle and the overrides' bundle are on the device by then.
    EXPECT_EQ(DialogText("NoticeDialog"),
              std::to_string(bundles.size() - 2) + " updates to download (" + size + " MB).");
    Idle(5);
    EXPECT_EQ(finalized, 0) << "the download waits for the answer";
    // Closing starts the download just as confirming does.
    ASSERT_TRUE(NoticeDialog::instance()->closeButton.Get()->Click());
    ASSERT_TRUE(RunToMainMenu()) << status();
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(),
                            [](const std::string& s) { return s.rfind("Downloading ", 0) == 0; }));
  }
}

TEST_F(StartupTest, AFailingLoadProcessShowsItsTextAndStopsTheTable) {
  files.erase("itemdatabase/ItemDatabase.json");
  Publish();
  NewWorld();
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  Idle(1);
  EXPECT_EQ(status(), "Failed To Load Databases");
  auto& table = init()->processHandler();
  EXPECT_TRUE(table.isError());
  EXPECT_EQ(table.error(), "Failed To Load Databases");
  // Rows 1 to 15 of this build's table ran; the item database is the sixteenth.
  EXPECT_EQ(table.processed(), 15);
  EXPECT_EQ(Korvane::ItemDatabase::instance(), nullptr);
  Idle();
  EXPECT_EQ(table.processed(), 15);
  EXPECT_EQ(finalized, 0);

  // Every bundle was on the device and the content still did not load: the answer repairs
  // (empties the bundle cache) and starts over, which then succeeds with the content back.
  files["itemdatabase/ItemDatabase.json"] = GameData().at("itemdatabase/ItemDatabase.json");
  Publish();
  ASSERT_TRUE(ErrorDialog::instance()->confirmButton.Get()->Click());
  ASSERT_TRUE(Run([&] { return engine::SceneManager::GetActiveScene().name() == "InitializationScene"; }));
  EXPECT_TRUE(Logged("Repairing the content on the device"));
  server->ClearLog();
  ASSERT_TRUE(RunToMainMenu()) << status();
  EXPECT_GT(Gets("GET /Android/"), 10u) << "everything is fetched again";
}

TEST_F(StartupTest, ADamagedCachedBundleIsFetchedAgain) {
  Publish();
  NewWorld();
  ASSERT_TRUE(RunToMainMenu()) << status();
  const auto hash = AssetBundles::AssetBundleManagerBase::state().assetBundleManifest->GetAssetBundleHash("itemdatabase");
  const auto cached = site / "user/BundleCache/itemdatabase" / hash.ToString();
  std::string bytes = bundletest::ReadAll(cached);
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] ^= 0x20;
  std::ofstream(cached, std::ios::binary | std::ios::trunc) << bytes;
  server->ClearLog();
  NewWorld();
  ASSERT_TRUE(RunToMainMenu()) << status();
  EXPECT_EQ(server->Count("GET /Android/itemdatabase"), 1u);
  EXPECT_NE(Korvane::ItemDatabase::instance(), nullptr);
}

TEST_F(StartupTest, ADeclinedPermissionQuitsAndAConfirmedOneLeadsToTheSettingsPage) {
  Publish();
  NewWorld();
  auto& device = engine::HeadlessDevice::current();
  device.defaultStatus = engine::PermissionStatus::Denied;
  device.settingsAnswer = engine::PermissionStatus::Denied;
  ASSERT_TRUE(Run([&] { return Shown(ConfirmOrTerminateDialog::instance()); }));
  // Confirming while the permission stays refused opens the settings page, then asks again.
  ASSERT_TRUE(ConfirmOrTerminateDialog::instance()->confirmButton.Get()->Click());
  ASSERT_TRUE(Run([&] { return Shown(ConfirmOrTerminateDialog::instance()); }));
  EXPECT_NE(std::find(device.calls.begin(), device.calls.end(), "OpenAppSettings"), device.calls.end());
  EXPECT_EQ(device.quitCount, 0);
  ASSERT_TRUE(ConfirmOrTerminateDialog::instance()->closeButton.Get()->Click());
  EXPECT_EQ(device.quitCount, 1);
  EXPECT_EQ(Gets(), 0u) << "nothing was fetched";
}

TEST_F(StartupTest, AGrantedPermissionShowsNoDialog) {
  Publish();
  NewWorld();
  auto& device = engine::HeadlessDevice::current();
  device.defaultStatus = engine::PermissionStatus::ShouldAsk;
  device.promptAnswer = engine::PermissionStatus::Granted;
  // A should-ask answer makes the system prompt the player, who grants it.
  ASSERT_TRUE(Run([&] { return Shown(ConfirmOrTerminateDialog::instance()); }));
  ASSERT_TRUE(ConfirmOrTerminateDialog::instance()->confirmButton.Get()->Click());
  ASSERT_TRUE(RunToMainMenu()) << status();
  EXPECT_NE(std::find(device.calls.begin(), device.calls.end(),
                      std::string("Request ") + engine::Permission::ExternalStorageWrite),
            device.calls.end());
  NewWorld();  // the device of a new run grants it already
  ASSERT_TRUE(RunToMainMenu()) << status();
  EXPECT_FALSE(Shown(ConfirmOrTerminateDialog::instance()));
}

// ---- bad input from the bundle server

TEST_F(StartupTest, ACorruptManifestShowsTheConnectionDialog) {
  Publish();
  std::ofstream(site / "out/Android/Android", std::ios::binary | std::ios::trunc) << "\x01garbage\xff not an archive";
  NewWorld();
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  EXPECT_EQ(status(), "Please check your internet connection");
  EXPECT_EQ(finalized, 0);
}

TEST_F(StartupTest, AServerListThatIsNotTheListShowsTheConnectionDialogWithAClearError) {
  for (const std::string list : {"not json at all", "[1, 2, 3]", "\"servers\""}) {
    SCOPED_TRACE(list);
    serverList = list;
    Publish();
    NewWorld();
    ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
    Idle(3);
    // In the words of the loaded language source.
    EXPECT_EQ(status(), "Please check your internet connection") << "the failure stays on the status line";
    EXPECT_TRUE(LoggedStarting("The master-server list is not a list: "));
    EXPECT_EQ(finalized, 0);
    EXPECT_EQ(engine::GameObject::Find("MainMenuUI"), nullptr);
  }
}

TEST_F(StartupTest, ContentThatDoesNotReadStopsAfterTheTableWithTheSettingsText) {
  files["itemdatabase/ItemDatabase.json"] = R"({"notAField": 1})";
  Publish();
  NewWorld();
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  Idle(3);
  EXPECT_EQ(status(), "Failed To Load Settings");
  EXPECT_TRUE(init()->processHandler().finished());
  EXPECT_FALSE(init()->processHandler().isError());
  EXPECT_TRUE(LoggedStarting("The content does not load:"));
  EXPECT_EQ(Korvane::ItemDatabase::instance(), nullptr);
  EXPECT_EQ(finalized, 0);
}

TEST_F(StartupTest, AVideoClipListThatDoesNotReadStopsAfterTheTableWithTheSettingsText) {
  files["resources/BuiltInVideoClips.json"] = R"({"videoClips": [{"length": 3}]})";
  Publish();
  NewWorld();
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  Idle(3);
  EXPECT_EQ(status(), "Failed To Load Settings");
  EXPECT_TRUE(LoggedStarting("The built-in video clips do not read"));
  EXPECT_EQ(Korvane::ItemDatabase::instance(), nullptr) << "nothing of the content was installed";
  EXPECT_EQ(finalized, 0);
}

TEST_F(StartupTest, AMapMarkerDocumentThatDoesNotReadStopsAfterTheTable) {
  files["mapmarkerdatabase/MapMarkerLayerData.json"] = "[]";
  Publish();
  NewWorld();
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  EXPECT_TRUE(LoggedStarting("The minimap's document does not read: mapmarkerdatabase/MapMarkerLayerData"));
  EXPECT_EQ(Korvane::ItemDatabase::instance(), nullptr) << "nothing of the content was installed";
  EXPECT_EQ(finalized, 0);
}

TEST_F(StartupTest, AnOversizedServerListEndsItsDownloadInsteadOfFillingTheMemory) {
  serverList = std::string(Korvane::Initialization::TextDownloadOperation::kMaxBytes, ' ') + kServerList;
  Publish();
  NewWorld();
  ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
  EXPECT_EQ(finalized, 0);
  EXPECT_TRUE(Korvane::Initialization::masterServerList().masterServerInfos.empty());
}

TEST_F(StartupTest, BoundsThatAdmitNoVersionAskForAnUpdate) {
  files["setting/appbuildversioncheck/AppBuildVersion.json"] = R"({"minCompatibleVersion": 3.0, "maxCompatibleVersion": 1.0})";
  Publish();
  NewWorld();
  ASSERT_TRUE(Run([&] { return status() == "A newer version of the game is required. Please update the app."; }));
  Idle();
  EXPECT_FALSE(Shown(ErrorDialog::instance()));
  EXPECT_TRUE(Logged("Initialization status: A newer version of the game is required. Please update the app."));
}

TEST_F(StartupTest, AVersionDocumentWithNonsenseBoundsShowsTheConnectionDialog) {
  for (const std::string document : {R"({"minCompatibleVersion": "soon"})", R"([])", "{{{"}) {
    SCOPED_TRACE(document);
    files["setting/appbuildversioncheck/AppBuildVersion.json"] = document;
    if (document == "{{{") {
      // The bundle build refuses documents that are not JSON: put it in as text.
      files.erase("setting/appbuildversioncheck/AppBuildVersion.json");
      files["setting/appbuildversioncheck/AppBuildVersion.txt"] = document;
    }
    Publish();
    NewWorld();
    ASSERT_TRUE(Run([&] { return Shown(ErrorDialog::instance()); })) << status();
    EXPECT_EQ(status(), "Failed To Check Game Version");
    EXPECT_FALSE(Logged("App Version Check Passed"));
    files.erase("setting/appbuildversioncheck/AppBuildVersion.txt");
  }
}

// The start-up shows its first texts before the language source arrives; once it has, the
// same terms keep saying the same thing.
TEST(StartupTexts, TheBuiltInTextsAreTheLanguageSourcesOwn) {
  engine::testing::Driver d;
  auto& table = Korvane::LocalizationTable::instance();
  Korvane::InstallBuiltInTexts();
  const char* terms[] = {"LOADING", "INITIALIZING", "DownloadDescription", "DownloadingDescription",
                         "GameVersionUpdateRequired", "AskForExternalWritePermission", "MSG_PCYIC"};
  std::vector<std::string> builtIn;
  for (const char* term : terms) {
    ASSERT_TRUE(table.HasTranslation(term)) << term;
    builtIn.push_back(table.GetTranslation(term));
  }
  const auto content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  ASSERT_TRUE(content.ok()) << content.ErrorText();
  content.content->Install();
  for (std::size_t i = 0; i < std::size(terms); ++i) EXPECT_EQ(table.GetTranslation(terms[i]), builtIn[i]) << terms[i];
  content.content->Uninstall();
}

}  // namespace
}  // namespace startuptest
