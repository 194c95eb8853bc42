/*
 * Writes and reads the clan packets' bodies as bare fields in a fixed order, with no tags or names
 * between them. Each FromBinaryReader therefore has to mirror its ToBinaryWriter call for call: a
 * field added, dropped or moved in one alone shifts the meaning of everything after it. The
 * classes share no state, and reading overwrites the object's own fields.
 */
#include "playerdata/clan_packets.h"

namespace Vessik::MasterServer {

void ClanDetailPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(clanName);
  writer.Write(clanDescription);
  writer.Write(clanFrameID);
  writer.Write(clanIconID);
  writer.Write(clanColorID);
  writer.Write(clanStatus);
}

void ClanDetailPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  clanName = reader.ReadString();
  clanDescription = reader.ReadString();
  // The three ids are signed and the status unsigned, and the writer picks its overload from the
  // declared field type, so changing a type in the class means changing the read call here too.
  clanFrameID = reader.ReadInt32();
  clanIconID = reader.ReadInt32();
  clanColorID = reader.ReadInt32();
  clanStatus = reader.ReadUInt32();
}

void FindTargetClanRequestPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(clanname);
  writer.Write(matchWholeWord);
  writer.Write(clanStatus);
}

void FindTargetClanRequestPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  clanname = reader.ReadString();
  // The flag sits between the name and the status and must be consumed before the status can be
  // read.
  matchWholeWord = reader.ReadBoolean();
  clanStatus = reader.ReadUInt32();
}

void ModifyClanPositionPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  writer.Write(clanname);
  writer.Write(targetMembername);
  writer.Write(clanPosition);
}

void ModifyClanPositionPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  clanname = reader.ReadString();
  targetMembername = reader.ReadString();
  clanPosition = reader.ReadUInt32();
}

}  // namespace Vessik::MasterServer

// This class stands outside the namespace closed above, so the networking types need their full
// names here.
void JoinClanRequestPacket::ToBinaryWriter(Vessik::Networking::EndianBinaryWriter& writer) const {
  writer.Write(clanname);
  writer.Write(username);
}

void JoinClanRequestPacket::FromBinaryReader(Vessik::Networking::EndianBinaryReader& reader) {
  clanname = reader.ReadString();
  username = reader.ReadString();
}
