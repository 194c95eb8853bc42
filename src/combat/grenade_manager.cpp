/*
 * Carries grenade throws and explosions between the processes of a match. The thrower's process
 * creates its copy at once under a local number and sends a request; the server checks it, gives
 * the throw a global number and calls all clients. The thrower's process then ties that number to
 * the copy it already has, and the others create theirs. When the server's copy explodes, the
 * global number tells each process which copy to blow up. Two pairs of maps, each with its
 * inverse, hold these numbers and have to change together.
 */
#include "combat/grenade_manager.h"

#include <cmath>

#include "combat/grenade.h"
#include "content/items/databases.h"
#include "content/items/weapons.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_message.h"
#include "engine/net/network_server.h"

namespace Korvane {
namespace {

// One slot for each world, so that several worlds in one process do not share a manager.
engine::WorldLocal<engine::Ref<GrenadeManager>> instanceSlot;

// These names tie SendRpc to the handlers registered in the constructor, so both sides must use
// the same text.
constexpr const char* kRpcThrow = "GrenadeManager.RpcThrowGrenade";
constexpr const char* kRpcExplode = "GrenadeManager.RpcSyncExplode";

// Every comparison with NaN is false, so a NaN velocity would slip through the "greater than"
// limits of ImplausibleThrow. This test has to come before them.
bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(engine::Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

IDamageDealer* DealerOf(engine::NetworkIdentity* identity) {
  return identity ? identity->GetComponent<IDamageDealer>() : nullptr;
}

const GrenadeItem* GrenadeItemByID(std::uint32_t id) {
  const ItemDatabase* database = ItemDatabase::instance();
  // The cast turns an item of another kind into null, so callers need one check for a wrong item
  // and a missing database.
  return database ? dynamic_cast<const GrenadeItem*>(database->GetItemByID(id)) : nullptr;
}

bool HasAuthorityOver(IDamageDealer* dealer) {
  engine::NetworkIdentity* identity = dealer ? dealer->networkIdentity() : nullptr;
  return identity && identity->hasAuthority();
}

// True on a pure client and on a host, which is server and client in one process. The difference
// between a host and a headless server decides below who applies a call directly.
bool RunsClient() { return engine::NetworkClient::active() || engine::NetworkServer::localClientActive(); }
bool HeadlessServer() { return engine::NetworkServer::active() && !RunsClient(); }

// The payload after the thrower (origin, rotation, velocity, torque), as 5001 and the throw
// call carry it.
void WriteThrow(engine::NetworkWriter& w, engine::Vector3 o, engine::Quaternion r, engine::Vector3 v, engine::Vector3 t) {
  // Both readers take the four values in this order; a change here has to be made in the throw
  // call's handler and in HandleThrowingGrenadeRequest too.
  w.Write(o);
  w.Write(r);
  w.Write(v);
  w.Write(t);
}

}  // namespace

// Returns null for a plausible throw, otherwise the end of a sentence that the caller starts with
// "a grenade throw". The limits scale with the item's own throw velocity and torque, plus a fixed
// slack.
const char* GrenadeManager::ImplausibleThrow(const GrenadeItem& item, IDamageDealer* dealer, const Throw& t) {
  engine::Transform* body = dealer ? dealer->GetTransform() : nullptr;
  if (body && engine::Vector3::Distance(t.origin, body->position()) > kMaxThrowOriginDistance)
    return "from away from the thrower";
  if (t.velocity.magnitude() > item.throwVelocity * kThrowTolerance + kThrowSlack) return "faster than the grenade flies";
  if (t.torque.magnitude() > item.throwTorque * kThrowTolerance + kThrowSlack) return "spinning faster than thrown";
  return nullptr;
}

GrenadeManager::GrenadeManager() {
  RegisterRpc(kRpcThrow, [this](engine::NetworkReader& r) {
    engine::NetworkIdentity* thrower = r.ReadNetworkIdentity();
    const std::uint32_t localID = r.ReadPackedUInt32();
    const std::uint32_t globalID = r.ReadPackedUInt32();
    const std::uint32_t itemID = r.ReadPackedUInt32();
    // The braces matter: they make the reads run from left to right, which the arguments of an
    // ordinary function call would not guarantee.
    Throw t{r.ReadVector3(), r.ReadQuaternion(), r.ReadVector3(), r.ReadVector3()};
    if (r.Failed()) return;
    if (!RunsClient()) {
      engine::Debug::LogError("GrenadeManager: a throw call reached a process without a client");
      return;
    }
    // A host comes through here as well. It did not apply the throw when sending, so this is where
    // its copy is bound or created.
    InternalSyncThrowGrenade(DealerOf(thrower), localID, globalID, GrenadeItemByID(itemID), t);
  });
  RegisterRpc(kRpcExplode, [this](engine::NetworkReader& r) {
    engine::NetworkIdentity* thrower = r.ReadNetworkIdentity();
    const std::uint32_t globalID = r.ReadPackedUInt32();
    const engine::Vector3 position = r.ReadVector3();
    if (r.Failed()) return;
    // A host exploded its copy before it sent the call.
    if (engine::NetworkServer::active()) return;
    InternalSyncExplode(thrower, globalID, position);
  });
}

GrenadeManager* GrenadeManager::instance() { return instanceSlot.Get().Get(); }

void GrenadeManager::Awake() { instanceSlot.Get() = engine::Ref<GrenadeManager>(this); }

void GrenadeManager::OnDestroy() {
  // A manager that woke later may have taken the slot, and destroying the older one must not empty
  // it.
  if (instanceSlot.Get().Get() == this) instanceSlot.Get() = nullptr;
}

void GrenadeManager::OnStartServer() {
  // The handler is held by the network server and may be called after this manager is gone, so it
  // keeps a Ref that it checks and not a bare this.
  engine::Ref<GrenadeManager> self(this);
  engine::NetworkServer::RegisterHandler(throwGrenadeRequestMsgType, [self](engine::NetworkMessage& message) {
    if (GrenadeManager* manager = self.Get()) manager->HandleThrowingGrenadeRequest(message);
  });
}

Grenade* GrenadeManager::GetLocalGrenade(std::uint32_t localID) const {
  auto it = localGrenades_.find(localID);
  // Null covers two cases: the number is unknown, or its grenade no longer exists.
  return it == localGrenades_.end() ? nullptr : it->second.Get();
}

Grenade* GrenadeManager::GetGlobalGrenade(std::uint32_t globalID) const {
  auto it = globalGrenades_.find(globalID);
  return it == globalGrenades_.end() ? nullptr : it->second.Get();
}

std::optional<std::uint32_t> GrenadeManager::GetGlobalGrenadeID(const Grenade* grenade) const {
  // The pointer serves as a key and is not followed.
  auto it = inversedGlobalGrenades_.find(grenade);
  if (it == inversedGlobalGrenades_.end()) return std::nullopt;
  return it->second;
}

std::optional<engine::Vector3> GrenadeManager::GetLastExplodedGrenadePosition(IDamageDealer* damageDealer) const {
  if (!damageDealer) return std::nullopt;
  // The position outlives the grenade: it stays until the same thrower's next explosion replaces
  // it.
  auto it = lastExplodedGrenadePosition_.find(InterfaceRef<IDamageDealer>(damageDealer));
  if (it == lastExplodedGrenadePosition_.end()) return std::nullopt;
  return it->second;
}

// ---- throws

std::size_t GrenadeManager::GrenadesInFlight(IDamageDealer* dealer) {
  // A thrower who left never sees his grenades explode: they stop counting.
  std::erase_if(throwsInFlight_, [](const auto& entry) { return entry.second.Get() == nullptr; });
  std::size_t count = 0;
  for (const auto& [id, thrower] : throwsInFlight_)
    if (thrower.Get() == dealer) ++count;
  return count;
}

void GrenadeManager::StoreLocal(std::uint32_t localID, Grenade* grenade) {
  // A reused identifier forgets the grenade it named before.
  if (auto old = localGrenades_.find(localID); old != localGrenades_.end())
    inversedLocalGrenades_.erase(old->second.Get());
  localGrenades_[localID] = engine::Ref<Grenade>(grenade);
  // Removing the older inverse entry protects this one. If number 3 is given to a new grenade
  // while the old one still flies, the old one's explosion finds no local number and leaves the
  // new entry alone.
  inversedLocalGrenades_[grenade] = localID;
}

void GrenadeManager::BindGlobal(std::uint32_t globalID, Grenade* grenade) {
  if (auto old = globalGrenades_.find(globalID); old != globalGrenades_.end())
    inversedGlobalGrenades_.erase(old->second.Get());
  // Here too both directions are written together: explosions arriving by number use the first
  // map, and the server's own explosions use the inverse.
  globalGrenades_[globalID] = engine::Ref<Grenade>(grenade);
  inversedGlobalGrenades_[grenade] = globalID;
}

Grenade* GrenadeManager::ThrowGrenade(IDamageDealer* damageDealer, const GrenadeItem* grenadeItem,
                                      engine::Vector3 throwOrigin, engine::Quaternion throwRotation,
                                      engine::Vector3 throwVelocity, engine::Vector3 throwTorque) {
  // Makes a copy in this process and sends nothing. The thrower's process, the server and the
  // observers all create their grenades through this method.
  if (!grenadeItem) return nullptr;
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(grenadeItem->prefabID);
  if (!prefab) {
    engine::Debug::LogError("GrenadeManager: no grenade template \"" + grenadeItem->prefabID + "\"");
    return nullptr;
  }
  engine::GameObject* go = engine::Object::Instantiate(prefab, throwOrigin, throwRotation);
  // A template may be stored inactive, and its copy would then start inactive too.
  if (!go->activeSelf()) go->SetActive(true);
  Grenade* grenade = go->GetComponent<Grenade>();
  if (!grenade) {
    engine::Debug::LogError("GrenadeManager: the template \"" + grenadeItem->prefabID + "\" carries no grenade");
    // Without the component nothing would time or remove the new object, so it goes at once.
    engine::Object::Destroy(go);
    return nullptr;
  }
  grenade->Setup(damageDealer, grenadeItem, throwVelocity, throwTorque);
  return grenade;
}

void GrenadeManager::RequestThrowGrenade(IDamageDealer* damageDealer, const GrenadeItem* grenadeItem,
                                         engine::Vector3 throwOrigin, engine::Quaternion throwRotation,
                                         engine::Vector3 throwVelocity, engine::Vector3 throwTorque) {
  // Only the process with authority over the thrower may start a throw; elsewhere the request ends
  // here without a message.
  if (!damageDealer || !grenadeItem || !HasAuthorityOver(damageDealer)) return;
  const Throw t{throwOrigin, throwRotation, throwVelocity, throwTorque};
  if (RunsClient()) {
    engine::NetworkConnection* conn = engine::ClientScene::readyConnection();
    // The copy flies before the server has answered, so the thrower sees no network delay.
    Grenade* grenade = ThrowGrenade(damageDealer, grenadeItem, t.origin, t.rotation, t.velocity, t.torque);
    if (!grenade) return;
    // The counter has 8 bits and goes from 255 back to 0. StoreLocal handles the reuse, and the
    // server refuses a number above 255.
    const std::uint8_t localID = nextLocalGrenadeID_++;
    StoreLocal(localID, grenade);
    // The writer is reused for each request, so it must be rewound before a new message starts.
    localWriter_.SeekZero();
    localWriter_.StartMessage(throwGrenadeRequestMsgType);
    // The server reads this back as a packed network id, followed by the item, the local number
    // and the throw, in the order written here.
    localWriter_.Write(damageDealer->networkIdentity());
    localWriter_.WritePackedUInt32(grenadeItem->GetID());
    localWriter_.WritePackedUInt32(localID);
    WriteThrow(localWriter_, t.origin, t.rotation, t.velocity, t.torque);
    localWriter_.FinishMessage();
    if (conn && !localWriter_.Failed()) conn->SendBytes(localWriter_.AsSpan(), 0);
  } else if (engine::NetworkServer::active()) {
    Grenade* grenade = ThrowGrenade(damageDealer, grenadeItem, t.origin, t.rotation, t.velocity, t.torque);
    if (!grenade) return;
    const std::uint8_t localID = nextLocalGrenadeID_++;
    // The copy must be stored before the next call, which looks it up by this number in
    // InternalSyncThrowGrenade. Otherwise a server with authority over the thrower would create a
    // second grenade.
    StoreLocal(localID, grenade);
    InternalHandleThrowingGrenadeRequest(grenadeItem, damageDealer, localID, t);
  }
}

void GrenadeManager::HandleThrowingGrenadeRequest(engine::NetworkMessage& message) {
  engine::NetworkReader& r = *message.reader;
  const std::uint32_t netId = r.ReadPackedUInt32();
  const std::uint32_t itemID = r.ReadPackedUInt32();
  const std::uint32_t localID = r.ReadPackedUInt32();
  Throw t{r.ReadVector3(), r.ReadQuaternion(), r.ReadVector3(), r.ReadVector3()};
  // A reader left failed refuses the message.
  if (r.Failed()) return;
  // All numbers are checked before any is used, since the distance and speed limits further down
  // rely on finite values.
  if (localID > 255 || !Finite(t.origin) || !Finite(t.rotation) || !Finite(t.velocity) || !Finite(t.torque))
    return r.Fail("a grenade throw with numbers out of range");
  engine::NetworkIdentity* thrower = engine::NetworkServer::FindLocalObject(netId);
  // A unit no client controls counts as the host's own.
  const bool uncontrolled = thrower && !thrower->connectionToClient() && !thrower->clientAuthorityOwner();
  // Both conditions are needed: the unit has no controlling client and the message came over the
  // host's local connection. A remote client naming such a unit still has to pass the ownership
  // check.
  const bool hostsOwn = uncontrolled && message.conn && message.conn->isLocal();
  if (!hostsOwn) {
    thrower = engine::NetworkServer::AcceptOwnerMessage(message.conn, netId, "grenade throw");
    if (!thrower) return;
  }
  const GrenadeItem* item = GrenadeItemByID(itemID);
  if (!item) return r.Fail("a grenade throw of item " + std::to_string(itemID) + ", which is not a grenade");
  IDamageDealer* dealer = DealerOf(thrower);
  if (!dealer) return r.Fail("a grenade throw by an object that deals no damage");
  // Thrown just before the death reached the thrower's client: dropped.
  if (auto* receiver = dynamic_cast<IDamageReceiver*>(dealer); receiver && receiver->IsDead()) return;
  // What a client claims is judged; the host's own units throw by the server's code.
  if (!hostsOwn) {
    // The item is compared with what the server itself holds for the thrower, not with anything in
    // the message.
    if (item != dealer->GetCurrentGrenadeItem())
      return r.Fail("a grenade throw of item " + std::to_string(itemID) + ", which the thrower does not carry");
    if (const char* why = ImplausibleThrow(*item, dealer, t)) return r.Fail(std::string("a grenade throw ") + why);
  }
  // The limit is tested before a global number is given out, so a refused throw leaves no entry
  // behind and reaches no other client.
  if (GrenadesInFlight(dealer) >= kMaxGrenadesInFlightPerThrower) {
    engine::NetworkServer::RefuseMessage(message.conn, "a grenade throw past the thrower's grenades in flight", false);
    return;
  }
  InternalHandleThrowingGrenadeRequest(item, dealer, localID, t);
}

void GrenadeManager::InternalHandleThrowingGrenadeRequest(const GrenadeItem* item, IDamageDealer* dealer,
                                                          std::uint32_t localID, const Throw& t) {
  if (!engine::NetworkServer::active() || !item || !dealer) return;
  const std::uint32_t globalID = nextGlobalGrenadeID_++;
  // The entry counts against the thrower's limit from here until SyncExplode removes it.
  throwsInFlight_[globalID] = dealer;
  SyncThrowGrenade(dealer, localID, globalID, item, t);
}

void GrenadeManager::SyncThrowGrenade(IDamageDealer* dealer, std::uint32_t localID, std::uint32_t globalID,
                                      const GrenadeItem* item, const Throw& t) {
  if (!engine::NetworkServer::active()) {
    engine::Debug::LogError("GrenadeManager: a throw call sent without a server");
    return;
  }
  // A headless server has no client to receive the call, so it applies the throw itself. A host
  // must not do so here, because it would handle the same throw again when its own call arrives.
  if (HeadlessServer()) InternalSyncThrowGrenade(dealer, localID, globalID, item, t);
  engine::NetworkWriter& w = CallArguments();
  // The handler registered under kRpcThrow reads these values in the same order.
  w.Write(dealer->networkIdentity());
  w.WritePackedUInt32(localID);
  w.WritePackedUInt32(globalID);
  w.WritePackedUInt32(item->GetID());
  WriteThrow(w, t.origin, t.rotation, t.velocity, t.torque);
  SendRpc(kRpcThrow);
}

void GrenadeManager::InternalSyncThrowGrenade(IDamageDealer* dealer, std::uint32_t localID, std::uint32_t globalID,
                                              const GrenadeItem* item, const Throw& t) {
  if (!dealer || !dealer->networkIdentity() || !item) return;
  // Local numbers are counted separately in each process, so two throwers can both have a number
  // 7. The number is therefore looked up only where this process has authority over the thrower.
  if (HasAuthorityOver(dealer)) {
    auto it = localGrenades_.find(localID);
    if (it != localGrenades_.end() && it->second.Get()) {
      BindGlobal(globalID, it->second.Get());
      return;
    }
  }
  // Observers get their copy here, and so does the thrower's process if its own copy is already
  // gone.
  if (Grenade* grenade = ThrowGrenade(dealer, item, t.origin, t.rotation, t.velocity, t.torque))
    BindGlobal(globalID, grenade);
}

// ---- explosions

void GrenadeManager::Explode(Grenade* grenade, engine::Vector3 position) {
  // The entry in the inverse map is removed when a grenade explodes, so a second call for the same
  // grenade ends here.
  if (!engine::NetworkServer::active() || !grenade || !GetGlobalGrenadeID(grenade)) return;
  SyncExplode(grenade->damageDealer(), grenade, position);
}

void GrenadeManager::SyncExplode(IDamageDealer* dealer, Grenade* grenade, engine::Vector3 position) {
  if (!dealer || !dealer->networkIdentity() || !grenade) return;
  // The number must be read before the explosion is applied, because InternalDoSyncExplode removes
  // it from both maps and the call to the clients still needs it.
  const std::optional<std::uint32_t> globalID = GetGlobalGrenadeID(grenade);
  engine::NetworkIdentity* identity = dealer->networkIdentity();
  // The server's copy goes first, on a headless server directly and on a host by its number. That
  // is why the handler of the explosion call does nothing where a server is active.
  if (HeadlessServer()) InternalDoSyncExplode(dealer, grenade, position);
  else if (globalID) InternalSyncExplode(identity, *globalID, position);
  if (!globalID) return;
  // This frees the thrower's place under the limit on grenades in flight.
  throwsInFlight_.erase(*globalID);
  engine::NetworkWriter& w = CallArguments();
  w.Write(identity);
  w.WritePackedUInt32(*globalID);
  w.Write(position);
  SendRpc(kRpcExplode);
}

void GrenadeManager::InternalSyncExplode(engine::NetworkIdentity* dealerIdentity, std::uint32_t globalID,
                                         engine::Vector3 position) {
  Grenade* grenade = GetGlobalGrenade(globalID);
  // An unknown number is ignored, which covers a repeated call and a client that never made this
  // copy.
  if (!grenade) return;
  InternalDoSyncExplode(DealerOf(dealerIdentity), grenade, position);
}

void GrenadeManager::InternalDoSyncExplode(IDamageDealer* dealer, Grenade* grenade, engine::Vector3 position) {
  if (!dealer || !grenade) return;
  if (auto it = inversedGlobalGrenades_.find(grenade); it != inversedGlobalGrenades_.end()) {
    // The number is read through the iterator, so the forward entry has to go before the inverse
    // entry that holds it.
    globalGrenades_.erase(it->second);
    inversedGlobalGrenades_.erase(it);
  }
  if (grenade->damageDealer() == dealer) {
    if (auto it = inversedLocalGrenades_.find(grenade); it != inversedLocalGrenades_.end()) {
      localGrenades_.erase(it->second);
      inversedLocalGrenades_.erase(it);
    }
  }
  // Throwers that are gone throw no more: their entries go once many have gathered.
  if (lastExplodedGrenadePosition_.size() >= 256)
    std::erase_if(lastExplodedGrenadePosition_, [](const auto& entry) { return entry.first.Get() == nullptr; });
  lastExplodedGrenadePosition_[InterfaceRef<IDamageDealer>(dealer)] = position;
  // This comes last because it destroys the object; by then no map leads to the grenade any more.
  grenade->ExplodeAndDestroy(position);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::GrenadeManager)
