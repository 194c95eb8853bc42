// The hub's settings panel, assembled from data/ui/SettingsPanel.prefab and read through the
// probe: what empty preferences give and apply at start-up, what the panel's buttons and
// sliders store and what a restart on the same preference file applies; a server reads and
// applies nothing; the quality values outside the enumerations, the camera effects and the
// volume labels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/render_settings.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"
#include "foundation/audio_setting.h"
#include "foundation/control_setting.h"
#include "foundation/quality_setting.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/settings_screens.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "ui/menus/install.h"

namespace settingsscreenstest {
namespace {

using engine::PlayerPrefs;
using Korvane::Settings::ControlSetting;
using Korvane::Settings::QualitySetting;
using Korvane::UI::UIProbe;
using Utilities::AudioSetting;

// Root of the probe paths used in these tests. At joins the rest with a slash, so
// "Resolution/High" becomes "Settings/SettingPanel/Resolution/High".
constexpr const char* kPanel = "Settings/SettingPanel";

std::string At(const std::string& path) { return std::string(kPanel) + "/" + path; }

// The phone's start-up on a 1920 x 1080 screen, then the settings panel opened from the menu.
void StartAndOpen(engine::testing::Driver& d) {
  // The screen size has to be set before Initialize, which derives the applied width from the
  // aspect ratio it finds: 640 * 1920 / 1080 = 1137.8, kept as 1137.
  engine::Screen::SetResolution(1920, 1080);
  QualitySetting::Initialize();
  Korvane::ui::menus::RegisterTypes();
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/CommonUIMotionManager.prefab"));
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/SettingsPanel.prefab"));
  d.Step();
  auto* manager = Korvane::UI::MainMenuPanelManager::instance();
  ASSERT_TRUE(manager);
  manager->OpenSettingPanal();
  d.Step();
  auto* motion = Korvane::UI::UIMotionManager::instance();
  // Waits for the opening motion to settle, for at most 200 frames of 0.05 s, ten seconds of
  // driver time. Without a motion manager the loop ends at once, and the check below decides
  // whether the panel really opened.
  for (int frame = 0; frame < 200 && motion && !motion->idle(); ++frame) d.Step(0.05);
  ASSERT_TRUE(UIProbe::Read(kPanel).active);
}

// Gives null when the path finds no object, so a test can assert on the result before it uses the
// component.
template <class T>
T* Part(const std::string& path) {
  engine::GameObject* go = UIProbe::Find(At(path));
  return go ? go->GetComponent<T>() : nullptr;
}

// Reads what the panel displays, not what is stored: a button counts as chosen while its Mark
// child is active.
bool Marked(const std::string& group, const std::string& button) {
  return UIProbe::Read(At(group + "/" + button + "/Mark")).active;
}

TEST(SettingsPanel, EmptyPreferencesApplyTheDefaultsAndPickedValuesSurviveARestart) {
  engine::testing::Driver d;
  // Taken while the first driver is current, because the second driver below must be pointed at
  // the same folder to find the same preference file.
  const std::string folder = engine::Application::persistentDataPath();
  StartAndOpen(d);
  EXPECT_EQ(engine::Screen::height(), 640);
  EXPECT_EQ(engine::Screen::width(), 1137) << "the start-up aspect ratio, truncated";
  EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), 0) << "full-size textures";
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(engine::QualitySettings::vSyncCount(), 0);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
  EXPECT_FALSE(QualitySetting::enableBloom());
  EXPECT_FALSE(QualitySetting::enableFXAA());
  EXPECT_FALSE(QualitySetting::enableAdvancedFootstep());
  EXPECT_EQ(QualitySetting::shadow(), Korvane::Settings::Shadow::Disable);
  EXPECT_EQ(engine::QualitySettings::shadows(), engine::ShadowQuality::Disable);
  EXPECT_TRUE(ControlSetting::enableAimAssist());
  EXPECT_TRUE(ControlSetting::enableAutoAim());
  EXPECT_TRUE(ControlSetting::dynamicMovementControl());
  EXPECT_EQ(ControlSetting::sensitivity(), 5.0f);
  EXPECT_EQ(AudioSetting::musicVolume(), 0.5f);
  EXPECT_EQ(AudioSetting::soundEffectVolume(), 0.5f);

  // What the panel shows of them.
  EXPECT_TRUE(Marked("Resolution", "High"));
  EXPECT_FALSE(Marked("Resolution", "Low"));
  EXPECT_TRUE(Marked("TextureQuality", "High"));
  EXPECT_EQ(UIProbe::Read(At("Controls/SensitivityValue")).text, "5");
  EXPECT_EQ(UIProbe::Read(At("Sound/MusicValue")).text, "50%");
  EXPECT_EQ(UIProbe::Read(At("Sound/SoundEffectValue")).text, "50%");
  ASSERT_TRUE(Part<engine::Toggle>("Quality/FrameRateToggle"));
  EXPECT_TRUE(Part<engine::Toggle>("Quality/FrameRateToggle")->isOn());
  EXPECT_TRUE(Part<engine::Toggle>("Controls/DynamicJoystickToggle")->isOn());

  // The player picks the low resolution and drags the sensitivity past its end.
  ASSERT_TRUE(Part<engine::Button>("Resolution/Low"));
  // The click takes effect at once: the marks and the screen size are checked with no frame
  // stepped in between.
  EXPECT_TRUE(Part<engine::Button>("Resolution/Low")->Click());
  EXPECT_TRUE(Marked("Resolution", "Low"));
  EXPECT_FALSE(Marked("Resolution", "High")) << "one mark at a time";
  EXPECT_EQ(engine::Screen::height(), 480);
  // 480 * 1920 / 1080 = 853.3, kept as 853. Working from the already reduced 1137 x 640 would give
  // 852.75 and so 852, which means the ratio of the start-up screen is the one in use.
  EXPECT_EQ(engine::Screen::width(), 853);
  // 12 lies past the slider's end. The label then shows 10, and the same limited value is what the
  // restart below finds in the preferences.
  Part<engine::Slider>("Controls/SensitivitySlider")->SetValue(12);
  EXPECT_EQ(UIProbe::Read(At("Controls/SensitivityValue")).text, "10");
  Part<engine::Slider>("Sound/MusicSlider")->SetValue(0.25f);
  EXPECT_EQ(UIProbe::Read(At("Sound/MusicValue")).text, "25%");
  // Auto aim is on by default, so reading it as off after the restart can only come from the
  // stored choice.
  Part<engine::Toggle>("Controls/AutoAimToggle")->SetIsOn(false);
  d.Step();

  {
    engine::testing::Driver restarted;
    // The folder and the screen size are set before Initialize, which reads the preferences and
    // applies them to the screen.
    engine::Application::SetPersistentDataPath(folder);
    engine::Screen::SetResolution(1920, 1080);
    QualitySetting::Initialize();
    // Low is stored as -1, and the fallback of 99 would reveal a missing key. The key's spelling
    // is part of the preference file's format: changing it would lose the choices players have
    // already stored.
    EXPECT_EQ(PlayerPrefs::GetInt("Resoultion", 99), -1);
    EXPECT_EQ(engine::Screen::height(), 480);
    EXPECT_EQ(PlayerPrefs::GetFloat("Sensitivity", 0), 10.0f);
    EXPECT_EQ(ControlSetting::sensitivity(), 10.0f);
    EXPECT_FALSE(ControlSetting::enableAutoAim());
    EXPECT_EQ(AudioSetting::musicVolume(), 0.25f);
    // 0.5 is below the lower limit and is stored as 1. Together with the 12 that became 10 above,
    // this fixes the range at 1 to 10.
    ControlSetting::SetSensitivity(0.5f);
    EXPECT_EQ(PlayerPrefs::GetFloat("Sensitivity", 0), 1.0f);
  }
}

TEST(SettingsPanel, AServerProcessReadsAndAppliesNothing) {
  engine::testing::Driver d;
  // Both stored values differ from what is expected below, so a server that read them would fail
  // the checks.
  PlayerPrefs::SetInt("Framerate", 45);
  PlayerPrefs::SetInt("EnableAdvancedFootstep", 1);
  // The platform must be set before Initialize, which decides there whether to read and apply
  // anything.
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxServer);
  QualitySetting::Initialize();
  // -1 is neither the stored 45 nor the default 60, so no frame rate was applied, and the setting
  // itself stays at 0.
  EXPECT_EQ(engine::Application::targetFrameRate(), -1);
  EXPECT_EQ(QualitySetting::framerate(), 0);
  EXPECT_FALSE(QualitySetting::enableAdvancedFootstep());
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kSystemSetting);
  EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), 0);
}

TEST(SettingsPanel, StoredValuesOutsideTheEnumerationsStayInForceWithNoMark) {
  engine::testing::Driver d;
  // Written before StartAndOpen, whose call to Initialize picks them up. None of the three values
  // has a button or toggle state of its own on the panel.
  PlayerPrefs::SetInt("Framerate", 45);
  PlayerPrefs::SetInt("TextureQuality", -1);
  PlayerPrefs::SetInt("Resoultion", 5);
  StartAndOpen(d);
  EXPECT_EQ(engine::Application::targetFrameRate(), 45);
  auto* fps = Part<engine::Toggle>("Quality/FrameRateToggle");
  ASSERT_TRUE(fps);
  // On stands for 60 and off for 30, as the writes at the end of this test show, so 45 is
  // displayed as off.
  EXPECT_FALSE(fps->isOn());
  EXPECT_EQ(QualitySetting::framerate(), 45) << "showing the toggle writes nothing";
  EXPECT_EQ(engine::QualitySettings::masterTextureLimit(), 3) << "None applies like VeryLow";
  for (const char* b : {"VeryLow", "Low", "Medium", "High"}) EXPECT_FALSE(Marked("TextureQuality", b)) << b;
  // An unknown resolution does not give the 640 of empty preferences. The value 5 leads to a
  // height of 720 and an error in the log.
  EXPECT_EQ(engine::Screen::height(), 720);
  bool logged = false;
  // The |= keeps an earlier match, so other log lines may come before or after the expected one.
  for (const auto& line : d.logs()) logged |= line.severity == engine::LogSeverity::Error && line.text == "out of range";
  EXPECT_TRUE(logged);
  for (const char* b : {"Low", "Medium", "High", "VeryHigh"}) EXPECT_FALSE(Marked("Resolution", b)) << b;
  fps->SetIsOn(true);
  EXPECT_EQ(PlayerPrefs::GetInt("Framerate", 0), 60);
  // Switching off stores 30 and does not return to the 45 found at start-up. The new rate is
  // applied without waiting for a frame.
  fps->SetIsOn(false);
  EXPECT_EQ(PlayerPrefs::GetInt("Framerate", 0), 30);
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  d.ClearLogs();
}

TEST(SettingsPanel, BloomSwitchesEveryCameraInRegistrationOrder) {
  engine::testing::Driver d;
  Korvane::ui::menus::RegisterTypes();
  std::vector<engine::BloomEffect*> blooms;
  for (const char* name : {"MainCamera", "OverlayCamera"}) {
    auto* camera = engine::GameObject::Create(name);
    blooms.push_back(camera->AddComponent<engine::BloomEffect>());
    camera->AddComponent<engine::AntialiasingEffect>();
    camera->AddComponent<Korvane::UI::ImageEffectsHandler>();
  }
  // This frame runs before the extra receiver registers, which puts the cameras' handlers ahead of
  // it in the calling order.
  d.Step();
  // Records, at the moment it is called, whether each bloom is on. Called between the two cameras
  // it would see {true, false}, and called ahead of both {false, false}.
  struct Last : Korvane::Settings::IQualitySettingRefreshCallbackReceiver {
    std::vector<bool> seen;
    std::vector<engine::BloomEffect*> blooms;
    void OnRefreshImageEffects() override {
      for (auto* b : blooms) seen.push_back(b->enabled());
    }
  } last;
  last.blooms = blooms;
  QualitySetting::RegisterCallbackReceiver(&last);
  EXPECT_FALSE(blooms[0]->enabled());
  QualitySetting::SetEnableBloom(true);
  // Exactly two entries also show that registering triggers no callback and that one change of the
  // setting causes one refresh.
  EXPECT_EQ(last.seen, (std::vector<bool>{true, true})) << "both cameras switched before the later receiver";
  EXPECT_EQ(PlayerPrefs::GetInt("EnableBloom", 0), 1);
  // Must come before the destruction below: the receiver still holds a plain pointer to the first
  // bloom, and the next refresh would read through it.
  QualitySetting::UnregisterCallbackReceiver(&last);
  engine::Object::DestroyImmediate(blooms[0]->gameObject());
  QualitySetting::SetEnableBloom(false);
  EXPECT_FALSE(blooms[1]->enabled()) << "a destroyed camera is dropped, the next one still switched";
}

TEST(SettingsPanel, TheJoystickToggleSwapsTheTouchLayoutsJoysticksAtOnce) {
  engine::testing::Driver d;
  StartAndOpen(d);
  auto* layout = engine::GameObject::Create("TouchLayout");
  auto* dynamic = engine::GameObject::Create("DynamicJoystick");
  auto* fixed = engine::GameObject::Create("StaticJoystick");
  dynamic->transform()->SetParent(layout->transform());
  fixed->transform()->SetParent(layout->transform());
  // The layout stays inactive while the controller is added and given its joysticks, so it first
  // becomes active with both fields filled.
  layout->SetActive(false);
  auto* controller = layout->AddComponent<Korvane::UI::ControlCustomizationController>();
  controller->dynamicMovementJoystick = dynamic;
  controller->staticMovementJoystick = fixed;
  layout->SetActive(true);
  EXPECT_TRUE(dynamic->activeSelf());
  EXPECT_FALSE(fixed->activeSelf());
  auto* toggle = Part<engine::Toggle>("Controls/DynamicJoystickToggle");
  ASSERT_TRUE(toggle);
  toggle->SetIsOn(false);
  EXPECT_FALSE(dynamic->activeSelf()) << "swapped with no frame in between";
  EXPECT_TRUE(fixed->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("DynamicMovementControl", 1), 0);
  layout->SetActive(false);
  // The preference changes while the layout is hidden. The joysticks keep their old state until
  // the layout is shown again and reads the setting anew.
  toggle->SetIsOn(true);
  EXPECT_TRUE(fixed->activeSelf()) << "a hidden layout no longer listens";
  layout->SetActive(true);
  EXPECT_TRUE(dynamic->activeSelf()) << "and catches up when shown";
  EXPECT_FALSE(fixed->activeSelf());
}

TEST(SettingsPanel, VolumeLabels) {
  // The cases around 0.01 matter most. A plain percentage of 0.01 would be 1%, yet the label says
  // 0%, while 0.011 gives 1.1 and is shown as 1%.
  struct Case {
    float volume;
    const char* text;
  } cases[] = {{0.5f, "50%"}, {0.01f, "0%"}, {0.0f, "0%"}, {0.011f, "1%"}, {1.0f, "100%"}};
  for (const Case& c : cases)
    EXPECT_EQ(Korvane::UI::VolumeSettingControllerBase::PercentText(c.volume), c.text) << c.volume;
}

}  // namespace
}  // namespace settingsscreenstest
