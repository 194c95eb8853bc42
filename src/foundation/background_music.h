#pragma once
// Background music in layers: scene components (BGMPlayer, BGMRandomPlayer) ask the
// BGMManager singleton for a track; among the live requests the one on the highest layer
// sounds (the earlier of equal layers), and a change of track fades the old one down and
// the new one up, frame by frame, with the winning request's fade time. The output is the
// music volume × the manager's volume × the request's volume × the fade.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "foundation/audio_setting.h"
#include "foundation/singleton.h"

namespace Korvane {

class IBGMHandle {
 public:
  virtual ~IBGMHandle() = default;
  virtual bool isStopped() const = 0;
  // The request is dropped at the manager's next late update.
  virtual void Stop() = 0;
};

class BGMManager : public Singleton<BGMManager>, public Utilities::IOnAudioVolumeChanged {
  KORVANE_DECLARE_TYPE(BGMManager, engine::Behaviour, "Korvane.BGMManager")

 public:
  class BGMHandle final : public IBGMHandle {
   public:
    std::shared_ptr<engine::AudioClip> clip;  // null: silence
    uint32_t layer = 0;
    float volume = 1;
    float fadeDuration = 1;
    bool isLooping = true;

    bool isStopped() const override { return stopped_; }
    void Stop() override { stopped_ = true; }
    // Orders by layer, highest first: negative when this one comes first.
    int CompareTo(const BGMHandle& other) const {
      return layer == other.layer ? 0 : (layer > other.layer ? -1 : 1);
    }

   private:
    bool stopped_ = false;
  };

  float emptyFadeOutDuration = 1.0f;
  float volume = 1.0f;

  std::shared_ptr<IBGMHandle> PlayClip(std::shared_ptr<engine::AudioClip> clip, float volume, uint32_t layer,
                                       float fadeDuration, bool isLooping);

  void OnMusicVolumeChanged() override { ApplyVolume(); }
  void OnSoundEffectVolumeChanged() override {}

  const BGMHandle* currentBGMHandle() const { return current_.get(); }
  float fadeVolumeMultiplier() const { return fadeVolumeMultiplier_; }
  float audioVolume() const { return audioVolume_; }
  engine::AudioSource* audioSource() const { return audioSource_.Get(); }

  static void DeclareFields(engine::Fields<BGMManager>& f) {
    f.Field("emptyFadeOutDuration", &BGMManager::emptyFadeOutDuration).Field("volume", &BGMManager::volume);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void ApplyVolume();

  engine::Ref<engine::AudioSource> audioSource_;
  std::vector<std::shared_ptr<BGMHandle>> handles_;
  std::shared_ptr<BGMHandle> current_;
  float fadingSpeed_ = 0;
  float fadeVolumeMultiplier_ = 0;
  float audioVolume_ = 1;
  bool warned_ = false;
};

// A scene's music request.
class BGMPlayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BGMPlayer, engine::Behaviour, "Korvane.BGMPlayer")

 public:
  std::shared_ptr<engine::AudioClip> clip;
  uint32_t layer = 0;
  bool autoPlay = false;
  bool isLooping = true;
  bool stopWhenDisable = false;
  float startDelay = 0;
  float volume = 1;
  float fadeDuration = 1;

  // Each call makes a new request; the previous one stays live until stopped. Without a
  // manager: logs "BGMManager is null".
  void Play();
  void Stop();

  bool init() const { return init_; }
  const std::shared_ptr<IBGMHandle>& bgmHandle() const { return bgmHandle_; }

  static void DeclareFields(engine::Fields<BGMPlayer>& f) {
    f.Field("layer", &BGMPlayer::layer)
        .Field("autoPlay", &BGMPlayer::autoPlay)
        .Field("isLooping", &BGMPlayer::isLooping)
        .Field("stopWhenDisable", &BGMPlayer::stopWhenDisable)
        .Field("startDelay", &BGMPlayer::startDelay)
        .Field("volume", &BGMPlayer::volume)
        .Field("fadeDuration", &BGMPlayer::fadeDuration);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine StartRoutine();
  bool init_ = true;
  std::shared_ptr<IBGMHandle> bgmHandle_;
};

// A BGMPlayer whose clip is drawn from `clips` when it wakes; its object's source plays in
// 2D, bypassing reverb zones.
class BGMRandomPlayer : public BGMPlayer {
  KORVANE_DECLARE_TYPE(BGMRandomPlayer, BGMPlayer, "Korvane.BGMRandomPlayer")

 public:
  std::vector<std::shared_ptr<engine::AudioClip>> clips;

 protected:
  void Awake() override;
};

}  // namespace Korvane
