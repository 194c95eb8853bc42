#pragma once
// The announcer of a match scene: on a client it plays the start sounds when play begins
// after the start-up (never to a phone that arrives in play), the win or lose sounds when the
// match ends (a draw counts as lost) and the lose sounds when it fails, from the male set only
// for the two male characters and from the female set for every other. Each entry of a set is
// one sound: one of its clips at random, without position, at the music volume. A client
// joining an ended or failed match hears that state's sounds at once.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "foundation/audio_clips.h"
#include "match/game_state.h"

namespace Korvane {

struct GameStateSound {
  std::vector<AudioSourcePooling::AudioClips> startSounds;
  std::vector<AudioSourcePooling::AudioClips> winSounds;
  std::vector<AudioSourcePooling::AudioClips> loseSounds;
};

class GameStateSoundManager final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameStateSoundManager, engine::Behaviour, "Korvane.GameStateSoundManager")

 public:
  GameStateSound maleGameStateSound;
  GameStateSound femaleGameStateSound;
  GameState lastGameState() const { return lastGameState_; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void HandleGameState(GameState state);
  static void PlaySet(std::vector<AudioSourcePooling::AudioClips>& set);

  GameState lastGameState_ = GameState::Inactive;
  engine::EventToken token_;
  bool subscribed_ = false;
};

}  // namespace Korvane
