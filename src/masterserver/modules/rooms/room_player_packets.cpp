/*
 * Serializes the small messages about a room's players, field by field in a fixed order that
 * writer and reader must share. The order differs between packets: one puts the peer id first,
 * another puts it after the name.
 */
#include "masterserver/modules/rooms/room_player_packets.h"

namespace Vessik::MasterServer {

void PlayerLeftRoomPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(PeerId);
  writer.Write(RoomId);
}

void PlayerLeftRoomPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  PeerId = reader.ReadInt32();
  RoomId = reader.ReadInt32();
}

void UsernameAndPeerIdPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(Username);
  writer.Write(PeerId);
}

void UsernameAndPeerIdPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  Username = reader.ReadString();
  PeerId = reader.ReadInt32();
}

std::string UsernameAndPeerIdPacket::ToString() const {
  return "[Username: " + Username + ", Peer ID: " + std::to_string(PeerId) + "]";
}

void MultipleRoomAccessesRequestPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(RoomId);
  writer.Write(Password);
  // The count goes first because the names have no end mark: "ann" and "bob" are sent as 2, "ann",
  // "bob".
  writer.Write(static_cast<std::int32_t>(Usernames.size()));
  for (const std::string& name : Usernames) writer.Write(name);
}

void MultipleRoomAccessesRequestPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  RoomId = reader.ReadInt32();
  Password = reader.ReadString();
  const std::int32_t count = reader.ReadInt32();
  // No reserve: a hostile count must run out of bytes, not memory.
  Usernames.clear();
  // A zero or negative count skips the loop and leaves the list empty.
  for (std::int32_t i = 0; i < count; ++i) Usernames.push_back(reader.ReadString());
}

}  // namespace Vessik::MasterServer
