// The announcer on the clients of a match, heard on each client's recording mixer: the
// start sounds when play begins after the start-up (from the male set only for the male
// characters), the win sounds for a winner and the lose sounds for a draw; a phone that
// arrives in play hears no start, and the game server plays nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_source_pool.h"
#include "match/game_manager.h"
#include "match/game_state_sound_manager.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"

namespace {

using Korvane::GameResult;
using Korvane::GameState;
using match_test::MatchWorlds;

using match_test::kServer;

// alpha wins, everyone else draws.
class DrawRule final : public Korvane::PvpGameRule {
 public:
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<DrawRule>(*this); }
  bool IsGameEnded() override { return end; }
  GameResult GetGameResult(Korvane::PlayerProperties* p) override {
    return p && p->playerName() == "alpha" ? GameResult::Win : GameResult::Draw;
  }
  bool end = false;
};

AudioSourcePooling::AudioClips Sound(const std::string& name) {
  AudioSourcePooling::AudioClips clips;
  clips.clips = {engine::AudioClip::Create(name, 1)};
  return clips;
}

Korvane::GameStateSound Sounds(const std::string& prefix) {
  return {{Sound(prefix + "start"), Sound(prefix + "start2")}, {Sound(prefix + "win")}, {Sound(prefix + "lose")}};
}

// The clips the world's mixer was asked to play, in order.
std::vector<std::string> Heard() {
  std::vector<std::string> clips;
  for (const auto& e : engine::AudioMixer::current().events())
    if (e.kind == engine::AudioEventKind::Set && e.property == "clip" && !e.text.empty()) clips.push_back(e.text);
  return clips;
}

TEST(GameStateSounds, StartWinAndDrawSetsPlayForEachClientsOwnPlayer) {
  MatchWorlds m(4);
  for (int i = 0; i <= 4; ++i) {
    m.In(i, [] {
      engine::AudioMixer::current().SetRecording(true);
      Utilities::AudioSetting::SetMusicVolume(0.4f);
      auto* pool = engine::GameObject::Create("AudioPool");
      pool->SetActive(false);
      pool->AddComponent<AudioSourcePooling::AudioSourcePoolManager>()->poolSize = 8;
      pool->SetActive(true);
      auto* announcer = engine::GameObject::Create("Announcer")->AddComponent<Korvane::GameStateSoundManager>();
      announcer->maleGameStateSound = Sounds("m-");
      announcer->femaleGameStateSound = Sounds("f-");
    });
  }
  auto rule = std::make_shared<DrawRule>();
  rule->gameStartDelay = 0.1f;
  rule->restartOnGameEnded = false;
  m.StartServer(rule);
  m.Join(1, "alpha", 1);   // male
  m.Join(2, "bravo", 4);   // female (the second kind)
  m.Join(3, "charlie", 0);  // of no kind
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::Playing && m.State(2) == GameState::Playing &&
                                        m.State(3) == GameState::Playing; }, 300));
  m.Steps(2);
  EXPECT_EQ(m.In(1, Heard), (std::vector<std::string>{"m-start", "m-start2"})) << "every entry of the set";
  EXPECT_EQ(m.In(2, Heard), (std::vector<std::string>{"f-start", "f-start2"}));
  EXPECT_EQ(m.In(3, Heard), (std::vector<std::string>{"f-start", "f-start2"})) << "only the male kinds are male";
  m.Join(4, "delta", 3);  // male (the second kind), arriving in play
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(4) == GameState::Playing; }, 300));
  m.Steps(2);
  EXPECT_TRUE(m.In(4, Heard).empty()) << "no start voice for a match joined in play";
  static_cast<DrawRule*>(m.Manager(kServer)->gameRule())->end = true;
  ASSERT_TRUE(m.d.RunUntil([&] { return m.State(1) == GameState::GameEnded && m.State(2) == GameState::GameEnded; }, 300));
  m.Steps(2);
  EXPECT_EQ(m.In(1, Heard).back(), "m-win");
  EXPECT_EQ(m.In(2, Heard).back(), "f-lose") << "a draw sounds like a loss";
  EXPECT_EQ(m.In(1, Heard).size(), 3u);
  EXPECT_TRUE(m.In(kServer, Heard).empty()) << "the dedicated server plays nothing";
  const float volume = m.In(1, [] {
    for (const auto& e : engine::AudioMixer::current().events())
      if (e.kind == engine::AudioEventKind::Set && e.property == "volume") return static_cast<float>(e.value);
    return -1.0f;
  });
  EXPECT_FLOAT_EQ(volume, 0.4f) << "at the music volume";
}

}  // namespace
