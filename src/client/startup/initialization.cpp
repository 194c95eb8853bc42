// Routine calls are made into named routines before they are awaited: GCC 12 destroys
// temporaries of a co_await expression (the text lambdas here) twice.

#include "client/startup/initialization.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "client/session/korvane_game_manager.h"
#include "client/startup/screen_documents.h"
#include "client/startup/scene_loading_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/content_info.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "content/localization/localization_table.h"
#include "content/templates/pool_object_database_loader.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/caching.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/video_player.h"
#include "engine/scene/scene_manager.h"
#include "engine/services/services.h"
#include "foundation/object_pool.h"
#include "ui/market/market_database.h"
#include "ui/menus/gameplay_options.h"
#include "ui/menus/notification_panel.h"
#include "ui/toolkit/dialogs.h"

namespace Korvane {
namespace {

using AssetBundles::AssetBundleManager;
using AssetBundles::ILoadOperation;

// One MiB, 1024 * 1024 bytes. It is both the largest update fetched without asking and the divisor
// in MebibytesText, so changing the threshold here would also change the unit of the sizes shown
// to the player.
constexpr uint64_t kSilentDownloadBytes = 1048576;
// The bundle of the application's own resources and its document of video clips.
constexpr const char* kBuiltInResourcesBundle = "resources";
constexpr const char* kBuiltInVideoClips = "BuiltInVideoClips";
// Kept per world and not in the component, so that a later Initialization finds initialized
// already set and goes straight to the finalizing routine.
struct ProcessState {
  bool initialized = false;
  std::vector<std::string> args;
  bool argsRead = false;
  std::shared_ptr<const ContentSet> content;
  std::shared_ptr<const InitializationOptions> builtInOptions;
};
engine::WorldLocal<ProcessState> processState;

std::string Translate(std::string_view term) { return LocalizationTable::instance().GetTranslation(term); }

// The default number form: the shortest text that reads back as the same float.
std::string FloatText(float value) {
  // The shortest form of a float, sign and exponent included, fits well within 32 characters; the
  // "0" below is a fallback for a failed conversion.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Bytes in MiB cut toward zero to `decimals` decimals, computed in single precision.
std::string MebibytesText(uint64_t bytes, float scale) {
  // The scale is ten to the power of the wanted decimals. With 1600000 bytes and scale 100 this
  // gives 152.58..., which is cut to 152 and shown as 1.52; rounding would have shown 1.53.
  const float scaled = static_cast<float>(bytes) * scale / static_cast<float>(kSilentDownloadBytes);
  return FloatText(std::trunc(scaled) / scale);
}

// The format comes from a translation and may not fit its arguments. A format that throws is
// logged and shown unfilled, so a bad translation does not end the routine that asked for the
// text.
std::string FormatTerm(std::string_view term, const std::vector<std::string>& args) {
  const std::string format = Translate(term);
  try {
    return FormatComposite(format, args);
  } catch (const std::exception& e) {
    engine::Debug::LogError("Bad format of " + std::string(term) + ": " + e.what());
    return format;
  }
}

// The content documents the table reads, over the texts it kept.
class TextDocumentSource final : public DocumentSource {
 public:
  // Only a reference to the map is held, so the map must outlive the source, and clearing it
  // empties the source too.
  explicit TextDocumentSource(const std::map<std::string, std::string, std::less<>>& texts) : texts_(texts) {}
  bool Load(std::string_view bundle, std::string_view asset, std::string& text, std::string& error) const override {
    // The key is "bundle/asset", the same form that RegisterDocument writes; the two must change
    // together or no document is found.
    auto it = texts_.find(std::string(bundle) + "/" + std::string(asset));
    if (it == texts_.end()) {
      error = "document not loaded";
      return false;
    }
    text = it->second;
    return true;
  }

 private:
  const std::map<std::string, std::string, std::less<>>& texts_;
};

// An operation that is already over, for phases judged without waiting.
class DoneOperation final : public ILoadOperation {
 public:
  explicit DoneOperation(std::string error = {}) : error_(std::move(error)) {}
  bool isDone() override { return true; }
  bool isError() override { return !error_.empty(); }
  std::string error() override { return error_; }
  float progress() override { return 1; }

 private:
  std::string error_;
};

// Parses the whole text as a number; false for anything else.
bool ParseVersion(const std::string& text, float& version) {
  if (text.empty()) return false;
  const char* begin = text.data();
  char* end = nullptr;
  version = std::strtof(begin, &end);
  // strtof stops at the first character it cannot use: "1.25" is read to its end and accepted,
  // while "1.2.3" stops after "1.2" and is refused. The finite check also refuses "inf", "nan" and
  // numbers beyond the float range.
  return end == begin + text.size() && std::isfinite(version);
}

std::string TrimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  // A character that is not blank exists here, so the second search cannot fail. For "  ab\n"
  // first is 2 and the last is 3, which gives a length of 2.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Reads the version bounds; refuses a document that is not one.
bool ReadAppBuildVersion(const std::string& text, AppBuildVersion& bounds, std::string& why) {
  // With exceptions off, a text that does not parse comes back as a discarded value, which the
  // next line tests. Empty text ends here as well.
  const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) {
    why = "not a JSON object";
    return false;
  }
  LoadContext ctx;
  ctx.file = "setting/appbuildversioncheck/AppBuildVersion.json";
  {
    ObjectReader r(ctx, json, "");
    if (r.ok()) ReadRecord(r, bounds);
  }
  if (!ctx.errors.empty()) {
    // Only the first error is passed on. After a false return the caller must not use bounds,
    // since reading may have filled part of it.
    why = ctx.errors.front().ToString();
    return false;
  }
  // Bounds that admit no version (min above max) are read as they are: every app then needs
  // an update. A bound that is no number would admit every version: refused.
  if (std::isnan(bounds.minCompatibleVersion) || std::isnan(bounds.maxCompatibleVersion)) {
    why = "a bound is not a number";
    return false;
  }
  return true;
}

}  // namespace

// ---- InitializationOptions

std::string InitializationOptions::GetAssetBundlesBaseDownloadPathContainerAddress() const {
  return assetBundlesBaseDownloadPathContainerAddress + "/" + AssetBundles::Utility::GetPlatformName();
}

// Null until SetBuiltIn has been called in this world; Initialize cannot go on without the options
// unless it loads from the streaming assets.
std::shared_ptr<const InitializationOptions> InitializationOptions::Load() { return processState.Get().builtInOptions; }

void InitializationOptions::SetBuiltIn(std::shared_ptr<const InitializationOptions> options) {
  processState.Get().builtInOptions = std::move(options);
}

// ---- TextDownloadOperation

Initialization::TextDownloadOperation::TextDownloadOperation(const std::string& address) {
  request_ = engine::WebRequest::Get(address);
  // The size limit is set before Send, so it already holds when the transfer begins.
  request_->maxBytes = kMaxBytes;
  request_->Send();
}

// The first call that finds the request over also judges it: it logs the error or copies the body
// into result. Until isDone has returned true, result is empty, so a caller has to poll it and not
// just wait for the request. The flag keeps later calls from logging or copying again.
bool Initialization::TextDownloadOperation::isDone() {
  if (!request_ || !request_->isDone()) return false;
  if (!judged_) {
    judged_ = true;
    if (isError()) engine::Debug::LogError(error());
    else result = request_->text();
  }
  return true;
}

bool Initialization::TextDownloadOperation::isError() {
  // False while the request still runs, so a false answer means success only once isDone is true.
  return request_ && request_->isDone() && (request_->isNetworkError() || request_->isHttpError());
}

// A network error names its address already; a status does not.
std::string Initialization::TextDownloadOperation::error() {
  if (!request_) return {};
  return request_->isHttpError() ? request_->error() + " (" + request_->url() + ")" : request_->error();
}

float Initialization::TextDownloadOperation::progress() { return request_ ? request_->downloadProgress() : 0.0f; }

// ---- Initialization

const std::vector<std::string>& Initialization::args() {
  auto& s = processState.Get();
  // The command line is fetched once per world; later calls return a reference to the same stored
  // list.
  if (!s.argsRead) {
    s.args = engine::Application::GetCommandLineArgs();
    s.argsRead = true;
  }
  return s.args;
}

bool Initialization::isBatchmode() {
  for (const auto& a : args())
    if (a == "-batchmode") return true;
  return false;
}

bool Initialization::initialized() { return processState.Get().initialized; }
void Initialization::SetInitialized(bool value) { processState.Get().initialized = value; }
std::shared_ptr<const ContentSet> Initialization::content() { return processState.Get().content; }
const MasterServerListContent& Initialization::masterServerList() { return KorvaneGameManager::state().masterServerList; }

void Initialization::Awake() {
  if (auto* text = statusText.Get()) text->text.clear();
  // Made here because RegisterProcesses and the table phase in Initialize use the handler without
  // testing it.
  processHandler_ = std::make_unique<AssetBundles::LoadOperationProcessHandler>();
}

void Initialization::Start() {
  begun_ = true;
  routine_ = StartCoroutine(Initialize());
}

void Initialization::Update() {
  // Until the table's handler has started, OperationProcess writes the status and progress itself.
  // From then on this method refreshes them every frame.
  if (!processHandler_ || !processHandler_->started()) return;
  // A failure after the table is tested first: the handler itself has no error then, and its own
  // status would otherwise replace the failure text on the next frame.
  if (!afterTableFailure_.empty()) {
    ShowStatus(afterTableFailure_);
  } else if (processHandler_->isError()) {
    ShowStatus(processHandler_->error());
  } else {
    SetProgress(processHandler_->progress());
    SetStatus(processHandler_->status());
  }
}

void Initialization::SetStatus(const std::string& text) {
  if (auto* t = statusText.Get()) t->text = text;
}

void Initialization::ShowStatus(const std::string& text) {
  SetStatus(text);
  // Update repeats a failure text every frame, so a text equal to the last logged one is shown but
  // not logged again. Texts that change with progress go through SetStatus, which logs nothing.
  if (text == loggedStatus_) return;
  loggedStatus_ = text;
  engine::Debug::Log("Initialization status: " + text);
}

void Initialization::SetProgress(float value) {
  if (auto* s = progressSlider.Get()) s->SetValue(value);
}

// Shows one operation's text and progress until it ends. A routine returns no value, so the
// outcome is left in phaseFailed_, which the next phase overwrites; a caller that cares has to
// read it right after the await. The operation must not be null. Both texts are functions because
// they are asked for when shown, which lets a loading text follow the operation's counters.
engine::Routine Initialization::OperationProcess(std::shared_ptr<ILoadOperation> loadOperation,
                                                 std::function<std::string()> loadingText,
                                                 std::function<std::string()> failedText) {
  bool failed = false;
  ShowStatus(loadingText());
  for (;;) {
    SetStatus(loadingText());
    SetProgress(loadOperation->progress());
    // The wait comes before the test, so even an operation that is already over shows its text for
    // a frame.
    co_await engine::NextFrame();
    try {
      // Done first: an operation that ends in an error reports it, with its address, when
      // it is found done.
      if (loadOperation->isDone() || loadOperation->isError()) break;
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
      // An exception ends the phase as a failure and not the whole routine. The operation is then
      // not asked for its error again.
      failed = true;
      break;
    }
  }
  phaseFailed_ = failed || loadOperation->isError();
  if (phaseFailed_) ShowStatus(failedText());
}

// Returns only once the storage permission is granted. Each round explains the need in a dialog,
// then opens the app's settings or the system's question, waits a frame and checks again; a
// refusal in the dialog quits the application.
engine::Routine Initialization::RequestPermission() {
  const char* permission = engine::Permission::ExternalStorageWrite;
  for (;;) {
    if (engine::Permission::HasUserAuthorizedPermission(permission)) co_return;
    // Shared with the dialog's callback, which may run or be kept after this round of the loop.
    auto answered = std::make_shared<bool>(false);
    if (auto* dialog = UI::ConfirmOrTerminateDialog::instance()) {
      dialog->Show(Translate("AskForExternalWritePermission"), [answered](bool confirmed) {
        if (!confirmed) engine::Device::Quit();
        else *answered = true;
      });
    } else {
      engine::Debug::LogError("No dialog to ask for the storage permission");
      engine::Device::Quit();
    }
    engine::WaitUntil wait([answered] { return *answered; });
    // When the player refuses, or there is no dialog, the flag stays false and the routine rests
    // here while the application quits.
    co_await wait;
    switch (engine::Permission::CheckPermission(permission)) {
      case engine::PermissionStatus::Denied: engine::Permission::OpenAppSettings(); break;
      case engine::PermissionStatus::ShouldAsk: engine::Permission::RequestUserPermission(permission); break;
      case engine::PermissionStatus::Granted: co_return;
    }
    co_await engine::NextFrame();
  }
}

std::shared_ptr<Initialization::TextDownloadOperation> Initialization::ObtainBaseDownloadPath() {
  // Needs initializationOptions_, which Initialize loads and tests just before the call.
  return std::make_shared<TextDownloadOperation>(initializationOptions_->GetAssetBundlesBaseDownloadPathContainerAddress());
}

std::shared_ptr<Initialization::TextDownloadOperation> Initialization::ObtainMasterServerList() {
  const KorvaneGameSettings* settings = KorvaneGameSettings::instance();
  const auto platform = static_cast<int32_t>(engine::Application::platform());
  return std::make_shared<TextDownloadOperation>(settings ? settings->masterServerAddress.GetUrl(platform) : std::string());
}

void Initialization::ShowCheckYourConnectionNotice() {
  // The answer's value is ignored: closing the dialog either way finalizes the bundle manager and
  // loads the scene. The callback captures nothing, so it still works when this component is gone.
  auto restart = [](bool) {
    AssetBundleManager::Finialize();
    engine::SceneManager::LoadScene("MainMenu");
  };
  if (auto* dialog = UI::ErrorDialog::instance()) dialog->Show(LocalizationMessageCenter::PleaseCheckYourConnection(), restart);
  else engine::Debug::LogError("No dialog for the connection notice");
}

// Shows the same text as the connection notice, but closing it empties the bundle cache and starts
// over, so the bundles have to be fetched again. It is for content that was downloaded and still
// does not load.
void Initialization::ShowRepairNotice() {
  // The dialog can outlive this component, so the callback holds a checked reference. If the
  // component is gone, the callback leaves the cache alone and loads the main menu.
  engine::Ref<Initialization> self(this);
  auto repair = [self](bool) {
    if (auto* me = self.Get()) {
      engine::Debug::Log("Repairing the content on the device");
      me->Repair();
    } else {
      AssetBundleManager::Finialize();
      engine::SceneManager::LoadScene("MainMenu");
    }
  };
  if (auto* dialog = UI::ErrorDialog::instance()) dialog->Show(LocalizationMessageCenter::PleaseCheckYourConnection(), repair);
  else engine::Debug::LogError("No dialog for the connection notice");
}

std::string Initialization::GetLoadingText(const std::string&) { return Translate("LOADING"); }

void Initialization::RegisterDocument(const std::string& bundle, const std::string& asset,
                                      const std::string& failureText) {
  // A slot shared by the two callbacks below. The operation does not exist yet at registration:
  // the first callback creates it when the handler reaches this row, and the second takes the text
  // from it.
  auto held = std::make_shared<std::shared_ptr<AssetBundles::ILoadAssetOperation<engine::TextAsset>>>();
  processHandler_->RegisterProcess(
      [bundle, asset, held]() -> std::shared_ptr<ILoadOperation> {
        *held = AssetBundleManager::LoadAssetAsync<engine::TextAsset>(bundle, asset);
        return *held;
      },
      [this, key = bundle + "/" + asset, held] {
        // The bare this is sound because the handler that holds the callback is a member of this
        // object. A missing asset leaves no entry, so the content set later finds the document not
        // loaded.
        if (auto text = (*held)->asset()) documents_[key] = text->text;
        // Empties the slot, so the callbacks do not keep the finished operation and its asset
        // alive.
        held->reset();
      },
      [](ILoadOperation&) { return GetLoadingText(); }, [failureText](ILoadOperation&) { return failureText; });
}

void Initialization::RegisterProcesses() {
  auto& h = *processHandler_;
  const std::string settingsFailed = "Failed To Load Settings", databasesFailed = "Failed To Load Databases";
  auto loading = [](ILoadOperation&) { return GetLoadingText(); };
  auto fixed = [](std::string text) { return [text](ILoadOperation&) { return text; }; };
  // The rows of the table whose content this build carries, in the table's order. The
  // documents are read as texts and become one content set after the table.
  RegisterDocument("settings/languagesettings", "I2LanguageSourceSettings", settingsFailed);
  RegisterDocument("settings/networking", "KorvaneGameSettings", settingsFailed);
  h.RegisterProcess([] { return KorvaneBundleSceneManager::LoadFromAssetBundle(); }, loading, fixed(settingsFailed));
  RegisterDocument("character/settings", "CharacterSettings", settingsFailed);
  // A bundle may stand in several rows, since the asset name is part of the document's key:
  // "setting/general/VIPSettings" and "setting/general/RestSettings" do not collide.
  RegisterDocument("setting/general", "VIPSettings", settingsFailed);
  RegisterDocument("setting/gameplay", "BattleSettings", settingsFailed);
  RegisterDocument("setting/general", "RestSettings", settingsFailed);
  RegisterDocument("setting/general", "MissionSettings", settingsFailed);
  RegisterDocument("settings/gamesettings", "KorvaneTutorialSettings", settingsFailed);
  RegisterDocument("setting/gameplay", "MissionTriggeringConditions", settingsFailed);
  RegisterDocument("setting/general", "CountrySettings", settingsFailed);
  RegisterDocument("setting/general", "ClanSettings", settingsFailed);
  RegisterDocument("setting/gameplay", "DailyRewardsSettings", settingsFailed);
  RegisterDocument("settings/general", "TransactionSettings", settingsFailed);
  RegisterDocument("effectdatabase", "EffectDatabase", databasesFailed);
  RegisterDocument("itemdatabase", "ItemDatabase", databasesFailed);
  // The pool database's text joins the content set's checks; its templates load with it.
  RegisterDocument("poolobjectdatabase", "PoolObjectDatabase", databasesFailed);
  h.RegisterProcess([] { return LoadPoolObjectDatabaseFromAssetBundle(); }, loading, fixed(databasesFailed));
  RegisterDocument("surfacedatabase", "SurfaceDatabase", databasesFailed);
  RegisterDocument("battlerewarddatabase", "BattleRewardDatabase", settingsFailed);
  RegisterDocument("lootboxdatabase", "LootboxDatabase", databasesFailed);
  RegisterDocument("gameleveldatabase", "GameLevelDatabase", databasesFailed);
  RegisterDocument("missionitemdatabase", "MissionItemDatabase", databasesFailed);
  RegisterDocument("stagedatabase", "StageDatabase", databasesFailed);
  // The market's catalogue is read against the items once the content set stands.
  RegisterDocument("marketdatabase", "MarketDatabase", databasesFailed);
  // The hub's notice board.
  RegisterDocument(UI::NotificationDatabase::kBundle, UI::NotificationDatabase::kName, databasesFailed);
  // The settings screens' languages and gameplay options.
  RegisterDocument(Settings::SettingLanguages::kBundle, Settings::SettingLanguages::kName, settingsFailed);
  RegisterDocument(Settings::SettingOptions::kBundle, Settings::SettingOptions::kName, settingsFailed);
  RegisterDocument("character/settings", "CharacterPreviewSettings", "Failed To Load Preview Objects");
  // The minimap's marker templates and layer table.
  RegisterDocument(ScreenDocuments::kMapMarkerBundle, ScreenDocuments::kMapMarkerPrefabDatabase, databasesFailed);
  RegisterDocument(ScreenDocuments::kMapMarkerBundle, ScreenDocuments::kMapMarkerLayerData, databasesFailed);
  // The application's own video clips, which the cutscenes find by path.
  RegisterDocument(kBuiltInResourcesBundle, kBuiltInVideoClips, databasesFailed);
  // The helper's lines arrive in an earlier phase of Initialize, so this method must run after
  // that phase or these bundles are left out.
  if (AssetBundleInitializationHelper::hasInstance()) {
    for (const auto& line : AssetBundleInitializationHelper::instance()->assetBundleIntializations) {
      // Copied because the callback runs later, when the handler reaches the row.
      const std::string bundle = line.assetBundleName;
      h.RegisterProcess([bundle] { return AssetBundleManager::LoadAssetBundle(bundle); }, loading,
                        fixed(line.failureTextKey));
    }
  }
}

// Turns the collected texts into the installed content. The content set and the screens' documents
// are both loaded and checked before anything is uninstalled, so a false return leaves an earlier
// content set in place.
bool Initialization::InitializeSettings() {
  engine::Debug::Log("Initializing Settings");
  auto& state = processState.Get();
  // Without a version of its own the app never read the bounds; they then bound nothing.
  documents_.try_emplace("setting/appbuildversioncheck/AppBuildVersion", "{}");
  // The clip table is the application's resource list, not a part of the content set.
  const auto clips = documents_.find(std::string(kBuiltInResourcesBundle) + "/" + kBuiltInVideoClips);
  if (clips != documents_.end()) {
    if (!engine::BuiltInVideoClips::AddFromDocument(clips->second)) {
      engine::Debug::LogError("The built-in video clips do not read: " + std::string(kBuiltInVideoClips));
      return false;
    }
    documents_.erase(clips);
  }
  const TextDocumentSource source(documents_);
  auto loaded = LoadContentSet(source);
  if (!loaded.ok()) {
    engine::Debug::LogError("The content does not load:\n" + loaded.ErrorText());
    return false;
  }
  // The screens' documents are read against the databases of the new set, not those of the one
  // still installed.
  const ScreenDocuments screens = LoadScreenDocuments(source, loaded.content->databases());
  if (!screens.ok()) {
    engine::Debug::LogError(screens.errorText);
    return false;
  }
  // The old set is uninstalled while the pointer still holds it; the assignment below may release
  // it.
  if (state.content) state.content->Uninstall();
  state.content = loaded.content;
  // Installing makes the localization table take up the loaded language source.
  state.content->Install();
  screens.Install();
  // The source refers to this map, so nothing may be loaded through it from here on.
  documents_.clear();
  return true;
}

void Initialization::LateInitialize() {
  engine::Debug::Log("Initializing");
  ObjectPooling::PoolManager::Initialize();
}

void Initialization::FinalizeInitialization() { finishing_ = StartCoroutine(DoFinalizeInitialization()); }

// The cache is emptied before the scene is loaded again, so the new run of Initialize finds no
// cached bundles and downloads them anew.
void Initialization::Repair() {
  engine::Caching::ClearCache();
  AssetBundleManager::Finialize();
  engine::SceneManager::LoadScene("InitializationScene");
}

// Runs the startup phases strictly in turn, since each needs what the earlier ones set up:
// permission, download address, manifest, version check, bundle overrides, size query, download,
// the table of documents, the content set and last the server list. A phase that cannot be passed
// shows its text, often with a notice, and ends the routine; starting over means loading a scene
// again.
engine::Routine Initialization::Initialize() {
  // A later visit in the same world already has its content installed, so only the server list and
  // the menu are done again.
  if (initialized()) {
    FinalizeInitialization();
    co_return;
  }
  co_await RequestPermission();

  auto& manager = AssetBundles::AssetBundleManagerBase::state();
  manager.allowLoadFromFile = true;
  manager.assetBundleExtension = assetBundlesExtension;
  const std::string platform = AssetBundles::Utility::GetPlatformName();

  if (loadFromStreamingAsset) {
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(AssetBundles::Utility::GetStreamingAssetsPath() + "/" +
                                                                platform + "/");
  } else {
    initializationOptions_ = InitializationOptions::Load();
    if (!initializationOptions_) {
      ShowStatus("Failed To Initialize. Please Try To Reinstall The APP.");
      co_return;
    }
    auto basePath = ObtainBaseDownloadPath();
    auto phase0 = OperationProcess(basePath, [] { return std::string("Preparing For Update"); },
                              [] { return LocalizationMessageCenter::PleaseCheckYourConnection(); });
    co_await std::move(phase0);
    if (phaseFailed_) {
      ShowCheckYourConnectionNotice();
      co_return;
    }
    baseDownloadingURLPath_ = TrimBlanks(basePath->result);
    engine::Debug::Log("Base Downloading URL Path: " + baseDownloadingURLPath_);
    // The trimming matters because the text becomes the front of an address: "base\n" with
    // platform "P" gives "base/P/", while an untrimmed line end would land in the middle.
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(baseDownloadingURLPath_ + "/" + platform + "/");
  }

  auto checkConnection = [] { return LocalizationMessageCenter::PleaseCheckYourConnection(); };
  auto phase1 = OperationProcess(AssetBundleManager::Initialize(), [] { return std::string("Updating Manifest"); },
                            checkConnection);
  co_await std::move(phase1);
  if (phaseFailed_) {
    ShowCheckYourConnectionNotice();
    co_return;
  }

  float appVersion = 0;
  // A version that is no plain number, such as "1.2.3", skips the whole check and startup goes on;
  // InitializeSettings then supplies an empty version document.
  if (!ParseVersion(engine::Application::version(), appVersion)) {
    engine::Debug::LogError("Unable To Parse Current App Build Version");
  } else {
    if (auto download = AssetBundleManager::DownloadAssetBundle("setting/appbuildversioncheck")) {
      auto phase2 = OperationProcess(download, [] { return std::string("Updating Latest Game Version"); },
                                [] { return std::string("Failed To Update Latest Game Version"); });
      co_await std::move(phase2);
      if (phaseFailed_) {
        ShowCheckYourConnectionNotice();
        co_return;
      }
    }
    auto versionLoad = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("setting/appbuildversioncheck", "AppBuildVersion");
    auto phase3 = OperationProcess(versionLoad, [] { return std::string("Checking Game Version"); },
                              [] { return std::string("Failed To Check Game Version"); });
    co_await std::move(phase3);
    AppBuildVersion bounds;
    std::string why;
    if (!phaseFailed_) {
      const auto text = versionLoad->asset();
      // A missing asset becomes empty text, which ReadAppBuildVersion refuses, so it ends like a
      // failed load. The text is kept because the content set reads this document too.
      documents_["setting/appbuildversioncheck/AppBuildVersion"] = text ? text->text : std::string();
      if (!ReadAppBuildVersion(text ? text->text : std::string(), bounds, why)) {
        engine::Debug::LogError("The version document is refused: " + why);
        ShowStatus("Failed To Check Game Version");
        // Set by hand so that a refused document takes the same way out below as a failed load.
        phaseFailed_ = true;
      }
    }
    if (phaseFailed_) {
      ShowCheckYourConnectionNotice();
      co_return;
    }
    engine::Debug::Log("Compatible Version: " + FloatText(bounds.minCompatibleVersion));
    // Both bounds are inclusive: with 1.5 and 2, versions 1.5 and 2 pass and 2.25 stops here.
    // Versions compare as numbers and not part by part, so "1.10" reads as 1.1 and lies below 1.9.
    // No dialog opens; the update text stays on the screen.
    if (appVersion < bounds.minCompatibleVersion || appVersion > bounds.maxCompatibleVersion) {
      ShowStatus(Translate("GameVersionUpdateRequired"));
      co_return;
    }
    engine::Debug::Log("App Version Check Passed");
  }

  auto checkingText = [] { return std::string("Checking For Updates"); };
  auto checkFailedText = [] { return std::string("Failed To Check For Updates"); };
  auto phase4 = OperationProcess(AssetBundles::AssetBundleInfoOverrider::LoadFromAssetBundle(), checkingText, checkFailedText);
  co_await std::move(phase4);
  if (phaseFailed_) {
    ShowCheckYourConnectionNotice();
    co_return;
  }
  if (AssetBundles::AssetBundleInfoOverrider::hasInstance())
    manager.assetBundleInfoOverrider = AssetBundles::AssetBundleInfoOverrider::instance();

  isAutoDownload_ = false;
  {
    auto contentInfo = AssetBundleManager::GetDownloadContentInfo();
    auto phase5 = OperationProcess(contentInfo, checkingText, checkFailedText);
    co_await std::move(phase5);
  }
  auto sizeQuery = AssetBundleManager::GetDownloadSize(5);
  auto phase6 = OperationProcess(sizeQuery, checkingText, checkFailedText);
  co_await std::move(phase6);

  const size_t count = sizeQuery ? sizeQuery->undownloadedAssetBundles().size() : 0;
  const uint64_t totalBytes = sizeQuery ? sizeQuery->totalBytes() : 0;
  // With nothing to fetch there is no question, but the download phase below still runs.
  if (count != 0 && totalBytes != 0) {
    // Exactly 1048576 bytes still downloads silently; one byte more asks the player first.
    if (totalBytes <= kSilentDownloadBytes) {
      isAutoDownload_ = true;
    } else {
      // Reset before the dialog opens, so an answer from an earlier round cannot end the wait.
      confirmedToDownloadUpdates = false;
      engine::Ref<Initialization> self(this);
      const std::string text = FormatTerm("DownloadDescription", {std::to_string(count), MebibytesText(totalBytes, 100)});
      if (auto* dialog = UI::NoticeDialog::instance()) {
        // Any way of closing the notice counts as consent, since the answer's value is not read.
        dialog->Show(text, [self](bool) {
          if (auto* me = self.Get()) me->confirmedToDownloadUpdates = true;
        });
      } else {
        engine::Debug::LogError("No dialog for the download notice");
        // Without a dialog nobody could answer and the wait below would never end, so the download
        // goes ahead.
        confirmedToDownloadUpdates = true;
      }
      // Also ends when the component is gone, since its flag could then never be set.
      engine::WaitUntil answered([self] { return !self.Get() || self.Get()->confirmedToDownloadUpdates; });
      co_await answered;
    }
  }

  downloadOperation_ = AssetBundleManager::DownloadAllAssetBundles();
  {
    // The text functions hold their own copies of the operation and the flag, so they do not
    // depend on the members.
    auto op = downloadOperation_;
    const bool automatic = isAutoDownload_;
    auto phase7 = OperationProcess(
        op,
        [op, automatic] {
          if (automatic) return Translate("INITIALIZING");
          // The running size has three decimals where the question had two, so it visibly moves:
          // 1600000 bytes read as 1.525 here and as 1.52 there.
          return FormatTerm("DownloadingDescription", {std::to_string(op->overallDownloadProgress()),
                                                       std::to_string(op->maxOverallDownloadProgress()),
                                                       MebibytesText(op->bytes(), 1000)});
        },
        [op, automatic] {
          return automatic ? std::string("Failed To Initialize") : "Failed To Download " + op->downloadingAssetBundleName();
        });
    co_await std::move(phase7);
  }
  if (phaseFailed_) {
    ShowCheckYourConnectionNotice();
    co_return;
  }

  auto phase8 = OperationProcess(AssetBundleInitializationHelper::LoadFromAssetBundle(),
                            [] { return Translate("INITIALIZING"); }, [] { return std::string("Failed To Initialize"); });
  co_await std::move(phase8);
  if (phaseFailed_) co_return;

  RegisterProcesses();
  co_await processHandler_->Start();
  if (processHandler_->isError()) {
    // The bundles were downloaded before the table ran, so a failure here offers the repair and
    // not the connection notice.
    ShowRepairNotice();
    co_return;
  }

  if (!InitializeSettings()) {
    // Kept in the member as well as shown, because Update goes on writing the handler's status
    // each frame.
    afterTableFailure_ = "Failed To Load Settings";
    ShowStatus(afterTableFailure_);
    ShowRepairNotice();
    co_return;
  }
  LateInitialize();
  FinalizeInitialization();
}

// Shared end of a first start and of later visits: it fetches the server list, builds the menu and
// then marks the world as initialized. A failure before that point leaves the mark as it was.
engine::Routine Initialization::DoFinalizeInitialization() {
  auto list = ObtainMasterServerList();
  auto phase9 = OperationProcess(list, [] { return std::string("Retrieving Server List"); },
                            [] { return LocalizationMessageCenter::PleaseCheckYourConnection(); });
  co_await std::move(phase9);
  if (phaseFailed_) {
    afterTableFailure_ = LocalizationMessageCenter::PleaseCheckYourConnection();
    ShowCheckYourConnectionNotice();
    co_return;
  }
  std::string why;
  // This call only tests the list; its result is dropped and why tells whether the text reads. The
  // game manager gets the raw text below, after the test has passed.
  MasterServerListContent::Load(list->result, &why);
  if (!why.empty()) {
    engine::Debug::LogError("The master-server list is not a list: " + why);
    afterTableFailure_ = LocalizationMessageCenter::PleaseCheckYourConnection();
    ShowStatus(afterTableFailure_);
    ShowCheckYourConnectionNotice();
    co_return;
  }
  KorvaneGameManager::LoadMasterServerListContent(list->result);
  engine::Debug::Log("Finalizing Initialization");
  // Only the key's presence counts, not its value, so the line is logged once for as long as the
  // preferences keep the key.
  if (!engine::PlayerPrefs::HasKey("CompleteInitialization")) {
    engine::Debug::Log("[Analytics] level complete: successfully_initialized");
    engine::PlayerPrefs::SetString("CompleteInitialization", "T");
  }
  // A reference that was not assigned is skipped in silence; an assigned one without an asset logs
  // a warning. Neither stops the startup.
  auto makeUI = [this](AssetBundles::BundleGameObjectAssetReferenceProxy& reference) {
    if (!reference.assigned()) return;
    auto prefab = reference.asset();
    if (prefab && prefab->gameObject.Get()) {
      auto* instance = engine::Object::Instantiate(prefab->gameObject.Get(), transform()->position(), transform()->rotation());
      // Activated explicitly, so the instance shows even if its template was saved inactive.
      instance->SetActive(true);
      engine::Debug::Log("Main Menu UI => " + instance->name());
    } else {
      engine::Debug::LogWarning("Main Menu UI asset is null");
    }
  };
  makeUI(mainMenuUIPrefab);
  for (auto& extra : mainMenuExtraUIPrefabs) makeUI(extra);
  // Listeners run when the menu already exists but before the mark is set: on a first start they
  // still see initialized() as false.
  finalizingEvent.Invoke();
  SetInitialized(true);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AssetBundleInitializationHelper)
KORVANE_DEFINE_TYPE(Korvane::Initialization)
