#pragma once
// Initialization: brings the client from launch to its main-menu interface in one routine,
// resumed once a frame: the storage permission, the bundle base address, the manifest, the
// app-version check, the address overrides, the download-content information, the download
// size (a notice above 1 MiB), the download of every bundle, the AssetBundleInitializationHelper
// document, the ordered load-process table, the settings, the object pools, the master-server
// list and the main-menu interface. It shows a status line and a progress slider; most
// failures show the connection dialog, whose answer unloads every bundle and loads "MainMenu"
// anew. Once a start-up has finished in a world, a new instance only runs the finishing
// routine (a new server list, a new main-menu interface, the event). Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/session/master_server_info.h"
#include "client/startup/load_operation_process_handler.h"
#include "content/bundles/bundle_asset_reference.h"
#include "content/bundles/bundle_documents.h"
#include "content/settings/content_set.h"
#include "engine/content/web_request.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/ui/ui.h"

namespace Korvane {

struct AssetBundleIntialization {
  bool clientOnly = false;
  std::string assetBundleName;
  std::string loadingTextKey;
  std::string failureTextKey;
  static void DeclareFields(engine::Fields<AssetBundleIntialization>& f) {
    f.Field("clientOnly", &AssetBundleIntialization::clientOnly)
        .Field("assetBundleName", &AssetBundleIntialization::assetBundleName)
        .Field("loadingTextKey", &AssetBundleIntialization::loadingTextKey)
        .Field("failureTextKey", &AssetBundleIntialization::failureTextKey);
  }
};

class AssetBundleInitializationHelper : public AssetBundles::Document<AssetBundleInitializationHelper> {
  KORVANE_DECLARE_TYPE(AssetBundleInitializationHelper, void, "Korvane.AssetBundleInitializationHelper",
               AssetBundles::DocumentAttribute("Settings", "settings/initialization", "AssetBundleInitializationHelper",
                                               ""))

 public:
  std::vector<AssetBundleIntialization> assetBundleIntializations;
  static void DeclareFields(engine::Fields<AssetBundleInitializationHelper>& f) {
    f.Field("assetBundleIntializations", &AssetBundleInitializationHelper::assetBundleIntializations);
  }
};

// The built-in options resource: where the per-platform base-path text files live.
struct InitializationOptions {
  std::string assetBundlesBaseDownloadPathContainerAddress;
  std::string GetAssetBundlesBaseDownloadPathContainerAddress() const;

  // The app's built-in "InitializationOptions" of the current world; null when the build
  // has none.
  static std::shared_ptr<const InitializationOptions> Load();
  static void SetBuiltIn(std::shared_ptr<const InitializationOptions> options);
};

class Initialization : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Initialization, engine::Behaviour, "Korvane.Initialization")

 public:
  // A GET of one text; an ILoadOperation and a wait object at once.
  class TextDownloadOperation : public AssetBundles::ILoadOperation {
   public:
    // Answers longer than this end the transfer as an error.
    static constexpr uint64_t kMaxBytes = 4u << 20;
    explicit TextDownloadOperation(const std::string& address);
    bool isDone() override;
    bool isError() override;
    std::string error() override;
    float progress() override;
    std::string result;

   private:
    std::shared_ptr<engine::WebRequest> request_;
    bool judged_ = false;
  };

  bool loadFromStreamingAsset = true;
  std::string assetBundlesExtension;
  AssetBundles::BundleGameObjectAssetReferenceProxy mainMenuUIPrefab;
  // Made after the main-menu interface, in order.
  std::vector<AssetBundles::BundleGameObjectAssetReferenceProxy> mainMenuExtraUIPrefabs;
  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::Slider> progressSlider;
  engine::Event<> finalizingEvent;
  bool confirmedToDownloadUpdates = false;

  AssetBundles::LoadOperationProcessHandler& processHandler() { return *processHandler_; }
  // Whether the start-up began and its routines (the finishing one included) have ended.
  bool stopped() const { return begun_ && !routine_ && !finishing_; }
  const std::string& baseDownloadingURLPath() const { return baseDownloadingURLPath_; }

  static const std::vector<std::string>& args();
  static bool isBatchmode();
  static bool initialized();
  static void SetInitialized(bool value);
  // The content loaded by the table, and the master-server list of the last start-up (the
  // one KorvaneGameManager keeps).
  static std::shared_ptr<const ContentSet> content();
  static const MasterServerListContent& masterServerList();

  // The start-up routine and its parts.
  engine::Routine Initialize();
  engine::Routine RequestPermission();
  engine::Routine OperationProcess(std::shared_ptr<AssetBundles::ILoadOperation> loadOperation,
                                   std::function<std::string()> loadingText, std::function<std::string()> failedText);
  std::shared_ptr<TextDownloadOperation> ObtainBaseDownloadPath();
  std::shared_ptr<TextDownloadOperation> ObtainMasterServerList();
  void RegisterProcesses();
  static std::string GetLoadingText(const std::string& = {});
  bool InitializeSettings();
  void LateInitialize();
  void FinalizeInitialization();
  engine::Routine DoFinalizeInitialization();
  void Repair();
  static void ShowCheckYourConnectionNotice();

  static void DeclareFields(engine::Fields<Initialization>& f) {
    f.Field("loadFromStreamingAsset", &Initialization::loadFromStreamingAsset)
        .Field("assetBundlesExtension", &Initialization::assetBundlesExtension)
        .Field("mainMenuUIPrefab", &Initialization::mainMenuUIPrefab)
        .Field("statusText", &Initialization::statusText)
        .Field("progressSlider", &Initialization::progressSlider);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  // The connection dialog after every bundle was on the device and the content still did
  // not load: its copy is suspect, so the answer repairs (empties the bundle cache) before
  // the start-up runs again.
  void ShowRepairNotice();
  void SetStatus(const std::string& text);
  // Sets the status and logs it when it differs from the last one logged: the phases' texts
  // and failures, not the texts that count progress.
  void ShowStatus(const std::string& text);
  void SetProgress(float value);
  // Registers one row that reads a content document's text from its bundle.
  void RegisterDocument(const std::string& bundle, const std::string& asset, const std::string& failureText);

  std::unique_ptr<AssetBundles::LoadOperationProcessHandler> processHandler_;
  engine::RoutineHandle routine_, finishing_;
  bool begun_ = false;
  // A failure after the table, which the table's own status must not cover.
  std::string afterTableFailure_;
  std::string baseDownloadingURLPath_;
  std::string loggedStatus_;
  std::shared_ptr<const InitializationOptions> initializationOptions_;
  bool phaseFailed_ = false;
  bool isAutoDownload_ = false;
  std::shared_ptr<AssetBundles::IDownloadAssetBundlesOperation> downloadOperation_;
  // The document texts the table read, by "<bundle>/<asset>".
  std::map<std::string, std::string, std::less<>> documents_;
};

}  // namespace Korvane
