/*
 * Writes and reads the lobby packets field by field. The stream carries no field names or tags, so
 * each reader must take exactly the fields its writer put down, in the same order and width; a
 * change to one side needs the same change on the other. Lists and maps go as an int32 count
 * followed by their entries, and the large lobby packet hands its members, teams and controls to
 * those types' own methods. Readers assign fields as they go, so a read that throws midway leaves
 * the packet partly overwritten.
 */
#include "masterserver/modules/lobbies/lobby_packets.h"

namespace Vessik::MasterServer {

using Networking::EndianBinaryReader;
using Networking::EndianBinaryWriter;
namespace Ser = Networking::SerializationExtensions;

void LobbyChatPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(Sender);
  writer.Write(Message);
  writer.Write(IsError);
}

void LobbyChatPacket::FromBinaryReader(EndianBinaryReader& reader) {
  Sender = reader.ReadString();
  Message = reader.ReadString();
  IsError = reader.ReadBoolean();
}

void LobbyMemberData::ToBinaryWriter(EndianBinaryWriter& writer) const {
  Ser::WriteDictionary(writer, Properties);
  writer.Write(IsReady);
  writer.Write(Username);
  writer.Write(Team);
}

// Follows the writer's order, which differs from the order in which the class declares its fields.
void LobbyMemberData::FromBinaryReader(EndianBinaryReader& reader) {
  Properties = Ser::ReadDictionary(reader);
  IsReady = reader.ReadBoolean();
  Username = reader.ReadString();
  Team = reader.ReadString();
}

void LobbyTeamData::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(Name);
  writer.Write(MinPlayers);
  writer.Write(MaxPlayers);
  Ser::WriteDictionary(writer, Properties);
}

void LobbyTeamData::FromBinaryReader(EndianBinaryReader& reader) {
  Name = reader.ReadString();
  MinPlayers = reader.ReadInt32();
  MaxPlayers = reader.ReadInt32();
  Properties = Ser::ReadDictionary(reader);
}

// The speed control of the demo lobbies goes out as the byte 0, "Game Speed", "speed", the int32
// 3, then "1x", "2x" and "3x".
void LobbyPropertyData::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(Type);
  writer.Write(Label);
  writer.Write(PropertyKey);
  writer.Write(static_cast<std::int32_t>(Options.size()));
  for (const std::string& option : Options) writer.Write(option);
}

void LobbyPropertyData::FromBinaryReader(EndianBinaryReader& reader) {
  Type = reader.ReadByte();
  Label = reader.ReadString();
  PropertyKey = reader.ReadString();
  // Drops options from an earlier read, since the loop below only appends.
  Options.clear();
  const std::int32_t count = reader.ReadInt32();
  // Every string takes at least its two length bytes, so a hostile count ends at the data's end.
  for (std::int32_t i = 0; i < count; ++i) Options.push_back(reader.ReadString());
}

void LobbyDataPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  // The enum travels as an int32, and the reader casts it back from the same width.
  writer.Write(static_cast<std::int32_t>(LobbyState));
  writer.Write(LobbyType);
  writer.Write(StatusText);
  writer.Write(GameMaster);
  writer.Write(CurrentUserUsername);
  writer.Write(LobbyId);
  writer.Write(LobbyName);
  Ser::WriteDictionary(writer, LobbyProperties);
  writer.Write(MaxPlayers);
  // The length goes out even when there is no extra data, because the reader expects it: three
  // bytes travel as the int32 3 and then the bytes, none as a lone 0.
  writer.Write(static_cast<std::int32_t>(AdditionalData.size()));
  writer.Write(AdditionalData);
  writer.Write(static_cast<std::int32_t>(Players.size()));
  // The username is written twice, as the map key here and again inside the member's own data. The
  // map is ordered, so equal contents give the same sequence of entries.
  for (const auto& [username, member] : Players) {
    writer.Write(username);
    if (member) {
      member->ToBinaryWriter(writer);
    } else {
      // The count above includes null entries, so each must still fill its place, or the reader
      // would take the following bytes for a member. It comes back as a member with default
      // values, not as null.
      LobbyMemberData().ToBinaryWriter(writer);
    }
  }
  writer.Write(static_cast<std::int32_t>(Teams.size()));
  for (const auto& [name, team] : Teams) {
    writer.Write(name);
    if (team) {
      team->ToBinaryWriter(writer);
    } else {
      // Keeps the count true for a null team in the same way; the reader gets a team with empty
      // texts and zero limits.
      LobbyTeamData().ToBinaryWriter(writer);
    }
  }
  writer.Write(static_cast<std::int32_t>(Controls.size()));
  for (const LobbyPropertyData& control : Controls) control.ToBinaryWriter(writer);
  writer.Write(EnableManualStart);
  writer.Write(EnableReadySystem);
  writer.Write(EnableTeamSwitching);
}

void LobbyDataPacket::FromBinaryReader(EndianBinaryReader& reader) {
  LobbyState = static_cast<MasterServer::LobbyState>(reader.ReadInt32());
  LobbyType = reader.ReadString();
  StatusText = reader.ReadString();
  GameMaster = reader.ReadString();
  CurrentUserUsername = reader.ReadString();
  LobbyId = reader.ReadInt32();
  LobbyName = reader.ReadString();
  LobbyProperties = Ser::ReadDictionary(reader);
  MaxPlayers = reader.ReadInt32();
  const std::int32_t additional = reader.ReadInt32();
  // A zero or negative length reads nothing more and clears what the packet held before.
  AdditionalData = additional > 0 ? reader.ReadBytesOrThrow(additional) : std::vector<std::uint8_t>{};

  // Each entry reads at least a few bytes, so hostile counts end at the data's end.
  Players.clear();
  const std::int32_t players = reader.ReadInt32();
  for (std::int32_t i = 0; i < players; ++i) {
    std::string username = reader.ReadString();
    std::shared_ptr<LobbyMemberData> member = CreateLobbyMemberData();
    member->FromBinaryReader(reader);
    // Assignment by key lets a repeated username replace the earlier entry, so two entries under
    // one name leave one player.
    Players[std::move(username)] = std::move(member);
  }
  Teams.clear();
  const std::int32_t teams = reader.ReadInt32();
  for (std::int32_t i = 0; i < teams; ++i) {
    std::string name = reader.ReadString();
    std::shared_ptr<LobbyTeamData> team = CreateTeamData();
    // The call is virtual, so a richer team made by an override reads its own fields here; its
    // writer must have put down the same ones.
    team->FromBinaryReader(reader);
    Teams[std::move(name)] = std::move(team);
  }
  Controls.clear();
  const std::int32_t controls = reader.ReadInt32();
  for (std::int32_t i = 0; i < controls; ++i) {
    // Controls are held by value and have no creation method to override, so a derived packet gets
    // plain LobbyPropertyData here.
    LobbyPropertyData control;
    control.FromBinaryReader(reader);
    Controls.push_back(std::move(control));
  }
  // These flags follow all the variable-length parts, so they come out right only if every entry
  // before them was read in full.
  EnableManualStart = reader.ReadBoolean();
  EnableReadySystem = reader.ReadBoolean();
  EnableTeamSwitching = reader.ReadBoolean();
}

// An override may return a derived type but not null, as the reader uses the result at once.
std::shared_ptr<LobbyMemberData> LobbyDataPacket::CreateLobbyMemberData() const {
  return std::make_shared<LobbyMemberData>();
}

std::shared_ptr<LobbyTeamData> LobbyDataPacket::CreateTeamData() const { return std::make_shared<LobbyTeamData>(); }

void LobbyPropertiesSetPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(LobbyId);
  Ser::WriteDictionary(writer, Properties);
}

void LobbyPropertiesSetPacket::FromBinaryReader(EndianBinaryReader& reader) {
  LobbyId = reader.ReadInt32();
  Properties = Ser::ReadDictionary(reader);
}

void LobbyJoinTeamPacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(LobbyId);
  writer.Write(TeamName);
}

void LobbyJoinTeamPacket::FromBinaryReader(EndianBinaryReader& reader) {
  LobbyId = reader.ReadInt32();
  TeamName = reader.ReadString();
}

// Carries one changed property of one member, with key and value as two plain strings instead of a
// dictionary.
void LobbyMemberPropChangePacket::ToBinaryWriter(EndianBinaryWriter& writer) const {
  writer.Write(LobbyId);
  writer.Write(Username);
  writer.Write(Property);
  writer.Write(Value);
}

void LobbyMemberPropChangePacket::FromBinaryReader(EndianBinaryReader& reader) {
  LobbyId = reader.ReadInt32();
  Username = reader.ReadString();
  Property = reader.ReadString();
  Value = reader.ReadString();
}

}  // namespace Vessik::MasterServer
