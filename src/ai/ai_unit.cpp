/*
 * Carries the body of a computer-driven unit: its indicator, navigation, facing, damage intake,
 * death and respawn. Damage is checked here and passed to the health component. Die and
 * RespawnSequence, with the OnRespawn hook, switch collider, agent, ragdoll and isDead between the
 * living and the dead state, while ApplyLifeSynchronization derives those changes from the life
 * number and health that the health component holds. The navigation agent plans without moving the
 * transform, so methods here carry the body after it. Component references are gathered once in
 * Initialize and may be empty, hence the many null checks.
 */
#include "ai/ai_unit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "ai/ai_unit_health.h"
#include "character/animation/ragdoll_handler.h"
#include "character/player/player_motor.h"
#include "combat/damage_dealing_handler.h"
#include "combat/detector.h"
#include "combat/grenade_manager.h"
#include "content/items/progression.h"
#include "content/items/weapons.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/nav/nav_agent.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "match/check_point.h"
#include "match/dropped_ammo.h"
#include "match/game_manager.h"
#include "match/player_properties.h"

namespace Korvane {

namespace {

// Held but not owned; while it is null, CreateIndicator and DestroyIndicator do nothing.
engine::WorldLocal<ICheckPointIndicatorCanvas*> unitIndicatorCanvas;
// When a refused damage amount was last logged, by the dealer's connection (-1: this process).
engine::WorldLocal<std::unordered_map<int, double>> refusedDamageLogs;

constexpr float kRadToDeg = 57.29578f;

engine::Vector3 Horizontal(engine::Vector3 v) { return {v.x, 0, v.z}; }

template <class I>
void CollectAlive(const std::vector<I*>& found, std::vector<I*>& receivers, std::vector<engine::Ref<engine::Object>>& refs) {
  // The two vectors stay in step by index: refs[i] tells whether receivers[i] still exists before
  // its raw pointer is used. A receiver that is not an engine::Object gets an empty reference, so
  // RespawnSequence passes it over.
  receivers.clear();
  refs.clear();
  for (I* r : found) {
    receivers.push_back(r);
    refs.emplace_back(dynamic_cast<engine::Object*>(r));
  }
}

}  // namespace

// ---- AIUnit

void AIUnit::SetIndicatorCanvas(ICheckPointIndicatorCanvas* canvas) { unitIndicatorCanvas.Get() = canvas; }

ICheckPointIndicatorCanvas* AIUnit::indicatorCanvas() { return unitIndicatorCanvas.Get(); }

void AIUnit::Awake() {
  Unit::Awake();
  Initialize();
}

void AIUnit::Start() {
  Unit::Start();
  Setup();
  OnSpawned();
}

void AIUnit::InvokeOnRespawn() {
  Unit::InvokeOnRespawn();
  // The same hook that Start runs, so spawn work is done for the first life and again after each
  // respawn.
  OnSpawned();
}

void AIUnit::InvokeOnDie(IDamageDealer* killer) {
  Unit::InvokeOnDie(killer);
  OnDie();
}

void AIUnit::CreateIndicator() {
  ICheckPointIndicatorCanvas* canvas = unitIndicatorCanvas.Get();
  // indicatorLive_ turns a second call into a no-op, so a unit holds one indicator at most.
  if (!RunsClient() || !useIndicator || !canvas || indicatorLive_) return;
  engine::Transform* tracked = GetTrackedTransform();
  if (indicatorOffset != 0) {
    // The raised child is made once and reused by later indicators; its height is the
    // indicatorOffset of that first call.
    if (!trackedChild_) {
      auto* child = engine::GameObject::Create("TrackedTransform");
      child->transform()->SetParent(tracked, false);
      child->transform()->SetLocalPosition(engine::Vector3::up * indicatorOffset);
      child->transform()->SetLocalRotation(engine::Quaternion::identity);
      trackedChild_ = engine::Ref<engine::Transform>(child->transform());
    }
    tracked = trackedChild_.Get();
  }
  indicator_ = canvas->InstantiateIndicator(indicatorIdentifier, tracked);
  indicatorLive_ = indicator_ != 0;
}

void AIUnit::DestroyIndicator() {
  ICheckPointIndicatorCanvas* canvas = unitIndicatorCanvas.Get();
  if (!RunsClient() || !canvas || !indicatorLive_) return;
  canvas->DestroyIndicator(indicator_);
  indicatorLive_ = false;
}

// ---- AIUnitMotor

void AIUnitMotor::DeclareFields(engine::Fields<AIUnitMotor>& f) {
  f.Field("dropAmmoProbability", &AIUnitMotor::dropAmmoProbability)
      .Field("dropGrenadeProbability", &AIUnitMotor::dropGrenadeProbability)
      .Field("obstacleSpread", &AIUnitMotor::obstacleSpread)
      .Field("visionOffset", &AIUnitMotor::visionOffset)
      .Field("visionTargetLayer", &AIUnitMotor::visionTargetLayer)
      .Field("visionObstacleLayer", &AIUnitMotor::visionObstacleLayer)
      .Field("switchToRagdollWhenDie", &AIUnitMotor::switchToRagdollWhenDie)
      .Field("destroyAfterDie", &AIUnitMotor::destroyAfterDie)
      .Field("destroyDelay", &AIUnitMotor::destroyDelay);
}

void AIUnitMotor::Initialize() {
  AIUnitMotorBase::Initialize();
  engine::GameObject* go = gameObject();
  health_ = engine::Ref<AIUnitHealth>(go->GetComponent<AIUnitHealth>());
  ragdollHandler_ = engine::Ref<RagdollHandler>(go->GetComponentInChildren<RagdollHandler>(true));
  syncHandler_ = engine::Ref<QeSynchronization::KeyframeSynchronizationHandler>(
      go->GetComponent<QeSynchronization::KeyframeSynchronizationHandler>());
  transformSync_ = engine::Ref<TransformSynchronization>(go->GetComponent<TransformSynchronization>());
  std::vector<IRespawnCallbackReceiver*> respawn;
  go->GetComponentsInChildren(respawn, true);
  CollectAlive(respawn, respawnCallbackReceivers_, respawnReceiverObjects_);
  std::vector<IRespawnLateCallbackReceiver*> late;
  go->GetComponentsInChildren(late, true);
  CollectAlive(late, respawnLateCallbackReceivers_, respawnLateReceiverObjects_);
  collider_ = engine::Ref<engine::Collider>(go->GetComponent<engine::Collider>());
  damageDealingHandler_ = engine::Ref<DamageDealingHandler>(go->GetComponent<DamageDealingHandler>());
  agent_ = engine::Ref<engine::NavAgent>(go->GetComponent<engine::NavAgent>());
  playerRecord_ = engine::Ref<PlayerProperties>(go->GetComponent<PlayerProperties>());
  if (engine::NavAgent* a = agent_.Get()) {
    // The agent must not write the transform: TranslateToAgent and KeepTransformAgentDeltaPosition
    // move the body, and two writers would fight over it.
    a->updatePosition = false;
    a->updateRotation = false;
  }
}

void AIUnitMotor::Setup() {
  AIUnitMotorBase::Setup();
  SetupActionManager();
  // Without authority the unit starts hidden; ShouldBeVisible tells when the replicated state is
  // enough to show it.
  if (!hasAuthority()) SetVisibility(false);
  if (engine::NavAgent* a = agent_.Get()) a->SetEnabled(hasAuthority() && !isDead);
}

void AIUnitMotor::Update() {
  if (destroyAt_ && engine::Time::time() >= *destroyAt_) {
    destroyAt_.reset();
    Destroy();
  }
}

bool AIUnitMotor::ragdolled() const {
  RagdollHandler* r = ragdollHandler_.Get();
  return r && r->ragdolled();
}

// Returns the part of the remaining angle a to turn in this step. The step is proportional to a,
// which eases the turn out, is capped at a, and is enlarged if needed so that at most
// maxAngleToForward remains. For a = 90, speed 10, 0.02 s and a limit of 60, the raw step is 18,
// but 30 is returned and 60 remains.
float AIUnitMotor::GetNextAngle(float a, float rotateSpeed, float maxAngleToForward, float deltaTime) {
  float step = a * rotateSpeed * deltaTime;
  step = a > 0 ? std::min(step, a) : std::max(step, a);
  const float max = maxAngleToForward;
  if (a > max) return std::clamp(step, a - max, a);
  if (a < -max) return std::clamp(step, a, a + max);
  // |a| <= max: the step stays between a − max and a + max, which holds it within the angle.
  const float lo = a - max, hi = a + max;
  return std::clamp(step, std::min(lo, hi), std::max(lo, hi));
}

// Picks the living receiver of another team (or of none) that lies closest to the facing
// direction, not the nearest one. The ray is cast last, for candidates that pass the other tests.
// With nothing suitable the returned choice keeps its defaults.
AIUnitMotor::MeleeTargetChoice AIUnitMotor::ChooseMeleeTarget(const Detector& detector, const engine::Collider* own,
                                                              float radius, float angleLimit, engine::Vector3 rayOrigin,
                                                              engine::Vector3 rayEndLift, int blockLayer) const {
  MeleeTargetChoice choice;
  const engine::Vector3 position = transform()->position();
  float best = std::numeric_limits<float>::infinity();
  for (engine::Collider* collider : detector.colliders()) {
    if (collider == own) continue;
    // Reach is measured from the detector to the collider's own transform, whereas the angle below
    // is taken from the unit's position.
    if (engine::Vector3::Distance(detector.position(), collider->transform()->position()) > radius) continue;
    auto* receiver = collider->gameObject()->GetComponent<IDamageReceiver>();
    if (!receiver) continue;
    const std::int8_t team = receiver->GetTeamID();
    if (team != 0 && team == GetTeamID()) continue;
    if (receiver->IsDead()) continue;
    const engine::Vector3 toReceiver = receiver->GetPosition() - position;
    const float angle = engine::Vector3::Angle(Horizontal(toReceiver), Horizontal(faceDirection));
    if (angle > angleLimit) continue;
    const engine::Vector3 ray = receiver->GetPosition() + rayEndLift - rayOrigin;
    const float length = ray.magnitude();
    // A zero length has no direction to cast along and nothing in between, so it counts as clear.
    if (length > 0 &&
        engine::Physics::Raycast(rayOrigin, ray / length, length, blockLayer, engine::TriggerMode::Ignore))
      continue;
    if (angle < best) {
      best = angle;
      choice = {receiver, Horizontal(toReceiver).normalized()};
    }
  }
  return choice;
}

PlayerProperties* AIUnitMotor::playerRecord() const { return playerRecord_.Get(); }

std::int8_t AIUnitMotor::GetTeamID() const {
  const PlayerProperties* record = playerRecord();
  // A player record on the same object makes the unit pass for that player: its team, name and
  // type take precedence, here and in the next two methods.
  return record ? static_cast<std::int8_t>(record->teamID()) : AIUnit::GetTeamID();
}

std::string AIUnitMotor::GetName() const {
  const PlayerProperties* record = playerRecord();
  return record ? record->playerName() : name();
}

UnitType AIUnitMotor::GetUnitType() const {
  if (playerRecord()) return UnitType::Player;
  AIUnitHealth* h = health_.Get();
  return h && h->isBoss ? UnitType::Boss : UnitType::Trash;
}

Health* AIUnitMotor::GetHealthComp() { return health_.Get(); }

bool AIUnitMotor::IsInvulnerable() const {
  AIUnitHealth* h = health_.Get();
  return h && h->isInvulnerable();
}

engine::Vector3 AIUnitMotor::GetPosition() const { return transform()->position(); }

engine::Vector3 AIUnitMotor::GetPosition(IUnitTracker* tracker, bool forceExact) const {
  if (forceExact) return GetPosition();
  return GetPosition(tracker, GetPosition());
}

engine::Vector3 AIUnitMotor::GetObstaclePosition() const {
  engine::NavAgent* a = agent_.Get();
  return a ? a->destination() : GetPosition();
}

bool AIUnitMotor::ShouldBeVisible() {
  if (hasAuthority()) return true;
  return syncInitialized && !healthInvisible;
}

engine::Vector3 AIUnitMotor::GetAimTarget() const {
  return GetPosition() + engine::Vector3::up * 1.5f + transform()->forward() * 5.0f;
}

void AIUnitMotor::Shoot(IDamageReceiver* receiver, engine::Vector3) {
  if (DamageDealingHandler* h = damageDealingHandler_.Get()) h->Shoot(receiver, BodyPart::Chest, false);
}
void AIUnitMotor::Shoot(IDamageReceiver* receiver, engine::Vector3, std::uint8_t bodyPart) {
  if (DamageDealingHandler* h = damageDealingHandler_.Get()) h->Shoot(receiver, bodyPart, false);
}
void AIUnitMotor::MeleeAttack(IDamageReceiver* receiver, std::uint8_t meleeAttackInfoID) {
  if (DamageDealingHandler* h = damageDealingHandler_.Get()) h->MeleeAttack(receiver, meleeAttackInfoID);
}

std::int32_t AIUnitMotor::GetDamageReceivingPveLevel() const {
  GameManager* manager = GameManager::instance();
  const GameLevel* level = manager ? manager->GetGameLevel() : nullptr;
  if (!level) return 0;
  // A Player unit takes the boss level too, because the test singles out Trash.
  return GetUnitType() == UnitType::Trash ? level->trashPveLevel : level->bossPveLevel;
}

std::uint8_t AIUnitMotor::GetLifeId() const {
  if (life) return *life;
  AIUnitHealth* h = health_.Get();
  return h ? h->lifeId() : 0;
}

// Gate in front of the five Take methods, so that a NaN, infinite or negative amount does not
// reach the health component. Zero passes.
bool AIUnitMotor::AmountAccepted(float damage, IDamageDealer* dealer) {
  if (std::isfinite(damage) && damage >= 0) return true;
  // Once per second and peer of the dealer (this process's own dealers share one entry).
  engine::NetworkIdentity* identity = dealer ? dealer->networkIdentity() : nullptr;
  engine::NetworkConnection* conn = identity ? identity->connectionToClient() : nullptr;
  const int peer = conn ? conn->connectionId : -1;
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  auto& last = refusedDamageLogs.Get();
  auto it = last.find(peer);
  if (it == last.end() || now - it->second >= 1.0) {
    // Refusals within the second are dropped without moving the stamp, so a steady stream still
    // logs about once a second.
    last[peer] = now;
    engine::Debug::LogWarning("AI unit " + name() + ": refused a damage amount of " + std::to_string(damage) +
                              (conn ? " from connection " + std::to_string(peer) : std::string()) +
                              " (not a finite non-negative number)");
  }
  return false;
}

// True comes back whether or not the amount was passed on, so a caller cannot read a refusal from
// it.
bool AIUnitMotor::TakeDamage(float damage, IDamageDealer* dealer) {
  AIUnitHealth* h = health_.Get();
  if (h && AmountAccepted(damage, dealer)) h->TakeDamage(damage, dealer);
  return true;
}
bool AIUnitMotor::TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) {
  AIUnitHealth* h = health_.Get();
  if (h && AmountAccepted(damage, dealer)) h->TakeDamage(damage, dealer, bodyPart);
  return true;
}
bool AIUnitMotor::TakeExplosionDamage(float damage, IDamageDealer* dealer) {
  AIUnitHealth* h = health_.Get();
  if (h && AmountAccepted(damage, dealer)) h->TakeExplosionDamage(damage, dealer);
  return true;
}
bool AIUnitMotor::TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) {
  AIUnitHealth* h = health_.Get();
  if (h && AmountAccepted(damage, dealer)) h->TakeMeleeDamage(damage, level, dealer);
  return true;
}
bool AIUnitMotor::TakeRegionalDamage(float damage, IDamageDealer* dealer) {
  AIUnitHealth* h = health_.Get();
  if (h && AmountAccepted(damage, dealer)) h->TakeRegionalDamage(damage, dealer);
  return true;
}
void AIUnitMotor::PredictTakeDamage(IDamageDealer*) {
  if (AIUnitHealth* h = health_.Get()) h->RecordLocalLastDamagedTime();
}
void AIUnitMotor::PredictTakeDamage(IDamageDealer*, std::uint8_t) {
  if (AIUnitHealth* h = health_.Get()) h->RecordLocalLastDamagedTime();
}
void AIUnitMotor::PredictTakeMeleeDamage(IDamageDealer*) {
  if (AIUnitHealth* h = health_.Get()) h->RecordLocalLastDamagedTime();
}

engine::Vector3 AIUnitMotor::GetVisionPosition() const {
  return GetPosition() + engine::Vector3::up * GetVisionOffset(true);
}

// ---- navigation and facing

void AIUnitMotor::SetPosition(engine::Vector3 position) {
  if (engine::NavAgent* a = agent_.Get()) a->SetNextPosition(position);
}

void AIUnitMotor::NavigateToPosition(engine::Vector3 destination) {
  engine::NavAgent* a = agent_.Get();
  if (!a || !a->enabled()) return;
  a->isStopped = false;
  a->SetDestination(destination);
}

void AIUnitMotor::SetAgentSpeed(float speed) {
  if (engine::NavAgent* a = agent_.Get()) a->speed = speed;
}

void AIUnitMotor::SetAgentVelocity(engine::Vector3 velocity) {
  if (engine::NavAgent* a = agent_.Get()) a->SetVelocity(velocity);
}

engine::Vector3 AIUnitMotor::TranslateToAgent(float speed) {
  engine::Vector3 translation{};
  engine::NavAgent* a = agent_.Get();
  if (!a || !a->enabled()) return translation;
  const engine::Vector3 d = a->nextPosition() - transform()->position();
  const float length = d.magnitude();
  if (length > 0) translation = d * (std::min(engine::Time::deltaTime() * speed, length) / length);
  transform()->SetPosition(transform()->position() + translation);
  return translation;
}

void AIUnitMotor::KeepTransformAgentDeltaPosition() {
  engine::NavAgent* a = agent_.Get();
  if (!a) return;
  // Here the body follows the agent at a kept offset rather than closing the gap. The offset is
  // then read back from the transform, so the next call starts from where the body really ended
  // up.
  transform()->SetPosition(a->nextPosition() + agentPositionDelta);
  agentPositionDelta = transform()->position() - a->nextPosition();
}

void AIUnitMotor::UpdateFaceDirection(engine::Vector3 direction, float) {
  // A zero direction has no bearing, so the last facing is kept.
  if (direction != engine::Vector3::zero) faceDirection = direction;
}

engine::Vector3 AIUnitMotor::GetLocalFaceDirection() const { return transform()->InverseTransformDirection(faceDirection); }

float AIUnitMotor::GetAngleToForward() const {
  const engine::Vector3 local = GetLocalFaceDirection();
  // Signed degrees about the vertical: 0 is straight ahead and positive is towards local +x, so a
  // local facing of (1, 0, 0) gives 90.
  return std::atan2(local.x, local.z) * kRadToDeg;
}

void AIUnitMotor::UpdateAgentReachingDestination() {
  engine::NavAgent* a = agent_.Get();
  // While a path is pending, the remaining distance does not yet describe it, so such a path is
  // left alone. The comparison is strict: a stoppingDistance of 0 ends no path here.
  if (a && a->enabled() && a->hasPath() && !a->pathPending() && a->remainingDistance() < a->stoppingDistance)
    a->ResetPath();
}

void AIUnitMotor::TeleportTo(engine::Vector3 position, engine::Quaternion rotation) {
  // The agent keeps its own position, so it is warped along with the body; otherwise
  // TranslateToAgent would pull the body back.
  if (engine::NavAgent* a = agent_.Get()) a->Warp(position);
  transform()->SetPositionAndRotation(position, rotation);
  if (TransformSynchronization* t = transformSync_.Get()) t->Teleported();
}

// ---- death

void AIUnitMotor::Die(IDamageDealer* killer, std::optional<KillInfo> killInfo) {
  // Lets death happen once per life. The flag is set before the callbacks run, so a nested call
  // returns here.
  if (isDead) return;
  isDead = true;
  if (engine::NavAgent* a = agent_.Get(); a && a->enabled()) {
    a->ResetPath();
    a->SetEnabled(false);
  }
  if (engine::Collider* c = collider_.Get()) c->enabled = false;
  if (switchToRagdollWhenDie) SwitchToRagdolledState(killer, killInfo);
  OnDie(killer);
  InvokeOnDie(killer);
}

void AIUnitMotor::SwitchToRagdolledState(IDamageDealer* killer, std::optional<KillInfo> killInfo) {
  RagdollHandler* ragdoll = ragdollHandler_.Get();
  if (!ragdoll) return;
  ragdoll->SwitchToRagdolledState();
  // The rest concerns the push. A self-kill, an unknown killer or a death without details, as
  // ApplyLifeSynchronization reports it, leaves the body to fall without one.
  if (!killer || killer == static_cast<IDamageDealer*>(this) || !killInfo) return;
  engine::Transform* killerTransform = killer->GetTransform();
  if (!killerTransform) return;
  engine::Vector3 from = killerTransform->position();
  float impact = 0;
  if (killInfo->meleeKill) {
    const MeleeWeaponItem* item = killer->GetCurrentMeleeWeaponItem();
    if (!item) return;
    impact = item->killImpact;
  } else if (killInfo->explosionKill) {
    GrenadeManager* grenades = GrenadeManager::instance();
    std::optional<engine::Vector3> at = grenades ? grenades->GetLastExplodedGrenadePosition(killer) : std::nullopt;
    const GrenadeItem* item = killer->GetCurrentGrenadeItem();
    if (!at || !item) return;
    // An explosion pushes away from the grenade, not from the thrower, who may stand on the other
    // side.
    from = *at;
    impact = item->killImpact;
  } else {
    const WeaponItem* item = killer->GetCurrentWeaponItem();
    if (!item) return;
    impact = item->killImpact;
  }
  const engine::Vector3 direction = Horizontal(GetPosition() - from).normalized();
  ragdoll->SwitchToRagdolledState(direction * impact);
}

void AIUnitMotor::SwitchToAnimatedState() {
  if (RagdollHandler* ragdoll = ragdollHandler_.Get()) ragdoll->SwitchToAnimatedState();
}

void AIUnitMotor::OnDie(IDamageDealer* killer) {
  if (!hasAuthority()) return;
  if (killer && killer->networkIdentity() != networkIdentity()) RequestDrop(killer);
  if (destroyAfterDie) destroyAt_ = engine::Time::time() + destroyDelay;
}

void AIUnitMotor::RequestDrop(IDamageDealer* killer) {
  // Two separate rolls, so a kill can drop ammo, a grenade, both or neither. With
  // dropAmmoProbability 0.4 a roll of 0.39 drops ammo and one of 0.4 does not.
  const float r1 = engine::Random::Fraction();
  const float r2 = engine::Random::Fraction();
  const bool grenade = r1 < dropGrenadeProbability;
  const bool ammo = r2 < dropAmmoProbability;
  if (!grenade && !ammo) return;
  DroppedAmmoManager* drops = DroppedAmmoManager::instance();
  if (!drops) return;
  drops->RequestDropAmmo(GetPosition(), static_cast<std::uint8_t>(killer->GetTeamID()), ammo ? 1 : 0, ammo ? 2 : 0,
                         grenade ? 1 : 0);
}

void AIUnitMotor::Destroy() {
  if (engine::NetworkServer::active()) engine::NetworkServer::Destroy(gameObject());
}

// ---- respawn

void AIUnitMotor::ResponseRespawn(engine::Vector3 position, engine::Quaternion rotation) {
  // The request is just stored; HandleRespawn carries it out. A second response before that
  // overwrites the first and still leads to one respawn.
  respawnPosition = position;
  respawnRotation = rotation;
  waitingToRespawn = true;
}

void AIUnitMotor::HandleRespawn() {
  if (!waitingToRespawn) return;
  // Lowered first, so a request made by a callback during the sequence survives for the next call.
  waitingToRespawn = false;
  RespawnSequence();
}

void AIUnitMotor::RespawnSequence() {
  if (engine::Collider* c = collider_.Get()) c->enabled = true;
  // The early receivers finish before the late ones start, so a late one can build on the state
  // the early ones restored. The reference test skips receivers destroyed since Initialize.
  for (std::size_t i = 0; i < respawnCallbackReceivers_.size(); ++i)
    if (respawnReceiverObjects_[i].Get()) respawnCallbackReceivers_[i]->OnRespawn();
  for (std::size_t i = 0; i < respawnLateCallbackReceivers_.size(); ++i)
    if (respawnLateReceiverObjects_[i].Get()) respawnLateCallbackReceivers_[i]->OnRespawnLate();
  InvokeOnRespawn();
}

void AIUnitMotor::OnRespawn() {
  if (hasAuthority()) {
    // The number wraps from 255 to 0, so it is fit for comparing for equality, not for order.
    if (life) life = static_cast<std::uint8_t>(*life + 1);
    if (engine::NavAgent* a = agent_.Get()) {
      a->SetEnabled(true);
      a->Warp(respawnPosition);
    }
    transform()->SetPositionAndRotation(respawnPosition, respawnRotation);
    if (TransformSynchronization* t = transformSync_.Get()) t->Teleported();
  } else if (TransformSynchronization* t = transformSync_.Get()) {
    // Without authority the body snaps to the synchronized pose rather than to respawnPosition.
    transform()->SetPositionAndRotation(t->syncPositionWithOutErrorCorrection(), t->syncRotationWithOutErrorCorrection());
  }
  healthInvisible = false;
  isDead = false;
  SwitchToAnimatedState();
}

void AIUnitMotor::ApplyLifeSynchronization() {
  AIUnitHealth* h = health_.Get();
  if (!h) return;
  // Off the server, both this unit and its health must have received their first state; acting
  // earlier would judge default values and could fake a death.
  if (!engine::NetworkServer::active() && !(syncInitialized && h->syncInitialized())) return;
  // The first number seen is adopted as it is, so joining late does not count as a respawn.
  if (!life) life = h->lifeId();
  // A new life number counts once health is above 0 and syncIsDead is down. With life 3 and a
  // reported 4 at 100 health the unit respawns; at 0 health it does not.
  if (!syncIsDead && h->lifeId() != *life && h->health() > 0) {
    RespawnSequence();
    // Set after the sequence, since OnRespawn may itself have raised life; the health component's
    // number has the last word.
    life = h->lifeId();
    return;
  }
  // No killer is known here, so this death drops nothing and gives the ragdoll no push.
  if (!isDead && h->health() == 0) Die(nullptr, std::nullopt);
}

// ---- ragdoll and physics pacing

void AIUnitMotor::LateUpdateRagdoll() {
  // ragdolled() being true implies that the handler exists, hence the unchecked call. Otherwise
  // the update is left to FixedUpdateRagdoll, so several frames between two physics steps lead to
  // one update.
  if (ragdolled()) ragdollHandler_->UpdateRagdoll();
  else ragdollUpdatePended = true;
}

void AIUnitMotor::FixedUpdateRagdoll() {
  if (ragdollUpdatePended && !ragdolled())
    if (RagdollHandler* r = ragdollHandler_.Get()) r->UpdateRagdoll();
  ragdollUpdatePended = false;
}

bool AIUnitMotor::CanPhysicsUpdate() const { return CharacterPhysicsSchedule::Current().PhysicsDue(lastPhysicsUpdateTime); }

void AIUnitMotor::FinalizePhysicsUpdate() {
  // Stamped only when a step was due, so calls in between do not postpone the next one. It belongs
  // after the step's work, which must still see the old time in CanPhysicsUpdate.
  if (CanPhysicsUpdate()) lastPhysicsUpdateTime = engine::Time::time();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AIUnit)
KORVANE_DEFINE_TYPE(Korvane::AIUnitMotorBase)
KORVANE_DEFINE_TYPE(Korvane::AIUnitMotor)
