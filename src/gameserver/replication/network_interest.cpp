/*
 * Decides on the server which connections observe a networked object. In the area-of-interest
 * path, the manager collects what each registered checker finds, turns "viewer finds object" into
 * a list of viewing connections for each found object, and hands that list back to the object's
 * checker. The checker stores the list, asks its identity to rebuild, and answers
 * OnRebuildObservers from the stored list. The distance checkers need no manager: each one times
 * its own rebuilds and works out its set when asked. In both paths the connection that owns the
 * object goes into the set before any range result.
 */
#include "gameserver/replication/network_interest.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"

namespace Korvane {

namespace {

engine::WorldLocal<MatchInterest> matchInterest;
// Reused by every host visibility change, so it allocates only while it grows.
engine::WorldLocal<std::vector<engine::Renderer*>> rendererScratch;

// The connection that owns the object: a player's, or the client given its authority.
engine::NetworkConnection* OwnerOf(const engine::NetworkIdentity* identity) {
  if (!identity) return nullptr;
  // The player's connection wins when both are set; the authority owner counts only for objects
  // that are no player's.
  return identity->connectionToClient() ? identity->connectionToClient() : identity->clientAuthorityOwner();
}

// Only compares addresses and never dereferences conn, which matters because checkers keep raw
// connection pointers from one pass to the next.
bool IsLive(const engine::NetworkConnection* conn) {
  const auto& live = engine::NetworkServer::connections();
  return conn && std::find(live.begin(), live.end(), conn) != live.end();
}

// conn must not be null. One connection can hold several player controllers, so all of them are
// tried.
bool IsPlayerOf(const engine::NetworkConnection* conn, const engine::NetworkIdentity* identity) {
  for (const auto& player : conn->playerControllers())
    if (player.IsValid() && player.unetView.Get() == identity) return true;
  return false;
}

}  // namespace

MatchInterest& MatchInterest::Current() { return matchInterest.Get(); }

bool MatchInterest::AreaOfInterestInUse() {
  const MatchInterest& m = matchInterest.Get();
  // Calling an empty std::function throws, so an unset callback has to be tested first; it counts
  // as "not in use".
  return m.useAreaOfInterest && m.useAreaOfInterest();
}

// ---- area-of-interest checker

void NetworkInterestChecker::Awake() {
  // networkIdentity() reads this cached reference, so it gives null until Awake has run.
  networkIdentity_ = engine::Ref<engine::NetworkIdentity>(GetComponent<engine::NetworkIdentity>());
  if (auto* manager = NetworkInterestCheckerManager::instance()) {
    manager->RegisterChecker(this);
    registered_ = true;
  }
}

void NetworkInterestChecker::OnDestroy() {
  // Unregistering a checker that is not in the list changes nothing, so no test is needed first.
  if (auto* manager = NetworkInterestCheckerManager::instance()) manager->UnregisterChecker(this);
}

// Appends to list without clearing it; the manager empties it beforehand. Only a checker on the
// collider's own game object counts, not one on a parent. An object with several colliders in
// range is added once per collider, and the manager later drops the repeats.
void NetworkInterestChecker::CheckForVisibleObjects(std::vector<INetworkInterestChecker*>& list) {
  const int hits = engine::Physics::OverlapSphereNonAlloc(transform()->position(), visRange, colliders_,
                                                          visibleObjectsLayer, engine::TriggerMode::Include);
  // Only the first hits slots belong to this query; later ones can still hold colliders from an
  // earlier, fuller one.
  for (int i = 0; i < hits; ++i) {
    engine::Collider* collider = colliders_[static_cast<std::size_t>(i)];
    if (!collider) continue;
    if (auto* checker = collider->gameObject()->GetComponent<INetworkInterestChecker>()) list.push_back(checker);
  }
  // Nearest first, so that a FilterVisibleObjects override that cuts the tail keeps the closest
  // objects. The order has no other effect: the manager adds the viewer's owner to each object
  // found, whatever its place. An override of the comparison must stay a consistent ordering, as
  // std::sort requires.
  std::sort(list.begin(), list.end(), [this](INetworkInterestChecker* x, INetworkInterestChecker* y) {
    return VisiblePriorityComparison(x, y) < 0;
  });
  FilterVisibleObjects(list);
}

// Squared distances order the same way as real ones and save the roots: x at 3 units and y at 4
// compare as 9 and 16, giving -1.
int NetworkInterestChecker::VisiblePriorityComparison(INetworkInterestChecker* x, INetworkInterestChecker* y) const {
  const engine::Vector3 here = transform()->position();
  const float dx = (x->interestTransform()->position() - here).sqrMagnitude();
  const float dy = (y->interestTransform()->position() - here).sqrMagnitude();
  return dx < dy ? -1 : (dx > dy ? 1 : 0);
}

void NetworkInterestChecker::RebuildObservers(const std::vector<engine::NetworkConnection*>& list) {
  // Stored before the identity is asked to rebuild, since OnRebuildObservers reads this list; the
  // other way round it would answer from the previous pass.
  observers = list;
  if (engine::NetworkIdentity* identity = networkIdentity()) identity->RebuildObservers(false);
}

// With the area of interest in use, this accepts a connection only for its own object. Other
// viewers are admitted through the observers list of a manager pass.
bool NetworkInterestChecker::OnCheckObserver(engine::NetworkConnection* conn) {
  if (!MatchInterest::AreaOfInterestInUse()) return true;
  engine::NetworkIdentity* identity = networkIdentity();
  if (!identity || !conn) return false;
  if (IsPlayerOf(conn, identity)) return true;
  // Reached by owners whose player object this is not, such as a client given authority.
  return OwnerOf(identity) == conn && identity->hasAuthority();
}

bool NetworkInterestChecker::OnRebuildObservers(std::set<engine::NetworkConnection*>& set, bool) {
  // Returns false with the set untouched: the checker applies no rule of its own while the area is
  // off.
  if (!MatchInterest::AreaOfInterestInUse()) return false;
  // Added whatever the last pass found, so an owner keeps its own object even before the first
  // pass or with no collider in range.
  if (engine::NetworkConnection* owner = OwnerOf(networkIdentity())) set.insert(owner);
  for (engine::NetworkConnection* conn : observers)
    if (IsLive(conn)) set.insert(conn);
  return true;
}

// ---- its manager

const NetworkInterestCheckerManager::Entry* NetworkInterestCheckerManager::Find(INetworkInterestChecker* checker) const {
  for (const Entry& entry : checkers_)
    if (entry.checker == checker) return &entry;
  return nullptr;
}

void NetworkInterestCheckerManager::RegisterChecker(INetworkInterestChecker* checker) {
  // One entry per checker: the pass calls every entry, and its search for a found checker stops at
  // the first match.
  if (!checker || Find(checker)) return;
  Entry entry;
  entry.checker = checker;
  auto* object = dynamic_cast<engine::Object*>(checker);
  entry.alive = engine::Ref<engine::Object>(object);
  // Tells a checker that never was an engine object from one that has been destroyed; alive gives
  // null for both, and only the second may be purged.
  entry.isObject = object != nullptr;
  checkers_.push_back(std::move(entry));
}

void NetworkInterestCheckerManager::UnregisterChecker(INetworkInterestChecker* checker) {
  checkers_.erase(std::remove_if(checkers_.begin(), checkers_.end(), [&](const Entry& e) { return e.checker == checker; }),
                  checkers_.end());
}

void NetworkInterestCheckerManager::Update() {
  if (!engine::NetworkServer::active() || !MatchInterest::AreaOfInterestInUse()) return;
  const float now = engine::Time::realtimeSinceStartup();
  // nextUpdateTime starts at 0, so the first pass runs as soon as the conditions hold and the
  // clock is past zero.
  if (now <= nextUpdateTime) return;
  UpdateAllCheckers();
  // Counted from this pass, not from the old deadline: a pass at 5.3 with an interval of 1 allows
  // the next after 6.3, and late passes are not made up.
  nextUpdateTime = now + updateInterval;
}

// Works in separate phases over checkers_, so a checker must not register or unregister from
// inside CheckForVisibleObjects or RebuildObservers: that would change the vector being iterated.
void NetworkInterestCheckerManager::UpdateAllCheckers() {
  // Checkers destroyed without unregistering (a destroyed object's hooks did not run) go.
  checkers_.erase(std::remove_if(checkers_.begin(), checkers_.end(),
                                 [](const Entry& e) { return e.isObject && !e.alive.Get(); }),
                  checkers_.end());
  for (Entry& entry : checkers_) {
    entry.visible.clear();
    entry.checker->CheckForVisibleObjects(entry.visible);
  }
  // All lists are emptied before any is filled, because a viewer writes into other entries' lists,
  // not its own.
  for (Entry& entry : checkers_) entry.observers.clear();
  // Turns the relation round: if an object owned by connection C finds object B, C goes into B's
  // observers. A viewer without an owner adds nobody but can still be found by others.
  for (const Entry& viewer : checkers_) {
    engine::NetworkConnection* owner = OwnerOf(viewer.checker->networkIdentity());
    if (!owner) continue;
    for (INetworkInterestChecker* seen : viewer.visible) {
      auto it = std::find_if(checkers_.begin(), checkers_.end(), [&](const Entry& e) { return e.checker == seen; });
      if (it == checkers_.end()) continue;
      // Keeps a connection single when two of its objects find the same target, or when one target
      // was hit through several colliders.
      if (std::find(it->observers.begin(), it->observers.end(), owner) == it->observers.end())
        it->observers.push_back(owner);
    }
  }
  // Empty lists are passed on too; that is how an object nobody finds any more loses its former
  // observers.
  for (Entry& entry : checkers_) entry.checker->RebuildObservers(entry.observers);
}

// ---- distance checkers

engine::NetworkIdentity* UnetNetworkChecker::Identity() const {
  // The assigned reference comes first; the component lookup is repeated on each call and not
  // stored.
  engine::NetworkIdentity* identity = networkIdentity.Get();
  return identity ? identity : GetComponent<engine::NetworkIdentity>();
}

void UnetNetworkChecker::Update() {
  if (!engine::NetworkServer::active()) return;
  const float now = engine::Time::time();
  // Strictly greater: with an interval of 1 and a last rebuild at 3.0, a frame at 4.0 waits and
  // one at 4.02 rebuilds.
  if (now - m_VisUpdateTime > visUpdateInterval) {
    if (engine::NetworkIdentity* identity = Identity()) identity->RebuildObservers(false);
    m_VisUpdateTime = now;
  }
}

bool UnetNetworkChecker::OnCheckObserver(engine::NetworkConnection* conn) {
  if (forceHidden || !conn) return false;
  // The first valid player with a living game object decides alone; later players of the same
  // connection are not measured. A player exactly at visRange is outside.
  for (const auto& player : conn->playerControllers()) {
    if (!player.IsValid() || !player.gameObject.Get()) continue;
    const float distance =
        engine::Vector3::Distance(player.gameObject.Get()->transform()->position(), transform()->position());
    return distance < static_cast<float>(visRange);
  }
  return false;
}

bool UnetNetworkChecker::OnRebuildObservers(std::set<engine::NetworkConnection*>& set, bool initialize) {
  if (engine::NetworkConnection* owner = OwnerOf(Identity())) set.insert(owner);
  // True with at most the owner added: hidden is a definite answer, so the variant's rule is not
  // asked.
  if (forceHidden) return true;
  return ObtainObservers(set, initialize);
}

void UnetNetworkChecker::OnSetLocalVisibility(bool visible) {
  std::vector<engine::Renderer*>& renderers = rendererScratch.Get();
  GetComponentsInChildren(renderers, true);
  // Only drawing is switched, the objects stay active. Each renderer found gets the same value,
  // whatever its own enabled state was before.
  for (engine::Renderer* renderer : renderers) renderer->SetEnabled(visible);
}

bool UnetNetworkProximityChecker::ObtainObservers(std::set<engine::NetworkConnection*>& set, bool) {
  if (checkMethod != CheckMethod::Physics3D) return false;
  const int hits = engine::Physics::OverlapSphereNonAlloc(transform()->position(), static_cast<float>(visRange),
                                                          hitColliders_, checkLayer);
  for (int i = 0; i < hits; ++i) {
    engine::Collider* collider = hitColliders_[static_cast<std::size_t>(i)];
    if (!collider) continue;
    // Searches upwards, so a collider on a child of the player object counts. Only a player's
    // connection is taken here, not an authority owner's, and the set absorbs repeated hits.
    auto* identity = collider->gameObject()->GetComponentInParent<engine::NetworkIdentity>();
    if (engine::NetworkConnection* owner = identity ? identity->connectionToClient() : nullptr) set.insert(owner);
  }
  // True even with no hits: an empty result is still this method's answer.
  return true;
}

bool UnetNetworkPlayerDistanceChecker::ObtainObservers(std::set<engine::NetworkConnection*>& set, bool) {
  const MatchInterest& match = MatchInterest::Current();
  players_.clear();
  // Without a match callback the list stays empty and nobody is added.
  if (match.players) match.players(players_);
  bool added = false;
  const engine::Vector3 here = transform()->position();
  for (engine::NetworkIdentity* player : players_) {
    engine::NetworkConnection* conn = player ? player->connectionToClient() : nullptr;
    if (!conn) continue;
    // Uses visDistance, not the inherited visRange. With 40 the limit is 1600: a player 30 away on
    // x and 20 on z gives 900 + 400 = 1300 and is added, while one at exactly 40 is not.
    if ((player->transform()->position() - here).sqrMagnitude() < visDistance * visDistance) {
      set.insert(conn);
      added = true;
    }
  }
  return added;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::NetworkInterestChecker)
KORVANE_DEFINE_TYPE(Korvane::NetworkInterestCheckerManager)
KORVANE_DEFINE_TYPE(Korvane::UnetNetworkChecker)
KORVANE_DEFINE_TYPE(Korvane::UnetNetworkProximityChecker)
KORVANE_DEFINE_TYPE(Korvane::UnetNetworkPlayerDistanceChecker)
