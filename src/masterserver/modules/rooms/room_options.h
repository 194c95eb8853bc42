#pragma once
// The settings a game server gives its room when it registers it or changes it later.

#include <cstdint>
#include <optional>
#include <string>

#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class RoomOptions : public Networking::SerializablePacket {
 public:
  std::string Name = "Unnamed";
  // The public address players connect to.
  std::string RoomIp;
  std::int32_t RoomPort = -1;
  // Listed in the public game lists.
  bool IsPublic = false;
  // 0: no limit.
  std::int32_t MaxPlayers = 0;
  // Empty: no password.
  std::string Password;
  // Seconds a granted access stays usable before the player has to ask again.
  float AccessTimeoutPeriod = 10.0F;
  bool AllowUsersRequestAccess = true;
  // Absent until set; read back always present (empty when none were sent).
  std::optional<Networking::StringMap> Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

class SaveRoomOptionsPacket : public Networking::SerializablePacket {
 public:
  std::int32_t RoomId = 0;
  RoomOptions Options;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  // Reads into fresh options, so fields the sender left out keep their defaults.
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

}  // namespace Vessik::MasterServer
