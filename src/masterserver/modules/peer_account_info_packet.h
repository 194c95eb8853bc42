#pragma once
// What a game server learns about the account behind one of its players' master peers.

#include <cstdint>
#include <string>

#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class PeerAccountInfoPacket final : public Networking::SerializablePacket {
 public:
  std::int32_t PeerId = 0;
  std::string Username;
  Networking::StringMap Properties;

  void ToBinaryWriter(Networking::EndianBinaryWriter& writer) const override;
  void FromBinaryReader(Networking::EndianBinaryReader& reader) override;
  std::string ToString() const;
};

}  // namespace Vessik::MasterServer
