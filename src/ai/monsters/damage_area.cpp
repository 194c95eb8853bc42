/*
 * Collects receivers during physics steps and damages them from Update at intervals. FixedUpdate
 * empties the list, the step's trigger callbacks refill it, and Update reads the result. Setup
 * must run before the first Update on a copy that deals damage, since an unset lifeTime_ of 0
 * already reads as expired.
 */
#include "ai/monsters/damage_area.h"

#include <algorithm>

#include "character/player/unit.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"

namespace Korvane {

void DamageDealerDOT::Setup(IDamageDealer* damageDealer, float damage, float damageInterval, float lifeTime) {
  damageDealer_ = damageDealer;
  damage_ = damage;
  damageInterval_ = damageInterval;
  // A lifeTime of 5 given at time 12 is stored as 17.
  lifeTime_ = engine::Time::time() + lifeTime;
}

void DamageDealerDOT::Start() {
  if (networkSpawn && engine::NetworkServer::active()) engine::NetworkServer::Spawn(gameObject());
}

void DamageDealerDOT::FixedUpdate() { damageReceivers_.clear(); }

void DamageDealerDOT::OnTriggerStay(engine::Collider* other) {
  if (!other) return;
  const int id = other->GetInstanceID();
  // The component lookup is cached per collider id. Two colliders of one body have separate
  // entries but lead to the same receiver, which the search below admits once per step.
  auto found = damageReceiversDictionary_.find(id);
  if (found == damageReceiversDictionary_.end()) {
    // A collider without a receiver is looked at again next time: one may be added later.
    IDamageReceiver* receiver = other->gameObject()->GetComponent<IDamageReceiver>();
    if (!receiver) return;
    found = damageReceiversDictionary_.emplace(id, receiver).first;
  }
  const InterfaceRef<IDamageReceiver>& receiver = found->second;
  if (!receiver.Get() || std::find(damageReceivers_.begin(), damageReceivers_.end(), receiver) != damageReceivers_.end())
    return;
  damageReceivers_.push_back(receiver);
}

void DamageDealerDOT::Update() {
  const float now = engine::Time::time();
  if (now > lifeTime_) {
    // A client's networked copy only stops here and waits for the server to remove it.
    if (!networkSpawn) engine::Object::Destroy(gameObject());
    else if (engine::NetworkServer::active()) engine::NetworkServer::Destroy(gameObject());
    return;
  }
  if (now <= nextDamageTime_) return;
  // Counted from this frame, not from the planned time: with an interval of 0.5, a tick at 10.02
  // allows the next after 10.52. The interval is used up even if nothing is hit.
  nextDamageTime_ = now + damageInterval_;
  IDamageDealer* dealer = damageDealer_.Get();
  auto* unit = dynamic_cast<Unit*>(dealer);
  // Once its dealer is dead or gone, the area stays until expiry but deals nothing.
  if (!dealer || (unit && unit->IsDead())) return;
  if (!engine::NetworkServer::active() && !damageReceiverAuthoritative) return;
  const std::int8_t team = dealer->GetTeamID();
  for (const InterfaceRef<IDamageReceiver>& ref : damageReceivers_) {
    IDamageReceiver* receiver = ref.Get();
    if (!receiver) continue;
    const std::int8_t theirs = receiver->GetTeamID();
    if (theirs == 0 || theirs != team) receiver->TakeRegionalDamage(damage_, dealer);
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::DamageDealerDOT)
