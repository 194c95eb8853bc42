#include "engine/services/services.h"

#include "engine/core/application.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {
WorldLocal<HeadlessDevice> device;
}

HeadlessDevice& HeadlessDevice::current() { return device.Get(); }

PermissionStatus HeadlessDevice::StatusOf(std::string_view permission) const {
  auto it = permissions.find(permission);
  return it == permissions.end() ? defaultStatus : it->second;
}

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
  d.permissions[std::string(permission)] = d.promptAnswer;
}

void Permission::OpenAppSettings() {
  auto& d = HeadlessDevice::current();
  d.calls.push_back("OpenAppSettings");
  // The page shows every permission of the app; the player's choice applies to the ones
  // that were not granted.
  for (auto& [name, status] : d.permissions)
    if (status != PermissionStatus::Granted) status = d.settingsAnswer;
  if (d.defaultStatus != PermissionStatus::Granted) d.defaultStatus = d.settingsAnswer;
}

float Device::batteryLevel() { return HeadlessDevice::current().batteryLevel; }

void Device::Quit() {
  auto& d = HeadlessDevice::current();
  d.calls.push_back("Quit");
  ++d.quitCount;
  Application::Quit();
}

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
  d.permissions[std::string(permission)] = d.promptAnswer;
  const char* answer = d.promptAnswer == PermissionStatus::Granted  ? "OnAllow"
                       : d.promptAnswer == PermissionStatus::Denied ? "OnDenyAndNeverAskAgain"
                                                                    : "OnDeny";
  if (d.answerReceiver) d.answerReceiver(answer);
}

void PhoneBridge::ShowToast(std::string_view message) {
  Call("makeText", {std::string(message), "0"});
  HeadlessDevice::current().toasts.emplace_back(message);
}

void PhoneBridge::Share(std::string_view mimeType, std::string_view subject, std::string_view body,
                        std::string_view stream, std::string_view chooserTitle) {
  Call("share", {std::string(mimeType), std::string(subject), std::string(body), std::string(stream),
                 std::string(chooserTitle)});
}

}  // namespace engine
