#pragma once
// The server host: a component that owns a listening socket, keeps the connected peers,
// routes every received message to the handler registered for its operation code, answers
// the built-in requests and hosts the server modules, which it initializes in dependency
// order.
//
// Built-in requests: 32001 (key exchange, answered by HandleAesKeyRequest: the base has no
// key exchange of its own and refuses it), 32002 (permission level for a key from
// `Permissions`) and 32003 (the peer's 16-byte identifier). The per-peer security record
// the last two read belongs to the layer above the host: a derived host attaches it to each
// peer in AttachPeerSecurity and exposes its level and identifier through the accessors
// below. A peer without a record is answered "Internal Server Error" with Error.
//
// Hostile clients meet the limits of `Limits`: connections per source address, a time for
// a connection to be admitted (signed in, a permission key, a registered spawned process),
// the size of one message before admission and after, and what the host may have sent one
// peer that it has not taken yet (enforced by the socket's peers).
//
// Main thread only: the socket delivers messages there and handlers run inside
// OnMessageReceived.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/server_module_behaviour.h"
#include "masterserver/net/server_socket.h"

namespace Vessik::MasterServer {

// A permission key and the level it grants; they come with the deployment's settings.
struct PermissionEntry {
  std::string Key;
  std::int32_t PermissionLevel = 0;
  friend bool operator==(const PermissionEntry&, const PermissionEntry&) = default;
};

// What one connection may cost the host. Set before StartServer: the socket takes its part
// when it starts to listen.
struct ConnectionLimits {
  // Connections from one source address at a time; more are refused. One the host is
  // disconnecting no longer counts.
  std::int32_t connectionsPerAddress = 50;
  // Seconds a connection may stay unadmitted before it is disconnected.
  double anonymousTimeoutSeconds = 30;
  // The largest payload of one message before admission and after it; a larger message
  // disconnects its sender.
  std::size_t messageBytesBeforeAdmission = 64 * 1024;
  std::size_t messageBytes = 1024 * 1024;
  // What the host may have sent one peer that the client has not taken yet; past it the
  // connection is dropped and the buffers freed.
  std::size_t unsentBytesPerPeer = 4 * 1024 * 1024;
  // Seconds a connection the host disconnects may take to acknowledge it before it is
  // dropped (reliable UDP), so a client that ignores it cannot keep its slot.
  double disconnectGraceSeconds = 5;
  // What the host may hold unsent for all its peers together; past it the peers holding the
  // most are dropped first, so a crowd of clients that stop reading cannot exhaust memory.
  std::size_t unsentBytes = 256 * 1024 * 1024;
  // Connections not yet admitted, in all. A new one beyond it displaces the oldest idle one
  // (it has sent nothing yet) of the address holding the most of them, so connections from a
  // few addresses cannot take every place from those that sign in; one that is in its key
  // exchange or sign-in is displaced only when none is idle, and then only from an address
  // holding more than one. When there is none to displace, the new one is refused.
  std::int32_t unadmittedConnections = 1000;
  // New connections one source address may open at once, and per second after that; past
  // them a new connection is refused before it costs a place. 0: the burst is twice
  // connectionsPerAddress and the rate a fifth of it.
  std::int32_t newConnectionsPerAddressBurst = 0;
  double newConnectionsPerAddressPerSecond = 0;
  // The same for one network (its /24 for IPv4, its /64 for IPv6), which neighbouring
  // addresses share. 0: twenty times the address's.
  std::int32_t newConnectionsPerNetworkBurst = 0;
  double newConnectionsPerNetworkPerSecond = 0;
  friend bool operator==(const ConnectionLimits&, const ConnectionLimits&) = default;
};

// A peer's unique identifier in the standard GUID byte order.
using PeerGuidBytes = std::array<std::uint8_t, 16>;

class IServer {
 public:
  virtual ~IServer() = default;

  // Throws std::logic_error "A module already exists in the server: <type>" for a second
  // module of the same type.
  virtual void AddModule(ServerModuleBehaviour& module) = 0;
  virtual void AddModuleAndInitialize(ServerModuleBehaviour& module) = 0;
  virtual bool ContainsModule(const ServerModuleBehaviour& module) const = 0;
  // True when no added module is left uninitialized.
  virtual bool InitializeModules() = 0;
  // The module added under exactly `type`, else the first added one that is a `type`, else null.
  virtual ServerModuleBehaviour* GetModule(const engine::TypeInfo& type) const = 0;
  virtual std::vector<ServerModuleBehaviour*> GetInitializedModules() const = 0;
  virtual std::vector<ServerModuleBehaviour*> GetUninitializedModules() const = 0;
  // Replaces an earlier handler of the same operation code.
  virtual void SetHandler(std::shared_ptr<Networking::IPacketHandler> handler) = 0;
  virtual void SetHandler(std::int16_t opCode, Networking::IncommingMessageHandler handler) = 0;
  virtual Networking::IPeer* GetPeer(std::int32_t peerId) const = 0;

  template <class T>
  T* GetModule() const {
    return dynamic_cast<T*>(GetModule(engine::TypeOf<T>()));
  }
};

class ServerBehaviour : public engine::Behaviour, public IServer {
  KORVANE_DECLARE_TYPE(ServerBehaviour, engine::Behaviour, "Vessik.MasterServer.ServerBehaviour")

 public:
  ~ServerBehaviour() override;

  // Whether StartServer collects the module components by itself: among this object's
  // children (LookInChildrenOnly) or among all objects of the loaded scenes.
  bool LookForModules = true;
  bool LookInChildrenOnly = true;
  std::vector<PermissionEntry> Permissions;
  ConnectionLimits Limits;
  std::string InternalServerErrorMessage = "Internal Server Error";
  // Only inside the editor, which this build never is: a handler's error propagates.
  bool RethrowExceptionsInEditor = true;

  static void DeclareFields(engine::Fields<ServerBehaviour>& f) {
    f.Field("LookForModules", &ServerBehaviour::LookForModules)
        .Field("LookInChildrenOnly", &ServerBehaviour::LookInChildrenOnly)
        .Field("InternalServerErrorMessage", &ServerBehaviour::InternalServerErrorMessage)
        .Field("RethrowExceptionsInEditor", &ServerBehaviour::RethrowExceptionsInEditor);
  }

  // Why the host ends a connection that breaks a limit; the client is told.
  static constexpr std::string_view TooManyConnectionsReason = "Too many connections";
  static constexpr std::string_view AdmissionTimeoutReason = "Not signed in in time";
  static constexpr std::string_view DisplacedReason = "Too many connections waiting to sign in";
  static constexpr std::string_view TooManyNewConnectionsReason = "Too many new connections";
  static constexpr std::string_view MessageTooLargeReason = "Message too large";
  // What a frame adds to its payload on the wire (length, header, ids), with room to spare.
  static constexpr std::size_t FrameOverheadBytes = 64;

  engine::Event<Networking::IPeer&>& PeerConnected() { return peerConnected_; }
  engine::Event<Networking::IPeer&>& PeerDisconnected() { return peerDisconnected_; }
  engine::Event<>& Started() { return started_; }

  const std::shared_ptr<Networking::IServerSocket>& Socket() const { return socket_; }
  const std::map<std::int32_t, Networking::IPeer*>& ConnectedPeers() const { return connectedPeers_; }
  Networking::IPeer* GetPeerByGuid(const PeerGuidBytes& guid) const;
  bool IsRunning() const { return isRunning_; }
  // The port the socket listens on (the one the system gave for port 0); 0 when stopped.
  int ListeningPort() const;

  // IServer
  void AddModule(ServerModuleBehaviour& module) override;
  void AddModuleAndInitialize(ServerModuleBehaviour& module) override;
  bool ContainsModule(const ServerModuleBehaviour& module) const override;
  bool InitializeModules() override;
  ServerModuleBehaviour* GetModule(const engine::TypeInfo& type) const override;
  using IServer::GetModule;
  std::vector<ServerModuleBehaviour*> GetInitializedModules() const override;
  std::vector<ServerModuleBehaviour*> GetUninitializedModules() const override;
  void SetHandler(std::shared_ptr<Networking::IPacketHandler> handler) override;
  void SetHandler(std::int16_t opCode, Networking::IncommingMessageHandler handler) override;
  Networking::IPeer* GetPeer(std::int32_t peerId) const override;

  // Listens on the port (0: any free port), then, with LookForModules, adds the module
  // components found and initializes them. Nothing happens while running; a socket that
  // cannot listen leaves the host stopped (the socket logs why).
  virtual void StartServer(int port);
  // Stops the socket; raises no event.
  virtual void StopServer();

 protected:
  ServerBehaviour() = default;

  // Creation: makes the socket, follows its peers and registers the built-in handlers.
  void Awake() override;
  void OnDestroy() override;
  // Disconnects the connections whose time to be admitted has run out.
  void Update() override;

  // The listening socket, made once at creation: the framework's server socket.
  virtual std::shared_ptr<Networking::IServerSocket> CreateServerSocket();

  virtual void HandleGetPeerGuidRequest(const Networking::IncommingMessagePtr& message);
  virtual void HandlePermissionLevelRequest(const Networking::IncommingMessagePtr& message);
  virtual void HandleAesKeyRequest(const Networking::IncommingMessagePtr& message);
  virtual void OnPeerConnected(Networking::IPeer& peer) { (void)peer; }
  virtual void OnPeerDisconnected(Networking::IPeer& peer) { (void)peer; }
  virtual void OnMessageReceived(const Networking::IncommingMessagePtr& message);
  virtual void OnServerStopped() {}

  // The per-peer security record (see the top of this file). The base keeps none.
  virtual void AttachPeerSecurity(Networking::IPeer& peer) { (void)peer; }
  virtual std::optional<std::int32_t> PeerPermissionLevel(const Networking::IPeer& peer) const;
  virtual void SetPeerPermissionLevel(Networking::IPeer& peer, std::int32_t level);
  virtual std::optional<PeerGuidBytes> PeerGuid(const Networking::IPeer& peer) const;

  // The framework logger "ServerBehaviour".
  Networking::WqLogger& Logger() const { return *logger_; }

 private:
  struct ConnectedPeer {
    Networking::IPeer* peer = nullptr;
    engine::EventToken messageToken;
    std::optional<PeerGuidBytes> guid;
    std::string address;
  };
  struct GuidHash {
    std::size_t operator()(const PeerGuidBytes& guid) const noexcept;
  };

  void HandlePeerConnected(Networking::IPeer& peer);
  void HandlePeerDisconnected(Networking::IPeer& peer);
  void CollectModules(std::vector<ServerModuleBehaviour*>& out) const;
  bool IsSatisfied(const engine::TypeInfo& dependency) const;
  void RespondInternalError(const Networking::IncommingMessagePtr& message, Networking::ResponseStatus status);
  void ApplySocketLimits();
  // False (after disconnecting the sender) when the message is over its sender's size limit.
  bool IsWithinSizeLimit(const Networking::IncommingMessagePtr& message);

  Networking::WqLogger* logger_ = nullptr;
  std::shared_ptr<Networking::IServerSocket> socket_;
  engine::EventToken connectedToken_;
  engine::EventToken disconnectedToken_;
  std::map<std::int32_t, Networking::IPeer*> connectedPeers_;
  std::unordered_map<Networking::IPeer*, ConnectedPeer> peerRecords_;
  std::unordered_map<PeerGuidBytes, Networking::IPeer*, GuidHash> peersByGuidLookup_;
  // The announced peers of each source address.
  std::unordered_map<std::string, std::vector<Networking::IPeer*>> connectionsByAddress_;
  // Connections of each source address that were let in and are not yet announced.
  std::unordered_map<std::string, std::size_t> admittingByAddress_;
  // The reason to refuse a new connection from `address` before it is let in; none to let it in.
  std::optional<std::string> RefusalBeforeAdmission(const std::string& address);
  // (deadline in real time, peer id), in connection order, which is deadline order.
  std::deque<std::pair<double, std::int32_t>> admissionDeadlines_;
  // Unadmitted connections of each source address in the order they came (peer ids;
  // admitted or gone ones are swept out when the places run short), and how many entries
  // they hold in all.
  std::unordered_map<std::string, std::deque<std::int32_t>> unadmittedByAddress_;
  std::size_t unadmittedEntries_ = 0;
  double lastUnadmittedSweep_ = -1;
  // Unadmitted connections that have sent a message: in their key exchange or sign-in.
  std::unordered_set<std::int32_t> engaged_;
  // Makes room for a new unadmitted connection; false when there is none to make.
  bool MakeRoomForUnadmitted();
  // Drops the admitted and the gone from the lists when they are full; false when they are
  // still full and none of their connections may be displaced.
  bool SweepUnadmitted();
  struct Displaced {
    std::deque<std::int32_t>* list = nullptr;
    std::deque<std::int32_t>::iterator which;
    bool idle = false;
  };
  // The waiting connection a newcomer displaces; no list when there is none.
  Displaced ChooseDisplaced();
  bool IsWaiting(std::int32_t peerId) const;
  // New connections' allowance per address and per network: tokens refilled over real time.
  struct Allowance {
    double tokens = 0;
    double at = 0;
    double burst = 1;
    double rate = 1;
    // When it is full again, at the latest.
    double fullAt = 0;
    bool refusing = false;
  };
  std::unordered_map<std::string, Allowance> allowances_;
  std::size_t allowancesPruneAt_ = 1024;
  // False when the address or its network has used up its new connections; takes one of
  // each otherwise.
  bool TakeNewConnectionAllowance(const std::string& address);
  // New connections one address may open at once; 0: no such bound.
  double NewConnectionsPerAddressBurst() const;
  // Reliable-UDP handshakes one address may hold at once, per connection it may open at once.
  static constexpr double HalfOpenPerNewConnection = 4;
  // Whether the socket asks RefusalBeforeAdmission about each connection before letting it in.
  bool filtersBeforeAdmission_ = false;
  // Whether the allowance of new connections is taken when one is announced (a socket
  // without the question before admission that has source addresses).
  bool limitsNewConnectionsAtConnect_ = false;
  // Insertion order; the Ref tells a module that was destroyed.
  std::vector<std::pair<const engine::TypeInfo*, engine::Ref<ServerModuleBehaviour>>> modules_;
  std::unordered_set<const engine::TypeInfo*> initializedModules_;
  std::unordered_map<std::int16_t, std::shared_ptr<Networking::IPacketHandler>> handlers_;
  bool isRunning_ = false;
  engine::Event<Networking::IPeer&> peerConnected_;
  engine::Event<Networking::IPeer&> peerDisconnected_;
  engine::Event<> started_;
};

}  // namespace Vessik::MasterServer
