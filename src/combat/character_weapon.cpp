/*
 * Connects a gun model to whoever carries it and forwards questions about range, accuracy, damage
 * and targets to the gun's motor. SetupWeapon stores the carrier's side first;
 * SetupWeaponAttachment then filters the attachments, passes them to the motor and marks the gun
 * initialized. Const queries read existingMotor, while the others ask weaponMotor, which may
 * create the motor; without a motor the answer is 0 or false. CurrentWeaponOf finds the gun in a
 * character's hand for outside callers.
 */
#include "combat/character_weapon.h"

#include <limits>
#include <utility>

#include "character/equipment/character_equipment_handler.h"
#include "combat/weapon_attachments.h"
#include "combat/weapon_pose.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"

namespace Korvane {

float CharacterWeapon::aimSpeed() const { return std::numeric_limits<float>::infinity(); }

engine::Transform* CharacterWeapon::muzzle() const {
  engine::Transform* t = shootTransform.Get();
  return t ? t : transform();
}

void CharacterWeapon::SetupWeapon(CharacterType type, IAmmoInventory* inventory, CharacterPoseHandler* poseHandler,
                                  IDamageDealer* dealer, IAfterSuccessfulShootingCallbackReceiver* receiver) {
  characterType = type;
  ammoInventory_ = inventory;
  damageDealer_ = dealer;
  afterShotReceiver_ = receiver;
  IWeaponHolderPose* pose = nullptr;
  if (engine::Transform* t = dealer ? dealer->GetTransform() : nullptr) pose = t->GetComponent<IWeaponHolderPose>();
  // Reached when there is no dealer or its object carries no pose; the gun's parents are searched
  // instead, inactive ones included.
  if (!pose) pose = GetComponentInParent<IWeaponHolderPose>(true);
  pose_ = pose;
  if (!poseHandler)
    if (engine::Transform* t = dealer ? dealer->GetTransform() : nullptr)
      poseHandler = t->GetComponentInChildren<CharacterPoseHandler>(true);
  poseHandler_ = engine::Ref<CharacterPoseHandler>(poseHandler);
  FillCorrections();
  // Told last, so that the owner, ammunition and pose handler stored above are in place if the
  // motor reads them back.
  if (WeaponMotor* motor = weaponMotor()) motor->OnSetupWeapon();
}

void CharacterWeapon::SetupWeaponAttachment(std::uint32_t weaponLevel,
                                            const std::vector<const WeaponAttachmentItem*>& attachments,
                                            const std::vector<const EnhancementItem*>* enhancementItems) {
  // The flag, not an empty list, marks the search as done, so a gun without attachment models is
  // searched only once. Models added under the gun later are not collected.
  if (!attachmentsCollected_) {
    attachmentsCollected_ = true;
    std::vector<WeaponAttachment*> found;
    GetComponentsInChildren<WeaponAttachment>(found, true);
    for (WeaponAttachment* a : found) {
      a->Hide();
      weaponAttachments_.emplace_back(a);
    }
  }
  // The filter edits the list in place, so it works on a copy and the caller's list stays whole.
  // Without an identity the list goes through unfiltered.
  std::vector<const WeaponAttachmentItem*> items = attachments;
  if (const WeaponItem* item = GetIdentity())
    item->FilterAllowedWeaponAttachments(static_cast<std::int32_t>(weaponLevel), enhancementItems, items);
  if (WeaponMotor* motor = weaponMotor()) motor->UpgradeWeapon(weaponLevel, items);
  // Moved only after the motor has been given the list; moving it earlier would hand the motor an
  // emptied one.
  weaponAttachmentItems_ = std::move(items);
  initialized_ = true;
}

IWeaponHolderPose* CharacterWeapon::weaponHolderPose() const { return pose_.Get(); }

void CharacterWeapon::Reset() {
  if (WeaponMotor* motor = weaponMotor()) motor->Reset();
}

float CharacterWeapon::detectionRange() const {
  const WeaponMotor* m = existingMotor();
  return m ? m->detectionRange() : 0;
}
float CharacterWeapon::baseInaccuracy() const {
  const WeaponMotor* m = existingMotor();
  return m ? m->baseInaccuracy() : 0;
}
float CharacterWeapon::inaccuracy() const {
  const WeaponMotor* m = existingMotor();
  return m ? m->inaccuracy() : 0;
}
bool CharacterWeapon::HasAmmoToShoot() const {
  const WeaponMotor* m = existingMotor();
  return m && m->HasAmmoToShoot();
}
std::int32_t CharacterWeapon::GetCurrentClipCapacity() const {
  const WeaponMotor* m = existingMotor();
  return m ? m->currentClipCapacity : 0;
}
std::int32_t CharacterWeapon::GetMaxClipCapacity() const {
  const WeaponMotor* m = existingMotor();
  return m ? m->maxClipCapacity() : 0;
}

void CharacterWeapon::AfterSuccessfulShooting() {
  if (IAfterSuccessfulShootingCallbackReceiver* r = afterShotReceiver_.Get()) r->AfterSuccessfulShooting();
}

float CharacterWeapon::CalculateDamage(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming, bool& isCritical) {
  // Cleared before the motor is asked, so the caller reads a defined value even when there is no
  // motor.
  isCritical = false;
  WeaponMotor* m = weaponMotor();
  return m ? m->CalculateDamage(receiver, bodyPart, aiming, isCritical) : 0;
}

bool CharacterWeapon::GetAimAssistPoint(engine::Vector3 cameraPosition, engine::Vector3 cameraForward, int& aimLevel,
                                        engine::Vector3& aimPoint) {
  aimLevel = -1;
  aimPoint = engine::Vector3::zero;
  WeaponMotor* m = weaponMotor();
  return m && m->GetAimAssistPoint(cameraPosition, cameraForward, aimLevel, aimPoint);
}

bool CharacterWeapon::DamageFilter(engine::Collider* collider) {
  WeaponMotor* m = weaponMotor();
  return m && m->GetCachedDamageFilter()(collider);
}
bool CharacterWeapon::IsAttackTarget(engine::Collider* collider) {
  WeaponMotor* m = weaponMotor();
  return m && m->IsAttackTarget(collider);
}
int CharacterWeapon::GetAttackableLayer() {
  WeaponMotor* m = weaponMotor();
  return m ? m->GetAttackableLayer() : 0;
}
float CharacterWeapon::GetAttackRange() {
  WeaponMotor* m = weaponMotor();
  return m ? m->GetAttackRange() : 0;
}

CharacterWeapon* CurrentWeaponOf(const engine::Component& character) {
  // A character with an equipment handler gets its answer from that alone: an empty hand there
  // returns null and the weapon owner is not asked.
  if (auto* equipment = character.GetComponent<CharacterEquipmentHandler>()) {
    // Asked at every step of every soldier: the registered type answers without RTTI.
    CharacterWeaponModel* model = equipment->currentWeapon();
    // The type check has to come before the static_cast, because the handler's model may be of a
    // class other than CharacterWeapon.
    return model && model->GetType().IsA(engine::TypeOf<CharacterWeapon>()) ? static_cast<CharacterWeapon*>(model)
                                                                             : nullptr;
  }
  auto* owner = character.GetComponent<ICharacterWeaponOwner>();
  return owner ? owner->GetCurrentWeapon() : nullptr;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterWeapon)
