/*
 * Writes a game list entry to binary, reads it back field by field in the same order, and formats
 * it as one line of text.
 */
#include "masterserver/modules/rooms/game_info_packet.h"

namespace Vessik::MasterServer {

namespace Ser = Networking::SerializationExtensions;

std::string_view GameInfoTypeName(GameInfoType type) {
  switch (type) {
    case GameInfoType::Unknown:
      return "Unknown";
    case GameInfoType::Room:
      return "Room";
    case GameInfoType::Lobby:
      return "Lobby";
  }
  // A value from the wire that names no type.
  return "Unknown";
}

// The fields are written without names, so their order and types must match FromBinaryReader.
// Swapping the two player counts on one side alone would turn 3/10 into 10/3.
void GameInfoPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(Address);
  writer.Write(Id);
  writer.Write(static_cast<std::int32_t>(Type));
  writer.Write(Name);
  writer.Write(IsPasswordProtected);
  writer.Write(MaxPlayers);
  writer.Write(OnlinePlayers);
  Ser::WriteDictionary(writer, Properties);
}

void GameInfoPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  Address = reader.ReadString();
  Id = reader.ReadInt32();
  // The cast accepts any number: a 7 stays 7 in Type, is written out again as 7, and is shown as
  // "Unknown".
  Type = static_cast<GameInfoType>(reader.ReadInt32());
  Name = reader.ReadString();
  IsPasswordProtected = reader.ReadBoolean();
  MaxPlayers = reader.ReadInt32();
  OnlinePlayers = reader.ReadInt32();
  Properties = Ser::ReadDictionary(reader);
}

std::string GameInfoPacket::ToString() const {
  return "[GameInfo: id: " + std::to_string(Id) + ", address: " + Address +
         ", players: " + std::to_string(OnlinePlayers) + "/" + std::to_string(MaxPlayers) +
         ", type: " + std::string(GameInfoTypeName(Type)) + "]";
}

}  // namespace Vessik::MasterServer
