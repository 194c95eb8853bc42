#pragma once
// Location music chosen by trigger volumes: MusicTrigger volumes register their MusicEvent
// with the MusicManager while the local player's proxy body (MusicTriggerProxy) is inside
// them; the registered event with the highest priority sounds (the earliest registered of
// equal ones), with a linear cross-fade through silence at transitionSpeed volume units a
// second.
//
// The trigger hooks take the other collider, as the physics module reports them.

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "foundation/singleton.h"

namespace Korvane {

struct MusicEvent {
  std::shared_ptr<engine::AudioClip> audioClip;
  float volume = 1.0f;
  int32_t priority = 0;

  // Orders by priority, highest first: negative when this one comes first.
  int CompareTo(const MusicEvent& other) const {
    return priority == other.priority ? 0 : (priority > other.priority ? -1 : 1);
  }

  static void DeclareFields(engine::Fields<MusicEvent>& f) {
    f.Field("volume", &MusicEvent::volume).Field("priority", &MusicEvent::priority);
  }
};

class MusicManager : public Singleton<MusicManager> {
  KORVANE_DECLARE_TYPE(MusicManager, engine::Behaviour, "Korvane.MusicManager")

 public:
  float transitionSpeed = 2.0f;

  // Events are kept by address: the registering component owns them.
  void RegisterMusicEvent(MusicEvent* musicEvent);
  void UnregisterMusicEvent(MusicEvent* musicEvent);
  const std::vector<MusicEvent*>& musicEvents() const { return musicEvents_; }

  static void DeclareFields(engine::Fields<MusicManager>& f) {
    f.Field("transitionSpeed", &MusicManager::transitionSpeed);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::AudioSource> audioSource_;
  std::vector<MusicEvent*> musicEvents_;
};

// Carries the music triggers' detection to wherever `reference` goes: each physics step
// its object moves to the reference's position.
class MusicTriggerProxy : public Singleton<MusicTriggerProxy> {
  KORVANE_DECLARE_TYPE(MusicTriggerProxy, engine::Behaviour, "Korvane.MusicTriggerProxy")

 public:
  engine::Ref<engine::Transform> reference;

  engine::Collider* GetCollider() const { return collider_.Get(); }

  static void DeclareFields(engine::Fields<MusicTriggerProxy>& f) { f.Field("reference", &MusicTriggerProxy::reference); }

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  engine::Ref<engine::Collider> collider_;
};

class MusicTrigger : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(MusicTrigger, engine::Behaviour, "Korvane.MusicTrigger")

 public:
  MusicEvent musicEvent;

  // Trigger reports of its volume.
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

  static void DeclareFields(engine::Fields<MusicTrigger>& f) { f.Field("musicEvent", &MusicTrigger::musicEvent); }

 protected:
  void OnDestroy() override;

 private:
  static bool IsProxy(const engine::Collider* other);
};

}  // namespace Korvane
