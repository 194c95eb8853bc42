// Background music in layers (fades frame by frame, who wins, no restart of the same clip)
// and location music from trigger volumes.

#include "foundation/background_music.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/testing/driver.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_test_support.h"
#include "foundation/location_music.h"

namespace {

using audio_test::Clip;
using Korvane::BGMManager;

// Music requests go to a manager that owns one looping source, and the tests watch which clip that
// source holds and how its volume moves frame by frame. Layered requests return a handle whose
// Stop withdraws them, after which the manager fades down, switches clip at the bottom and fades
// up again. Location music does the same with zones: a trigger adds its event when the proxy's
// collider enters and removes it on exit. Fades advance only when the driver steps, so elapsed
// times are frame counts times this length.
constexpr double kMusicFrame = 0.02;

BGMManager* MakeManager() {
  auto* go = engine::GameObject::Create("Music");
  // Added before the manager because the object is already active, so the source is there when the
  // manager comes up.
  go->AddComponent<engine::AudioSource>();
  return go->AddComponent<BGMManager>();
}

// The volumes written to the source, in order.
std::vector<double> VolumeWrites(engine::testing::Driver& d, const engine::AudioSource* s) {
  std::vector<double> out;
  // Other property writes are skipped, leaving one plain series whose rise and fall can be
  // checked.
  for (const auto& e : d.audio().EventsOf(s))
    if (e.kind == engine::AudioEventKind::Set && e.property == "volume") out.push_back(e.value);
  return out;
}

TEST(BGMManagerLayers, TheHighestLayerSoundsAndStoppingItCrossFadesToTheNext) {
  engine::testing::Driver d;
  Utilities::AudioSetting::SetMusicVolume(1.0f);
  BGMManager* m = MakeManager();
  engine::AudioSource* s = m->audioSource();
  EXPECT_TRUE(s->loop());
  auto menu = Clip("menu", 60), boss = Clip("boss", 60);
  // The arguments are clip, volume, layer, fade time and loop. Both requests stay registered; the
  // lower one just waits beneath the higher.
  auto low = m->PlayClip(menu, 0.8f, 1, 0.5f, true);
  auto high = m->PlayClip(boss, 1.0f, 2, 0.3f, true);
  d.RunUntil([&] { return s->clip() == boss && m->fadeVolumeMultiplier() > 0.99f; }, 200, kMusicFrame);
  // Request volume and setting are both 1 here, so the fade multiplier alone is what reaches the
  // source.
  EXPECT_FLOAT_EQ(s->volume(), m->fadeVolumeMultiplier());

  high->Stop();
  // Forgets the writes and plays of the first fade, so the series and the play count below cover
  // the cross-fade only.
  d.audio().Clear();
  d.RunUntil([&] { return s->clip() == menu && m->fadeVolumeMultiplier() > 0.99f; }, 400, kMusicFrame);
  EXPECT_EQ(m->currentBGMHandle()->clip, menu);
  EXPECT_FLOAT_EQ(m->audioVolume(), 0.8f);
  // Down every frame to the switch, then up every frame.
  const std::vector<double> v = VolumeWrites(d, s);
  std::size_t i = 1;
  while (i < v.size() && v[i] < v[i - 1]) ++i;
  // Index of the first write that is not lower than the one before, which is also the number of
  // writes in the fall; the entry just before it is the lowest point.
  const std::size_t switched = i;
  EXPECT_LT(v[switched - 1], 0.01);
  for (++i; i < v.size(); ++i) EXPECT_GE(v[i], v[i - 1]);
  EXPECT_NEAR(v.back(), 0.8, 0.01);
  // The smoothing time is the layer-1 request's 0.5 s both ways: a critically damped fade
  // takes a few smoothing times to reach the 0.01 switch point.
  EXPECT_GT(switched * kMusicFrame, 0.5);
  EXPECT_LT(switched * kMusicFrame, 2.5);
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play, s), 1);
  (void)low;
}

TEST(BGMManagerLayers, TheEarlierOfEqualLayersWinsAndTheSameClipIsNotRestarted) {
  engine::testing::Driver d;
  BGMManager* m = MakeManager();
  engine::AudioSource* s = m->audioSource();
  auto a = Clip("a", 60), b = Clip("b", 60);
  auto first = m->PlayClip(a, 0.5f, 3, 0.2f, true);
  m->PlayClip(b, 1.0f, 3, 0.2f, true);
  d.Steps(100, kMusicFrame);
  EXPECT_EQ(s->clip(), a);
  const int plays = d.audio().Count(engine::AudioEventKind::Play, s);
  // The highest layer so far, but its clip is the one already sounding, so the request brings
  // neither a restart nor its volume of 0.1.
  auto again = m->PlayClip(a, 0.1f, 9, 0.2f, true);  // the clip already on the source
  d.Steps(50, kMusicFrame);
  EXPECT_EQ(d.audio().Count(engine::AudioEventKind::Play, s), plays);
  EXPECT_FLOAT_EQ(m->audioVolume(), 0.5f);  // the earlier request's volume stays
  (void)first;
  (void)again;
}

TEST(BGMManagerLayers, StoppingTheLastRequestFadesOutAndLeavesSilence) {
  engine::testing::Driver d;
  BGMManager* m = MakeManager();
  engine::AudioSource* s = m->audioSource();
  // The 0.2 s given here does not time the final fade: with no request left, the manager's own
  // duration for fading to silence applies.
  auto h = m->PlayClip(Clip("hub", 60), 1, 0, 0.2f, true);
  d.Steps(100, kMusicFrame);
  h->Stop();
  int frames = 0;
  // The clip is dropped only once the fade is over, so its absence marks the end; the limit of 500
  // frames ends the loop if that never happens.
  while (s->clip() && frames < 500) {
    d.Step(kMusicFrame);
    ++frames;
  }
  EXPECT_EQ(s->clip(), nullptr);
  EXPECT_EQ(m->audioVolume(), 0.0f);
  EXPECT_EQ(s->volume(), 0.0f);
  EXPECT_EQ(m->currentBGMHandle(), nullptr);
  EXPECT_GT(frames * kMusicFrame, 1.0);  // emptyFadeOutDuration 1 s as the smoothing time
}

TEST(BGMPlayerRequests, AutoPlayWaitsItsDelayAndStopWhenDisableRequestsAgain) {
  engine::testing::Driver d;
  BGMManager* m = MakeManager();
  auto* go = engine::GameObject::Create("Scene music");
  // Inactive while the fields are filled in, so that the first enabling already sees auto play and
  // the delay.
  go->SetActive(false);
  auto* p = go->AddComponent<Korvane::BGMPlayer>();
  p->clip = Clip("theme", 60);
  p->autoPlay = true;
  p->startDelay = 2;
  p->stopWhenDisable = true;
  go->SetActive(true);
  // 99 frames are 1.98 s, just short of the 2 s delay; two more make 2.02 s.
  d.Steps(99, kMusicFrame);
  EXPECT_EQ(p->bgmHandle(), nullptr);
  d.Steps(2, kMusicFrame);
  ASSERT_NE(p->bgmHandle(), nullptr);
  EXPECT_FALSE(p->init());
  auto firstRequest = p->bgmHandle();
  p->SetEnabled(false);
  EXPECT_TRUE(firstRequest->isStopped());
  // The second enabling makes its request at once, with no new wait, and under a new handle, since
  // the stopped one is not revived.
  p->SetEnabled(true);
  EXPECT_NE(p->bgmHandle(), firstRequest);
  EXPECT_FALSE(p->bgmHandle()->isStopped());
  d.Step(kMusicFrame);
  EXPECT_EQ(m->currentBGMHandle()->clip, p->clip);

  // Immediate destruction, so that the manager is gone without a step; playing then warns instead
  // of using it.
  engine::Object::DestroyImmediate(m);
  d.ClearLogs();
  p->Play();
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Warning, "BGMManager is null"), 1u);
}

class ProbeCollider : public engine::Collider {
  KORVANE_TYPE(ProbeCollider, engine::Collider, "Test.Music.ProbeCollider")
};

TEST(MusicManagerTriggers, TheHighestPriorityZoneSoundsAndLeavingItFadesThroughSilence) {
  engine::testing::Driver d;
  Utilities::AudioSetting::SetMusicVolume(1.0f);
  auto* managerObject = engine::GameObject::Create("LocationMusic");
  auto* s = managerObject->AddComponent<engine::AudioSource>();
  managerObject->AddComponent<Korvane::MusicManager>();
  auto* proxyObject = engine::GameObject::Create("Proxy");
  // The collider sits on a child and is added before the proxy, which has to find it below itself.
  auto* probe = engine::GameObject::Create("Body", proxyObject->transform())->AddComponent<ProbeCollider>();
  proxyObject->AddComponent<Korvane::MusicTriggerProxy>();
  ASSERT_EQ(Korvane::MusicTriggerProxy::instance()->GetCollider(), probe);

  auto* field = engine::GameObject::Create("Field")->AddComponent<Korvane::MusicTrigger>();
  // Clip, volume and priority; the larger priority wins, so the castle's 5 beats the field's 1.
  field->musicEvent = {Clip("field", 60), 0.6f, 1};
  auto* castle = engine::GameObject::Create("Castle")->AddComponent<Korvane::MusicTrigger>();
  castle->musicEvent = {Clip("castle", 60), 1.0f, 5};
  auto* stranger = engine::GameObject::Create("Other")->AddComponent<ProbeCollider>();

  field->OnTriggerEnter(stranger);  // not the proxy: ignored
  EXPECT_TRUE(Korvane::MusicManager::instance()->musicEvents().empty());
  field->OnTriggerEnter(probe);
  castle->OnTriggerEnter(probe);
  // Waiting for exactly 1.0 works because this fade moves at a constant speed and lands on its
  // target.
  d.RunUntil([&] { return s->clip() == castle->musicEvent.audioClip && s->volume() == 1.0f; }, 200, kMusicFrame);

  castle->OnTriggerExit(probe);
  int down = 0;
  while (s->clip() == castle->musicEvent.audioClip && down < 200) {
    d.Step(kMusicFrame);
    ++down;
  }
  EXPECT_NEAR(down * kMusicFrame, 0.5, kMusicFrame + 1e-6);  // 1 to 0 at 2 a second
  EXPECT_EQ(s->clip(), field->musicEvent.audioClip);
  EXPECT_TRUE(s->isPlaying());
  // 0.4 s at 2 a second could add 0.8, so the rise has stopped at the field's 0.6, reached after
  // about 15 frames.
  d.Steps(20, kMusicFrame);
  EXPECT_FLOAT_EQ(s->volume(), 0.6f);

  // The probe never left this zone: destroying the trigger has to withdraw its event without an
  // exit call.
  engine::Object::DestroyImmediate(field);
  EXPECT_TRUE(Korvane::MusicManager::instance()->musicEvents().empty());
}

}  // namespace
