/*
 * Writes and reads a room's settings as a plain run of fields whose order is the format, so both
 * directions must change together. The same bytes serve registration, where they stand alone, and
 * a later save, where a room id precedes them.
 */
#include "masterserver/modules/rooms/room_options.h"

namespace Vessik::MasterServer {

namespace Ser = Networking::SerializationExtensions;

void RoomOptions::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(Name);
  writer.Write(RoomIp);
  writer.Write(RoomPort);
  writer.Write(IsPublic);
  writer.Write(MaxPlayers);
  writer.Write(Password);
  writer.Write(AccessTimeoutPeriod);
  writer.Write(AllowUsersRequestAccess);
  Ser::WriteDictionary(writer, Properties ? &*Properties : nullptr);
}

void RoomOptions::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  Name = reader.ReadString();
  RoomIp = reader.ReadString();
  RoomPort = reader.ReadInt32();
  IsPublic = reader.ReadBoolean();
  MaxPlayers = reader.ReadInt32();
  Password = reader.ReadString();
  AccessTimeoutPeriod = reader.ReadSingle();
  AllowUsersRequestAccess = reader.ReadBoolean();
  Properties = Ser::ReadDictionary(reader);
}

void SaveRoomOptionsPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(RoomId);
  // The options follow the id with no length of their own, so a field added to RoomOptions changes
  // this message as well.
  Options.ToBinaryWriter(writer);
}

void SaveRoomOptionsPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  RoomId = reader.ReadInt32();
  Options = RoomOptions();
  Options.FromBinaryReader(reader);
}

}  // namespace Vessik::MasterServer
