/*
 * Plays the announcer's sounds by following the game manager's state changes. Start subscribes and
 * then puts the current state through the same handler that later changes use; the handler
 * compares the new state with the remembered one and picks a set by the local player's character.
 * OnDestroy ends the subscription.
 */
#include "match/game_state_sound_manager.h"

#include "content/settings/settings_documents.h"
#include "engine/net/network_client.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_source_pool.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"

namespace Korvane {

namespace {

// Every kind but the two male ones hears the female voice, a character of no kind too.
bool IsMale(std::uint8_t characterType) {
  const auto type = static_cast<CharacterType>(characterType);
  return type == CharacterType::Male || type == CharacterType::Male2;
}

}  // namespace

void GameStateSoundManager::Start() {
  GameManager* manager = GameManager::instance();
  if (GameManager::IsSpawnedGameServer() || !manager) return;
  // Remembered before the replay below, so a match already in play is handled as Playing after
  // Playing and the start sounds stay silent.
  lastGameState_ = manager->gameState();
  token_ = manager->onGameStateChanged.Subscribe([this](GameState state) { HandleGameState(state); });
  subscribed_ = true;
  HandleGameState(lastGameState_);
}

void GameStateSoundManager::OnDestroy() {
  if (!subscribed_) return;
  // Looked up again because the manager may be gone by now, in which case there is nothing to
  // unsubscribe from.
  if (GameManager* manager = GameManager::instance()) manager->onGameStateChanged.Unsubscribe(token_);
  subscribed_ = false;
}

void GameStateSoundManager::HandleGameState(GameState state) {
  if (engine::NetworkClient::active()) {
    PlayerProperties* mine = PlayerProperties::mine();
    GameStateSound& sounds = mine && IsMale(mine->characterType()) ? maleGameStateSound : femaleGameStateSound;
    switch (state) {
      case GameState::Playing:
        // Only a start the phone saw begin: not a match joined in play, nor one that went
        // from waiting straight to play.
        if (lastGameState_ == GameState::StartUp) PlaySet(sounds.startSounds);
        break;
      case GameState::GameEnded: {
        GameManager* manager = GameManager::instance();
        GameRule* rule = manager ? manager->gameRule() : nullptr;
        // Without a local player or a rule there is no result to judge, and nothing plays.
        if (mine && rule) PlaySet(rule->GetGameResult(mine) == GameResult::Win ? sounds.winSounds : sounds.loseSounds);
        break;
      }
      case GameState::GameFailed:
        PlaySet(sounds.loseSounds);
        break;
      default:
        break;
    }
  }
  // Updated last, since the switch needs the previous state, and also while no client is active.
  lastGameState_ = state;
}

void GameStateSoundManager::PlaySet(std::vector<AudioSourcePooling::AudioClips>& set) {
  for (AudioSourcePooling::AudioClips& sound : set) {
    if (auto clip = sound.GetRandomClip())
      AudioSourcePooling::AudioSourcePoolManager::PlayClip2D(clip, Utilities::AudioSetting::musicVolume(), 1.0f);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::GameStateSoundManager)
