/*
 * Runs a firearm by joining its content item, its motor, its attachment models and the network
 * identity of its owner. SetupWeapon has to come first, because it fills in the identity that both
 * the motor and the attachment choice depend on; SetupWeaponAttachment then settles which models
 * show and which scope item governs aiming. Shooting, reloading and bolt work are passed to the
 * motor, which is handed CanShoot and AfterSuccessfulShooting as callbacks. PlayerGenericWeapon
 * supplies a different motor and kicks the local camera before the shared shot effects run.
 */
#include "combat/character_generic_weapon.h"

#include <algorithm>

#include "character/player/player_camera_controller.h"
#include "character/player/player_motor.h"
#include "character/equipment/inventories.h"
#include "combat/crosshair.h"
#include "combat/player_generic_weapon_motor.h"
#include "combat/weapon_pose.h"
#include "combat/weapon_effects.h"
#include "content/items/databases.h"
#include "content/items/weapons.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "character/player/unit.h"
#include "engine/net/network_identity.h"

namespace Korvane {

namespace {
// weaponInfo() hands this out by reference when there is no motor, so it has to outlive the call.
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

// The motor is made on first use and kept until UseMotor drops it. Without an identity nothing is
// made, the result is null and the next call tries again. A maker given through UseMotor takes
// precedence over CreateGenericWeaponMotor.
GenericWeaponMotor* CharacterGenericWeapon::genericWeaponMotor() {
  if (!motor_ && identity) motor_ = motorMaker_ ? motorMaker_(*this) : CreateGenericWeaponMotor();
  return motor_.get();
}

// The callbacks capture this gun, which is sound because the gun owns the motor through motor_.
// They call virtual methods, so a subclass's CanShoot or AfterSuccessfulShooting is the one that
// runs.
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
// Being const, this reads motor_ and cannot make one; the answer is 0 until something else has
// caused the motor to exist.
float CharacterGenericWeapon::additionalKickbackReturnSpeed() const {
  return motor_ ? motor_->weaponRecoilInfo().additionalKickbackReturnSpeed : 0;
}

void CharacterGenericWeapon::SetupWeapon(CharacterType type, IAmmoInventory* inventory, CharacterPoseHandler* pose,
                                         IDamageDealer* dealer, IAfterSuccessfulShootingCallbackReceiver* receiver) {
  // An identity already set is kept. Otherwise the cast leaves null when the proxy's item is not a
  // GenericWeaponItem, and the gun then has no motor and shows no attachments.
  if (!identity)
    if (auto* proxy = GetComponentInParent<CharacterWeaponProxy>(true))
      if (const ItemDatabase* database = ItemDatabase::instance())
        identity = dynamic_cast<const GenericWeaponItem*>(database->GetItemByID(proxy->GetID()));
  CharacterWeapon::SetupWeapon(type, inventory, pose, dealer, receiver);
  // hasAuthority() and isLocalPlayer() rest on this reference and stay false until a dealer has
  // supplied an identity.
  if (dealer) networkIdentity_ = dealer->networkIdentity();
  if (IWeaponHolderPose* holder = weaponHolderPose())
    for (auto& effect : fireEffects)
      if (FireEffect* e = effect.Get()) e->Setup(holder->poseObject());
}

void CharacterGenericWeapon::SetupWeaponAttachment(std::uint32_t weaponLevel,
                                                   const std::vector<const WeaponAttachmentItem*>& items,
                                                   const std::vector<const EnhancementItem*>* enhancementItems) {
  CharacterWeapon::SetupWeaponAttachment(weaponLevel, items, enhancementItems);
  // Read after the base call, and used instead of the items argument, because the choices below
  // work on the equipped list that the base class keeps.
  const auto& equipped = weaponAttachmentItems();
  SetupWeaponScope(equipped);
  SetupWeaponMuzzle(equipped);
  SetupWeaponRail(equipped);
  SetupWeaponSideRail(equipped);
  SetupWeaponSkin(equipped);
  // Set last, so that isAttachmentReady() turns true only when all five kinds have been chosen;
  // OnDisable clears it again.
  isAttachmentReady_ = true;
}

namespace {
template <class Kind, class Item>
Kind* Choose(const CharacterWeapon& weapon, const std::vector<const WeaponAttachmentItem*>& items,
             const ItemSystem::ItemRef<Item>& defaultItem) {
  // Gives null when the model found is not of the wanted Kind, which the callers treat as nothing
  // to show.
  return dynamic_cast<Kind*>(GetWeaponAttachment<Item>(weapon.weaponAttachments(), items, defaultItem.get()));
}
template <class Kind>
void Replace(engine::Ref<Kind>& shown, Kind* chosen) {
  // Hiding comes before showing, so that choosing the model already on display leaves it visible.
  if (Kind* old = shown.Get()) old->Hide();
  shown = chosen;
  if (chosen) chosen->Show();
}
}  // namespace

void CharacterGenericWeapon::SetupWeaponScope(const std::vector<const WeaponAttachmentItem*>& items) {
  // The outgoing scope is switched off and hidden before the choice; if the same model is picked
  // again, the Show at the end brings it back.
  if (WeaponScope* old = weaponScope_.Get()) {
    old->EnableScope(false);
    old->Hide();
  }
  weaponScope_ = identity ? Choose<WeaponScope>(*this, items, identity->defaultScope) : nullptr;
  WeaponScope* chosen = weaponScope_.Get();
  // The scope canvas and the crosshair belong to the local screen, so other characters' guns must
  // leave them alone. A gun without a scope model passes null to clear the previous scope's
  // crosshair.
  if (isLocalPlayer()) {
    if (chosen) {
      if (PlayerWeaponScopeCanvas* canvas = PlayerWeaponScopeCanvas::instance()) canvas->SetupScope(chosen);
      CrosshairManager::SwitchCrosshair(chosen->GetCrosshair());
    } else {
      CrosshairManager::SwitchCrosshair(nullptr);
    }
  }
  // The scope item decides aiming: the shown model's; a gun modelled without scopes takes
  // the first equipped scope item.
  scope_ = chosen ? chosen->identity : nullptr;
  // This applies only when the gun has no scope model at all. A gun that has some but shows none
  // keeps a null scope_, and CanAim and CanUseScope then refuse.
  if (!chosen && std::none_of(weaponAttachments().begin(), weaponAttachments().end(),
                              [](const auto& a) { return dynamic_cast<WeaponScope*>(a.Get()) != nullptr; }))
    for (const WeaponAttachmentItem* item : items)
      if (auto* s = dynamic_cast<const WeaponScopeItem*>(item)) {
        scope_ = s;
        break;
      }
  if (chosen) chosen->Show();
}

void CharacterGenericWeapon::SetupWeaponMuzzle(const std::vector<const WeaponAttachmentItem*>& items) {
  if (WeaponMuzzle* old = weaponMuzzle_.Get()) old->Hide();
  weaponMuzzle_ = identity ? Choose<WeaponMuzzle>(*this, items, identity->defaultMuzzle) : nullptr;
  if (WeaponMuzzle* chosen = weaponMuzzle_.Get()) {
    // Setup goes first, so the muzzle knows its gun and the holder's pose before it appears.
    chosen->Setup(this, weaponHolderPose());
    chosen->Show();
  }
}

void CharacterGenericWeapon::SetupWeaponRail(const std::vector<const WeaponAttachmentItem*>& items) {
  Replace(weaponRail_, identity ? Choose<WeaponRail>(*this, items, identity->defaultRail) : nullptr);
}
void CharacterGenericWeapon::SetupWeaponSideRail(const std::vector<const WeaponAttachmentItem*>& items) {
  Replace(weaponSideRail_, identity ? Choose<WeaponSideRail>(*this, items, identity->defaultSideRail) : nullptr);
}
void CharacterGenericWeapon::SetupWeaponSkin(const std::vector<const WeaponAttachmentItem*>& items) {
  Replace(weaponSkin_, identity ? Choose<WeaponSkin>(*this, items, identity->defaultSkin) : nullptr);
}

void CharacterGenericWeapon::EnableScope(bool enable) {
  if (WeaponScope* s = weaponScope_.Get()) s->EnableScope(enable);
}

void CharacterGenericWeapon::ResetWeapon() {
  EnableScope(false);
  aiming_ = false;
  if (GenericWeaponMotor* m = genericWeaponMotor()) m->Reset();
}

// Looks at motor_ without making one: a gun that has no motor yet has no bolt pending.
bool CharacterGenericWeapon::BoltPending() const { return motor_ && motor_->NeedBoltAction(); }

// A pending bolt blocks aiming here and scope use below, whereas CanWeaponAim reports what the
// scope item permits whatever the bolt's state.
bool CharacterGenericWeapon::CanAim() { return !BoltPending() && scope_ && scope_->canAim; }
bool CharacterGenericWeapon::CanUseScope() { return !BoltPending() && scope_ && scope_->canUseScope; }
bool CharacterGenericWeapon::CanWeaponAim() { return scope_ && scope_->canAim; }
bool CharacterGenericWeapon::CanWeaponAutoAim() { return scope_ && scope_->canAutoAim; }

// Auto-aim holds while it is wanted and for at least autoAimDuration from the moment it began, not
// from the release. With a duration of 0.5 and a start at 10.0, letting go at 10.2 still returns
// true until 10.5, while letting go at 11.0 ends it at once. An empty clip counts as no attempt.
bool CharacterGenericWeapon::TryAutoAim(bool attempt) {
  if (!scope_ || !scope_->canAutoAim) {
    activatedAutoAim_ = false;
    return false;
  }
  const float now = engine::Time::time();
  const bool wanted = attempt && GetCurrentClipCapacity() > 0;
  const float previousStart = lastAutoZoomTime_;
  // Only the change from unwanted to wanted sets the clock. A fresh attempt during the tail
  // restarts it, since the flag fell at the release.
  if (wanted && !activatedAutoAim_) lastAutoZoomTime_ = now;
  activatedAutoAim_ = wanted;
  if (wanted || now < previousStart + scope_->autoAimDuration) return true;
  activatedAutoAim_ = false;
  return false;
}

void CharacterGenericWeapon::WhileAiming(bool aim, bool usingScope) {
  // During a shot, or without authority or a scope item, the aiming state stays as it was rather
  // than being cleared.
  if (!hasAuthority() || !scope_ || IsProcessingShooting()) return;
  aiming_ = aim && scope_->canAim;
  EnableScope(usingScope);
}

bool CharacterGenericWeapon::WhileShooting(bool shoot, float deltaTime) {
  GenericWeaponMotor* m = genericWeaponMotor();
  if (!m) return false;
  // Records the trigger, not whether a round left; the muzzle below is told the outcome, failed
  // attempts included.
  shooting_ = shoot;
  const bool result = m->WhileShooting(shoot, deltaTime);
  if (WeaponMuzzle* muzzle = weaponMuzzle_.Get()) muzzle->ShootingAttempt(result);
  return result;
}

bool CharacterGenericWeapon::CanReload() {
  GenericWeaponMotor* m = genericWeaponMotor();
  if (!m || !m->CanReload()) return false;
  // With no inventory the motor alone decides; with one, at least one round of the motor's ammo
  // must be left.
  if (IAmmoInventory* inventory = ammoInventory(); inventory && inventory->GetAmmoAmount(m->ammo()) < 1) return false;
  // With boltActionBeforeReload set, a gun awaiting its bolt refuses to reload until the bolt has
  // been worked.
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
  // Effects need a client and an existing motor, but the base class's follow-up below runs in
  // either case.
  if (Unit::RunsClient() && motor_) {
    if (IWeaponEffects* effects = WeaponEffects()) effects->AfterShot(*this, motor_->weaponRecoilInfo().recoilControl);
    IWeaponHolderPose* pose = weaponHolderPose();
    const bool visible = pose && pose->IsCharacterVisible();
    for (auto& effect : fireEffects)
      if (FireEffect* e = effect.Get()) e->Show(visible);
    if (WeaponMuzzle* muzzle = weaponMuzzle_.Get()) muzzle->Shoot();
  }
  CharacterWeapon::AfterSuccessfulShooting();
}

// ---- the player soldier's gun

std::unique_ptr<GenericWeaponMotor> PlayerGenericWeapon::CreateGenericWeaponMotor() {
  return std::make_unique<PlayerGenericWeaponMotor>(this, identity, [this] { return CanShoot(); },
                                                    [this] { AfterSuccessfulShooting(); });
}

// When aiming without a scope item, the crosshair stays on.
bool PlayerGenericWeapon::displayCrosshair() const {
  if (!aiming()) return showCrosshairWhenNotAiming;
  return !scope() || scope()->displayCrosshairWhenAiming;
}

void PlayerGenericWeapon::AfterSuccessfulShooting() {
  if (hasAuthority() && isLocalPlayer() && PlayerMotor::mine())
    if (PlayerCameraController* camera = PlayerCameraController::instance()) {
      const WeaponRecoilInfo& r = genericWeaponMotor()->weaponRecoilInfo();
      // Negative settings count as 0 for the sideways limits and the upward turn, which keeps each
      // random range in order.
      auto pos = [](float v) { return v > 0 ? v : 0.0f; };
      // A left range of 0.2 and a right range of 0.1 give a sideways shift between -0.2 and 0.1.
      const engine::Vector3 kickPosition{engine::Random::Range(-pos(r.cameraKickLeftPosRange), pos(r.cameraKickRightPosRange)),
                                         engine::Random::Range(0.0f, r.cameraKickUpPosRange),
                                         engine::Random::Range(-r.cameraKickFrontPosRange, r.cameraKickFrontPosRange)};
      // The upward turn is applied in full on every shot, 2 giving -2 about x; only the sideways
      // turn is random.
      const engine::Vector3 kickRotation{-pos(r.cameraKickUpRot),
                                         engine::Random::Range(-pos(r.cameraKickLeftRotRange), pos(r.cameraKickRightRotRange)),
                                         0};
      camera->KickCamera(kickPosition, kickRotation, r.cameraKickSmoothTime);
      if (PlayerWeaponScopeCanvas* canvas = PlayerWeaponScopeCanvas::instance()) canvas->Kick();
    }
  CharacterGenericWeapon::AfterSuccessfulShooting();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterGenericWeapon)
KORVANE_DEFINE_TYPE(Korvane::PlayerGenericWeapon)
