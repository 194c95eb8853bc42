#pragma once
// What a client learns about its account when it signs in.

#include <chrono>
#include <cstdint>
#include <string>

#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class AccountInfoPacket final : public Networking::SerializablePacket {
 public:
  std::string Username;
  bool IsAdmin = false;
  bool IsGuest = false;
  Networking::StringMap Properties;
  std::chrono::system_clock::time_point RegisterTime{};

  // RegisterTime travels as a 64-bit binary date: 100 ns ticks since 0001-01-01 UTC in the
  // low 62 bits, the two top bits 01 marking it as UTC.
  static std::int64_t ToBinaryDate(std::chrono::system_clock::time_point time);
  static std::chrono::system_clock::time_point FromBinaryDate(std::int64_t binary);

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
};

}  // namespace Vessik::MasterServer
