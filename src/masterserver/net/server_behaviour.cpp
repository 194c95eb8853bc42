/*
 * Hosts server modules on one socket: it keeps track of the peers, limits who may connect and how
 * much they may send, and passes each message to the handler for its op code. Awake must come
 * first, as it makes the socket; StartServer then applies the limits, listens and brings up the
 * modules. A new connection passes the checks in HandlePeerConnected, on a ServerSocketLidgren
 * also the earlier ones in RefusalBeforeAdmission, and then waits until it is admitted, displaced
 * or out of time in Update. The tables hold plain peer pointers, so HandlePeerDisconnected has to
 * clear them.
 */
#include "masterserver/net/server_behaviour.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <openssl/crypto.h>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "masterserver/net/address_network.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/server_socket_lidgren.h"
#include "masterserver/net/server_socket_ws.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;

namespace {

// Takes as long for every key of the same length, so a guess learns nothing from the time
// the answer takes but the key's length.
bool IsSameKey(std::string_view expected, std::string_view given) {
  // The sizes are compared first because CRYPTO_memcmp reads given.size() bytes from both sides.
  return expected.size() == given.size() && CRYPTO_memcmp(expected.data(), given.data(), given.size()) == 0;
}

}  // namespace

// Reads bytes 0 to 15, so a GUID must have at least 16. memcpy avoids any alignment demand on the
// array. One half is multiplied before the XOR because a plain XOR would give 0 for every GUID
// with two equal halves.
std::size_t ServerBehaviour::GuidHash::operator()(const PeerGuidBytes& guid) const noexcept {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, guid.data(), 8);
  std::memcpy(&high, guid.data() + 8, 8);
  return static_cast<std::size_t>(low ^ (high * 0x9E3779B97F4A7C15ULL));
}

ServerBehaviour::~ServerBehaviour() = default;

void ServerBehaviour::Awake() {
  logger_ = &Networking::LogManager::GetLogger("ServerBehaviour");
  socket_ = CreateServerSocket();
  if (socket_) {
    connectedToken_ = socket_->Connected().Subscribe([this](IPeer& peer) { HandlePeerConnected(peer); });
    disconnectedToken_ = socket_->Disconnected().Subscribe([this](IPeer& peer) { HandlePeerDisconnected(peer); });
  }
  // The built-in handlers sit in the same table as those of the modules, so a later SetHandler
  // with one of these op codes replaces them.
  SetHandler(HrxOpCodes::AesKeyRequest, [this](const IncommingMessagePtr& m) { HandleAesKeyRequest(m); });
  SetHandler(HrxOpCodes::RequestPermissionLevel,
             [this](const IncommingMessagePtr& m) { HandlePermissionLevelRequest(m); });
  SetHandler(HrxOpCodes::PeerGuidRequest, [this](const IncommingMessagePtr& m) { HandleGetPeerGuidRequest(m); });
}

void ServerBehaviour::OnDestroy() {
  // Peers may outlive the host (the socket's owner decides), so nothing of ours stays
  // subscribed to them or to the socket.
  for (auto& [peer, record] : peerRecords_) peer->MessageReceived().Unsubscribe(record.messageToken);
  // Cleared only after the loop above, which needs the message tokens kept in the records.
  peerRecords_.clear();
  connectedPeers_.clear();
  peersByGuidLookup_.clear();
  connectionsByAddress_.clear();
  admittingByAddress_.clear();
  admissionDeadlines_.clear();
  unadmittedByAddress_.clear();
  unadmittedEntries_ = 0;
  engaged_.clear();
  if (socket_) {
    // The filter captures this host, so it has to go before the host does.
    if (auto* enet = dynamic_cast<Networking::ServerSocketLidgren*>(socket_.get())) enet->SetAdmissionFilter({});
    socket_->Connected().Unsubscribe(connectedToken_);
    socket_->Disconnected().Unsubscribe(disconnectedToken_);
    // Stopped after unsubscribing, so disconnects raised by the stop no longer reach
    // HandlePeerDisconnected on a host that is being torn down.
    if (isRunning_) socket_->Stop();
  }
  isRunning_ = false;
}

std::shared_ptr<Networking::IServerSocket> ServerBehaviour::CreateServerSocket() { return Hrx::Create().ServerSocket(); }

int ServerBehaviour::ListeningPort() const { return socket_ && isRunning_ ? socket_->ListeningPort() : 0; }

IPeer* ServerBehaviour::GetPeerByGuid(const PeerGuidBytes& guid) const {
  const auto found = peersByGuidLookup_.find(guid);
  return found == peersByGuidLookup_.end() ? nullptr : found->second;
}

// ---- modules

void ServerBehaviour::AddModule(ServerModuleBehaviour& module) {
  // Modules are told apart by their exact type, so there can be one of each concrete type, while a
  // base and a class derived from it may both be added.
  const engine::TypeInfo* type = &module.GetType();
  for (const auto& entry : modules_) {
    if (entry.first == type) throw std::logic_error("A module already exists in the server: " + type->name);
  }
  modules_.emplace_back(type, engine::Ref<ServerModuleBehaviour>(&module));
}

void ServerBehaviour::AddModuleAndInitialize(ServerModuleBehaviour& module) {
  AddModule(module);
  InitializeModules();
}

bool ServerBehaviour::ContainsModule(const ServerModuleBehaviour& module) const {
  const engine::TypeInfo* type = &module.GetType();
  return std::any_of(modules_.begin(), modules_.end(), [type](const auto& entry) { return entry.first == type; });
}

// IsA lets a derived module stand in for the base type another module asks for. Only modules whose
// Initialize has returned count.
bool ServerBehaviour::IsSatisfied(const engine::TypeInfo& dependency) const {
  return std::any_of(initializedModules_.begin(), initializedModules_.end(),
                     [&](const engine::TypeInfo* type) { return type->IsA(dependency); });
}

bool ServerBehaviour::InitializeModules() {
  // Repeated passes: a module comes up once what it requires is up, and once its optional
  // dependencies are up too, unless nothing else can progress; a module whose required
  // dependency never comes up stays down (so does every module in a cycle).
  bool checkOptional = true;
  // With A requiring B and the list [A, B], the first pass skips A and brings up B, the second
  // brings up A. The third changes nothing and drops the optional check, and the fourth changes
  // nothing either, which ends the loop.
  for (;;) {
    bool changed = false;
    // Walks by index and reads the size each time, so the loop stays valid if a module's
    // Initialize adds another module and the vector grows.
    for (std::size_t i = 0; i < modules_.size(); ++i) {
      const engine::TypeInfo* type = modules_[i].first;
      ServerModuleBehaviour* module = modules_[i].second.Get();
      if (!module || initializedModules_.contains(type)) continue;
      const auto& required = module->Dependencies();
      if (!std::all_of(required.begin(), required.end(), [&](const auto* d) { return IsSatisfied(*d); })) continue;
      if (checkOptional) {
        const auto& optional = module->OptionalDependencies();
        if (!std::all_of(optional.begin(), optional.end(), [&](const auto* d) { return IsSatisfied(*d); }))
          continue;
      }
      module->SetServer(this);
      module->Initialize(*this);
      // Marked only after Initialize returns: if it throws, the module still counts as
      // uninitialized and a later call tries it again.
      initializedModules_.insert(type);
      // One module that came up without its optional dependencies may be what others wait for, so
      // the stricter check applies again at once, even for the rest of this pass.
      checkOptional = true;
      changed = true;
    }
    if (changed) continue;
    if (!checkOptional) break;
    checkOptional = false;
  }
  return GetUninitializedModules().empty();
}

// An exact match wins over a derived one, wherever it stands in the list; among derived types the
// one added first is returned. The module found may not be initialized yet.
ServerModuleBehaviour* ServerBehaviour::GetModule(const engine::TypeInfo& type) const {
  for (const auto& [moduleType, module] : modules_) {
    if (moduleType == &type) return module.Get();
  }
  for (const auto& [moduleType, module] : modules_) {
    if (moduleType->IsA(type)) return module.Get();
  }
  return nullptr;
}

std::vector<ServerModuleBehaviour*> ServerBehaviour::GetInitializedModules() const {
  std::vector<ServerModuleBehaviour*> list;
  for (const auto& [type, module] : modules_) {
    if (initializedModules_.contains(type) && module) list.push_back(module.Get());
  }
  return list;
}

std::vector<ServerModuleBehaviour*> ServerBehaviour::GetUninitializedModules() const {
  std::vector<ServerModuleBehaviour*> list;
  for (const auto& [type, module] : modules_) {
    if (!initializedModules_.contains(type) && module) list.push_back(module.Get());
  }
  return list;
}

// Replaces the contents of out with the modules below this object, or with those of every loaded
// scene followed by the persistent scene. The order found is the order in which StartServer adds
// them, and so the order InitializeModules tries them in.
void ServerBehaviour::CollectModules(std::vector<ServerModuleBehaviour*>& out) const {
  out.clear();
  if (LookInChildrenOnly) {
    gameObject()->GetComponentsInChildren(out);
    return;
  }
  engine::World& world = engine::World::Current();
  std::vector<engine::GameObject*> roots;
  std::vector<ServerModuleBehaviour*> found;
  auto collect = [&](engine::Scene scene) {
    scene.GetRootGameObjects(roots);
    for (engine::GameObject* root : roots) {
      root->GetComponentsInChildren(found);
      out.insert(out.end(), found.begin(), found.end());
    }
  };
  for (int i = 0; i < world.sceneCount(); ++i) {
    if (world.GetSceneAt(i).isLoaded()) collect(world.GetSceneAt(i));
  }
  collect(world.persistentScene());
}

// ---- handlers and peers

void ServerBehaviour::SetHandler(std::shared_ptr<Networking::IPacketHandler> handler) {
  // A null handler is ignored and does not remove the one registered before.
  if (!handler) return;
  const std::int16_t opCode = handler->OpCode();
  handlers_[opCode] = std::move(handler);
}

void ServerBehaviour::SetHandler(std::int16_t opCode, Networking::IncommingMessageHandler handler) {
  SetHandler(std::make_shared<Networking::PacketHandler>(opCode, std::move(handler)));
}

IPeer* ServerBehaviour::GetPeer(std::int32_t peerId) const {
  const auto found = connectedPeers_.find(peerId);
  return found == connectedPeers_.end() ? nullptr : found->second;
}

// Must run before Listen, so that the first connection already meets the limits. The socket's
// bound covers the whole frame and is therefore larger than the body limit that IsWithinSizeLimit
// checks later.
void ServerBehaviour::ApplySocketLimits() {
  const std::size_t message = Limits.messageBytes + FrameOverheadBytes;
  if (auto* enet = dynamic_cast<Networking::ServerSocketLidgren*>(socket_.get())) {
    enet->SetMaxMessageSize(message);
    enet->SetMaxUnsentBytesPerPeer(Limits.unsentBytesPerPeer);
    enet->SetMaxUnsentBytesTotal(Limits.unsentBytes);
    enet->SetDisconnectGracePeriod(static_cast<float>(Limits.disconnectGraceSeconds));
    // Handshakes one address may hold at once, past which the library ignores its connects
    // before they take a slot: a quarter of the slots, or a few times what the address may
    // open at once where that is more. A storm within reason still hears its refusals rather
    // than resending unanswered, and one address leaves most of the slots to the others.
    const double quarter = enet->maxConnections() / 4.0;
    const double bound = std::max(HalfOpenPerNewConnection * NewConnectionsPerAddressBurst(), quarter);
    // A bound below 1, as with 3 slots and no burst (0.75), would round down to 0, so the socket's
    // setting is left alone. The upper cap keeps the conversion to int in range.
    if (bound >= 1) enet->SetMaxHalfOpenPerAddress(static_cast<int>(std::min(bound, 1.0e6)));
    // Refused before the admission, so the client never counts itself connected.
    if (Limits.connectionsPerAddress > 0 || Limits.newConnectionsPerAddressBurst > 0) {
      enet->SetAdmissionFilter([this](const std::string& address) { return RefusalBeforeAdmission(address); });
      // Tells HandlePeerConnected that the allowance was already taken in the filter, so one
      // connection is not charged twice.
      filtersBeforeAdmission_ = true;
    }
  } else if (auto* ws = dynamic_cast<Networking::ServerSocketWs*>(socket_.get())) {
    ws->SetMaxMessageSize(message);
    ws->SetMaxUnsentBytesPerPeer(Limits.unsentBytesPerPeer);
    limitsNewConnectionsAtConnect_ = true;
  }
}

void ServerBehaviour::StartServer(int port) {
  if (isRunning_ || !socket_) return;
  ApplySocketLimits();
  socket_->Listen(port);
  // A port of 0 after Listen is how a failure shows; isRunning_ then stays false and StartServer
  // may be called again.
  if (socket_->ListeningPort() == 0) {
    Logger().Error("Could not listen on port " + std::to_string(port));
    return;
  }
  isRunning_ = true;
  // Listeners hear of the start before the modules found below are added and initialized.
  started_.Invoke();
  if (!LookForModules) return;
  std::vector<ServerModuleBehaviour*> found;
  CollectModules(found);
  for (ServerModuleBehaviour* module : found) AddModule(*module);
  InitializeModules();
}

void ServerBehaviour::StopServer() {
  isRunning_ = false;
  // Connections let through but not yet announced are forgotten here, so they do not count against
  // their addresses after a restart.
  admittingByAddress_.clear();
  if (socket_) socket_->Stop();
}

// Decides on a connection before it has a peer: a returned text is the refusal, nothing means go
// on. The cheap count comes before the allowance, so an address that is at its limit spends no
// allowance on the refusal.
std::optional<std::string> ServerBehaviour::RefusalBeforeAdmission(const std::string& address) {
  if (address.empty()) return std::nullopt;
  const auto admitting = admittingByAddress_.find(address);
  std::size_t count = admitting == admittingByAddress_.end() ? 0 : admitting->second;
  if (const auto found = connectionsByAddress_.find(address); found != connectionsByAddress_.end()) {
    std::erase_if(found->second, [](IPeer* other) { return !other->IsConnected(); });
    // Connections let through but not yet announced count as well. With a limit of 3, two open and
    // one on its way make 3, and the next is refused.
    count += found->second.size();
  }
  if (Limits.connectionsPerAddress > 0 && count >= static_cast<std::size_t>(Limits.connectionsPerAddress)) {
    Logger().Warn("Refused a connection from " + address + ": " + std::to_string(count) + " are open");
    return std::string(TooManyConnectionsReason);
  }
  if (!TakeNewConnectionAllowance(address)) return std::string(TooManyNewConnectionsReason);
  if (Limits.unadmittedConnections > 0 && !SweepUnadmitted()) {
    Logger().Warn("Refused a connection from " + address + ": every connection waiting to sign in is at it");
    return std::string(DisplacedReason);
  }
  // Held until HandlePeerConnected sees a peer from this address and takes it back, so a burst of
  // simultaneous handshakes cannot pass the limit together.
  ++admittingByAddress_[address];
  return std::nullopt;
}

// Without a burst of its own, the limit is twice the connections an address may hold, so 10 allow
// 20. With both settings at 0 the result is 0, which turns the allowance off.
double ServerBehaviour::NewConnectionsPerAddressBurst() const {
  return Limits.newConnectionsPerAddressBurst > 0 ? Limits.newConnectionsPerAddressBurst
                                                  : 2.0 * Limits.connectionsPerAddress;
}

// Keeps a refilling allowance for the address and one for its network, and takes one from each per
// new connection. With connectionsPerAddress at 10 and the other settings at 0, an address may
// open 20 at once and then 2 a second, its network 400 and then 40 a second.
bool ServerBehaviour::TakeNewConnectionAllowance(const std::string& address) {
  const double addressBurst = NewConnectionsPerAddressBurst();
  if (address.empty() || addressBurst <= 0) return true;
  const double addressRate = Limits.newConnectionsPerAddressPerSecond > 0 ? Limits.newConnectionsPerAddressPerSecond
                                                                          : Limits.connectionsPerAddress / 5.0;
  const double networkBurst =
      Limits.newConnectionsPerNetworkBurst > 0 ? Limits.newConnectionsPerNetworkBurst : 20 * addressBurst;
  const double networkRate =
      Limits.newConnectionsPerNetworkPerSecond > 0 ? Limits.newConnectionsPerNetworkPerSecond : 20 * addressRate;
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  if (allowances_.size() > allowancesPruneAt_) {
    // Those full again are as good as new.
    std::erase_if(allowances_, [now](const auto& entry) { return entry.second.fullAt <= now; });
    // The next pruning waits until the table has doubled: 3000 entries left mean the next one
    // comes past 6000. This keeps the full scan rare when many addresses are active.
    allowancesPruneAt_ = std::max<std::size_t>(1024, 2 * allowances_.size());
  }
  // Brings an entry up to date only when it is used: 5 left, 3 seconds later at 2 a second, become
  // 11, capped at the burst. A new entry starts full.
  const auto refilled = [this, now](const std::string& key, double burst, double rate) -> Allowance& {
    auto [it, fresh] = allowances_.try_emplace(key);
    Allowance& a = it->second;
    a.tokens = fresh ? burst : std::min(burst, a.tokens + (now - a.at) * rate);
    a.at = now;
    a.burst = burst;
    a.rate = rate;
    return a;
  };
  // The prefixes keep the two kinds of key apart. The first reference is still used after the
  // second insertion, so allowances_ must be a map whose elements do not move when it grows.
  Allowance& own = refilled("a" + address, addressBurst, addressRate);
  Allowance& network = refilled("n" + NetworkOfAddress(address), networkBurst, networkRate);
  // Both are checked before either is charged, so a refused address does not use up its network's
  // allowance. Refusals leave fullAt alone, which stays right because nothing was taken.
  if (own.tokens < 1 || network.tokens < 1) {
    // Told once each time an address starts to be refused, not at every attempt of a storm.
    Allowance& spent = own.tokens < 1 ? own : network;
    if (!spent.refusing)
      Logger().Warn("Refusing new connections from " + address + (own.tokens < 1 ? "" : "'s network") +
                    ": too many new connections");
    spent.refusing = true;
    return false;
  }
  for (Allowance* a : {&own, &network}) {
    a->tokens -= 1;
    a->refusing = false;
    // With a burst of 20, a rate of 2 and 19 left, the entry is full again in half a second; from
    // then on pruning may drop it without changing any answer.
    a->fullAt = now + (a->burst - a->tokens) / a->rate;
  }
  return true;
}

void ServerBehaviour::HandlePeerConnected(IPeer& peer) {
  ConnectedPeer record;
  record.address = peer.RemoteAddress();
  if (const auto admitting = admittingByAddress_.find(record.address); admitting != admittingByAddress_.end()) {
    // Taken back before any of the refusals below, so that every way out of this method releases
    // the place.
    if (--admitting->second == 0) admittingByAddress_.erase(admitting);
  }
  const bool countsPerAddress = !record.address.empty() && Limits.connectionsPerAddress > 0;
  if (countsPerAddress) {
    const auto found = connectionsByAddress_.find(record.address);
    const auto limit = static_cast<std::size_t>(Limits.connectionsPerAddress);
    if (found != connectionsByAddress_.end() && found->second.size() >= limit) {
      // Those being disconnected are on their way out, however long their clients take to
      // acknowledge it; their own disconnect is not waited for.
      std::erase_if(found->second, [](IPeer* other) { return !other->IsConnected(); });
    }
    if (found != connectionsByAddress_.end() && found->second.size() >= limit) {
      const std::vector<IPeer*>& open = found->second;
      // Never announced: the modules see nothing of it, its disconnect included.
      Logger().Warn("Refused a connection from " + record.address + ": " + std::to_string(open.size()) + " are open");
      peer.Disconnect(TooManyConnectionsReason);
      // Returns before a record exists, which is how HandlePeerDisconnected knows to stay silent
      // about this peer.
      return;
    }
  }
  if (limitsNewConnectionsAtConnect_ && !filtersBeforeAdmission_ && !TakeNewConnectionAllowance(record.address)) {
    peer.Disconnect(TooManyNewConnectionsReason);
    return;
  }
  if (!peer.IsAdmitted() && Limits.unadmittedConnections > 0) {
    // The last of the checks, since it may disconnect another client: nobody is displaced for a
    // connection that would be refused anyway.
    if (!MakeRoomForUnadmitted()) {
      Logger().Warn("Refused a connection from " + record.address + ": every connection waiting to sign in is at it");
      peer.Disconnect(DisplacedReason);
      return;
    }
    unadmittedByAddress_[record.address].push_back(peer.Id());
    ++unadmittedEntries_;
  }
  if (countsPerAddress) connectionsByAddress_[record.address].push_back(&peer);
  if (!peer.IsAdmitted() && Limits.anonymousTimeoutSeconds > 0) {
    const double deadline = engine::Time::realtimeSinceStartupAsDouble() + Limits.anonymousTimeoutSeconds;
    // New deadlines go to the back and Update looks only at the front, so the queue relies on the
    // timeout staying the same while connections wait.
    admissionDeadlines_.emplace_back(deadline, peer.Id());
    engine::World::Current().RequestWakeAt(deadline);
  }
  record.peer = &peer;
  record.messageToken = peer.MessageReceived().Subscribe([this](const IncommingMessagePtr& m) {
    // Its first message starts a connection's key exchange or sign-in.
    if (const std::shared_ptr<IPeer> from = m->Peer(); from && !from->IsAdmitted()) engaged_.insert(from->Id());
    OnMessageReceived(m);
  });
  connectedPeers_[peer.Id()] = &peer;
  AttachPeerSecurity(peer);
  // Asked after AttachPeerSecurity, so a derived host can answer from what it attached there.
  // Without a GUID the peer is simply missing from the lookup.
  record.guid = PeerGuid(peer);
  if (record.guid) peersByGuidLookup_[*record.guid] = &peer;
  // All tables are filled before the announcement, so listeners can look the peer up, and a
  // disconnect they cause finds a record to remove.
  peerRecords_[&peer] = record;
  peerConnected_.Invoke(peer);
  OnPeerConnected(peer);
}

// Works from an id and not a pointer, because the waiting lists can still name peers that are
// gone; for those the answer is false.
bool ServerBehaviour::IsWaiting(std::int32_t peerId) const {
  IPeer* peer = GetPeer(peerId);
  return peer && peer->IsConnected() && !peer->IsAdmitted();
}

// Tells whether a waiting connection has room or could displace another, without disconnecting
// anyone. Callers check first that unadmittedConnections is above 0.
bool ServerBehaviour::SweepUnadmitted() {
  const auto limit = static_cast<std::size_t>(Limits.unadmittedConnections);
  if (unadmittedEntries_ < limit) return true;
  // The admitted and the gone leave the lists first, at most ten times a second: under a
  // storm the lists stay full, and a displaced entry that is no longer waiting is dropped
  // when it is met.
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  if (now - lastUnadmittedSweep_ < 0.1) return unadmittedEntries_ < limit || ChooseDisplaced().list != nullptr;
  lastUnadmittedSweep_ = now;
  // Counted afresh from the lists that remain, since entries leave in the loop without being
  // subtracted.
  unadmittedEntries_ = 0;
  for (auto it = unadmittedByAddress_.begin(); it != unadmittedByAddress_.end();) {
    std::erase_if(it->second, [this](std::int32_t id) {
      if (IsWaiting(id)) return false;
      engaged_.erase(id);
      return true;
    });
    if (it->second.empty()) {
      it = unadmittedByAddress_.erase(it);
    } else {
      unadmittedEntries_ += it->second.size();
      ++it;
    }
  }
  if (unadmittedEntries_ < limit) return true;
  return ChooseDisplaced().list != nullptr;
}

ServerBehaviour::Displaced ServerBehaviour::ChooseDisplaced() {
  // The oldest idle connection of the address that holds the most, so that whoever opens
  // connections fastest displaces its own. When every one is at its key exchange or
  // sign-in, the oldest of the address holding the most, if it holds more than one: a lone
  // connection signing in is never displaced. Ties go to the address met first.
  const auto idle = [this](std::int32_t id) { return !engaged_.contains(id); };
  Displaced chosen;
  std::size_t most = 0;
  for (auto& [address, ids] : unadmittedByAddress_) {
    if (ids.size() <= most) continue;
    const auto first = std::find_if(ids.begin(), ids.end(), idle);
    // An address without an idle connection does not raise the bar. If A holds 5, all engaged, B
    // holds 3 with one idle, and C holds 1 idle, then B's oldest idle connection is chosen.
    if (first == ids.end()) continue;
    chosen = {&ids, first, true};
    most = ids.size();
  }
  if (chosen.list) return chosen;
  most = 1;
  for (auto& [address, ids] : unadmittedByAddress_) {
    if (ids.size() <= most) continue;
    // New ids are added at the end of each list, so the first is the oldest.
    chosen = {&ids, ids.begin(), false};
    most = ids.size();
  }
  return chosen;
}

// Frees one place for the caller, who then adds its own entry. Each turn of the loop that does not
// find a waiting peer removes a stale entry, so the loop ends. The iterator from ChooseDisplaced
// is valid only until its list changes, hence a new choice each turn.
bool ServerBehaviour::MakeRoomForUnadmitted() {
  if (!SweepUnadmitted()) return false;
  const auto limit = static_cast<std::size_t>(Limits.unadmittedConnections);
  Displaced displaced;
  for (;;) {
    if (unadmittedEntries_ < limit) return true;
    displaced = ChooseDisplaced();
    if (!displaced.list) return false;
    if (IsWaiting(*displaced.which)) break;
    // Admitted or gone since the last sweep: its place is free already.
    engaged_.erase(*displaced.which);
    displaced.list->erase(displaced.which);
    --unadmittedEntries_;
  }
  // Cannot be null here, as IsWaiting has just found this peer.
  IPeer* oldest = GetPeer(*displaced.which);
  const std::size_t held = displaced.list->size();
  displaced.list->erase(displaced.which);
  // The entry leaves the lists before Disconnect, so they are already consistent if the disconnect
  // is reported from within that call. The log adds 1 to count the displaced connection too.
  --unadmittedEntries_;
  Logger().Warn(std::string("Disconnected the oldest ") + (displaced.idle ? "idle " : "") +
                "connection waiting to sign in from " + oldest->RemoteAddress() + ", which holds " +
                std::to_string(held) + ": " + std::to_string(unadmittedEntries_ + 1) + " are waiting");
  oldest->Disconnect(DisplacedReason);
  return true;
}

// Takes the peer out of the tables before telling anyone, so listeners no longer find it through
// GetPeer. Its id may remain in the waiting lists and the deadline queue, where the sweep,
// MakeRoomForUnadmitted and Update drop it when they meet it.
void ServerBehaviour::HandlePeerDisconnected(IPeer& peer) {
  const auto found = peerRecords_.find(&peer);
  if (found == peerRecords_.end()) return;  // refused at its connection
  peer.MessageReceived().Unsubscribe(found->second.messageToken);
  if (found->second.guid) peersByGuidLookup_.erase(*found->second.guid);
  if (const auto address = connectionsByAddress_.find(found->second.address); address != connectionsByAddress_.end()) {
    std::erase(address->second, &peer);
    if (address->second.empty()) connectionsByAddress_.erase(address);
  }
  peerRecords_.erase(found);
  connectedPeers_.erase(peer.Id());
  engaged_.erase(peer.Id());
  peerDisconnected_.Invoke(peer);
  OnPeerDisconnected(peer);
}

void ServerBehaviour::RespondInternalError(const IncommingMessagePtr& message, ResponseStatus status) {
  // Sending the answer may itself throw; this is called while a handler's failure is being dealt
  // with, so the second error is logged and goes no further.
  try {
    message->Respond(std::string_view(InternalServerErrorMessage), status);
  } catch (const std::exception& error) {
    Logger().Error(error.what());
  } catch (...) {
    Logger().Error("Unknown error while answering a message");
  }
}

// Disconnects those still not admitted at their deadline. With a timeout of 10 seconds and
// connections made at 1 and 4, a call at 12 handles the first and asks to be woken at 14 for the
// second.
void ServerBehaviour::Update() {
  if (admissionDeadlines_.empty()) return;
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  while (!admissionDeadlines_.empty() && admissionDeadlines_.front().first <= now) {
    const std::int32_t peerId = admissionDeadlines_.front().second;
    admissionDeadlines_.pop_front();
    IPeer* peer = GetPeer(peerId);
    // Peers that left or were admitted keep their queue entry until its time comes, and are
    // skipped here.
    if (!peer || peer->IsAdmitted()) continue;
    Logger().Info("Disconnected peer " + std::to_string(peerId) + " from " + peer->RemoteAddress() +
                  ": not admitted in time");
    peer->Disconnect(AdmissionTimeoutReason);
  }
  if (!admissionDeadlines_.empty()) engine::World::Current().RequestWakeAt(admissionDeadlines_.front().first);
}

bool ServerBehaviour::IsWithinSizeLimit(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return false;
  // The limit depends on the peer's state when the message arrives, so admission changes it from
  // the next message on. A limit of 0 means none.
  const std::size_t limit = peer->IsAdmitted() ? Limits.messageBytes : Limits.messageBytesBeforeAdmission;
  const std::size_t size = message->AsBytes().size();
  if (limit == 0 || size <= limit) return true;
  Logger().Warn("Disconnected peer " + std::to_string(peer->Id()) + " from " + peer->RemoteAddress() + ": a message of " +
                std::to_string(size) + " bytes (OpCode " + std::to_string(message->OpCode()) + ")");
  peer->Disconnect(MessageTooLargeReason);
  return false;
}

void ServerBehaviour::OnMessageReceived(const IncommingMessagePtr& message) {
  // Comes before the handler lookup, so an oversized message reaches no handler, and its sender
  // gets a disconnect instead of an answer.
  if (!IsWithinSizeLimit(message)) return;
  const auto found = handlers_.find(message->OpCode());
  if (found == handlers_.end()) {
    Logger().Error("Handler for OpCode " + std::to_string(message->OpCode()) + " does not exist");
    if (message->IsExpectingResponse()) RespondInternalError(message, ResponseStatus::NotHandled);
    return;
  }
  // Keeps the handler alive should it replace itself.
  const std::shared_ptr<Networking::IPacketHandler> handler = found->second;
  try {
    handler->Handle(message);
  } catch (...) {
    if (RethrowExceptionsInEditor && Hrx::Runtime().IsEditor) throw;
    Logger().Error("Error while handling a message from Client. OpCode: " + std::to_string(message->OpCode()));
    try {
      // Throws the current exception once more to get at its text; the outer catch takes
      // everything, so that the editor setting is checked in one place.
      throw;
    } catch (const std::exception& error) {
      Logger().Error(error.what());
    } catch (...) {
      Logger().Error("Unknown error");
    }
    if (message->IsExpectingResponse()) RespondInternalError(message, ResponseStatus::Error);
  }
}

// ---- built-in requests

std::optional<std::int32_t> ServerBehaviour::PeerPermissionLevel(const IPeer&) const { return std::nullopt; }
// The base host stores no levels and PeerPermissionLevel returns none, so permission requests are
// answered with an error unless a derived host provides both.
void ServerBehaviour::SetPeerPermissionLevel(IPeer&, std::int32_t) {}
std::optional<PeerGuidBytes> ServerBehaviour::PeerGuid(const IPeer&) const { return std::nullopt; }

void ServerBehaviour::HandleAesKeyRequest(const IncommingMessagePtr& message) {
  // This host has no key exchange; a derived host that attaches security records has one.
  message->Respond(std::string_view(InternalServerErrorMessage), ResponseStatus::NotHandled);
}

// Raises a peer's level when its key matches an entry, and admits it. With level 0 and entries for
// keys of levels 1 and 5, the second key gives 5 and Success, while an unknown key leaves 0 and
// gives Unauthorized.
void ServerBehaviour::HandlePermissionLevelRequest(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  const std::optional<std::int32_t> current = peer ? PeerPermissionLevel(*peer) : std::nullopt;
  // Also covers a message whose peer is gone, so peer can be dereferenced below.
  if (!current) {
    message->Respond(std::string_view(InternalServerErrorMessage), ResponseStatus::Error);
    return;
  }
  const std::string key = message->AsString();
  std::int32_t level = *current;
  bool matched = false;
  // Every entry is compared, the last match wins.
  for (const PermissionEntry& entry : Permissions) {
    if (IsSameKey(entry.Key, key)) {
      level = entry.PermissionLevel;
      matched = true;
    }
  }
  SetPeerPermissionLevel(*peer, level);
  if (matched) peer->MarkAdmitted();
  // An empty key that matches no entry is a question about the current level: it gets Success but
  // does not admit the peer.
  if (matched || key.empty()) {
    message->Respond(level, ResponseStatus::Success);
  } else {
    message->Respond("IPK", ResponseStatus::Unauthorized);
  }
}

void ServerBehaviour::HandleGetPeerGuidRequest(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  const std::optional<PeerGuidBytes> guid = peer ? PeerGuid(*peer) : std::nullopt;
  if (!guid) {
    message->Respond(std::string_view(InternalServerErrorMessage), ResponseStatus::Error);
    return;
  }
  // The answer is the GUID's raw bytes, without a length in front.
  message->Respond(std::vector<std::uint8_t>(guid->begin(), guid->end()), ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::ServerBehaviour)
