/*
 * Keeps two id lists, waiting and handed out, plus one owner record per connection, and moves ids
 * between them. A join, a leave or a new object edits these lists and then runs
 * TryDistributeAuthorities, the one place that grants authority. Between calls an id sits in at
 * most one of the two lists, and a handed-out id is also in one owner's ownedObjects, so the three
 * must change together. Awake claims the world's instance slot and subscribes to the player
 * events; OnDestroy undoes both.
 */
#include "gameserver/replication/authority_distribution_manager.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/net/network_server.h"

namespace QeSynchronization {

namespace {

engine::WorldLocal<engine::Ref<AuthorityDistributionManager>> current;
engine::WorldLocal<PlayerConnectionEvents> playerEvents;

// Removes the first match only, which is enough because registration refuses an id that is already
// in either list.
bool Erase(std::vector<std::uint32_t>& list, std::uint32_t id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}
bool Contains(const std::vector<std::uint32_t>& list, std::uint32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

PlayerConnectionEvents& PlayerConnectionEvents::Current() { return playerEvents.Get(); }

AuthorityDistributionManager* AuthorityDistributionManager::instance() { return current.Get().Get(); }

void AuthorityDistributionManager::Awake() {
  // A second instance leaves before subscribing, so subscribed_ stays false and its OnDestroy
  // touches neither the events nor the first instance's slot.
  if (instance() && instance() != this) {
    engine::Object::Destroy(this);
    return;
  }
  current.Get() = engine::Ref<AuthorityDistributionManager>(this);
  PlayerConnectionEvents& events = PlayerConnectionEvents::Current();
  // Both handlers capture this, so the tokens are kept for OnDestroy; a handler left subscribed
  // would call into a destroyed manager.
  joinedToken_ = events.joined.Subscribe([this](engine::NetworkConnection* c) { RegisterNetworkConnection(c); });
  leftToken_ = events.left.Subscribe([this](engine::NetworkConnection* c) { UnregisterNetworkConnection(c); });
  subscribed_ = true;
}

void AuthorityDistributionManager::OnDestroy() {
  if (subscribed_) {
    PlayerConnectionEvents& events = PlayerConnectionEvents::Current();
    events.joined.Unsubscribe(joinedToken_);
    events.left.Unsubscribe(leftToken_);
  }
  if (instance() == this) current.Get() = {};
}

void AuthorityDistributionManager::RegisterNetworkConnection(engine::NetworkConnection* connection) {
  if (!engine::NetworkServer::active() || !connection || ownersDictionary.count(connection)) return;
  auto owner = std::make_unique<DistributedAuthorityObjectsOwner>();
  owner->conn = connection;
  // A borrowed pointer: ownersDictionary owns the record, whose heap address stays the same while
  // owners is re-sorted.
  owners.push_back(owner.get());
  ownersDictionary.emplace(connection, std::move(owner));
  TryDistributeAuthorities();
}

void AuthorityDistributionManager::UnregisterNetworkConnection(engine::NetworkConnection* connection) {
  if (!engine::NetworkServer::active()) return;
  auto found = ownersDictionary.find(connection);
  if (found == ownersDictionary.end()) return;
  DistributedAuthorityObjectsOwner* owner = found->second.get();
  for (std::uint32_t id : owner->ownedObjects) {
    Erase(distributedAuthorityObjects, id);
    engine::NetworkIdentity* identity = engine::NetworkServer::FindLocalObject(id);
    if (!identity) continue;  // gone: nothing to hand out again
    undistributedAuthorityObjects.push_back(id);
    // Authority is taken back only if this connection still holds it.
    if (identity->clientAuthorityOwner() == connection) identity->RemoveClientAuthority(connection);
  }
  owner->ownedObjects.clear();
  // The borrowed pointer goes first, because erasing the map entry deletes the record. Both must
  // be gone before the pass below, or the leaver could be handed its objects again.
  owners.erase(std::find(owners.begin(), owners.end(), owner));
  ownersDictionary.erase(found);
  TryDistributeAuthorities();
}

void AuthorityDistributionManager::RegisterDistributedAuthorityObject(engine::NetworkIdentity* networkIdentity) {
  if (!engine::NetworkServer::active() || !networkIdentity) return;
  const std::uint32_t id = networkIdentity->netId();
  if (Contains(undistributedAuthorityObjects, id) || Contains(distributedAuthorityObjects, id)) return;
  undistributedAuthorityObjects.push_back(id);
  TryDistributeAuthorities();
}

void AuthorityDistributionManager::UnregisterDistributedAuthorityObject(engine::NetworkIdentity* networkIdentity) {
  if (!engine::NetworkServer::active() || !networkIdentity) return;
  const std::uint32_t id = networkIdentity->netId();
  // The second Erase runs only when the id was not waiting; an id found there was handed out, so
  // its owner's count must drop too.
  if (!Erase(undistributedAuthorityObjects, id) && Erase(distributedAuthorityObjects, id)) {
    for (DistributedAuthorityObjectsOwner* owner : owners)
      if (Erase(owner->ownedObjects, id)) break;
    return;
  }
  TryDistributeAuthorities();
}

void AuthorityDistributionManager::TryDistributeAuthorities() {
  if (!engine::NetworkServer::active()) return;
  // Runs from the back so that erasing index i shifts only entries already visited.
  for (std::size_t i = undistributedAuthorityObjects.size(); i-- > 0;) {
    const std::uint32_t id = undistributedAuthorityObjects[i];
    engine::NetworkIdentity* identity = engine::NetworkServer::FindLocalObject(id);
    if (!identity) {
      undistributedAuthorityObjects.erase(undistributedAuthorityObjects.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Sorted again for each object, since the previous grant changed a count. With counts 3, 1, 1
    // the first object makes it 3, 2, 1 in some order, and the next goes to the owner still at 1.
    std::stable_sort(owners.begin(), owners.end(), [](const auto* a, const auto* b) {
      return a->ownedObjects.size() < b->ownedObjects.size();
    });
    for (DistributedAuthorityObjectsOwner* owner : owners) {
      if (static_cast<int>(owner->ownedObjects.size()) >= maxAuthorityDistributionCountPerConnection) continue;
      if (!identity->AssignClientAuthority(owner->conn)) break;  // logged by the layer; stays undistributed
      distributedAuthorityObjects.push_back(id);
      owner->ownedObjects.push_back(id);
      undistributedAuthorityObjects.erase(undistributedAuthorityObjects.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
}

}  // namespace QeSynchronization

KORVANE_DEFINE_TYPE(QeSynchronization::AuthorityDistributionManager)
