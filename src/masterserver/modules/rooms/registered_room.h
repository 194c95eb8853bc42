#pragma once
// The master's record of one room, that is of one game server that registered itself: who
// is waiting for the game server's answer, which tokens were issued and not yet presented,
// and who was admitted.
//
// A player's way: request in progress -> token issued (unconfirmed, lapses after the room's
// AccessTimeoutPeriod) -> admitted when the game server confirms the token -> gone when the
// game server reports that the player left. A token is good once.
//
// Tokens are made by the game server; to the master they are opaque texts, never logged.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/modules/rooms/room_access_packets.h"
#include "masterserver/modules/rooms/room_options.h"
#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

class RegisteredRoom : public std::enable_shared_from_this<RegisteredRoom> {
 public:
  // Exactly one of access and error is set.
  using GetAccessCallback =
      std::function<void(const RoomAccessPacket* access, const std::optional<std::string>& error)>;
  using PeerGetAccessCallback =
      std::function<void(const std::shared_ptr<Networking::IPeer>& peer, const RoomAccessPacket* access,
                         const std::optional<std::string>& error)>;

  // Refusals, answered to the player as they stand.
  static constexpr const char* AlreadyRequested = "You've already requested an access to this room";
  static constexpr const char* AlreadyInRoom = "You are already in this room";
  static constexpr const char* RoomIsFull = "Room is already full";
  static constexpr const char* UnknownError = "Unknown error";

  // Make it with std::make_shared: answers of the game server find the room through a weak
  // reference. Reads "hrx.isPrivate" of the options' properties into IsPublic.
  RegisteredRoom(std::int32_t roomId, std::shared_ptr<Networking::IPeer> peer, RoomOptions options);
  RegisteredRoom(const RegisteredRoom&) = delete;
  RegisteredRoom& operator=(const RegisteredRoom&) = delete;

  std::int32_t RoomId() const { return roomId_; }
  // The master's end of the game server's connection.
  const std::shared_ptr<Networking::IPeer>& Peer() const { return peer_; }
  const RoomOptions& Options() const { return options_; }
  void ChangeOptions(RoomOptions options) { options_ = std::move(options); }
  // Admitted players.
  std::int32_t OnlineCount() const { return static_cast<std::int32_t>(accessesInUse_.size()); }
  bool HasPlayer(std::int32_t peerId) const { return players_.contains(peerId); }
  // The peer's request is with the game server, it holds a token of this room, or it was
  // admitted.
  bool HasAskedForAccess(std::int32_t peerId) const;

  void GetAccess(const std::shared_ptr<Networking::IPeer>& peer, GetAccessCallback callback);
  void GetAccess(const std::shared_ptr<Networking::IPeer>& peer, const Networking::StringMap& properties,
                 GetAccessCallback callback);

  // For a group: false, doing nothing, when the room cannot take them all. Otherwise every
  // peer is called back once; those answered at once (already waiting, already in, token
  // still held) are taken out of `peers`, the rest stay and wait for the game server.
  bool GetMultipleAccesses(std::vector<std::shared_ptr<Networking::IPeer>>& peers,
                           const std::vector<std::uint8_t>& data, PeerGetAccessCallback callback);
  bool GetMultipleAccesses(std::vector<std::shared_ptr<Networking::IPeer>>& peers,
                           const std::vector<std::uint8_t>& data, const Networking::StringMap& properties,
                           PeerGetAccessCallback callback);

  // Confirms a token a player presented to the game server, consuming it: true with the
  // player's peer, false when the token is unknown or the player has left the master.
  bool ValidateAccess(const std::string& token, std::shared_ptr<Networking::IPeer>& peer);

  // Whether `playerCount` more players fit beside those waiting, holding tokens or admitted.
  bool CanAccommodate(std::int32_t playerCount) const;
  void OnPlayerLeft(std::int32_t peerId);
  // Drops the tokens whose time is up; the master calls it once a second.
  void ClearTimedOutAccesses();
  // Raises Destroyed, forgets the issued tokens and every subscriber. Players and pending
  // requests are not told.
  void Destroy();

  engine::Event<Networking::IPeer&>& PlayerJoined() { return playerJoined_; }
  engine::Event<Networking::IPeer&>& PlayerLeft() { return playerLeft_; }
  engine::Event<RegisteredRoom&>& Destroyed() { return destroyed_; }

  // Sizes, for the module's bookkeeping and for tests.
  std::size_t UnconfirmedCount() const { return unconfirmedAccesses_.size(); }
  std::size_t RequestsInProgressCount() const { return requestsInProgress_.size(); }

 private:
  struct RoomAccessData {
    RoomAccessPacket Access;
    std::weak_ptr<Networking::IPeer> Peer;
    std::int32_t PeerId = 0;
    double Timeout = 0;  // real time, seconds
  };

  // Seconds of real time; the engine's clock, so tests move it by hand.
  static double Now();
  double Expiry() const;
  RoomAccessData* FindUnconfirmed(std::int32_t peerId);
  const RoomAccessData* FindUnconfirmed(std::int32_t peerId) const;
  // A token that would stand for another access of this room: empty or already issued.
  bool IsUnusableToken(const std::string& token) const;
  std::int32_t Occupied() const;
  void Ask(const std::shared_ptr<Networking::IPeer>& peer, const std::optional<std::vector<std::uint8_t>>& data,
           const Networking::StringMap& properties, GetAccessCallback callback);

  std::map<std::int32_t, RoomAccessPacket> accessesInUse_;
  std::set<std::int32_t> requestsInProgress_;
  std::map<std::string, RoomAccessData> unconfirmedAccesses_;
  // Strong: PlayerLeft hands the peer on even after its connection is gone.
  std::map<std::int32_t, std::shared_ptr<Networking::IPeer>> players_;
  engine::Event<Networking::IPeer&> playerJoined_;
  engine::Event<Networking::IPeer&> playerLeft_;
  engine::Event<RegisteredRoom&> destroyed_;
  RoomOptions options_;
  std::int32_t roomId_;
  std::shared_ptr<Networking::IPeer> peer_;
  bool isDestroyed_ = false;
};

// "true" or "false" in any letter case, around blanks; anything else is false.
bool ParseRoomFlag(const std::string& text);

}  // namespace Vessik::MasterServer
