/*
 * Drives a player soldier's actions, the damage it takes, and its cycle of death and respawn. The
 * owner's process respawns when HandleRespawn finds a stored response; other processes follow the
 * health component's life number in ApplyLifeSynchronization. Both ways lead into Respawn, which
 * resets health and inventory before it runs the receivers gathered in Initialize. Death likewise
 * comes from an event or from synchronized health, and isDead lets only the first one through.
 * Guns, melee and grenades are looked up at each use, so a soldier without one simply skips the
 * action.
 */
#include "combat/player_soldier.h"

#include <cmath>

#include "character/equipment/player_inventory.h"
#include "character/player/player_camera_controller.h"
#include "character/player/player_input.h"
#include "character/player/wall_probe_math.h"
#include "combat/character_weapon.h"
#include "combat/damage_dealing_handler.h"
#include "combat/grenade_manager.h"
#include "combat/match_hook.h"
#include "combat/player_health.h"
#include "combat/player_shooting.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/net/network_server.h"
#include "gameserver/replication/body_synchronization.h"

namespace Korvane {
namespace {

using engine::Vector3;

engine::WorldLocal<IDroppedAmmo*> droppedAmmoSlot;

constexpr float kGrenadeAimDistance = 15;  // m down the camera ray
// Upward share added to the unit throw direction: a level throw becomes (1, 0.15) before
// normalizing, about 8.5 degrees above the horizon.
constexpr float kGrenadeLift = 0.15f;
constexpr float kCameraTurnToTarget = 0.6f;  // s
constexpr int kDroppedClips = 2;
constexpr float kAngleTolerance = 1e-3f;  // degrees

using WallProbeMath::Flat;

}  // namespace

void SetDroppedAmmo(IDroppedAmmo* droppedAmmo) { droppedAmmoSlot.Get() = droppedAmmo; }
IDroppedAmmo* InstalledDroppedAmmo() { return droppedAmmoSlot.Get(); }

// ---- set-up

void PlayerSoldier::Initialize() {
  PlayerAnimator::Initialize();
  health_ = engine::Ref<PlayerHealth>(GetComponent<PlayerHealth>());
  inventory_ = engine::Ref<PlayerInventory>(GetComponent<PlayerInventory>());
  ragdoll_ = GetComponent<ISoldierRagdoll>();
  std::vector<IRespawnCallbackReceiver*> early;
  GetComponentsInChildren(early, true);
  for (auto* r : early) respawnCallbackReceivers_.emplace_back(r);
  std::vector<IRespawnLateCallbackReceiver*> late;
  GetComponentsInChildren(late, true);
  for (auto* r : late) respawnLateCallbackReceivers_.emplace_back(r);
  if (PlayerHealth* h = health_.Get()) {
    // Both handlers capture this, so their tokens are kept and OnDestroy must unsubscribe them;
    // otherwise the health component could call into a destroyed soldier.
    dieToken_ = h->onPlayerDie.Subscribe([this](IDamageDealer* killer, const KillInfo& info, std::uint32_t count) {
      Die(killer, info, count);
    });
    respawnToken_ = h->onPlayerResponseRespawn.Subscribe(
        [this](const Vector3& position, const engine::Quaternion& rotation) { ResponseRespawn(position, rotation); });
  }
}

void PlayerSoldier::Setup() { PlayerAnimator::Setup(); }

void PlayerSoldier::InitializeSMBs() {
  PlayerAnimator::InitializeSMBs();
  engine::Animator* a = animator();
  if (!a) return;
  // Each melee behaviour is given its soldier before the attack handler initializes its own side
  // of the behaviours.
  for (const auto& smb : a->GetBehaviours<MeleeAttackSMB>()) smb->SetupMeleeAttackBehaviour(this);
  if (auto* handler = GetComponent<MeleeAttackHandler>()) handler->InitializeSMBs();
}

void PlayerSoldier::OnDestroy() {
  // The reference is empty if the health component was destroyed first, and then there is nothing
  // left to unsubscribe from.
  if (PlayerHealth* h = health_.Get()) {
    h->onPlayerDie.Unsubscribe(dieToken_);
    h->onPlayerResponseRespawn.Unsubscribe(respawnToken_);
  }
  PlayerAnimator::OnDestroy();
}

// The actor carries the body's real pose when there is one; the object's own transform stands in
// for it otherwise.
Vector3 PlayerSoldier::BodyPosition() const { return actor() ? actor()->position() : transform()->position(); }
Vector3 PlayerSoldier::BodyForward() const { return actor() ? actor()->forward() : transform()->forward(); }

Health* PlayerSoldier::GetHealthComp() { return health_.Get(); }
CharacterHealth* PlayerSoldier::characterHealth() const { return health_.Get(); }

const WeaponItem* PlayerSoldier::GetCurrentWeaponItem() const {
  CharacterWeapon* weapon = CurrentWeaponOf(*this);
  return weapon ? weapon->GetIdentity() : nullptr;
}
const MeleeWeaponItem* PlayerSoldier::GetCurrentMeleeWeaponItem() const {
  PlayerInventory* inventory = inventory_.Get();
  return inventory ? inventory->GetCurrentMeleeWeaponItem() : nullptr;
}
const GrenadeItem* PlayerSoldier::GetCurrentGrenadeItem() const {
  PlayerInventory* inventory = inventory_.Get();
  return inventory ? inventory->GetCurrentGrenadeItem() : nullptr;
}

// ---- the soldier actions

bool PlayerSoldier::CanThrowGrenade() {
  PlayerInventory* inventory = inventory_.Get();
  const GrenadeItem* item = inventory ? inventory->GetCurrentGrenadeItem() : nullptr;
  return hasAuthority() && item && inventory->GetGrenadeAmount(item) > 0;
}

void PlayerSoldier::ThrowGrenade(Vector3 throwGrenadeOriginOffset) {
  if (!CanThrowGrenade()) return;
  PlayerInventory* inventory = inventory_.Get();
  const GrenadeItem* item = inventory->GetCurrentGrenadeItem();
  // Taken off before the request goes out, so a second throw straight after it is checked against
  // the reduced amount.
  inventory->GrenadeAmountChange(item, -1);
  engine::Transform* body = actor() ? actor()->transform() : transform();
  const Vector3 origin = body->position() + body->rotation() * throwGrenadeOriginOffset;
  PlayerCameraController* camera = playerCameraController();
  const Vector3 cameraPosition = camera ? camera->transform()->position() : origin;
  // The grenade leaves the hand but aims at a point 15 m from the camera towards the aim target,
  // so its path meets the crosshair line there. Without a camera the hand's origin serves as the
  // camera position.
  const Vector3 target = cameraPosition + (aimTarget - cameraPosition).normalized() * kGrenadeAimDistance;
  const Vector3 direction = (target - origin).normalized();
  const engine::Quaternion rotation = engine::Quaternion::LookRotation(direction, Vector3::up);
  // Normalizing again after the lift keeps the launch speed at exactly throwVelocity; the lift
  // changes only the angle.
  const Vector3 velocity = (direction + Vector3::up * kGrenadeLift).normalized() * item->throwVelocity;
  const Vector3 torque = engine::Random::insideUnitSphere() * item->throwTorque;
  if (GrenadeManager* manager = GrenadeManager::instance())
    manager->RequestThrowGrenade(this, item, origin, rotation, velocity, torque);
}

void PlayerSoldier::Reload() {
  if (!hasAuthority()) return;
  if (CharacterWeapon* weapon = CurrentWeaponOf(*this)) weapon->Reload();
}

void PlayerSoldier::BoltAction() {
  if (!hasAuthority()) return;
  if (CharacterWeapon* weapon = CurrentWeaponOf(*this)) weapon->BoltAction();
}

void PlayerSoldier::ApplyWeaponSwitch() {
  if (PlayerInventory* inventory = inventory_.Get()) inventory->ApplyWeaponSwitch(true);
}

// ---- melee targeting

void PlayerSoldier::SelectMeleeAttackTarget(float detectionRadius, float angleLimit) {
  meleeTarget_ = nullptr;
  Detector* sensor = detector.Get();
  if (!sensor) return;
  engine::Collider* own = actor() ? actor()->characterController() : nullptr;
  const float halfHeight = own ? static_cast<engine::CharacterController*>(own)->height * 0.5f : 0.9f;
  const Vector3 body = BodyPosition();
  float best = INFINITY;
  for (engine::Collider* collider : sensor->colliders()) {
    if (collider == own) continue;
    if (Vector3::Distance(sensor->position(), collider->transform()->position()) > detectionRadius) continue;
    auto* receiver = collider->gameObject()->GetComponent<IDamageReceiver>();
    if (!receiver || receiver == static_cast<IDamageReceiver*>(this)) continue;
    const std::int8_t team = receiver->GetTeamID();
    // Team 0 belongs to nobody, so such a unit can be targeted even by a soldier of team 0.
    if (team != 0 && team == GetTeamID()) continue;
    if (receiver->IsDead()) continue;
    const Vector3 to = receiver->GetPosition();
    const Vector3 flat = Flat(to - body);
    const float angle = Vector3::Angle(faceDirection, flat);
    // A unit exactly at the limit counts, whatever the rounding of the angle.
    if (angle > angleLimit + kAngleTolerance) continue;
    const Vector3 eye = body + Vector3::up * halfHeight;
    const float distance = Vector3::Distance(body, to);
    // The ray starts half a body height above the body position. At zero distance there is no way
    // to block, so the cast is skipped.
    const bool blocked = distance > 0 && engine::Physics::Raycast(eye, to - eye, distance, meleeAttackBlockLayer,
                                                                  engine::TriggerMode::Ignore);
    // A strict comparison keeps the first of two units at the same angle. With units at 30, 10 and
    // 20 degrees, the one at 10 wins unless it is blocked.
    if (angle < best && !blocked) {
      meleeTarget_ = receiver;
      originalDirectionToMeleeTarget = flat.normalized();
      best = angle;
    }
  }
}

void PlayerSoldier::StartAutoMeleeTargeting() {
  // The camera turns only when targeting goes from off to on; further calls leave it alone until
  // the flag is cleared, as OnRespawn does for the owner.
  if (!allowAutoTargeting && meleeTarget()) {
    if (PlayerCameraController* camera = playerCameraController())
      camera->RotateTo(Flat(meleeTarget()->GetPosition() - BodyPosition()).normalized(), kCameraTurnToTarget);
  }
  allowAutoTargeting = true;
}

void PlayerSoldier::MeleeAttack(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) {
  if (!receiver) return;
  // As with shots, the prediction comes first and the handler's attack follows. The window travels
  // as its byte identifier, which GetMeleeAttackDamage resolves back.
  receiver->PredictTakeMeleeDamage(this);
  if (auto* handler = GetComponent<DamageDealingHandler>()) handler->MeleeAttack(receiver, meleeAttackInfoID);
}

void PlayerSoldier::Shoot(IDamageReceiver* receiver, Vector3 hitPoint) {
  if (auto* handler = GetComponent<DamageDealingHandler>()) DealPlayerShot(*this, *handler, receiver, hitPoint, aiming);
}

void PlayerSoldier::Shoot(IDamageReceiver* receiver, Vector3 hitPoint, std::uint8_t bodyPart) {
  if (auto* handler = GetComponent<DamageDealingHandler>())
    DealPlayerShot(*this, *handler, receiver, hitPoint, bodyPart, aiming);
}

// ---- damage entry

bool PlayerSoldier::DamageAccepted() const { return !invelnerable && CombatMatch().AcceptsDamage(); }

// True means that the damage was handed to the health component, not that any health was lost. The
// explosion and melee variants below follow the same rule.
bool PlayerSoldier::TakeDamage(float damage, IDamageDealer* dealer) {
  CharacterHealth* h = characterHealth();
  if (!DamageAccepted() || !h) return false;
  h->TakeDamage(damage, dealer);
  return true;
}

bool PlayerSoldier::TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) {
  CharacterHealth* h = characterHealth();
  if (!DamageAccepted() || !h) return false;
  h->TakeDamage(damage, dealer, bodyPart);
  return true;
}

bool PlayerSoldier::TakeExplosionDamage(float damage, IDamageDealer* dealer) {
  CharacterHealth* h = characterHealth();
  if (!DamageAccepted() || !h) return false;
  h->TakeExplosionDamage(damage, dealer);
  return true;
}

bool PlayerSoldier::TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) {
  CharacterHealth* h = characterHealth();
  if (!DamageAccepted() || !h) return false;
  h->TakeMeleeDamage(damage, level, dealer);
  return true;
}

bool PlayerSoldier::TakeRegionalDamage(float damage, IDamageDealer* dealer) {
  CharacterHealth* h = characterHealth();
  if (DamageAccepted() && h) h->TakeRegionalDamage(damage, dealer);
  return false;
}

// Prediction only notes the time of the hit locally; health itself is left unchanged. The body
// part makes no difference here.
void PlayerSoldier::PredictTakeDamage(IDamageDealer*) {
  if (PlayerHealth* h = health_.Get()) h->RecordLocalLastDamagedTime();
}
void PlayerSoldier::PredictTakeDamage(IDamageDealer*, std::uint8_t) {
  if (PlayerHealth* h = health_.Get()) h->RecordLocalLastDamagedTime();
}
void PlayerSoldier::PredictTakeMeleeDamage(IDamageDealer*) {
  if (PlayerHealth* h = health_.Get()) h->RecordLocalLastDamagedTime();
}

// The soldier's own life number wins once it is set; until then the health component's number is
// used, or 0 without one.
std::uint8_t PlayerSoldier::GetLifeId() const {
  if (life) return *life;
  PlayerHealth* h = health_.Get();
  return h ? h->lifeId() : 0;
}

// ---- death and ragdoll

void PlayerSoldier::Die() { Die(nullptr, std::nullopt, CombatMatch().GetDeathCount(networkIdentity())); }

void PlayerSoldier::Die(IDamageDealer* killer, std::optional<KillInfo> killInfo, std::uint32_t deathCount) {
  // The death notice and the health reaching zero both arrive: whichever comes first dies.
  if (isDead) return;
  // Set before the steps below, so a second death notice raised by one of them returns at once.
  isDead = true;
  // A dead body must not keep colliding as a standing character; OnRespawn enables the controller
  // again.
  if (engine::CharacterController* controller = actor() ? actor()->characterController() : nullptr)
    controller->enabled = false;
  SwitchToRagdolledState(killer, killInfo);
  OnDie(killer, deathCount);
  InvokeOnDie(killer);
}

void PlayerSoldier::OnDie(IDamageDealer* killer, std::uint32_t deathCount) {
  PlayerAnimator::OnDie(killer, deathCount);
  // Only the dead soldier's owner asks for the drop, so one death does not lead to a request from
  // each process. Killing oneself, or dying without a known killer, drops nothing.
  if (!hasAuthority() || !killer || killer->networkIdentity() == networkIdentity()) return;
  if (IDroppedAmmo* ammo = InstalledDroppedAmmo())
    ammo->RequestDropAmmo(BodyPosition(), killer->GetTeamID(), kDroppedClips, kDroppedClips, 0);
}

void PlayerSoldier::SwitchToRagdolledState(IDamageDealer* killer, std::optional<KillInfo> killInfo) {
  // Set before the early return below, so a soldier that is hidden instead of ragdolled still has
  // a drop position.
  weaponDropPosition = BodyPosition() + BodyForward();
  if (CharacterPoseHandler* pose = poseHandler();
      noRagdollIfDieWhenOffscreen && !hasAuthority() && pose && !pose->IsVisible()) {
    // Nobody sees this soldier die: it is hidden instead of ragdolled, until it respawns.
    ragdollInvisible = true;
    UpdateVisibility();
    return;
  }
  ISoldierRagdoll* body = ragdoll();
  if (body) body->SwitchToRagdolledState();
  // The body is already limp at this point; what follows only looks for a push. A death learned
  // from synchronized health has no killer or kill info and ends here.
  if (!killer || killer->networkIdentity() == networkIdentity() || !killInfo) return;
  float impact = 0;
  std::optional<Vector3> from;
  Vector3 to = BodyPosition();
  // Melee is tested before explosion, and a gun is assumed when neither flag is set. If the killer
  // no longer holds a matching item, from stays empty and no push is given.
  if (killInfo->meleeKill) {
    if (const MeleeWeaponItem* item = killer->GetCurrentMeleeWeaponItem()) impact = item->killImpact, from = killer->GetTransform()->position();
  } else if (killInfo->explosionKill) {
    const GrenadeItem* item = killer->GetCurrentGrenadeItem();
    GrenadeManager* grenades = GrenadeManager::instance();
    if (item && grenades) {
      // The push comes from where the grenade exploded, not from where its thrower stands.
      from = grenades->GetLastExplodedGrenadePosition(killer);
      impact = item->killImpact;
      to = transform()->position();
    }
  } else if (const WeaponItem* item = killer->GetCurrentWeaponItem()) {
    impact = item->killImpact;
    from = killer->GetTransform()->position();
  }
  if (!body) return;
  if (!from) return body->SwitchToRagdolledState();
  // The push has length killImpact whatever the distance: a killer at (0, 0, 0), a soldier at (3,
  // 0, 4) and an impact of 5 give (0.6, 0, 0.8) * 5 = (3, 0, 4).
  body->SwitchToRagdolledState(Flat(to - *from).normalized() * impact);
}

void PlayerSoldier::SwitchToAnimatedState() {
  ragdollInvisible = false;
  if (ISoldierRagdoll* body = ragdoll()) body->SwitchToAnimatedState();
}

bool PlayerSoldier::IsRagdolled() const {
  ISoldierRagdoll* body = ragdoll();
  return body && body->IsRagdolled();
}

// A limp body is updated here. An animated one is only marked, and FixedUpdateRagdoll updates it
// in the next fixed step, once however many frames passed in between.
void PlayerSoldier::LateUpdateRagdoll() {
  ISoldierRagdoll* body = ragdoll();
  if (body && body->IsRagdolled()) body->UpdateRagdoll();
  else ragdollUpdatePended = true;
}

void PlayerSoldier::FixedUpdateRagdoll() {
  if (!ragdollUpdatePended) return;
  ISoldierRagdoll* body = ragdoll();
  // Checked again because the soldier may have gone limp since the mark was set; the mark is then
  // dropped without an update.
  if (body && !body->IsRagdolled()) body->UpdateRagdoll();
  ragdollUpdatePended = false;
}

// ---- respawn

void PlayerSoldier::RequestRespawn() {
  if (PlayerHealth* h = health_.Get()) h->RequestRespawn();
}

// Only stores the pose; the respawn itself waits until HandleRespawn is called. A second response
// before that replaces the first.
void PlayerSoldier::ResponseRespawn(Vector3 position, engine::Quaternion rotation) {
  respawnPosition = position;
  respawnRotation = rotation;
  waitingToRespawn = true;
}

void PlayerSoldier::HandleRespawn() {
  if (!hasAuthority() || !waitingToRespawn) return;
  // Cleared before the call, so a response that arrives during Respawn is kept for the next round.
  waitingToRespawn = false;
  Respawn();
}

// The order matters: health and inventory are reset first, so receivers find them in their new
// state, and late receivers can rely on all early ones having run. The event comes last.
void PlayerSoldier::Respawn() {
  if (PlayerHealth* h = health_.Get()) h->OnRespawn();
  if (PlayerInventory* inventory = inventory_.Get()) inventory->OnRespawn();
  // A receiver destroyed meanwhile is skipped.
  const auto early = respawnCallbackReceivers_;
  // Loops over a copy, so a receiver that changes the list while it runs does not upset the
  // iteration.
  for (const auto& r : early)
    if (IRespawnCallbackReceiver* receiver = r.Get()) receiver->OnRespawn();
  const auto late = respawnLateCallbackReceivers_;
  for (const auto& r : late)
    if (IRespawnLateCallbackReceiver* receiver = r.Get()) receiver->OnRespawnLate();
  InvokeOnRespawn();
}

void PlayerSoldier::PlaceBody(Vector3 position, engine::Quaternion rotation) {
  if (Actor* a = actor()) {
    a->SetPosition(position);
    a->SetRotation(rotation);
  } else {
    transform()->SetPositionAndRotation(position, rotation);
  }
  // Pushes the new pose to the physics side at once, so that queries made right after the move do
  // not see the old place.
  engine::Physics::SyncTransforms();
}

void PlayerSoldier::OnRespawn() {
  auto* sync = GetComponent<ActorSynchronization>();
  if (hasAuthority()) {
    // The first respawn of a soldier without a number gives 0. Later ones count up and wrap from
    // 255 to 0, so life numbers may be compared for difference but not for order.
    life = life ? static_cast<std::uint8_t>(*life + 1) : std::uint8_t{0};
    PlaceBody(respawnPosition, respawnRotation);
    // Marks the move as a jump for the synchronization, as TeleportTo does.
    if (sync) sync->Teleported();
    allowAutoTargeting = false;
    if (PlayerInputReceiver* input = playerInputReceiver()) input->ResetInput();
  } else if (sync) {
    // A process without authority has no stored respawn pose of its own, so it takes the latest
    // synchronized one, without the error correction that would still lean towards the place of
    // death.
    PlaceBody(sync->syncPositionWithOutErrorCorrection(), sync->syncRotationWithOutErrorCorrection());
  }
  if (Actor* a = actor()) {
    // Speed left over from the last life is dropped and the ground is looked up at the new place
    // before the controller is switched on again.
    a->ResetInertia();
    a->CheckGround();
    if (engine::CharacterController* controller = a->characterController()) controller->enabled = true;
  }
  pendingToShoot = healthInvisible = isDead = false;
  syncRotationInitialized = false;
  // Also clears ragdollInvisible, so a soldier that was hidden when it died is no longer held
  // hidden by that flag.
  SwitchToAnimatedState();
  RefreshMapMarkers();
  PlayerAnimator::OnRespawn();
}

void PlayerSoldier::OnRespawnLate() {
  // Waits for the late round so that the early receivers have finished before the owner's weapon
  // is applied.
  if (hasAuthority()) ApplyWeaponSwitch();
  PlayerAnimator::OnRespawnLate();
}

// Moves a living soldier: unlike a respawn, it leaves the life number, the input and the targeting
// state as they are.
void PlayerSoldier::TeleportTo(Vector3 position, engine::Quaternion rotation) {
  PlaceBody(position, rotation);
  if (Actor* a = actor()) a->ResetInertia();
  if (auto* sync = GetComponent<ActorSynchronization>()) sync->Teleported();
}

void PlayerSoldier::ApplyLifeSynchronization() {
  PlayerHealth* h = health_.Get();
  // The owner is left out because it dies through the health event and respawns through
  // HandleRespawn.
  if (!h || hasAuthority()) return;
  // A soldier whose template carries no keyframe stream gets no keyframe to wait for (and no
  // keyframe ever marks it dead): its health alone tells its life, as on the server. Waiting
  // would keep it dead on every other phone after its first death.
  const bool keyframed = synchronizationHandler() != nullptr;
  if (!engine::NetworkServer::active() && ((keyframed && !syncInitialized) || !h->syncInitialized())) return;
  // The first number seen is adopted as the current life, so joining a match late does not set off
  // a respawn.
  if (!life) life = h->lifeId();
  // With life 3 recorded, a health component at life 4 with 100 health starts a respawn. At life 4
  // with 0 health it does not; the soldier stays or becomes dead, and the old number is kept so
  // that a later rise in health still counts as a new life.
  if (!syncIsDead && h->lifeId() != *life && h->health() > 0) {
    Respawn();
    // Without this the numbers would still differ and the next call would respawn the soldier
    // again.
    life = h->lifeId();
    return;
  }
  if (!isDead && h->health() == 0) Die();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerSoldier)
