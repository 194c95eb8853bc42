#pragma once
// The hub's simple music zones, local to each phone: PubSongManager (one per scene) plays on
// the sound source of its object, and an ObjectAudioPlayer's trigger asks it to play its clip
// while a collider tagged "Player" enters and to stop when one leaves.

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "foundation/singleton.h"

namespace Korvane {

class PubSongManager : public Singleton<PubSongManager> {
  KORVANE_DECLARE_TYPE(PubSongManager, engine::Behaviour, "PubSongManager")

 public:
  engine::AudioSource* audioSource() const { return audioSource_.Get(); }
  // Nothing before the manager has started (it has no sound source yet).
  void PlayMusic(std::shared_ptr<engine::AudioClip> clip);
  void StopMusic();

 protected:
  void Start() override;

 private:
  engine::Ref<engine::AudioSource> audioSource_;
};

class ObjectAudioPlayer : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(ObjectAudioPlayer, engine::Behaviour, "ObjectAudioPlayer")

 public:
  std::shared_ptr<engine::AudioClip> clip;

  static void DeclareFields(engine::Fields<ObjectAudioPlayer>& f) { f.Field("clip", &ObjectAudioPlayer::clip); }

 protected:
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;
};

}  // namespace Korvane
