/*
 * Shows and hides a gun model's attachments and turns each shot into muzzle effects and sound.
 * Setup gives the muzzle its weapon and pose; until then the effects are told they are not visible
 * and an empty weapon info answers. Shoot runs the effects first, then checks the distance to the
 * camera, and only then picks where the sound goes. ShootingAttempt and Hide end a running stream
 * between shots.
 */
#include "combat/weapon_attachments.h"

#include <algorithm>

#include "character/player/player_camera_controller.h"
#include "combat/character_generic_weapon.h"
#include "combat/crosshair.h"
#include "engine/core/time.h"
#include "foundation/audio_setting.h"

namespace Korvane {

void WeaponAttachment::Show() {
  for (auto& o : attachmentObjects)
    if (engine::GameObject* go = o.Get()) go->SetActive(true);
}

void WeaponAttachment::Hide() {
  for (auto& o : attachmentObjects)
    if (engine::GameObject* go = o.Get()) go->SetActive(false);
}

// The model's own crosshair wins over the item's design; with neither that nor an identity the
// result is null.
const engine::GameObject* WeaponScope::GetCrosshair() const {
  if (const engine::GameObject* own = crosshair.Get()) return own;
  return identity ? CrosshairDesigns::Find(identity->crosshair) : nullptr;
}

// ---- muzzle

namespace {
// Lets weaponInfo() return a reference that stays valid when there is no weapon.
const GenericWeaponInfo kNoWeaponInfo{};
}

// The reference is held as a plain Behaviour, so each call casts; a component of another type
// gives null.
CharacterGenericWeapon* WeaponMuzzle::weapon() const { return dynamic_cast<CharacterGenericWeapon*>(weapon_.Get()); }

const GenericWeaponInfo& WeaponMuzzle::weaponInfo() const {
  CharacterGenericWeapon* w = weapon();
  return w ? w->weaponInfo() : kNoWeaponInfo;
}

void WeaponMuzzle::Setup(CharacterGenericWeapon* w, IWeaponHolderPose* pose) {
  weapon_ = w;
  pose_ = pose;
  if (!pose) return;
  for (auto& effect : fireEffects)
    if (FireEffect* e = effect.Get()) e->Setup(pose->poseObject());
}

// A true result also proves that the player and the weapon are not null; Shoot, ShootingAttempt
// and Hide dereference on the strength of it.
bool WeaponMuzzle::UsingGunSoundPlayer() const {
  CharacterGenericWeapon* w = weapon();
  return gunSoundPlayer.Get() && w && w->weaponInfo().fireMode == FireMode::Auto;
}

void WeaponMuzzle::Shoot() {
  IWeaponHolderPose* pose = pose_.Get();
  const bool visible = pose && pose->IsCharacterVisible();
  for (auto& effect : fireEffects)
    if (FireEffect* e = effect.Get()) e->Show(visible);

  const auto& options = fireAudioClips.options;
  PlayerCameraController* camera = PlayerCameraController::instance();
  engine::Transform* cameraTransform =
      camera ? (camera->camera.Get() ? camera->camera.Get()->transform() : camera->transform()) : nullptr;
  const engine::Vector3 position = transform()->position();
  // Squared lengths are compared: with a maximum of 50, a muzzle 60 away gives 3600 against 2500
  // and stays silent. Exactly at the limit is silent too.
  if (!cameraTransform ||
      (position - cameraTransform->position()).sqrMagnitude() >= options.maxDistance * options.maxDistance) {
    if (UsingGunSoundPlayer()) gunSoundPlayer.Get()->Stop();
    return;
  }
  CharacterGenericWeapon* w = weapon();
  // The floor of 0 comes before the cast, as a negative priority would become a huge unsigned
  // number.
  const std::uint32_t priority =
      static_cast<std::uint32_t>(std::max(0, w && w->hasAuthority() ? authoritativePriority : nonAuthoritativePriority));
  const float effectVolume = Utilities::AudioSetting::soundEffectVolume();
  const float pitch = std::clamp(options.pitch + randomPitchVariation.GetRandom(), 0.0f, 3.0f);
  const float volume = options.volume * effectVolume;

  if (UsingGunSoundPlayer()) {
    AudioSourcePooling::AudioSourceOptions shot = options;
    shot.volume = volume;
    shot.pitch = pitch;
    // The last argument is the time between shots: a rate of 600 gives 0.1. A rate of 0 plays
    // nothing, which also avoids the division.
    const float rate = w->weaponInfo().fireRate;
    if (rate > 0) gunSoundPlayer.Get()->Play(fireAudioClips, shot, priority, 60.0 / rate);
    return;
  }
  engine::AudioSource* source = audioSource.Get();
  if (!source) {
    fireAudioClips.PlayRandom(position, effectVolume, priority);
    return;
  }
  std::shared_ptr<engine::AudioClip> clip = fireAudioClips.GetRandomClip();
  if (!clip) return;
  source->SetClip(clip);
  source->SetLoop(options.isLoop);
  source->SetPriority(static_cast<int>(priority));
  source->SetVolume(volume);
  // The pitch follows the time scale, so at half speed 1.02 becomes 0.51.
  source->SetPitch(pitch * engine::Time::timeScale());
  source->SetSpatialBlend(options.spatialBlend);
  source->SetMaxDistance(options.maxDistance);
  source->SetOutputAudioMixerGroup(options.audioMixerGroup);
  source->SetTime(0);
  source->Play();
}

void WeaponMuzzle::ShootingAttempt(bool shooting) {
  if (!shooting && UsingGunSoundPlayer()) gunSoundPlayer.Get()->Stop();
}

void WeaponMuzzle::Hide() {
  WeaponAttachment::Hide();
  if (UsingGunSoundPlayer()) gunSoundPlayer.Get()->Stop();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::WeaponAttachment)
KORVANE_DEFINE_TYPE(Korvane::WeaponScope)
KORVANE_DEFINE_TYPE(Korvane::WeaponRail)
KORVANE_DEFINE_TYPE(Korvane::WeaponSideRail)
KORVANE_DEFINE_TYPE(Korvane::WeaponSkin)
KORVANE_DEFINE_TYPE(Korvane::WeaponMuzzle)
