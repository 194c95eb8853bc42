/*
 * The late update reduces the list of music requests to one winner and steers a single audio
 * source towards it. PlayClip only queues a handle; LateUpdate prunes, sorts and picks, then fades
 * the source down, swaps the clip near silence and fades up again. Players hold on to the handle
 * they got and stop it to withdraw the request. The music volume setting is read afresh in
 * ApplyVolume, so a settings change takes effect without waiting for a fade.
 */
#include "foundation/background_music.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/routines/routine_waits.h"

namespace Korvane {

void BGMManager::Awake() {
  Singleton::Awake();
  // A duplicate manager must leave here, before it takes a source and starts playing beside the
  // real one.
  if (instance() != this) return;
  audioSource_ = GetComponent<engine::AudioSource>();
  if (engine::AudioSource* s = audioSource_.Get()) {
    s->SetLoop(true);
    s->Play();
  }
}

// The manager shares ownership, so a request outlives a caller that drops the returned handle;
// Stop on that handle is what lets LateUpdate remove it.
std::shared_ptr<IBGMHandle> BGMManager::PlayClip(std::shared_ptr<engine::AudioClip> clip, float volume, uint32_t layer,
                                                 float fadeDuration, bool isLooping) {
  auto handle = std::make_shared<BGMHandle>();
  handle->clip = std::move(clip);
  handle->volume = volume;
  handle->layer = layer;
  handle->fadeDuration = fadeDuration;
  handle->isLooping = isLooping;
  handles_.push_back(handle);
  return handle;
}

void BGMManager::LateUpdate() {
  engine::AudioSource* s = audioSource_.Get();
  if (!s) {
    if (!warned_) engine::Debug::LogWarning("BGMManager on '" + gameObject()->name() + "' has no audio source");
    warned_ = true;
    return;
  }
  std::erase_if(handles_, [](const std::shared_ptr<BGMHandle>& h) { return h->isStopped(); });
  // Stability keeps equal layers in request order: layers 1, 3, 3 become 3, 3, 1 with the earlier
  // 3 in front, and the later one takes over when that stops.
  std::stable_sort(handles_.begin(), handles_.end(),
                   [](const auto& a, const auto& b) { return a->CompareTo(*b) < 0; });
  current_ = handles_.empty() ? nullptr : handles_.front();
  const BGMHandle* target = current_.get();
  const std::shared_ptr<engine::AudioClip> targetClip = target ? target->clip : nullptr;
  const float fadeTime = target ? target->fadeDuration : emptyFadeOutDuration;
  const bool changing = s->clip() != targetClip;
  fadeVolumeMultiplier_ = engine::Mathf::SmoothDamp(fadeVolumeMultiplier_, changing ? 0.0f : 1.0f, fadingSpeed_,
                                                    fadeTime, engine::Mathf::Infinity, engine::Time::deltaTime());
  // The swap waits until the old clip is nearly inaudible. Clearing the speed keeps the downward
  // motion out of the rise, which starts at the next late update, when the clips match.
  if (changing && fadeVolumeMultiplier_ < 0.01f) {
    fadingSpeed_ = 0;
    s->SetClip(targetClip);
    s->SetTime(0);
    s->Play();
    s->SetLoop(target ? target->isLooping : true);
    audioVolume_ = target ? target->volume : 0.0f;
  }
  ApplyVolume();
}

void BGMManager::ApplyVolume() {
  if (engine::AudioSource* s = audioSource_.Get())
    s->SetVolume(Utilities::AudioSetting::musicVolume() * volume * audioVolume_ * fadeVolumeMultiplier_);
}

void BGMPlayer::Start() { StartCoroutine(StartRoutine()); }

engine::Routine BGMPlayer::StartRoutine() {
  if (autoPlay) {
    co_await engine::WaitForSeconds(startDelay);
    Play();
  } else {
    co_await engine::NextFrame();
  }
  init_ = false;
}

void BGMPlayer::OnEnable() {
  // init_ stays true until StartRoutine ends, so the first enabling does not request a track ahead
  // of autoPlay and startDelay; later enablings do.
  if (!init_ && stopWhenDisable) Play();
}

void BGMPlayer::OnDisable() {
  if (stopWhenDisable) Stop();
}

void BGMPlayer::Play() {
  BGMManager* manager = BGMManager::instance();
  if (!manager) {
    engine::Debug::LogWarning("BGMManager is null");
    return;
  }
  bgmHandle_ = manager->PlayClip(clip, volume, layer, fadeDuration, isLooping);
}

void BGMPlayer::Stop() {
  if (bgmHandle_) bgmHandle_->Stop();
}

void BGMRandomPlayer::Awake() {
  if (clips.empty()) {
    engine::Debug::LogWarning("BGMRandomPlayer on '" + gameObject()->name() + "' has no clips; it requests silence");
    clip = nullptr;
  } else {
    clip = clips[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
  }
  if (auto* s = GetComponent<engine::AudioSource>()) {
    s->SetBypassReverbZones(true);
    s->SetSpatialBlend(0);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::BGMManager)
KORVANE_DEFINE_TYPE(Korvane::BGMPlayer)
KORVANE_DEFINE_TYPE(Korvane::BGMRandomPlayer)
