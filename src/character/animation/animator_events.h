#pragma once
// Events placed on animator states: each fires once per entry into its state, on the first
// update whose normalized time has passed it, in authored order within one update. Normalized
// time grows across loops, so a looping state's events do not repeat on later loops. The
// absolute behaviour also fires, on leaving the state, whatever has not fired yet.
//
// One behaviour instance serves every animator of a controller, so the bookkeeping is keyed
// by the animator's instance id; a character calls AnimatorEventSMB::ReleaseAll on its
// animator when it goes away.
//
// Stored event data (a state behaviour's "events" array) uses the field names below as keys.
// The clip and the projectile template an event names are assets its controller's loader
// finds (asset_reference.h); a sound is a content item's name, which the game's installed
// actions resolve.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "character/animation/soldier_interfaces.h"
#include "engine/anim/animator.h"
#include "engine/anim/asset_reference.h"
#include "engine/core/behaviour.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/net/network_client.h"
#include "foundation/audio_clips.h"
#include "foundation/audio_source_pool.h"

namespace engine {
class TemplateAsset;
}  // namespace engine

namespace Korvane {

enum class AudioTarget { All = 0, Allies = 1, Emenies = 2 };

struct CharacterAnimatorEvent {
  static constexpr std::string_view mountMagazineToSecondaryHand = "MountMagazineToSecondaryHand";
  static constexpr std::string_view mountMagazineToWeapon = "MountMagazineToWeapon";
  static constexpr std::string_view mountMagazineToSecondaryHandSmoothly = "MountMagazineToSecondaryHandSmoothly";
  static constexpr std::string_view mountMagazineToWeaponSmoothly = "MountMagazineToWeaponSmoothly";
  static constexpr std::string_view dropMagazine = "DropMagazine";
  static constexpr std::string_view showMagazine = "ShowMagazine";
  static constexpr std::string_view hideMagazine = "HideMagazine";
  static constexpr std::string_view playAudio = "PlayAudio";
  static constexpr std::string_view spawnObjectFromPool = "SpawnObjectFromPool";
  static constexpr std::string_view fireProjectile = "FireProjectile";
  static constexpr std::string_view objectActivation = "ObjectActivation";
  static constexpr std::string_view spawnCustom = "SpawnCustom";
  static constexpr std::string_view flexibleSpawn = "FlexibleSpawn";

  std::string eventIdentity;
  float triggerNormalizedTime = 0;
  float smoothTime = 0;
  engine::Vector3 magazineDropVelocity{};
  bool clientOnly = false;
  AudioTarget audioTarget = AudioTarget::All;
  bool fadeOutSpeak = false;
  bool parentAudio = false;
  float leastDistanceToPlayAudio = 0;
  std::string sound;
  std::shared_ptr<engine::AudioClip> audioClip;
  AudioSourcePooling::AudioSourceOptions audioSourceOptions;
  std::string poolName;
  std::string identifier;
  bool spawnObjectWhenVisibile = false;
  engine::Vector3 spawnedObjectPositionOffset{};
  engine::Vector3 spawnedObjecRotationOffset{};
  bool isSpawnedObjectGrounded = false;
  int spawnedObjectGroundLayer = 0;
  std::shared_ptr<engine::TemplateAsset> projectile;  // a damage dealer's projectile
  engine::Vector3 projectilePositionOffset{};
  engine::Vector3 projectileRotationOffset{};
  engine::Vector3 projectileVelocity{};
  engine::Vector3 projecttileAcceleration{};
  float projectileDamage = 0;
  bool activateObject = false;
  std::string objectIdentifier;
  std::string customSpawnIdentifier;
  std::string flexibleSpawnTemplateId;
  engine::Vector3 flexibleSpawnPositionOffset{};
  float flexibleSpawnRotationOffset = 0;
  std::string flexibleSpawnAnimation;

  const std::string& GetEventIdentity() const { return eventIdentity; }
  float GetTriggerNormalizedTime() const { return triggerNormalizedTime; }
  int CompareTo(const CharacterAnimatorEvent& other) const {
    return triggerNormalizedTime < other.triggerNormalizedTime ? -1 : other.triggerNormalizedTime < triggerNormalizedTime ? 1 : 0;
  }

  static void DeclareFields(engine::Fields<CharacterAnimatorEvent>& f);
};

// The base of every event behaviour.
class AnimatorEventSMB : public engine::StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(AnimatorEventSMB, engine::StateMachineBehaviour, "Korvane.AnimatorEventSMB")

 public:
  // Forgets everything kept for the animator.
  virtual void Release(engine::Animator& animator) { (void)animator; }
  // Release on every event behaviour of the animator.
  static void ReleaseAll(engine::Animator& animator);
};

// Event behaviours over events of type T, delivered to the Handler component found on the
// animator's object (a character without one loses its events).
template <class T, class Handler>
class AnimatorEventSMBOf : public AnimatorEventSMB {
 public:
  bool clientOnly = false;
  std::vector<T> events;

  void OnStateEnter(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override {
    if (!IsAvailable()) return;
    auto [it, created] = lastNormalizedTimeDictionary.try_emplace(animator.GetInstanceID());
    if (created) it->second[state.fullPathHash] = kNever;
    // A state fading into itself keeps its times: the new pass fires from where it is seen.
    if (animator.IsInTransition(layerIndex) &&
        animator.GetCurrentStateSnapshot(layerIndex).fullPathHash == animator.GetNextStateSnapshot(layerIndex).fullPathHash)
      return;
    it->second[state.fullPathHash] = kNever;
  }

  void OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override {
    if (!IsAvailable()) return;
    const int32_t h = state.fullPathHash;
    const bool next = animator.IsInTransition(layerIndex) && animator.GetNextStateSnapshot(layerIndex).fullPathHash == h;
    const float now = next ? animator.GetNextStateSnapshot(layerIndex).normalizedTime
                           : animator.GetCurrentStateSnapshot(layerIndex).normalizedTime;
    auto& times = lastNormalizedTimeDictionary[animator.GetInstanceID()];
    auto entry = times.find(h);
    if (entry == times.end()) {
      engine::Debug::LogError("Animator event: an update of a state that was never entered (animator " +
                              animator.gameObject()->name() + ", layer " + std::to_string(layerIndex) + ")");
      times[h] = now;
      return;
    }
    const float last = entry->second;
    for (const T& event : events) {
      const float t = event.GetTriggerNormalizedTime();
      if (last < t && t < now) Trigger(animator, state, layerIndex, event);
    }
    times[h] = now;
  }

  void Release(engine::Animator& animator) override {
    lastNormalizedTimeDictionary.erase(animator.GetInstanceID());
    animatorEventHandlerDictionary.erase(animator.GetInstanceID());
  }

  virtual bool IsAvailable() const { return !clientOnly || engine::NetworkClient::active(); }

  virtual void OnTriggerEvent(Handler& handler, const engine::StateSnapshot& state, int layerIndex, const T& event) {
    handler.TriggerEvent(state, layerIndex, event);
  }

  void Trigger(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex, const T& event) {
    const int id = animator.GetInstanceID();
    Handler* handler = nullptr;
    auto it = animatorEventHandlerDictionary.find(id);
    if (it != animatorEventHandlerDictionary.end()) handler = it->second.Get();
    if (!handler) {
      handler = animator.gameObject()->template GetComponent<Handler>();
      if (!handler) return;
      animatorEventHandlerDictionary[id] = handler;
    }
    OnTriggerEvent(*handler, state, layerIndex, event);
  }

  // What is kept per animator (tests read it).
  bool HasTimes(const engine::Animator& animator) const {
    return lastNormalizedTimeDictionary.count(animator.GetInstanceID()) != 0;
  }

 protected:
  static constexpr float kNever = -std::numeric_limits<float>::infinity();
  static constexpr float kDone = std::numeric_limits<float>::infinity();

  // Fires what has not fired in this entry, then nothing until the state is entered again.
  void FireRest(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) {
    if (!IsAvailable()) return;
    auto& times = lastNormalizedTimeDictionary[animator.GetInstanceID()];
    auto entry = times.find(state.fullPathHash);
    const float last = entry == times.end() ? kNever : entry->second;
    for (const T& event : events)
      if (event.GetTriggerNormalizedTime() > last) Trigger(animator, state, layerIndex, event);
    times[state.fullPathHash] = kDone;
  }

  std::unordered_map<int, std::unordered_map<int32_t, float>> lastNormalizedTimeDictionary;
  std::unordered_map<int, engine::Ref<Handler>> animatorEventHandlerDictionary;
};

struct ObjectActivationSetup {
  std::string objectIdentifier;
  engine::Ref<engine::GameObject> objectToActivate;
  static void DeclareFields(engine::Fields<ObjectActivationSetup>& f) {
    f.Field("objectIdentifier", &ObjectActivationSetup::objectIdentifier)
        .Field("objectToActivate", &ObjectActivationSetup::objectToActivate);
  }
};

class CharacterAnimatorEventHandler;

// The actions that reach the game above the animation (sounds, pools, projectiles, spawns);
// the game installs them at start-up. Without them those events do nothing.
class ICharacterAnimatorEventActions {
 public:
  virtual ~ICharacterAnimatorEventActions() = default;
  virtual void PlayAudio(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event, uint32_t priority) = 0;
  virtual void SpawnObjectFromPool(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event) = 0;
  virtual void FireProjectile(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event) = 0;
  virtual void SpawnCustom(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event) = 0;
  virtual void FlexibleSpawn(CharacterAnimatorEventHandler& handler, const CharacterAnimatorEvent& event) = 0;
  // Sounds named by content (character sound behaviours): a random entry of the item.
  virtual void PlaySound(std::string_view sound, engine::Vector3 position, float volumeScale, uint32_t priority) = 0;
  // Per world; null to remove.
  static ICharacterAnimatorEventActions* installed();
  static void Install(ICharacterAnimatorEventActions* actions);
};

// Performs the events of a character's animation by their identity.
class CharacterAnimatorEventHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CharacterAnimatorEventHandler, engine::Behaviour, "Korvane.CharacterAnimatorEventHandler")

 public:
  engine::Ref<engine::Transform> root;  // none: the handler's own
  uint32_t audioPriorityForMine = 0;
  uint32_t audioPriorityForOther = 50;
  std::vector<ObjectActivationSetup> objectActivationSetups;

  engine::Transform* rootTransform() const;
  // Authority of the character's identity (true without one); whether it is the local player.
  virtual bool hasAuthority() const;
  virtual bool isLocalPlayer() const;
  ISoldierIdentity* identity() const;
  ISoldierWeapon* currentWeapon() const;
  virtual void TriggerEvent(const engine::StateSnapshot& state, int layerIndex, const CharacterAnimatorEvent& event);

  static void DeclareFields(engine::Fields<CharacterAnimatorEventHandler>& f) {
    f.Field("root", &CharacterAnimatorEventHandler::root)
        .Field("audioPriorityForMine", &CharacterAnimatorEventHandler::audioPriorityForMine)
        .Field("audioPriorityForOther", &CharacterAnimatorEventHandler::audioPriorityForOther)
        .Field("objectActivationSetups", &CharacterAnimatorEventHandler::objectActivationSetups);
  }

 protected:
  void Awake() override;

 private:
  template <class I>
  I* Find() const;
  std::unordered_map<std::string, engine::Ref<engine::GameObject>> objectActivationSetupDict_;
};

class CharacterAnimatorEventSMB : public AnimatorEventSMBOf<CharacterAnimatorEvent, CharacterAnimatorEventHandler> {
  KORVANE_DECLARE_TYPE(CharacterAnimatorEventSMB, AnimatorEventSMB, "Korvane.CharacterAnimatorEventSMB", engine::SharedBetweenAnimators())

 public:
  static void DeclareFields(engine::Fields<CharacterAnimatorEventSMB>& f);
};

class CharacterAbsoluteAnimatorEventSMB
    : public AnimatorEventSMBOf<CharacterAnimatorEvent, CharacterAnimatorEventHandler> {
  KORVANE_DECLARE_TYPE(CharacterAbsoluteAnimatorEventSMB, AnimatorEventSMB, "Korvane.CharacterAbsoluteAnimatorEventSMB",
               engine::SharedBetweenAnimators())

 public:
  void OnStateExit(engine::Animator& animator, const engine::StateSnapshot& state, int layerIndex) override {
    FireRest(animator, state, layerIndex);
  }
  static void DeclareFields(engine::Fields<CharacterAbsoluteAnimatorEventSMB>& f);
};

// Plays sounds at the character instead of calling the handler (whose position and authority
// it reads).
class CharacterSoundEventSMB : public AnimatorEventSMBOf<CharacterAnimatorEvent, CharacterAnimatorEventHandler> {
  KORVANE_DECLARE_TYPE(CharacterSoundEventSMB, AnimatorEventSMB, "Korvane.CharacterSoundEventSMB", engine::SharedBetweenAnimators())

 public:
  float triggerProbability = 1;
  std::vector<std::string> sounds;
  AudioSourcePooling::AudioClips audioClips;
  float leastDistance = 15;
  uint32_t selfPriority = 0;
  uint32_t othersPriority = 50;

  void OnTriggerEvent(CharacterAnimatorEventHandler& handler, const engine::StateSnapshot& state, int layerIndex,
                      const CharacterAnimatorEvent& event) override;
  static void DeclareFields(engine::Fields<CharacterSoundEventSMB>& f);
};


}  // namespace Korvane
