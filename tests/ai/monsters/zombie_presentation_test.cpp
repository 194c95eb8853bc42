// What a phone shows and hears of the shipped zombie, and how often each peer simulates it:
// - its four voices on the recording mixer: the moan offered at its updates, the hurt sound
//   once for two predicted hits early in one hit animation, the die sound at its death, when
//   the moan stops being offered;
// - the level of detail it asks of the "mobs" scheduler from what a frame saw of it, with the
//   template's settings: coming into sight cancels a running update that has more than 0.03 s
//   to go, the local player's killer runs every frame, a dead zombie in sight drops to the
//   coarse level 2 s after its death, a headless server asks for level 5.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/ai_unit_templates.h"
#include "ai/monsters/zombie_road.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/render/camera.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_source_pool.h"
#include "foundation/cooldown_timer.h"

namespace zombie_presentation_test {

using engine::Vector3;
using Korvane::ZombieController;
using zombie_test::ZombieRoad;

// How many times the mixer saw a source start with the clip.
int Plays(const std::string& clip) {
  int n = 0;
  std::map<int, std::string> clipOf;
  for (const engine::AudioEvent& e : engine::AudioMixer::current().events()) {
    if (e.kind == engine::AudioEventKind::Set && e.property == "clip") clipOf[e.sourceId] = e.text;
    if (e.kind == engine::AudioEventKind::Play && clipOf[e.sourceId] == clip) ++n;
  }
  return n;
}

void GiveVoice(Korvane::RandomSoundEffect& effect, const std::string& clip, float cooldown) {
  effect.audioClips.clips = {engine::AudioClip::Create(clip, 5)};
  if (cooldown > 0) effect.cooldownTimer = std::make_shared<Korvane::FixedCooldownTimer>(cooldown);
}

TEST_F(ZombieRoad, TheZombiesVoicesSoundOnThePhoneThatSeesItAtTheirMoments) {
  OpenContent();
  Join(1, "Ann");
  Join(2, "Bob");
  m.In(2, [] {
    engine::GameObject::Create("Camera")->AddComponent<engine::Camera>()->transform()->SetPosition({2, 1, -3});
    auto* pool = engine::GameObject::Create("AudioPool");
    pool->SetActive(false);
    pool->AddComponent<AudioSourcePooling::AudioSourcePoolManager>()->poolSize = 8;
    pool->SetActive(true);
    Utilities::AudioSetting::SetSoundEffectVolume(1);
  });
  ZombieController* server = SpawnSoldier<ZombieController>("Zombie", Vector3(2, 0, 2));
  ASSERT_TRUE(server);
  ASSERT_TRUE(Wait([&] { return Seen(2); }, "Bob sees the zombie"));
  const std::int32_t locomotion = engine::StringHash("Base Layer.Locomotion");
  ASSERT_TRUE(Wait([&] { return State(kServer) == locomotion && State(2) == locomotion; }, "the zombie has risen"));
  ZombieController* copy = Zombie(2);
  m.In(2, [&] {
    // A moan at most every 1000 s: the first update after this offers it and it sounds.
    GiveVoice(*copy->moanSoundEffect, "Moan", 1000);
    GiveVoice(*copy->rageSoundEffect, "Rage", 0);
    GiveVoice(*copy->hurtSoundEffect, "Hurt", 0);
    GiveVoice(*copy->dieSoundEffect, "Die", 0);
    engine::AudioMixer::current().SetRecording(true);
  });
  ASSERT_TRUE(Wait([&] { return m.In(2, [] { return Plays("Moan") == 1; }); }, "the zombie moans"));

  // Two hits predicted in the first 60 % of one hit animation: one hit state, one hurt sound.
  m.In(2, [&] {
    Korvane::IDamageDealer* player = zombie_test::MakeHitter(true);
    copy->PredictTakeDamage(player);
    copy->cAnimator()->Update(0.05f);
    EXPECT_TRUE(copy->takingDamageStates.Contains(copy->cAnimator()->GetNextStateSnapshot(2).fullPathHash) ||
                copy->takingDamageStates.Contains(copy->cAnimator()->GetCurrentStateSnapshot(2).fullPathHash));
    copy->PredictTakeDamage(player, 0);
    // Not a player's: nothing is predicted.
    copy->PredictTakeDamage(zombie_test::MakeHitter(false));
    EXPECT_EQ(Plays("Hurt"), 1);
  });

  m.In(kServer, [&] { server->TakeDamage(1e6f, zombie_test::MakeHitter(false)); });
  ASSERT_TRUE(Wait([&] { return m.In(2, [&] { return copy->isDead; }); }, "Bob sees it die"));
  Frames(30);
  m.In(2, [&] {
    EXPECT_EQ(Plays("Die"), 1);
    EXPECT_EQ(Plays("Hurt"), 1);
    EXPECT_EQ(Plays("Moan"), 1);
    EXPECT_EQ(Plays("Rage"), 0) << "the rage is the commander's to play";
  });
  // A dead zombie takes no more damage.
  m.In(kServer, [&] {
    server->TakeDamage(50, zombie_test::MakeHitter(false));
    EXPECT_EQ(server->health()->health(), 0u);
    EXPECT_TRUE(server->isDead);
  });
}

TEST(ZombieUpdateScheduling, TheLevelOfDetailFollowsWhatTheFrameSawWithTheTemplatesSettings) {
  engine::testing::Driver d;
  ASSERT_TRUE(Korvane::LoadAIUnitTemplate("Zombie", zombie_test::ReadData("monsters/zombies/Zombie.prefab"), "Zombie.prefab"));
  const ZombieController* zombie =
      Korvane::SpawnablePrefabManager::GetSpawnablePrefab("Zombie")->GetComponent<ZombieController>();
  ASSERT_NE(zombie, nullptr);
  EXPECT_EQ(zombie->updateManagerIdentifier, "mobs");
  constexpr int kCappedLevels = 3;  // the scheduler's default
  // Seen a frame ago, in sight only now, with the running update ending `left` seconds ahead.
  const auto comingIntoSight = [](float left) {
    Korvane::SoldierLodView v;
    v.visible = v.inSight = v.wasVisible = v.updatedOnce = true;
    v.now = 10;
    v.interpolationEndTime = 10 + left;
    return v;
  };
  struct Case {
    const char* name;
    Korvane::SoldierLodView view;
    int level;
    bool cancels;
  };
  Korvane::SoldierLodView killer;
  killer.killerOfLocalPlayer = true;
  Korvane::SoldierLodView hidden;
  hidden.updatedOnce = true;
  Korvane::SoldierLodView deadAWhile = comingIntoSight(0);
  deadAWhile.wasInSight = true;
  deadAWhile.timeAfterDead = 1.9f;
  Korvane::SoldierLodView justShown = comingIntoSight(0);
  justShown.wasVisible = false;
  Korvane::SoldierLodView deadLong = deadAWhile;
  deadLong.timeAfterDead = 2.1f;
  const Case cases[] = {
      {"into sight 0.1 s before the end", comingIntoSight(0.1f), 1, true},
      {"into sight 0.02 s before the end", comingIntoSight(0.02f), 0, false},
      {"the local player's killer, unseen", killer, 0, false},
      {"not visible", hidden, 1, false},
      {"dead 1.9 s, in sight", deadAWhile, 0, false},
      {"dead 2.1 s, in sight", deadLong, 1, false},
  };
  // Just become visible: posed at once, in the same frame, before its next update.
  EXPECT_TRUE(Korvane::SoldierLodRules::Decide(*zombie, justShown, kCappedLevels).updateAtOnce);
  EXPECT_FALSE(Korvane::SoldierLodRules::Decide(*zombie, comingIntoSight(0), kCappedLevels).updateAtOnce);
  for (const Case& c : cases) {
    const Korvane::SoldierLodDecision decision = Korvane::SoldierLodRules::Decide(*zombie, c.view, kCappedLevels);
    EXPECT_TRUE(decision.registers) << c.name;
    EXPECT_EQ(decision.level, c.level) << c.name;
    EXPECT_EQ(decision.cancelExisting, c.cancels) << c.name;
    EXPECT_EQ(decision.recordRig, c.cancels) << c.name;
  }
  EXPECT_EQ(Korvane::SoldierLodRules::DecideOnServer(*zombie).level, 5);
}

}  // namespace zombie_presentation_test
