#pragma once
// The menus' door to the phone (engine::PhoneBridge): run-time permissions with one pending
// request at a time (a new one replaces the stored answers, an answer clears them), the
// screen recorder sized from the screen (at most 720 wide), saving the recording to the
// gallery, toasts and the share sheet. AndroidUtils lives for the process from the first scene
// that holds it. The version label shows its prefix and the app's version.
//
// Saving looks for the recorder's "/Record.mp4" in the persistent data directory once a frame
// and gives up with a toast after kSaveTimeout; the copy goes to the device's media directory
// (the phone's gallery), never out of the data directory by a relative path, under
// "KorvaneMobile_<y>_<m>_<d>_<h>_<min>_<s>.mp4" of the local time, with "_1", "_2"... when a
// video of the same second is there. Sharing a file sends a content URI of it.
// Main thread only.

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

enum class AndroidPermission : int {
  ACCESS_COARSE_LOCATION, ACCESS_FINE_LOCATION, ADD_VOICEMAIL, BODY_SENSORS, CALL_PHONE, CAMERA, GET_ACCOUNTS,
  PROCESS_OUTGOING_CALLS, READ_CALENDAR, READ_CALL_LOG, READ_CONTACTS, READ_EXTERNAL_STORAGE, READ_PHONE_STATE,
  READ_SMS, RECEIVE_MMS, RECEIVE_SMS, RECEIVE_WAP_PUSH, RECORD_AUDIO, SEND_SMS, USE_SIP, WRITE_CALENDAR,
  WRITE_CALL_LOG, WRITE_CONTACTS, WRITE_EXTERNAL_STORAGE
};

struct VideoSetup {
  int width = 0, height = 0, bitRate = 0, frameRate = 30;
};

class AndroidUtils : public Korvane::PersistentSingleton<AndroidUtils> {
  KORVANE_DECLARE_TYPE(AndroidUtils, engine::Behaviour, "Korvane.UI.AndroidUtils")

 public:
  static constexpr float SCREEN_WIDTH = 720.0f;
  static constexpr const char* VIDEO_NAME = "Record";
  static constexpr float kSaveTimeout = 10;  // s of game time

  static std::string GetPermissionStrr(AndroidPermission permission);
  static VideoSetup VideoSetupFor(int screenWidth, int screenHeight);
  static std::string GalleryFileName(const std::tm& local);

  static bool IsPermitted(AndroidPermission permission);
  static void RequestPermission(AndroidPermission permission, std::function<void()> onAllow,
                                std::function<void()> onDeny, std::function<void()> onDenyAndNeverAskAgain);
  static void ShowToast(const std::string& message);
  static void RefreshGallery(const std::string& path);
  static void OpenGallery();
  static void ShareAndroid(const std::string& body, const std::string& subject, const std::string& url,
                           const std::string& filePath, const std::string& mimeType, bool chooser,
                           const std::string& chooserText);

  void PrepareRecorder();
  void StartRecording();
  void StopRecording();
  void SaveVideoToGallery();
  bool saving() const { return saveStep_ != SaveStep::Idle; }

  // The native side's answers.
  void OnAllow();
  void OnDeny();
  void OnDenyAndNeverAskAgain();
  void VideoRecorderCallback(const std::string&) {}

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum class SaveStep { Idle, FirstFrame, Looking, Refresh };
  void StartSave();
  void Answer(int which);

  std::function<void()> onAllow_, onDeny_, onNever_;
  SaveStep saveStep_ = SaveStep::Idle;
  std::string saveName_, savedPath_;
  float lookingSince_ = 0;
};

class GameVersionDisplay : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameVersionDisplay, engine::Behaviour, "Korvane.UI.GameVersionDisplay")

 public:
  std::string prefix;
  engine::Ref<engine::Text> gameVersionText;

  static void DeclareFields(engine::Fields<GameVersionDisplay>& f) {
    f.Field("prefix", &GameVersionDisplay::prefix).Field("gameVersionText", &GameVersionDisplay::gameVersionText);
  }

 protected:
  void Start() override;
};

}  // namespace Korvane::UI
