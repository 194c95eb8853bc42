// The phone's bridge behind data/ui/AndroidUtils.prefab on the headless device: the recorder
// sized from the screen, permission requests and their stored answers, saving a recording to
// the gallery (asked for first when the storage permission is missing, given up with a toast
// when no recording comes), sharing and the version label.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/render/render_settings.h"
#include "engine/services/services.h"
#include "engine/testing/driver.h"
#include "ui/menus/device_services.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace {

using Korvane::UI::AndroidPermission;
using Korvane::UI::AndroidUtils;
namespace fs = std::filesystem;

class DeviceServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so two tests of this fixture do not write into the same
    // folder.
    dir = fs::temp_directory_path() / ("korvane_device_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short never reached TearDown, so leftovers are removed before the folder
    // is made anew.
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir.string());
    engine::Application::SetVersion("1.4.2");
    device().mediaDirectory = (dir / "Media").string();
    AndroidUtils::StaticType();
    Korvane::UI::GameVersionDisplay::StaticType();
  }
  void TearDown() override { fs::remove_all(dir); }
  // Loading is kept out of SetUp because the component reads the screen size and asks for
  // permissions when it starts. A test sets those up first and then calls this.
  void Load() {
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/AndroidUtils.prefab"));
    d.Step();
    utils = AndroidUtils::instance();
    ASSERT_NE(utils, nullptr);
  }
  static engine::HeadlessDevice& device() { return engine::HeadlessDevice::current(); }
  // The whole call has to match, arguments included, so a right method with a wrong value counts
  // as not called.
  static bool Called(const std::string& call) {
    const auto& calls = device().bridgeCalls;
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // The file goes into the persistent data folder set in SetUp, where saving looks for it. The
  // temporary stream closes at the end of the statement, so the file is complete on return.
  void Record() { std::ofstream(dir / "Record.mp4") << "video"; }
  std::vector<std::string> Gallery() const {
    std::vector<std::string> names;
    // With an error code a missing Media folder gives an empty list. Without one the iterator
    // would throw in the tests where nothing is saved.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir / "Media", error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  engine::testing::Driver d;
  fs::path dir;
  AndroidUtils* utils = nullptr;
};

TEST_F(DeviceServices, TheRecorderIsSizedFromTheScreenAndTheVersionLabelShows) {
  struct Case {
    int w, h, width, height, bitRate;
  };
  // A width above 720 is brought down to 720 and the height follows: 1080 × 720 / 1920 = 405. Only
  // the width is limited, so 720 × 1280 stays as it is. The bit rate is 16.8 for each pixel: 720 ×
  // 405 × 16.8 = 4898880.
  for (const Case& c : {Case{1920, 1080, 720, 405, 4898880}, Case{640, 360, 640, 360, 3870720}, Case{720, 1280, 720, 1280, 15482880}}) {
    const Korvane::UI::VideoSetup setup = AndroidUtils::VideoSetupFor(c.w, c.h);
    EXPECT_EQ(setup.width, c.width);
    EXPECT_EQ(setup.height, c.height);
    EXPECT_EQ(setup.bitRate, c.bitRate);
    EXPECT_EQ(setup.frameRate, 30);
  }
  engine::Screen::SetResolution(1920, 1080);
  device().permissions["android.permission.RECORD_AUDIO"] = engine::PermissionStatus::ShouldAsk;
  Load();
  EXPECT_TRUE(Called("setupVideo(720,405,4898880,30)"));
  EXPECT_TRUE(Called("setCallback(AndroidUtils,VideoRecorderCallback)"));
  EXPECT_TRUE(Called("requestPermission(android.permission.RECORD_AUDIO)")) << "the microphone is asked for at start";
  EXPECT_EQ(Korvane::UI::UIProbe::Read("AndroidUtils/VersionLabel").text, "v1.4.2");
  EXPECT_EQ(AndroidUtils::GetPermissionStrr(AndroidPermission::WRITE_EXTERNAL_STORAGE),
            "android.permission.WRITE_EXTERNAL_STORAGE");
}

TEST_F(DeviceServices, SavingNamesTheCopyByTheLocalSecondAndAsksForStorageFirst) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  // std::tm counts months from 0 and years from 1900, so 1 is February and shows as 2 in the name.
  // The numbers are not padded with zeros.
  t.tm_mon = 1;
  t.tm_mday = 3;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(AndroidUtils::GalleryFileName(t), "KorvaneMobile_2026_2_3_9_5_7.mp4");

  // Refused: the toast, no save.
  device().permissions["android.permission.WRITE_EXTERNAL_STORAGE"] = engine::PermissionStatus::ShouldAsk;
  device().promptAnswer = engine::PermissionStatus::Denied;
  Load();
  Record();
  utils->SaveVideoToGallery();
  // The headless prompt answers within the call, so the refusal has already ended the save and no
  // frame is needed.
  EXPECT_FALSE(utils->saving());
  EXPECT_EQ(device().toasts, std::vector<std::string>{"Need WRITE_EXTERNAL_STORAGE to save video"});

  // Allowed: saved after the answer.
  device().permissions["android.permission.WRITE_EXTERNAL_STORAGE"] = engine::PermissionStatus::ShouldAsk;
  device().promptAnswer = engine::PermissionStatus::Granted;
  utils->SaveVideoToGallery();
  // After a granted request the save is spread over frames and is still running when the call
  // returns. The loop below gives it at most four frames.
  ASSERT_TRUE(utils->saving());
  for (int i = 0; i < 4 && utils->saving(); ++i) d.Step();
  ASSERT_EQ(Gallery().size(), 1u);
  // Only the prefix is compared because the rest of the name comes from the clock at the time of
  // saving.
  EXPECT_EQ(Gallery()[0].rfind("KorvaneMobile_", 0), 0u);
  EXPECT_EQ(device().toasts.back(), "Video successfully saved");
  EXPECT_TRUE(Called("refreshGallery(" + (dir / "Media" / Gallery()[0]).string() + ")"));
}

TEST_F(DeviceServices, AMissingRecordingGivesUpWithAToast) {
  Load();
  utils->SaveVideoToGallery();
  // Record() was not called, so the save waits for a file that never comes. The loop allows up to
  // 200 × 0.1 = 20 s and stops as soon as the save gives up.
  for (int i = 0; i < 200 && utils->saving(); ++i) d.Step(0.1);
  EXPECT_FALSE(utils->saving());
  EXPECT_EQ(device().toasts, std::vector<std::string>{"Video could not be saved"});
  EXPECT_TRUE(Gallery().empty());
}

TEST_F(DeviceServices, AnAnswerRunsItsCallbackOnceAndSharingAFileSendsItsContentUri) {
  Load();
  int first = 0;
  device().promptAnswer = engine::PermissionStatus::ShouldAsk;  // the player dismisses the prompt
  AndroidUtils::RequestPermission(AndroidPermission::CAMERA, nullptr, [&] { ++first; }, nullptr);
  // The callback has run before RequestPermission returns, because the headless prompt answers at
  // once.
  EXPECT_EQ(first, 1);
  // This second answer belongs to no request. If the callbacks were still stored, it could run the
  // same one again.
  utils->OnDeny();
  EXPECT_EQ(first, 1) << "an answer clears the stored callbacks";

  // Sharing a file sends its content URI, not the link.
  AndroidUtils::ShareAndroid("body", "subject", "https://x", "/data/v.mp4", "video/mp4", true, "Share");
  // The URI is the scheme put in front of the unchanged path. Its third slash is the path's own
  // first one.
  EXPECT_TRUE(Called("share(video/mp4,subject,body,content:///data/v.mp4,Share)"));
}

}  // namespace
