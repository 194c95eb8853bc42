/*
 * Plays a zone's clip on the scene's one shared sound source while a player is in the zone. The
 * trigger events of ObjectAudioPlayer look up the PubSongManager instance and do nothing if there
 * is none.
 */
#include "safezone/music_zones.h"

#include <utility>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"

namespace Korvane {

namespace {
bool IsPlayer(const engine::Collider* other) { return other && other->gameObject()->CompareTag("Player"); }
}  // namespace

void PubSongManager::Start() { audioSource_ = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>()); }

void PubSongManager::PlayMusic(std::shared_ptr<engine::AudioClip> clip) {
  engine::AudioSource* source = audioSource();
  if (!source) return;
  // The clip is set before Play so that the new one starts, replacing that of an earlier zone.
  source->SetClip(std::move(clip));
  source->Play();
}

void PubSongManager::StopMusic() {
  if (engine::AudioSource* source = audioSource()) source->Stop();
}

void ObjectAudioPlayer::OnTriggerEnter(engine::Collider* other) {
  if (!IsPlayer(other)) return;
  if (PubSongManager* songs = PubSongManager::instance()) songs->PlayMusic(clip);
}

// Stops the shared source whichever clip is on it.
void ObjectAudioPlayer::OnTriggerExit(engine::Collider* other) {
  if (!IsPlayer(other)) return;
  if (PubSongManager* songs = PubSongManager::instance()) songs->StopMusic();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PubSongManager)
KORVANE_DEFINE_TYPE(Korvane::ObjectAudioPlayer)
