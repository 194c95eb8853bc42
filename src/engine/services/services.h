#pragma once
// The phone services the client's start-up calls: run-time permissions and quitting the app.
// Headless, every device answer comes from the current world's script (HeadlessDevice), and
// every call is recorded there, so a test can play a device that grants, refuses or sends the
// player to the settings page. Main thread only.
//
// Unless a test scripts otherwise the device grants every permission, as a desktop does.
//
// PhoneBridge: the calls into the app's own phone activity (its recorder, permission
// dialogs, gallery, toasts and share sheet), by method name. Headless, every call is
// recorded as "name(arg,arg)" in the device's bridgeCalls, a permission request is answered
// at once with the prompt's answer through the receiver set for answers, and the recorder
// writes nothing: a test places the recording file itself.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What asking about a permission answers: granted; refused (asking again would not show the
// system's prompt, only the app's settings page helps); or the system may still ask the player.
enum class PermissionStatus { Granted, Denied, ShouldAsk };

struct Permission {
  static constexpr const char* ExternalStorageWrite = "android.permission.WRITE_EXTERNAL_STORAGE";

  static bool HasUserAuthorizedPermission(std::string_view permission);
  static PermissionStatus CheckPermission(std::string_view permission);
  // Shows the system's prompt; the player's answer applies at once (headless).
  static void RequestUserPermission(std::string_view permission);
  // Opens the system's settings page of the app; what the player sets there applies at once.
  static void OpenAppSettings();
};

struct Device {
  // Quits the app (Application::Quit, at the end of the frame) and records the call.
  static void Quit();
  // The battery's charge, 0 to 1; negative when the device gives no reading.
  static float batteryLevel();
};

struct PhoneBridge {
  static void Call(std::string_view method, const std::vector<std::string>& args = {});
  // "hasPermission"(permission string).
  static bool HasPermission(std::string_view permission);
  // Answers "OnAllow", "OnDeny" or "OnDenyAndNeverAskAgain" for the request.
  static void RequestPermission(std::string_view permission);
  static void ShowToast(std::string_view message);
  // The share sheet's send intent; `stream` is a content URI (or empty).
  static void Share(std::string_view mimeType, std::string_view subject, std::string_view body, std::string_view stream,
                    std::string_view chooserTitle);
};

// The device's wall clock and time zone. Headless they are the host's unless the device's
// script sets them.
struct DeviceClock {
  static std::chrono::system_clock::time_point UtcNow();
  // Local time minus universal time, in minutes, at `when`.
  static int UtcOffsetMinutes(std::chrono::system_clock::time_point when);
};

// Reminders the phone shows while the app is closed: one pending notification per identifier.
// Headless, every call is recorded in the device's notificationCalls and the pending ones kept.
struct LocalNotification {
  int id = 0;
  std::string title;
  std::string body;
  std::chrono::system_clock::time_point fireTime;
  // Scheduled again when the device clears its delivered notifications (as after a restart).
  bool rescheduleOnDeviceRestart = false;
};

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
};

struct LocalNotifications {
  static void Initialize(const std::vector<NotificationChannel>& channels);
  static void Cancel(int id);
  // Replaces a pending notification of the same identifier; the entry as kept.
  static LocalNotification& Schedule(const LocalNotification& notification);
};

// The scripted device of the current world.
struct HeadlessDevice {
  static HeadlessDevice& current();

  // A permission's state; one absent here reads as defaultStatus.
  std::map<std::string, PermissionStatus, std::less<>> permissions;
  PermissionStatus defaultStatus = PermissionStatus::Granted;
  // What the player answers to the system's prompt, and what they set on the settings page.
  PermissionStatus promptAnswer = PermissionStatus::Granted;
  PermissionStatus settingsAnswer = PermissionStatus::Granted;

  // Every call in order: "Check <name>", "Request <name>", "OpenAppSettings", "Quit".
  std::vector<std::string> calls;
  int quitCount = 0;
  // The scripted battery charge (0 to 1); negative, the default, is no reading.
  float batteryLevel = -1;

  // The phone bridge's calls and toasts, in order, and who hears its answers.
  std::vector<std::string> bridgeCalls;
  std::vector<std::string> toasts;
  std::function<void(std::string_view method)> answerReceiver;
  // The phone's language, by the engine's English name ("English", "Japanese"; Chinese as
  // "Chinese", "ChineseSimplified" or "ChineseTraditional").
  std::string systemLanguage = "English";
  // Where the phone's media store keeps saved videos (empty: no gallery).
  std::string mediaDirectory;

  // The scripted wall clock (none: the host's) and time zone (none: the host's).
  std::optional<std::chrono::system_clock::time_point> utcNow;
  std::optional<int> utcOffsetMinutes;

  // The notification service: its channels, pending notifications in scheduling order, and
  // every call ("Initialize <channel ids>", "Cancel <id>", "Schedule <id>").
  std::vector<NotificationChannel> notificationChannels;
  std::vector<LocalNotification> pendingNotifications;
  std::vector<std::string> notificationCalls;

  PermissionStatus StatusOf(std::string_view permission) const;
};

}  // namespace engine
