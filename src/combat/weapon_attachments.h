#pragma once
// The attachment models a gun model carries, all hidden until the weapon shows the one of
// each kind the player equipped (or the weapon's default): scopes (aiming and crosshair),
// rails (secondary-hand mountings), muzzles (the firing sound and their own fire effects),
// side rails and skins. Each model names its content item.
//
// Choosing the model of a kind: the first equipped item of that kind decides; a model
// whose identity is that item is shown, else the last model whose identity is the kind's
// default item, else none.
//
// The muzzle's firing sound, after every shot on a client, within the clips' maximum
// distance of the camera: an automatic gun with a gun sound player streams its shots at the
// weapon's rate on the audio clock; otherwise one clip plays per shot, on the muzzle's own
// audio source or from the audio source pool. Out of range a running stream stops, as it
// does when the trigger is released or the magazine runs dry.

#include <cstdint>
#include <vector>

#include "combat/damage_interfaces.h"
#include "combat/fire_effects.h"
#include "combat/weapon_pose.h"
#include "content/items/weapons.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "foundation/audio_clips.h"
#include "foundation/consecutive_audio.h"
#include "foundation/range.h"

namespace Korvane {

class CharacterGenericWeapon;
class IWeaponHolderPose;

class WeaponAttachment : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(WeaponAttachment, engine::Behaviour, "Korvane.WeaponAttachment")

 public:
  // The objects that make the attachment visible.
  std::vector<engine::Ref<engine::GameObject>> attachmentObjects;

  virtual void Show();
  virtual void Hide();
  virtual const WeaponAttachmentItem* GetIdentity() const { return nullptr; }

  static void DeclareFields(engine::Fields<WeaponAttachment>& f) {
    f.Field("attachmentObjects", &WeaponAttachment::attachmentObjects);
  }
};

class WeaponScope : public WeaponAttachment {
  KORVANE_DECLARE_TYPE(WeaponScope, WeaponAttachment, "Korvane.WeaponScope")

 public:
  const WeaponScopeItem* identity = nullptr;
  // The crosshair design of this model; the item's design by name when none.
  engine::Ref<engine::GameObject> crosshair;

  const WeaponAttachmentItem* GetIdentity() const override { return identity; }
  // Only a scope whose item can use one ever reports enabled.
  bool scopeEnabled() const { return scopeEnabled_ && identity && identity->canUseScope; }
  void EnableScope(bool enable) { scopeEnabled_ = enable; }
  const engine::GameObject* GetCrosshair() const;

 private:
  bool scopeEnabled_ = false;
};

class WeaponRail : public WeaponAttachment {
  KORVANE_DECLARE_TYPE(WeaponRail, WeaponAttachment, "Korvane.WeaponRail")

 public:
  const WeaponRailItem* identity = nullptr;
  engine::Ref<engine::Transform> leftSecondaryHand, rightSecondaryHand;
  engine::Ref<engine::Transform> femaleLeftSecondaryHand, femaleRightSecondaryHand;
  const WeaponAttachmentItem* GetIdentity() const override { return identity; }
};

class WeaponSideRail : public WeaponAttachment {
  KORVANE_DECLARE_TYPE(WeaponSideRail, WeaponAttachment, "Korvane.WeaponSideRail")

 public:
  const WeaponSideRailItem* identity = nullptr;
  const WeaponAttachmentItem* GetIdentity() const override { return identity; }
};

class WeaponSkin : public WeaponAttachment {
  KORVANE_DECLARE_TYPE(WeaponSkin, WeaponAttachment, "Korvane.WeaponSkin")

 public:
  const WeaponSkinItem* identity = nullptr;
  const WeaponAttachmentItem* GetIdentity() const override { return identity; }
};

class WeaponMuzzle : public WeaponAttachment {
  KORVANE_DECLARE_TYPE(WeaponMuzzle, WeaponAttachment, "Korvane.WeaponMuzzle")

 public:
  const WeaponMuzzleItem* identity = nullptr;
  std::vector<engine::Ref<FireEffect>> fireEffects;
  std::int32_t authoritativePriority = 10;     // the firing sound on the shooter's own peer
  std::int32_t nonAuthoritativePriority = 50;  // elsewhere
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<QeUtility::ConsecutiveAudioPlayer> gunSoundPlayer;
  AudioSourcePooling::AudioClips fireAudioClips;
  Range randomPitchVariation{-0.02f, 0.02f};

  const WeaponAttachmentItem* GetIdentity() const override { return identity; }
  void Setup(CharacterGenericWeapon* weapon, IWeaponHolderPose* pose);
  CharacterGenericWeapon* weapon() const;
  const GenericWeaponInfo& weaponInfo() const;
  bool UsingGunSoundPlayer() const;
  void Shoot();
  void ShootingAttempt(bool shooting);
  void Hide() override;

  static void DeclareFields(engine::Fields<WeaponMuzzle>& f) {
    f.Field("fireEffects", &WeaponMuzzle::fireEffects)
        .Field("authoritativePriority", &WeaponMuzzle::authoritativePriority)
        .Field("nonAuthoritativePriority", &WeaponMuzzle::nonAuthoritativePriority)
        .Field("audioSource", &WeaponMuzzle::audioSource)
        .Field("gunSoundPlayer", &WeaponMuzzle::gunSoundPlayer)
        .Field("fireAudioClips", &WeaponMuzzle::fireAudioClips)
        .Field("randomPitchVariation", &WeaponMuzzle::randomPitchVariation);
  }

 private:
  engine::Ref<engine::Behaviour> weapon_;
  InterfaceRef<IWeaponHolderPose> pose_;
};

// The model to show for kind T among `models`: see the header comment. Null when none fits.
template <class T>
WeaponAttachment* GetWeaponAttachment(const std::vector<engine::Ref<WeaponAttachment>>& models,
                                      const std::vector<const WeaponAttachmentItem*>& equipped,
                                      const WeaponAttachmentItem* defaultItem) {
  const T* chosen = nullptr;
  for (const WeaponAttachmentItem* item : equipped)
    if (auto* t = dynamic_cast<const T*>(item)) {
      chosen = t;
      break;
    }
  WeaponAttachment* fallback = nullptr;
  for (const auto& ref : models) {
    WeaponAttachment* model = ref.Get();
    if (!model) continue;
    const WeaponAttachmentItem* identity = model->GetIdentity();
    if (chosen && identity == chosen) return model;
    if (defaultItem && identity == defaultItem) fallback = model;
  }
  return fallback;
}

}  // namespace Korvane
