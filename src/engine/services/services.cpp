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

}  // namespace engine
