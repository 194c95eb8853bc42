/*
 * Writes and reads the two local-game grants field by field. Each reader takes the fields in the
 * order its writer put them, the username first, because nothing in the bytes names a field.
 */
#include "gameserver/network/local_game_access_packets.h"

#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_binary_writer.h"

namespace Korvane {

void PveSoloGameAccessPacket::ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const {
  writer.Write(username);
  writer.Write(gameLevelId);
}

void PveSoloGameAccessPacket::FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) {
  username = reader.ReadString();
  gameLevelId = reader.ReadUInt32();
}

void SingleSafeZoneAccessPacket::ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const {
  writer.Write(username);
}

void SingleSafeZoneAccessPacket::FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) {
  username = reader.ReadString();
}

}  // namespace Korvane
