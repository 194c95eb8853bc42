#pragma once
// Interface sounds.
//
// UISoundEffectClipManager::PlaySFX(kind) plays the sound item the scene's manager names for
// that kind (an item of the effect database, by identifier): one of its entries chosen at
// random, not positioned, at the entry's volume times the sound-effect volume of the
// settings at the moment it plays. Without a manager, with an unset reference, a reference
// to no sound item, or a kind outside the seven, nothing plays and nothing is reported.
//
// AudioPlayer plays numbered clips one at a time on the audio source of its object.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/asset_reference.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "foundation/singleton.h"

namespace Korvane {
class SoundItem;
}

namespace Korvane::UI {

enum class UISoundType : int32_t {
  StandardButton = 0,
  Error = 1,
  MissionComplete = 2,
  ClaimReward = 3,
  Purchase = 4,
  Popup = 5,
  OpenLootbox = 6,
};

// Plays one entry of `item`, chosen at random, through the audio-source pool without a
// position, at the entry's volume times `volumeScale`; nothing for an item without entries or
// an entry whose clip does not load.
void PlaySoundItem2D(const Korvane::SoundItem& item, float volumeScale);

class UISoundEffectClipManager : public Korvane::Singleton<UISoundEffectClipManager> {
  KORVANE_DECLARE_TYPE(UISoundEffectClipManager, engine::Behaviour, "Korvane.UI.UISoundEffectClipManager")

 public:
  // Identifiers of sound items of the effect database; negative: none.
  int32_t standardButton = -1;
  int32_t buttonNotWork = -1;
  int32_t missionComplete = -1;
  int32_t claimReward = -1;
  int32_t purchase = -1;
  int32_t popup = -1;
  int32_t openLootbox = -1;

  static void PlaySFX(UISoundType soundType);
  void PlaySFXInternal(UISoundType soundType);

  static void DeclareFields(engine::Fields<UISoundEffectClipManager>& f) {
    f.Field("standardButton", &UISoundEffectClipManager::standardButton)
        .Field("buttonNotWork", &UISoundEffectClipManager::buttonNotWork)
        .Field("missionComplete", &UISoundEffectClipManager::missionComplete)
        .Field("claimReward", &UISoundEffectClipManager::claimReward)
        .Field("purchase", &UISoundEffectClipManager::purchase)
        .Field("popup", &UISoundEffectClipManager::popup)
        .Field("openLootbox", &UISoundEffectClipManager::openLootbox);
  }
};

// Bound to buttons in the scenes.
class UISoundEffectPlayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UISoundEffectPlayer, engine::Behaviour, "Korvane.UI.UISoundEffectPlayer")

 public:
  void PlaySFX(UISoundType type);
};

struct AudioItem {
  std::shared_ptr<engine::AudioClip> clip;
  static void DeclareFields(engine::Fields<AudioItem>& f) { f.Field("clip", &AudioItem::clip); }
};

class AudioPlayer : public Korvane::Singleton<AudioPlayer> {
  KORVANE_DECLARE_TYPE(AudioPlayer, engine::Behaviour, "Korvane.UI.AudioPlayer")

 public:
  std::vector<AudioItem> audioItems;
  engine::AudioSource* source() const { return source_.Get(); }

  static float volume();
  void PlayOnce(int clipIndex);

  static void DeclareFields(engine::Fields<AudioPlayer>& f) { f.Field("audioItems", &AudioPlayer::audioItems); }

 protected:
  void Awake() override;

 private:
  engine::Ref<engine::AudioSource> source_;
};

}  // namespace Korvane::UI
