// The audio source pool: what it makes, reuse order, take-over by priority, what a play
// writes, fades, following a parent, bad input; and the clip set's pick without repeats.

#include "foundation/audio_source_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/testing/driver.h"
#include "foundation/audio_clips.h"
#include "foundation/audio_players.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_test_support.h"
#include "foundation/player_references.h"

namespace {

using AudioSourcePooling::AudioClips;
using AudioSourcePooling::AudioSourceOptions;
using AudioSourcePooling::AudioSourcePoolManager;
using AudioSourcePooling::IAudioSourcePoolObject;
using audio_test::Clip;
using audio_test::MakePool;
using engine::Vector3;

// Sounds are requested through the pool manager's static calls, which hand out a pooled handle or
// null, and the handle is then used to inspect the engine source behind it. Sources move between a
// free queue and a spawned list: a play takes one out, and an explicit despawn, a finished fade or
// the clip's end puts it back during a later update. The later tests go through the callers built
// on top, namely clip sets, the random effect and the two player components. A pool has to exist
// before a play can succeed, and clip lengths are chosen against this frame length so that a sound
// surely ends, or surely does not, within the steps taken.
constexpr double kPoolFrame = 0.05;

TEST(AudioSourcePool, CreatesItsSourcesAsDisabledChildrenWithTheRollOffCurve) {
  engine::testing::Driver d;
  Utilities::AudioSetting::SetSoundEffectVolume(0.7f);
  auto* go = engine::GameObject::Create("AudioPool");
  // Kept asleep until both the size and the curve are set; the shared helper wakes its pool itself
  // and would leave no room for the curve.
  go->SetActive(false);
  auto* pool = go->AddComponent<AudioSourcePoolManager>();
  pool->poolSize = 4;
  pool->customRollOffCurve = engine::AnimationCurve({{0, 1, 0, 0}, {10, 0, 0, 0}});
  go->SetActive(true);

  EXPECT_EQ(AudioSourcePoolManager::instance(), pool);
  // The pool's scale mirrors the sound effect setting, not the music one.
  EXPECT_FLOAT_EQ(AudioSourcePoolManager::volumeScale(), 0.7f);
  ASSERT_EQ(go->transform()->childCount(), 4);
  EXPECT_EQ(pool->freeCount(), 4);
  for (int i = 0; i < 4; ++i) {
    auto* child = go->transform()->GetChild(i)->gameObject();
    EXPECT_EQ(child->name(), "AudioSource");
    auto* source = child->GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->enabled());
    EXPECT_EQ(source->rolloffMode(), engine::AudioRolloffMode::Custom);
    EXPECT_EQ(source->GetCustomCurve(engine::AudioSourceCurveType::CustomRolloff).keys().size(), 2u);
    // The free queue starts in child order, so the first play uses the first child.
    EXPECT_EQ(pool->FreeAt(i)->audioSource(), source);
  }
}

TEST(AudioSourcePool, FreeSourcesAreReusedInQueueOrder) {
  engine::testing::Driver d;
  auto* pool = MakePool(3);
  auto clip = Clip("step", 0.1f);
  std::vector<IAudioSourcePoolObject*> firstRound;
  // Three plays on a pool of three drain the queue, so the order seen afterwards depends only on
  // the order of the despawns.
  for (int i = 0; i < 3; ++i)
    firstRound.push_back(AudioSourcePoolManager::PlayClip(clip, Vector3(0, 0, 0), AudioSourceOptions::Default(), 1, 0));
  EXPECT_EQ(pool->freeCount(), 0);
  firstRound[1]->Despawn();
  firstRound[0]->Despawn();
  EXPECT_EQ(pool->freeCount(), 2);
  // Given back 1 then 0: handed out again in that order.
  EXPECT_EQ(AudioSourcePoolManager::PlayClip(clip, Vector3(0, 0, 0), AudioSourceOptions::Default(), 1, 0), firstRound[1]);
  EXPECT_EQ(AudioSourcePoolManager::PlayClip(clip, Vector3(0, 0, 0), AudioSourceOptions::Default(), 1, 0), firstRound[0]);
  // Every sound ends after its clip: the late update gives them all back.
  d.Steps(4, kPoolFrame);
  // Four frames make 0.2 s, twice the clip's length, which covers the two replayed sounds and the
  // one still left from the first round.
  EXPECT_EQ(pool->freeCount(), 3);
  EXPECT_TRUE(pool->spawnedAudioSources().empty());
}

TEST(AudioSourcePool, ABusyPoolGivesTheLeastImportantSoundToAnEquallyOrMoreImportantRequest) {
  struct Case {
    std::vector<uint32_t> playing;
    uint32_t request;
    bool granted;
    uint32_t takenFrom;  // priority of the sound taken over
  };
  // A larger number means less important. A full pool compares the request with the largest number
  // playing and grants it when the request is equal or smaller: 200 against 128 is refused, 128
  // against 128 is granted, and 100 against {10, 250, 10, 250} takes one of the 250s. In refused
  // cases the last field is not read.
  const Case cases[] = {
      {std::vector<uint32_t>(32, 128), 200, false, 0},
      {std::vector<uint32_t>(32, 128), 128, true, 128},
      {{10, 250, 10, 250}, 100, true, 250},
      {{10, 10}, 100, false, 0},
      {{5, 7}, 0, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "request " << c.request);
    engine::testing::Driver d;
    // Exactly as many sources as sounds, so the next request finds nothing free and has to take
    // one over.
    MakePool(static_cast<uint32_t>(c.playing.size()));
    auto bed = Clip("bed", 10);
    std::vector<IAudioSourcePoolObject*> handles;
    // The clips last 10 s and no frame is stepped, so none of them can end before the request
    // arrives.
    for (uint32_t p : c.playing) handles.push_back(AudioSourcePoolManager::PlayClip(bed, Vector3(0, 0, 0), {}, 1, p));
    IAudioSourcePoolObject* taken = nullptr;
    std::string clipAtDespawn;
    // Subscribed on every handle because the pool picks the victim; the handler notes which one it
    // was and what its source held at that moment.
    for (auto* h : handles)
      h->onDespawned().Subscribe([&, h] {
        taken = h;
        clipAtDespawn = h->audioSource()->clip() ? h->audioSource()->clip()->name : "";
        // Take-over order: the old sound is stopped, the handlers run with the old clip still set,
        // and only then is the new clip written.
        EXPECT_FALSE(h->audioSource()->isPlaying());
      });
    auto* got = AudioSourcePoolManager::PlayClip(Clip("shout"), Vector3(0, 0, 0), {}, 1, c.request);
    if (!c.granted) {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(taken, nullptr);
      continue;
    }
    ASSERT_NE(got, nullptr);
    // The same handle object now stands for the new sound. Whoever kept it from the earlier play
    // would be controlling the new one, which is why the despawn event matters to callers.
    ASSERT_EQ(got, taken);
    EXPECT_EQ(clipAtDespawn, "bed");  // the handlers ran before the new sound started
    EXPECT_EQ(got->audioSource()->clip()->name, "shout");
    EXPECT_EQ(got->priority(), c.request);
    int left = 0;
    // The winner is left out by identity, since its new priority can equal the old one: in the 128
    // against 128 case 31 others must remain of 32.
    for (auto* h : handles)
      if (h != got && h->priority() == c.takenFrom) ++left;
    EXPECT_EQ(left, static_cast<int>(std::count(c.playing.begin(), c.playing.end(), c.takenFrom)) - 1);
  }
}

TEST(AudioSourcePool, APlayWritesTheOptionsOntoTheSource) {
  engine::testing::Driver d;
  MakePool(2);
  auto group = std::make_shared<engine::AudioMixerGroup>(engine::AudioMixerGroup{"Weapons"});
  // In order: volume, pitch, spatial blend, maximum distance, loop, bypass effects, bypass reverb
  // zones, mixer group. The last two flags differ, so swapping them would show below.
  const AudioSourceOptions options(0.8f, 1.2f, 0.5f, 40, true, true, false, group);
  auto* h = AudioSourcePoolManager::PlayClip(Clip("shot"), Vector3(1, 2, 3), options, 0.5f, 300);
  ASSERT_NE(h, nullptr);
  engine::AudioSource* s = h->audioSource();
  EXPECT_TRUE(s->enabled());
  EXPECT_TRUE(s->isPlaying());
  // The options' 0.8 times the call's 0.5. The sound effect setting, 0.5 by default, is not
  // multiplied in here; callers that want it pass it in the scale.
  EXPECT_FLOAT_EQ(s->volume(), 0.4f);
  EXPECT_FLOAT_EQ(s->pitch(), 1.2f);
  EXPECT_FLOAT_EQ(s->spatialBlend(), 0.5f);
  EXPECT_FLOAT_EQ(s->maxDistance(), 40);
  EXPECT_TRUE(s->loop());
  EXPECT_TRUE(s->bypassEffects());
  EXPECT_FALSE(s->bypassReverbZones());
  EXPECT_EQ(s->outputAudioMixerGroup(), group);
  EXPECT_EQ(s->priority(), 256);  // the platform's range ends there
  // The handle keeps the full 300, so take-over compares requests by the number they were given,
  // not by the clamped one.
  EXPECT_EQ(h->priority(), 300u);
  EXPECT_EQ(h->transform()->position(), Vector3(1, 2, 3));

  // The 2D call takes volume and pitch directly and fixes the rest: no spatial blend, the origin
  // as position, and priority 0, the most important value there is.
  auto* ui = AudioSourcePoolManager::PlayClip2D(Clip("click"), 0.3f, 0.9f);
  ASSERT_NE(ui, nullptr);
  EXPECT_FLOAT_EQ(ui->audioSource()->volume(), 0.3f);
  EXPECT_FLOAT_EQ(ui->audioSource()->pitch(), 0.9f);
  EXPECT_EQ(ui->audioSource()->spatialBlend(), 0.0f);
  EXPECT_TRUE(ui->audioSource()->bypassReverbZones());
  EXPECT_FALSE(ui->audioSource()->bypassEffects());
  EXPECT_EQ(ui->priority(), 0u);
  EXPECT_EQ(ui->transform()->position(), Vector3(0, 0, 0));
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play, ui->audioSource()), 1);
}

TEST(AudioSourcePool, FadeOutSilencesLinearlyAndGivesTheSourceBack) {
  engine::testing::Driver d;
  auto* pool = MakePool(1);
  AudioSourceOptions options;
  options.volume = 0.8f;
  auto* h = AudioSourcePoolManager::PlayClip(Clip("loop", 10), Vector3(0, 0, 0), options, 1, 0);
  h->FadeOut(0.5f);
  EXPECT_TRUE(h->fadingOut());
  // Had this call restarted the fade, 0.25 s of 5 s would leave 0.76; the 0.4 expected below is
  // half of 0.8, reached half way through the first 0.5 s.
  h->FadeOut(5.0f);  // ignored while fading
  d.Steps(5, kPoolFrame);
  EXPECT_NEAR(h->audioSource()->volume(), 0.4f, 1e-4);
  bool despawned = false;
  h->onDespawned().Subscribe([&] { despawned = true; });
  d.Steps(5, kPoolFrame);
  EXPECT_TRUE(despawned);
  EXPECT_FALSE(h->fadingOut());
  EXPECT_EQ(pool->freeCount(), 1);
  // The handle is reused for later sounds, so a subscriber left in place would also hear the end
  // of a sound it never asked about.
  EXPECT_TRUE(h->onDespawned().empty());  // cleared after it fired
}

TEST(AudioSourcePool, ASoundFollowsItsParentUntilTheParentIsGone) {
  engine::testing::Driver d;
  MakePool(1);
  auto* carrier = engine::GameObject::Create("Carrier");
  carrier->transform()->SetPosition(Vector3(5, 0, 0));
  auto* h = AudioSourcePoolManager::PlayClip(Clip("engine", 10), carrier->transform(), {}, 1, 0);
  EXPECT_EQ(h->parent(), carrier->transform());
  // Moving the parent shows on the sound only after an update, so each position check comes after
  // a step.
  d.Step(kPoolFrame);
  EXPECT_EQ(h->transform()->position(), Vector3(5, 0, 0));
  carrier->transform()->SetPosition(Vector3(6, 0, 0));
  d.Step(kPoolFrame);
  EXPECT_EQ(h->transform()->position(), Vector3(6, 0, 0));
  engine::Object::Destroy(carrier);
  d.Steps(2, kPoolFrame);
  // Losing the parent ends the following, not the sound: it stays at the last position copied and
  // plays on.
  EXPECT_EQ(h->transform()->position(), Vector3(6, 0, 0));
  EXPECT_TRUE(h->audioSource()->isPlaying());
}

TEST(AudioSourcePool, BadRequestsWarnAndPlayNothing) {
  engine::testing::Driver d;
  EXPECT_EQ(AudioSourcePoolManager::PlayClip2D(Clip("a"), 1, 1), nullptr);  // no pool yet: silently nothing
  auto* pool = MakePool(2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // From here on the warnings are counted: null clip, NaN volume scale, NaN pitch and an index of
  // 3 in a set of one clip make the four expected below.
  d.ClearLogs();
  EXPECT_EQ(AudioSourcePoolManager::PlayClip2D(nullptr, 1, 1), nullptr);
  EXPECT_EQ(AudioSourcePoolManager::PlayClip(Clip("a"), Vector3(0, 0, 0), {}, nan, 0), nullptr);
  EXPECT_EQ(AudioSourcePoolManager::PlayClip2D(Clip("a"), 1, nan), nullptr);
  AudioClips set;
  set.clips = {Clip("a")};
  EXPECT_EQ(set.Play(3, Vector3(0, 0, 0), 1, 0), nullptr);
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Warning), 4u);
  // A refused request must not use up a source, so both are still in the queue.
  EXPECT_EQ(pool->freeCount(), 2);
  AudioClips empty = AudioClips::Default();
  EXPECT_EQ(empty.PlayRandom(Vector3(0, 0, 0), 1, 0), nullptr);
}

TEST(AudioClipsPick, NeverRepeatsThePreviousClipWithTwoOrMore) {
  engine::testing::Driver d;
  // Two clips are the tightest case, as the picks then have to alternate strictly.
  for (int n : {2, 3, 5}) {
    AudioClips set;
    for (int i = 0; i < n; ++i) set.clips.push_back(Clip("c" + std::to_string(i)));
    std::set<std::string> seen;
    // Starts null, so the first comparison also proves that the first pick is a real clip.
    std::shared_ptr<engine::AudioClip> previous;
    for (int i = 0; i < 200; ++i) {
      auto clip = set.GetRandomClip();
      ASSERT_NE(clip, previous) << n << " clips, pick " << i;
      EXPECT_EQ(set.clips[static_cast<std::size_t>(set.lastClipIndex)], clip);
      seen.insert(clip->name);
      previous = clip;
    }
    // Avoiding repeats alone could be met by cycling through two clips; this checks that each clip
    // in the set turns up within the 200 picks.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(n));
  }
  AudioClips one;
  one.clips = {Clip("only")};
  // With a single clip the no-repeat rule gives way, otherwise there would be nothing to return.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(one.GetRandomClip(), one.clips[0]);
  AudioClips none;
  // An empty set returns null and leaves the stored index alone, even one that points at no clip.
  none.lastClipIndex = 3;
  EXPECT_EQ(none.GetRandomClip(), nullptr);
  EXPECT_EQ(none.lastClipIndex, 3);
}

TEST(RandomSoundEffectPlay, ProbabilityGatesTheSoundAndEveryAllowedTryTriggersTheCooldown) {
  engine::testing::Driver d;
  MakePool(4);
  Korvane::RandomSoundEffect effect;
  effect.audioClips.clips = {Clip("moan", 0.2f), Clip("moan2", 0.2f)};
  auto timer = std::make_shared<Korvane::FixedCooldownTimer>(1.0f);
  effect.cooldownTimer = timer;
  // A try that loses the roll still starts the cooldown: nothing sounds, yet the timer is running.
  effect.probability = 0;
  effect.Play(Vector3(0, 0, 0), 1, 10);
  EXPECT_FALSE(effect.IsPlaying());
  EXPECT_FALSE(timer->IsCooldownFinish());

  // 25 frames are 1.25 s against a cooldown of 1 s.
  d.Steps(25, kPoolFrame);  // past the cooldown
  effect.probability = 1;
  effect.Play(Vector3(0, 0, 0), 0.5f, 10);
  ASSERT_TRUE(effect.IsPlaying());
  EXPECT_FLOAT_EQ(effect.audioSourcePoolObject->audioSource()->volume(), 0.25f);  // 0.5 setting x 0.5
  effect.Play(Vector3(0, 0, 0), 1, 10);  // cooling down: nothing
  // One event in total, so neither the try at probability 0 nor the one during the cooldown
  // reached the pool.
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play), 1);
  // 0.3 s outlasts either clip at 0.2 s, so the random pick does not affect the result.
  d.Steps(6, kPoolFrame);  // the clip ends and the pool takes the source back
  EXPECT_FALSE(effect.IsPlaying());
}

TEST(PlayAudioComponent, PlaysAtStartAndOnEveryLaterEnablingWithinTheCameraReach) {
  engine::testing::Driver d;
  MakePool(4);
  auto* go = engine::GameObject::Create("Bell");
  go->SetActive(false);
  auto* play = go->AddComponent<Korvane::PlayAudio>();
  play->audioClips.clips = {Clip("ding", 5)};
  play->audioClips.options.maxDistance = 10;
  go->SetActive(true);
  d.Step(kPoolFrame);
  EXPECT_TRUE(play->started);
  // Exactly one: the enabling that precedes the start does not add a play of its own.
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play), 1);
  play->SetEnabled(false);
  // After the start has run, enabling plays at once, with no step in between.
  play->SetEnabled(true);
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play), 2);

  auto* rig = engine::GameObject::Create("CameraRig");
  Korvane::PlayerReferences::SetCameraRig(rig->transform());
  // The bell stands at the origin with a maximum distance of 10, and the comparison is strict: 10
  // is refused, 9.9 plays. The plays above went through with no camera rig set by this test.
  rig->transform()->SetPosition(Vector3(0, 0, 10));  // exactly at the reach: too far
  play->Play();
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play), 2);
  rig->transform()->SetPosition(Vector3(0, 0, 9.9f));
  play->Play();
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play), 3);
}

TEST(AudioClipPlayerComponent, PlaysIn2DAtItsVolumeTimesTheChosenSetting) {
  engine::testing::Driver d;
  MakePool(2);
  Utilities::AudioSetting::SetMusicVolume(0.2f);
  Utilities::AudioSetting::SetSoundEffectVolume(0.6f);
  auto* player = engine::GameObject::Create("Jingle")->AddComponent<Korvane::AudioClipPlayer>();
  player->volume = 0.5f;
  player->PlayAudioClip(Clip("a"));
  // The first clip used the default type, which follows the sound effect setting: 0.5 x 0.6 = 0.3.
  // As music the same player gives 0.5 x 0.2 = 0.1.
  player->audioType = Korvane::AudioType::Music;
  player->PlayAudioClip(Clip("b"));
  std::vector<float> volumes;
  // No frame has passed, so both sounds are still listed, in the order they were played.
  for (auto* h : AudioSourcePoolManager::instance()->spawnedAudioSources()) volumes.push_back(h->audioSource()->volume());
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_FLOAT_EQ(volumes[0], 0.3f);
  EXPECT_FLOAT_EQ(volumes[1], 0.1f);
}

}  // namespace
