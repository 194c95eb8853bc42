/*
 * Writes and reads the account packet as peer id, username and properties, and formats it as text.
 */
#include "masterserver/modules/peer_account_info_packet.h"

namespace Vessik::MasterServer {

void PeerAccountInfoPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(PeerId);
  writer.Write(Username);
  Networking::SerializationExtensions::WriteDictionary(writer, Properties);
}

// The fields carry no names or tags here, so the reads must keep the order of ToBinaryWriter;
// change both together.
void PeerAccountInfoPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  PeerId = reader.ReadInt32();
  Username = reader.ReadString();
  Properties = Networking::SerializationExtensions::ReadDictionary(reader);
}

std::string PeerAccountInfoPacket::ToString() const {
  return "[Peer account info: Peer ID: " + std::to_string(PeerId) + ", Username: " + Username +
         ", Properties: " + Networking::SerializationExtensions::ToReadableString(Properties) + "]";
}

}  // namespace Vessik::MasterServer
