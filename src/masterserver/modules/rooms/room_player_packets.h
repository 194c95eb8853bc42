#pragma once
// Small packets about the players of a room.

#include <cstdint>
#include <string>
#include <vector>

#include "masterserver/net/serializable_packet.h"

namespace Vessik::MasterServer {

// The game server reports that a player left its room.
class PlayerLeftRoomPacket : public Networking::SerializablePacket {
 public:
  std::int32_t PeerId = 0;
  std::int32_t RoomId = 0;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

// Who a confirmed token belongs to: the player's user name (empty when not signed in) and
// its connection id on the master.
class UsernameAndPeerIdPacket : public Networking::SerializablePacket {
 public:
  std::string Username;
  std::int32_t PeerId = 0;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;

  // "[Username: ann, Peer ID: 3]"
  std::string ToString() const;
};

// Access for a group of players to one room.
class MultipleRoomAccessesRequestPacket : public Networking::SerializablePacket {
 public:
  std::int32_t RoomId = 0;
  std::string Password;
  std::vector<std::string> Usernames;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

}  // namespace Vessik::MasterServer
