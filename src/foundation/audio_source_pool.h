#pragma once
// The pool of audio sources that every short sound effect of the client goes through: a
// singleton component that makes `poolSize` sources at creation and hands them out per
// sound. When all are busy, a request may take over the least important playing sound
// (priorities are unsigned; a larger number is less important).
//
//   auto* handle = AudioSourcePoolManager::PlayClip(clip, position, options, volume, 128);
//   if (handle) handle->FadeOut(0.5f);
//
// - A handle stays a valid object but may serve another sound once its onDespawned has
//   fired; callers drop it then.
// - Acquiring and giving back a source allocates nothing: the free queue is a ring and the
//   in-use list keeps its capacity.
// - Bad input (no clip, NaN volume scale or pitch) logs a warning and plays nothing.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "foundation/audio_setting.h"
#include "foundation/singleton.h"

namespace AudioSourcePooling {

struct AudioSourceOptions {
  float volume = 1.0f;
  float pitch = 1.0f;
  float spatialBlend = 1.0f;  // 0 = 2D, 1 = fully 3D
  float maxDistance = 10.0f;
  bool isLoop = false;
  bool bypassEffects = false;
  bool bypassReverbZone = false;
  std::shared_ptr<engine::AudioMixerGroup> audioMixerGroup;

  AudioSourceOptions() = default;
  AudioSourceOptions(float volume, float pitch, float spatialBlend, float maxDistance, bool isLoop,
                     bool bypassEffects, bool bypassReverbZone, std::shared_ptr<engine::AudioMixerGroup> audioMixerGroup)
      : volume(volume), pitch(pitch), spatialBlend(spatialBlend), maxDistance(maxDistance), isLoop(isLoop),
        bypassEffects(bypassEffects), bypassReverbZone(bypassReverbZone), audioMixerGroup(std::move(audioMixerGroup)) {}

  static AudioSourceOptions Default() { return AudioSourceOptions(); }

  static void DeclareFields(engine::Fields<AudioSourceOptions>& f) {
    f.Field("volume", &AudioSourceOptions::volume)
        .Field("pitch", &AudioSourceOptions::pitch)
        .Field("spatialBlend", &AudioSourceOptions::spatialBlend)
        .Field("maxDistance", &AudioSourceOptions::maxDistance)
        .Field("isLoop", &AudioSourceOptions::isLoop)
        .Field("bypassEffects", &AudioSourceOptions::bypassEffects)
        .Field("bypassReverbZone", &AudioSourceOptions::bypassReverbZone);
  }
};

class AudioSourcePoolManager;

class IAudioSourcePoolObject {
 public:
  virtual AudioSourcePoolManager* manager() const = 0;
  virtual engine::Transform* transform() const = 0;
  virtual engine::AudioSource* audioSource() const = 0;
  virtual uint32_t priority() const = 0;
  // A transform the sound follows (null: it stays where it is).
  virtual engine::Transform* parent() const = 0;
  virtual void SetParent(engine::Transform* parent) = 0;
  virtual bool fadingOut() const = 0;
  // A linear fade to silence over fadeOutTime seconds; ignored while already fading.
  virtual void FadeOut(float fadeOutTime) = 0;
  // Stops now and gives the source back.
  virtual void Despawn() = 0;
  // Raised once when the source goes back to the pool, then cleared.
  virtual engine::Event<>& onDespawned() = 0;

 protected:
  ~IAudioSourcePoolObject() = default;
};

class AudioSourcePoolManager : public Korvane::Singleton<AudioSourcePoolManager>,
                               public Utilities::IOnAudioVolumeChanged {
  KORVANE_DECLARE_TYPE(AudioSourcePoolManager, engine::Behaviour, "AudioSourcePooling.AudioSourcePoolManager")

 public:
  class AudioSourcePoolObject final : public IAudioSourcePoolObject {
   public:
    AudioSourcePoolObject(AudioSourcePoolManager* manager, engine::Transform* transform, engine::AudioSource* source);

    // Orders by priority descending (the least important first): negative when this one
    // comes first.
    int CompareTo(const AudioSourcePoolObject& other) const;

    AudioSourcePoolManager* manager() const override { return manager_; }
    engine::Transform* transform() const override { return transform_; }
    engine::AudioSource* audioSource() const override { return source_; }
    uint32_t priority() const override { return priority_; }
    engine::Transform* parent() const override { return parent_.Get(); }
    void SetParent(engine::Transform* parent) override { parent_ = parent; }
    bool fadingOut() const override { return fadingOut_; }
    float fadeOutSpeed() const { return fadeOutSpeed_; }
    void FadeOut(float fadeOutTime) override;
    void Despawn() override;
    engine::Event<>& onDespawned() override { return onDespawned_; }
    bool inUse() const { return inUse_; }

   private:
    friend class AudioSourcePoolManager;
    AudioSourcePoolManager* manager_;
    engine::Transform* transform_;
    engine::AudioSource* source_;
    uint32_t priority_ = 0;
    engine::Ref<engine::Transform> parent_;
    bool fadingOut_ = false;
    float fadeOutSpeed_ = 0;
    bool inUse_ = false;
    engine::Event<> onDespawned_;
  };

  static constexpr uint32_t kDefaultPoolSize = 32;

  // Sources made at creation (set before the object first wakes).
  uint32_t poolSize = kDefaultPoolSize;
  engine::AnimationCurve customRollOffCurve;

  // The sound-effect volume, copied in at creation (0..1). Play requests do not apply it:
  // callers pass their own scale.
  static float volumeScale();
  static void SetVolumeScale(float scale);

  static IAudioSourcePoolObject* PlayClip(const std::shared_ptr<engine::AudioClip>& clip, engine::Vector3 position,
                                          const AudioSourceOptions& options, float volumeScale, uint32_t priority);
  static IAudioSourcePoolObject* PlayClip(const std::shared_ptr<engine::AudioClip>& clip, engine::Transform* parent,
                                          const AudioSourceOptions& options, float volumeScale, uint32_t priority);
  // A non-positional sound at the given volume and pitch, priority 0 (the most important).
  static IAudioSourcePoolObject* PlayClip2D(const std::shared_ptr<engine::AudioClip>& clip, float volume, float pitch);

  void OnMusicVolumeChanged() override {}
  void OnSoundEffectVolumeChanged() override;

  // What the pool holds: free objects in queue order, objects in use in list order.
  int freeCount() const { return static_cast<int>(freeCount_); }
  const std::vector<AudioSourcePoolObject*>& spawnedAudioSources() const { return spawned_; }
  AudioSourcePoolObject* FreeAt(int index) const;

  static void DeclareFields(engine::Fields<AudioSourcePoolManager>& f) {
    f.Field("poolSize", &AudioSourcePoolManager::poolSize);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  AudioSourcePoolObject* Obtain(uint32_t priority);
  void Enqueue(AudioSourcePoolObject* object);
  AudioSourcePoolObject* Dequeue();
  static AudioSourcePoolObject* Start(const std::shared_ptr<engine::AudioClip>& clip,
                                      const AudioSourceOptions& options, float volumeScale, uint32_t priority);
  void UpdateObject(AudioSourcePoolObject& object, float deltaTime);

  std::vector<std::unique_ptr<AudioSourcePoolObject>> objects_;
  std::vector<AudioSourcePoolObject*> ring_;  // the free queue: a ring over poolSize slots
  std::size_t freeHead_ = 0;
  std::size_t freeCount_ = 0;
  std::vector<AudioSourcePoolObject*> spawned_;
};

}  // namespace AudioSourcePooling
