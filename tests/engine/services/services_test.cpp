// The headless phone: scripted permission answers and the quit call, each recorded.

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/services/services.h"
#include "engine/testing/driver.h"

namespace {

using engine::HeadlessDevice;
using engine::Permission;
using engine::PermissionStatus;

// Runs permission checks, requests and a quit against the HeadlessDevice of a fresh world, then
// reads what the device noted. A scripted answer has to be stored in the device before the request
// that uses it, since the new status is checked straight after the request, with no frame in
// between.
constexpr const char* kStorage = Permission::ExternalStorageWrite;

TEST(ServicesTest, ADeviceGrantsByDefaultAndRecordsEveryCall) {
  engine::testing::Driver d;
  EXPECT_TRUE(Permission::HasUserAuthorizedPermission(kStorage));
  // Comparing the whole vector also shows that nothing was recorded before the check.
  EXPECT_EQ(HeadlessDevice::current().calls, std::vector<std::string>{std::string("Check ") + kStorage});
}

TEST(ServicesTest, ThePromptAndTheSettingsPageApplyThePlayersScriptedAnswer) {
  // One route through the permission states: the status at the start, the player's answer, whether
  // it is given on the settings page or in the prompt, and the status a later check must return.
  struct Case {
    PermissionStatus before, answer;
    bool viaSettings;
    PermissionStatus after;
  };
  for (const Case& c : {Case{PermissionStatus::ShouldAsk, PermissionStatus::Granted, false, PermissionStatus::Granted},
                        Case{PermissionStatus::ShouldAsk, PermissionStatus::Denied, false, PermissionStatus::Denied},
                        Case{PermissionStatus::Denied, PermissionStatus::Granted, true, PermissionStatus::Granted},
                        Case{PermissionStatus::Denied, PermissionStatus::Denied, true, PermissionStatus::Denied}}) {
    // A new world for each row, so that one row's status and answers do not reach the next.
    engine::testing::Driver d;
    auto& device = HeadlessDevice::current();
    device.permissions[kStorage] = c.before;
    EXPECT_FALSE(Permission::HasUserAuthorizedPermission(kStorage));
    if (c.viaSettings) {
      device.settingsAnswer = c.answer;
      Permission::OpenAppSettings();
    } else {
      device.promptAnswer = c.answer;
      Permission::RequestUserPermission(kStorage);
    }
    EXPECT_EQ(Permission::CheckPermission(kStorage), c.after);
    EXPECT_EQ(Permission::HasUserAuthorizedPermission(kStorage), c.after == PermissionStatus::Granted);
  }
}

TEST(ServicesTest, QuitIsRecordedAndEndsTheWorldAtTheEndOfTheFrame) {
  engine::testing::Driver d;
  int quitting = 0;
  engine::Application::quitting().Subscribe([&] { ++quitting; });
  engine::Device::Quit();
  EXPECT_EQ(HeadlessDevice::current().quitCount, 1);
  // Quit has been counted by now, but subscribers hear of it only in the step that follows, which
  // takes this from 0 to 1.
  EXPECT_EQ(quitting, 0);
  d.Step();
  EXPECT_EQ(quitting, 1);
  EXPECT_EQ(HeadlessDevice::current().calls.back(), "Quit");
}

}  // namespace
