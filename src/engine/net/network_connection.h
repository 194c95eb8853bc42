#pragma once
// NetworkConnection: one end of a link between the server and a client. On the server, one
// per client (connectionId is the transport's; the host's own client has the local
// connection, id 0); on a client, the one to its server.
//
// Client handlers belong to the client's connection and can be replaced; the server's
// handlers are one table of the server (see NetworkServer).

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/net/message_handler_table.h"
#include "engine/net/network_message.h"
#include "engine/net/transport.h"

namespace engine {

class GameObject;
class NetworkIdentity;

// A player object of a connection, with the id the client gave it in AddPlayer.
struct PlayerController {
  std::int16_t playerControllerId = -1;
  Ref<NetworkIdentity> unetView;
  Ref<GameObject> gameObject;
  bool IsValid() const;
};

class NetworkConnection {
 public:
  NetworkConnection(int hostId, int connectionId, std::string address);
  virtual ~NetworkConnection();
  NetworkConnection(const NetworkConnection&) = delete;
  NetworkConnection& operator=(const NetworkConnection&) = delete;

  int hostId = -1;
  int connectionId = -1;
  std::string address;
  bool isReady = false;
  // Admitted to the server (see NetworkServerConfig::requireAdmission); the client's own
  // connection is always.
  bool isAdmitted = true;
  // realtimeSinceStartup of the last message received on it.
  double lastMessageTime = 0;
  // Whether this is the host's in-process link between its server and its own client.
  virtual bool isLocal() const { return false; }
  bool isConnected() const { return connected_; }

  // The player objects, indexed by player controller id (empty slots stay).
  const std::vector<PlayerController>& playerControllers() const { return players_; }
  bool GetPlayerController(std::int16_t playerControllerId, PlayerController& out) const;
  // netIds of the objects whose authority this connection holds (its players included).
  const std::set<std::uint32_t>& clientOwnedObjects() const { return ownedObjects_; }

  // Sends one message on the channel; false (logged) when it could not be sent.
  bool Send(std::int16_t msgType, const MessageBase& message, int channelId = 0);
  // A framed message (header included) as written by NetworkWriter::StartMessage. Only the
  // local links of a host override it (NetworkFanOut sends to the others through the
  // transport).
  virtual bool SendBytes(std::span<const std::uint8_t> bytes, int channelId);
  // Closes the link; the other end sees its disconnect.
  virtual void Disconnect();

  // The handlers this connection dispatches to (a client's; the server's connections use
  // the server table).
  void RegisterHandler(std::int16_t msgType, NetworkMessageDelegate handler);
  void UnregisterHandler(std::int16_t msgType);
  bool CheckHandler(std::int16_t msgType) const { return handlers_.Contains(msgType); }

  // ---- the layer's own bookkeeping
  void SetHandlers(MessageHandlerTable* handlers) { sharedHandlers_ = handlers; }
  // Until it is admitted, only these types reach a handler; the others are dropped.
  void SetAdmissionGate(const std::set<std::int16_t>* allowed) { admissionGate_ = allowed; }
  // Splits a received packet into its messages and dispatches each; false when the packet
  // was malformed or a message was refused (the rest of the packet is dropped).
  bool HandleBytes(std::span<const std::uint8_t> packet, int channelId);
  // Dispatches one message; false when it had no handler or its reader failed.
  bool InvokeHandler(std::int16_t msgType, NetworkReader& reader, int channelId);
  void SetPlayerController(const PlayerController& player);
  void RemovePlayerController(std::int16_t playerControllerId);
  void AddOwnedObject(std::uint32_t netId) { ownedObjects_.insert(netId); }
  void RemoveOwnedObject(std::uint32_t netId) { ownedObjects_.erase(netId); }
  void MarkDisconnected() { connected_ = false; }
  // What SendBytes makes of the transport's answer to its send: the result, with the failure
  // logged (a connection the transport no longer knows is gone quietly).
  bool ReportSend(bool sent, NetworkError error, int channelId);
  // Why the last message was refused, for the log line of HandleBytes's caller.
  const std::string& lastError() const { return lastError_; }
  // The server's admission bookkeeping: when it connected, and what it asked for before
  // it was admitted.
  double connectedAt = 0;
  // What it presented for its admission (a token) is being checked (NetworkServer::
  // AdmissionPending).
  bool admissionPending = false;
  // Counted among the server's connections that have presented nothing yet.
  bool countedTokenless = false;
  bool readyBeforeAdmission = false;
  std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> addPlayersBeforeAdmission;
  // Messages refused on this connection so far (the first is logged).
  int badMessages = 0;
  // Counts a refusal at `now` (real time) and returns how many fell in the current window of
  // `window` seconds: the limit is a rate, so that rare refusals over a long match add up
  // to nothing, while good messages in between hide no stream of bad ones.
  int CountRefusal(double now, double window);

  // The server stopped letting this connection own the object (destroyed, replaced or
  // handed back): what the client sent for it before it heard is dropped quietly for
  // TombstoneSeconds instead of counting as bad input.
  static constexpr double TombstoneSeconds = 10;
  static constexpr std::size_t MaxTombstones = 64;
  void ForgetOwnership(std::uint32_t netId, double now);
  bool RecentlyOwned(std::uint32_t netId, double now) const;

 protected:
  bool connected_ = true;

 private:
  MessageHandlerTable handlers_;
  MessageHandlerTable* sharedHandlers_ = nullptr;
  const std::set<std::int16_t>* admissionGate_ = nullptr;
  std::vector<PlayerController> players_;
  std::set<std::uint32_t> ownedObjects_;
  // (netId, until), oldest first.
  std::vector<std::pair<std::uint32_t, double>> tombstones_;
  double refusalWindowStart_ = 0;
  int refusalsInWindow_ = 0;
  NetworkWriter writer_;
  std::string lastError_;
};

}  // namespace engine
