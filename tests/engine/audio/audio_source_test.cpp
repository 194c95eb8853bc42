// The headless audio source: play state over the dsp clock (E51), scheduled starts and
// ends, one-shots, value clamps, the recording mixer and clip loading.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/wav_bytes.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using engine::testing::Wav;

// Drives audio sources without real output by stepping the driver in fixed frames and watching the
// dsp clock. Sources take their play state and position from that clock, and the driver's
// recording mixer keeps an event for writes, starts and ends, which the tests read back per
// object. Each test that makes a source creates its Driver first. End times are checked on the
// clock itself and not just to the nearest frame. The last test needs no driver, as it only parses
// wave bytes built in memory.
constexpr double kFrame = 0.1;

AudioSource* MakeSource(const char* name = "Speaker") {
  return GameObject::Create(name)->AddComponent<AudioSource>();
}

TEST(AudioClock, DspTimeFollowsUnscaledTimeAndIgnoresTimeScale) {
  testing::Driver d;
  const double start = AudioSettings::dspTime();
  d.Steps(5, kFrame);
  EXPECT_NEAR(AudioSettings::dspTime() - start, 0.5, 1e-6);
  // With the time scale at 0 the next five frames must still add 0.5 s.
  d.SetTimeScale(0);
  d.Steps(5, kFrame);
  EXPECT_NEAR(AudioSettings::dspTime() - start, 1.0, 1e-6);
  // The clock can be set outright and then carries on from the new value.
  AudioSettings::SetDspTime(100);
  d.Step(kFrame);
  EXPECT_NEAR(AudioSettings::dspTime(), 100.1, 1e-6);
}

// E51: a clip plays length / |pitch|, or until Stop when it loops.
TEST(AudioSourcePlayState, AClipPlaysItsLengthOverPitchOrLoopsUntilStop) {
  struct Case {
    float length, pitch;
    bool loop;
    double playsFor;  // seconds; infinity: until Stop
  };
  const Case cases[] = {
      {1.0f, 1.0f, false, 1.0}, {1.0f, 2.0f, false, 0.5}, {1.0f, -0.5f, false, 2.0},
      {1.0f, 1.0f, true, std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length << " pitch " << c.pitch << " loop " << c.loop);
    testing::Driver d;
    AudioSource* s = MakeSource();
    s->SetClip(AudioClip::Create("bed", c.length));
    s->SetPitch(c.pitch);
    s->SetLoop(c.loop);
    // Read just before Play so that the recorded end can be compared on the same clock.
    const double t0 = AudioSettings::dspTime();
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    int frames = 0;
    // The cap of 50 frames, or 5 s, is what ends the loop for a looping clip. The longest other
    // case needs 20 frames.
    while (s->isPlaying() && frames < 50) {
      d.Step(kFrame);
      ++frames;
    }
    if (std::isinf(c.playsFor)) {
      EXPECT_TRUE(s->isPlaying());
      // Position wraps within the clip: after 5 s of a 1 s loop it is back at about 0.
      EXPECT_NEAR(s->time(), std::fmod(5.0, c.length), 1e-3);
      s->Stop();
      EXPECT_FALSE(s->isPlaying());
    } else {
      // Half a frame of tolerance means the frame count must be exact. At pitch 2 the 1 s clip
      // stops after 5 frames, and at -0.5 after 20, since only the size of the pitch counts.
      EXPECT_NEAR(frames * kFrame, c.playsFor, kFrame / 2);
      const auto events = d.audio().EventsOf(s);
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back().kind, AudioEventKind::Ended);
      EXPECT_NEAR(events.back().value, t0 + c.playsFor, 1e-6);
      // Ending by itself rewinds the source.
      EXPECT_EQ(s->time(), 0.0f);
    }
  }
}

TEST(AudioSourcePlayState, TimeAdvancesWithPitchAndPlayStartsFromASetTime) {
  testing::Driver d;
  AudioSource* s = MakeSource();
  s->SetClip(AudioClip::Create("bed", 10));
  // Set before Play, which must start from 4 and not rewind: ten frames later the position is 5.
  s->SetTime(4);
  s->Play();
  d.Steps(10, kFrame);
  EXPECT_NEAR(s->time(), 5.0, 1e-4);
  s->SetPitch(2);  // the second half goes twice as fast
  d.Steps(10, kFrame);
  EXPECT_NEAR(s->time(), 7.0, 1e-4);
  // Changing pitch during play moves the planned end as well. At 7 of 10 s, 3 s of clip remain,
  // which take 1.5 s at pitch 2.
  EXPECT_NEAR(s->playEndDspTime() - AudioSettings::dspTime(), 1.5, 1e-4);
}

TEST(AudioSourceScheduling, PlayScheduledStartsOnTheClockAndScheduledEndCutsIt) {
  testing::Driver d;
  AudioSource* s = MakeSource();
  s->SetClip(AudioClip::Create("shot", 1));
  const double t0 = AudioSettings::dspTime();
  s->PlayScheduled(t0 + 0.5);
  EXPECT_TRUE(s->isPlaying());  // scheduled counts as playing
  EXPECT_EQ(s->time(), 0.0f);
  d.Steps(3, kFrame);
  EXPECT_EQ(s->time(), 0.0f);  // not started yet
  // The end may be set while the start is still pending. It cuts the clip after 0.3 s, where it
  // would otherwise run until t0 + 1.5.
  s->SetScheduledEndTime(t0 + 0.8);
  // The clock is now at t0 + 0.7, which is 0.2 s after the scheduled start.
  d.Steps(4, kFrame);
  EXPECT_NEAR(s->time(), 0.2, 1e-4);
  d.Steps(2, kFrame);
  EXPECT_FALSE(s->isPlaying());
  const auto events = d.audio().EventsOf(s);
  // Indexes from the back, so events recorded before the scheduled start do not matter. The one
  // between the start and the end is left unchecked.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[events.size() - 3].kind, AudioEventKind::PlayScheduled);
  EXPECT_NEAR(events[events.size() - 3].value, t0 + 0.5, 1e-9);
  EXPECT_EQ(events.back().kind, AudioEventKind::Ended);
  // The event carries the scheduled end, not the t0 + 0.9 the clock has reached.
  EXPECT_NEAR(events.back().value, t0 + 0.8, 1e-9);

  // A start already past plays at once.
  s->PlayScheduled(0);
  EXPECT_NEAR(s->playStartDspTime(), AudioSettings::dspTime(), 1e-9);
}

TEST(AudioSourceOneShot, OneShotsPlayOverTheSourceAndStopEndsThem) {
  testing::Driver d;
  AudioSource* s = MakeSource();
  auto click = AudioClip::Create("click", 0.3f);
  s->PlayOneShot(click, 0.5f);
  EXPECT_TRUE(s->isPlaying());
  // A one-shot counts as playing but does not take the source's clip slot.
  EXPECT_EQ(s->clip(), nullptr);
  // 0.4 s, just past the end of the 0.3 s click.
  d.Steps(4, kFrame);
  EXPECT_FALSE(s->isPlaying());
  s->PlayOneShot(click);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(d.audio().Count(AudioEventKind::OneShot, s), 2);
}

TEST(AudioSourceValues, ValuesAreClampedAndNaNIsIgnoredWithAWarning) {
  testing::Driver d;
  AudioSource* s = MakeSource("Gun");
  s->SetPriority(300);
  EXPECT_EQ(s->priority(), 256);
  s->SetPriority(-5);
  EXPECT_EQ(s->priority(), 0);
  s->SetVolume(1.7f);
  EXPECT_EQ(s->volume(), 1.0f);
  s->SetPitch(9);
  EXPECT_EQ(s->pitch(), 3.0f);
  s->SetSpatialBlend(-1);
  EXPECT_EQ(s->spatialBlend(), 0.0f);
  // Drops earlier output so that the count at the end covers the NaN calls alone.
  d.ClearLogs();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN needs a check of its own, because every ordered comparison with it is false and a plain
  // range test may let it through. The values clamped above must stay as they were.
  s->SetVolume(nan);
  s->SetPitch(nan);
  s->SetTime(nan);
  s->PlayScheduled(nan);
  EXPECT_EQ(s->volume(), 1.0f);
  EXPECT_EQ(s->pitch(), 3.0f);
  EXPECT_FALSE(s->isPlaying());
  // Four bad calls give four warnings, each naming the game object, with no limit to one per
  // source.
  EXPECT_EQ(d.capture().Count(LogSeverity::Warning, "AudioSource 'Gun'"), 4u);
}

TEST(AudioSourcePlayState, DisabledSourcesDoNotPlayAndDisablingStops) {
  testing::Driver d;
  AudioSource* s = MakeSource();
  s->SetClip(AudioClip::Create("bed", 5));
  s->SetEnabled(false);
  d.ClearLogs();
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(d.capture().Count(LogSeverity::Warning, "Can not play a disabled audio source"), 1u);
  s->SetEnabled(true);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  // Only the deactivation during play records a Stop. Disabling the source earlier, when nothing
  // was playing, must not add one.
  EXPECT_EQ(d.audio().Count(AudioEventKind::Stop, s), 1);
}

TEST(AudioMixerRecord, EveryWriteIsRecordedWithTheDspTime) {
  testing::Driver d;
  AudioSource* s = MakeSource("Radio");
  d.Steps(3, kFrame);
  const double t = AudioSettings::dspTime();
  s->SetVolume(0.25f);
  s->SetOutputAudioMixerGroup(std::make_shared<AudioMixerGroup>(AudioMixerGroup{"SFX"}));
  const auto events = d.audio().EventsOf(s);
  // Exactly the two writes: creating the source records nothing under it.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, AudioEventKind::Set);
  EXPECT_EQ(events[0].property, "volume");
  // 0.25 is exact in binary, so the float survives widening to double and can be compared for
  // equality.
  EXPECT_EQ(events[0].value, 0.25);
  EXPECT_EQ(events[0].object, "Radio");
  EXPECT_DOUBLE_EQ(events[0].dspTime, t);
  // A group is recorded by its name in text, where a number goes into value.
  EXPECT_EQ(events[1].text, "SFX");

  auto* filter = s->gameObject()->AddComponent<AudioLowPassFilter>();
  filter->SetCutoffFrequency(50000);
  EXPECT_EQ(filter->cutoffFrequency(), 22000.0f);
  // The filter's writes are filed under the filter itself, not under the source on the same
  // object.
  EXPECT_EQ(d.audio().Count(AudioEventKind::Set, filter, "cutoffFrequency"), 1);
}


TEST(AudioClipLoad, WaveFilesGiveTheirLengthAndBadBytesGiveNull) {
  // Two channels of 16 bits take 4 bytes per sample frame, so 22050 * 4 bytes at 22050 Hz last 1
  // s.
  auto stereo = AudioClip::FromWav("a", Wav(2, 22050, 16, 22050 * 4));
  ASSERT_NE(stereo, nullptr);
  EXPECT_FLOAT_EQ(stereo->length, 1.0f);
  EXPECT_EQ(stereo->channels, 2);
  auto cut = AudioClip::FromWav("b", Wav(1, 8000, 8, 8000, true));  // data chunk claims more than is there
  ASSERT_NE(cut, nullptr);
  // The length follows the bytes really present: the header's 8000 would give 1 s, but only half
  // of them are there.
  EXPECT_FLOAT_EQ(cut->length, 0.5f);
  std::string error;
  EXPECT_EQ(AudioClip::FromWav("c", "OggS....", &error), nullptr);
  EXPECT_EQ(error, "not a RIFF/WAVE file");
  // Zero channels would make the size of a sample frame 0, leaving no length to compute, so the
  // clip is refused.
  EXPECT_EQ(AudioClip::FromWav("d", Wav(0, 8000, 8, 10), &error), nullptr);
  // 36 bytes hold the 12-byte RIFF header and the 24-byte format chunk, so the cut falls right
  // before the data chunk.
  std::string noData = Wav(1, 8000, 8, 0).substr(0, 36);
  EXPECT_EQ(AudioClip::FromWav("e", noData, &error), nullptr);
  EXPECT_EQ(error, "no data chunk");
}

}  // namespace
}  // namespace engine
