/*
 * Drives one reliable-UDP client through connect, polling and shutdown, turning the messages read
 * from it into socket events and frames for the peer. DoConnect drops the old client and peer,
 * builds a new pair and joins the update runner; from then on Update reads messages and Handle
 * dispatches them. Event handlers may connect again in mid-loop, which replaces both members, so
 * the code holds local shared pointers and compares them with the members before going on. The
 * status is not stored: it is worked out from the client on each call.
 */
#include "masterserver/net/client_socket_lidgren.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/debug.h"
#include "masterserver/net/wq_update_runner.h"

namespace Vessik::Networking {

namespace {

using engine::RudpConnectionStatus;

// Folds the handshake stages into one answer, shared by Status and IsConnecting so that the two
// agree on when a connect is under way.
bool IsConnectingStatus(RudpConnectionStatus status) {
  return status == RudpConnectionStatus::InitiatedConnect || status == RudpConnectionStatus::ReceivedInitiation ||
         status == RudpConnectionStatus::RespondedAwaitingApproval ||
         status == RudpConnectionStatus::RespondedConnect;
}

}  // namespace

// A ping interval of 3 with a time-out of 10 stores max(10, 12) = 12, while a time-out of 20 stays
// 20.
ClientSocketLidgren::ClientSocketLidgren(std::string appIdentifier, float pingInterval, float connectionTimeout,
                                         ConfigCallback onModifyNetPeerConfig)
    : appIdentifier_(std::move(appIdentifier)),
      pingInterval_(pingInterval),
      connectionTimeout_(std::max(connectionTimeout, 4 * pingInterval)),
      onModifyNetPeerConfig_(std::move(onModifyNetPeerConfig)) {}

// Leaves the runner first, so that no Update reaches a socket being torn down. A socket that never
// connected has no runner, peer or client, hence the tests.
ClientSocketLidgren::~ClientSocketLidgren() {
  if (WqUpdateRunner* runner = runner_.Get()) runner->Remove(this);
  DetachPeer();
  if (peerLidgren_) peerLidgren_->Dispose();
  if (netClient_) netClient_->Shutdown({});
}

// None covers both a socket that never connected and a library status not listed here.
// Disconnecting already counts as Disconnected.
ConnectionStatus ClientSocketLidgren::Status() const {
  if (!netClient_) return ConnectionStatus::None;
  const RudpConnectionStatus status = netClient_->ConnectionStatus();
  if (IsConnectingStatus(status)) return ConnectionStatus::Connecting;
  switch (status) {
    case RudpConnectionStatus::Connected: return ConnectionStatus::Connected;
    case RudpConnectionStatus::Disconnecting:
    case RudpConnectionStatus::Disconnected: return ConnectionStatus::Disconnected;
    default: return ConnectionStatus::None;
  }
}

bool ClientSocketLidgren::IsConnected() const {
  return netClient_ && netClient_->ConnectionStatus() == RudpConnectionStatus::Connected;
}

bool ClientSocketLidgren::IsConnecting() const {
  return netClient_ && IsConnectingStatus(netClient_->ConnectionStatus());
}

// Raises no Disconnected for a client it replaces, and since Update reads only netClient_,
// messages still queued on the old one are dropped. The old reason is cleared so that it is not
// taken for the outcome of this attempt.
void ClientSocketLidgren::DoConnect(const std::string& ip, int port, int /*timeoutMillis*/) {
  ip_ = ip;
  port_ = port;
  disconnectReason_.reset();
  if (netClient_) {
    netClient_->Shutdown({});
    netClient_.reset();
  }
  // Requests still waiting on the old peer are answered NotConnected, never by the new one.
  DetachPeer();
  DisposePeer();

  engine::RudpConfig config(appIdentifier_);
  config.pingInterval = pingInterval_;
  config.connectionTimeout = connectionTimeout_;
  // 60 attempts at an interval of 3 give an unanswered connect about 180 seconds, unless the
  // callback below changes either value.
  config.maximumHandshakeAttempts = 60;
  config.resendHandshakeInterval = 3.0F;
  // ENet has no ping-pong acceptance to relax: any reply counts towards its round trip.
  config.localAddress = "::";
  // Lets the socket, bound to the IPv6 wildcard address, reach IPv4 servers too.
  config.dualStack = true;
  // Runs after the defaults, so it can override them, and before the configuration is moved into
  // the client.
  if (onModifyNetPeerConfig_) onModifyNetPeerConfig_(config);

  netClient_ = std::make_shared<engine::RudpClient>(std::move(config));
  peerLidgren_ = std::make_shared<PeerLidgren>(netClient_);
  AttachPeer(peerLidgren_);
  if (netClient_->Start()) netClient_->Connect(ip, port);
  // Later connects find runner_ set and keep the existing entry, so the socket is not added twice.
  if (!runner_) {
    WqUpdateRunner& runner = WqUpdateRunner::Instance();
    runner.Add(this);
    runner_ = &runner;
  }
}

void ClientSocketLidgren::Disconnect() {
  if (!netClient_) return;
  // Read before Shutdown, because IsConnected asks the client itself and may no longer tell that
  // the connection was up.
  const bool wasUp = IsConnected();
  netClient_->Shutdown({});
  if (wasUp) {
    disconnectReason_.reset();
    Disconnected().Invoke();
  }
  DisposePeer();
}

// Keeps the pointer, so one peer can be disposed more than once, for instance by Disconnect and
// then by the destructor.
void ClientSocketLidgren::DisposePeer() {
  if (peerLidgren_) peerLidgren_->Dispose();
}

void ClientSocketLidgren::Update() {
  // Held for the pass: a handler may connect again, which replaces netClient_.
  const std::shared_ptr<engine::RudpClient> client = netClient_;
  // Ends the pass when the queue is empty, the client stops running or a handler has put another
  // client in its place.
  while (client && client == netClient_ && client->Status() == engine::RudpPeerStatus::Running) {
    std::optional<engine::RudpIncomingMessage> message = client->ReadMessage();
    if (!message) break;
    // An exception from a handler costs only the message at hand; the loop goes on with the next.
    try {
      Handle(*message, client);
    } catch (const std::exception& e) {
      const std::uint64_t sender = message->senderConnection ? message->senderConnection->RemoteUniqueIdentifier() : 0;
      engine::Debug::LogError(std::to_string(sender) + ": " + e.what());
    }
  }
}

void ClientSocketLidgren::Handle(engine::RudpIncomingMessage& message,
                                 const std::shared_ptr<engine::RudpClient>& client) {
  using engine::RudpMessageType;
  switch (message.messageType) {
    case RudpMessageType::StatusChanged:
      if (message.status == RudpConnectionStatus::Connected) {
        Connected().Invoke();
      } else if (message.status == RudpConnectionStatus::Disconnected) {
        // Stored before the event is raised, so that listeners can already read the reason.
        disconnectReason_ = message.text;
        const std::shared_ptr<PeerLidgren> peer = peerLidgren_;
        Disconnected().Invoke();
        // Unless a listener has connected again meanwhile.
        if (client == netClient_) client->Shutdown({});
        if (peer == peerLidgren_) DisposePeer();
      } else {
        // Only the statuses in between arrive here; Connected and Disconnected have their own
        // events and do not raise StatusChanged.
        StatusChanged().Invoke(Status());
      }
      break;
    case RudpMessageType::Data: {
      const auto frame = ReadDatagramFrame(message);
      if (!frame) {
        engine::Debug::LogError("Received a datagram without a whole frame (" + std::to_string(message.LengthBytes()) +
                                " bytes)");
        break;
      }
      // A handler may connect again, which replaces peerLidgren_.
      if (const std::shared_ptr<PeerLidgren> peer = peerLidgren_) peer->HandleDataReceived(*frame, 0);
      break;
    }
    case RudpMessageType::VerboseDebugMessage:
    case RudpMessageType::DebugMessage: engine::Debug::Log(message.text); break;
    case RudpMessageType::WarningMessage: engine::Debug::LogWarning(message.text); break;
    case RudpMessageType::ErrorMessage: engine::Debug::LogError(message.text); break;
    default:
      engine::Debug::Log("Unhandled type: " + std::string(engine::ToString(message.messageType)) + " " +
                         std::to_string(message.LengthBytes()) + " bytes " +
                         std::string(engine::ToString(message.deliveryMethod)) + "|" +
                         std::to_string(message.sequenceChannel));
      break;
  }
}

}  // namespace Vessik::Networking
