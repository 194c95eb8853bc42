// What a gun shows and plays per shot: the gun sound player's shots on the audio clock, the
// muzzle flash's cool-down and whose flash is rolled, the loop sound's three parts, and the
// spinning barrel's speed over time. Read back from the recording mixer and the effects.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/fire_effects.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "foundation/audio_source_pool.h"

namespace Korvane {
namespace {

using engine::AudioEventKind;

std::shared_ptr<engine::AudioClip> FxClip(const std::string& name, float length) {
  return engine::AudioClip::Create(name, length);
}

// A gun sound player whose voices are the given number of sources on one object.
GunSoundPlayer* MakeGunSoundPlayer(int voices) {
  // Just the first source is handed over, as the template; the tests expect as many voices as
  // there are sources, so the player has to find the others on the template's object.
  auto* voicesObject = engine::GameObject::Create("Voices");
  engine::AudioSource* first = nullptr;
  for (int i = 0; i < voices; ++i) {
    auto* s = voicesObject->AddComponent<engine::AudioSource>();
    if (!first) first = s;
  }
  auto* go = engine::GameObject::Create("GunSound");
  // The player is added while the object is inactive and switched on after its template is set, so
  // nothing it does on waking can meet a null template.
  go->SetActive(false);
  auto* player = go->AddComponent<GunSoundPlayer>();
  player->audioSourceTemplate = first;
  go->SetActive(true);
  return player;
}

// Gives start times on the audio clock, in the order scheduled, from the whole record since its
// last Clear, so the counts add up across steps.
std::vector<double> ScheduledStarts(engine::testing::Driver& d) {
  std::vector<double> starts;
  for (const auto& e : d.audio().events())
    if (e.kind == AudioEventKind::PlayScheduled) starts.push_back(e.value);
  return starts;
}

// The rate is in shots a minute: 600 means one shot per 0.1 s. The 0.15 s clip outlasts that
// interval, so neighbouring shots overlap and need separate voices.
TEST(GunSoundPlayer, FourVoicesHoldTheNextFourShotsAtTheRateAndStopCancelsOnlyFutureOnes) {
  engine::testing::Driver d;
  GunSoundPlayer* player = MakeGunSoundPlayer(4);
  ASSERT_EQ(player->gunSoundAudioSources().size(), 4u);
  for (const auto& v : player->gunSoundAudioSources()) EXPECT_FALSE(v.audioSource->enabled());
  AudioSourcePooling::AudioClips clips;
  clips.clips = {FxClip("shot", 0.15f)};
  d.Steps(3, 0.02);
  d.audio().Clear();

  player->Play(600, clips, {});
  d.Step(0.02);
  const double t0 = player->startShootingTime();
  std::vector<double> starts = ScheduledStarts(d);
  ASSERT_EQ(starts.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(starts[i], t0 + 0.1 * i, 1e-9) << i;

  // A voice takes its next shot once its last one began an interval ago: shot 4 goes to the
  // first voice just after 0.1 s.
  while (engine::AudioSettings::dspTime() + 0.02 <= t0 + 0.1) {
    d.Step(0.02);
    EXPECT_EQ(ScheduledStarts(d).size(), 4u);
  }
  // The clock stands at about t0 + 0.08 or t0 + 0.1, depending on rounding. Two steps take it past
  // 0.1 but short of 0.2, where the second voice would take shot 5, so exactly one start is added.
  d.Steps(2, 0.02);
  starts = ScheduledStarts(d);
  ASSERT_EQ(starts.size(), 5u);
  EXPECT_NEAR(starts[4], t0 + 0.4, 1e-9);
  EXPECT_EQ(d.audio().EventsOf(player->gunSoundAudioSources()[0].audioSource.Get()).back().value, starts[4]);

  // Stopped while shot 2 sounds: the shots ahead are cancelled, the sounding one plays out.
  while (engine::AudioSettings::dspTime() < t0 + 0.22) d.Step(0.02);
  player->Stop();
  d.Step(0.02);
  // At about t0 + 0.22 the voices hold shots 4, 5, 2 and 3. Shots 3 to 5 lie ahead and are
  // dropped; shot 2 began at 0.2 and sounds until 0.35, so one voice stays held.
  int stillHeld = 0;
  for (const auto& v : player->gunSoundAudioSources()) {
    const bool sounding = v.audioSource->isPlaying();
    if (v.scheduledTime != 0) {
      ++stillHeld;
      EXPECT_TRUE(sounding);
      EXPECT_LE(v.scheduledTime, engine::AudioSettings::dspTime());
    } else {
      EXPECT_FALSE(v.audioSource->enabled());
    }
  }
  EXPECT_EQ(stillHeld, 1);
  // Another 0.2 s carries the clock past the end of shot 2, which frees the last voice without a
  // further call.
  d.Steps(10, 0.02);
  for (const auto& v : player->gunSoundAudioSources()) EXPECT_EQ(v.scheduledTime, 0);
}

TEST(GunSoundPlayer, AChangedRateRestartsTheRhythm) {
  engine::testing::Driver d;
  GunSoundPlayer* player = MakeGunSoundPlayer(2);
  AudioSourcePooling::AudioClips clips;
  clips.clips = {FxClip("shot", 0.05f)};
  player->Play(600, clips, {});
  d.Step(0.02);
  d.Steps(10, 0.02);
  d.audio().Clear();
  player->Play(300, clips, {});
  d.Step(0.02);
  const double restart = player->startShootingTime();
  EXPECT_EQ(restart, engine::AudioSettings::dspTime());
  d.Steps(20, 0.02);
  const auto starts = ScheduledStarts(d);
  // Within 0.4 s the two voices take the shots due 0, 0.2 and 0.4 s after the restart. The one due
  // at 0.6 can be scheduled just as that span ends, so rounding decides whether it appears.
  ASSERT_GE(starts.size(), 3u);
  for (std::size_t k = 0; k < starts.size(); ++k) EXPECT_NEAR(starts[k], restart + 0.2 * k, 1e-9) << k;
}

struct Flash {
  Flash() {
    auto* go = engine::GameObject::Create("Flash");
    // The tilt gives a rest pose other than identity, so a kept rotation can be told from a reset
    // one.
    go->transform()->SetLocalRotation(engine::Quaternion::Euler(10, 0, 0));
    flash = go->AddComponent<MuzzleFlash>();
    particles = go->AddComponent<engine::ParticleSystem>();
    flash->paritcleSystems = {particles};
  }
  MuzzleFlash* flash;
  engine::ParticleSystem* particles;
};

// The second shot comes 0.05 s after the first and is held back; the third comes 0.1 s after it
// and shows. A shot exactly one cool-down later therefore counts as ready.
TEST(MuzzleFlash, ACoolDownOfOneTenthAtTwentyShotsASecondShowsEverySecondShot) {
  engine::testing::Driver d;
  Flash f;
  f.flash->cooldown = 0.1f;
  f.flash->Setup(engine::GameObject::Create("Remote soldier"));
  std::vector<int> shown;
  for (int shot = 0; shot < 8; ++shot) {
    d.Step(0.05);
    const int before = f.particles->playCount();
    f.flash->Show(true);
    shown.push_back(f.particles->playCount() - before);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(MuzzleFlash, ARemoteSoldiersFlashIsNeitherRolledNorDetached) {
  engine::testing::Driver d;
  Flash f;
  const engine::Quaternion rest = f.flash->transform()->localRotation();
  f.flash->Setup(engine::GameObject::Create("Remote soldier"));
  EXPECT_FALSE(f.flash->randomRotation);
  EXPECT_FALSE(f.flash->detach);
  for (int i = 0; i < 5; ++i) {
    d.Step(0.05);
    f.flash->Show(true);
    EXPECT_NEAR(engine::Quaternion::Angle(f.flash->transform()->localRotation(), rest), 0, 1e-3);
  }
}

TEST(LoopSoundFireEffect, OneShowPlaysTheAttackThenTheSustainedPartThenTheTail) {
  engine::testing::Driver d;
  auto* poolObject = engine::GameObject::Create("AudioPool");
  poolObject->AddComponent<AudioSourcePooling::AudioSourcePoolManager>();
  auto* effect = engine::GameObject::Create("Laser")->AddComponent<LoopSoundFireEffect>();
  effect->startAudio = FxClip("start", 0.1f);
  effect->durableAudio = FxClip("durable", 1);
  effect->durableAudioOptions.isLoop = true;
  effect->endAudio = FxClip("end", 0.1f);
  effect->Setup(engine::GameObject::Create("Owner"));
  EXPECT_EQ(effect->priority(), 50u);  // nobody's own soldier here

  d.Step(0.02);
  const float shownAt = engine::Time::time();
  effect->Show(true);
  struct Heard {
    std::string clip;
    float at;
  };
  std::vector<Heard> heard;
  std::string lastPlayed;
  for (int i = 0; i < 50; ++i) {
    const std::size_t seen = d.audio().events().size();
    d.Step(0.02);
    for (std::size_t k = seen; k < d.audio().events().size(); ++k) {
      const auto& e = d.audio().events()[k];
      // A Play event is paired with the clip of the latest Set event, which works as long as a
      // source gets its clip right before it plays.
      if (e.kind == AudioEventKind::Set && e.property == "clip") lastPlayed = e.text;
      if (e.kind == AudioEventKind::Play) heard.push_back({lastPlayed, engine::Time::time() - shownAt});
    }
  }
  ASSERT_EQ(heard.size(), 2u);  // the attack played inside Show, before the loop above
  EXPECT_EQ(heard[0].clip, "durable");
  EXPECT_GT(heard[0].at, 0.2f);
  EXPECT_LT(heard[0].at, 0.25f);
  // The sustained clip is 1 s long and loops, yet the tail follows about 0.3 s after it began: the
  // effect ends the loop itself when no further Show arrives.
  EXPECT_EQ(heard[1].clip, "end");
  EXPECT_GT(heard[1].at, 0.5f);
  EXPECT_LT(heard[1].at, 0.55f);
  EXPECT_FALSE(effect->started);
  EXPECT_EQ(effect->durable(), nullptr);
}

TEST(RotationFireEffect, SpinsUpHoldsForItsDurationThenSlowsToAStand) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Barrel");
  auto* spin = go->AddComponent<RotationFireEffect>();
  spin->rotationTarget = go->transform();
  spin->Setup(nullptr);
  d.Step(0.02);
  // 0.8 s of shots, one each frame.
  for (int i = 0; i < 40; ++i) {
    spin->Show(true);
    d.Step(0.02);
  }
  EXPECT_NEAR(spin->currentRotationSpeed, 800, 1e-3);
  // One step has already passed since the last Show, so 29 more make 30 * 0.02 = 0.6 s, the very
  // end of the hold.
  d.Steps(29, 0.02);  // within the 0.6 s after the last shot
  EXPECT_NEAR(spin->currentRotationSpeed, 800, 1e-3);
  d.Steps(20, 0.02);
  EXPECT_GT(spin->currentRotationSpeed, 0);
  EXPECT_LT(spin->currentRotationSpeed, 800);
  // This is 1.5 s after the last shot. The speed has to be exactly zero by then, not merely close
  // to it, and the barrel must keep its pose.
  d.Steps(25, 0.02);
  EXPECT_EQ(spin->currentRotationSpeed, 0);
  const engine::Quaternion still = go->transform()->localRotation();
  d.Steps(5, 0.02);
  EXPECT_NEAR(engine::Quaternion::Angle(go->transform()->localRotation(), still), 0, 1e-4);
}

}  // namespace
}  // namespace Korvane
