/*
 * Drives the phone's permission prompts, video recorder, gallery and sharing through
 * engine::PhoneBridge. A permission request stores up to three callbacks; the receiver installed
 * by Start passes the phone's reply to Answer, which runs the matching one. Preparing the recorder
 * and saving a video both go through that gate when their permission is missing. A save then
 * advances step by step in Update, which waits for the recorded file, copies it to the gallery and
 * asks for a refresh. GameVersionDisplay separately fills a label with the version.
 */
#include "ui/menus/device_services.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/render/render_settings.h"
#include "engine/services/services.h"

namespace Korvane::UI {

namespace deviceservices_detail {

// Indexed by the numeric value of AndroidPermission, so the order here must follow that enum; 0
// gives ACCESS_COARSE_LOCATION.
constexpr std::array<const char*, 24> kPermissionNames = {
    "ACCESS_COARSE_LOCATION", "ACCESS_FINE_LOCATION", "ADD_VOICEMAIL", "BODY_SENSORS", "CALL_PHONE", "CAMERA",
    "GET_ACCOUNTS", "PROCESS_OUTGOING_CALLS", "READ_CALENDAR", "READ_CALL_LOG", "READ_CONTACTS",
    "READ_EXTERNAL_STORAGE", "READ_PHONE_STATE", "READ_SMS", "RECEIVE_MMS", "RECEIVE_SMS", "RECEIVE_WAP_PUSH",
    "RECORD_AUDIO", "SEND_SMS", "USE_SIP", "WRITE_CALENDAR", "WRITE_CALL_LOG", "WRITE_CONTACTS",
    "WRITE_EXTERNAL_STORAGE"};

std::filesystem::path Recording() { return engine::Application::persistentDataPath() + "/Record.mp4"; }

// The phone's gallery; a device without one keeps saved videos inside the data directory.
std::filesystem::path Gallery() {
  const std::string& media = engine::HeadlessDevice::current().mediaDirectory;
  return media.empty() ? std::filesystem::path(engine::Application::persistentDataPath()) / "VideoRecorders"
                       : std::filesystem::path(media);
}

void CallRecorder() {
  engine::PhoneBridge::Call("setFileName", {AndroidUtils::VIDEO_NAME});
  engine::PhoneBridge::Call("prepareRecorder");
}

}  // namespace deviceservices_detail

namespace device = deviceservices_detail;

// A value past the table yields the bare prefix, with no permission name.
std::string AndroidUtils::GetPermissionStrr(AndroidPermission permission) {
  const auto index = static_cast<std::size_t>(permission);
  return std::string("android.permission.") + (index < device::kPermissionNames.size() ? device::kPermissionNames[index] : "");
}

// A screen no wider than SCREEN_WIDTH keeps its size; a wider one is scaled down to that width,
// its height by the same ratio and cut to a whole number. The bit rate follows the resulting area:
// 720 by 1280 gives 921600 / 100 * 240 * 7 = 15482880.
VideoSetup AndroidUtils::VideoSetupFor(int screenWidth, int screenHeight) {
  VideoSetup setup;
  const bool narrow = static_cast<float>(screenWidth) <= SCREEN_WIDTH;
  setup.width = narrow ? screenWidth : static_cast<int>(SCREEN_WIDTH);
  setup.height = narrow || screenWidth <= 0
                     ? screenHeight
                     : static_cast<int>(static_cast<float>(screenHeight) * SCREEN_WIDTH / static_cast<float>(screenWidth));
  setup.bitRate = static_cast<int>(static_cast<float>(setup.width) * static_cast<float>(setup.height) / 100.0f * 240.0f * 7.0f);
  return setup;
}

// tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is written as 3. Numbers are not
// padded: 7 minutes gives 7, not 07.
std::string AndroidUtils::GalleryFileName(const std::tm& t) {
  return "KorvaneMobile_" + std::to_string(t.tm_year + 1900) + "_" + std::to_string(t.tm_mon + 1) + "_" +
         std::to_string(t.tm_mday) + "_" + std::to_string(t.tm_hour) + "_" + std::to_string(t.tm_min) + "_" +
         std::to_string(t.tm_sec) + ".mp4";
}

bool AndroidUtils::IsPermitted(AndroidPermission permission) {
  return engine::PhoneBridge::HasPermission(GetPermissionStrr(permission));
}

// One set of callbacks is held, so a later request replaces the earlier set. It is stored before
// the prompt goes out, so that the answer finds it however soon it comes. Without an instance the
// prompt still goes out, but these callbacks are dropped.
void AndroidUtils::RequestPermission(AndroidPermission permission, std::function<void()> onAllow,
                                     std::function<void()> onDeny, std::function<void()> onDenyAndNeverAskAgain) {
  if (auto* self = instance()) {
    self->onAllow_ = std::move(onAllow);
    self->onDeny_ = std::move(onDeny);
    self->onNever_ = std::move(onDenyAndNeverAskAgain);
  }
  engine::PhoneBridge::RequestPermission(GetPermissionStrr(permission));
}

void AndroidUtils::Answer(int which) {
  std::function<void()> chosen = which == 0 ? onAllow_ : which == 1 ? onDeny_ : onNever_;
  // Cleared before the chosen callback runs, because that callback may request another permission
  // and its new set must not be wiped.
  onAllow_ = onDeny_ = onNever_ = nullptr;
  if (chosen) chosen();
}

void AndroidUtils::OnAllow() { Answer(0); }
void AndroidUtils::OnDeny() { Answer(1); }
void AndroidUtils::OnDenyAndNeverAskAgain() { Answer(2); }

void AndroidUtils::ShowToast(const std::string& message) { engine::PhoneBridge::ShowToast(message); }
void AndroidUtils::RefreshGallery(const std::string& path) { engine::PhoneBridge::Call("refreshGallery", {path}); }
void AndroidUtils::OpenGallery() { engine::PhoneBridge::Call("openGallery"); }

// A file takes precedence over url when both are given, and chooserText is dropped unless chooser
// is set.
void AndroidUtils::ShareAndroid(const std::string& body, const std::string& subject, const std::string& url,
                                const std::string& filePath, const std::string& mimeType, bool chooser,
                                const std::string& chooserText) {
  // A file goes as a content URI: the phone refuses to hand plain file paths to other apps.
  const std::string stream = !filePath.empty() ? "content://" + filePath : url;
  engine::PhoneBridge::Share(mimeType, subject, body, stream, chooser ? chooserText : std::string());
}

void AndroidUtils::Start() {
  // A reply other than OnAllow or OnDeny is treated as a lasting refusal. The instance is looked
  // up for each reply instead of being captured.
  engine::HeadlessDevice::current().answerReceiver = [](std::string_view method) {
    auto* self = instance();
    if (!self) return;
    if (method == "OnAllow") self->OnAllow();
    else if (method == "OnDeny") self->OnDeny();
    else self->OnDenyAndNeverAskAgain();
  };
  const VideoSetup setup = VideoSetupFor(engine::Screen::width(), engine::Screen::height());
  engine::PhoneBridge::Call("setupVideo", {std::to_string(setup.width), std::to_string(setup.height),
                                           std::to_string(setup.bitRate), std::to_string(setup.frameRate)});
  engine::PhoneBridge::Call("setCallback", {"AndroidUtils", "VideoRecorderCallback"});
  if (IsPermitted(AndroidPermission::RECORD_AUDIO)) {
    engine::Debug::Log("Permission for recording is already set!");
  } else {
    engine::Debug::Log("Requesting permission for recording");
    RequestPermission(AndroidPermission::RECORD_AUDIO, nullptr, nullptr, nullptr);
  }
}

void AndroidUtils::OnDestroy() {
  // A duplicate must not shut down the recorder or remove the receiver that the live instance
  // uses.
  if (instance() == this) {
    engine::PhoneBridge::Call("cleanUpRecorder");
    engine::HeadlessDevice::current().answerReceiver = nullptr;
  }
  PersistentSingleton::OnDestroy();
}

void AndroidUtils::PrepareRecorder() {
  if (IsPermitted(AndroidPermission::RECORD_AUDIO)) {
    device::CallRecorder();
    return;
  }
  const auto refused = [] { ShowToast("Need microphone to record voice"); };
  RequestPermission(AndroidPermission::RECORD_AUDIO, &device::CallRecorder, refused, refused);
}

void AndroidUtils::StartRecording() { engine::PhoneBridge::Call("startRecording"); }
void AndroidUtils::StopRecording() { engine::PhoneBridge::Call("stopRecording"); }

void AndroidUtils::SaveVideoToGallery() {
  if (IsPermitted(AndroidPermission::WRITE_EXTERNAL_STORAGE)) {
    StartSave();
    return;
  }
  const auto refused = [] { ShowToast("Need WRITE_EXTERNAL_STORAGE to save video"); };
  RequestPermission(AndroidPermission::WRITE_EXTERNAL_STORAGE, [this] { StartSave(); }, refused, refused);
}

// Starts the work that Update carries on with. The timeout counts from here, and a call during a
// running save starts over.
void AndroidUtils::StartSave() {
  saveStep_ = SaveStep::FirstFrame;
  lookingSince_ = engine::Time::time();
}

void AndroidUtils::Update() {
  switch (saveStep_) {
    case SaveStep::Idle:
      return;
    case SaveStep::FirstFrame: {
      // The name is fixed once, so waiting for the file does not change the time in it.
      const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
      std::tm local{};
      localtime_r(&now, &local);
      saveName_ = GalleryFileName(local);
      saveStep_ = SaveStep::Looking;
      return;
    }
    case SaveStep::Looking: {
      std::error_code error;
      if (!std::filesystem::exists(device::Recording(), error)) {
        if (engine::Time::time() - lookingSince_ >= kSaveTimeout) {
          saveStep_ = SaveStep::Idle;
          ShowToast("Video could not be saved");
        }
        return;
      }
      const std::filesystem::path gallery = device::Gallery();
      std::filesystem::create_directories(gallery, error);
      std::filesystem::path target = gallery / saveName_;
      // Drops the four characters of .mp4 to put a number before them: if a.mp4 and a_1.mp4 exist,
      // the copy becomes a_2.mp4. copy_file without options refuses an existing target, so a free
      // name is needed.
      const std::string stem = saveName_.substr(0, saveName_.size() - 4);
      for (int n = 1; std::filesystem::exists(target, error); ++n) target = gallery / (stem + "_" + std::to_string(n) + ".mp4");
      // A directory that could not be made shows up here as a failed copy, which ends the save
      // without a refresh.
      if (!std::filesystem::copy_file(device::Recording(), target, error)) {
        engine::Debug::LogError("Video could not be copied to the gallery: " + error.message());
        ShowToast("Video could not be saved");
        saveStep_ = SaveStep::Idle;
        return;
      }
      ShowToast("Video successfully saved");
      savedPath_ = target.string();
      saveStep_ = SaveStep::Refresh;
      return;
    }
    case SaveStep::Refresh:
      RefreshGallery(savedPath_);
      saveStep_ = SaveStep::Idle;
      return;
  }
}

// The text is put together once at start; a missing label is passed over.
void GameVersionDisplay::Start() {
  if (auto* label = gameVersionText.Get()) label->text = prefix + engine::Application::version();
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::AndroidUtils)
KORVANE_DEFINE_TYPE(Korvane::UI::GameVersionDisplay)
