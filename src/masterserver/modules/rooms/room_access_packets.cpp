/*
 * Turns the room admission messages into bytes and back. Fields carry no names or tags on the
 * wire, so each reader must take them in the same order and with the same types as its writer; a
 * change to one side alone shifts everything behind that field. An optional field does not keep
 * the difference between absent and empty on the way.
 */
#include "masterserver/modules/rooms/room_access_packets.h"

#include <string>

namespace Vessik::MasterServer {

namespace Ser = Networking::SerializationExtensions;

void RoomAccessRequestPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(RoomId);
  writer.Write(Password);
  Ser::WriteDictionary(writer, Properties);
}

void RoomAccessRequestPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  RoomId = reader.ReadInt32();
  Password = reader.ReadString();
  Properties = Ser::ReadDictionary(reader);
}

void RoomAccessProvideCheckPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(PeerId);
  writer.Write(RoomId);
  writer.Write(Username);
  // A count goes ahead of the bytes: three bytes are sent as 3 and then the data, while absent and
  // empty data both become a lone 0.
  if (Data && !Data->empty()) {
    writer.Write(static_cast<std::int32_t>(Data->size()));
    writer.Write(*Data);
  } else {
    writer.Write(std::int32_t{0});
  }
  // A shared empty map gives both arms of the choice below the same type, so neither has to be
  // copied.
  static const Networking::StringMap kEmpty;
  Ser::WriteDictionary(writer, Properties ? *Properties : kEmpty);
}

void RoomAccessProvideCheckPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  PeerId = reader.ReadInt32();
  RoomId = reader.ReadInt32();
  Username = reader.ReadString();
  const std::int32_t count = reader.ReadInt32();
  // A zero or negative count clears Data, so a packet object that is read into again keeps no
  // bytes from the time before.
  if (count > 0) {
    Data = reader.ReadBytesOrThrow(count);
  } else {
    Data.reset();
  }
  Properties = Ser::ReadDictionary(reader);
}

void RoomAccessPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(Token);
  writer.Write(RoomIp);
  writer.Write(RoomPort);
  writer.Write(RoomId);
  writer.Write(SceneName);
  Ser::WriteDictionary(writer, Properties);
}

void RoomAccessPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  Token = reader.ReadString();
  RoomIp = reader.ReadString();
  RoomPort = reader.ReadInt32();
  RoomId = reader.ReadInt32();
  SceneName = reader.ReadString();
  Properties = Ser::ReadDictionary(reader);
}

std::string RoomAccessPacket::ToString() const {
  return "[RoomAccessPacket| PublicAddress: " + RoomIp + ":" + std::to_string(RoomPort) +
         ", RoomId: " + std::to_string(RoomId) + ", Properties: " + Ser::ToReadableString(Properties) + "]";
}

void RoomAccessValidatePacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(Token);
  writer.Write(RoomId);
}

void RoomAccessValidatePacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  Token = reader.ReadString();
  RoomId = reader.ReadInt32();
}

}  // namespace Vessik::MasterServer
