#include "combat/character_generic_weapon.h"

#include "character/player/player_camera_controller.h"
#include "character/player/player_motor.h"
#include "character/equipment/inventories.h"
#include "combat/player_generic_weapon_motor.h"
#include "combat/weapon_effects.h"
#include "content/items/databases.h"
#include "content/items/weapons.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "character/player/unit.h"
#include "engine/net/network_identity.h"

namespace Korvane {

namespace {
const GenericWeaponInfo kNoInfo{};
}

const WeaponItem* CharacterGenericWeapon::GetIdentity() const { return identity; }

bool CharacterGenericWeapon::hasAuthority() const {
  engine::NetworkIdentity* id = networkIdentity_.Get();
  return id && id->hasAuthority();
}
bool CharacterGenericWeapon::isLocalPlayer() const {
  engine::NetworkIdentity* id = networkIdentity_.Get();
  return id && id->isLocalPlayer();
}

GenericWeaponMotor* CharacterGenericWeapon::genericWeaponMotor() {
  if (!motor_ && identity) motor_ = CreateGenericWeaponMotor();
  return motor_.get();
}

std::unique_ptr<GenericWeaponMotor> CharacterGenericWeapon::CreateGenericWeaponMotor() {
  return std::make_unique<GenericWeaponMotor>(this, identity, [this] { return CanShoot(); },
                                              [this] { AfterSuccessfulShooting(); });
}

const GenericWeaponInfo& CharacterGenericWeapon::weaponInfo() {
  GenericWeaponMotor* m = genericWeaponMotor();
  return m ? m->weaponInfo() : kNoInfo;
}

float CharacterGenericWeapon::aimSpeed() const { return scope_ ? scope_->aimSpeed : 5; }
float CharacterGenericWeapon::aimMagnification() const { return scope_ ? scope_->aimMagnification : 1; }
float CharacterGenericWeapon::additionalKickbackReturnSpeed() const {
  return motor_ ? motor_->weaponRecoilInfo().additionalKickbackReturnSpeed : 0;
}

void CharacterGenericWeapon::SetupWeapon(CharacterType type, IAmmoInventory* inventory, CharacterPoseHandler* pose,
                                         IDamageDealer* dealer, IAfterSuccessfulShootingCallbackReceiver* receiver) {
  if (!identity)
    if (auto* proxy = GetComponentInParent<CharacterWeaponProxy>(true))
      if (const ItemDatabase* database = ItemDatabase::instance())
        identity = dynamic_cast<const GenericWeaponItem*>(database->GetItemByID(proxy->GetID()));
  CharacterWeapon::SetupWeapon(type, inventory, pose, dealer, receiver);
  if (dealer) networkIdentity_ = dealer->networkIdentity();
}

void CharacterGenericWeapon::SetupWeaponAttachment(std::uint32_t weaponLevel,
                                                   const std::vector<const WeaponAttachmentItem*>& items,
                                                   const std::vector<const EnhancementItem*>* enhancementItems) {
  CharacterWeapon::SetupWeaponAttachment(weaponLevel, items, enhancementItems);
  scope_ = nullptr;
  for (const WeaponAttachmentItem* item : weaponAttachmentItems())
    if (auto* s = dynamic_cast<const WeaponScopeItem*>(item)) {
      scope_ = s;
      break;
    }
  isAttachmentReady_ = true;
}

void CharacterGenericWeapon::ResetWeapon() {
  EnableScope(false);
  aiming_ = false;
  if (GenericWeaponMotor* m = genericWeaponMotor()) m->Reset();
}

bool CharacterGenericWeapon::BoltPending() const { return motor_ && motor_->NeedBoltAction(); }

bool CharacterGenericWeapon::CanAim() { return !BoltPending() && scope_ && scope_->canAim; }
bool CharacterGenericWeapon::CanUseScope() { return !BoltPending() && scope_ && scope_->canUseScope; }
bool CharacterGenericWeapon::CanWeaponAim() { return scope_ && scope_->canAim; }
bool CharacterGenericWeapon::CanWeaponAutoAim() { return scope_ && scope_->canAutoAim; }

bool CharacterGenericWeapon::TryAutoAim(bool attempt) {
  if (!scope_ || !scope_->canAutoAim) {
    activatedAutoAim_ = false;
    return false;
  }
  const float now = engine::Time::time();
  const bool wanted = attempt && GetCurrentClipCapacity() > 0;
  const float previousStart = lastAutoZoomTime_;
  if (wanted && !activatedAutoAim_) lastAutoZoomTime_ = now;
  activatedAutoAim_ = wanted;
  if (wanted || now < previousStart + scope_->autoAimDuration) return true;
  activatedAutoAim_ = false;
  return false;
}

void CharacterGenericWeapon::WhileAiming(bool aim, bool usingScope) {
  if (!hasAuthority() || !scope_ || IsProcessingShooting()) return;
  aiming_ = aim && scope_->canAim;
  EnableScope(usingScope);
}

bool CharacterGenericWeapon::WhileShooting(bool shoot, float deltaTime) {
  GenericWeaponMotor* m = genericWeaponMotor();
  if (!m) return false;
  shooting_ = shoot;
  return m->WhileShooting(shoot, deltaTime);
}

bool CharacterGenericWeapon::CanReload() {
  GenericWeaponMotor* m = genericWeaponMotor();
  if (!m || !m->CanReload()) return false;
  if (IAmmoInventory* inventory = ammoInventory(); inventory && inventory->GetAmmoAmount(m->ammo()) < 1) return false;
  return !(boltActionBeforeReload && m->NeedBoltAction());
}

bool CharacterGenericWeapon::CanBoltAction() {
  GenericWeaponMotor* m = genericWeaponMotor();
  return m && m->CanBoltAction();
}
bool CharacterGenericWeapon::IsProcessingShooting() {
  GenericWeaponMotor* m = genericWeaponMotor();
  return m && m->IsProcessingShooting();
}
void CharacterGenericWeapon::EmptyAmmo() {
  if (GenericWeaponMotor* m = genericWeaponMotor()) m->EmptyAmmo();
}
void CharacterGenericWeapon::Reload() {
  if (GenericWeaponMotor* m = genericWeaponMotor()) m->Reload();
}
void CharacterGenericWeapon::BoltAction() {
  if (GenericWeaponMotor* m = genericWeaponMotor()) m->BoltAction();
}

void CharacterGenericWeapon::FixedStep() {
  if (GenericWeaponMotor* m = genericWeaponMotor()) m->FixedStep();
}

void CharacterGenericWeapon::AfterSuccessfulShooting() {
  if (Unit::RunsClient() && motor_)
    if (IWeaponEffects* effects = WeaponEffects()) effects->AfterShot(*this, motor_->weaponRecoilInfo().recoilControl);
  CharacterWeapon::AfterSuccessfulShooting();
}

// ---- the player soldier's gun

std::unique_ptr<GenericWeaponMotor> PlayerGenericWeapon::CreateGenericWeaponMotor() {
  return std::make_unique<PlayerGenericWeaponMotor>(this, identity, [this] { return CanShoot(); },
                                                    [this] { AfterSuccessfulShooting(); });
}

bool PlayerGenericWeapon::displayCrosshair() const {
  if (!aiming()) return showCrosshairWhenNotAiming;
  return !scope() || scope()->displayCrosshairWhenAiming;
}

void PlayerGenericWeapon::AfterSuccessfulShooting() {
  if (hasAuthority() && isLocalPlayer() && PlayerMotor::mine())
    if (PlayerCameraController* camera = PlayerCameraController::instance()) {
      const WeaponRecoilInfo& r = genericWeaponMotor()->weaponRecoilInfo();
      auto pos = [](float v) { return v > 0 ? v : 0.0f; };
      const engine::Vector3 kickPosition{engine::Random::Range(-pos(r.cameraKickLeftPosRange), pos(r.cameraKickRightPosRange)),
                                         engine::Random::Range(0.0f, r.cameraKickUpPosRange),
                                         engine::Random::Range(-r.cameraKickFrontPosRange, r.cameraKickFrontPosRange)};
      const engine::Vector3 kickRotation{-pos(r.cameraKickUpRot),
                                         engine::Random::Range(-pos(r.cameraKickLeftRotRange), pos(r.cameraKickRightRotRange)),
                                         0};
      camera->KickCamera(kickPosition, kickRotation, r.cameraKickSmoothTime);
    }
  CharacterGenericWeapon::AfterSuccessfulShooting();
}

}  // namespace Korvane
