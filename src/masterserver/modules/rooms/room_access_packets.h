#pragma once
// The packets of one player's way into a room: the player's request, the master's question to
// the room's game server, the access the game server grants, and the game server's check of
// a token a connecting player presents.
//
// A token is a secret of one player: it is never written into a text form or a log.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class RoomAccessRequestPacket : public Networking::SerializablePacket {
 public:
  std::int32_t RoomId = 0;
  std::string Password;
  // The requesting player's properties, handed on to the game server.
  Networking::StringMap Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

class RoomAccessProvideCheckPacket : public Networking::SerializablePacket {
 public:
  // The player's connection id on the master.
  std::int32_t PeerId = 0;
  std::int32_t RoomId = 0;
  std::string Username;
  // Extra data of a group request (the player's team, say); absent for single requests.
  std::optional<std::vector<std::uint8_t>> Data;
  // Written as an empty map when absent.
  std::optional<Networking::StringMap> Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

class RoomAccessPacket : public Networking::SerializablePacket {
 public:
  // Opaque to the master: whatever the game server issued.
  std::string Token;
  std::string RoomIp;
  std::int32_t RoomPort = 0;
  std::int32_t RoomId = 0;
  std::string SceneName;
  Networking::StringMap Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;

  // For logs: address, room and properties, without the token.
  std::string ToString() const;
};

class RoomAccessValidatePacket : public Networking::SerializablePacket {
 public:
  std::string Token;
  std::int32_t RoomId = 0;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

}  // namespace Vessik::MasterServer
