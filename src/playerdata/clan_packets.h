#pragma once
// The clan requests' bodies, big-endian framework packets that both ends of the master
// connection write and read: a clan's details (6001, 6021), a clan search (6008), a
// position change (6022) and a join request answered by the clan (6010, 6011).

#include <cstdint>
#include <string>

#include "masterserver/net/serializable_packet.h"

namespace Vessik::MasterServer {

class ClanDetailPacket final : public Networking::SerializablePacket {
 public:
  std::string clanName;
  std::string clanDescription;
  std::int32_t clanFrameID = 0;
  std::int32_t clanIconID = 0;
  std::int32_t clanColorID = 0;
  std::uint32_t clanStatus = 0;  // ClanStatus

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

class FindTargetClanRequestPacket final : public Networking::SerializablePacket {
 public:
  std::string clanname;
  bool matchWholeWord = false;
  std::uint32_t clanStatus = 0;  // ClanStatus

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

class ModifyClanPositionPacket final : public Networking::SerializablePacket {
 public:
  std::string clanname;
  std::string targetMembername;
  std::uint32_t clanPosition = 0;  // ClanPosition

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

}  // namespace Vessik::MasterServer

class JoinClanRequestPacket final : public Vessik::Networking::SerializablePacket {
 public:
  std::string clanname;
  std::string username;

  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};
