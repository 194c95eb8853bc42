// The two volume settings (stored, clamped, announced, surviving a restart) and the
// components that apply them to one source.

#include "foundation/audio_setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/testing/driver.h"
#include "foundation/audio_test_support.h"
#include "foundation/audio_volume_components.h"

namespace {

using engine::PlayerPrefs;
using Utilities::AudioSetting;

// Volume settings are driven through the static setters, and the effect is read back from the
// stored prefs, from registered receivers, or from the volume an engine source ends up with. Tests
// build their own Driver before touching a setting, so stored values start out empty unless a
// prefs file is copied in. The component tests attach to a source and advance time in frames of
// this length, so their expected volumes follow from frame counts.
constexpr double kSettingFrame = 0.05;

TEST(AudioSettingValues, AFreshInstallReadsHalfAndStoresBothKeys) {
  engine::testing::Driver d;
  EXPECT_FALSE(PlayerPrefs::HasKey("MusicVolume"));
  // One read of the music volume is enough to store both defaults: the sound effect key is checked
  // below although its getter is never called here.
  EXPECT_FLOAT_EQ(AudioSetting::musicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("MusicVolume", -1), 0.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("SoundEffectVolume", -1), 0.5f);
}

TEST(AudioSettingValues, SettersClampAndIgnoreNaN) {
  struct Case {
    float set, stored;
  };
  // The order matters: the last case leaves 0.25 behind, and the NaN check further down relies on
  // finding that value unchanged. 0.25 is also exact in binary, so plain equality holds.
  const Case cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
  engine::testing::Driver d;
  for (const Case& c : cases) {
    AudioSetting::SetMusicVolume(c.set);
    AudioSetting::SetSoundEffectVolume(c.set);
    EXPECT_EQ(AudioSetting::musicVolume(), c.stored);
    EXPECT_EQ(AudioSetting::soundEffectVolume(), c.stored);
    EXPECT_EQ(PlayerPrefs::GetFloat("MusicVolume", -1), c.stored);
    EXPECT_EQ(PlayerPrefs::GetFloat("SoundEffectVolume", -1), c.stored);
  }
  // Cleared so that the single warning counted below can only come from the NaN call.
  d.ClearLogs();
  AudioSetting::SetMusicVolume(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(AudioSetting::musicVolume(), 0.25f);
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Warning, "AudioSetting: NaN ignored for MusicVolume"), 1u);
}

TEST(AudioSettingValues, TheVolumesSurviveARestart) {
  std::filesystem::path saved = std::filesystem::temp_directory_path() / "korvane-audio-setting-prefs.json";
  {
    engine::testing::Driver d;
    AudioSetting::SetMusicVolume(0.3f);
    AudioSetting::SetSoundEffectVolume(0.8f);
    // No save call comes first, so each setter must have written its value to disk by itself. The
    // copy is taken while this driver still exists, since its data folder belongs to it.
    std::filesystem::copy_file(d.dataPath() / PlayerPrefs::kFileName, saved,
                               std::filesystem::copy_options::overwrite_existing);
  }
  engine::testing::Driver next;
  // Must happen before the first volume read under the new driver, or the read would find no
  // stored values and settle on the defaults.
  std::filesystem::copy_file(saved, next.dataPath() / PlayerPrefs::kFileName,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(saved);
  EXPECT_FLOAT_EQ(AudioSetting::musicVolume(), 0.3f);
  EXPECT_FLOAT_EQ(AudioSetting::soundEffectVolume(), 0.8f);
}

// Records who was called and for which kind: the id itself for music, the id plus 32 for sound
// effects, which turns 'A' (65) into 'a' (97). The calls pointer must be set before any volume
// changes, because both callbacks dereference it.
class Listener : public engine::Behaviour, public Utilities::IOnAudioVolumeChanged {
  KORVANE_TYPE(Listener, engine::Behaviour, "Test.AudioSetting.Listener")

 public:
  std::vector<char>* calls = nullptr;
  char id = '?';
  void OnMusicVolumeChanged() override { calls->push_back(id); }
  void OnSoundEffectVolumeChanged() override { calls->push_back(static_cast<char>(id + 32)); }
};

TEST(AudioSettingReceivers, ReceiversHearTheirKindAndDestroyedOnesAreDropped) {
  engine::testing::Driver d;
  AudioSetting::musicVolume();  // loaded before anyone listens
  std::vector<char> calls;
  std::vector<Listener*> listeners;
  for (char id : {'A', 'B', 'C'}) {
    auto* l = engine::GameObject::Create("L")->AddComponent<Listener>();
    l->calls = &calls;
    l->id = id;
    AudioSetting::RegisterCallbackReceiver(l);
    listeners.push_back(l);
  }
  // A second registration and a null one must leave no trace. If the duplicate counted, the log
  // below would hold an extra A and an extra a.
  AudioSetting::RegisterCallbackReceiver(listeners[0]);  // listed once
  AudioSetting::RegisterCallbackReceiver(nullptr);
  AudioSetting::SetMusicVolume(0.1f);
  AudioSetting::SetSoundEffectVolume(0.1f);
  EXPECT_EQ(std::string(calls.begin(), calls.end()), "ABCabc");

  calls.clear();
  // The listener is destroyed while still registered; the step lets the destruction take effect
  // before the next announcement.
  engine::Object::Destroy(listeners[1]->gameObject());
  d.Step(kSettingFrame);  // B is gone without unregistering
  AudioSetting::SetMusicVolume(0.2f);
  EXPECT_EQ(std::string(calls.begin(), calls.end()), "AC");
  calls.clear();
  AudioSetting::UnregisterCallbackReceiver(listeners[0]);
  AudioSetting::SetMusicVolume(0.3f);
  EXPECT_EQ(std::string(calls.begin(), calls.end()), "C");
}

engine::AudioSource* SourceWithVolume(float volume) {
  auto* go = engine::GameObject::Create("Speaker");
  auto* s = go->AddComponent<engine::AudioSource>();
  s->SetVolume(volume);
  return s;
}

TEST(AudioSourceVolumeControllerApply, ScalesItsSourceByItsKindAndFollowsOnlyThatKind) {
  engine::testing::Driver d;
  auto* s = SourceWithVolume(0.8f);
  auto* c = s->gameObject()->AddComponent<Utilities::AudioSourceVolumeController>();  // Music by default
  // Own volume times setting, applied as soon as the component is added: 0.8 x 0.5, the default,
  // gives 0.4.
  EXPECT_FLOAT_EQ(s->volume(), 0.4f);
  AudioSetting::SetMusicVolume(0.25f);
  // Scaled from the remembered 0.8, not from the 0.4 now on the source: 0.8 x 0.25 = 0.2.
  // Compounding would give 0.1.
  EXPECT_FLOAT_EQ(s->volume(), 0.2f);
  AudioSetting::SetSoundEffectVolume(1.0f);
  EXPECT_FLOAT_EQ(s->volume(), 0.2f);
  // A direct write replaces the scaled value on the source, so the controller has to be told to
  // adopt 0.5 as the new base; then 0.5 x 0.25 = 0.125.
  s->SetVolume(0.5f);
  c->RefreshVolume(true);  // takes the source's own volume again
  EXPECT_FLOAT_EQ(c->trueVolume(), 0.5f);
  EXPECT_FLOAT_EQ(s->volume(), 0.125f);
  engine::Object::Destroy(s->gameObject());
  d.Step(kSettingFrame);
  // There is no expectation to check: the test passes if the setter gets by without calling the
  // destroyed controller.
  AudioSetting::SetMusicVolume(0.5f);  // nothing left to call
}

TEST(AudioSourceAvoiderDuck, DucksWhileAnAvoidedSourceIsAudibleAndComesBackAtItsSpeed) {
  engine::testing::Driver d;
  AudioSetting::SetMusicVolume(1.0f);
  auto* music = SourceWithVolume(1.0f);
  auto* voice = SourceWithVolume(1.0f);
  voice->SetClip(audio_test::Clip("announcer", 0.5f));
  auto* avoider = music->gameObject()->AddComponent<Korvane::AudioSourceAvoider>();
  avoider->audioSource = music;
  avoider->audioSourcesToAvoid = {voice};
  voice->Play();
  d.Step(kSettingFrame);
  EXPECT_FLOAT_EQ(music->volume(), 0.0f);  // the first update jumps to the target
  d.Steps(10, kSettingFrame);  // the voice ended at 0.5 s: two frames back up at 1.5 a second
  EXPECT_NEAR(music->volume(), 2 * 1.5f * kSettingFrame, 1e-4);
  // Fifteen frames at 0.075 each would add 1.125 to the 0.15 already reached, so an exact 1 shows
  // that the rise stops at the full volume.
  d.Steps(15, kSettingFrame);
  EXPECT_FLOAT_EQ(music->volume(), 1.0f);
  voice->SetClip(audio_test::Clip("long speech", 5));
  voice->Play();
  int frames = 0;
  // This time the duck is a ramp, not a jump: 1 / 0.075 is 13.3, so silence comes at the 14th
  // frame, 0.70 s against the ideal 0.667 s. The 100-frame limit ends the loop if the volume never
  // reaches zero.
  while (music->volume() > 0 && frames < 100) {
    d.Step(kSettingFrame);
    ++frames;
  }
  EXPECT_NEAR(frames * kSettingFrame, 1.0 / 1.5, kSettingFrame);
}

TEST(AudioSourceVolumeControlCurve, ShapesTheVolumeOverTheCurvesScaledLength) {
  engine::testing::Driver d;
  auto* s = SourceWithVolume(1.0f);
  auto* go = s->gameObject();
  go->SetActive(false);
  auto* control = go->AddComponent<Korvane::AudioSourceVolumeControl>();
  // Two keys with slope 1 make a straight line from 0 to 1, so the curve's value equals its scaled
  // time.
  control->volumeCurve = engine::AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
  control->timeMultiplier = 2;
  control->volumeMultiplier = 0.5f;
  // Called by hand because this is where the length is worked out: the last key's time, 1, times
  // the time multiplier, 2. The object is still inactive, so playback starts with the length in
  // place.
  control->OnBeforeSerialize();
  EXPECT_FLOAT_EQ(control->length, 2.0f);
  go->SetActive(true);
  d.Steps(20, kSettingFrame);  // 1 s of 2: half way along the curve
  // Half way along gives 0.5, times the volume multiplier 0.5. One frame moves the volume by
  // 0.0125, so the tolerance allows for a start one frame off.
  EXPECT_NEAR(s->volume(), 0.25f, 0.02f);
  // Three seconds in total, past the 2 s length: the end value 1 x 0.5 is held.
  d.Steps(40, kSettingFrame);
  EXPECT_FLOAT_EQ(s->volume(), 0.5f);

  // Without a curve there is no length to play over. Two frames run but one warning is expected,
  // so it is not repeated each frame.
  auto* flat = SourceWithVolume(1.0f)->gameObject()->AddComponent<Korvane::AudioSourceVolumeControl>();
  d.ClearLogs();
  d.Steps(2, kSettingFrame);
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Warning, "has no positive length"), 1u);
  (void)flat;
}

}  // namespace
