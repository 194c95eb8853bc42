#pragma once
// The two games a phone hosts itself, as the master grants them: a solo player-versus-
// environment game of one level (push 5512) and the single-player safe zone (push 5514).
// Framework packets: big-endian, strings as a 16-bit byte count and UTF-8.

#include <cstdint>
#include <string>

#include "masterserver/net/serializable_packet.h"

namespace Korvane {

class PveSoloGameAccessPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::string username;
  std::uint32_t gameLevelId = 0;

  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

class SingleSafeZoneAccessPacket : public Vessik::Networking::SerializablePacket {
 public:
  std::string username;

  void ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) override;
};

}  // namespace Korvane
