/*
 * Turns a request for an interface sound into playback. A sound kind picks one of the scene
 * manager's item identifiers, the effect database resolves it to a sound item, and a randomly
 * drawn entry of that item is loaded from its bundle, built into a clip and handed to the
 * audio-source pool. A step that finds nothing ends the request. Numbered clips take another way:
 * they play on one audio source, looked up at wake-up.
 */
#include "ui/toolkit/ui_sound.h"

#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "content/items/effects.h"
#include "engine/audio/audio_source.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_source_pool.h"

namespace Korvane::UI {

void PlaySoundItem2D(const Korvane::SoundItem& item, float volumeScale) {
  if (item.GetAudioCount() == 0) return;
  const auto* entry = item.GetAudio(engine::Random::Range(0, item.GetAudioCount()));
  if (!entry || entry->audioClip.empty()) return;
  // Bundles keep a clip as the bytes of its sound file.
  const auto bytes = AssetBundles::AssetBundleManager::LoadAsset<engine::TextAsset>(entry->audioClip.bundleName,
                                                                                   entry->audioClip.assetName);
  if (!bytes) return;
  // No clip is kept here between calls, so each play goes through the load and this step again.
  auto clip = engine::AudioClip::FromWav(entry->audioClip.assetName, bytes->bytes());
  if (!clip) return;
  AudioSourcePooling::AudioSourcePoolManager::PlayClip2D(clip, entry->audioSourceOptions.volume * volumeScale,
                                                        entry->audioSourceOptions.pitch);
}

void UISoundEffectClipManager::PlaySFX(UISoundType soundType) {
  if (auto* manager = instance()) manager->PlaySFXInternal(soundType);
}

void UISoundEffectClipManager::PlaySFXInternal(UISoundType soundType) {
  int32_t id = -1;
  switch (soundType) {
    case UISoundType::StandardButton: id = standardButton; break;
    case UISoundType::Error: id = buttonNotWork; break;
    case UISoundType::MissionComplete: id = missionComplete; break;
    case UISoundType::ClaimReward: id = claimReward; break;
    case UISoundType::Purchase: id = purchase; break;
    case UISoundType::Popup: id = popup; break;
    case UISoundType::OpenLootbox: id = openLootbox; break;
    default: return;
  }
  const ItemSystem::ItemProxy<Korvane::EffectDatabase, Korvane::SoundItem> reference{id};
  if (const auto* item = reference.GetItem()) PlaySoundItem2D(*item, Utilities::AudioSetting::soundEffectVolume());
}

void UISoundEffectPlayer::PlaySFX(UISoundType type) {
  if (UISoundEffectClipManager::instance()) UISoundEffectClipManager::PlaySFX(type);
}

void AudioPlayer::Awake() {
  Singleton::Awake();
  source_ = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
}

float AudioPlayer::volume() { return Utilities::AudioSetting::soundEffectVolume(); }

void AudioPlayer::PlayOnce(int clipIndex) {
  // The size is cast so that both sides compare as signed; -1 and an index equal to the size are
  // both refused.
  if (clipIndex < 0 || clipIndex >= static_cast<int>(audioItems.size())) return;
  auto* s = source_.Get();
  if (!s) return;
  // A second call cuts off the clip still playing, so two numbered clips do not overlap.
  if (s->isPlaying()) s->Stop();
  s->SetClip(audioItems[static_cast<std::size_t>(clipIndex)].clip);
  // Set per play, so a settings change reaches the next clip, not the one already playing.
  s->SetVolume(volume());
  s->Play();
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::UISoundEffectClipManager)
KORVANE_DEFINE_TYPE(Korvane::UI::UISoundEffectPlayer)
KORVANE_DEFINE_TYPE(Korvane::UI::AudioPlayer)
