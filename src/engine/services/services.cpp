/*
 * Answers permission, battery, clock, notification and phone-bridge calls from the current world's
 * HeadlessDevice. Permission state is shared: Permission and PhoneBridge read and change the same
 * map, but log to separate lists, calls and bridgeCalls. Requests and settings visits change that
 * state before they return, so a check made right afterwards sees the new answer. Battery and
 * clock reads are not logged.
 */
#include "engine/services/services.h"

#include <ctime>

#include "engine/core/application.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {
WorldLocal<HeadlessDevice> device;
}

HeadlessDevice& HeadlessDevice::current() { return device.Get(); }

// The map compares transparently, so the string_view is looked up without building a string.
PermissionStatus HeadlessDevice::StatusOf(std::string_view permission) const {
  auto it = permissions.find(permission);
  return it == permissions.end() ? defaultStatus : it->second;
}

// Logs the same "Check" entry as CheckPermission. ShouldAsk counts as not authorized, just like
// Denied.
bool Permission::HasUserAuthorizedPermission(std::string_view permission) {
  auto& d = HeadlessDevice::current();
  d.calls.push_back("Check " + std::string(permission));
  return d.StatusOf(permission) == PermissionStatus::Granted;
}

PermissionStatus Permission::CheckPermission(std::string_view permission) {
  auto& d = HeadlessDevice::current();
  d.calls.push_back("Check " + std::string(permission));
  return d.StatusOf(permission);
}

void Permission::RequestUserPermission(std::string_view permission) {
  auto& d = HeadlessDevice::current();
  d.calls.push_back("Request " + std::string(permission));
  // Gives the permission its own entry, so later changes to defaultStatus no longer affect it.
  d.permissions[std::string(permission)] = d.promptAnswer;
}

void Permission::OpenAppSettings() {
  auto& d = HeadlessDevice::current();
  d.calls.push_back("OpenAppSettings");
  // The page shows every permission of the app; the player's choice applies to the ones
  // that were not granted.
  for (auto& [name, status] : d.permissions)
    if (status != PermissionStatus::Granted) status = d.settingsAnswer;
  // Permissions without an entry live only in the default, so it has to change as well. With a
  // default of Denied and a settings answer of Granted, a permission never asked about then reads
  // as granted.
  if (d.defaultStatus != PermissionStatus::Granted) d.defaultStatus = d.settingsAnswer;
}

float Device::batteryLevel() { return HeadlessDevice::current().batteryLevel; }

std::chrono::system_clock::time_point DeviceClock::UtcNow() {
  const auto& d = HeadlessDevice::current();
  return d.utcNow ? *d.utcNow : std::chrono::system_clock::now();
}

// A scripted offset applies whatever the time asked about; the host's zone is evaluated at that
// time, so daylight saving counts. The host gives seconds east of UTC: 19800 becomes 330 minutes,
// -12600 becomes -210. A failed conversion gives 0.
int DeviceClock::UtcOffsetMinutes(std::chrono::system_clock::time_point when) {
  const auto& d = HeadlessDevice::current();
  if (d.utcOffsetMinutes) return *d.utcOffsetMinutes;
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return static_cast<int>(local.tm_gmtoff / 60);
}

// Replaces the whole channel list; pending notifications are kept.
void LocalNotifications::Initialize(const std::vector<NotificationChannel>& channels) {
  auto& d = HeadlessDevice::current();
  d.notificationChannels = channels;
  std::string call = "Initialize";
  for (const auto& channel : channels) call += " " + channel.id;
  d.notificationCalls.push_back(std::move(call));
}

void LocalNotifications::Cancel(int id) {
  auto& d = HeadlessDevice::current();
  d.notificationCalls.push_back("Cancel " + std::to_string(id));
  // An unknown identifier removes nothing, yet the call is still logged.
  std::erase_if(d.pendingNotifications, [id](const LocalNotification& n) { return n.id == id; });
}

LocalNotification& LocalNotifications::Schedule(const LocalNotification& notification) {
  auto& d = HeadlessDevice::current();
  d.notificationCalls.push_back("Schedule " + std::to_string(notification.id));
  // Removing the old entry first keeps one per identifier and moves a rescheduled one to the end
  // of the list. The returned reference points into that list, so it holds only until the next
  // Schedule or Cancel.
  std::erase_if(d.pendingNotifications, [&](const LocalNotification& n) { return n.id == notification.id; });
  d.pendingNotifications.push_back(notification);
  return d.pendingNotifications.back();
}

void Device::Quit() {
  auto& d = HeadlessDevice::current();
  d.calls.push_back("Quit");
  ++d.quitCount;
  Application::Quit();
}

// Call("share", {"a", "b"}) logs "share(a,b)", and no arguments give "name()". Commas inside an
// argument are not escaped.
void PhoneBridge::Call(std::string_view method, const std::vector<std::string>& args) {
  std::string line(method);
  line += '(';
  for (std::size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + args[i];
  HeadlessDevice::current().bridgeCalls.push_back(line + ')');
}

bool PhoneBridge::HasPermission(std::string_view permission) {
  Call("hasPermission", {std::string(permission)});
  return HeadlessDevice::current().StatusOf(permission) == PermissionStatus::Granted;
}

void PhoneBridge::RequestPermission(std::string_view permission) {
  Call("requestPermission", {std::string(permission)});
  auto& d = HeadlessDevice::current();
  // Stored before the receiver is called, so a receiver that checks the permission sees the new
  // state. The receiver runs inside this call, not in a later frame.
  d.permissions[std::string(permission)] = d.promptAnswer;
  // Denied means the prompt will not show again, hence the never-ask-again answer; ShouldAsk is
  // the plain refusal.
  const char* answer = d.promptAnswer == PermissionStatus::Granted  ? "OnAllow"
                       : d.promptAnswer == PermissionStatus::Denied ? "OnDenyAndNeverAskAgain"
                                                                    : "OnDeny";
  if (d.answerReceiver) d.answerReceiver(answer);
}

void PhoneBridge::ShowToast(std::string_view message) {
  Call("makeText", {std::string(message), "0"});
  // The text is kept on its own as well, so a test can compare it without parsing the logged call.
  HeadlessDevice::current().toasts.emplace_back(message);
}

void PhoneBridge::Share(std::string_view mimeType, std::string_view subject, std::string_view body,
                        std::string_view stream, std::string_view chooserTitle) {
  Call("share", {std::string(mimeType), std::string(subject), std::string(body), std::string(stream),
                 std::string(chooserTitle)});
}

}  // namespace engine
