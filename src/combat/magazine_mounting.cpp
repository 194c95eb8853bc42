/*
 * Moves a gun's magazine between its place on the gun and the hand, and looks up handling
 * corrections by animator state. The mount calls only record a state and, for smooth moves, a time
 * span; PlaceMagazine turns these into a weight from 0 (gun) to 1 (hand), and
 * HandleMountMagazineToSecondaryHand blends the two poses by it. InitializeMagazine has to run
 * first, because the blend does nothing without the home transform it creates.
 */
#include "combat/magazine_mounting.h"

#include <algorithm>

#include "character/player/unit.h"
#include "combat/character_weapon.h"
#include "combat/weapon_pose.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "foundation/mirror_helper.h"

namespace Korvane {

// ---- corrections

void CharacterWeapon::SortWeaponHandlingAnimationCorrections() {
  for (auto* setting : {&weaponHandlingAnimationCorrectionsSettingForMale, &weaponHandlingAnimationCorrectionsSettingForFemale})
    for (auto& entry : setting->weaponHandlingAnimationCorrectionsList) entry.Sort();
}

void CharacterWeapon::FillCorrections() {
  weaponHandlingAnimationCorrectionsDict_.clear();
  const bool female = characterType == CharacterType::Female || characterType == CharacterType::Female2;
  auto& setting =
      female ? weaponHandlingAnimationCorrectionsSettingForFemale : weaponHandlingAnimationCorrectionsSettingForMale;
  for (auto& entry : setting.weaponHandlingAnimationCorrectionsList) {
    // The lookup reads the sorted copy, which loading the gun's fields does not make.
    entry.OnAfterDeserialize();
    // The table points into the chosen setting's list, so that list must not be resized while the
    // table is in use. If a state is listed twice, the later entry wins.
    weaponHandlingAnimationCorrectionsDict_[entry.animatorState] = &entry;
  }
}

bool CharacterWeapon::GetCorrection(std::int32_t hash, float normalizedTime,
                                    WeaponHandlingAnimationCorrection& correction) const {
  // Reset first, so a state without an entry leaves a default correction and not the caller's old
  // values.
  correction = {};
  auto it = weaponHandlingAnimationCorrectionsDict_.find(hash);
  if (it == weaponHandlingAnimationCorrectionsDict_.end()) return false;
  correction = it->second->GetCorrection(normalizedTime);
  return true;
}

// ---- mounting

void CharacterWeapon::InitializeMagazine() {
  magazineMountingState = MagazineMountingState::MountedToWeapon;
  engine::Rigidbody* body = magazine.Get();
  if (!body) return;
  engine::Transform* m = body->transform();
  // The blend moves the magazine itself, so its rest pose is kept in a sibling object that follows
  // the gun.
  auto* home = engine::GameObject::Create("MagazineMountingTransform");
  home->transform()->SetParent(m->parent(), false);
  home->transform()->SetLocalPositionAndRotation(m->localPosition(), m->localRotation());
  magazineMountingTransform = home->transform();
  // The magazine is placed through its transform, so physics must not move it as well.
  body->isKinematic = true;
}

void CharacterWeapon::MountMagazineToWeapon() {
  if (magazine.Get() && Unit::RunsClient()) magazineMountingState = MagazineMountingState::MountedToWeapon;
}
void CharacterWeapon::MountMagazineToSecondaryHand() {
  if (magazine.Get() && Unit::RunsClient()) magazineMountingState = MagazineMountingState::MountedToSecondaryHand;
}
void CharacterWeapon::MountMagazineToWeaponSmoothly(float smoothTime) {
  if (!magazine.Get() || !Unit::RunsClient()) return;
  magazineMountingState = MagazineMountingState::MountingToWeapon;
  magazineMountingStartTime = engine::Time::time();
  // A smoothTime of 0.5 at time 10 gives the span 10 to 10.5. A new call starts the trip from its
  // far end, not from where the magazine is at that moment.
  magazineMountingEndTime = magazineMountingStartTime + smoothTime;
}
void CharacterWeapon::MountMagazineToSecondaryHandSmoothly(float smoothTime) {
  if (!magazine.Get() || !Unit::RunsClient()) return;
  magazineMountingState = MagazineMountingState::MountingToSecondaryHand;
  magazineMountingStartTime = engine::Time::time();
  magazineMountingEndTime = magazineMountingStartTime + smoothTime;
}

void CharacterWeapon::ShowMagazine() {
  if (engine::Rigidbody* m = magazine.Get(); m && Unit::RunsClient() && !m->gameObject()->activeSelf())
    m->gameObject()->SetActive(true);
}
void CharacterWeapon::HideMagazine() {
  if (engine::Rigidbody* m = magazine.Get(); m && Unit::RunsClient() && m->gameObject()->activeSelf())
    m->gameObject()->SetActive(false);
}

void CharacterWeapon::DropMagazine(engine::Vector3 dropVelocity) {
  engine::Rigidbody* m = magazine.Get();
  IWeaponHolderPose* pose = pose_.Get();
  if (!m || !Unit::RunsClient() || !pose || !pose->IsCharacterVisible()) return;
  engine::GameObject* copy = engine::Object::Instantiate(m->gameObject(), m->transform()->position(),
                                                         m->transform()->rotation());
  if (copy) {
    copy->SetActive(true);
    if (auto* body = copy->GetComponent<engine::Rigidbody>()) {
      // The gun's magazine was made kinematic, and its copy with it; without this the copy would
      // hang in the air.
      body->isKinematic = false;
      body->useGravity = true;
      // dropVelocity is given relative to the holder's pose and turned into world space here;
      // VelocityChange applies it whatever the body's mass.
      body->AddForce(pose->poseRotation() * dropVelocity, engine::ForceMode::VelocityChange);
    }
    engine::Object::Destroy(copy, 2);
  }
  // Only the copy falls. The gun's own magazine stays in place, hidden, until ShowMagazine.
  HideMagazine();
}

void CharacterWeapon::PlaceMagazine() {
  engine::Rigidbody* m = magazine.Get();
  IWeaponHolderPose* pose = pose_.Get();
  if (!m || !pose || !pose->IsCharacterVisible()) return;
  // With mounting off the recorded state is ignored: the magazine is shown and put at its home
  // pose.
  if (!enableMagazineMounting) {
    ShowMagazine();
    HandleMountMagazineToSecondaryHand(0);
    return;
  }
  const float now = engine::Time::time();
  float t = 0;
  switch (magazineMountingState) {
    case MagazineMountingState::MountedToWeapon: t = 0; break;
    case MagazineMountingState::MountingToWeapon:
      // The bounds are swapped so that the weight falls from 1 to 0: in a span of 10 to 10.5, time
      // 10.1 gives 0.8. The opposite trip below gives 0.2 at the same time.
      t = engine::Mathf::InverseLerp(magazineMountingEndTime, magazineMountingStartTime, now);
      break;
    case MagazineMountingState::MountedToSecondaryHand: t = 1; break;
    case MagazineMountingState::MountingToSecondaryHand:
      t = engine::Mathf::InverseLerp(magazineMountingStartTime, magazineMountingEndTime, now);
      break;
  }
  HandleMountMagazineToSecondaryHand(t);
}

void CharacterWeapon::HandleMountMagazineToSecondaryHand(float t) {
  engine::Rigidbody* m = magazine.Get();
  engine::Transform* home = magazineMountingTransform.Get();
  IWeaponHolderPose* pose = pose_.Get();
  if (!m || !home || !pose) return;
  engine::Transform* left = pose->leftHand();
  // Starting from the home pose means that without a left hand the blend ends at home for any t.
  engine::Quaternion rotation = home->rotation();
  engine::Vector3 position = home->position();
  if (left) {
    rotation = left->rotation() * engine::Quaternion::Euler(magazineMounting.rotationOffset);
    position = left->position() + left->rotation() * magazineMounting.positionOffset;
    if (engine::Transform* right = pose->rightHand(); right && leftHandedWeight > 0) {
      engine::Vector3 mirroredPosition;
      engine::Quaternion mirroredRotation;
      Utilities::MirrorHelper::MirrorPose(position, rotation, left, right, mirroredPosition, mirroredRotation);
      // A partial weight puts the target between the hands' poses: 0.25 moves it a quarter of the
      // way from the left-hand pose to the mirrored one.
      const float w = engine::Mathf::Clamp01(leftHandedWeight);
      position = position + (mirroredPosition - position) * w;
      rotation = engine::Quaternion::Slerp(rotation, mirroredRotation, w);
    }
  }
  // Both ends are computed afresh in world space on each call, so the magazine follows a moving
  // gun and hand and no error builds up.
  m->transform()->SetRotation(engine::Quaternion::Slerp(home->rotation(), rotation, t));
  m->transform()->SetPosition(engine::Vector3::Lerp(home->position(), position, t));
}

}  // namespace Korvane
