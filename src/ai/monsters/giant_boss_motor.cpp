/*
 * Holds the boss's body: its component references, its life and death, and the aim that keyframes
 * carry. On the sending side, PopulateSyncKeyframe publishes isDead and the aim in the body's own
 * frame. On the receiving side, ApplyKeyframePlayback only stores what arrives;
 * ApplyLifeSynchronization then turns it into deaths and respawns, and SynchronizeAimTarget into a
 * smoothed aim. Both wait for syncInitialized in their own way, because the stored values mean
 * nothing before the first keyframe.
 */
#include "ai/monsters/giant_boss_motor.h"

#include <stdexcept>

#include "ai/monsters/giant_boss_keyframe.h"
#include "content/items/progression.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_server.h"
#include "foundation/math_utility.h"
#include "foundation/object_pool.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "match/game_manager.h"

namespace Korvane {

void GiantBossMotor::DeclareFields(engine::Fields<GiantBossMotor>& f) {
  f.Field("bossName", &GiantBossMotor::bossName)
      .Field("aimablePointOffset", &GiantBossMotor::aimablePointOffset)
      .Field("visionOffset", &GiantBossMotor::visionOffset)
      .Field("visionTargetLayer", &GiantBossMotor::visionTargetLayer)
      .Field("visionObstacleLayer", &GiantBossMotor::visionObstacleLayer);
}

void GiantBossMotor::Initialize() {
  AIUnit::Initialize();
  engine::GameObject* go = gameObject();
  animator_ = engine::Ref<engine::Animator>(go->GetComponent<engine::Animator>());
  health_ = engine::Ref<GiantBossHealth>(go->GetComponent<GiantBossHealth>());
  commander_ = engine::Ref<GiantBossCommander>(go->GetComponent<GiantBossCommander>());
  syncHandler_ = engine::Ref<QeSynchronization::KeyframeSynchronizationHandler>(
      go->GetComponent<QeSynchronization::KeyframeSynchronizationHandler>());
  std::vector<IRespawnCallbackReceiver*> respawn;
  go->GetComponentsInChildren(respawn, true);
  respawnCallbackReceivers_ = respawn;
  respawnReceiverObjects_.clear();
  // Each receiver has a reference at the same index, through which RespawnSequence skips receivers
  // whose object is gone. The two lists must keep the same length and order.
  for (auto* r : respawn) respawnReceiverObjects_.emplace_back(dynamic_cast<engine::Object*>(r));
  std::vector<IRespawnLateCallbackReceiver*> late;
  go->GetComponentsInChildren(late, true);
  respawnLateCallbackReceivers_ = late;
  respawnLateReceiverObjects_.clear();
  for (auto* r : late) respawnLateReceiverObjects_.emplace_back(dynamic_cast<engine::Object*>(r));
  // Must exist before RegisterActions below, which silently does nothing without a manager, a
  // commander or an animator.
  actionManager_ = std::make_unique<ActionManager>();
  command = {};
  if (GiantBossCommander* c = commander_.Get()) c->SetController(this);
  RegisterActions();
}

void GiantBossMotor::Setup() {
  AIUnit::Setup();
  // Starts the aim 20 units ahead of the eyes, so the first interpolation has a real direction to
  // start from.
  aimTarget = GetVisionPosition() + GetForward() * 20.0f;
}

void GiantBossMotor::RegisterActions() {
  GiantBossCommander* c = commander_.Get();
  engine::Animator* a = animator_.Get();
  if (c && a && actionManager_) c->RegisterActions(*actionManager_, *a);
}

Health* GiantBossMotor::GetHealthComp() { return health_.Get(); }

engine::Vector3 GiantBossMotor::GetVisionPosition() const {
  return transform()->position() + engine::Vector3::up * visionOffset;
}

engine::Vector3 GiantBossMotor::GetForward() const { return transform()->forward(); }

std::int32_t GiantBossMotor::GetDamageReceivingPveLevel() const {
  GameManager* manager = GameManager::instance();
  const GameLevel* level = manager ? manager->GetGameLevel() : nullptr;
  return level ? level->bossPveLevel : 0;
}

bool GiantBossMotor::TakeDamage(float damage, IDamageDealer* dealer) {
  return TakeDamage(damage, dealer, BodyPart::Chest);
}

bool GiantBossMotor::TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) {
  if (GiantBossHealth* h = health_.Get()) h->TakeDamage(damage, dealer, bodyPart);
  // The answer is true whatever the health did with the hit, even without a health component, so
  // callers cannot read the effect from it.
  return true;
}

void GiantBossMotor::Die(IDamageDealer* killer) {
  // Both the health and ApplyLifeSynchronization can call this. Setting isDead before the
  // callbacks makes a repeated or nested call return here.
  if (isDead) return;
  isDead = true;
  OnDie(killer);
  InvokeOnDie(killer);
}

// All early receivers finish before a late one starts, so late receivers can rely on the others
// having been reset. The respawn listeners are told last.
void GiantBossMotor::RespawnSequence() {
  for (std::size_t i = 0; i < respawnCallbackReceivers_.size(); ++i)
    if (respawnReceiverObjects_[i].Get()) respawnCallbackReceivers_[i]->OnRespawn();
  for (std::size_t i = 0; i < respawnLateCallbackReceivers_.size(); ++i)
    if (respawnLateReceiverObjects_[i].Get()) respawnLateCallbackReceivers_[i]->OnRespawnLate();
  InvokeOnRespawn();
}

void GiantBossMotor::HandleRespawn() {
  if (!waitingToRespawn) return;
  // Cleared before the sequence, so a respawn requested by one of the receivers is kept for the
  // next call.
  waitingToRespawn = false;
  RespawnSequence();
}

void GiantBossMotor::OnRespawn() {
  // The count wraps from 255 to 0, which does no harm where lives are only compared for being
  // different. Without authority the number is taken from the health instead.
  if (hasAuthority() && life) life = static_cast<std::uint8_t>(*life + 1);
  healthInvisible = false;
  isDead = false;
}

void GiantBossMotor::ApplyLifeSynchronization() {
  GiantBossHealth* h = health_.Get();
  if (!h) return;
  // A peer that is not a server waits for both a keyframe and the health's own state; until then a
  // health of 0 may just be a value that has not arrived.
  if (!engine::NetworkServer::active() && !(syncInitialized && h->syncInitialized())) return;
  // The first life seen is adopted without a respawn, so a peer that joins in the boss's third
  // life does not replay one.
  if (!life) life = h->lifeId();
  // The keyframe and the health are separate sources, so a respawn waits until they agree: not
  // dead, a new life and health above 0.
  if (!syncIsDead && h->lifeId() != *life && h->health() > 0) {
    RespawnSequence();
    // Copied rather than counted up, so a peer that missed several lives catches up with one
    // respawn.
    life = h->lifeId();
    return;
  }
  // The killer is not known here, so listeners on this path get null.
  if (!isDead && h->health() == 0) Die(nullptr);
}

QeSynchronization::Keyframe* GiantBossMotor::CreateEmptyKeyframe() {
  // The caller receives a raw pointer and takes over ownership.
  return QeUtility::AutoObjectPool::Obtain<GiantBossKeyframe>().release();
}

void GiantBossMotor::PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) {
  auto* k = dynamic_cast<GiantBossKeyframe*>(keyframe);
  if (!k) throw std::logic_error("giant boss: a keyframe that is not a GiantBossKeyframe");
  k->isDead = isDead;
  // Measured from the body's position, not from the eyes.
  k->SetLocalAim(engine::Quaternion::Inverse(transform()->rotation()) * (aimTarget - transform()->position()));
}

void GiantBossMotor::ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe,
                                           QeSynchronization::Keyframe* nextKeyframe, float, float) {
  // The newer keyframe wins and the two are not blended; SynchronizeAimTarget does the smoothing.
  auto* k = dynamic_cast<GiantBossKeyframe*>(nextKeyframe ? nextKeyframe : keyframe);
  // The ID must rise, so a keyframe offered again on later frames is applied once and an older one
  // is dropped.
  if (!k || k->localKeyframeID <= currentLocalKeyframeID) return;
  currentLocalKeyframeID = k->localKeyframeID;
  syncIsDead = k->isDead;
  syncLocalAimTarget = k->LocalAimPoint();
  // Applies only when the very first keyframe shows a dead boss, so it has to come before
  // syncInitialized is set. OnRespawn clears the flag again.
  if (!syncInitialized && k->isDead) healthInvisible = true;
  syncInitialized = true;
}

void GiantBossMotor::SynchronizeAimTarget(float deltaTime) {
  engine::Transform* body = transform();
  if (!syncInitialized) {
    aimTarget = GetVisionPosition() + body->forward() * 20.0f;
    return;
  }
  // The first received aim is taken over at once, as there is no earlier replicated aim to move
  // from.
  if (!syncAimTargetInitialized) {
    aimTarget = body->position() + body->rotation() * syncLocalAimTarget;
    syncAimTargetInitialized = true;
    return;
  }
  // The interpolation works in the body's frame, where the received aim is given, and the result
  // is turned back into a world point below.
  engine::Vector3 current = engine::Quaternion::Inverse(body->rotation()) * (aimTarget - body->position());
  const float interval = syncHandler_ ? syncHandler_->syncInterval : 0.1f;
  // With an interval of 0.1 s and a frame of 0.02 s, t is 0.2; an interval of 0 gives 1 and avoids
  // the division.
  const float t = interval > 0 ? deltaTime / interval : 1.0f;
  current = Utilities::MathUtility::DirectionLerpInCylindricalCooridnate(current, syncLocalAimTarget, t);
  aimTarget = body->position() + body->rotation() * current;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::GiantBossUnit)
KORVANE_DEFINE_TYPE(Korvane::GiantBossMotor)
