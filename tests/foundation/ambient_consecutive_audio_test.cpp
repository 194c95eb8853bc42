// Ambience (fades, end sound, one-shots), weapon-fire streams scheduled on the audio clock,
// muffling by distance, and what of them exists only on a client.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"
#include "engine/testing/driver.h"
#include "foundation/ambient_audio.h"
#include "foundation/audio_test_support.h"
#include "foundation/consecutive_audio.h"
#include "foundation/distance_equalizer.h"

namespace {

using audio_test::Clip;
using engine::AudioEventKind;
using engine::AudioSettings;
using QeUtility::ConsecutiveAudioPlayer;
using QeUtility::ConsecutiveAudioSource;

// Runs audio components in a simulated world, mostly in steps of this many seconds, and judges
// them by the events the driver records and by the state of their sources. Streams create their
// sub-sources only while client networking is active, so the stream tests make the driver first,
// then ClientNetworking, then the objects. Stream and Ambience assemble the objects shared by
// several tests. Scheduled starts are compared on the audio clock rather than in frames, which is
// why their tolerances are far smaller than one step.
constexpr double kAmbientFrame = 0.02;

// A host in the test's world, so that the client's networking is active.
struct ClientNetworking {
  // The server has to listen before the local client can connect to it.
  ClientNetworking() {
    engine::NetworkServer::ListenLocalOnly();
    client.ConnectLocalServer();
  }
  // Undoes the constructor in reverse order. The networking state is global, and the headless test
  // asserts that no client is active when it begins.
  ~ClientNetworking() {
    client.Shutdown();
    engine::NetworkServer::Shutdown();
  }
  engine::NetworkClient client;
};

TEST(ClientOnlyAudio, AHeadlessServerMakesNoSubSourcesAndHasNoListeningPoint) {
  engine::testing::Driver d;
  ASSERT_FALSE(engine::NetworkClient::active());
  auto* go = engine::GameObject::Create("Rifle");
  go->AddComponent<engine::AudioSource>();
  auto* stream = go->AddComponent<QeUtility::DistanceEqualizedConsecutiveAudioSource>();
  EXPECT_EQ(stream->subAudioSources().size(), 1u);
  EXPECT_EQ(go->transform()->childCount(), 0);
  EXPECT_EQ(go->GetComponent<QeUtility::DistanceEqualizer>(), nullptr);
  engine::GameObject::Create("Ears")->AddComponent<QeUtility::AudioListenerTarget>();
  // The target is registered without a client, but it is not offered as the listening point; the
  // same target becomes active once a client exists.
  EXPECT_EQ(QeUtility::AudioListenerTarget::actives().size(), 1u);
  EXPECT_EQ(QeUtility::AudioListenerTarget::active(), nullptr);

  ClientNetworking net;
  ASSERT_TRUE(engine::NetworkClient::active());
  EXPECT_NE(QeUtility::AudioListenerTarget::active(), nullptr);
  auto* clientGun = engine::GameObject::Create("Rifle");
  // Set before the stream is added, because the sub-sources take their priority from this source
  // when they are made.
  clientGun->AddComponent<engine::AudioSource>()->SetPriority(40);
  auto* clientStream = clientGun->AddComponent<QeUtility::DistanceEqualizedConsecutiveAudioSource>();
  // Fatal, because an element is read by index below. The same component had a single sub-source
  // and no children before the client connected.
  ASSERT_EQ(clientStream->subAudioSources().size(), 5u);
  EXPECT_EQ(clientGun->transform()->GetChild(0)->name(), "SubAudioSource");
  EXPECT_EQ(clientStream->subAudioSources()[3].audioSource->priority(), 40);
  auto* equalizer = clientGun->GetComponent<QeUtility::DistanceEqualizer>();
  ASSERT_NE(equalizer, nullptr);
  EXPECT_EQ(equalizer->lowPassFilters().size(), 5u);
}

// A rifle with a stream and its player. The driver parameter is not read; it obliges the caller to
// have one before objects are created. Build this after ClientNetworking, or the stream has one
// sub-source instead of five.
struct Stream {
  explicit Stream(engine::testing::Driver&) {
    auto* go = engine::GameObject::Create("Rifle");
    go->AddComponent<engine::AudioSource>();
    source = go->AddComponent<ConsecutiveAudioSource>();
    player = go->AddComponent<ConsecutiveAudioPlayer>();
    player->audioSource = source;
    clips.clips = {Clip("shot1", 0.6f), Clip("shot2", 0.6f)};
  }
  // Returns the start times of scheduled shots in the order they were recorded. It does not filter
  // by source, so it fits a world with one stream, and clearing the recorded events also empties
  // it.
  std::vector<double> Starts(engine::testing::Driver& d) const {
    std::vector<double> out;
    for (const auto& e : d.audio().events())
      if (e.kind == AudioEventKind::PlayScheduled) out.push_back(e.value);
    return out;
  }
  ConsecutiveAudioSource* source;
  ConsecutiveAudioPlayer* player;
  AudioSourcePooling::AudioClips clips;
};

TEST(ConsecutiveAudioStream, ShotsAreScheduledAheadAtTheIntervalAndTheRhythmHolds) {
  engine::testing::Driver d;
  ClientNetworking net;
  Stream s(d);
  const double t = AudioSettings::dspTime();
  // Only places the request. Nothing is scheduled until the step below, so the first shot starts
  // one frame after t.
  s.player->Play(s.clips, {}, 10, 0.1);
  d.Step(kAmbientFrame);  // the late update schedules one shot per free sub-source
  const double t0 = t + kAmbientFrame;
  std::vector<double> starts = s.Starts(d);
  ASSERT_EQ(starts.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(starts[static_cast<std::size_t>(i)], t0 + 0.1 * i, 1e-9);
  // Shots of one call never repeat a clip back to back.
  for (int i = 1; i < 5; ++i) {
    auto& subs = s.source->subAudioSources();
    // With two clips in the list this means that they alternate.
    EXPECT_NE(subs[static_cast<std::size_t>(i)].audioSource->clip(), subs[static_cast<std::size_t>(i - 1)].audioSource->clip());
  }
  d.RunUntil([&] { return s.Starts(d).size() > 5; }, 100, kAmbientFrame);
  starts = s.Starts(d);
  EXPECT_NEAR(starts[5], t0 + 0.5, 1e-9);  // the first sub-source is free again after T + 0.1
  EXPECT_GE(AudioSettings::dspTime(), t0 + 0.1);
  // Shot six is scheduled about 0.1 s after the first although it starts at +0.5, so the stream
  // works well ahead of the clock. The two frames allow for the step on which the sub-source is
  // found free.
  EXPECT_LT(AudioSettings::dspTime(), t0 + 0.1 + 2 * kAmbientFrame);
  d.Steps(30, kAmbientFrame);
  starts = s.Starts(d);
  // Frames and shots do not line up, yet the gaps stay exact, because a start follows from the
  // previous one and not from the frame that schedules it.
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 0.1, 1e-9);
}

TEST(ConsecutiveAudioStream, StopCancelsWhatHasNotStartedAndTheNextPlayStartsANewRhythm) {
  engine::testing::Driver d;
  ClientNetworking net;
  Stream fresh(d);
  fresh.player->Play(fresh.clips, {}, 10, 0.1);
  d.Step(kAmbientFrame);
  const double start = fresh.Starts(d).front();
  d.Steps(12, kAmbientFrame);
  d.Step(0.01);  // 0.25 s after the first shot
  // 12 * 0.02 + 0.01 = 0.25, halfway between the shots at +0.2 and +0.3, so one has started and
  // the other has not.
  ASSERT_NEAR(AudioSettings::dspTime() - start, 0.25, 1e-6);
  // Leaves only events from after the stop for the comparison at the end; the first start was
  // copied before this.
  d.audio().Clear();
  fresh.source->Stop();
  // Sub-sources 0 and 1 are left out below, because by now they can already hold later shots.
  auto& f = fresh.source->subAudioSources();
  EXPECT_TRUE(f[2].audioSource->isPlaying());   // started at +0.2: sounds on
  EXPECT_FALSE(f[3].audioSource->isPlaying());  // +0.3 cancelled
  EXPECT_FALSE(f[4].audioSource->isPlaying());  // +0.4 cancelled
  EXPECT_FALSE(f[3].audioSource->enabled());
  // Zero means there is no rhythm to continue.
  EXPECT_EQ(fresh.source->lastScheduledEndTime(), 0.0);

  // The next request starts a new rhythm now.
  fresh.player->Play(fresh.clips, {}, 10, 0.1);
  // Stopped before any step, so the first of the two requests schedules nothing.
  fresh.player->Stop();
  fresh.player->Play(fresh.clips, {}, 10, 0.1);
  d.Step(kAmbientFrame);
  const std::vector<double> restarted = fresh.Starts(d);
  ASSERT_FALSE(restarted.empty());
  // The old rhythm would have gone on at a multiple of 0.1 after the first start; the new one
  // begins at the current time.
  EXPECT_NEAR(restarted.front(), AudioSettings::dspTime(), 1e-9);
}

TEST(ConsecutiveAudioStream, AStallPastTheLastEndStartsANewRhythmAndNullClipsKeepIt) {
  engine::testing::Driver d;
  ClientNetworking net;
  Stream s(d);
  auto& subs = s.source->subAudioSources();
  const double t = AudioSettings::dspTime();
  // Goes to the source directly, without the player, so it takes effect without a step.
  EXPECT_TRUE(s.source->TryScheduleAudioClip(nullptr, {}, 0, 0.1));  // silent, but in rhythm
  EXPECT_NEAR(s.source->lastScheduledEndTime(), t + 0.5, 1e-9);
  EXPECT_FALSE(subs[0].audioSource->isPlaying());
  // Well past the scheduled end at t + 0.5, so the next shot starts at the current time instead of
  // catching up at t + 0.1.
  AudioSettings::SetDspTime(t + 2.0);  // a long stall
  EXPECT_TRUE(s.source->TryScheduleAudioClip(s.clips, {}, 0, 0.1));
  // Sub-source 0 was still free, since the null clip did not occupy it.
  EXPECT_NEAR(subs[0].scheduledStartTime, t + 2.0, 1e-9);
  EXPECT_NEAR(s.source->lastScheduledEndTime(), t + 2.5, 1e-9);
  d.ClearLogs();
  // Comparisons with a value that is not a number are false, so it has to be refused explicitly;
  // the refusal returns false and logs one warning.
  EXPECT_FALSE(s.source->TryScheduleAudioClip(s.clips, {}, 0, std::nan("")));
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Warning, "the interval must be"), 1u);
}

TEST(DistanceEqualizerCutoff, TheCutoffFallsWithDistanceFromTheListeningPoint) {
  engine::testing::Driver d;
  ClientNetworking net;
  auto* ears = engine::GameObject::Create("Ears");
  ears->AddComponent<QeUtility::AudioListenerTarget>();
  auto* go = engine::GameObject::Create("Gun");
  auto* source = go->AddComponent<engine::AudioSource>();
  auto* eq = go->AddComponent<QeUtility::DistanceEqualizer>();
  eq->AddAudioSource(source);
  eq->AddAudioSource(source);  // listed once
  EXPECT_EQ(eq->audioSources().size(), 1u);
  auto* filter = go->GetComponent<engine::AudioLowPassFilter>();
  ASSERT_NE(filter, nullptr);
  struct Case {
    float distance, cutoff;
  };
  // Up to a distance of 1 the cutoff stays at its full 22000. At 10 it is 22000 * 0.6^0.576, about
  // 16392.
  const Case cases[] = {{0.5f, 22000}, {1, 22000}, {10, 22000 * std::pow(0.6f, 0.576f)}};
  for (const Case& c : cases) {
    go->transform()->SetPosition(engine::Vector3(0, 0, c.distance));
    // The filter follows the new distance only when the world is stepped; CutoffAt below answers
    // for a distance without moving anything.
    d.Step(kAmbientFrame);
    EXPECT_NEAR(filter->cutoffFrequency(), c.cutoff, 1.0f) << c.distance;
  }
  EXPECT_NEAR(eq->CutoffAt(10), 16390, 5);
}

TEST(WallDistanceEqualizer, EachWallCrossedLowersTheVolumeAndTheCutoff) {
  engine::testing::Driver d;
  engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
  auto* speaker = engine::GameObject::Create("Radio");
  speaker->transform()->SetPosition({0, 0, 20});
  auto* source = speaker->AddComponent<engine::AudioSource>();
  // This is the global DistanceEqualizer, a different class from QeUtility::DistanceEqualizer in
  // the test above. It counts walls and works here without a client.
  auto* eq = speaker->AddComponent<DistanceEqualizer>();
  eq->Debugging = false;
  d.Step(kAmbientFrame);
  auto* filter = speaker->GetComponent<engine::AudioLowPassFilter>();
  ASSERT_NE(filter, nullptr);
  const float power = 0.3f * 10;
  // power is 3, so the exponent is 10 * 27 / 1000 = 0.27 and the open cutoff is about 19166.
  const float open = 22000 * std::pow(0.6f, (20 - 10) * power * power * power / 1000);
  EXPECT_EQ(eq->walls(), 0);
  EXPECT_NEAR(source->volume(), 1.0f, 1e-5f);
  EXPECT_NEAR(filter->cutoffFrequency(), open, 1.0f);

  for (float z : {5.0f, 12.0f}) {
    auto* wall = engine::GameObject::Create("Wall")->AddComponent<engine::BoxCollider>();
    // Wide enough to cross the straight line from the listener at z = 0 to the radio at z = 20.
    wall->size = {10, 10, 0.5f};
    wall->transform()->SetPosition({0, 0, z});
  }
  d.Step(kAmbientFrame);
  EXPECT_EQ(eq->walls(), 2);
  // Two walls take the volume from 1.0 to 0.9.
  EXPECT_NEAR(source->volume(), 0.9f, 1e-5f);
  // atan(12) is about 1.488, and half of it takes away 74 % of the open cutoff, leaving about
  // 4910. The arctangent levels off, so by this formula further walls change little.
  EXPECT_NEAR(filter->cutoffFrequency(), open - std::atan(6.0f * 2) * open * 0.5f, 1.0f);

  // Beyond the source's reach nothing is recomputed.
  source->SetMaxDistance(15);
  // The radio is 20 away and its reach is now 15. Were the equalizer still working, it would
  // overwrite this value on the next step.
  source->SetVolume(0.3f);
  d.Step(kAmbientFrame);
  EXPECT_FLOAT_EQ(source->volume(), 0.3f);
}

// Builds the ambience on an inactive object, so nothing starts while it is half assembled. Tests
// set their options first and then activate it. The children hold the one-shot and end sources and
// become active together with their parent.
struct Ambience {
  Ambience() {
    go = engine::GameObject::Create("Forest");
    go->SetActive(false);
    bed = go->AddComponent<engine::AudioSource>();
    bed->SetClip(Clip("wind", 30));
    bed->SetLoop(true);
    // The level that a fade-in climbs to, not the level it starts from.
    bed->SetVolume(0.6f);
    shots = engine::GameObject::Create("Birds", go->transform())->AddComponent<engine::AudioSource>();
    shots->SetVolume(0.5f);
    ends = engine::GameObject::Create("Ends", go->transform())->AddComponent<engine::AudioSource>();
    ambient = go->AddComponent<AmbientAudio>();
    ambient->loopAudioSource = bed;
    ambient->soundAudioSource = shots;
    ambient->startEndSource = ends;
  }
  engine::GameObject* go;
  engine::AudioSource *bed, *shots, *ends;
  AmbientAudio* ambient;
};

TEST(AmbientAudioFades, FadesInOverFadeTimeAndStopPlaysTheEndSoundAtOnce) {
  engine::testing::Driver d;
  Ambience a;
  a.ambient->fadeAudio = true;
  a.ambient->fadeTime = 3;
  a.ambient->endSound = Clip("owl", 1);
  a.go->SetActive(true);
  EXPECT_TRUE(a.ambient->audioPlaying());
  EXPECT_TRUE(a.bed->isPlaying());
  int frames = 0;
  // The frame limit ends the loop if the fade never reaches its level; the check below then fails
  // instead of the test hanging.
  while (a.bed->volume() < 0.6f && frames < 1000) {
    d.Step(kAmbientFrame);
    ++frames;
  }
  // 3 s at 0.02 s a step is 150 frames, give or take two.
  EXPECT_NEAR(frames * kAmbientFrame, 3.0, 2 * kAmbientFrame);
  EXPECT_NEAR(a.shots->volume(), 0.5f, 1e-5);

  a.ambient->StopAudio();
  EXPECT_EQ(d.audio().Count(AudioEventKind::OneShot, a.ends), 1);
  // Stopping only begins the fade-out, so the ambience counts as playing until the bed falls
  // silent, while the end sound has already been played.
  EXPECT_TRUE(a.ambient->audioPlaying());
  frames = 0;
  while (a.bed->isPlaying() && frames < 1000) {
    d.Step(kAmbientFrame);
    ++frames;
  }
  EXPECT_NEAR(frames * kAmbientFrame, 3.0, 2 * kAmbientFrame);
  EXPECT_FALSE(a.ambient->audioPlaying());
  EXPECT_EQ(a.bed->volume(), 0.0f);
}

TEST(AmbientAudioOneShots, OneShotsComeAtRandomIntervalsWithinTheVariation) {
  engine::testing::Driver d;
  Ambience a;
  a.ambient->oneShotAudioClips = {Clip("chirp", 0.2f), Clip("tweet", 0.2f)};
  a.ambient->minInterval = 1;
  a.ambient->maxInterval = 2;
  a.ambient->percentPitchVariation = 10;
  a.ambient->percentVolumeVariation = 20;
  a.ambient->percentPanVariation = 50;
  a.ambient->force2D = true;
  a.go->SetActive(true);
  EXPECT_EQ(a.bed->spatialBlend(), 0.0f);
  d.Steps(1000, kAmbientFrame);  // 20 s
  const int shots = d.audio().Count(AudioEventKind::OneShot, a.shots);
  // Intervals of 1 to 2 s give 10 to 20 one-shots in 20 s; the limits allow one more at either
  // end.
  EXPECT_GE(shots, 9);
  EXPECT_LE(shots, 21);
  for (const auto& e : d.audio().EventsOf(a.shots)) {
    if (e.kind != AudioEventKind::Set) continue;
    if (e.property == "pitch") { EXPECT_TRUE(e.value >= 0.9 - 1e-6 && e.value <= 1.1 + 1e-6) << e.value; }
    // 20 percent around the source's own volume of 0.5 gives 0.4 to 0.6.
    if (e.property == "volume") { EXPECT_TRUE(e.value >= 0.4 - 1e-6 && e.value <= 0.6 + 1e-6) << e.value; }
    if (e.property == "panStereo") { EXPECT_TRUE(e.value >= -0.5 - 1e-6 && e.value <= 0.5 + 1e-6) << e.value; }
  }
  a.ambient->StopAudio();
  d.audio().Clear();
  // 4 s is twice the longest interval, so a one-shot still pending would have come by now.
  d.Steps(200, kAmbientFrame);
  EXPECT_EQ(d.audio().Count(AudioEventKind::OneShot, a.shots), 0);

  Ambience quiet;
  d.ClearLogs();
  quiet.go->SetActive(true);
  // Activation alone logs this, without a step, because no one-shot clips were set.
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Info, "Ambient Audio - No One Sounds To Trigger."), 1u);
}

}  // namespace
